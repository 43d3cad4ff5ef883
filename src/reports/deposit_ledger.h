// The deposits ledger WAGELINE.DEP of the data directory: the federal tax deposits the employer
// made (for Form 941, and FUTA for Form 940) and line 12 of the Forms 941 filed for quarters the
// journal does not hold, so that lines 13 to 15 of the returns and the deposit schedule are
// right. It is a companion file (companion_file.h: one line a fact, CRC-32, damaged lines kept
// as they stand):
//
//   D TAB 1 TAB date=2026-02-13 TAB amount=23659.46 TAB form=941 TAB for=2026Q1 TAB crc CR LF
//   D TAB 1 TAB date=2027-01-29 TAB amount=420.00 TAB form=940 TAB for=2026 TAB crc CR LF
//   R TAB 1 TAB quarter=2025Q2 TAB line12=12345.67 TAB crc CR LF
//
// It is written whole, under the data directory's lock held exclusively (the caller's), through
// a temporary file beside it (made anew under a name of its own, never written through a link)
// that is flushed to the disk and renamed over the ledger (host_files.h), so that the ledger is
// the old one or the new one at any moment and a deposit recorded is never lost or written
// twice. Anything but a regular file at the ledger's name is refused and left as it is.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "data/companion_file.h"
#include "reports/deposit_schedule.h"

namespace wl {

inline constexpr const char* kDepositLedgerFile = "WAGELINE.DEP";

struct Deposit {
  Date Day;
  Cents Amount = 0;
  int Form = 941;  // 941, or 940 for FUTA
  // The return it is for: a quarter of Form 941; for Form 940 the year (Number 0).
  Quarter For;
  friend bool operator==(const Deposit& a, const Deposit& b) {
    return a.Day == b.Day && a.Amount == b.Amount && a.Form == b.Form && a.For.Year == b.For.Year &&
           a.For.Number == b.For.Number;
  }
};

// Line 12 of a Form 941 the employer filed for a quarter the journal does not hold.
struct ReportedReturn {
  Quarter Period;
  Cents Line12 = 0;
};

struct DepositLedger {
  bool Exists = false;
  CompanionFile File;                    // every line as read (and as it is written back)
  std::vector<Deposit> Deposits;         // the deposit lines that read, in file order
  std::vector<ReportedReturn> Reported;  // the returns recorded, in file order
  // Lines that do not read or whose values make no sense: "WAGELINE.DEP line N: why". They are
  // kept in the file and counted nowhere.
  std::vector<std::string> Problems;

  Cents DepositedFor941(const Quarter& q) const;
  Cents DepositedFor940(int year) const;
  ReportedReturns ReportedLine12() const;
};

DepositLedger ParseDepositLedger(std::string_view bytes);
// The deposit a line of the file records; nothing when it is no deposit line that reads.
std::optional<Deposit> DepositOf(const CompanionEntry& e);
// The return a line records; nothing when it is no such line that reads.
std::optional<ReportedReturn> ReportedOf(const CompanionEntry& e);
CompanionLine DepositLine(const Deposit& d);
CompanionLine ReportedLine(const ReportedReturn& r);
// "2026Q1" or, for Form 940, "2026".
std::string ReturnPeriodText(const Deposit& d);

// Reads the ledger of a data directory; a directory without one has an empty ledger. False, with
// `error` set, when something stands at its name that is not a regular file, or it cannot be
// read.
bool ReadDepositLedger(const std::filesystem::path& dir, DepositLedger& out, std::string& error);
// Writes the file whole as described above. False, with `error` set and the old ledger as it
// was, when it could not be written.
bool WriteDepositLedger(const std::filesystem::path& dir, const CompanionFile& file,
                        std::string& error);

// An amount as a user types it: 1234.56, 1,234.56, 1234.5 or 1234 (no sign). False otherwise.
bool ParseUserAmount(std::string_view text, Cents& out);

}  // namespace wl
