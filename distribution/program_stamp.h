// The stamp of the engine program file: the window title in a 32-byte blank-padded field and
// the lock-out byte. Both sit in one data record behind a marker, so the self-executable
// compiler patches a copy of the program file there and nowhere else (no code byte changes).
#pragma once
#include <string>
#include <string_view>

#include "core/config.h"

namespace dist {

constexpr int kTitleBytes = 32;
inline constexpr std::string_view kDefaultTitle = core::kProductName;

// The title as the program was stamped with it, trailing blanks removed.
std::string program_title();
// True in a stand-alone game's program: it plays its game and runs no tool.
bool program_locked();

// Patches the program file bytes of a copy: the title (cut at 32 characters, blank-padded)
// and the lock-out byte set. False when the stamp is not found exactly once.
bool stamp_program(std::string& bytes, std::string_view title, bool locked = true);

}  // namespace dist
