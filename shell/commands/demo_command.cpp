// `zuvel demo [gallery]`: plays the demo race (or its gallery) from the base folder as
// `zuvel play` plays a project. Without a display the race is played headless for 600 ticks
// with its scripted lap and the last picture is written as a PNG, and the command says so.
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "core/files.h"
#include "brain/executor.h"
#include "shell/commands/commands.h"
#include "shell/session.h"
#include "core/config.h"

namespace shell {

int cmd_play(CommandContext& ctx);  // shell/engine.cpp

namespace {

namespace fs = std::filesystem;

constexpr int kHeadlessTicks = 600;  // 20 seconds of play: a lap of the scripted driver
constexpr const char* kScreenshotName = "zuvel-demo.png";

// Where the screenshot of a headless demo goes: beside the program when that folder can be
// written (build/ after a build), else in the base folder.
std::string screenshot_path(const std::string& base) {
  std::error_code ec;
  const fs::path program = fs::read_symlink("/proc/self/exe", ec);
  if (!ec && ::access(program.parent_path().c_str(), W_OK) == 0)
    return (program.parent_path() / kScreenshotName).string();
  return base + kScreenshotName;
}

}  // namespace

int cmd_demo(CommandContext& ctx) {
  const bool gallery = !ctx.args.empty() && ctx.args[0] == "gallery";
  if (ctx.args.size() > 1 || (!ctx.args.empty() && !gallery)) {
    std::fprintf(stderr, "usage: zuvel demo [gallery] [--window[=SCALE]] [--headless] [--ticks N]\n");
    return 2;
  }
  const std::string project = ctx.base + (gallery ? "projects/demo/gallery.prj" : "projects/demo/demo.prj");
  if (!core::file_exists(project)) {
    std::fprintf(stderr,
                 "zuvel: the demo is not in the base folder %s (projects/demo/ is made by the "
                 "build: run ./build.sh)\n",
                 ctx.base.c_str());
    return 1;
  }
  Session& s = session();
  if (core::config().headless) {
    if (s.ticks < 0) s.ticks = kHeadlessTicks;
    const bool scripted_lap = s.input_script.empty() && !gallery;
    if (scripted_lap) s.input_script = ctx.base + "projects/demo/lap.txt";
    if (s.screenshot.empty()) s.screenshot = screenshot_path(ctx.base);
    s.fast = true;
    std::printf("zuvel: no display: playing the %s headless for %d ticks%s; the last picture goes to %s\n",
                gallery ? "gallery" : "demo race", s.ticks, scripted_lap ? " with its scripted lap" : "",
                s.screenshot.c_str());
    std::fflush(stdout);
  }
  CommandContext play = ctx;
  play.args = {project};
  const int rc = cmd_play(play);
  if (rc == 0 && core::config().headless) std::printf("zuvel: done; look at %s\n", s.screenshot.c_str());
  if (rc == 0 && !gallery && brain::exit_choice() == 2)
    std::printf("zuvel: the race went on to level 2, the gallery: `zuvel demo gallery` plays it\n");
  return rc;
}

}  // namespace shell
