// The program title, the fatal message, message boxes and notices, with the handlers the
// toolkit and the play loop install in place of the platform boxes.
#include "platform/messages.h"

#include "core/config.h"
#include "platform/platform.h"

namespace platform {
namespace {

// The program title and the box and notice handlers the toolkit and the play loop install.
struct MessageState {
  MessageHandler message_handler = nullptr;  // the GUI toolkit's box once installed
  NoticeHandlers notice;
  std::string title = core::kProductName;
  void reset() { *this = MessageState{}; }
};
MessageState g_messages;

}  // namespace

void set_program_title(const std::string& title) { g_messages.title = title; }

void fatal_message(const std::string& text) {
  std::string title = g_messages.title;
  title.resize(32, ' ');
  message_box(title, text + "\n", {" OK "});
}

void set_message_handler(MessageHandler handler) { g_messages.message_handler = handler; }

int message(const std::string& text, const char* button) {
  if (g_messages.message_handler) return g_messages.message_handler(text, {button});
  return message_box(core::kProductName, text, {button});
}

int question(const std::string& text, const char* first, const char* second) {
  if (g_messages.message_handler) return g_messages.message_handler(text, {first, second});
  return message_box(core::kProductName, text, {first, second});
}

void set_notice_handlers(const NoticeHandlers& handlers) { g_messages.notice = handlers; }
void notice(const char* text) {
  if (g_messages.notice.show) g_messages.notice.show(text);
}
void notice_remove() {
  if (g_messages.notice.remove) g_messages.notice.remove();
}

}  // namespace platform
