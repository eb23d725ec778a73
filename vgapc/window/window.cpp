// The window on SDL2: the module vgapc-window.so.
#include "vgapc/window/window.h"

#include <SDL.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include "vgapc/command_line/key_script.h"
#include "vgapc/module/module.h"

namespace vgapc {

namespace {

emu::Key named(const char* name) {
  emu::Key k;
  named_key(name, &k);
  return k;
}

// Keys that type no text, as the BIOS delivers them.
bool special_key(SDL_Keycode sym, emu::Key* k) {
  const char* name = nullptr;
  switch (sym) {
    case SDLK_RETURN: case SDLK_KP_ENTER: name = "Enter"; break;
    case SDLK_ESCAPE: name = "Esc"; break;
    case SDLK_BACKSPACE: name = "Backspace"; break;
    case SDLK_TAB: name = "Tab"; break;
    case SDLK_F1: name = "F1"; break;
    case SDLK_F2: name = "F2"; break;
    case SDLK_F3: name = "F3"; break;
    case SDLK_F4: name = "F4"; break;
    case SDLK_F5: name = "F5"; break;
    case SDLK_F6: name = "F6"; break;
    case SDLK_F7: name = "F7"; break;
    case SDLK_F8: name = "F8"; break;
    case SDLK_F9: name = "F9"; break;
    case SDLK_UP: name = "Up"; break;
    case SDLK_DOWN: name = "Down"; break;
    case SDLK_LEFT: name = "Left"; break;
    case SDLK_RIGHT: name = "Right"; break;
    case SDLK_HOME: name = "Home"; break;
    case SDLK_END: name = "End"; break;
    case SDLK_PAGEUP: name = "PgUp"; break;
    case SDLK_PAGEDOWN: name = "PgDn"; break;
    case SDLK_INSERT: name = "Ins"; break;
    case SDLK_DELETE: name = "Del"; break;
    default: return false;
  }
  *k = named(name);
  return true;
}

class SdlWindow : public Window {
 public:
  SdlWindow(SDL_Window* w, SDL_Renderer* r, bool integer_scale)
      : window_(w), renderer_(r), integer_scale_(integer_scale) {}
  ~SdlWindow() override {
    if (texture_) SDL_DestroyTexture(texture_);
    SDL_DestroyRenderer(renderer_);
    SDL_DestroyWindow(window_);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
  }

  void show(const uint8_t* rgb, int width, int height) override {
    if (!texture_ || width != tex_w_ || height != tex_h_) {
      if (texture_) SDL_DestroyTexture(texture_);
      texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGB24,
                                   SDL_TEXTUREACCESS_STREAMING, width, height);
      tex_w_ = width;
      tex_h_ = height;
      if (!texture_) return;
    }
    SDL_UpdateTexture(texture_, nullptr, rgb, width * 3);
    int ww = 0, wh = 0;
    SDL_GetRendererOutputSize(renderer_, &ww, &wh);
    Placement p = place_picture(ww, wh, width, height, integer_scale_);
    SDL_Rect dst = {p.x, p.y, p.w, p.h};
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
    SDL_RenderClear(renderer_);
    SDL_RenderCopy(renderer_, texture_, nullptr, &dst);
    SDL_RenderPresent(renderer_);
  }

  void set_title(const std::string& title) override {
    SDL_SetWindowTitle(window_, title.c_str());
  }

  void poll(WindowEvents* ev) override {
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
      switch (e.type) {
        case SDL_QUIT:
          ev->closed = true;
          break;
        case SDL_WINDOWEVENT:
          if (e.window.event == SDL_WINDOWEVENT_CLOSE) ev->closed = true;
          break;
        case SDL_TEXTINPUT:
          for (size_t i = 0; e.text.text[i];) {
            size_t used = 1;
            emu::Key k;
            if (text_key(&e.text.text[i], &used, &k)) ev->keys.push_back(k);
            i += used;
          }
          break;
        case SDL_KEYDOWN:
          key_down(e.key.keysym, e.key.repeat, ev);
          break;
        default:
          break;
      }
    }
  }

 private:
  void key_down(const SDL_Keysym& s, bool repeat, WindowEvents* ev) {
    bool ctrl = s.mod & KMOD_CTRL;
    if (s.sym == SDLK_F10) {
      if (!repeat) ev->toggle_speed = true;
      return;
    }
    if ((s.sym == SDLK_RETURN || s.sym == SDLK_KP_ENTER) &&
        (s.mod & KMOD_ALT)) {
      if (!repeat) toggle_fullscreen();
      return;
    }
    if (s.sym == SDLK_F11) {
      if (!repeat) ev->toggle_view = true;
      return;
    }
    if (s.sym == SDLK_F12) {
      if (!repeat) ev->screenshot = true;
      return;
    }
    if ((s.sym == SDLK_PAUSE || s.sym == SDLK_CANCEL) && ctrl) {
      emu::Key k;
      k.ctrl_break = true;
      ev->keys.push_back(k);
      return;
    }
    emu::Key k;
    if (special_key(s.sym, &k)) {
      ev->keys.push_back(k);
      return;
    }
    // Ctrl and a letter types no text.
    if (ctrl && s.sym >= SDLK_a && s.sym <= SDLK_z &&
        control_key((char)s.sym, &k))
      ev->keys.push_back(k);
  }

  // Alt+Enter, as DOS emulators have it: the whole screen, and back.
  void toggle_fullscreen() {
    bool full = SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP;
    SDL_SetWindowFullscreen(window_, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
  }

  SDL_Window* window_;
  SDL_Renderer* renderer_;
  SDL_Texture* texture_ = nullptr;
  int tex_w_ = 0, tex_h_ = 0;
  bool integer_scale_;
};

// SDL and the libraries under it print their own complaints (a missing
// XDG_RUNTIME_DIR, a display that does not answer) on standard error; a
// person gets vgapc's one line instead, so they are dropped while SDL
// starts.
class QuietStderr {
 public:
  QuietStderr() {
    fflush(stderr);
    saved_ = dup(STDERR_FILENO);
    int null = open("/dev/null", O_WRONLY);
    if (saved_ >= 0 && null >= 0) dup2(null, STDERR_FILENO);
    if (null >= 0) close(null);
  }
  ~QuietStderr() {
    fflush(stderr);
    if (saved_ >= 0) {
      dup2(saved_, STDERR_FILENO);
      close(saved_);
    }
  }

 private:
  int saved_ = -1;
};

void drop_sdl_log(void*, int, SDL_LogPriority, const char*) {}

// The words for a display that could not be opened.
std::string display_words(const char* x, const char* wl) {
  if (x && *x) return std::string("cannot open the display ") + x;
  return std::string("cannot open the Wayland display ") + wl;
}

std::unique_ptr<Window> open_quietly(const WindowOptions& o,
                                     const std::string& title,
                                     std::string* error) {
  // vgapc paces itself and reads no game controllers; SDL should not catch
  // Ctrl-C either: the terminal's Ctrl-C stays the shell's way to stop it.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  // What SDL logs is for its own developers; what vgapc needs of a failure
  // it takes from SDL_GetError and says itself.
  SDL_LogSetOutputFunction(
      [](void*, int, SDL_LogPriority, const char*) {}, nullptr);
  const char* x = getenv("DISPLAY");
  const char* wl = getenv("WAYLAND_DISPLAY");
  if (!(x && *x) && !(wl && *wl)) {
    *error = "no window: no display (neither DISPLAY nor WAYLAND_DISPLAY "
             "is set)";
    return nullptr;
  }
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    *error = display_words(x, wl);
    return nullptr;
  }
  // SDL's stand-in drivers, which it falls back to when no display answers,
  // open windows that nobody can see or type into.
  const char* driver = SDL_GetCurrentVideoDriver();
  if (driver && (strcmp(driver, "dummy") == 0 ||
                 strcmp(driver, "offscreen") == 0)) {
    const char* asked = getenv("SDL_VIDEODRIVER");
    *error = asked && strcmp(asked, driver) == 0
                 ? std::string("no window: SDL's video driver \"") + driver +
                       "\" shows nothing"
                 : display_words(x, wl);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return nullptr;
  }
  SDL_Window* w = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_UNDEFINED,
                                   SDL_WINDOWPOS_UNDEFINED, o.width, o.height,
                                   SDL_WINDOW_RESIZABLE);
  if (!w) {
    *error = std::string("no window: ") + SDL_GetError();
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return nullptr;
  }
  SDL_Renderer* r = SDL_CreateRenderer(w, -1, 0);
  if (!r) r = SDL_CreateRenderer(w, -1, SDL_RENDERER_SOFTWARE);
  if (!r) {
    *error = std::string("no window: ") + SDL_GetError();
    SDL_DestroyWindow(w);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return nullptr;
  }
  SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
  SDL_StartTextInput();
  return std::unique_ptr<Window>(new SdlWindow(w, r, o.integer_scale));
}

std::unique_ptr<Window> open_sdl_window(const WindowOptions& o,
                                        const std::string& title,
                                        std::string* error) {
  SDL_LogSetOutputFunction(drop_sdl_log, nullptr);
  QuietStderr quiet;
  return open_quietly(o, title, error);
}

}  // namespace

const WindowModule kWindowModule = {sizeof(WindowModule), open_sdl_window};

}  // namespace vgapc

VGAPC_MODULE_ENTRY(vgapc::kWindowModule)
