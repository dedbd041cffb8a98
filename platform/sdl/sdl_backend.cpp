// SDL backend: the window with its streaming texture (full screen letterboxed 4:3 or a scaled
// window), keyboard, text input, mouse, joysticks and the clipboard.
#include <SDL2/SDL.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "platform/scancodes.h"
#include "platform/platform.h"

namespace platform {
namespace {

// Hundredths of a degree clockwise from north for an SDL hat position.
uint32_t hat_value(Uint8 h) {
  // SDL reports a hat as one of eight directions or centred, so the results step by 45 degrees;
  // the default covers the centred position.
  switch (h) {
    case SDL_HAT_UP: return 0;
    case SDL_HAT_RIGHTUP: return 4500;
    case SDL_HAT_RIGHT: return 9000;
    case SDL_HAT_RIGHTDOWN: return 13500;
    case SDL_HAT_DOWN: return 18000;
    case SDL_HAT_LEFTDOWN: return 22500;
    case SDL_HAT_LEFT: return 27000;
    case SDL_HAT_LEFTUP: return 31500;
    default: return 0xFFFF;
  }
}

// Decodes UTF-8 text into code points below 256 (the characters the engine's fonts hold).
template <class F>
void each_latin1(const char* s, F f) {
  const auto* p = reinterpret_cast<const unsigned char*>(s);
  while (*p) {
    uint32_t cp = *p;
    // The lead byte tells how many continuation bytes follow, and the mask then strips its length
    // bits. For C3 A9, extra is 1 and 0xC3 & 0x1F leaves 3; the loop makes (3 << 6) | 0x29 = 0xE9,
    // which is passed on.
    int extra = cp < 0x80 ? 0 : cp < 0xE0 ? 1 : cp < 0xF0 ? 2 : 3;
    if (extra) cp &= 0x3F >> extra;
    ++p;
    // The test for a continuation byte also stops at the terminating zero, so a sequence cut short
    // does not read past the end of the string.
    for (int i = 0; i < extra && (*p & 0xC0) == 0x80; ++i, ++p) cp = (cp << 6) | (*p & 0x3F);
    // Larger code points are dropped without a substitute: E2 82 AC decodes to 0x20AC and yields
    // nothing.
    if (cp < 256) f(uint8_t(cp));
  }
}

// Owns the SDL window, renderer, texture and joystick handles from open() to close(). Frames go
// through present() to show(), while pump() turns SDL events into InputState changes and typed
// keys. One key press can span two events, a key-down and the text it produces; pending_scan_
// carries the scan code from one to the other.
class SdlBackend final : public Backend {
 public:
  bool open(const Options& options, std::string& error) override {
    // The hints are set before SDL_Init and before a texture exists, so that both are created
    // under them.
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
    SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
    SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_JOYSTICK) != 0) {
      error = SDL_GetError();
      return false;
    }
    const int scale = options.window_scale;
    // A scale above 0 opens a window of that multiple, so 2 gives 1280 x 960; 0 or less takes the
    // whole desktop.
    const Uint32 flags = scale > 0 ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP;
    const int w = kScreenWidth * (scale > 0 ? scale : 1), h = kScreenHeight * (scale > 0 ? scale : 1);
    window_ = SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, w, h,
                               flags);
    if (!window_) return fail(error);
    renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC);
    // Falls back to software rendering when no accelerated renderer with vsync can be made.
    if (!renderer_) renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
    if (!renderer_) return fail(error);
    // With a logical size set, SDL letterboxes the picture and also converts mouse events to these
    // coordinates, which pump() relies on.
    SDL_RenderSetLogicalSize(renderer_, kScreenWidth, kScreenHeight);
    texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGB565, SDL_TEXTUREACCESS_STREAMING,
                                 kScreenWidth, kScreenHeight);
    if (!texture_) return fail(error);
    SDL_StartTextInput();
    for (int i = 0; i < SDL_NumJoysticks(); ++i) attach(i);
    return true;
  }

  // Handles go in reverse order of creation, the texture and renderer before the window they
  // depend on. The null checks let fail() call this after a partly finished open().
  void close() override {
    for (SDL_Joystick*& j : joysticks_)
      if (j) SDL_JoystickClose(j), j = nullptr;
    if (texture_) SDL_DestroyTexture(texture_);
    if (renderer_) SDL_DestroyRenderer(renderer_);
    if (window_) SDL_DestroyWindow(window_);
    texture_ = nullptr;
    renderer_ = nullptr;
    window_ = nullptr;
    SDL_Quit();
  }

  int fitting_render_scale() const override {
    int w = 0, h = 0;
    if (!renderer_ || SDL_GetRendererOutputSize(renderer_, &w, &h) != 0) return 1;
    // Whole multiples only, and the tighter side decides: 1920 x 1080 gives min(3, 2) = 2. The
    // clamp lifts the 0 of an output smaller than the screen size to 1.
    return std::clamp(std::min(w / kScreenWidth, h / kScreenHeight), 1, 4);
  }

  void present(const Surface& frame) override {
    // The surface pitch counts pixels while SDL wants bytes, hence the multiplication.
    show(frame.pixels, frame.width, frame.height, frame.pitch * int(sizeof(uint16_t)), SDL_PIXELFORMAT_RGB565);
  }

  void present(const core::Surface32& frame) override {
    // SDL's RGB888 is a 32-bit format with an unused top byte, matching 0x00RRGGBB.
    show(frame.pixels, frame.width, frame.height, frame.pitch * int(sizeof(uint32_t)), SDL_PIXELFORMAT_RGB888);
  }

  // The frame through a streaming texture of its size and format (made anew when the render
  // scale changes), scaled onto the window.
  void show(const void* pixels, int width, int height, int pitch_bytes, Uint32 format) {
    if (width != texture_w_ || format != texture_format_) {
      // The new texture is made before the old one is destroyed, so a failure skips this frame and
      // leaves the old texture usable.
      SDL_Texture* t = SDL_CreateTexture(renderer_, format, SDL_TEXTUREACCESS_STREAMING, width, height);
      if (!t) return;
      SDL_DestroyTexture(texture_);
      texture_ = t, texture_w_ = width, texture_format_ = format;
    }
    SDL_UpdateTexture(texture_, nullptr, pixels, pitch_bytes);
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
    // Clearing to black on each frame also paints the letterbox bars, which the copy does not
    // cover.
    SDL_RenderClear(renderer_);
    SDL_RenderCopy(renderer_, texture_, nullptr, nullptr);
    SDL_RenderPresent(renderer_);
  }

  void pump(InputState& state) override {
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
      switch (e.type) {
        case SDL_KEYDOWN: key_down(e.key, state); break;
        case SDL_KEYUP: {
          const platform::ScanCode sc = platform::scan_code_of(e.key.keysym.scancode);
          if (sc.code) state.key_down[sc.code] = false;
          break;
        }
        case SDL_TEXTINPUT:
          // Every character of the text gets the scan code left by key_down(). It is cleared
          // afterwards, so text that arrives without a key press carries scan code 0.
          each_latin1(e.text.text, [&](uint8_t ch) { deliver_typed_key(ch, pending_scan_); });
          pending_scan_ = 0;
          break;
        case SDL_MOUSEMOTION:
          // Already in 640 x 480 coordinates, because SDL maps mouse events through the renderer's
          // logical size.
          state.mouse_x = e.motion.x;
          state.mouse_y = e.motion.y;
          break;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: {
          // Other buttons give bit 0, which leaves mouse_buttons unchanged below but still updates
          // the position.
          const uint32_t bit = e.button.button == SDL_BUTTON_LEFT    ? 1u
                               : e.button.button == SDL_BUTTON_RIGHT ? 2u
                                                                     : 0u;
          if (e.type == SDL_MOUSEBUTTONDOWN) state.mouse_buttons |= bit;
          else state.mouse_buttons &= ~bit;
          state.mouse_x = e.button.x;
          state.mouse_y = e.button.y;
          break;
        }
        case SDL_WINDOWEVENT:
          switch (e.window.event) {
            case SDL_WINDOWEVENT_MINIMIZED:
            case SDL_WINDOWEVENT_FOCUS_LOST: set_display_active(false); break;
            case SDL_WINDOWEVENT_RESTORED:
            case SDL_WINDOWEVENT_FOCUS_GAINED: set_display_active(true); break;
            default: break;  // the close button is ignored: jobs end by Esc or their own exits
          }
          break;
        // For an added device `which` is a device index, for a removed one an instance ID;
        // attach() and detach() each take their own kind.
        case SDL_JOYDEVICEADDED: attach(e.jdevice.which); break;
        case SDL_JOYDEVICEREMOVED: detach(e.jdevice.which, state); break;
        default: break;  // SDL_QUIT (close request, Alt+F4) is ignored
      }
    }
  }

  void poll_joysticks(InputState& state) override {
    SDL_JoystickUpdate();
    for (int n = 0; n < kJoysticks; ++n) {
      JoystickState& js = state.joystick[n];
      SDL_Joystick* j = joysticks_[n];
      if (!j) {
        // An empty slot goes back to the defaults, so its axes read 0 and its hats centred.
        js = JoystickState{};
        continue;
      }
      js.available = true;
      const int axes = SDL_JoystickNumAxes(j), hats = SDL_JoystickNumHats(j),
                buttons = SDL_JoystickNumButtons(j);
      for (int i = 0; i < kJoyAxes; ++i) js.axis[i] = i < axes ? SDL_JoystickGetAxis(j, i) : 0;
      for (int i = 0; i < kJoyHats; ++i) js.hat[i] = i < hats ? hat_value(SDL_JoystickGetHat(j, i)) : 0xFFFF;
      js.buttons = 0;
      // The kJoyButtons limit keeps the shift within the 32 bits of the mask.
      for (int i = 0; i < kJoyButtons && i < buttons; ++i)
        if (SDL_JoystickGetButton(j, i)) js.buttons |= 1u << i;
    }
  }

  int message_box(const std::string& title, const std::string& text,
                  const std::vector<std::string>& buttons) override {
    std::string shown = text;
    for (char& c : shown)
      if (c == '|') c = '\n';
    std::vector<SDL_MessageBoxButtonData> data;
    for (size_t i = 0; i < buttons.size(); ++i) {
      Uint32 flags = 0;
      // Return picks the first button and Escape the last; a single button gets both.
      if (i == 0) flags |= SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT;
      if (i + 1 == buttons.size()) flags |= SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT;
      data.push_back({flags, int(i + 1), buttons[i].c_str()});
    }
    const SDL_MessageBoxData box{SDL_MESSAGEBOX_INFORMATION, window_, title.c_str(), shown.c_str(),
                                 int(data.size()), data.data(), nullptr};
    int chosen = 1;
    // A failed call or a result below 1 counts as button 1, so the caller gets a valid number in
    // each case.
    if (SDL_ShowMessageBox(&box, &chosen) != 0 || chosen < 1) chosen = 1;
    return chosen;
  }

  void show_cursor(bool visible) override { SDL_ShowCursor(visible ? SDL_ENABLE : SDL_DISABLE); }

  void minimise() override {
    if (window_) SDL_MinimizeWindow(window_);
  }

  void restore() override {
    if (!window_) return;
    SDL_RestoreWindow(window_);
    SDL_RaiseWindow(window_);
  }

  bool clipboard_get(std::string& text) override {
    text.clear();
    if (!SDL_HasClipboardText()) return false;
    char* utf8 = SDL_GetClipboardText();
    if (!utf8) return false;
    each_latin1(utf8, [&](uint8_t ch) { text += char(ch); });
    SDL_free(utf8);
    // Text made up only of characters above 255 decodes to nothing and is reported as no text.
    return !text.empty();
  }

  void clipboard_set(const std::string& text) override {
    // Bytes of 128 and above are Latin-1 characters; the platform's clipboard holds UTF-8.
    std::string utf8;
    for (unsigned char c : text) {
      if (c < 0x80) {
        utf8 += char(c);
      } else {
        // Two bytes are enough below 256: 0xE9 becomes 0xC0 | 3 = 0xC3 and 0x80 | 0x29 = 0xA9, the
        // reverse of each_latin1().
        utf8 += char(0xC0 | (c >> 6));
        utf8 += char(0x80 | (c & 0x3F));
      }
    }
    SDL_SetClipboardText(utf8.c_str());
  }

  void set_mouse(int x, int y) override {
    // Logical 640 x 480 coordinates to window pixels through the letterbox.
    int ww = 0, wh = 0;
    SDL_GetWindowSize(window_, &ww, &wh);
    // The smaller ratio is the letterbox scale, and half the space left over is the bar on each
    // side. In a 1920 x 1080 window s is 2.25, ox 240 and oy 0, so (320, 240) goes to (960, 540).
    const float s = std::min(float(ww) / kScreenWidth, float(wh) / kScreenHeight);
    const float ox = (ww - kScreenWidth * s) / 2, oy = (wh - kScreenHeight * s) / 2;
    SDL_WarpMouseInWindow(window_, int(ox + x * s), int(oy + y * s));
  }

  bool headless() const override { return false; }

 private:
  // The error text is read before close(), whose SDL calls could replace it.
  bool fail(std::string& error) {
    error = SDL_GetError();
    close();
    return false;
  }

  void key_down(const SDL_KeyboardEvent& k, InputState& state) {
    const platform::ScanCode sc = platform::scan_code_of(k.keysym.scancode);
    if (!sc.code) return;
    state.key_down[sc.code] = true;
    // Enter, Backspace, Tab and Esc produce no text event, so they are delivered here with their
    // character.
    if (const uint8_t ch = platform::control_char_of(k.keysym.scancode)) {
      deliver_typed_key(ch, sc.code);
      return;
    }
    // A key that produces text is queued once, with its character, when the text arrives.
    SDL_Event next;
    // Only looks at the queue and leaves the text event there for pump() to handle. Without one,
    // as for an arrow or function key, the key is delivered below with character 0.
    if (SDL_PeepEvents(&next, 1, SDL_PEEKEVENT, SDL_TEXTINPUT, SDL_TEXTINPUT) == 1) {
      pending_scan_ = sc.code;
      return;
    }
    deliver_typed_key(0, sc.code);
  }

  // Joystick numbering stays stable: a device takes the first free slot and keeps it.
  void attach(int device) {
    // SDL also announces devices present at start, which open() has attached already; comparing
    // instance IDs keeps one device from taking two slots.
    for (SDL_Joystick* j : joysticks_)
      if (j && SDL_JoystickGetDeviceInstanceID(device) == SDL_JoystickInstanceID(j)) return;
    // With both slots taken the loop ends without opening the device, and it is ignored.
    for (SDL_Joystick*& j : joysticks_) {
      if (!j) {
        j = SDL_JoystickOpen(device);
        return;
      }
    }
  }

  void detach(SDL_JoystickID id, InputState& state) {
    for (int n = 0; n < kJoysticks; ++n) {
      if (joysticks_[n] && SDL_JoystickInstanceID(joysticks_[n]) == id) {
        SDL_JoystickClose(joysticks_[n]);
        joysticks_[n] = nullptr;
        // Cleared at once, so that buttons held at the moment of unplugging do not stay down until
        // the next poll.
        state.joystick[n] = JoystickState{};
      }
    }
  }

  SDL_Window* window_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  SDL_Texture* texture_ = nullptr;
  // Width and format of texture_, starting with the values open() creates it with, so a first
  // 16-bit frame of that width needs no new texture.
  int texture_w_ = kScreenWidth;
  Uint32 texture_format_ = SDL_PIXELFORMAT_RGB565;
  SDL_Joystick* joysticks_[kJoysticks] = {};
  uint8_t pending_scan_ = 0;
};

}  // namespace

// The object is not kept here; deleting it is up to the caller.
Backend* make_sdl_backend() { return new SdlBackend; }

int sdl_message_box_without_window(const std::string& title, const std::string& text,
                                   const std::vector<std::string>& buttons) {
  std::string shown = text;
  for (char& c : shown)
    if (c == '|') c = '\n';
  // Printed before the box is tried, so the message is out even when no box can be shown.
  std::fprintf(stderr, "%s\n", shown.c_str());
  std::vector<SDL_MessageBoxButtonData> data;
  for (size_t i = 0; i < buttons.size(); ++i)
    data.push_back({i == 0 ? Uint32(SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT) : 0u, int(i + 1),
                    buttons[i].c_str()});
  // The null parent lets the box appear without an engine window.
  const SDL_MessageBoxData box{SDL_MESSAGEBOX_ERROR, nullptr, title.c_str(), shown.c_str(),
                               int(data.size()), data.data(), nullptr};
  int chosen = 1;
  if (SDL_ShowMessageBox(&box, &chosen) != 0 || chosen < 1) chosen = 1;
  return chosen;
}

}  // namespace platform
