// The self-executable compiler: turns the switched-on entries of the multi-project list into a
// stand-alone folder that plays without the studio, the build or the base folder:
//   zuvelexe            the engine program, its title stamped and its tools locked out
//   levelNNN.prj/.col   the projects (scrambled, brains embedded) and their collision files
//   XXXXXXXX.dat, .NNN  every resource scrambled under its hashed name (frames .002 ...);
//                       visuals as plain part lists pointing at their scrambled parts
//   multilev.ini        per level: loading image | load-complete image | carried field
//   support files       math tables, fonts, panels, system pictures, hood meshes, quality.dat
//   netmode.ini         only for a networked game
//   lib/, README.txt    the shared libraries the target needs and how to start the game
#pragma once
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "distribution/multi_list.h"

namespace dist {

// The 32-bit hash of a resource path's bytes (h = h * 31 + byte, bytes signed, wrapping).
uint32_t path_hash(std::string_view path);
// Hashed name of a lower-cased full path: to_hex8 (hash) + ".dat"; "null_.wav" stays.
std::string resource_name(std::string_view path);

// The names given out in one compilation. A resource keeps the name of its hash unless
// another path holds it already: then the next free hash value is taken. The hexadecimal stem
// covers the frame files too. Plain names (list images, support files) take "NAME1.EXT",
// "NAME2.EXT", ... when another source holds the name.
class OutputNames {
 public:
  // Name of a resource path (lower-cased full path).
  std::string resource(const std::string& path);
  // Name for a file that keeps its own name where it can; `source` tells two files apart.
  std::string plain(std::string_view name, const std::string& source);
  // Reserves a fixed name of the folder (program, levels, support files).
  void reserve(std::string_view name);

 private:
  std::map<std::string, std::string> by_source_;
  std::set<std::string> taken_;  // lower case; hexadecimal names by their stem
};

// Files the compiler copies unchanged from the data folder.
inline constexpr std::string_view kSupportFiles[] = {
    "wait_.pcx",  "atan.bin",  "font.fnt",  "font8.fnt", "random.bin", "sinus.bin",
    "sinusbig.bin", "end_.pcx", "hood0a.x", "hood1a.x", "hood2a.x",  "hood3a.x",
    "hood4a.x",   "hood0b.x",  "hood1b.x",  "hood2b.x",  "hood3b.x",  "hood4b.x"};
inline constexpr std::string_view kProgramName = "zuvelexe";

struct CompileOptions {
  std::string output;                          // "" = base folder + "zuvelexe/"
  std::string program_file = "/proc/self/exe";  // the engine file to copy
  bool libraries = true;                       // fill lib/ with the libraries to ship
};

struct CompileReport {
  bool ok = false;            // level001.prj, the program and every other file were written
  bool aborted = false;       // the confirmation was answered with ABORT
  int levels = 0;             // projects compiled
  bool networked = false;
  std::vector<std::string> skipped;   // projects left out (brain errors, missing project)
  std::vector<std::string> warnings;  // media clips outside the base folder, libraries missing
  std::vector<std::string> failed;    // files that could not be written (or support files missing)
  std::string message;        // the text shown at the end
};

// Asks "Executable compilation. Please confirm:", then builds the output folder from the list
// and shows the outcome. Nothing is deleted when no entry is switched on.
CompileReport compile_multi_project(const MultiList& list, const CompileOptions& options = {});

}  // namespace dist
