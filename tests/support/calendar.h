// Days counted on from a date, for tests and benchmarks that run a year of paydays.
#pragma once

#include "platform/machine.h"

namespace wl::test {

inline Date DaysAfter(Date d, int days) {
  auto days_in = [](int y, int m) {
    constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
    return m == 2 && leap ? 29 : kDays[m - 1];
  };
  for (; days > 0; --days) {
    if (++d.day > days_in(d.year, d.month)) {
      d.day = 1;
      if (++d.month > 12) {
        d.month = 1;
        ++d.year;
      }
    }
  }
  return d;
}

}  // namespace wl::test
