#include "launcher.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <ctime>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <memory>
#include <optional>
#include <sstream>
#include <string>

#include "console/script_frontend.h"
#include "console/terminal_frontend.h"
#include "data_dir.h"
#include "data_dir_lock.h"
#include "journal/journal_events.h"
#include "platform/dos.h"

namespace wl {

namespace {

constexpr std::string_view kVersion = "1.0";

void Usage(const AppInfo& app, std::ostream& out) {
  out << "Usage: " << app.name << " [options]\n"
      << app.purpose << "\n\n"
      << "Options:\n"
      << "  --dir DIR        the data directory, used as drive C: (see below)\n"
      << "  --drive-a DIR    directory used as floppy drive A: (unmapped: not ready)\n"
      << "  --drive-b DIR    directory used as floppy drive B: (unmapped: not ready)\n"
      << "  --mono           a monochrome adapter instead of a colour VGA\n"
      << "  --rows N         25, 43 or 50 screen rows (VGA only)\n"
      << "  --date YYYY-MM-DD  the system date (default: today)\n"
      << "  --script FILE    run on the virtual clock with keys from FILE (- = standard input),\n"
      << "                   printing every 'dump' of the screen to standard output\n"
      << "  --real-time-feed type each check into Tillbox at the timer's pace (13 keys a tick)\n"
      << "                   instead of as fast as Tillbox takes the keys\n"
      << "  --help           show this help\n"
      << "  --version        show the version\n"
      << "\n"
      << "The payroll data is in the directory given with --dir; otherwise in $WAGELINE_DATA;\n"
      << "otherwise in $XDG_DATA_HOME/wageline, or ~/.local/share/wageline without it. That\n"
      << "directory is created when first used, with a copy of the shipped tax tables.\n"
      << "Every screen, field and key is described in the Wageline manual: docs/manual.md of\n"
      << "the source, share/doc/wageline/manual.md of an installation.\n";
  std::string error;
  if (auto where = ChooseDataDir(std::nullopt, ProcessEnv, &error)) {
    out << "Without --dir the data is here: " << where->dir.string() << "\n";
  } else {
    out << "Without --dir: " << error << "\n";
  }
}

// The years the data files can hold: their dates are MM/DD/YY, read as 1980 to 2079.
constexpr int kFirstYear = 1980;
constexpr int kLastYear = 2079;

// Why `d` cannot be the system date, or empty when it can.
std::string YearRefusal(const Date& d) {
  if (d.year >= kFirstYear && d.year <= kLastYear) return {};
  return "the data files hold dates of the years " + std::to_string(kFirstYear) + " to " +
         std::to_string(kLastYear) + " only";
}

// The date of --date YYYY-MM-DD: a day that exists, of a year the data files hold. Empty on
// success, otherwise what is wrong.
std::string ParseDate(std::string_view s, Date& out) {
  if (s.size() != 10 || s[4] != '-' || s[7] != '-' ||
      !std::all_of(s.begin(), s.end(), [](char c) { return c == '-' || (c >= '0' && c <= '9'); }))
    return "--date must be YYYY-MM-DD";
  if (!ParseIsoDate(s, out)) return "--date " + std::string(s) + ": there is no such day";
  if (std::string why = YearRefusal(out); !why.empty())
    return "--date " + std::string(s) + ": " + why;
  return {};
}

std::optional<std::string> ReadScript(const std::string& path) {
  std::ostringstream text;
  if (path == "-") {
    text << std::cin.rdbuf();
    return text.str();
  }
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  text << in.rdbuf();
  return text.str();
}

}  // namespace

int Launch(const AppInfo& app, int argc, char** argv, const std::function<int(Machine&)>& run) {
  // Every file the programs make is their user's alone: it may hold wages and social security
  // numbers.
  ::umask(077);
  MachineConfig cfg;
  FeedPace feed_pace = FeedPace::kFast;
  std::optional<std::string> script_path;
  std::optional<std::filesystem::path> dir_option;
  for (int i = 1; i < argc; ++i) {
    std::string_view arg = argv[i];
    auto value = [&]() -> std::optional<std::string> {
      if (i + 1 >= argc) {
        std::cerr << app.name << ": " << arg << " needs a value\n";
        return std::nullopt;
      }
      return std::string(argv[++i]);
    };
    if (arg == "--help" || arg == "-h") {
      Usage(app, std::cout);
      return 0;
    } else if (arg == "--version") {
      std::cout << app.name << " " << kVersion << "\n";
      return 0;
    } else if (arg == "--mono") {
      cfg.adapter = Adapter::kMono;
    } else if (arg == "--dir" || arg == "--drive-a" || arg == "--drive-b") {
      auto v = value();
      if (!v) return 2;
      std::filesystem::path dir = *v;
      std::error_code ec;
      if (!std::filesystem::is_directory(dir, ec)) {
        std::cerr << app.name << ": " << arg << " " << dir.string() << ": not a directory\n";
        return 2;
      }
      if (arg == "--dir") dir_option = dir;
      if (arg == "--drive-a") cfg.drive_a = dir;
      if (arg == "--drive-b") cfg.drive_b = dir;
    } else if (arg == "--rows") {
      auto v = value();
      if (!v) return 2;
      if (*v != "25" && *v != "43" && *v != "50") {
        std::cerr << app.name << ": --rows must be 25, 43 or 50\n";
        return 2;
      }
      cfg.rows = std::stoi(*v);
    } else if (arg == "--date") {
      auto v = value();
      if (!v) return 2;
      Date date;
      if (const std::string error = ParseDate(*v, date); !error.empty()) {
        std::cerr << app.name << ": " << error << "\n";
        return 2;
      }
      cfg.fixed_date = date;
    } else if (arg == "--real-time-feed") {
      feed_pace = FeedPace::kRealTime;
    } else if (arg == "--script") {
      script_path = value();
      if (!script_path) return 2;
    } else {
      std::cerr << app.name << ": unknown option " << arg << " (see --help)\n";
      return 2;
    }
  }
  // Without --date the clock gives the date; one outside the years the files hold would be
  // written as another year's.
  if (!cfg.fixed_date) {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    const Date today{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday};
    if (const std::string why = YearRefusal(today); !why.empty()) {
      std::cerr << app.name << ": the system date is of the year " << today.year << "; " << why
                << " (give --date YYYY-MM-DD)\n";
      return 2;
    }
  }
  if (cfg.adapter == Adapter::kMono && cfg.rows != 25) {
    std::cerr << app.name << ": a monochrome adapter has 25 rows\n";
    return 2;
  }

  std::unique_ptr<Frontend> frontend;
  if (script_path) {
    auto text = ReadScript(*script_path);
    if (!text) {
      std::cerr << app.name << ": cannot read script " << *script_path << "\n";
      return 2;
    }
    try {
      frontend = std::make_unique<ScriptFrontend>(*text, std::cout);
    } catch (const ScriptError& e) {
      std::cerr << app.name << ": " << e.what() << "\n";
      return 2;
    }
  } else if (!::isatty(STDIN_FILENO) || !::isatty(STDOUT_FILENO)) {
    std::cerr << app.name << ": needs a terminal (or --script FILE)\n";
    return 2;
  }

  std::string error, warning;
  auto data_dir = ChooseDataDir(dir_option, ProcessEnv, &error);
  if (!data_dir) {
    std::cerr << app.name << ": " << error << "\n";
    return 2;
  }
  cfg.drive_c = data_dir->dir;

  // One executable at a time on a data directory, for its whole run; a second one changes
  // nothing and says who holds it. A directory made on first use is locked once it exists.
  std::string refusal;
  std::optional<DataDirLock> lock;
  auto take_lock = [&] {
    lock.reset();
    if (auto taken = DataDirLock::Take(cfg.drive_c, app.name, refusal))
      lock.emplace(std::move(*taken));
    if (!lock) std::cerr << app.name << ": " << refusal << "\n";
    return lock.has_value();
  };
  std::error_code exists_error;
  const bool existed = std::filesystem::is_directory(cfg.drive_c, exists_error);
  if (existed && !take_lock()) return 1;
  if (!PrepareDataDir(*data_dir, FindShippedTaxFile(ThisExecutable(argv[0])), &error, &warning)) {
    std::cerr << app.name << ": " << error << "\n";
    return 2;
  }
  for (std::size_t from = 0; from < warning.size();) {
    const std::size_t end = std::min(warning.find('\n', from), warning.size());
    std::cerr << app.name << ": " << warning.substr(from, end - from) << "\n";
    from = end + 1;
  }
  if (!existed && !take_lock()) return 1;
  // A link or a special file where a program's file would be is refused before anything runs.
  for (const std::optional<std::filesystem::path>& drive :
       {std::optional(cfg.drive_c), cfg.drive_a, cfg.drive_b}) {
    if (!drive) continue;
    if (const std::string planted = FindPlantedEntry(*drive); !planted.empty()) {
      std::cerr << app.name << ": " << planted << "\n";
      return 1;
    }
  }

  if (!frontend) {
    try {
      frontend = std::make_unique<TerminalFrontend>(feed_pace);
    } catch (const std::exception& e) {
      std::cerr << app.name << ": " << e.what() << "\n";
      return 1;
    }
  }

  Machine machine(cfg, frontend.get());
  // A change of two files at once (a journal line and its record) keeps wlreport out meanwhile.
  if (lock) machine.dos().SetUpdateLock([&lock](bool take) { lock->Update(take); });
  RegisterPrograms(machine);
  int status = 0;
  try {
    status = run(machine);
    // The program ended before the script ran out: the run still ends with a final dump.
    if (auto* script = dynamic_cast<ScriptFrontend*>(frontend.get())) script->FinalDump(machine);
  } catch (const MachineHalt&) {
    status = 0;
    // A scripted run cut short at its tick cap is a failure, and says why.
    if (auto* script = dynamic_cast<ScriptFrontend*>(frontend.get());
        script != nullptr && !script->stop_reason().empty()) {
      std::cerr << app.name << ": " << script->stop_reason() << "\n";
      status = 1;
    }
  }
  if (auto* script = dynamic_cast<ScriptFrontend*>(frontend.get())) {
    for (const std::string& failure : script->failures())
      std::cerr << app.name << ": " << failure << "\n";
    if (!script->failures().empty()) status = 1;
  }
  return status;
}

}  // namespace wl
