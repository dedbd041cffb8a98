// Renaming an animation with its frames, and making one animation of a numbered image list.
#include "tools/settings/animation_rename.h"

#include <cstdio>
#include <cstring>
#include <cerrno>
#include <filesystem>
#include <string_view>

#include "core/files.h"
#include "core/strings.h"
#include "platform/platform.h"
#include "project/settings.h"
#include "tools/browsers/browser.h"
#include "tools/gui.h"

namespace tools {
namespace {

namespace fs = std::filesystem;

using core::three_digits;

// Renames image files on disk so that they form an animation under a new name: NAME.pcx followed
// by NAME.002, NAME.003 and so on. The menu loop offers two ways in, one starting from an existing
// animation and one from a numbered list of .pcx images. Both let the user pick a file, ask before
// replacing an existing first image, and report how many files were renamed. The renaming itself
// goes through rename_one(), and a series stops at its first failure, with the files already
// renamed keeping their new names.
std::string without_pcx(const std::string& path) {
  if (path.size() >= 4 && core::compare_nocase(path.substr(path.size() - 4), ".pcx") == 0)
    return path.substr(0, path.size() - 4);
  return path;
}

bool same_file(const std::string& a, const std::string& b) {
  // The names are compared without regard to case first; the file system is asked next, which also
  // catches two different paths or links to one file. An error, such as a missing target, counts
  // as not the same.
  std::error_code ec;
  if (core::compare_nocase(a, b) == 0) return true;
  return fs::equivalent(a, b, ec) && !ec;
}

// The overwrite question; true to go on.
bool may_overwrite(const std::string& target) {
  if (!core::file_exists(target)) return true;
  const std::string name(core::name_part(target));
  // YES is the second button, so any answer other than 2 keeps the existing file.
  return message_box("WARNING! An animation named '" + name + "' already exists!|Do you want to overwrite it?",
                     " NO ", " YES ") == 2;
}

void report_count(int count, const std::string& why) {
  std::string text = std::to_string(count) + " files renamed.";
  if (!why.empty()) text += "|" + why;
  message_box(text, " OK ", "");
}

void rename_animation_item() {
  core::Str& last = project::browser_path(project::paths::images);
  const std::string first = list_browser(last.view(), "*.pcx");
  if (first.empty()) return;
  // Remembers the folder in the project's browser path, so the next browse for images starts
  // there.
  core::assign(last, core::folder_part(first).view());
  const std::string old_name = without_pcx(std::string(core::name_part(first).view()));
  std::string answer = input(400, old_name, "Please, type the new name");
  answer = std::string(core::trim(answer).view());
  if (answer.empty()) return;
  // The answer is appended to the folder of the picked file, so a separator in it would move the
  // animation elsewhere.
  if (answer.find('/') != std::string::npos || answer.find('\\') != std::string::npos) {
    message_box("The new name must not name a folder.", " OK ", "");
    return;
  }
  const std::string target = std::string(core::folder_part(first).view()) + answer + ".pcx";
  // When both names are one file the overwrite question makes no sense; rename_one() then refuses
  // and supplies the reason for the report.
  if (!same_file(first, target) && !may_overwrite(target)) return;
  std::string why;
  const int count = rename_animation(first, answer, &why);
  report_count(count, why);
}

// name + d digits + ".pcx" -> base and d; false when the name does not end in 1..3 digits.
bool list_name(const std::string& path, std::string& base, int& digits) {
  const std::string stem = without_pcx(path);
  // An unchanged length means there was no .pcx ending to cut off.
  if (stem.size() == path.size()) return false;
  digits = 0;
  // Walks back over at most three digits: "shot12" gives base "shot" and 2 digits, "shot0012"
  // gives base "shot0" and 3.
  size_t i = stem.size();
  while (i > 0 && digits < 3 && stem[i - 1] >= '0' && stem[i - 1] <= '9') --i, ++digits;
  if (digits == 0) return false;
  base = stem.substr(0, i);
  return true;
}

void rename_list_item() {
  core::Str& last = project::browser_path(project::paths::images);
  const std::string first = list_browser(last.view(), "*.pcx");
  if (first.empty()) return;
  core::assign(last, core::folder_part(first).view());
  std::string base;
  int d = 0;
  if (!list_name(first, base, d)) {
    message_box("The .pcx list must be in the form|nameXXX.pcx (or nameXX.pcx or nameX.pcx)|"
                "where 'name' is any custom name and 'XXX' is the frame number.|"
                "Also, the list must start with '001' and not '000'",
                " OK ", "");
    return;
  }
  const std::string stem = without_pcx(first);
  // A file fire1.pcx beside fire1.002 is already the first frame of an animation, although its
  // name ends in a digit like a list image.
  if (core::file_exists(stem + ".002")) {
    message_box("Error, '" + std::string(core::name_part(stem).view()) +
                    ".pcx' is the first frame of an animation, |not an image of a list!",
                " OK ", "");
    return;
  }
  // Cuts the three-digit number to the width found in the picked name: with d = 2, number 7
  // becomes "007" and then "07".
  auto numbered = [&](int n) { return base + three_digits(n).substr(size_t(3 - d)) + ".pcx"; };
  const std::string target = base + ".pcx";
  // The picked image only supplies the base and the digit width; the series starts at number 1
  // whichever image was picked.
  if (!core::file_exists(numbered(1))) {
    message_box("The .pcx list must be in the form|nameXXX.pcx (or nameXX.pcx or nameX.pcx)|"
                "where 'name' is any custom name and 'XXX' is the frame number.|"
                "Also, the list must start with '001' and not '000'",
                " OK ", "");
    return;
  }
  if (!may_overwrite(target)) return;
  std::string why;
  int count = 0;
  // Image 1 becomes the plain .pcx name, because the first frame of an animation carries no
  // number. The others follow only if this worked: name002.pcx becomes name.002, up to the first
  // gap.
  if (rename_one(numbered(1), target, &why)) {
    ++count;
    for (int n = 2; n <= 999 && core::file_exists(numbered(n)); ++n) {
      if (!rename_one(numbered(n), base + "." + three_digits(n), &why)) break;
      ++count;
    }
  }
  report_count(count, why);
}

}  // namespace

bool rename_one(const std::string& from, const std::string& to, std::string* why) {
  const std::string source = core::resolve_path(from);
  const std::string target = core::resolve_path_for_write(to);
  if (!core::file_exists(source)) {
    if (why) *why = "'" + from + "' is missing.";
    return false;
  }
  // Checked before the call because rename(2) on two links to one file succeeds without doing
  // anything, and the file would be counted as renamed.
  if (same_file(source, target)) {
    if (why) *why = "'" + std::string(core::name_part(to).view()) + "' is the file itself: nothing was renamed.";
    return false;
  }
  if (std::rename(source.c_str(), target.c_str()) != 0) {
    if (why) *why = "'" + from + "' could not be renamed: " + std::strerror(errno) + ".";
    return false;
  }
  return true;
}

int rename_animation(const std::string& first, const std::string& new_base, std::string* why) {
  const std::string folder(core::folder_part(first).view());
  const std::string old_stem = without_pcx(first);
  const std::string new_stem = folder + new_base;
  // The first file goes first: if it is refused, the numbered frames stay untouched and the count
  // is 0.
  if (!rename_one(first, new_stem + ".pcx", why)) return 0;
  int count = 1;
  for (int n = 2; n <= 999; ++n) {
    const std::string from = old_stem + "." + three_digits(n);
    // A missing frame is the normal end and leaves *why as it was; a failed rename sets it.
    // BOOM.pcx with .002 and .003 but no .004 answers 3.
    if (!core::file_exists(from)) break;
    if (!rename_one(from, new_stem + "." + three_digits(n), why)) break;
    ++count;
  }
  return count;
}

void run_animation_rename() {
  for (;;) {
    const int item = menu("Rename Animation|Rename .PCX List To Animation");
    if (item == 0) break;
    if (item == 1) rename_animation_item();
    if (item == 2) rename_list_item();
    // Without this exit the menu would come round again even when the platform reports that
    // waiting has no use.
    if (platform::waiting_is_futile()) break;
  }
}

}  // namespace tools
