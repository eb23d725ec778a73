// The window: the emulated monitor on the host's screen, and the keys typed
// into it. It is built on SDL2, as the module vgapc-window.so, when the
// build finds SDL2; without the module, open_window always says no and vgapc
// offers its headless outputs only.
#ifndef VGAPC_WINDOW_WINDOW_H
#define VGAPC_WINDOW_WINDOW_H

#include <stdint.h>
#include <memory>
#include <string>
#include <vector>

#include "emu/keyboard.h"

namespace vgapc {

// What happened in the window since the last poll.
struct WindowEvents {
  std::vector<emu::Key> keys;  // as the BIOS would deliver them
  bool closed = false;         // the user closed the window
  bool toggle_view = false;    // the view key (never reaches the program)
  bool toggle_speed = false;   // the fast-forward key (same)
  bool screenshot = false;     // the screenshot key (same)
};

// The keys that vgapc keeps for itself.
constexpr const char* kSpeedKeyName = "F10";
constexpr const char* kViewKeyName = "F11";
constexpr const char* kScreenshotKeyName = "F12";

struct WindowOptions {
  bool integer_scale = false;
  int width = 960;   // the first size of the window's inside
  int height = 720;
};

class Window {
 public:
  virtual ~Window() = default;
  // Shows a picture of 8-bit RGB, rows top down, at 4:3.
  virtual void show(const uint8_t* rgb, int width, int height) = 0;
  virtual void set_title(const std::string& title) = 0;
  virtual void poll(WindowEvents* events) = 0;
};

// Opens the window; null with a one-line reason if there is no display or
// no window module. Only the first call loads SDL2.
std::unique_ptr<Window> open_window(const WindowOptions& o,
                                    const std::string& title,
                                    std::string* error);

// The window module's table (vgapc/module/module.h).
struct WindowModule {
  unsigned size;
  std::unique_ptr<Window> (*open)(const WindowOptions& o,
                                  const std::string& title,
                                  std::string* error);
};

// Where a picture goes in a window's inside: 4:3 as a VGA monitor shows
// every mode, as large as fits, centred. With `integer_scale` the picture
// is the largest whole multiple of the 4:3 size as wide as the mode that
// fits (320 x 240 for 320-column screens), so that every column is as wide
// as the next.
struct Placement {
  int x = 0, y = 0, w = 0, h = 0;
};
Placement place_picture(int window_w, int window_h, int pic_w, int pic_h,
                        bool integer_scale);

}  // namespace vgapc

#endif
