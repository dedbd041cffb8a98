// The shell's own start-up values: the run mode values of runmode.ini and the test options of
// the command line. The settings every layer reads (folders, quality word, stand-alone flag,
// brain back end, headless) are in core/config.h.
#pragma once
#include <cstdint>
#include <string>

namespace shell {

struct Session {
  // runmode.ini
  std::string project_path;      // line 1
  int run_mode = 0;              // line 2
  int element = 0;               // line 3: current element
  int selection = 0;
  int line4 = 0, line5 = 0;      // read, no effect

  // Command-line options for tests, benchmarks and bug reports.
  bool verbose = false;
  int window_scale = 0;
  bool fast = false;             // ticks back to back, every tick drawn
  int ticks = -1;                // end the run after this many ticks (-1: no limit)
  std::string input_script;
  std::string screenshot;
  std::string render_scale;     // --render-scale 1..4|auto ("": the kept setting)
  int screenshot_scale = 0;      // --screenshot-scale 1: screenshots at 640 x 480
  std::string dump_states;
  std::string state_hashes;
  // Network sessions without the connection dialog.
  std::string net_host;          // --net-host NAME: host a session of this name
  std::string net_join;          // --net-join ADDR[:PORT]: join the session hosted there
  bool net_lan = false;          // --net-lan: join the first session found on the LAN
  int net_port = 0;              // --net-port N: the host's port (0: the default)
  int net_lan_port = 0;          // --net-lan-port N: the discovery port (tests; 0: the default)
  int net_drop = 0;              // --net-drop K: every k-th state message received is lost
  bool allow_run = false;         // unattended runs may start the programs brains name
};

Session& session();

// Reads base + "runmode.ini" into the session: five lines; a missing file reads as empty lines
// (run mode 0, no project).
void read_runmode_ini();

}  // namespace shell
