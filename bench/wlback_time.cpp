// WLBACK as a user runs it, beside a plain copy: the wlback executable backs up a data directory
// with a journal of about 591 MB (a million paychecks) and a full employee file (32,766 records)
// to a floppy directory, and `cp` copies the same files. Printed: the wall time and the peak
// memory of each (medians of three runs), and their ratio. The goal: WLBACK within 2x of cp, in
// under 32 MiB. WLBACK flushes each copy to the disk before it puts it in place, which cp does
// not; `cp` followed by `sync` of the copies is shown too, as the same work.
//
//   wlback_time [PATH [MB]]    PATH defaults to build/apps/wlback, MB to 591
//
// Exit status: 0 when both goals are met, 1 when one is not, 2 when the measurement could not
// be made.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "data/records.h"
#include "journal/sample_paychecks.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

struct Run {
  double seconds = 0;
  long peak_kib = 0;
  bool ok = false;
};

// Runs argv, output thrown away; its wall time and peak resident memory.
Run Time(const std::vector<std::string>& argv, const std::string& in) {
  Run r;
  const Clock::time_point start = Clock::now();
  pid_t pid = ::fork();
  if (pid < 0) return r;
  if (pid == 0) {
    std::FILE* null = std::fopen("/dev/null", "w");
    if (null != nullptr) ::dup2(::fileno(null), STDOUT_FILENO);
    if (!in.empty()) {
      std::FILE* f = std::fopen(in.c_str(), "r");
      if (f != nullptr) ::dup2(::fileno(f), STDIN_FILENO);
    }
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    ::execvp(args[0], args.data());
    ::_exit(127);
  }
  int status = 0;
  rusage usage{};
  if (::wait4(pid, &status, 0, &usage) != pid) return r;
  r.seconds = std::chrono::duration<double>(Clock::now() - start).count();
  r.peak_kib = usage.ru_maxrss;
  r.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
  return r;
}

Run Median(std::vector<Run> runs) {
  std::sort(runs.begin(), runs.end(),
            [](const Run& a, const Run& b) { return a.seconds < b.seconds; });
  return runs[runs.size() / 2];
}

std::string ReadAll(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// A journal of about `bytes`: a thousand different paychecks, repeated (a copy does not read
// them).
void WriteJournal(const fs::path& file, uint64_t bytes) {
  std::string block;
  for (int i = 0; i < 1000; ++i)
    block += wl::JournalLine(wl::test::SamplePaycheck(
        {2026, 1 + i % 12, 1 + i % 28}, "123-45-" + std::to_string(1000 + i),
        "Employee Number " + std::to_string(i), 40000 + 97 * i));
  std::ofstream out(file, std::ios::binary);
  for (uint64_t n = 0; n < bytes; n += block.size()) out << block;
}

}  // namespace

int main(int argc, char** argv) {
  fs::path exe = fs::absolute(argc > 1 ? argv[1] : "build/apps/wlback");
  const uint64_t mb = argc > 2 ? std::strtoull(argv[2], nullptr, 10) : 591;
  if (::access(exe.c_str(), X_OK) != 0) {
    std::fprintf(stderr, "wlback_time: %s is not an executable (build it first)\n", exe.c_str());
    return 2;
  }
  char pattern[] = "/tmp/wl-wlback-XXXXXX";
  if (::mkdtemp(pattern) == nullptr) return 2;
  const fs::path root = pattern;
  const fs::path data = root / "data", floppy = root / "floppy", copy = root / "copy";
  for (const fs::path& d : {data, floppy, copy}) {
    fs::create_directories(d);
    fs::permissions(d, fs::perms::owner_all, fs::perm_options::replace);
  }
  {
    const wl::EmployeeRecord t = wl::TemplateRecord();
    std::ofstream out(data / "WAGELINE.TXT", std::ios::binary);
    for (int i = 0; i < 32766; ++i) out.write(t.bytes.data(), t.bytes.size());
    std::ofstream(data / "WAGELINE.SET", std::ios::binary) << std::string(250, ' ');
  }
  WriteJournal(data / "WAGELINE.JNL", mb * 1000 * 1000);
  const uint64_t journal_bytes = fs::file_size(data / "WAGELINE.JNL");
  const fs::path script = root / "backup.script";
  std::ofstream(script) << "type 2\ntype 1\nkey Enter\n";

  std::vector<Run> wlback, cp, cp_sync;
  for (int i = 0; i < 3; ++i) {
    for (const char* name : {"WAGELINE.TXT", "WAGELINE.JNL", "WAGELINE.SET"})
      fs::remove(floppy / name);
    wlback.push_back(Time({exe.string(), "--dir", data.string(), "--drive-a", floppy.string(),
                           "--date", "2026-12-22", "--script", script.string()},
                          ""));
    const std::vector<std::string> files = {(data / "WAGELINE.TXT").string(),
                                            (data / "WAGELINE.JNL").string(),
                                            (data / "WAGELINE.SET").string()};
    std::vector<std::string> cp_args = {"cp"};
    cp_args.insert(cp_args.end(), files.begin(), files.end());
    cp_args.push_back(copy.string());
    cp.push_back(Time(cp_args, ""));
    Run synced = Time(cp_args, "");
    std::vector<std::string> sync_args = {"sync", (copy / "WAGELINE.TXT").string(),
                                          (copy / "WAGELINE.JNL").string()};
    const Run flushed = Time(sync_args, "");
    synced.seconds += flushed.seconds;
    cp_sync.push_back(synced);
  }
  const bool same = ReadAll(floppy / "WAGELINE.JNL").size() == journal_bytes &&
                    ReadAll(floppy / "WAGELINE.TXT") == ReadAll(data / "WAGELINE.TXT");
  fs::remove_all(root);
  const Run w = Median(wlback), c = Median(cp), s = Median(cp_sync);
  if (!w.ok || !c.ok) {
    std::fprintf(stderr, "wlback_time: a run failed\n");
    return 2;
  }
  std::printf("journal %.0f MB, employee file 32766 records (%.1f MB)\n", journal_bytes / 1e6,
              32766 * 689 / 1e6);
  std::printf("  wlback      %.3f s, peak %.1f MiB\n", w.seconds, w.peak_kib / 1024.0);
  std::printf("  cp          %.3f s, peak %.1f MiB   wlback / cp: %.2f\n", c.seconds,
              c.peak_kib / 1024.0, w.seconds / c.seconds);
  std::printf("  cp + sync   %.3f s                  wlback / (cp + sync): %.2f\n", s.seconds,
              w.seconds / s.seconds);
  const bool fast = w.seconds <= 2 * c.seconds, small = w.peak_kib < 32 * 1024;
  std::printf("  goals: within 2x of cp: %s; under 32 MiB: %s; copies whole: %s\n",
              fast ? "met" : "MISSED", small ? "met" : "MISSED", same ? "yes" : "NO");
  return fast && small && same ? 0 : 1;
}
