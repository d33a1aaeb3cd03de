/*
 * Turns the C library's count of seconds into local calendar dates; a tm counts years from 1900
 * and months from 0, hence the additions.
 */
#include "support/clock.h"

#include <ctime>

namespace vantrel {

CalendarDate SystemClock::Today() {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  return CalendarDate{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday};
}

int64_t SystemClock::Now() { return static_cast<int64_t>(std::time(nullptr)); }

CalendarDate LocalDateOf(int64_t seconds) {
  std::time_t when = static_cast<std::time_t>(seconds);
  std::tm local{};
  // A time that cannot be converted gives the default date, 1980-01-01.
  if (!localtime_r(&when, &local)) return CalendarDate();
  return CalendarDate{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday};
}

}  // namespace vantrel
