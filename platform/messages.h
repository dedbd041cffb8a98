// Messages to the person at the machine: the fatal start-up box, the engine's message box with
// its buttons, and status notices while a run prepares. Platform boxes until the GUI toolkit
// and the play loop install their own.
#pragma once
#include <string>
#include <vector>

namespace platform {

// Shows text in a platform message box titled with the program's title (standard error when
// headless).
void fatal_message(const std::string& text);
// The title of that box: the product name until the shell sets the program's own.
void set_program_title(const std::string& title);

// Message box of the engine with the given buttons (" OK "); 1-based answer. A platform box
// until the GUI toolkit installs its handler.
int message(const std::string& text, const char* button = " OK ");
// The same with two buttons (" YES ", " NO "): 1 for the first, 2 for the second.
int question(const std::string& text, const char* first, const char* second);
using MessageHandler = int (*)(const std::string& text, const std::vector<std::string>& buttons);
void set_message_handler(MessageHandler handler);  // nullptr: the platform box again

// Status notices shown while a run prepares ("Loading data, please wait..."); nothing until the
// play loop installs its handlers.
void notice(const char* text);
void notice_remove();
struct NoticeHandlers {
  void (*show)(const char* text) = nullptr;
  void (*remove)() = nullptr;
};
void set_notice_handlers(const NoticeHandlers& handlers);

}  // namespace platform
