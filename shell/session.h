// Process-wide engine settings decided at start-up: folders, the quality word, the run mode
// values of runmode.ini and the test options of the command line.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace shell {

constexpr uint32_t kDefaultQuality = 0x30F;  // bits 0-3, 8 and 9

struct Session {
  std::string base;              // base folder, ends with '/'
  std::string data;              // data folder, ends with '/'
  std::string engine_file;       // "engine.dll" or base + "temp.tmp" in stand-alone runs
  bool standalone = false;       // run mode 0
  std::string scratch;           // stand-alone: per-user folder of the unpack file and brain copies
  uint32_t quality = kDefaultQuality;

  // runmode.ini
  std::string project_path;      // line 1
  int run_mode = 0;              // line 2
  int element = 0;               // line 3: current element
  int selection = 0;
  int line4 = 0, line5 = 0;      // read, no effect

  // Command-line options for tests, benchmarks and bug reports.
  bool headless = false;
  bool verbose = false;
  int window_scale = 0;
  bool fast = false;             // ticks back to back, every tick drawn
  int ticks = -1;                // end the run after this many ticks (-1: no limit)
  std::string input_script;
  std::string screenshot;
  std::string dump_states;
  std::string state_hashes;
  std::string brain_backend;

  // Network sessions without the connection dialog.
  std::string net_host;          // --net-host NAME: host a session of this name
  std::string net_join;          // --net-join ADDR[:PORT]: join the session hosted there
  bool net_lan = false;          // --net-lan: join the first session found on the LAN
  int net_port = 0;              // --net-port N: the host's port (0: the default)
  int net_lan_port = 0;          // --net-lan-port N: the discovery port (tests; 0: the default)
  int net_drop = 0;              // --net-drop K: every k-th state message received is lost
  bool allow_run = false;         // unattended runs may start the programs brains name
  int brain_time_limit_ms = 2000;  // a brain pass running longer is stopped (brain/watchdog.h)

  int exit_code = -1;            // set by the brain function exit during a play run
};

Session& session();

// Reads base + "runmode.ini" into the session: five lines; a missing file reads as empty lines
// (run mode 0, no project).
void read_runmode_ini();

// Shows text in a platform message box titled "Zuvel 3.0" (standard error when headless).
void fatal_message(const std::string& text);

// Message box of the engine with the given buttons (" OK "); 1-based answer. A platform box
// until the GUI toolkit installs its handler.
int message(const std::string& text, const char* button = " OK ");
// The same with two buttons (" YES ", " NO "): 1 for the first, 2 for the second.
int question(const std::string& text, const char* first, const char* second);
using MessageHandler = int (*)(const std::string& text, const std::vector<std::string>& buttons);
void set_message_handler(MessageHandler handler);  // nullptr: the platform box again

}  // namespace shell
