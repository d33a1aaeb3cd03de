// Today's date, behind an interface so tests can fix it.
#ifndef VANTREL_SUPPORT_CLOCK_H_
#define VANTREL_SUPPORT_CLOCK_H_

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
};

// The system clock, in local time.
class SystemClock : public Clock {
 public:
  CalendarDate Today() override;
};

}  // namespace vantrel

#endif  // VANTREL_SUPPORT_CLOCK_H_
