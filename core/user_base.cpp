// The user's base folder: the list of shipped files, the folder's place under XDG_DATA_HOME and
// its refresh from a build's base folder under an install lock.
#include "core/user_base.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>

#include "core/files.h"

namespace core {
namespace {

namespace fs = std::filesystem;

// Updates a per-user copy of the engine's files by comparing three things: what the user's stored
// list says was shipped last time, what the new build's list says and what is on the disk.
// write_shipped_list makes the build's list and refresh_user_base reads it back through
// parse_list, so both must agree on the line format. Both sides also depend on content_hash: if it
// changed, files the user never touched would look changed and be kept. The new list is stored
// last, under the lock, and so marks a finished refresh.
constexpr const char* kListHeader =
    "; The engine's own files as a build ships them: size, content hash, path (folders end with /)";
// Relative to the user folder. refresh_user_base makes temp/ before locking, because O_CREAT makes
// the file but not its folder.
constexpr const char* kInstallLock = "temp/install.lock";

struct Entry {
  int64_t size = -1;  // -1: a folder
  uint64_t hash = 0;
  bool operator==(const Entry&) const = default;
};

// Entries in list order (the order they are made in) and by path.
struct ShippedList {
  std::vector<std::pair<std::string, Entry>> entries;
  std::map<std::string, Entry> by_path;
};

// Lines that do not fit the format are skipped without a report. The empty text of a missing old
// list therefore gives an empty list, which refresh_user_base relies on.
ShippedList parse_list(std::string_view text) {
  ShippedList list;
  TextLines lines(text);
  for (std::string_view l; lines.next(l);) {
    if (l.empty() || l[0] == ';') continue;
    Entry e;
    std::string path;
    if (l.back() == '/') {
      path = l;
    } else {
      // sscanf needs a terminating zero, which a string_view does not promise.
      const std::string line(l);
      int64_t size = 0;
      uint64_t hash = 0;
      int used = 0;
      // %n stores where the path starts and is not counted in the result, hence the test for two
      // numbers. For "12 00000000000000ff data/a b.txt" used is 20, and the rest is the path,
      // inner blanks included.
      if (std::sscanf(line.c_str(), "%" SCNd64 " %" SCNx64 " %n", &size, &hash, &used) < 2 || used <= 0 ||
          size_t(used) >= line.size() || size < 0)
        continue;
      e = {size, hash};
      path = line.substr(size_t(used));
    }
    // A list names only paths inside the folder.
    if (path[0] == '/' || path.find("..") != std::string::npos) continue;
    // The first line for a path wins; a repeated one is dropped from both containers, which keeps
    // them in step.
    if (list.by_path.emplace(path, e).second) list.entries.emplace_back(path, e);
  }
  return list;
}

bool in_data(const std::string& path) { return path.rfind("data/", 0) == 0; }

Entry entry_of(std::string_view bytes) { return {int64_t(bytes.size()), content_hash(bytes)}; }

// An empty name stays empty, as a slash alone would mean the root folder.
std::string with_slash(std::string s) {
  if (!s.empty() && s.back() != '/') s += '/';
  return s;
}

// Holds the install lock of a user folder for its lifetime (flock: released when the process
// ends, however it ends).
class InstallLock {
 public:
  // Waits until the other holder lets go; a signal only restarts the wait. When open fails fd() is
  // negative and the caller must test it. O_CLOEXEC keeps a started program from inheriting the
  // descriptor and with it the lock.
  explicit InstallLock(const std::string& path)
      : fd_(::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644)) {
    if (fd_ >= 0) {
      while (flock(fd_, LOCK_EX) != 0 && errno == EINTR) {
      }
    }
  }
  ~InstallLock() {
    // Closing releases the lock; the lock file itself stays for the next start.
    if (fd_ >= 0) ::close(fd_);
  }
  // A copy would close the same descriptor twice and release the lock early.
  InstallLock(const InstallLock&) = delete;
  InstallLock& operator=(const InstallLock&) = delete;
  int fd() const { return fd_; }

 private:
  int fd_;
};

}  // namespace

uint64_t content_hash(std::string_view bytes) {
  uint64_t h = 14695981039346656037ull;
  // The unsigned char keeps bytes from 0x80 up from being sign-extended, and the product wraps at
  // 64 bits.
  for (unsigned char c : bytes) h = (h ^ c) * 1099511628211ull;
  return h;
}

bool write_shipped_list(const std::string& base, const std::vector<std::string>& paths,
                        std::string& error) {
  const std::string folder = with_slash(base);
  std::string text = std::string(kListHeader) + "\r\n";
  for (const std::string& p : paths) {
    if (p.empty()) continue;
    if (p.back() == '/') {
      text += p + "\r\n";
      continue;
    }
    std::string bytes;
    if (!read_whole(folder + p, bytes)) {
      error = "cannot read " + folder + p;
      return false;
    }
    // Holds the size and hash only: at most 20 digits, a blank, 16 hex digits, a blank and the
    // zero, 39 bytes. The path is added to text directly, so its length does not matter here.
    char line[64];
    std::snprintf(line, sizeof line, "%zu %016" PRIx64 " ", bytes.size(), content_hash(bytes));
    text += line + p + "\r\n";
  }
  if (!write_whole(folder + kShippedList, text.data(), text.size())) {
    error = "cannot write " + folder + kShippedList + ": " + last_write_error();
    return false;
  }
  return true;
}

std::string user_base_folder() {
  const char* xdg = std::getenv("XDG_DATA_HOME");
  if (xdg && xdg[0] == '/') return with_slash(xdg) + "zuvel/";
  std::string home;
  if (const char* h = std::getenv("HOME"); h && h[0] == '/') {
    home = h;
  } else {
    // The strings of pw point into buf, so the home folder is copied out before buf goes away.
    std::vector<char> buf(16384);
    passwd pw{};
    passwd* found = nullptr;
    if (getpwuid_r(getuid(), &pw, buf.data(), buf.size(), &found) == 0 && found && found->pw_dir &&
        found->pw_dir[0] == '/')
      home = found->pw_dir;
  }
  if (home.empty()) return "";
  return with_slash(home) + ".local/share/zuvel/";
}

bool refresh_user_base(const std::string& shipped_folder, const std::string& user_folder,
                       std::vector<std::string>& notes, std::string& error) {
  const std::string shipped = with_slash(shipped_folder), user = with_slash(user_folder);
  std::string new_text;
  if (!read_whole(shipped + kShippedList, new_text)) {
    error = "the built defaults " + shipped + " have no " + kShippedList + " (run the build again)";
    return false;
  }
  std::error_code ec;
  fs::create_directories(user + "temp", ec);
  if (ec) {
    error = "cannot make the user base folder " + user + ": " + ec.message();
    return false;
  }
  // Taken before the old list is read, so an engine that waited here sees the list the first one
  // wrote and can return early.
  const InstallLock lock(user + kInstallLock);
  if (lock.fd() < 0) {
    error = "cannot lock the user base folder " + user + ": " + std::strerror(errno);
    return false;
  }

  // Up to date: the same list as the build's, and none of the engine's own files missing.
  std::string old_text;
  const bool had_list = read_whole(user + kShippedList, old_text);
  const ShippedList now = parse_list(new_text);
  if (had_list && old_text == new_text) {
    bool whole = true;
    // symlink_status does not follow links, so a dangling link still counts as present. Only data/
    // is checked, because a file missing elsewhere was removed by the user and must not force a
    // refresh.
    for (const auto& [path, e] : now.entries)
      if (in_data(path) && !fs::exists(fs::symlink_status(user + path, ec))) whole = false;
    if (whole) return true;
  }
  const ShippedList before = parse_list(old_text);
  // Only chooses the wording of the first note.
  const bool fresh = !had_list && !fs::exists(user + "data", ec);

  int copied = 0;
  for (const auto& [path, e] : now.entries) {
    const std::string target = user + path;
    const bool shipped_before = before.by_path.count(path) != 0;
    const bool present = fs::exists(fs::symlink_status(target, ec));
    if (e.size < 0) {  // a folder
      if (!present && (!shipped_before || in_data(path))) fs::create_directories(target, ec);
      continue;
    }
    if (present) {
      std::string bytes;
      const bool readable = read_whole(target, bytes);
      // Also catches files replaced by a refresh that broke off: the old list still stands then,
      // and without this test they would pass for files the user changed.
      if (readable && entry_of(bytes) == e) continue;  // already this build's
      const auto old = before.by_path.find(path);
      if (readable && old != before.by_path.end() && entry_of(bytes) == old->second) {
        // still as shipped last time: the new build's file takes its place
      } else {
        notes.push_back("kept " + target + ": " +
                        (shipped_before ? "you changed it (this build ships another)"
                                        : "your own file (this build ships one of that name)"));
        continue;
      }
    } else if (shipped_before && !in_data(path)) {
      notes.push_back(target + ": you removed it; it stays removed");
      continue;
    }
    std::string bytes;
    if (!read_whole(shipped + path, bytes)) {
      error = "cannot read the built default " + shipped + path;
      return false;
    }
    const fs::path folder = fs::path(target).parent_path();
    fs::create_directories(folder, ec);
    if (!fs::is_directory(folder, ec)) {  // a file of the user's where a folder would be
      // Climbs to the nearest path that exists. With a plain file "maps" and a shipped
      // "maps/a/b.txt", it goes from maps/a to maps and names that.
      fs::path in_the_way = folder;
      while (!fs::exists(fs::symlink_status(in_the_way, ec)) && in_the_way.has_relative_path())
        in_the_way = in_the_way.parent_path();
      const std::string note = "kept " + in_the_way.string() + ": your own file (this build ships a folder there)";
      // Neighbouring files blocked by the same obstacle give one note.
      if (notes.empty() || notes.back() != note) notes.push_back(note);
      continue;
    }
    // The list below is written only after every file is on the disk (syncfs), so each file
    // need not wait for the disk by itself.
    if (!write_whole(target, bytes.data(), bytes.size(), Flush::to_system)) {
      error = "cannot write " + target + ": " + last_write_error();
      return false;
    }
    ++copied;
  }
  ::syncfs(lock.fd());
  // Any failure above leaves the old list in place, so the next start compares again.
  if (!write_whole(user + kShippedList, new_text.data(), new_text.size())) {
    error = "cannot write " + user + kShippedList + ": " + last_write_error();
    return false;
  }
  notes.insert(notes.begin(),
               fresh ? "made the user base folder " + user + " from the built defaults " + shipped
                     : "refreshed the user base folder " + user + " from the built defaults " + shipped +
                           ": " + std::to_string(copied) + " file" + (copied == 1 ? "" : "s") + " updated");
  return true;
}

}  // namespace core
