// Process settings decided once at start-up: the base and data folders, the quality word, the
// stand-alone flag, the brain back end, whether the run is headless and the scramble of
// stand-alone resources. The shell fills them
// from the command line and runmode.ini; every other layer only reads them.
#pragma once
#include <cstdint>
#include <string>

namespace core {

// The product name as the engine shows it (message box titles, the studio, the tools).
inline constexpr const char* kProductName = "Zuvel 3.0";

constexpr uint32_t kDefaultQuality = 0x30F;  // bits 0-3, 8 and 9
// The scramble every stand-alone folder uses (formats/scramble.h).
constexpr uint32_t kDefaultScrambleKey = 0x5A3C96E1u;
constexpr int kDefaultScrambleRotation = 11;

struct Config {
  std::string base;               // base folder, ends with '/'
  std::string data;               // data folder, ends with '/'
  bool standalone = false;        // run mode 0: the stand-alone runtime
  std::string scratch;            // stand-alone: per-user folder of the unpack file and brain copies
  std::string engine_file;        // the unpack file: "engine.dll", or base + "temp.tmp" stand-alone
  uint32_t quality = kDefaultQuality;
  std::string brain_backend;      // "native", "interp" or "" (the default)
  int brain_time_limit_ms = 2000;  // a brain pass running longer is stopped (brain/watchdog.h)
  bool headless = false;          // no window, no sound device
  int render_threads = 0;         // threads drawing the 3D scene; 0: the cores, at most 8
  uint32_t scramble_key = kDefaultScrambleKey;
  int scramble_rotation = kDefaultScrambleRotation;  // 1..31
};

Config& config();

// The base folder, ending with '/': the configured one, or the current folder while none is set.
std::string base_folder();
// The data folder, ending with '/': the configured one, or the base folder's data/.
std::string data_folder();

}  // namespace core
