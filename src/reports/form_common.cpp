#include "reports/form_common.h"

namespace wl {

Cents PerMille(Cents base, int64_t per_mille) {
  const Cents p = base * per_mille;
  return p >= 0 ? (p + 500) / 1000 : -((-p + 500) / 1000);
}

namespace forms {

const char* QuarterName(int q) {
  static const char* kNames[] = {"", "January, February, March", "April, May, June",
                                 "July, August, September", "October, November, December"};
  return kNames[q];
}

std::string Year(int y) { return std::to_string(y); }

std::vector<Cell> Line(std::string number, std::string text, Cents amount) {
  return {TextCell(std::move(number)), TextCell(std::move(text)), TextCell(""), MoneyCell(amount)};
}
std::vector<Cell> Line2(std::string number, std::string text, Cents col1, Cents col2) {
  return {TextCell(std::move(number)), TextCell(std::move(text)), MoneyCell(col1), MoneyCell(col2)};
}

std::string CompanyLine(const ReportInput& in) {
  std::string name(in.Settings.Trimmed(SettingsField::CompanyName));
  std::string ein(in.Settings.Trimmed(SettingsField::FederalId));
  if (name.empty() && ein.empty()) return "Employer: (Set Up Company holds no name)";
  return "Employer: " + name + (ein.empty() ? "" : "   EIN " + ein);
}

}  // namespace forms

}  // namespace wl
