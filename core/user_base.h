// The user's base folder outside the build: made on first use from the built defaults and
// refreshed by later builds without touching a file the user changed or made.
//
// A build's base folder lists the files it ships in data/shipped.lst (size, content hash and
// path of each; folders end with '/'). The user's folder keeps the list of the build it was last
// refreshed from, so each file there tells whether it still holds what was shipped: such a file
// is replaced by the new build's, while a file the user changed or made is kept. A shipped file
// the user removed stays removed, except in data/: the engine's own files come back, as it
// cannot start without them.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace core {

inline constexpr const char* kShippedList = "data/shipped.lst";

// 64-bit FNV-1a of the bytes: tells a file the user changed from the one shipped.
uint64_t content_hash(std::string_view bytes);

// Writes base + kShippedList for the files and folders (paths relative to base, folders ending
// with '/') that a build put there; false after the reason in error.
bool write_shipped_list(const std::string& base, const std::vector<std::string>& paths,
                        std::string& error);

// "$XDG_DATA_HOME/zuvel/", or "~/.local/share/zuvel/" when XDG_DATA_HOME is unset or not an
// absolute path; "" when there is no home folder either.
std::string user_base_folder();

// Makes or refreshes the folder user (ending with '/') from the build's folder shipped. Safe
// when several engines start at once: one refreshes while the others wait for it. Notes gets
// one line per thing worth saying (the folder made or refreshed, each file of the user's kept,
// each shipped file that stays removed); nothing when user is up to date. False after the
// reason in error; files already refreshed are whole, and the next start goes on from there.
bool refresh_user_base(const std::string& shipped, const std::string& user,
                       std::vector<std::string>& notes, std::string& error);

}  // namespace core
