// Running a tool's run mode on a copy of the generated base folder, headless through an input
// script, and comparing the screenshots its script wrote with their golden pictures.
#pragma once
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/display.h"
#include "formats/palette.h"
#include "project/aspect3d.h"
#include "renderer/renderer.h"
#include "tests/shell/program.h"
#include "tests/support/golden.h"

namespace tool_run {

namespace fs = std::filesystem;

// The script with every pump count 100 later: the dispatcher's own waits come first.
inline std::string later(const std::string& script) {
  std::string out;
  size_t at = 0;
  while (at < script.size()) {
    size_t end = script.find('\n', at);
    if (end == std::string::npos) end = script.size();
    const std::string line = script.substr(at, end - at);
    const size_t blank = line.find(' ');
    out += std::to_string(std::stoi(line.substr(0, blank)) + 100) + line.substr(blank) + "\n";
    at = end + 1;
  }
  return out;
}

using testing_support::read_file;

inline int32_t word_at(const std::string& bytes, size_t at) {
  int32_t v = 0;
  if (at + 4 <= bytes.size()) std::memcpy(&v, bytes.data() + at, 4);
  return v;
}

// A 2 x 2 picture, one colour a quarter (top-left, top-right, bottom-left, bottom-right). Shown
// in the texture view it covers (165, 0)-(475, 259), split at (320, 130).
constexpr uint32_t kQuarters[4] = {0xC82878, 0x10C840, 0x3060F8, 0xF8E800};
// Quarter q as the texture view shows it, widened back to 0xRRGGBB.
inline uint32_t screen_quarter(int q) {
  return formats::widen(renderer::pixel565(0xFF000000 | kQuarters[q], 0, 0, false)) & 0xFFFFFF;
}
inline void write_quarters_bmp(const fs::path& path) {
  const std::vector<uint8_t> bmp = project::encode_bmp24(2, 2, kQuarters);
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bmp.data()), long(bmp.size()));
}

class ToolRun : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = testing_support::scratch_folder("zuvel-tool-");
    fs::copy(ZUVEL_TEST_BASE, dir_ / "base", fs::copy_options::recursive);
  }
  void TearDown() override { fs::remove_all(dir_); }
  // Run mode `mode` on the default project; the script's pump counts start after the waits.
  testing_support::Result run(int mode, const std::string& script) {
    std::ofstream(dir_ / "input.txt") << "1 button left up\n1 button right up\n" << later(script);
    return testing_support::run_in(dir_, "run-mode " + std::to_string(mode) +
                                             " base/projects/myprj/default.prj --base base "
                                             "--headless --input-script input.txt");
  }
  std::string col() const { return read_file(dir_ / "base/projects/myprj/default.col"); }
  // The screenshot NAME.png the script wrote against tests/tools/golden/NAME.png.
  std::string compare(const std::string& name) const {
    return test_support::compare_screenshot((dir_ / (name + ".png")).string(), name, "tests/tools/golden/");
  }
  fs::path dir_;
};

}  // namespace tool_run
