// The engine's own boxes through the toolkit in a headless `zuvel play`: the compile-error box
// and the exit choice go to standard error and answer OK, and scripted keys stay for the run.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "tests/support/scratch.h"

namespace fs = std::filesystem;

namespace {

std::string camera_line(const std::string& name) {
  std::string line = name + "|./cameras/default_.03d|./sounds/null_.wav|-|0";
  for (int f = 6; f <= 32; ++f) line += "|0";
  line += "|1|0||0|0/0/639/479/1/0&0/60|1|4096/2/50/0/0|0||1000|1000|1000|0|0|0|0|0|0";
  return line;
}

TEST(GuiEngine, HeadlessCompileErrorBoxPrintsAndAnswersOk) {
  const fs::path dir = testing_support::scratch_folder("zuvel-gui-play-");
  fs::copy(ZUVEL_TEST_BASE, dir / "base", fs::copy_options::recursive);
  // Element 0 fails to compile; element 1 ends the run when Esc is typed.
  const std::string project = ";test\r\n2\r\n" + camera_line("Car") + "\r\n" + camera_line("Judge") +
                              "\r\n|1|\r\n@0\r\nvar x\r\nx = spedd + 1\r\n@1\r\nvar n\r\nn = n + 1\r\n";
  std::ofstream(dir / "test.prj", std::ios::binary) << project;
  std::ofstream(dir / "input.txt") << "80 key 1 down\n90 key 1 up\n";
  const std::string cmd = "cd '" + dir.string() + "' && '" ZUVEL_PROGRAM
                          "' play test.prj --base base --headless --fast --input-script input.txt 2>&1";
  std::string out;
  FILE* f = popen(cmd.c_str(), "r");
  ASSERT_NE(f, nullptr);
  char buf[512];
  while (size_t n = fread(buf, 1, sizeof buf, f)) out.append(buf, n);
  const int status = pclose(f);
  // The run goes on with what compiled; the command line hears of the failed brain.
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << out;
  EXPECT_NE(out.find("'Car' brain ERROR!\nx = spedd + 1 (2)\nUnknown symbol 'spedd'!"), std::string::npos)
      << out;
}

}  // namespace
