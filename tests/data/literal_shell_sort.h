// The employee sort done literally on the file, record by record: two reads per comparison and
// two writes per exchange. The product sorts in memory; tests and the benchmark compare the two.
#pragma once

#include <cstdint>

#include "data/employee_file.h"
#include "data/records.h"
#include "platform/dos.h"

namespace wl::datatest {

inline void LiteralShellSort(Dos& dos, uint16_t handle, int count, SortMode mode) {
  auto at = [](int record) {
    return static_cast<int32_t>(static_cast<uint32_t>(record - 1) * kEmployeeRecordSize);
  };
  auto read = [&](int record, EmployeeRecord& rec) {
    dos.Seek(handle, at(record), SeekFrom::kStart);
    dos.Read(handle, rec.Span());
  };
  auto write = [&](int record, const EmployeeRecord& rec) {
    dos.Seek(handle, at(record), SeekFrom::kStart);
    dos.Write(handle, rec.Span());
  };
  auto key = [mode](const EmployeeRecord& rec) {
    std::string_view name = rec.Get(EmployeeField::FullName);
    return mode == SortMode::kLastName ? LastWord(name) : name;
  };
  EmployeeRecord rj, rk;
  int gap = count;
  for (;;) {
    gap /= 2;
    if (gap == 0) return;
    const int last = count - gap;
    for (int i = 2; i <= last; ++i) {
      int j = i;
      for (;;) {
        const int k = j + gap;
        read(j, rj);
        read(k, rk);
        if (!(key(rj) > key(rk))) break;
        write(j, rk);
        write(k, rj);
        j -= gap;
        if (j < 2) break;
      }
    }
  }
}

}  // namespace wl::datatest
