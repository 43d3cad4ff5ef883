#pragma once
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <malloc.h>
inline void DebugRss(const char* where) {
  if (!getenv("WL_DEBUG_RSS")) return;
  FILE* f = fopen("/proc/self/status", "r"); char line[256];
  while (fgets(line, sizeof line, f)) if (!strncmp(line, "VmRSS", 5) || !strncmp(line, "VmHWM", 5)) fprintf(stderr, "%s %s", where, line);
  fclose(f);
  if (getenv("WL_DEBUG_STATS")) malloc_stats();
  struct mallinfo2 mi = mallinfo2();
  fprintf(stderr, "%s inuse %zu KiB free %zu KiB mmap %zu KiB arena %zu KiB\n", where, mi.uordblks / 1024, mi.fordblks / 1024, mi.hblkhd / 1024, mi.arena / 1024);
}
