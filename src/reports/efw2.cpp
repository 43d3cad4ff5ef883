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

std::string Joined(const std::vector<std::string>& words, std::size_t from, std::size_t to) {
  std::string out;
  for (std::size_t i = from; i < to; ++i) out += (out.empty() ? "" : " ") + words[i];
  return out;
}

// --- The records' fields ------------------------------------------------------------------------

// A money field of the RW record (11 positions) with the field of the RT record (15) that totals
// it; and those of the RO record with the RU record's.
struct MoneyField {
  std::string_view code;  // the box 12 code, or the box ("1" ... "10")
  int detail;
  int total;
};

// RW: boxes 1 to 7 and 10, the box 12 codes it holds, box 11 (457 and other nonqualified plans:
// nothing the journal records, zero). RW 265-275 (formerly advance EIC), 342-352, 397-407 and
// 485 are blank; RT 115-129 and 220-234 too.
constexpr MoneyField kRwFields[] = {
    {"1", 188, 10},   {"2", 199, 25},   {"3", 210, 40},   {"4", 221, 55},       {"5", 232, 70},
    {"6", 243, 85},   {"7", 254, 100},  {"10", 276, 130}, {"D", 287, 145},      {"E", 298, 160},
    {"F", 309, 175},  {"G", 320, 190},  {"H", 331, 205},  {"11/457", 353, 235}, {"W", 364, 250},
    {"11", 375, 265}, {"Q", 386, 280},  {"C", 408, 310},  {"V", 419, 340},      {"Y", 430, 355},
    {"AA", 441, 370}, {"BB", 452, 385}, {"DD", 463, 295}, {"FF", 474, 400},
};
// RT 325-339: income tax withheld by a third-party payer of sick pay (none), zero.
constexpr int kRtSickPayTax = 325;

// RO: box 8, the codes of box 12 without a field in RW, and the fields of Puerto Rico and the
// territories (zero here). RO 23-33 (RU 25-39), the codes A and B together, held them until tax
// year 2025 and is zero from 2026 on.
constexpr MoneyField kRoFields[] = {
    {"8", 12, 10},     {"A+B", 23, 25},   {"R", 34, 40},     {"S", 45, 55},     {"T", 56, 70},
    {"M", 67, 85},     {"N", 78, 100},    {"Z", 89, 115},    {"EE", 111, 145},  {"GG", 122, 160},
    {"HH", 133, 175},  {"II", 144, 190},  {"A", 155, 205},   {"B", 166, 220},   {"J", 177, 235},
    {"K", 188, 250},   {"L", 199, 265},   {"P", 210, 280},   {"TA", 221, 295},  {"TP", 232, 310},
    {"TT", 243, 325},  {"PR1", 275, 355}, {"PR2", 286, 370}, {"PR3", 297, 385}, {"PR4", 308, 400},
    {"PR5", 319, 415}, {"PR6", 330, 430}, {"PR7", 341, 445}, {"VI1", 363, 460}, {"VI2", 374, 475},
};

const MoneyField* FieldOf(std::string_view code, const MoneyField* begin, const MoneyField* end) {
  const MoneyField* it =
      std::find_if(begin, end, [&](const MoneyField& f) { return f.code == code; });
  return it == end ? nullptr : it;
}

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

// --- Names
// ----------------------------------------------------------------------------------------

constexpr std::string_view kSuffixes[] = {"JR", "SR", "II", "III", "IV", "V", "VI", "VII"};
constexpr std::string_view kTitles[] = {"MR", "MRS", "MS", "MISS", "DR", "PROF", "REV"};
constexpr std::string_view kDegrees[] = {"MD", "PHD", "RN", "ESQ", "DDS", "DVM", "CPA", "JD"};

template <std::size_t N>
bool In(const std::string& w, const std::string_view (&list)[N]) {
  return std::find(std::begin(list), std::end(list), w) != std::end(list);
}

}  // namespace

std::string_view PlainLetters(unsigned char c) {
  // Code page 437's letters with accents, from 0x80.
  static constexpr std::string_view kHigh[] = {
      "C", "U",  "E",  "A", "A", "A", "A", "C", "E", "E", "E", "I", "I", "I", "A", "A",  // 80-8F
      "E", "AE", "AE", "O", "O", "O", "U", "U", "Y", "O", "U", "",  "",  "",  "",  "",   // 90-9F
      "A", "I",  "O",  "U", "N", "N"};                                                   // A0-A5
  if (c >= 0x80 && c < 0x80 + std::size(kHigh)) return kHigh[c - 0x80];
  if (c == 0xE1) return "SS";
  return {};
}

Efw2Record::Efw2Record(std::string_view id) : bytes_(kEfw2RecordLength, ' ') {
  bytes_.replace(0, id.size(), id);
}

void Efw2Record::Text(int start, int length, std::string_view value) {
  std::string v;
  for (char c : value) {
    const auto b = static_cast<unsigned char>(c);
    if (b >= 0x80) {
      const std::string_view plain = PlainLetters(b);
      v += plain.empty() ? std::string_view(" ") : plain;
      continue;
    }
    const char u = static_cast<char>(std::toupper(b));
    const bool allowed = (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') ||
                         std::string_view(" -'.,&#/@_").find(u) != std::string_view::npos;
    v += allowed ? u : ' ';
  }
  for (int i = 0; i < length; ++i)
    bytes_[static_cast<std::size_t>(start - 1 + i)] =
        static_cast<std::size_t>(i) < v.size() ? v[static_cast<std::size_t>(i)] : ' ';
}

void Efw2Record::Email(int start, int length, std::string_view value) {
  for (int i = 0; i < length; ++i) {
    const char c =
        static_cast<std::size_t>(i) < value.size() ? value[static_cast<std::size_t>(i)] : ' ';
    bytes_[static_cast<std::size_t>(start - 1 + i)] = c > ' ' && c < 127 ? c : ' ';
  }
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
  // The letters as the file takes them; a period (after an initial or a suffix) goes, a comma
  // parts "Last, First"; anything else is refused by name.
  std::string plain;
  std::string bad;
  for (char c : full_name) {
    const auto b = static_cast<unsigned char>(c);
    if (std::isalpha(b) != 0 && b < 0x80) {
      plain += static_cast<char>(std::toupper(b));
    } else if (b >= 0x80 && !PlainLetters(b).empty()) {
      plain += PlainLetters(b);
    } else if (c == ' ' || c == '-' || c == '\'' || c == ',') {
      plain += c;
    } else if (c == '.') {
      plain += ' ';
    } else if (c != '\0') {
      bad += c;
    }
  }
  if (!bad.empty()) {
    n.Error = "the name holds characters the file cannot carry (\"" + bad +
              "\"): only letters, blanks, hyphens and apostrophes";
    return n;
  }
  std::vector<std::string> given, family;
  const std::size_t comma = plain.find(',');
  if (comma != std::string::npos) {
    // "Last, First Middle" (and "Last Jr, First" or "Last, First, Jr").
    family = Words(plain.substr(0, comma));
    std::string rest = plain.substr(comma + 1);
    const std::size_t second = rest.find(',');
    if (second != std::string::npos) {
      const std::vector<std::string> tail = Words(rest.substr(second + 1));
      if (tail.size() != 1 || !In(tail[0], kSuffixes)) {
        n.Error = "the name holds more than one comma: write it \"Last, First Middle\"";
        return n;
      }
      n.Suffix = tail[0];
      rest = rest.substr(0, second);
    }
    given = Words(rest);
    if (n.Suffix.empty() && family.size() >= 2 && In(family.back(), kSuffixes)) {
      n.Suffix = family.back();
      family.pop_back();
    }
  } else {
    std::vector<std::string> w = Words(plain);
    if (w.size() >= 3 && In(w.back(), kSuffixes)) {
      n.Suffix = w.back();
      w.pop_back();
    }
    if (!w.empty()) {
      family = {w.back()};
      w.pop_back();
    }
    given = std::move(w);
  }
  // A title before the name, a degree after it: not part of the name on the card.
  if (given.size() >= 2 && In(given.front(), kTitles)) {
    n.Notes.push_back("the title " + given.front() + " is left out");
    given.erase(given.begin());
  }
  while (comma == std::string::npos && family.size() == 1 && In(family[0], kDegrees) &&
         !given.empty()) {
    n.Notes.push_back("the degree " + family[0] + " is left out");
    family = {given.back()};
    given.pop_back();
  }
  if (given.empty() || family.empty()) {
    n.Error =
        "first and last name cannot be told apart: write it \"First Last\" or "
        "\"Last, First\"";
    return n;
  }
  n.First = given.front();
  n.Middle = Joined(given, 1, given.size());
  n.Last = Joined(family, 0, family.size());
  // What does not fit: the middle name as its initial, longer names cut.
  if (n.Middle.size() > 15) {
    n.Notes.push_back("the middle name is written as its initial");
    n.Middle = n.Middle.substr(0, 1);
  }
  if (n.First.size() > 15) {
    n.Notes.push_back("the first name is cut to its first 15 letters");
    n.First.resize(15);
  }
  if (n.Last.size() > 20) {
    n.Notes.push_back("the last name is cut to its first 20 letters");
    n.Last.resize(20);
  }
  return n;
}

std::string SsnProblem(std::string_view ssn, bool& applied_for) {
  const std::string d = Digits(ssn);
  applied_for = d.empty() || d == "000000000";
  if (applied_for) return {};
  if (d.size() != 9 || ssn.find_first_not_of("0123456789- ") != std::string_view::npos)
    return "the social security number " + std::string(ssn) + " is not nine digits";
  const std::string area = d.substr(0, 3), group = d.substr(3, 2), serial = d.substr(5);
  const std::string shown = area + "-" + group + "-" + serial;
  if (area == "000" || area == "666" || area[0] == '9')
    return "the social security number " + shown + " has an area number (" + area +
           ") that is never issued";
  if (group == "00")
    return "the social security number " + shown + " has the group number 00, never issued";
  if (serial == "0000")
    return "the social security number " + shown + " has the serial number 0000, never issued";
  return {};
}

int StateNumericCode(std::string_view postal) {
  const std::string p = Upper(postal);
  for (const StateCode& s : kStates)
    if (s.postal == p) return s.code;
  return 0;
}

namespace {

// SSA's relational edits of one W-2 (the conditions that make it reject the file), and the
// limits of a field. Each problem is one line.
std::vector<std::string> RelationalEdits(const W2Statement& s, int year) {
  std::vector<std::string> out;
  const Cents base = SocialSecurityWageBase(year), max_tax = SocialSecurityMaxTax(year);
  const Cents ss = s.Box3 + s.Box7;
  if (s.Box5 < ss)
    out.push_back("Medicare wages and tips (box 5, " + MoneyText(s.Box5) +
                  ") are less than social security wages and tips (boxes 3 and 7, " +
                  MoneyText(ss) + ")");
  if (s.Box4 > 0 && ss == 0)
    out.push_back("social security tax (box 4, " + MoneyText(s.Box4) +
                  ") without social security wages or tips");
  if (s.Box6 > 0 && s.Box5 == 0)
    out.push_back("Medicare tax (box 6, " + MoneyText(s.Box6) + ") without Medicare wages");
  if (AboveWageBase(s, year))
    out.push_back("social security wages and tips (" + MoneyText(ss) + ") above the " +
                  std::to_string(year) + " wage base " + MoneyText(base));
  if (max_tax != 0 && s.Box4 > max_tax)
    out.push_back("social security tax (box 4, " + MoneyText(s.Box4) + ") above the " +
                  std::to_string(year) + " maximum " + MoneyText(max_tax) +
                  ": refund the excess to the employee first");
  auto limit = [&](const std::string& what, Cents v) {
    if (v < 0) out.push_back(what + " is negative (" + MoneyText(v) + ")");
    if (v > 99999999999) out.push_back(what + " is too large for the file (" + MoneyText(v) + ")");
  };
  limit("box 1", s.Box1);
  limit("box 2", s.Box2);
  limit("box 3", s.Box3);
  limit("box 4", s.Box4);
  limit("box 5", s.Box5);
  limit("box 6", s.Box6);
  limit("box 7", s.Box7);
  for (const auto& [code, amount] : s.Box12) limit("box 12 code " + code, amount);
  for (const W2StateLine& l : s.States) {
    limit("the state wages of " + l.Code, l.Wages);
    limit("the state tax of " + l.Code, l.Tax);
  }
  for (const W2StateLine& l : s.Locals) {
    limit("the local wages of " + l.Code, l.Wages);
    limit("the local tax of " + l.Code, l.Tax);
  }
  auto tp = s.Box12.find("TP");
  if (tp != s.Box12.end() && tp->second != 0 && s.Box14b.empty())
    out.push_back(
        "cash tips (box 12 TP) without a Treasury Tipped Occupation Code (box 14b): "
        "give the employee's codes in Edit Employee, Overtime and Tips (Ctrl-O)");
  for (const std::string& code : s.Box14b)
    if (code.size() != 3 || code.find_first_not_of("0123456789") != std::string::npos)
      out.push_back("the tipped occupation code \"" + code + "\" is not three digits");
  for (const auto& [code, amount] : s.Box12)
    if (amount != 0 && FieldOf(code, std::begin(kRwFields), std::end(kRwFields)) == nullptr &&
        FieldOf(code, std::begin(kRoFields), std::end(kRoFields)) == nullptr)
      out.push_back("box 12 code " + code + " has no field in the file");
  return out;
}

}  // namespace

Efw2File MakeEfw2(const ReportInput& in, const W2Year& w, const Efw2Options& o) {
  Efw2File f;
  const CompanySettings& s = in.Settings;
  const std::string ein = Digits(s.Trimmed(SettingsField::FederalId));
  const std::string company(s.Trimmed(SettingsField::CompanyName));
  const std::string company_street(s.Trimmed(SettingsField::CompanyAddress));
  const std::string company_city(s.Trimmed(SettingsField::CompanyCityStateZip));
  const CityStateZip company_csz = SplitCityStateZip(company_city);
  const std::string submitter_ein = o.SubmitterEin.empty() ? ein : Digits(o.SubmitterEin);

  if (ein.size() != 9)
    f.Errors.push_back("the employer identification number (Set Up Company) is not 9 digits");
  if (!o.SubmitterEin.empty() && submitter_ein.size() != 9)
    f.Errors.push_back("the submitter's EIN is not 9 digits");
  if (company.empty()) f.Errors.push_back("the company name (Set Up Company) is blank");
  if (company_street.empty()) f.Errors.push_back("the company's address (Set Up Company) is blank");
  if (company_city.empty()) {
    f.Errors.push_back("the company's city, state and ZIP code (Set Up Company) are blank");
  } else if (!company_csz.Parsed) {
    f.Errors.push_back(
        "the company's city, state and ZIP code (Set Up Company) are not "
        "\"City, ST 12345\"");
  }
  if (o.UserId.size() != 8)
    f.Errors.push_back("the BSO user ID (--bso-user-id) must be 8 characters");
  if (o.ContactName.empty()) f.Errors.push_back("a contact name (--contact-name) is needed");
  if (Digits(o.ContactPhone).empty())
    f.Errors.push_back("a contact telephone number (--contact-phone) is needed");
  if (o.SoftwareCode != "98" && o.SoftwareCode != "99")
    f.Errors.push_back("the software code must be 98 or 99");
  if (o.SoftwareCode == "99" && Digits(o.VendorCode).size() != 4)
    f.Errors.push_back("software code 99 needs the four-digit vendor code (--vendor-code)");
  if (w.Statements.empty()) f.Errors.push_back("no employee was paid in " + std::to_string(w.Year));
  if (o.ContactEmail.empty())
    f.Warnings.push_back("SSA asks for the contact's e-mail address (--contact-email)");
  for (const std::string& warning : w.Warnings) f.Warnings.push_back(warning);

  // Every employee checked before anything is written.
  std::vector<PersonName> names;
  std::vector<std::string> ssns;
  for (const W2Statement& st : w.Statements) {
    auto refuse = [&](const std::string& why) { f.Refused.push_back(st.Name + ": " + why); };
    PersonName name = SplitName(st.Name);
    if (!name.Error.empty()) refuse(name.Error);
    for (const std::string& note : name.Notes) f.Warnings.push_back(st.Name + ": " + note);
    bool applied_for = false;
    const std::string ssn_problem = SsnProblem(st.Ssn, applied_for);
    if (!ssn_problem.empty()) refuse(ssn_problem);
    if (applied_for)
      f.Warnings.push_back(st.Name +
                           ": no social security number (applied for): written as zeros; file "
                           "a W-2c when the number comes");
    for (const std::string& problem : RelationalEdits(st, w.Year)) refuse(problem);
    if (st.CityStateZip.empty()) {
      f.Warnings.push_back(st.Name + ": no address (no record in WAGELINE.TXT)");
    } else if (!SplitCityStateZip(st.CityStateZip).Parsed) {
      f.Warnings.push_back(st.Name + ": the city, state and ZIP code are not \"City, ST 12345\"");
    }
    names.push_back(std::move(name));
    ssns.push_back(applied_for ? std::string(9, '0') : Digits(st.Ssn));
  }
  if (!f.Errors.empty() || !f.Refused.empty()) return f;

  auto emit = [&f](const Efw2Record& r) {
    f.Bytes += r.Bytes();
    f.Bytes += "\r\n";
  };

  // RA: the submitter, and RE: the employer, at the positions of Publication 42-007 for tax year
  // 2026, Version 2 (9/14/2026), read in a transcription; every position but RE 319-328 (the
  // employer signature PIN, new for 2026 and unconfirmed) agrees with the editions of tax years
  // 2007 to 2023 that could be read in SSA's own text.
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
    r.Email(446, 40, o.ContactEmail);
    r.Text(489, 10, Digits(o.ContactFax));
    r.Text(500, 1, std::string(1, o.PreparerCode));
    emit(r);
  }
  // RE: the employer; 319-328, the employer signature PIN, is left blank.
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
    r.Email(279, 40, o.ContactEmail);
    emit(r);
  }

  std::map<int, Cents> rt, ru;  // by the total field's position
  int64_t rw_count = 0, ro_count = 0;
  for (std::size_t k = 0; k < w.Statements.size(); ++k) {
    const W2Statement& st = w.Statements[k];
    const PersonName& name = names[k];
    const CityStateZip csz = SplitCityStateZip(st.CityStateZip);
    auto amount = [&](std::string_view code) -> Cents {
      if (code == "1") return st.Box1;
      if (code == "2") return st.Box2;
      if (code == "3") return st.Box3;
      if (code == "4") return st.Box4;
      if (code == "5") return st.Box5;
      if (code == "6") return st.Box6;
      if (code == "7") return st.Box7;
      if (code == "8") return st.Box8;
      if (code == "10") return st.Box10;
      if (code == "11") return st.Box11;
      auto it = st.Box12.find(std::string(code));
      return it == st.Box12.end() ? 0 : it->second;
    };

    // RW: the employee's wages.
    Efw2Record r("RW");
    r.Text(3, 9, ssns[k]);
    PutName(r, 12, name);
    const bool two_lines = !st.Address2.empty();
    PutAddress(r, 66, two_lines ? st.Address2 : "", st.Address1, csz);
    for (const MoneyField& fd : kRwFields) {
      const Cents v = amount(fd.code);
      r.Number(fd.detail, 11, v);
      rt[fd.total] += v;
    }
    r.Text(486, 1, "0");  // statutory employee
    r.Text(488, 1, st.RetirementPlan ? "1" : "0");
    r.Text(489, 1, "0");  // third-party sick pay
    if (!st.Box14b.empty()) r.Text(490, 3, st.Box14b[0]);
    if (st.Box14b.size() > 1) r.Text(493, 3, st.Box14b[1]);
    emit(r);
    ++rw_count;

    // RO: when any of its amounts is not 0.
    bool any = false;
    for (const MoneyField& fd : kRoFields) any = any || amount(fd.code) != 0;
    if (any) {
      Efw2Record ro("RO");
      for (const MoneyField& fd : kRoFields) {
        const Cents v = amount(fd.code);
        ro.Number(fd.detail, 11, v);
        ru[fd.total] += v;
      }
      emit(ro);
      ++ro_count;
    }

    // RS: one record per state line, the local lines beside them (a local line without a state
    // line of its own goes with the first state, or alone). Box 14a (the state programs' amounts,
    // New Jersey's UI/WF/SWF, DI and FLI) is not written: no field of SSA's layout holds it. The
    // RS fields a state could use for it, Other State Data (298-307) and Supplemental Data 1 and
    // 2 (338-412, 413-487), are defined by each state's own filing rules, not by SSA's text, and
    // are not confirmed here; the state's own W-2 filing takes those amounts.
    const std::size_t n = std::max(st.States.size(), st.Locals.size());
    for (std::size_t i = 0; i < n; ++i) {
      const W2StateLine* state = i < st.States.size() ? &st.States[i] : nullptr;
      const W2StateLine* local = i < st.Locals.size() ? &st.Locals[i] : nullptr;
      const W2StateLine* first = st.States.empty() ? nullptr : &st.States[0];
      const W2StateLine* owner = state != nullptr ? state : first;
      const std::string postal = owner != nullptr ? owner->Code : std::string();
      const int numeric = StateNumericCode(postal);
      if (numeric == 0) {
        f.Warnings.push_back(st.Name + ": state table " + (postal.empty() ? "(none)" : postal) +
                             " is no state's postal code; no RS record written");
        continue;
      }
      Efw2Record rs("RS");
      rs.Number(3, 2, numeric);
      rs.Text(10, 9, ssns[k]);
      PutName(rs, 19, name);
      PutAddress(rs, 73, two_lines ? st.Address2 : "", st.Address1, csz);
      rs.Text(197, 6, "12" + std::to_string(w.Year));  // the reporting period: the year
      rs.Number(203, 11, 0);
      rs.Number(214, 11, 0);
      rs.Text(248, 20, owner->Id);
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
    Efw2Record r("RT");
    r.Number(3, 7, rw_count);
    for (const MoneyField& fd : kRwFields) r.Number(fd.total, 15, rt[fd.total]);
    r.Number(kRtSickPayTax, 15, 0);
    emit(r);
  }
  // RU: the totals of the RO records, when there are any.
  if (ro_count != 0) {
    Efw2Record r("RU");
    r.Number(3, 7, ro_count);
    for (const MoneyField& fd : kRoFields) r.Number(fd.total, 15, ru[fd.total]);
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
