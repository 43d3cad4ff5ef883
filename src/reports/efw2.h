// The W-2 wage file for the Social Security Administration in its EFW2 format: records of 512
// characters, each followed by CR LF, in the order RA (submitter), RE (employer), then for each
// employee an RW (wages) followed by its RS (state) records where the employee has state or local
// lines, then RT (totals) and RF (final). Positions follow SSA Publication 42-007.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "reports/tax_forms.h"

namespace wl {

inline constexpr std::size_t kEfw2RecordLength = 512;

// The box 12 codes of an active participant in a retirement plan: W-2 box 13, in the EFW2 file
// and on the printed copies alike.
bool RetirementCode(const std::string& code);

// What the file needs that the company settings do not hold.
struct Efw2Options {
  std::string UserId;  // the submitter's BSO user ID (8 characters)
  std::string ContactName, ContactPhone, ContactPhoneExt, ContactEmail, ContactFax;
  std::string SoftwareCode = "98";  // 98 in-house program, 99 off-the-shelf software
  std::string VendorCode;           // with software code 99: the NACTP vendor code
  char PreparerCode = 'L';          // L self-prepared, A accounting firm, S service bureau, ...
  char KindOfEmployer = 'N';        // N none of the special kinds (a private business)
  // The submitter when it is not the employer (empty: the company of the settings).
  std::string SubmitterEin, SubmitterName, SubmitterAddress, SubmitterCityStateZip;
};

// One record as it is built: blanks, fields put at their 1-based positions.
class Efw2Record {
 public:
  explicit Efw2Record(std::string_view id);
  // Text left-justified and blank-filled (cut to the length), upper case, only the characters
  // the format allows.
  void Text(int start, int length, std::string_view value);
  // Digits right-justified and zero-filled; a negative amount is written as zeros.
  void Number(int start, int length, int64_t value);
  const std::string& Bytes() const { return bytes_; }

 private:
  std::string bytes_;
};

struct Efw2File {
  std::string Bytes;
  std::vector<std::string> Errors;    // the file cannot be filed this way: nothing is written
  std::vector<std::string> Warnings;  // written, but worth a look
};

Efw2File MakeEfw2(const ReportInput& in, const W2Year& w, const Efw2Options& o);

// Parts of an address line "City, ST 12345-6789".
struct CityStateZip {
  std::string City, State, Zip, ZipExtension;
  bool Parsed = false;
};
CityStateZip SplitCityStateZip(std::string_view text);

// A name "First Middle Last Suffix" in its four parts.
struct PersonName {
  std::string First, Middle, Last, Suffix;
};
PersonName SplitName(std::string_view full_name);

// The numeric code of a state's postal abbreviation ("PA" is 42); 0 when there is none.
int StateNumericCode(std::string_view postal);

}  // namespace wl
