#include "launcher.h"

#include <unistd.h>

#include <charconv>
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

std::optional<Date> ParseDate(std::string_view s) {
  int y = 0, m = 0, d = 0;
  if (s.size() != 10 || s[4] != '-' || s[7] != '-') return std::nullopt;
  auto num = [&](std::size_t pos, std::size_t len, int& out) {
    auto r = std::from_chars(s.data() + pos, s.data() + pos + len, out);
    return r.ec == std::errc() && r.ptr == s.data() + pos + len;
  };
  if (!num(0, 4, y) || !num(5, 2, m) || !num(8, 2, d)) return std::nullopt;
  if (y < 1980 || y > 2099 || m < 1 || m > 12 || d < 1 || d > 31) return std::nullopt;
  return Date{y, m, d};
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
      cfg.fixed_date = ParseDate(*v);
      if (!cfg.fixed_date) {
        std::cerr << app.name << ": --date must be YYYY-MM-DD\n";
        return 2;
      }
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
  if (!warning.empty()) std::cerr << app.name << ": " << warning << "\n";
  if (!existed && !take_lock()) return 1;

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
