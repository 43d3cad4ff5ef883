// Reading the Form W-4 fields of an employee record: whole-dollar Step amounts and the fields
// that make a record unfit to pay.
#include "tax/form_w4.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace wl {
namespace {

using F = EmployeeField;

TEST(FormW4, StepAmountsAreWholeDollars) {
  struct Case {
    std::string text;
    std::optional<Money> cents;
  };
  const std::vector<Case> cases = {
      {"", 0},
      {"      ", 0},
      {std::string(6, '\0'), 0},
      {"2000", 200000},
      {"2000.", 200000},
      {"2000.00", 200000},
      {"  250", 25000},
      {"250  ", 25000},
      {"0", 0},
      {"9999999", 999999900},
      {"21474836", 2147483600},
      {"21474837", std::nullopt},
      {"00000000000021474836", 2147483600},
      {"12.50", std::nullopt},
      {"12.05", std::nullopt},
      {".00", std::nullopt},
      {"-5", std::nullopt},
      {"1,000", std::nullopt},
      {"5 00", std::nullopt},
      {"ABC", std::nullopt},
      {"123456789", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(W4DollarsToCents(c.text), c.cents) << "[" << c.text << "]";
}

TEST(FormW4, ReadsTheRecordAndRefusesDamagedFields) {
  struct Case {
    const char* what;
    std::vector<std::pair<F, std::string>> fields;
    bool ok;
    bool from2020, step2;
    Money step3, step4a, step4b;
  };
  const std::vector<Case> cases = {
      {"zero bytes: an older record", {}, true, false, false, 0, 0, 0},
      {"blank form: 2019 or earlier",
       {{F::W4Form, " "}, {F::W4Step3, "ABC"}},
       true,
       false,
       false,
       0,
       0,
       0},
      {"2020 or later",
       {{F::W4Form, "2"},
        {F::W4Step2, "Y"},
        {F::W4Step3, "2000"},
        {F::W4Step4a, "1500"},
        {F::W4Step4b, "300.00"}},
       true,
       true,
       true,
       200000,
       150000,
       30000},
      {"2020 or later, Step 2 N and blank steps",
       {{F::W4Form, "2"}, {F::W4Step2, "N"}},
       true,
       true,
       false,
       0,
       0,
       0},
      {"unknown form", {{F::W4Form, "1"}}, false, false, false, 0, 0, 0},
      {"Step 2 not Y or N", {{F::W4Form, "2"}, {F::W4Step2, "y"}}, false, false, false, 0, 0, 0},
      {"Step 3 with cents",
       {{F::W4Form, "2"}, {F::W4Step3, "10.50"}},
       false,
       false,
       false,
       0,
       0,
       0},
      {"Step 4(b) with letters",
       {{F::W4Form, "2"}, {F::W4Step4b, "12A"}},
       false,
       false,
       false,
       0,
       0,
       0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EmployeeRecord r = TemplateRecord();
    for (const auto& [f, v] : c.fields) r.Set(f, v);
    FormW4 w4;
    w4.Step3 = 1;  // whatever was there before
    EXPECT_EQ(ReadFormW4(r, w4), c.ok);
    EXPECT_EQ(w4.From2020, c.from2020);
    EXPECT_EQ(w4.Step2, c.step2);
    EXPECT_EQ(w4.Step3, c.step3);
    EXPECT_EQ(w4.Step4a, c.step4a);
    EXPECT_EQ(w4.Step4b, c.step4b);
  }
}

}  // namespace
}  // namespace wl
