// Today's date, behind an interface so tests can fix it.
#ifndef VANTREL_SUPPORT_CLOCK_H_
#define VANTREL_SUPPORT_CLOCK_H_

#include <cstdint>

namespace vantrel {

struct CalendarDate {
  int year = 1980;  // four digits
  int month = 1;
  int day = 1;
};

class Clock {
 public:
  virtual ~Clock() = default;
  virtual CalendarDate Today() = 0;
  // Seconds since 1970 (UTC); a clock that does not tell the time says 0.
  virtual int64_t Now() { return 0; }
};

// The local date of a time in seconds since 1970.
CalendarDate LocalDateOf(int64_t seconds);

// The system clock, in local time.
class SystemClock : public Clock {
 public:
  CalendarDate Today() override;
  int64_t Now() override;
};

}  // namespace vantrel

#endif  // VANTREL_SUPPORT_CLOCK_H_
