#include "reports/efw2.h"

#include <algorithm>
#include <cctype>
#include <map>

namespace wl {

namespace {

std::string Digits(std::string_view s) {
  std::string out;
  for (char c : s)
    if (c >= '0' && c <= '9') out += c;
  return out;
}

std::string Upper(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return out;
}

std::vector<std::string> Words(std::string_view s) {
  std::vector<std::string> out;
  std::string w;
  for (char c : s) {
    if (c == ' ' || c == '\0') {
      if (!w.empty()) out.push_back(std::move(w));
      w.clear();
    } else {
      w += c;
    }
  }
  if (!w.empty()) out.push_back(std::move(w));
  return out;
}

// Money fields of the RW record (11 characters) and of the RT record (15 characters) for the
// box 12 codes the records hold, by code.
struct CodeField {
  std::string_view code;
  int rw;
  int rt;
};
constexpr CodeField kCodeFields[] = {
    {"D", 287, 145},  {"E", 298, 160},  {"F", 309, 175},  {"G", 320, 190},  {"H", 331, 205},
    {"W", 364, 250},  {"Q", 386, 280},  {"C", 408, 310},  {"V", 419, 340},  {"Y", 430, 355},
    {"AA", 441, 370}, {"BB", 452, 385}, {"DD", 463, 295}, {"FF", 474, 400},
};
// Every other money field of the two records, zero-filled when there is nothing to report:
// social security tips, dependent care, the nonqualified plans.
constexpr int kRwOtherMoney[] = {254, 276, 353, 375};
constexpr int kRtOtherMoney[] = {100, 130, 235, 265, 325};
}  // namespace

bool RetirementCode(const std::string& code) {
  return code == "D" || code == "E" || code == "F" || code == "G" || code == "H" || code == "S" ||
         code == "AA" || code == "BB";
}

namespace {

struct StateCode {
  std::string_view postal;
  int code;
};
constexpr StateCode kStates[] = {
    {"AL", 1},  {"AK", 2},  {"AZ", 4},  {"AR", 5},  {"CA", 6},  {"CO", 8},  {"CT", 9},  {"DE", 10},
    {"DC", 11}, {"FL", 12}, {"GA", 13}, {"HI", 15}, {"ID", 16}, {"IL", 17}, {"IN", 18}, {"IA", 19},
    {"KS", 20}, {"KY", 21}, {"LA", 22}, {"ME", 23}, {"MD", 24}, {"MA", 25}, {"MI", 26}, {"MN", 27},
    {"MS", 28}, {"MO", 29}, {"MT", 30}, {"NE", 31}, {"NV", 32}, {"NH", 33}, {"NJ", 34}, {"NM", 35},
    {"NY", 36}, {"NC", 37}, {"ND", 38}, {"OH", 39}, {"OK", 40}, {"OR", 41}, {"PA", 42}, {"RI", 44},
    {"SC", 45}, {"SD", 46}, {"TN", 47}, {"TX", 48}, {"UT", 49}, {"VT", 50}, {"VA", 51}, {"WA", 53},
    {"WV", 54}, {"WI", 55}, {"WY", 56}, {"AS", 60}, {"GU", 66}, {"MP", 69}, {"PR", 72}, {"VI", 78},
};

// An address in the fields of a record: location (suite, attention), delivery (street), city,
// state, ZIP code and its extension, starting at `location`; the widths are the same in every
// record (22, 22, 22, 2, 5, 4).
void PutAddress(Efw2Record& r, int location, std::string_view extra, std::string_view street,
                const CityStateZip& csz) {
  r.Text(location, 22, extra);
  r.Text(location + 22, 22, street);
  r.Text(location + 44, 22, csz.City);
  r.Text(location + 66, 2, csz.State);
  r.Text(location + 68, 5, csz.Zip);
  r.Text(location + 73, 4, csz.ZipExtension);
}

void PutName(Efw2Record& r, int first, const PersonName& n) {
  r.Text(first, 15, n.First);
  r.Text(first + 15, 15, n.Middle);
  r.Text(first + 30, 20, n.Last);
  r.Text(first + 50, 4, n.Suffix);
}

std::string Ssn9(std::string_view ssn) {
  const std::string d = Digits(ssn);
  return d.size() == 9 ? d : std::string(9, '0');
}

}  // namespace

Efw2Record::Efw2Record(std::string_view id) : bytes_(kEfw2RecordLength, ' ') {
  bytes_.replace(0, id.size(), id);
}

void Efw2Record::Text(int start, int length, std::string_view value) {
  std::string v;
  for (char c : value) {
    const char u = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    const bool allowed = (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') ||
                         std::string_view(" -'.,&#/@_").find(u) != std::string_view::npos;
    v += allowed ? u : ' ';
  }
  for (int i = 0; i < length; ++i)
    bytes_[static_cast<std::size_t>(start - 1 + i)] =
        static_cast<std::size_t>(i) < v.size() ? v[static_cast<std::size_t>(i)] : ' ';
}

void Efw2Record::Number(int start, int length, int64_t value) {
  std::string digits = std::to_string(std::max<int64_t>(value, 0));
  if (digits.size() > static_cast<std::size_t>(length))
    digits = std::string(static_cast<std::size_t>(length), '9');
  digits.insert(0, static_cast<std::size_t>(length) - digits.size(), '0');
  bytes_.replace(static_cast<std::size_t>(start - 1), static_cast<std::size_t>(length), digits);
}

CityStateZip SplitCityStateZip(std::string_view text) {
  CityStateZip out;
  std::vector<std::string> w = Words(text);
  if (w.size() >= 3) {
    const std::string zip = w.back();
    std::string state = Upper(w[w.size() - 2]);
    if (!state.empty() && state.back() == ',') state.pop_back();
    const std::string zip_digits = Digits(zip);
    const bool zip_ok = (zip_digits.size() == 5 || zip_digits.size() == 9) &&
                        zip.find_first_not_of("0123456789-") == std::string::npos;
    if (zip_ok && state.size() == 2 && std::isalpha(static_cast<unsigned char>(state[0])) &&
        std::isalpha(static_cast<unsigned char>(state[1]))) {
      std::string city;
      for (std::size_t i = 0; i + 2 < w.size(); ++i) city += (city.empty() ? "" : " ") + w[i];
      if (!city.empty() && city.back() == ',') city.pop_back();
      out.City = city;
      out.State = state;
      out.Zip = zip_digits.substr(0, 5);
      out.ZipExtension = zip_digits.size() == 9 ? zip_digits.substr(5) : "";
      out.Parsed = true;
      return out;
    }
  }
  for (const std::string& word : w) out.City += (out.City.empty() ? "" : " ") + word;
  return out;
}

PersonName SplitName(std::string_view full_name) {
  PersonName n;
  std::vector<std::string> w = Words(full_name);
  if (w.size() >= 3) {
    std::string last = Upper(w.back());
    if (!last.empty() && last.back() == '.') last.pop_back();
    if (last == "JR" || last == "SR" || last == "II" || last == "III" || last == "IV" ||
        last == "V") {
      n.Suffix = last;
      w.pop_back();
    }
  }
  if (w.empty()) return n;
  n.Last = w.back();
  if (w.size() >= 2) n.First = w.front();
  for (std::size_t i = 1; i + 1 < w.size(); ++i) n.Middle += (n.Middle.empty() ? "" : " ") + w[i];
  for (std::string* part : {&n.First, &n.Last})
    if (!part->empty() && part->back() == ',') part->pop_back();
  return n;
}

int StateNumericCode(std::string_view postal) {
  const std::string p = Upper(postal);
  for (const StateCode& s : kStates)
    if (s.postal == p) return s.code;
  return 0;
}

Efw2File MakeEfw2(const ReportInput& in, const W2Year& w, const Efw2Options& o) {
  Efw2File f;
  const CompanySettings& s = in.Settings;
  const std::string ein = Digits(s.Trimmed(SettingsField::FederalId));
  const std::string company(s.Trimmed(SettingsField::CompanyName));
  const std::string company_street(s.Trimmed(SettingsField::CompanyAddress));
  const CityStateZip company_csz = SplitCityStateZip(s.Trimmed(SettingsField::CompanyCityStateZip));
  const std::string submitter_ein = o.SubmitterEin.empty() ? ein : Digits(o.SubmitterEin);

  if (ein.size() != 9)
    f.Errors.push_back("the employer identification number (Set Up Company) is not 9 digits");
  if (!o.SubmitterEin.empty() && submitter_ein.size() != 9)
    f.Errors.push_back("the submitter's EIN is not 9 digits");
  if (company.empty()) f.Errors.push_back("the company name (Set Up Company) is blank");
  if (o.UserId.size() != 8)
    f.Errors.push_back("the BSO user ID (--bso-user-id) must be 8 characters");
  if (o.ContactName.empty()) f.Errors.push_back("a contact name (--contact-name) is needed");
  if (Digits(o.ContactPhone).empty())
    f.Errors.push_back("a contact telephone number (--contact-phone) is needed");
  if (o.SoftwareCode != "98" && o.SoftwareCode != "99")
    f.Errors.push_back("the software code must be 98 or 99");
  if (o.SoftwareCode == "99" && Digits(o.VendorCode).size() != 4)
    f.Errors.push_back("software code 99 needs the four-digit vendor code (--vendor-code)");
  if (!company_csz.Parsed)
    f.Warnings.push_back("the company's city, state and ZIP code are not \"City, ST 12345\"");
  if (w.Statements.empty()) f.Errors.push_back("no employee was paid in " + std::to_string(w.Year));
  if (!f.Errors.empty()) return f;

  auto emit = [&f](const Efw2Record& r) {
    f.Bytes += r.Bytes();
    f.Bytes += "\r\n";
  };

  // RA: the submitter.
  {
    Efw2Record r("RA");
    r.Text(3, 9, submitter_ein);
    r.Text(12, 8, o.UserId);
    if (o.SoftwareCode == "99") r.Text(20, 4, Digits(o.VendorCode));
    r.Text(29, 1, "0");  // not a resubmission
    r.Text(36, 2, o.SoftwareCode);
    r.Text(38, 57, company);
    PutAddress(r, 95, "", company_street, company_csz);
    const bool other = !o.SubmitterName.empty();
    r.Text(217, 57, other ? o.SubmitterName : company);
    PutAddress(r, 274, "", other ? o.SubmitterAddress : company_street,
               other ? SplitCityStateZip(o.SubmitterCityStateZip) : company_csz);
    r.Text(396, 27, o.ContactName);
    r.Text(423, 15, Digits(o.ContactPhone));
    r.Text(438, 5, Digits(o.ContactPhoneExt));
    r.Text(446, 40, o.ContactEmail);
    r.Text(489, 10, Digits(o.ContactFax));
    r.Text(500, 1, std::string(1, o.PreparerCode));
    emit(r);
  }
  // RE: the employer.
  {
    Efw2Record r("RE");
    r.Number(3, 4, w.Year);
    r.Text(8, 9, ein);
    r.Text(26, 1, "0");  // not a terminating business
    r.Text(40, 57, company);
    PutAddress(r, 97, "", company_street, company_csz);
    r.Text(174, 1, std::string(1, o.KindOfEmployer));
    r.Text(219, 1, "R");  // Form 941 filer
    r.Text(221, 1, "0");  // no third-party sick pay
    r.Text(222, 27, o.ContactName);
    r.Text(249, 15, Digits(o.ContactPhone));
    r.Text(264, 5, Digits(o.ContactPhoneExt));
    r.Text(269, 10, Digits(o.ContactFax));
    r.Text(279, 40, o.ContactEmail);
    emit(r);
  }

  const std::string state_id(s.Trimmed(SettingsField::StateId));
  std::map<std::string, Cents> code_totals;
  int64_t rw_count = 0;
  for (const W2Statement& st : w.Statements) {
    const PersonName name = SplitName(st.Name);
    const CityStateZip csz = SplitCityStateZip(st.CityStateZip);
    if (Digits(st.Ssn).size() != 9)
      f.Warnings.push_back(st.Name + ": the social security number is not 9 digits; zeros written");
    if (name.First.empty() || name.Last.empty())
      f.Warnings.push_back(st.Name + ": first and last name cannot be told apart");
    if (st.CityStateZip.empty()) {
      f.Warnings.push_back(st.Name + ": no address (no record in WAGELINE.TXT)");
    } else if (!csz.Parsed) {
      f.Warnings.push_back(st.Name + ": the city, state and ZIP code are not \"City, ST 12345\"");
    }
    // RW: the employee's wages.
    Efw2Record r("RW");
    r.Text(3, 9, Ssn9(st.Ssn));
    PutName(r, 12, name);
    const bool two_lines = !st.Address2.empty();
    PutAddress(r, 66, two_lines ? st.Address2 : "", st.Address1, csz);
    r.Number(188, 11, st.Box1);
    r.Number(199, 11, st.Box2);
    r.Number(210, 11, st.Box3);
    r.Number(221, 11, st.Box4);
    r.Number(232, 11, st.Box5);
    r.Number(243, 11, st.Box6);
    for (int start : kRwOtherMoney) r.Number(start, 11, 0);
    bool retirement = false;
    for (const CodeField& c : kCodeFields) r.Number(c.rw, 11, 0);
    for (const auto& box12 : st.Box12) {
      const std::string& code = box12.first;
      const Cents amount = box12.second;
      retirement = retirement || RetirementCode(code);
      auto it = std::find_if(std::begin(kCodeFields), std::end(kCodeFields),
                             [&](const CodeField& c) { return c.code == code; });
      if (it == std::end(kCodeFields)) {
        f.Warnings.push_back(st.Name + ": box 12 code " + code +
                             " has no field in the RW record and is not written");
        continue;
      }
      r.Number(it->rw, 11, amount);
      code_totals[code] += amount;
    }
    r.Text(486, 1, "0");  // statutory employee
    r.Text(488, 1, retirement ? "1" : "0");
    r.Text(489, 1, "0");  // third-party sick pay
    emit(r);
    ++rw_count;

    // RS: one record per state line, the local lines beside them (a local line without a state
    // line of its own goes with the first state, or alone).
    const std::size_t n = std::max(st.States.size(), st.Locals.size());
    for (std::size_t i = 0; i < n; ++i) {
      const W2StateLine* state = i < st.States.size() ? &st.States[i] : nullptr;
      const W2StateLine* local = i < st.Locals.size() ? &st.Locals[i] : nullptr;
      const std::string postal = state != nullptr    ? state->Code
                                 : st.States.empty() ? std::string()
                                                     : st.States[0].Code;
      const int numeric = StateNumericCode(postal);
      if (numeric == 0) {
        f.Warnings.push_back(st.Name + ": state table " + (postal.empty() ? "(none)" : postal) +
                             " is no state's postal code; no RS record written");
        continue;
      }
      Efw2Record rs("RS");
      rs.Number(3, 2, numeric);
      rs.Text(10, 9, Ssn9(st.Ssn));
      PutName(rs, 19, name);
      PutAddress(rs, 73, two_lines ? st.Address2 : "", st.Address1, csz);
      rs.Text(197, 6, "12" + std::to_string(w.Year));  // the reporting period: the year
      rs.Number(203, 11, 0);
      rs.Number(214, 11, 0);
      rs.Text(248, 20, state_id);
      rs.Number(274, 2, numeric);
      rs.Number(276, 11, state != nullptr ? state->Wages : 0);
      rs.Number(287, 11, state != nullptr ? state->Tax : 0);
      if (local != nullptr) {
        rs.Text(308, 1, "F");  // a local tax of another kind than county, city or school
        rs.Number(309, 11, local->Wages);
        rs.Number(320, 11, local->Tax);
        rs.Text(338, 75, "LOCALITY " + local->Code);
      } else {
        rs.Number(309, 11, 0);
        rs.Number(320, 11, 0);
      }
      emit(rs);
    }
  }

  // RT: the employer's totals.
  {
    const W3Totals& t = w.Totals;
    Efw2Record r("RT");
    r.Number(3, 7, rw_count);
    r.Number(10, 15, t.Box1);
    r.Number(25, 15, t.Box2);
    r.Number(40, 15, t.Box3);
    r.Number(55, 15, t.Box4);
    r.Number(70, 15, t.Box5);
    r.Number(85, 15, t.Box6);
    for (int start : kRtOtherMoney) r.Number(start, 15, 0);
    for (const CodeField& c : kCodeFields) r.Number(c.rt, 15, code_totals[std::string(c.code)]);
    emit(r);
  }
  // RF: the end of the file.
  {
    Efw2Record r("RF");
    r.Number(8, 9, rw_count);
    emit(r);
  }
  return f;
}

}  // namespace wl
