/*
 * Turns the system time into the local calendar date.
 */
#include "support/clock.h"

#include <ctime>

namespace vantrel {

CalendarDate SystemClock::Today() {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  // tm_year 124 with tm_mon 0 gives January 2024.
  return CalendarDate{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday};
}

}  // namespace vantrel
