#include "data/records.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace wl {
namespace {

// Both tables must tile their records exactly: no gap, no overlap, the right total size.
TEST(RecordTables, FieldsTileTheRecords) {
  struct Case {
    std::span<const FieldDef> defs;
    std::size_t size;
    int slots;
  } cases[] = {{EmployeeFields(), kEmployeeRecordSize, 61},  // 54 described, 5 W-4, 2 W-2 codes
               {SettingsFields(), kSettingsRecordSize, 21}};
  for (const Case& c : cases) {
    std::size_t next = 0;
    std::set<int> slots;
    for (const FieldDef& d : c.defs) {
      EXPECT_EQ(d.offset, next) << d.name;
      next = d.offset + d.width;
      if (d.slot != kNoSlot) {
        EXPECT_TRUE(slots.insert(d.slot).second) << "slot used twice: " << d.name;
      }
    }
    EXPECT_EQ(next, c.size);
    EXPECT_EQ(static_cast<int>(slots.size()), c.slots);
    EXPECT_EQ(slots.count(34), 0u);
    EXPECT_EQ(slots.count(46), 0u);
    EXPECT_LT(*slots.rbegin(), kFormSlotCount);
  }
  // The Form W-4 sub-screen's fields follow the slots of the described screens.
  using F = EmployeeField;
  const F w4[] = {F::W4Form, F::W4Step2, F::W4Step3, F::W4Step4a, F::W4Step4b};
  for (int i = 0; i < 5; ++i) EXPECT_EQ(Def(w4[i]).slot, 56 + i) << Def(w4[i]).name;
  // Then the pre-tax deductions sub-screen's: each deduction's kind, its W-2 code and the eight
  // answers of its tax mask, which has no slot of its own in the table.
  EXPECT_EQ(Def(F::Ded1W2Code).slot, 62);
  EXPECT_EQ(Def(F::Ded2W2Code).slot, 72);
  EXPECT_EQ(Def(F::Ded1TaxMask).slot, kNoSlot);
  EXPECT_EQ(kDed1TaxAnswerSlot, 63);
  EXPECT_EQ(kDed2TaxAnswerSlot + kTaxMaskBits - 1, 80);
}

TEST(TemplateRecord, FormFieldsBlankOthersZeroThenDefaults) {
  EmployeeRecord t = TemplateRecord();
  EXPECT_EQ(t.Get(EmployeeField::FullName), "<New Employee>            ");
  EXPECT_EQ(t.Get(EmployeeField::PayPeriod), "W");
  EXPECT_EQ(t.Get(EmployeeField::FwhExemptions), "0 ");
  EXPECT_EQ(t.Get(EmployeeField::SwhExemptions), "0 ");
  for (EmployeeField f : {EmployeeField::PayFuta, EmployeeField::PaySui, EmployeeField::PayFica,
                          EmployeeField::PayMcare, EmployeeField::PayFwh})
    EXPECT_EQ(t.Get(f), "Y");
  EXPECT_EQ(t.Get(EmployeeField::LastPayDate), "        ");
  EXPECT_EQ(t.Get(EmployeeField::ListPrivacy), " ");
  EXPECT_EQ(t.Get(EmployeeField::YtdGross), std::string(9, ' '));
  EXPECT_EQ(t.Get(EmployeeField::PrevYtdGross), std::string(9, '\0'));
  EXPECT_EQ(t.Get(EmployeeField::Rate1Hours), std::string(6, '\0'));
  // The former reserved bytes stay zero: every extension reads as "not set".
  for (EmployeeField f :
       {EmployeeField::W4Form, EmployeeField::W4Step2, EmployeeField::W4Step3,
        EmployeeField::W4Step4a, EmployeeField::W4Step4b, EmployeeField::YtdHigh,
        EmployeeField::PrevYtdHigh, EmployeeField::Ded1TaxMask, EmployeeField::Ded2TaxMask,
        EmployeeField::Ded1W2Code, EmployeeField::Ded2W2Code, EmployeeField::EmployeeNo})
    EXPECT_EQ(t.Get(f), std::string(Def(f).width, '\0')) << Def(f).name;
  EXPECT_EQ(t.Word(EmployeeField::Adjust1TaxMask), 0);
}

TEST(PackUnpack, FullWidthOutCutOrPaddedBack) {
  EmployeeRecord r = TemplateRecord();
  r.Set(EmployeeField::Memo, std::string(26, 'm'));
  FormSlots slots;
  UnpackEmployee(r, slots);
  EXPECT_EQ(slots[5].value, std::string(26, 'm'));
  EXPECT_EQ(slots[24].value, "Y") << "PayFwh lives in slot 24";
  slots[5].value = std::string(23, 'm');  // what the form leaves after showing 23 characters
  slots[0].value = "A name much longer than twenty-six characters";
  slots[1].value = "x";
  PackEmployee(slots, r);
  EXPECT_EQ(r.Get(EmployeeField::Memo), std::string(23, 'm') + "   ");
  EXPECT_EQ(r.Get(EmployeeField::FullName), "A name much longer than tw");
  EXPECT_EQ(r.Get(EmployeeField::Address1), "x" + std::string(25, ' '));
  EXPECT_EQ(r.Get(EmployeeField::PrevYtdGross), std::string(9, '\0')) << "fields without a slot stay";

  CompanySettings s;
  s.Set(SettingsField::CompanyName, std::string(30, 'c'));
  s.Set(SettingsField::SdiBasis, "G");
  UnpackSettings(s, slots);
  EXPECT_EQ(slots[0].value, std::string(30, 'c') + std::string(10, ' '));
  EXPECT_EQ(slots[19].value, "G");
  slots[5].value = "2.7";
  PackSettings(slots, s);
  EXPECT_EQ(s.Get(SettingsField::EmployeeSuiRate), "2.7   ");
}

// The deductions' tax masks: eight Y/N answers each ("Y": taken before that tax), packed back
// only when changed and fully answered, so that a mask nobody touched keeps its bits.
TEST(PackUnpack, DeductionMasksAsAnswers) {
  using F = EmployeeField;
  auto answers = [](const FormSlots& slots, int first) {
    std::string a;
    for (int k = 0; k < kTaxMaskBits; ++k) a += slots[static_cast<std::size_t>(first + k)].value;
    return a;
  };
  auto set_answers = [](FormSlots& slots, int first, std::string_view a) {
    for (int k = 0; k < kTaxMaskBits; ++k)
      slots[static_cast<std::size_t>(first + k)].value = std::string(1, a[k]);
  };
  struct Case {
    const char* what;
    uint16_t stored;
    const char* shown;  // bit 0 first
    const char* typed;  // nullptr: left as shown
    uint16_t packed;
  } cases[] = {
      {"a record from before the masks, untouched", 0, "NNNNNNNN", nullptr, 0},
      {"401(k): FWH, SWH and LWH", 0x07, "YYYNNNNN", nullptr, 0x07},
      {"answered anew", 0x07, "YYYNNNNN", "YNNNNNYY", 0xC1},
      {"a damaged mask shows no answers and keeps its bits", 0x0107, "        ", nullptr, 0x0107},
      {"a damaged mask answered in part keeps its bits", 0x0107, "        ", "YY      ", 0x0107},
      {"a damaged mask answered in full is replaced", 0x0107, "        ", "NNNNNNYY", 0xC0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EmployeeRecord r = TemplateRecord();
    r.SetWord(F::Ded2TaxMask, c.stored);
    r.Set(F::Ded2W2Code, "W");
    FormSlots slots;
    UnpackEmployee(r, slots);
    EXPECT_EQ(answers(slots, kDed2TaxAnswerSlot), c.shown);
    EXPECT_EQ(answers(slots, kDed1TaxAnswerSlot), "NNNNNNNN");
    EXPECT_EQ(slots[72].value, "W ") << "the W-2 code's slot";
    if (c.typed) set_answers(slots, kDed2TaxAnswerSlot, c.typed);
    PackEmployee(slots, r);
    EXPECT_EQ(r.Word(F::Ded2TaxMask), c.packed);
    EXPECT_EQ(r.Get(F::Ded1TaxMask), std::string(2, '\0')) << "deduction 1 untouched";
    EXPECT_EQ(r.Get(F::Ded1W2Code), std::string(2, '\0'));
  }
}

}  // namespace
}  // namespace wl

namespace wl {
namespace {

using F = EmployeeField;

// Byte i of YtdHigh (or PrevYtdHigh) belongs to the i-th 7-character field: Fwh, Swh, Lwh1,
// Lwh2, Sdi, Sui, Fica, Mcare.
char& HighByte(EmployeeRecord& r, F high, std::size_t i) { return r.bytes[Def(high).offset + i]; }

struct WideField {
  F field;
  F high;  // YtdHigh or PrevYtdHigh
  std::size_t index;
};
std::vector<WideField> AllWideFields() {
  std::vector<WideField> out;
  for (std::size_t i = 1; i < kYtdFields.size(); ++i) {
    out.push_back({kYtdFields[i], F::YtdHigh, i - 1});
    out.push_back({kPrevYtdFields[i], F::PrevYtdHigh, i - 1});
  }
  return out;
}

// Every 7-character field and its copy, at the edges of its high part: the amount comes back to
// the cent, stored as the text below 10,000.00 and one high character, and nothing else changes.
TEST(WideYtd, EveryFieldRoundTripsAtTheEdges) {
  struct Value {
    const char* text;
    Money cents;
    const char* stored;  // the field's 7 characters
    char high;
  } values[] = {
      {"0.00", 0, "0.00   ", '\0'},
      {"9999.99", 999999, "9999.99", '\0'},
      {"10000.00", 1000000, "0.00   ", '1'},
      {"12345.67", 1234567, "2345.67", '1'},
      {"99999.99", 9999999, "9999.99", '9'},
      {"100000.00", 10000000, "0.00   ", 'A'},
      {"359999.99", 35999999, "9999.99", 'Z'},
      {"-999.99", -99999, "-999.99", '\0'},
  };
  for (const WideField& w : AllWideFields()) {
    for (const Value& v : values) {
      SCOPED_TRACE(std::string(Def(w.field).name) + " " + v.text);
      EmployeeRecord r = TemplateRecord();
      r.bytes[Def(F::EmployeeNo).offset] = 'r';
      EmployeeRecord want = r;
      ASSERT_TRUE(WriteYtd(r, w.field, v.text));
      want.Set(w.field, v.stored);
      HighByte(want, w.high, w.index) = v.high;
      EXPECT_EQ(r, want) << "only the field and its own high character change";
      const YtdAmount a = ReadYtd(r, w.field);
      EXPECT_EQ(a.Cents, v.cents);
      EXPECT_EQ(a.Dollars, v.cents / 100);
      EXPECT_EQ(TrimRight(a.Text), v.text);
      EXPECT_FALSE(a.Damaged);
    }
  }
}

TEST(WideYtd, AmountsBeyondTheLimitsAreRefusedAndChangeNothing) {
  struct Case {
    F field;
    const char* text;
    bool fits;
  } cases[] = {
      {F::YtdFwh, "360000.00", false},        {F::YtdMcare, "359999.99", true},
      {F::PrevYtdSui, "360000.00", false},    {F::YtdFica, "-1000.00", false},
      {F::YtdSwh, "12345.678", false},        {F::YtdSdi, "12,345.67", false},
      {F::YtdLwh1, "1234567.0", false},       {F::YtdLwh2, "- 12345.00", false},
      {F::YtdGross, "999999.99", true},       {F::YtdGross, "1000000.00", false},
      {F::YtdGross, "-99999.99", true},       {F::YtdGross, "-100000.00", false},
      {F::PrevYtdGross, "1000000.00", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(Def(c.field).name) + " " + c.text);
    EmployeeRecord r = TemplateRecord();
    ASSERT_TRUE(WriteYtd(r, F::YtdFwh, "20000.00"));
    const EmployeeRecord before = r;
    EXPECT_EQ(WriteYtd(r, c.field, c.text), c.fits);
    if (c.fits) {
      EXPECT_EQ(TrimRight(ReadYtd(r, c.field).Text), c.text);
    } else {
      EXPECT_EQ(r, before);
    }
  }
}

// A record written before the high characters existed: zero bytes after ListPrivacy. It reads as
// its texts say, and amounts that fit the texts are written back without touching those bytes.
TEST(WideYtd, AnOlderRecordReadsAndWritesAsBefore) {
  EmployeeRecord r = TemplateRecord();
  r.Set(F::YtdGross, "250000.00");
  r.Set(F::YtdFwh, "1500");  // a text as typed by hand
  r.Set(F::YtdFica, "99999.0");
  r.Set(F::YtdSwh, "12x");
  r.Set(F::PrevYtdMcare, "0.60");
  struct Read {
    F field;
    Money cents;
    int32_t dollars;
  } reads[] = {{F::YtdGross, 25000000, 250000}, {F::YtdFwh, 150000, 1500},
               {F::YtdFica, 9999900, 99999},    {F::YtdSwh, 12, 12},
               {F::PrevYtdMcare, 60, 0},        {F::YtdSui, 0, 0}};
  for (const Read& x : reads) {
    SCOPED_TRACE(Def(x.field).name);
    const YtdAmount a = ReadYtd(r, x.field);
    EXPECT_EQ(a.Cents, x.cents);
    EXPECT_EQ(a.Dollars, x.dollars) << "whole dollars as TextToLong reads the text";
    EXPECT_EQ(a.Text, r.Get(x.field)) << "the stored text at its full width";
    EXPECT_FALSE(a.Damaged);
  }

  EmployeeRecord want = r;
  ASSERT_TRUE(WriteYtd(r, F::YtdFwh, "9999.99"));
  ASSERT_TRUE(WriteYtd(r, F::YtdSdi, ""));
  want.Set(F::YtdFwh, "9999.99");
  want.Set(F::YtdSdi, "");
  EXPECT_EQ(r, want) << "the high characters stay zero bytes";
}

TEST(WideYtd, DamagedHighCharacters) {
  struct Case {
    char c;
    bool damaged;
  } cases[] = {{'\0', false}, {' ', false}, {'1', false},   {'9', false},   {'A', false},
               {'Z', false},  {'0', true},  {'a', true},    {'z', true},    {'[', true},
               {'@', true},   {'-', true},  {'\x01', true}, {'\x80', true}, {'\xFF', true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(static_cast<unsigned char>(c.c)));
    EmployeeRecord r = TemplateRecord();
    r.Set(F::YtdSui, "12.34");
    HighByte(r, F::YtdHigh, 5) = c.c;
    const YtdAmount a = ReadYtd(r, F::YtdSui);
    EXPECT_EQ(a.Damaged, c.damaged);
    if (c.damaged) {
      EXPECT_EQ(a.Text, "") << "no amount to show";
      EXPECT_FALSE(ReadYtd(r, F::PrevYtdSui).Damaged) << "the copy has its own high character";
      EXPECT_FALSE(ReadYtd(r, F::YtdFica).Damaged) << "and so has the next field";
      // Storing an amount over it mends it.
      ASSERT_TRUE(WriteYtd(r, F::YtdSui, "5.00"));
      EXPECT_EQ(HighByte(r, F::YtdHigh, 5), ' ');
      EXPECT_FALSE(ReadYtd(r, F::YtdSui).Damaged);
    }
  }
}

// Clear Last Payroll gives back the texts and the high characters exactly as they were.
TEST(WideYtd, SaveAndUndoLastPayrollCopyBothParts) {
  EmployeeRecord r = TemplateRecord();
  for (std::size_t i = 0; i < kYtdFields.size(); ++i)
    ASSERT_TRUE(WriteYtd(r, kYtdFields[i], std::to_string(9995 + i) + ".50"));
  r.Set(F::LastPayDate, "12/15/26");
  const EmployeeRecord before = r;
  SaveLastPayroll(r, "12/22/26");
  for (std::size_t i = 0; i < kYtdFields.size(); ++i) {
    EXPECT_EQ(ReadYtd(r, kPrevYtdFields[i]).Cents, ReadYtd(before, kYtdFields[i]).Cents);
    ASSERT_TRUE(WriteYtd(r, kYtdFields[i], "20000.00"));
  }
  UndoLastPayroll(r);
  UndoLastPayroll(r);  // twice is once
  for (F f : kYtdFields) EXPECT_EQ(r.Get(f), before.Get(f)) << Def(f).name;
  EXPECT_EQ(before.Get(F::YtdHigh), std::string({'\0', '\0', '\0', '\0', '1', '1', '1', '1'}))
      << "Sdi to Mcare were above 10,000.00";
  EXPECT_EQ(r.Get(F::YtdHigh), before.Get(F::YtdHigh));
  EXPECT_EQ(r.Get(F::LastPayDate), "12/15/26");
}

// Edit Year to Date works on the slots: they show whole amounts, and packing stores only what the
// user changed, so untouched bytes stay as they were (a damaged high character included).
TEST(WideYtd, SlotsShowWholeAmountsAndPackStoresOnlyChanges) {
  EmployeeRecord r = TemplateRecord();
  r.Set(F::YtdFwh, "1500");
  ASSERT_TRUE(WriteYtd(r, F::YtdFica, "11438.94"));
  ASSERT_TRUE(WriteYtd(r, F::YtdSwh, "12280.00"));
  r.Set(F::YtdSdi, "7.00");
  HighByte(r, F::YtdHigh, 4) = '#';  // YtdSdi damaged
  const EmployeeRecord before = r;

  FormSlots slots;
  UnpackEmployee(r, slots);
  EXPECT_EQ(slots[48].value, "1500   ");
  EXPECT_EQ(slots[54].value, "11438.94");
  EXPECT_EQ(slots[52].value, "") << "a damaged amount shows blank";
  for (int slot = 47; slot <= 55; ++slot)
    slots[static_cast<std::size_t>(slot)].value.resize(9, ' ');
  PackEmployee(slots, r);
  EXPECT_EQ(r, before) << "nothing typed, nothing changed";

  slots[49].value = "12.50    ";  // SWH back below 10,000.00
  slots[50].value = "23456.78 ";  // LWH 1 above it
  slots[52].value = "0        ";  // SDI typed: mended
  PackEmployee(slots, r);
  EXPECT_EQ(r.Get(F::YtdSwh), "12.50  ");
  EXPECT_EQ(r.Get(F::YtdLwh1), "3456.78");
  EXPECT_EQ(r.Get(F::YtdSdi), "0      ");
  EXPECT_EQ(r.Get(F::YtdHigh), std::string({'\0', ' ', '2', '\0', ' ', '\0', '1', '\0'}));
  EXPECT_EQ(r.Get(F::YtdFwh), "1500   ");
}

// A new employee starts with no year: the template's amounts, high parts included, are blanked;
// the copies keep the template's bytes, as every field that is not reset does.
TEST(WideYtd, NewEmployeeStartsWithoutTheTemplatesYear) {
  EmployeeRecord t = TemplateRecord();
  ASSERT_TRUE(WriteYtd(t, F::YtdMcare, "20000.00"));
  ASSERT_TRUE(WriteYtd(t, F::PrevYtdMcare, "30000.00"));
  ApplyNewEmployeeSettings(t, "01/05/26");
  EXPECT_EQ(t.Get(F::YtdHigh), std::string({'\0', '\0', '\0', '\0', '\0', '\0', '\0', ' '}));
  EXPECT_EQ(ReadYtd(t, F::YtdMcare).Cents, 0);
  EXPECT_EQ(ReadYtd(t, F::PrevYtdMcare).Cents, 3000000);
}

}  // namespace
}  // namespace wl
