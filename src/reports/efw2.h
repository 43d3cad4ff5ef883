// The W-2 wage file for the Social Security Administration in its EFW2 format: records of 512
// characters, each followed by CR LF, in the order
//
//   RA  the submitter
//   RE  the employer
//   for each employee: RW (the wages), RO (the optional amounts, when any is not 0), and an RS
//       (state wages) for each state and local line, with the employer's ID for that state; box
//       14a, which no field of SSA's layout holds, is not written
//   RT  the employer's totals of the RW records, RU those of the RO records (when there is one)
//   RF  the end of the file, with the number of RW records
//
// The layout is that of SSA Publication 42-007, "Specifications for Filing Forms W-2
// Electronically (EFW2)", tax year 2026, Version 2 (9/14/2026), as far as it could be read: its
// TY2026 tables were read in a transcription, not in SSA's own copy. Every position of the RA,
// RE, RW, RT and RF records up to the fields new for 2026, and the RO and RU fields through code
// HH/II, agree with the primary editions that could be read (tax years 2007 to 2023). Not
// confirmed in SSA's text: RE 319-328 (employer signature PIN, left blank), RW 490-495 (the
// Treasury Tipped Occupation Codes), the RO and RU fields of codes A and B, J, K, L, P, TA, TP and
// TT (RO 155-253, RU 205-339), and the combined A+B field (RO 23-33, RU 25-39) that is zero
// from 2026 on. The manual says so too.
//
// Before anything is written every employee is checked: a name the file can carry (split into
// first, middle, last and suffix; letters with accents written without them; anything else
// refused), a social security number SSA could have issued, and SSA's relational edits of the
// amounts. A refused employee is named with the reason, and no file is written.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "reports/w2_forms.h"

namespace wl {

inline constexpr std::size_t kEfw2RecordLength = 512;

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
  // Text left-justified and blank-filled (cut to the length), upper case: letters with accents
  // without them, only the characters an address or a company name may hold (others become
  // blanks).
  void Text(int start, int length, std::string_view value);
  // An e-mail address as it is (the only field not in upper case); printable ASCII only.
  void Email(int start, int length, std::string_view value);
  // Digits right-justified and zero-filled.
  void Number(int start, int length, int64_t value);
  const std::string& Bytes() const { return bytes_; }

 private:
  std::string bytes_;
};

struct Efw2File {
  std::string Bytes;
  std::vector<std::string> Errors;    // what the settings or the options lack: nothing written
  std::vector<std::string> Refused;   // "Name: why", one per problem: nothing written
  std::vector<std::string> Warnings;  // written, but worth a look
};

Efw2File MakeEfw2(const ReportInput& in, const W2Year& w, const Efw2Options& o);

// Parts of an address line "City, ST 12345-6789".
struct CityStateZip {
  std::string City, State, Zip, ZipExtension;
  bool Parsed = false;
};
CityStateZip SplitCityStateZip(std::string_view text);

// A name of the employee file (code page 437) as the file's name fields take it: upper-case
// A to Z, blanks, hyphens and apostrophes. "First Middle Last Suffix" or "Last, First Middle"
// (then the last name may hold blanks, "Smith Jones, Ann"); the suffixes JR, SR and II to VII; a
// title before the name or a degree after it is left out (as the W-2 instructions ask). Letters
// with accents are written without them ("Núñez" as NUNEZ). `Error` says why the name cannot be
// written; `Notes` what was changed to write it.
struct PersonName {
  std::string First, Middle, Last, Suffix;
  std::string Error;
  std::vector<std::string> Notes;
};
PersonName SplitName(std::string_view full_name);

// Why SSA could not have issued this number (area 000, 666 or 900-999, group 00, serial 0000,
// not nine digits); empty when it could. A blank number and 000-00-0000 are "applied for"
// (`applied_for` set), which the file writes as zeros.
std::string SsnProblem(std::string_view ssn, bool& applied_for);

// A letter of code page 437 with an accent as the letters A to Z ("\x82" é as "E", "\xE1" ß as
// "SS"); empty for any other byte.
std::string_view PlainLetters(unsigned char c);

// The numeric code of a state's postal abbreviation ("PA" is 42); 0 when there is none.
int StateNumericCode(std::string_view postal);

}  // namespace wl
