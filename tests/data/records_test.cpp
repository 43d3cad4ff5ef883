#include <gtest/gtest.h>

#include <set>

#include "data/records.h"

namespace wl {
namespace {

// Both tables must tile their records exactly: no gap, no overlap, the right total size.
TEST(RecordTables, FieldsTileTheRecords) {
  struct Case {
    std::span<const FieldDef> defs;
    std::size_t size;
    int slots;
  } cases[] = {{EmployeeFields(), kEmployeeRecordSize, 59},  // 54 described, 5 of the Form W-4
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
  for (EmployeeField f : {EmployeeField::W4Form, EmployeeField::W4Step2, EmployeeField::W4Step3,
                          EmployeeField::W4Step4a, EmployeeField::W4Step4b, EmployeeField::YtdHigh,
                          EmployeeField::PrevYtdHigh, EmployeeField::Ded1TaxMask,
                          EmployeeField::Ded2TaxMask, EmployeeField::Ded1W2Code,
                          EmployeeField::Ded2W2Code, EmployeeField::Reserved})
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

}  // namespace
}  // namespace wl
