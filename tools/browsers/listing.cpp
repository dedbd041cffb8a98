// What the file browsers share: folder listings as entries, folder paths, leaving a screen and
// erasing a file together with its frames or collision file.
#include <filesystem>
#include <system_error>

#include "core/files.h"
#include "core/strings.h"
#include "overlay/canvas.h"
#include "tools/browsers/browser.h"
#include "tools/browsers/browser_internal.h"
#include "tools/gui.h"

namespace tools {
namespace browser_detail {

std::vector<Entry> list_entries(const std::string& folder, std::string_view pattern) {
  std::vector<Entry> out;
  const int n = core::list_folder(folder, pattern);
  out.reserve(size_t(n));
  constexpr std::string_view kDir = "(dir) ";
  for (int i = 1; i <= n; ++i) {
    const std::string_view record = core::item(i);
    const size_t bar = record.rfind('|');
    Entry e;
    e.name = std::string(record.substr(0, bar));
    e.size = bar == std::string_view::npos ? "0" : std::string(record.substr(bar + 1));
    if (e.name.compare(0, kDir.size(), kDir) == 0) {
      e.folder = true;
      e.name.erase(0, kDir.size());
    }
    out.push_back(std::move(e));
  }
  return out;
}

std::string as_folder(std::string_view path) {
  std::string f(path);
  for (char& c : f)
    if (c == '\\') c = '/';
  if (!f.empty() && f.back() != '/') f += '/';
  return f;
}

std::string parent_folder(const std::string& folder) {
  if (folder == "/") return folder;
  std::string f = folder;
  if (!f.empty() && f.back() == '/') f.pop_back();
  const size_t slash = f.rfind('/');
  const std::string last = slash == std::string::npos ? f : f.substr(slash + 1);
  if (last.empty() || last == "." || last == "..") return as_folder(f) + "../";
  return slash == std::string::npos ? std::string("./") : f.substr(0, slash + 1);
}

void settle_input() {
  flush();
  wait_release();
}

void leave_screen() {
  overlay::canvas_clear();
  clear_buttons();
  forget_window();
  wait_release();
  flush();
}

std::string without_extension(std::string_view name) {
  const size_t dot = name.rfind('.');
  return std::string(dot == std::string_view::npos ? name : name.substr(0, dot));
}

bool ask_and_erase(const std::string& folder, const std::string& name) {
  const int answer =
      message_box("Do you really want to PERMANENTLY ERASE " + name + "?", " NO! ", " YES ");
  if (answer != 2) return false;
  return erase_with_companions(folder + name);
}

}  // namespace browser_detail

namespace {

bool three_digits(std::string_view s) {
  return s.size() == 3 && std::isdigit(uint8_t(s[0])) && std::isdigit(uint8_t(s[1])) &&
         std::isdigit(uint8_t(s[2]));
}

std::string lower(std::string_view s) { return core::ascii_lower(s); }

}  // namespace

// The file and its companions are found among the names on disk in the file's own folder, so
// a shown name in another case erases that file and nothing outside the folder is reached.
bool erase_with_companions(const std::string& path) {
  namespace fs = std::filesystem;
  const std::string folder = std::string(core::folder_part(path));
  const std::string name = lower(core::name_part(path));
  if (name.empty() || name == "." || name == "..") return false;
  const std::string stem = browser_detail::without_extension(name);
  const std::string ext = name.size() > stem.size() ? name.substr(stem.size() + 1) : "";

  // The file itself unless its extension is a frame number other than a 3DS file's.
  const bool numbered = three_digits(ext);
  const int first = numbered ? std::stoi(ext) : 2;
  const bool project = ext == "prj";

  const std::string dir = core::resolve_path(folder.empty() ? "./" : folder);
  std::error_code ec;
  bool gone = true;
  std::vector<fs::path> doomed;
  for (const fs::directory_entry& d : fs::directory_iterator(dir, ec)) {
    if (!d.is_regular_file(ec) && !d.is_symlink(ec)) continue;
    const std::string on_disk = d.path().filename().string();
    const std::string l = lower(on_disk);
    if (l == name) {
      doomed.push_back(d.path());
      continue;
    }
    const std::string s = browser_detail::without_extension(l);
    if (s != stem || l.size() <= s.size()) continue;
    const std::string e = l.substr(s.size() + 1);
    if (project ? e == "col" : (three_digits(e) && std::stoi(e) >= first)) doomed.push_back(d.path());
  }
  for (const fs::path& p : doomed) {
    fs::remove(p, ec);
    if (ec && lower(p.filename().string()) == name) gone = false;
  }
  return gone && core::file_exists(path) == 0;
}

}  // namespace tools
