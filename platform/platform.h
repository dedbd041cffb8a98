// Platform services other than the display: the event pump with its input state, message
// boxes, processes of the session. One SDL backend (platform/sdl/) and one headless backend
// (platform/headless/); the choice is made once by platform::open().
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "platform/display.h"
#include "core/config.h"

namespace platform {

constexpr int kJoysticks = 2;
constexpr int kJoyAxes = 6;  // x, y, z, xr, yr, zr
constexpr int kJoyHats = 4;
constexpr int kJoyButtons = 32;

// Raw joystick state as the device reports it: axes -32768..32767, hats in hundredths of a
// degree clockwise from north (0xFFFF = centred), bit i of buttons = button i down.
struct JoystickState {
  bool available = false;
  int32_t axis[kJoyAxes] = {};
  uint32_t hat[kJoyHats] = {0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF};
  uint32_t buttons = 0;
};

// Instantaneous input, updated by pump().
struct InputState {
  bool key_down[256] = {};   // by set-1 scan code; extended keys share their code's entry
  int mouse_x = 320, mouse_y = 240;  // in the 640 x 480 screen space
  uint32_t mouse_buttons = 0;        // bit 0 left, bit 1 right
  JoystickState joystick[kJoysticks];
};

struct Options {
  bool headless = false;
  int window_scale = 0;
  std::string input_script;  // file of timed input, "" for none
  std::string title = core::kProductName;  // window title
};

// Opens display and input. Returns false with display_last_error() set on failure.
bool open(const Options& options);
// Closes display and input; the input state and the script are dropped with them.
void close();
// Back to the state of a fresh start with the display as it is: buffers and pictures blank, no
// input held, no script, no large areas, no error. The backend, the render and screenshot
// scales, the row runner, the typed-key sink and the headless preference stay.
void reset();

// One pass of the message pump: window events, keys, mouse, joystick hot-plug and scripted
// input due at this pump count. Typed keys go to the sink set with set_typed_key_sink().
void pump();
// The run loop starts a tick: the input script's tick lines (tN) count from the first call.
void begin_tick();
uint32_t pump_count();

const InputState& input();
// Reads joystick states from the devices (scripted values stay as set).
void poll_joysticks();
void set_mouse(int x, int y);

// Typed-key receiver: character code and set-1 scan code of one key press.
using TypedKeySink = void (*)(uint8_t character, uint8_t scan_code);
void set_typed_key_sink(TypedKeySink sink);

// True when scripted input is active and every line of the script has been fed: waits for
// input end at once then, so that no headless run can hang.
bool input_exhausted();
// True when waiting for input can never succeed (headless without script, or script used up).
bool waiting_is_futile();

// Modal message box; lines of text separated by '|'; buttons like " OK ". Returns the 1-based
// number of the button chosen. Headless: prints the text to standard error, answers button 1.
int message_box(const std::string& title, const std::string& text,
                const std::vector<std::string>& buttons);

void show_cursor(bool visible);
// Minimises the engine window (the display switches off until it is restored); nothing headless.
void minimise_window();
// Shows the minimised window again and raises it; nothing headless.
void restore_window();

// The system clipboard's text as the platform holds it (UTF-8 decoded to bytes below 256):
// false when it holds no text. Headless the clipboard is a text kept in memory, so scripted
// runs and tests can fill and read it.
bool clipboard_text(std::string& text);
void set_clipboard_text(const std::string& text);

// Starts the program argv[0] with the argument vector (posix_spawn, never a shell) and waits
// for its end, pumping window messages meanwhile. False when it could not be started.
bool run_program(const std::vector<std::string>& argv);

// How a started program ended.
struct ProgramEnd {
  bool started = false;    // false: it could not be started (error says why)
  bool signalled = false;  // it was ended by a signal (signal), else it exited (exit_code)
  bool timed_out = false;  // it outlived the time limit and was killed
  int signal = 0;
  int exit_code = 0;
  std::string error;
};
struct ProgramOptions {
  bool quiet = false;    // its standard output and error go to /dev/null
  int time_limit_ms = 0; // killed (SIGKILL) when it runs longer; 0 = no limit
  // The program gets the screen: the window is minimised while it runs, then restored and its
  // display surfaces renewed once the platform reports it active again (at most two seconds).
  bool hand_over_window = false;
};
// Starts `program` with the argument vector argv (argv[0] is the name it sees) and waits for
// its end as run_program does. No pipes are made, so nothing can fill up while it is waited for.
ProgramEnd run_program_to_end(const std::string& program, const std::vector<std::string>& argv,
                              const ProgramOptions& options = {});

// The largest render scale (1 to 4) whose picture fits the window; 1 headless.
int fitting_render_scale();

// Whether message boxes shown before open() go to standard error (true) or to a platform box.
void set_headless_preference(bool headless);
// A message box without an engine window (start-up failures); standard error as well.
int sdl_message_box_without_window(const std::string& title, const std::string& text,
                                   const std::vector<std::string>& buttons);

// Backend interface implemented once per platform; platform.cpp holds the shared state.
struct Backend {
  virtual ~Backend() = default;
  virtual bool open(const Options& options, std::string& error) = 0;
  virtual void close() = 0;
  virtual void present(const Surface& frame) = 0;
  // A frame of the render scale: 0x00RRGGBB pixels.
  virtual void present(const core::Surface32& frame) = 0;
  virtual void pump(InputState& state) = 0;
  virtual void poll_joysticks(InputState& state) = 0;
  virtual int message_box(const std::string& title, const std::string& text,
                          const std::vector<std::string>& buttons) = 0;
  virtual void show_cursor(bool visible) = 0;
  virtual void minimise() = 0;
  virtual void restore() = 0;
  virtual bool clipboard_get(std::string& text) = 0;
  virtual void clipboard_set(const std::string& text) = 0;
  virtual void set_mouse(int x, int y) = 0;
  virtual bool headless() const = 0;
  // The largest render scale whose picture fits the window's pixels.
  virtual int fitting_render_scale() const { return 1; }
};

Backend* make_sdl_backend();
Backend* make_headless_backend();

// Used by backends: a typed key to the sink, focus changes to the display state.
void deliver_typed_key(uint8_t character, uint8_t scan_code);
void set_display_active(bool active);

}  // namespace platform
