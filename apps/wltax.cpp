// wltax: builds the tax module file WAGELINE.DAT from its readable sources, and lists or checks
// an existing one.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "platform/host_files.h"
#include "tax/state_programs.h"
#include "tax/tax_file.h"
#include "tax/tax_source.h"
#include "tax/tax_table.h"

namespace {

namespace fs = std::filesystem;

constexpr int kOk = 0;
constexpr int kInvalid = 1;  // the tax file is not sound, or a file cannot be read or written
constexpr int kUsage = 2;    // a wrong command line or a malformed source

// A tax file can hold 80 modules of at most 65023 bytes after its 816-byte head.
constexpr std::uintmax_t kMaxTaxFileBytes = 816 + 80u * 65023u;

void Help(std::ostream& out) {
  out << "Usage: wltax build SRC_DIR OUT_FILE\n"
         "       wltax list FILE\n"
         "       wltax check FILE\n"
         "       wltax sample FILE [YYYY-MM-DD]\n"
         "       wltax --help\n"
         "\n"
         "build  reads SRC_DIR/manifest.txt and the table sources it names and writes the tax\n"
         "       module file OUT_FILE (WAGELINE.DAT); a malformed source is reported with its\n"
         "       file name and line.\n"
         "list   prints the header of FILE and every directory entry with its module's kind\n"
         "       (for the federal module, also the Form W-4 methods it carries).\n"
         "check  validates every module of FILE and prints one message per problem.\n"
         "sample prints what every state and local table withholds from a biweekly pay of\n"
         "       2,000.00 paid on the date given (default 2026-12-31): single, one allowance,\n"
         "       each table's own sample inputs (its description shows them); below a\n"
         "       state, what each of its programs withholds from the same pay.\n"
         "\n"
         "Exit status: 0 success; 1 the tax file has a fault, or a file cannot be read or\n"
         "written; 2 a wrong command line or a malformed source.\n"
         "The format of the sources and of the file is described in docs/tax-modules.md.\n";
}

bool ReadFile(const std::string& name, std::vector<uint8_t>& bytes) {
  std::error_code ec;
  std::uintmax_t size = fs::file_size(name, ec);
  if (ec) {
    std::cerr << "wltax: " << name << ": " << ec.message() << "\n";
    return false;
  }
  if (size > kMaxTaxFileBytes) {
    std::cerr << "wltax: " << name << ": " << size << " bytes is too large for a tax file\n";
    return false;
  }
  std::ifstream in(name, std::ios::binary);
  bytes.assign(static_cast<std::size_t>(size), 0);
  if (!in || !in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(size))) {
    std::cerr << "wltax: " << name << ": cannot be read\n";
    return false;
  }
  return true;
}

// Writes through a temporary file beside the target, so that a failed write leaves no partial
// tax file behind; a link or a special file in the target's place is refused.
bool WriteFile(const fs::path& target, const std::vector<uint8_t>& bytes) {
  const std::string why = wl::WriteHostFileWhole(
      target, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), 0644);
  if (why.empty()) return true;
  std::cerr << "wltax: " << target.string() << ": " << why << "\n";
  return false;
}

int Build(const std::string& src_dir, const std::string& out_file) {
  std::vector<uint8_t> bytes;
  wl::SourceError error;
  if (!wl::BuildTaxFileFromSources(src_dir, bytes, error)) {
    std::cerr << "wltax: " << error.Text() << "\n";
    return kUsage;
  }
  for (const wl::TaxFileProblem& p : wl::CheckTaxFile(bytes)) {
    if (p.Fatal) {
      std::cerr << "wltax: the built file is not sound: " << p.Message << "\n";
      return kInvalid;
    }
  }
  if (!WriteFile(out_file, bytes)) return kInvalid;
  wl::TaxFileInfo info;
  std::string message;
  wl::ReadTaxFileInfo(bytes, info, message);
  std::cout << "wltax: wrote " << out_file << " (edition " << info.Edition << ", "
            << info.Entries.size() << " tables, " << bytes.size() << " bytes)\n";
  return kOk;
}

std::string KindOf(std::span<const uint8_t> file, const wl::TaxDirectoryEntry& e) {
  if (e.CodeOffset > file.size() || e.CodeSize > file.size() - e.CodeOffset)
    return "(beyond the end)";
  wl::TaxTable table;
  if (!wl::DecodeTaxModule(file.subspan(e.CodeOffset, e.CodeSize), table).empty())
    return "(invalid)";
  // The federal module also names the withholding methods it carries.
  if (table.Kind == wl::TaxKind::kFederal)
    return std::string(wl::TaxKindName(table.Kind)) + " (" + wl::FederalMethods(table) + ")";
  return std::string(wl::TaxKindName(table.Kind));
}

// A state module's programs part: the unemployment wage base it ships and each program.
void ListPrograms(const wl::StateProgramSet& set) {
  std::cout << "      unemployment wage base: "
            << (set.SuiBase != 0 ? wl::ProgramAmountText(set.SuiBase) : std::string("none shipped"))
            << (set.SuiNote.empty() ? "" : " (" + set.SuiNote + ")") << "\n";
  for (const wl::StateProgram& p : set.Programs) {
    std::cout << "      program " << p.Id << ": " << p.Name << ", box 14 \"" << p.Label << "\""
              << (p.PrivatePlanLabel.empty() ? ""
                                             : " (private plan \"" + p.PrivatePlanLabel + "\")")
              << ", " << wl::ProgramRoleName(p.Role) << "\n";
    std::cout << "        " << wl::DescribeStateProgram(p) << "\n";
    if (!p.Source.empty()) std::cout << "        source: " << p.Source << "\n";
    if (!p.Note.empty()) std::cout << "        doubt: " << p.Note << "\n";
  }
}

int List(const std::string& name) {
  std::vector<uint8_t> bytes;
  if (!ReadFile(name, bytes)) return kInvalid;
  wl::TaxFileInfo info;
  std::string error;
  if (!wl::ReadTaxFileInfo(bytes, info, error)) {
    std::cerr << "wltax: " << name << ": " << error << "\n";
    return kInvalid;
  }
  std::cout << name << ": edition \"" << wl::PrintableCode(info.Edition) << "\", TableBlockSize "
            << info.TableBlockSize << ", " << bytes.size() << " bytes\n";
  std::cout << "slot  code  word    offset   size  kind\n";
  for (const wl::TaxDirectoryEntry& e : info.Entries) {
    char line[96];
    std::snprintf(line, sizeof line, "%4d  %-4s  %4u  %8lu  %5u  ", e.Slot,
                  wl::PrintableCode(e.Code).c_str(), unsigned{e.EntryWord},
                  static_cast<unsigned long>(e.CodeOffset), unsigned{e.CodeSize});
    std::cout << line << KindOf(bytes, e) << "\n";
    if (e.CodeOffset > bytes.size() || e.CodeSize > bytes.size() - e.CodeOffset) continue;
    wl::TaxModuleInfo d;
    if (!wl::DecodeModuleInfo(std::span(bytes).subspan(e.CodeOffset, e.CodeSize), d).empty())
      continue;
    for (auto [label, text] : {std::pair<const char*, const std::string*>{"title", &d.Title},
                               {"source", &d.Source},
                               {"edition", &d.Edition},
                               {"effective", &d.Effective}}) {
      if (!text->empty()) std::cout << "      " << label << ": " << *text << "\n";
    }
    wl::TaxTable table;
    if (wl::DecodeTaxModule(std::span(bytes).subspan(e.CodeOffset, e.CodeSize), table).empty() &&
        table.Programs.Present)
      ListPrograms(table.Programs);
  }
  return kOk;
}

// A date YYYY-MM-DD as YYYYMMDD; 0 when malformed.
int32_t DateNumber(std::string_view t) {
  if (t.size() != 10 || t[4] != '-' || t[7] != '-') return 0;
  int32_t v = 0;
  for (std::size_t i = 0; i < t.size(); ++i) {
    if (i == 4 || i == 7) continue;
    if (t[i] < '0' || t[i] > '9') return 0;
    v = v * 10 + (t[i] - '0');
  }
  int month = v / 100 % 100, day = v % 100;
  return month >= 1 && month <= 12 && day >= 1 && day <= 31 ? v : 0;
}

int Sample(const std::string& name, std::string_view date) {
  std::vector<uint8_t> bytes;
  if (!ReadFile(name, bytes)) return kInvalid;
  wl::SamplePay pay;
  if (!date.empty()) {
    pay.PayDate = DateNumber(date);
    if (pay.PayDate == 0) {
      std::cerr << "wltax: " << date << " is not a date YYYY-MM-DD\n";
      return kUsage;
    }
  }
  std::cout << "Biweekly pay of 2,000.00 paid " << pay.PayDate / 10000 << "-"
            << (pay.PayDate / 1000 % 10) << (pay.PayDate / 100 % 10) << "-"
            << (pay.PayDate / 10 % 10) << (pay.PayDate % 10) << "\n";
  std::cout << "code  withheld  inputs                          table\n";
  for (const wl::SampleRow& r : wl::SampleWithholding(bytes, pay)) {
    char amount[32];
    std::snprintf(amount, sizeof amount, "%8d.%02d", r.Tax / 100, r.Tax % 100);
    std::string inputs = r.Inputs;
    if (inputs.size() < 30) inputs.resize(30, ' ');
    std::cout << wl::PrintableCode(r.Code) << "  " << (r.Problem.empty() ? amount : "  refused")
              << "  " << inputs << "  " << (r.Problem.empty() ? r.Title : r.Problem) << "\n";
    for (const wl::StateProgramLine& l : r.Programs) {
      char line[128];
      std::snprintf(line, sizeof line,
                    "      %-16s employee %8d.%02d  employer %8d.%02d  box 14 %s\n", l.Name.c_str(),
                    l.EmployeeAmount / 100, l.EmployeeAmount % 100, l.EmployerAmount / 100,
                    l.EmployerAmount % 100, l.Label.c_str());
      std::cout << line;
    }
  }
  return kOk;
}

int Check(const std::string& name) {
  std::vector<uint8_t> bytes;
  if (!ReadFile(name, bytes)) return kInvalid;
  int fatal = 0;
  for (const wl::TaxFileProblem& p : wl::CheckTaxFile(bytes)) {
    std::cout << name << ": ";
    if (p.Slot >= 0) std::cout << "slot " << p.Slot << " (" << wl::PrintableCode(p.Code) << "): ";
    std::cout << (p.Fatal ? "" : "warning: ") << p.Message << "\n";
    if (p.Fatal) ++fatal;
  }
  if (fatal != 0) {
    std::cout << name << ": " << fatal << (fatal == 1 ? " fault" : " faults") << "\n";
    return kInvalid;
  }
  std::cout << name << ": every module is valid\n";
  return kOk;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string_view> args(argv + 1, argv + argc);
  if (args.size() == 1 && (args[0] == "--help" || args[0] == "-h")) {
    Help(std::cout);
    return kOk;
  }
  if (args.size() == 3 && args[0] == "build")
    return Build(std::string(args[1]), std::string(args[2]));
  if (args.size() == 2 && args[0] == "list") return List(std::string(args[1]));
  if (args.size() == 2 && args[0] == "check") return Check(std::string(args[1]));
  if ((args.size() == 2 || args.size() == 3) && args[0] == "sample")
    return Sample(std::string(args[1]), args.size() == 3 ? args[2] : std::string_view{});
  Help(std::cerr);
  return kUsage;
}
