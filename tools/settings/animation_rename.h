// Animation rename: an animation (NAME.pcx with its frames NAME.002, NAME.003, ...) renamed
// as a whole, and a numbered list of images (name001.pcx, name002.pcx, ...) made into one.
#pragma once
#include <string>

namespace tools {

// Run mode 9: the menu "Rename Animation|Rename .PCX List To Animation" until Escape.
void run_animation_rename();

// Renames `from` to `to` with rename(2). Refused (false, *why set) when `from` is missing or
// both names are the same file (also by case); an existing target is replaced.
bool rename_one(const std::string& from, const std::string& to, std::string* why);

// Renames the animation whose first frame is `first` (a .pcx path) to `new_base` + ".pcx" in
// the same folder, then its frames ".002", ".003", ... until one is missing, stopping at the
// first failure. Answers the number of files renamed; *why says why it stopped early.
int rename_animation(const std::string& first, const std::string& new_base, std::string* why);

}  // namespace tools
