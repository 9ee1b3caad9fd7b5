// A window on the X desktop whose picture changes at known times, for the figures of a shared
// screen. It is override-redirect, so the window manager neither frames nor moves it: its
// pixels are exactly where the figures look for them.
//   pattern_window X Y WIDTH HEIGHT flip PERIOD_MS RRGGBB...
//     fills the window with the next colour of the list every PERIOD_MS and prints
//     "epoch_ms index" once the server has drawn it;
//   pattern_window X Y WIDTH HEIGHT noise BLOCK FRAME_MS
//     draws squares of BLOCK pixels in fresh random colours every FRAME_MS, a picture that no
//     encoder can predict;
//   pattern_window X Y WIDTH HEIGHT scroll BLOCK FRAME_MS
//     slides one field of such squares a few pixels every FRAME_MS, as a scrolled page does.
// Prints "ready" once the window is on the screen; runs until it is ended.

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <charconv>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <span>
#include <string_view>
#include <thread>
#include <vector>

#include "timed_output.hpp"

namespace {

using corvane::bench::epoch_ms;
using corvane::bench::print_line;
using Clock = std::chrono::steady_clock;

struct Area {
  int x = 0;
  int y = 0;
  unsigned width = 0;
  unsigned height = 0;
};

template <typename Number>
bool parse(std::string_view text, Number& value, int base = 10) {
  const auto [end, error] = std::from_chars(text.begin(), text.end(), value, base);
  return error == std::errc{} && end == text.end();
}

/// Sleeps until the `step`th tick of `period` after `start`.
void wait_for_tick(Clock::time_point start, std::chrono::milliseconds period, std::uint64_t step) {
  std::this_thread::sleep_until(start + period * step);
}

/// Changes the whole window to each colour in turn; the background follows, so an exposure
/// repaints the colour on show.
[[noreturn]] void flip(Display* display, Window window, std::chrono::milliseconds period,
                       std::span<const unsigned long> colours) {
  const auto start = Clock::now();
  for (std::uint64_t step = 1;; ++step) {
    wait_for_tick(start, period, step);
    const auto index = step % colours.size();
    XSetWindowBackground(display, window, colours[index]);
    XClearWindow(display, window);
    XSync(display, False);
    print_line("%.3f %zu", epoch_ms(), static_cast<std::size_t>(index));
  }
}

/// A small fast generator: the noise has to be cheap, not good.
struct XorShift {
  std::uint32_t state = 0x9e3779b9;
  std::uint32_t next() {
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    return state;
  }
};

/// Pixels in the server's 32-bit format, and the image that sends them.
class Picture {
 public:
  Picture(Display* display, unsigned width, unsigned height)
      : width_(width), pixels_(std::size_t{width} * height) {
    const int screen = DefaultScreen(display);
    image_ = XCreateImage(display, DefaultVisual(display, screen),
                          static_cast<unsigned>(DefaultDepth(display, screen)), ZPixmap, 0,
                          reinterpret_cast<char*>(pixels_.data()), width, height, 32, 0);
  }
  Picture(const Picture&) = delete;
  Picture& operator=(const Picture&) = delete;
  ~Picture() {
    if (image_ == nullptr) return;
    // The pixels are the vector's, not the image's to free.
    image_->data = nullptr;
    XDestroyImage(image_);
  }

  bool usable() const { return image_ != nullptr && image_->bits_per_pixel == 32; }
  XImage* image() const { return image_; }

  /// Fills the `width` × `height` pixels at the top left with squares of `block` pixels in
  /// random colours.
  void fill_blocks(unsigned width, unsigned height, unsigned block, XorShift& random) {
    for (unsigned top = 0; top < height; top += block) {
      for (unsigned left = 0; left < width; left += block) {
        const std::uint32_t colour = random.next() & 0xffffff;
        for (unsigned y = top; y < top + block && y < height; ++y) {
          for (unsigned x = left; x < left + block && x < width; ++x) at(x, y) = colour;
        }
      }
    }
  }

  std::uint32_t& at(unsigned x, unsigned y) { return pixels_[std::size_t{y} * width_ + x]; }

 private:
  unsigned width_;
  std::vector<std::uint32_t> pixels_;
  XImage* image_ = nullptr;
};

/// Fresh squares every frame: nothing of one frame predicts the next.
[[noreturn]] void noise(Display* display, Window window, const Area& area, Picture& picture,
                        unsigned block, std::chrono::milliseconds period) {
  const GC gc = DefaultGC(display, DefaultScreen(display));
  XorShift random;
  const auto start = Clock::now();
  for (std::uint64_t step = 1;; ++step) {
    picture.fill_blocks(area.width, area.height, block, random);
    XPutImage(display, window, gc, picture.image(), 0, 0, 0, 0, area.width, area.height);
    XSync(display, False);
    wait_for_tick(start, period, step);
  }
}

/// One field of squares sliding diagonally, as a page scrolls or a picture pans: every frame
/// differs, but mostly by a shift an encoder can find. `picture` is twice the window's size.
[[noreturn]] void scroll(Display* display, Window window, const Area& area, Picture& picture,
                         unsigned block, std::chrono::milliseconds period) {
  XorShift random;
  picture.fill_blocks(area.width, area.height, block, random);
  for (unsigned y = 0; y < 2 * area.height; ++y) {
    for (unsigned x = 0; x < 2 * area.width; ++x) {
      picture.at(x, y) = picture.at(x % area.width, y % area.height);
    }
  }
  const GC gc = DefaultGC(display, DefaultScreen(display));
  const auto start = Clock::now();
  for (std::uint64_t step = 1;; ++step) {
    const auto left = static_cast<int>(step * 3 % area.width);
    const auto top = static_cast<int>(step * 2 % area.height);
    XPutImage(display, window, gc, picture.image(), left, top, 0, 0, area.width, area.height);
    XSync(display, False);
    wait_for_tick(start, period, step);
  }
}

int usage() {
  std::fputs(
      "usage: pattern_window X Y WIDTH HEIGHT flip PERIOD_MS RRGGBB...\n"
      "       pattern_window X Y WIDTH HEIGHT noise|scroll BLOCK FRAME_MS\n",
      stderr);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string_view> args(argv + 1, argv + argc);
  Area area;
  if (args.size() < 7 || !parse(args[0], area.x) || !parse(args[1], area.y) ||
      !parse(args[2], area.width) || !parse(args[3], area.height) || area.width == 0 ||
      area.height == 0) {
    return usage();
  }
  const std::string_view mode = args[4];
  int period_ms = 0;
  std::vector<unsigned long> colours;
  unsigned block = 0;
  if (mode == "flip") {
    if (!parse(args[5], period_ms) || period_ms <= 0) return usage();
    for (const auto text : std::span(args).subspan(6)) {
      unsigned long colour = 0;
      if (!parse(text, colour, 16)) return usage();
      colours.push_back(colour);
    }
  } else if (mode == "noise" || mode == "scroll") {
    if (!parse(args[5], block) || block == 0 || !parse(args[6], period_ms) || period_ms <= 0) {
      return usage();
    }
  } else {
    return usage();
  }

  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) {
    std::fputs("pattern_window: cannot open the display\n", stderr);
    return 1;
  }
  const int screen = DefaultScreen(display);
  XSetWindowAttributes attributes{};
  attributes.override_redirect = True;
  attributes.background_pixel = colours.empty() ? BlackPixel(display, screen) : colours.front();
  attributes.event_mask = ExposureMask;
  const Window window =
      XCreateWindow(display, RootWindow(display, screen), area.x, area.y, area.width, area.height,
                    0, CopyFromParent, InputOutput, CopyFromParent,
                    CWOverrideRedirect | CWBackPixel | CWEventMask, &attributes);
  XMapRaised(display, window);
  XEvent event;
  do {
    XNextEvent(display, &event);
  } while (event.type != Expose);
  // Exposures from now on are repainted from the background; nobody reads them.
  XSelectInput(display, window, NoEventMask);
  print_line("ready");

  const std::chrono::milliseconds period{period_ms};
  if (mode == "flip") flip(display, window, period, colours);
  const unsigned copies = mode == "scroll" ? 2 : 1;
  Picture picture(display, copies * area.width, copies * area.height);
  if (!picture.usable()) {
    std::fputs("pattern_window: the screen is not 32 bits per pixel\n", stderr);
    return 1;
  }
  if (mode == "noise") noise(display, window, area, picture, block, period);
  scroll(display, window, area, picture, block, period);
}
