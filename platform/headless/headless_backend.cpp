// Headless backend: no window and no devices. Frames stay in the front buffer (screenshots read
// them there), input comes only from an input script, message boxes answer their first button,
// the clipboard is a text in memory.
#include <cstdio>

#include "platform/platform.h"

namespace platform {
namespace {

class HeadlessBackend final : public Backend {
 public:
  bool open(const Options&, std::string&) override { return true; }
  void close() override {}
  void present(const Surface&) override {}
  void present(const core::Surface32&) override {}
  void pump(InputState&) override {}
  void poll_joysticks(InputState&) override {}
  int message_box(const std::string&, const std::string& text,
                  const std::vector<std::string>&) override {
    std::string shown = text;
    for (char& c : shown)
      if (c == '|') c = '\n';
    std::fprintf(stderr, "%s\n", shown.c_str());
    return 1;
  }
  void show_cursor(bool) override {}
  void minimise() override {}
  void restore() override {}
  bool clipboard_get(std::string& text) override {
    text = clipboard_;
    return !clipboard_.empty();
  }
  void clipboard_set(const std::string& text) override { clipboard_ = text; }
  void set_mouse(int, int) override {}
  bool headless() const override { return true; }

 private:
  std::string clipboard_;  // the in-memory clipboard of headless runs
};

}  // namespace

Backend* make_headless_backend() { return new HeadlessBackend; }

}  // namespace platform
