// The lines for standard error while the screen is drawn on the terminal:
// held until the terminal is handed back, so that they are not drawn over.
// The plain lines of what the screen shows in an error box are kept too,
// and written only when the screen is given up during the run, so that a
// window made too small loses none of them.
#ifndef VANTREL_HOST_HELD_LINES_H_
#define VANTREL_HOST_HELD_LINES_H_

#include <ostream>
#include <streambuf>
#include <string>
#include <vector>

namespace vantrel {

class HeldLines {
 public:
  explicit HeldLines(std::ostream& out);
  HeldLines(const HeldLines&) = delete;
  HeldLines& operator=(const HeldLines&) = delete;

  // The run's error stream: held, or straight to `out` once released.
  std::ostream& stream() { return stream_; }

  // A line the screen shows in an error box, newline included.
  void KeepShownLine(const std::string& line);

  // The screen was given up: everything held, the shown lines among the
  // others in their order, goes out now, and what follows goes straight
  // through.
  void ReleaseWithShownLines();
  // The run's end with the screen still drawn: the held lines go out,
  // the shown lines stay on the screen only.
  void ReleaseAtEnd();

 private:
  class Buffer : public std::streambuf {
   public:
    explicit Buffer(HeldLines& owner) : owner_(owner) {}

   protected:
    int_type overflow(int_type c) override;
    std::streamsize xsputn(const char* s, std::streamsize n) override;
    int sync() override;

   private:
    HeldLines& owner_;
  };

  struct Held {
    std::string text;
    bool shown;  // a shown line, repeated only when the screen is given up
  };

  void Add(const char* s, size_t n);
  void Release(bool with_shown);

  std::ostream& out_;
  bool holding_ = true;
  std::vector<Held> held_;
  Buffer buffer_{*this};
  std::ostream stream_{&buffer_};
};

}  // namespace vantrel

#endif  // VANTREL_HOST_HELD_LINES_H_
