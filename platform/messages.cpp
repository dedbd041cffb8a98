// The program title, the fatal message, message boxes and notices, with the handlers the
// toolkit and the play loop install in place of the platform boxes.
#include "platform/messages.h"

#include "core/config.h"
#include "platform/platform.h"

namespace platform {
namespace {

MessageHandler g_message_handler = nullptr;  // the GUI toolkit's box once installed
NoticeHandlers g_notice;
std::string g_title = core::kProductName;

}  // namespace

void set_program_title(const std::string& title) { g_title = title; }

void fatal_message(const std::string& text) {
  std::string title = g_title;
  title.resize(32, ' ');
  message_box(title, text + "\n", {" OK "});
}

void set_message_handler(MessageHandler handler) { g_message_handler = handler; }

int message(const std::string& text, const char* button) {
  if (g_message_handler) return g_message_handler(text, {button});
  return message_box(core::kProductName, text, {button});
}

int question(const std::string& text, const char* first, const char* second) {
  if (g_message_handler) return g_message_handler(text, {first, second});
  return message_box(core::kProductName, text, {first, second});
}

void set_notice_handlers(const NoticeHandlers& handlers) { g_notice = handlers; }
void notice(const char* text) {
  if (g_notice.show) g_notice.show(text);
}
void notice_remove() {
  if (g_notice.remove) g_notice.remove();
}

}  // namespace platform
