// The file layer on POSIX calls: file slots with small buffers, the current read and
// write file, the overlay text cursor, whole-file operations, path helpers and folder listings.
// All paths pass through resolve_path (case-insensitive fallback, ARCHITECTURE.md).
#include "core/files.h"

#include "core/config.h"

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <stdlib.h>
#include <linux/openat2.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace core {
namespace {

// ---- Path resolution ---------------------------------------------------------------------------

bool exists_exact(const std::string& p) {
  // lstat looks at the entry itself, so a symbolic link counts as existing even when its target
  // does not.
  struct stat st;
  return lstat(p.c_str(), &st) == 0;
}

// Only A-Z change ('A' 65 becomes 'a' 97). The result does not depend on the locale, and bytes
// above 127 compare exactly.
inline unsigned char lower(unsigned char c) { return (c >= 'A' && c <= 'Z') ? c + 32 : c; }

bool same_nocase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (lower(static_cast<unsigned char>(a[i])) != lower(static_cast<unsigned char>(b[i])))
      return false;
  return true;
}

// The entry of folder (a path ending in '/' or empty for the current folder) whose name equals
// name without regard to case; the first in byte order when several do. Empty when none.
std::string match_in_folder(const std::string& folder, std::string_view name) {
  DIR* d = opendir(folder.empty() ? "." : folder.c_str());
  if (!d) return {};
  std::string best;
  while (dirent* e = readdir(d)) {
    const std::string_view n = e->d_name;
    if (n == "." || n == "..") continue;
    // n points into the directory entry, which the next readdir may overwrite, so the best name is
    // kept as a copy. Taking the smallest name makes the choice independent of the order readdir
    // returns.
    if (same_nocase(n, name) && (best.empty() || n < best)) best = std::string(n);
  }
  closedir(d);
  return best;
}

std::string with_slashes(std::string_view path) {
  std::string p(path);
  std::replace(p.begin(), p.end(), '\\', '/');
  return p;
}

// Resolves every component; when one cannot be found, the rest is appended as written.
std::string resolve_components(const std::string& p) {
  // out grows into the real path while i and j walk the components of p. For "/Data/Maps/a.txt" on
  // a disk holding "/data/maps", out becomes "/", "/data/", "/data/maps/", and each lookup happens
  // in the folder resolved just before. Empty components keep their slash, so "a//b" stays as it
  // is.
  std::string out;
  size_t i = 0;
  if (!p.empty() && p[0] == '/') {
    out = "/";
    i = 1;
  }
  bool missing = false;
  while (i <= p.size()) {
    size_t j = p.find('/', i);
    if (j == std::string::npos) j = p.size();
    const std::string_view comp(p.data() + i, j - i);
    const bool last = j == p.size();
    if (!comp.empty()) {
      if (missing || comp == "." || comp == ".." || exists_exact(out + std::string(comp))) {
        out += comp;
      } else {
        const std::string m = match_in_folder(out, comp);
        if (m.empty()) {
          // Below a missing folder nothing can be found, so this flag stops further lookups and
          // the remaining components are copied unchanged.
          missing = true;
          out += comp;
        } else {
          out += m;
        }
      }
    }
    if (!last) out += '/';
    i = j + 1;
  }
  return out;
}

// ---- File slots ------------------------------------------------------------------------------

constexpr int kBuffer = 4096;

struct Slot {
  int fd = -1;       // read slots
  SafeSave save;     // write slots
  bool writing = false;
  int pos = 0;  // read: next byte in buf; write: bytes waiting in buf
  int len = 0;  // read: bytes in buf
  char buf[kBuffer];
};

bool valid(int slot) { return slot >= 0 && slot < kFileSlots; }

void flush(Slot& s) {
  if (s.writing && s.pos > 0) s.save.write(s.buf, size_t(s.pos));
  s.pos = 0;
}

void slot_write(Slot& s, const char* p, size_t n) {
  if (n >= size_t(kBuffer)) {
    flush(s);
    s.save.write(p, n);
    return;
  }
  if (size_t(s.pos) + n > size_t(kBuffer)) flush(s);
  if (n) std::memcpy(s.buf + s.pos, p, n);
  s.pos += int(n);
}

// Next byte of a read slot, or -1 at the end.
int slot_getc(Slot& s) {
  if (s.pos >= s.len) {
    ssize_t r;
    do r = ::read(s.fd, s.buf, kBuffer);
    while (r < 0 && errno == EINTR);
    if (r <= 0) return -1;
    s.len = int(r);
    s.pos = 0;
  }
  // The cast keeps byte 0xFF at 255, so it cannot be mistaken for the -1 that marks the end.
  return static_cast<unsigned char>(s.buf[s.pos++]);
}

// The file layer's state: the slots with the read and write slot selected, the end and cut
// flags of the last read, the overlay font and text cursor, the last write error, and the paths
// already reported as refused with the reporter the shell installs, the ReadAnywhere scopes alive
// and the last safe-save temporary's number. reset() closes every slot (an unfinished write is
// abandoned, its old file kept) and keeps the font, the reporter, the scopes and the number.
struct FileState {
  Slot slots[kFileSlots];
  int read = -1;   // current read slot or -1
  int write = -1;  // current write slot or -1
  int end_flag = 0;
  bool line_cut = false;
  OverlayFont font;
  int cursor_x = 0, cursor_y = 0;
  std::string write_error;
  FileReporter file_reporter = nullptr;
  std::vector<std::string> reported_files;
  int read_anywhere = 0;          // ReadAnywhere scopes alive
  unsigned temporary_number = 0;  // of the last safe-save temporary, so names never repeat
  void reset() {
    for (Slot& s : slots) {
      if (s.fd >= 0) ::close(s.fd);
      s.save.abandon();
      s.fd = -1;
      s.writing = false;
      s.pos = s.len = 0;
    }
    read = write = -1;
    end_flag = 0;
    line_cut = false;
    cursor_x = cursor_y = 0;
    write_error.clear();
    reported_files.clear();
  }
};
FileState g_files;

// Says once per path why a file was not read.
void refuse_file(const std::string& path, const char* why) {
  if (std::find(g_files.reported_files.begin(), g_files.reported_files.end(), path) != g_files.reported_files.end()) return;
  g_files.reported_files.push_back(path);
  const std::string text = "The file " + path + " " + why + ": it was not read";
  if (g_files.file_reporter) g_files.file_reporter(text);
  else std::fprintf(stderr, "zuvel: %s\n", text.c_str());
}

// Opens a plain file for reading; -1 when it cannot be. The open does not wait on a named pipe
// or a device; anything but a plain file is closed again at once.
int open_file_read(std::string_view path) {
  if (path.empty()) return -1;
  const std::string p = resolve_path(path);
  const int fd = ::open(p.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return -1;
  struct stat st;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    const bool folder = fstat(fd, &st) == 0 && S_ISDIR(st.st_mode);
    ::close(fd);
    if (!folder) refuse_file(p, "is not a plain file");
    return -1;
  }
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  return fd;
}

// ---- Resources ---------------------------------------------------------------------------------

// folder as its links lead, ending with '/'; empty when it does not exist.
std::string real_folder(const std::string& folder) {
  if (folder.empty()) return {};
  char buf[PATH_MAX];
  if (!realpath(folder.c_str(), buf)) return {};
  std::string r = buf;
  if (r.back() != '/') r += '/';
  return r;
}

// True when the real path p lies beneath the base folder, the data folder or the scratch folder
// of a stand-alone game (the engine's own unpacked parts).
bool in_resource_folders(const std::string& p) {
  const Config& c = config();
  for (const std::string& f : {base_folder(), c.data, c.scratch}) {
    const std::string root = real_folder(f);
    if (!root.empty() && p.compare(0, root.size(), root) == 0) return true;
  }
  return false;
}

// The file an open descriptor reads, as the kernel names it; empty when it cannot say.
std::string opened_path(int fd) {
  char buf[PATH_MAX];
  const std::string link = "/proc/self/fd/" + std::to_string(fd);
  const ssize_t n = ::readlink(link.c_str(), buf, sizeof buf - 1);
  return n > 0 ? std::string(buf, size_t(n)) : std::string();
}

// Opens a resource for reading as open_file_read does, once its path (every link on the way
// followed) is known to stay in the resource folders; the file actually opened is checked again,
// so a link changed in between leads nowhere either.
int open_resource_read(std::string_view path) {
  if (path.empty()) return -1;
  if (g_files.read_anywhere > 0) return open_file_read(path);
  const std::string p = resolve_path(path);
  char real[PATH_MAX];
  if (!realpath(p.c_str(), real)) return -1;  // missing, or a link leading nowhere
  if (!in_resource_folders(real)) {
    refuse_file(p, "lies outside the base folder");
    return -1;
  }
  const int fd = open_file_read(p);
  if (fd < 0) return -1;
  const std::string opened = opened_path(fd);
  if (!opened.empty() && !in_resource_folders(opened)) {
    ::close(fd);
    refuse_file(p, "lies outside the base folder");
    return -1;
  }
  return fd;
}

// The rest of the file fd into out (closing fd); false (out empty) when it holds more than
// max_bytes.
bool read_all(int fd, std::string_view path, std::string& out, int64_t max_bytes) {
  out.clear();
  struct stat st;
  if (fstat(fd, &st) == 0 && int64_t(st.st_size) > max_bytes) {
    ::close(fd);
    report_too_large(path, max_bytes);
    return false;
  }
  char buf[65536];
  for (;;) {
    const ssize_t r = ::read(fd, buf, sizeof buf);
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) break;
    if (int64_t(out.size()) + r > max_bytes) {  // grew while being read
      out.clear();
      ::close(fd);
      return false;
    }
    out.append(buf, size_t(r));
  }
  ::close(fd);
  return true;
}

// Reads up to count bytes at offset of fd into buffer and closes fd.
void read_at(int fd, int64_t offset, int64_t count, void* buffer) {
  if (offset > 0 && lseek(fd, off_t(offset), SEEK_SET) < 0) {
    ::close(fd);
    return;
  }
  char* p = static_cast<char*>(buffer);
  while (count > 0) {
    const ssize_t r = ::read(fd, p, size_t(count));
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) break;
    p += r;
    count -= r;
  }
  ::close(fd);
}

// Writes all n bytes to fd; false when some cannot be written.
bool write_all(int fd, const char* p, size_t n) {
  while (n > 0) {
    const ssize_t w = ::write(fd, p, n);
    if (w < 0 && errno == EINTR) continue;
    if (w < 0) return false;
    if (w == 0) {
      errno = ENOSPC;
      return false;
    }
    p += w;
    n -= size_t(w);
  }
  return true;
}

// The file a save of path replaces: a symbolic link is followed, so the file it names is
// saved and the link stays (outside the base folder; inside it, see open_place).
std::string save_target(std::string_view path) {
  std::string p = resolve_path_for_write(path);
  struct stat st;
  if (lstat(p.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
    char buf[PATH_MAX];
    if (realpath(p.c_str(), buf)) p = buf;
  }
  return p;
}

constexpr std::string_view kTemporaryPrefix = ".zuvel-save-";  // + process id + '-' + number

// Removes from the folder dir the temporary files of saves whose process died on the way:
// their names carry the id of a process that no longer runs.
void remove_dead_temporaries(int dir) {
  const int fd = ::openat(dir, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  DIR* d = fdopendir(fd);
  if (!d) {
    ::close(fd);
    return;
  }
  std::vector<std::string> dead;
  while (dirent* e = readdir(d)) {
    const std::string_view n = e->d_name;
    if (n.substr(0, kTemporaryPrefix.size()) != kTemporaryPrefix) continue;
    const long pid = std::strtol(e->d_name + kTemporaryPrefix.size(), nullptr, 10);
    if (pid > 0 && pid != long(getpid()) && kill(pid_t(pid), 0) != 0 && errno == ESRCH)
      dead.emplace_back(n);
  }
  closedir(d);
  for (const std::string& n : dead) ::unlinkat(dir, n.c_str(), 0);
}

std::string absolute(const std::string& p) {
  if (!p.empty() && p[0] == '/') return p;
  char buf[PATH_MAX];
  if (!getcwd(buf, sizeof buf)) return p;
  std::string cwd = buf;
  if (cwd.back() != '/') cwd += '/';
  return cwd + p;
}

// Opens folder `rel` (relative, '/'-separated, possibly empty) beneath the folder dir without
// leaving it: by openat2 with RESOLVE_BENEATH where the kernel has it, else component by
// component refusing symbolic links and "..". -1 (errno set) when it cannot be opened or would
// lead out.
int open_beneath(int dir, const std::string& rel) {
  if (rel.empty()) return ::fcntl(dir, F_DUPFD_CLOEXEC, 0);
#ifdef SYS_openat2
  static bool have_openat2 = true;
  if (have_openat2) {
    open_how how{};
    how.flags = O_PATH | O_DIRECTORY | O_CLOEXEC;
    how.resolve = RESOLVE_BENEATH | RESOLVE_NO_MAGICLINKS;
    const int fd = int(syscall(SYS_openat2, dir, rel.c_str(), &how, sizeof how));
    if (fd >= 0 || (errno != ENOSYS && errno != EPERM)) return fd;
    have_openat2 = false;
  }
#endif
  int fd = ::fcntl(dir, F_DUPFD_CLOEXEC, 0);
  for (size_t i = 0; fd >= 0 && i < rel.size();) {
    size_t j = rel.find('/', i);
    if (j == std::string::npos) j = rel.size();
    const std::string comp = rel.substr(i, j - i);
    i = j + 1;
    if (comp.empty() || comp == ".") continue;
    if (comp == "..") {
      ::close(fd);
      errno = EXDEV;
      return -1;
    }
    const int next = ::openat(fd, comp.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    ::close(fd);
    fd = next;
  }
  return fd;
}

}  // namespace

bool Place::open(std::string_view path) {
  close();
  const std::string target = absolute(resolve_path_for_write(path));
  const size_t cut = target.rfind('/');
  const std::string folder = target.substr(0, cut + 1);
  name = target.substr(cut + 1);
  if (name.empty() || name == "." || name == "..") {
    errno = EISDIR;
    return false;
  }
  // Beneath the base folder when the path text says so once "." and ".." are folded; the folder
  // is then opened from the text as written, so that ".." after a link cannot lead out.
  const std::string& base = config().base;
  const std::string lexical = std::filesystem::path(folder).lexically_normal().string();
  confined = !base.empty() && base[0] == '/' && lexical.compare(0, base.size(), base) == 0;
  if (!confined) {
    // Outside the base folder (a file the user named on the command line): a link is followed.
    const std::string followed = save_target(target);
    const size_t c = followed.rfind('/');
    name = followed.substr(c + 1);
    dir = ::open(c == 0 ? "/" : followed.substr(0, c).c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    return dir >= 0;
  }
  const int root = ::open(base.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  if (root < 0) return false;
  const bool as_written = folder.compare(0, base.size(), base) == 0;
  dir = open_beneath(root, as_written ? folder.substr(base.size()) : lexical.substr(base.size()));
  const int error = errno;
  ::close(root);
  errno = error;
  return dir >= 0;
}

void Place::close() {
  if (dir >= 0) ::close(dir);
  dir = -1;
}

namespace {

// ---- Overlay text ------------------------------------------------------------------------------

void overlay_begin() { g_files.cursor_y += g_files.font.height / 2; }

void overlay_char(unsigned char c) {
  switch (c) {
    case ' ': g_files.cursor_x += g_files.font.space_width; break;
    case '\r': g_files.cursor_x = 0; break;
    case '\n': g_files.cursor_y += g_files.font.height + g_files.font.line_spacing; break;
    default:
      if (g_files.font.draw_glyph) g_files.cursor_x += g_files.font.draw_glyph(g_files.cursor_x, g_files.cursor_y, c);
  }
}

// ---- Listing ----------------------------------------------------------------------------------

void quicksort_items(int lo, int hi) {
  Str** a = items();
  int i = lo, j = hi;
  // The strict comparisons below stop at an element equal to the pivot, which keeps i and j inside
  // the range on the first pass; after that the swapped elements stop them.
  const Str* pivot = a[(lo + hi) / 2];  // pointer swaps never change its text
  while (i <= j) {
    while (compare_nocase(*a[i], *pivot) < 0) ++i;
    while (compare_nocase(*a[j], *pivot) > 0) --j;
    if (i <= j) {
      std::swap(a[i], a[j]);
      ++i;
      --j;
    }
  }
  if (lo < j) quicksort_items(lo, j);
  if (i < hi) quicksort_items(i, hi);
}

struct Entry {
  std::string name;
  int64_t size;
};

// Sub-folders and plain files of a folder, each sorted by name so listings are reproducible.
void scan_folder(const std::string& folder, std::vector<Entry>& dirs, std::vector<Entry>& files) {
  DIR* d = opendir(folder.empty() ? "." : folder.c_str());
  if (!d) return;
  while (dirent* e = readdir(d)) {
    const std::string_view n = e->d_name;
    if (n == "." || n == "..") continue;
    struct stat st;
    const std::string full = folder + std::string(n);
    // stat follows links, so a link to a folder is listed as a folder, and a link whose target is
    // gone is skipped.
    if (stat(full.c_str(), &st) != 0) continue;
    if (S_ISDIR(st.st_mode)) dirs.push_back({std::string(n), 0});
    else if (S_ISREG(st.st_mode)) files.push_back({std::string(n), int64_t(st.st_size)});
  }
  closedir(d);
  auto by_name = [](const Entry& a, const Entry& b) { return a.name < b.name; };
  std::sort(dirs.begin(), dirs.end(), by_name);
  std::sort(files.begin(), files.end(), by_name);
}

// scan_folder appends entry names directly, so a non-empty folder must end in '/'. An empty one
// stays empty and means the current folder.
std::string folder_for_listing(std::string_view folder) {
  std::string f = resolve_path(folder);
  if (!f.empty() && f.back() != '/') f += '/';
  return f;
}

}  // namespace

// ---- Path resolution ---------------------------------------------------------------------------

std::string resolve_path(std::string_view path) {
  // The path is tried as written before '\' is replaced, because a backslash is a legal character
  // in a POSIX file name.
  std::string p(path);
  if (p.empty() || exists_exact(p)) return p;
  p = with_slashes(path);
  if (exists_exact(p)) return p;
  return resolve_components(p);
}

// Only an existing name is replaced by its real spelling. Writing "Save\New.txt" where
// "save/new.TXT" exists gives "save/new.TXT", so no second file differing only in case appears;
// when nothing matches, the result is "save/New.txt".
std::string resolve_path_for_write(std::string_view path) {
  const std::string p = with_slashes(path);
  if (p.empty() || exists_exact(p)) return p;
  const size_t cut = p.rfind('/');
  std::string folder = cut == std::string::npos ? std::string() : p.substr(0, cut + 1);
  const std::string name = cut == std::string::npos ? p : p.substr(cut + 1);
  if (!folder.empty()) folder = resolve_path(folder);
  if (!folder.empty() && folder.back() != '/') folder += '/';
  if (!name.empty() && !exists_exact(folder + name)) {
    const std::string m = match_in_folder(folder, name);
    if (!m.empty()) return folder + m;
  }
  return folder + name;
}

// ---- File slots ------------------------------------------------------------------------------

int open_read(int slot, std::string_view path) {
  if (!valid(slot)) return 0;
  close_slot(slot);
  const int fd = open_file_read(path);
  if (fd < 0) return 0;
  Slot& s = g_files.slots[slot];
  s.fd = fd;
  s.writing = false;
  s.pos = s.len = 0;
  return 1;
}

int open_write(int slot, std::string_view path, Flush flush) {
  if (!valid(slot)) return 0;
  close_slot(slot);
  Slot& s = g_files.slots[slot];
  if (!s.save.open(path, flush)) return 0;
  s.writing = true;
  s.pos = s.len = 0;
  return 1;
}

bool close_slot(int slot) {
  if (!valid(slot)) return false;
  Slot& s = g_files.slots[slot];
  bool ok = true;
  if (s.fd >= 0) ::close(s.fd);
  if (s.save.is_open()) {
    flush(s);
    ok = s.save.commit();
  }
  s.fd = -1;
  s.writing = false;
  s.pos = s.len = 0;
  if (g_files.read == slot) g_files.read = -1;
  if (g_files.write == slot) g_files.write = -1;
  return ok;
}

void select_read(int slot) {
  g_files.read = valid(slot) && g_files.slots[slot].fd >= 0 && !g_files.slots[slot].writing ? slot : -1;
}

void select_write(int slot) {
  g_files.write = valid(slot) && g_files.slots[slot].save.is_open() ? slot : -1;
}

void unselect_read() { g_files.read = -1; }

void unselect_write() {
  if (g_files.write >= 0) flush(g_files.slots[g_files.write]);
  g_files.write = -1;
}

const Str& read_line() {
  Str& r = result();
  g_files.line_cut = false;
  if (g_files.read < 0) {
    g_files.end_flag = -1;
    r.len = 0;
    r.text[0] = 0;
    return r;
  }
  Slot& s = g_files.slots[g_files.read];
  // Up to 1021 bytes are kept so that a CR just past the 1020th character can still be
  // recognised; `total` counts every byte of the line read so far.
  int kept = 0;
  int64_t total = 0;
  int prev = -1;
  for (;;) {
    const int c = slot_getc(s);
    if (c < 0) {
      g_files.end_flag = -1;
      r.len = kept > kMaxLength ? kMaxLength : kept;
      g_files.line_cut = total > kMaxLength;
      break;
    }
    if (c == kLineFeed) {
      g_files.end_flag = 0;
      const int64_t n = prev == kCarriageReturn ? total - 1 : total;  // bytes before the end
      r.len = int(n > kMaxLength ? kMaxLength : n);
      g_files.line_cut = n > kMaxLength;
      break;
    }
    if (kept <= kMaxLength) r.text[kept++] = char(c);
    ++total;
    prev = c;
  }
  r.text[r.len] = 0;
  return r;
}

int end_flag() { return g_files.end_flag; }
bool line_cut() { return g_files.line_cut; }

// ---- Line ends ---------------------------------------------------------------------------------

bool TextLines::next(std::string_view& line) {
  if (done_) return false;
  const size_t lf = text_.find(kLineFeed, at_);
  if (lf == std::string_view::npos) {
    line = text_.substr(at_);
    at_ = text_.size() + 1;
    done_ = true;
    return true;
  }
  line = text_.substr(at_, lf - at_);
  if (!line.empty() && line.back() == kCarriageReturn) line.remove_suffix(1);
  at_ = lf + 1;
  return true;
}

void print(std::string_view s) {
  if (g_files.write >= 0) {
    slot_write(g_files.slots[g_files.write], s.data(), s.size());
    return;
  }
  overlay_begin();
  for (char c : s) overlay_char(static_cast<unsigned char>(c));
}

void print_line(std::string_view s) {
  if (g_files.write >= 0) {
    Slot& slot = g_files.slots[g_files.write];
    slot_write(slot, s.data(), s.size());
    slot_write(slot, "\r\n", 2);
    return;
  }
  overlay_begin();
  for (char c : s) overlay_char(static_cast<unsigned char>(c));
  overlay_char('\r');
  overlay_char('\n');
}

void write_bytes(const void* buffer, int count) {
  if (g_files.write < 0 || count <= 0) return;
  slot_write(g_files.slots[g_files.write], static_cast<const char*>(buffer), size_t(count));
}

// ---- Overlay text cursor ------------------------------------------------------------------------

void set_overlay_font(const OverlayFont& font) { g_files.font = font; }
const OverlayFont& overlay_font() { return g_files.font; }
void set_text_cursor(int x, int y) {
  g_files.cursor_x = x;
  g_files.cursor_y = y;
}
int text_cursor_x() { return g_files.cursor_x; }
int text_cursor_y() { return g_files.cursor_y; }

// ---- Whole files ------------------------------------------------------------------------------

int file_exists(std::string_view path) {
  const int fd = open_file_read(path);
  if (fd < 0) return 0;
  ::close(fd);
  return -1;
}

int64_t file_size(std::string_view path) {
  const int fd = open_file_read(path);
  if (fd < 0) return -1;
  struct stat st;
  const int64_t n = fstat(fd, &st) == 0 ? int64_t(st.st_size) : -1;
  ::close(fd);
  return n;
}

int read_block(std::string_view path, int64_t offset, int64_t count, void* buffer) {
  const int fd = open_file_read(path);
  if (fd < 0) return -1;
  read_at(fd, offset, count, buffer);
  return 0;
}

bool read_whole(std::string_view path, std::string& out, int64_t max_bytes) {
  out.clear();
  const int fd = open_file_read(path);
  return fd >= 0 && read_all(fd, path, out, max_bytes);
}

int open_resource(std::string_view path) { return open_resource_read(path); }

int resource_exists(std::string_view path, int64_t max_bytes) {
  const int fd = open_resource_read(path);
  if (fd < 0) return 0;
  struct stat st;
  const bool fits = fstat(fd, &st) == 0 && int64_t(st.st_size) <= max_bytes;
  ::close(fd);
  if (!fits) report_too_large(path, max_bytes);
  return fits ? -1 : 0;
}

bool read_resource(std::string_view path, std::string& out, int64_t max_bytes) {
  out.clear();
  const int fd = open_resource_read(path);
  return fd >= 0 && read_all(fd, path, out, max_bytes);
}

int read_resource_block(std::string_view path, int64_t offset, int64_t count, void* buffer) {
  const int fd = open_resource_read(path);
  if (fd < 0) return -1;
  read_at(fd, offset, count, buffer);
  return 0;
}

ReadAnywhere::ReadAnywhere() { ++g_files.read_anywhere; }
ReadAnywhere::~ReadAnywhere() { --g_files.read_anywhere; }

int open_plain_file(std::string_view path) { return open_file_read(path); }

void set_file_reporter(FileReporter reporter) { g_files.file_reporter = reporter; }
void report_too_large(std::string_view path, int64_t max_bytes) {
  refuse_file(resolve_path(path), ("is larger than the " + std::to_string(max_bytes) +
                                   " bytes a file of its kind may have").c_str());
}

bool write_whole(std::string_view path, const void* data, size_t bytes, Flush flush) {
  SafeSave save(path, flush);
  return save.write(data, bytes) && save.commit();
}

void delete_file(std::string_view path) {
  if (path.empty()) return;
  const std::string p = resolve_path(path);
  struct stat st;
  // lstat makes a symbolic link count as itself: the link is removed and its target stays. Folders
  // are left alone.
  if (lstat(p.c_str(), &st) == 0 && !S_ISDIR(st.st_mode)) ::unlink(p.c_str());
}

int create_new_file(std::string_view path) {
  if (path.empty()) return -1;
  Place place;
  if (!place.open(path)) return -1;
  const int fd = ::openat(place.dir, place.name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
  if (fd >= 0) {
    ::close(fd);
    return 1;
  }
  return errno == EEXIST ? 0 : -1;
}

bool copy_file(std::string_view source, std::string_view target) {
  std::string data;
  if (!read_whole(source, data)) return false;
  return write_whole(target, data.data(), data.size());
}

bool normalise_line_ends(std::string_view path) {
  std::string in;
  if (!read_whole(path, in)) return true;
  std::string out;
  out.reserve(in.size() + in.size() / 16 + 2);
  for (size_t i = 0; i < in.size(); ++i) {
    const char c = in[i];
    if (c == '\r') {
      if (i + 1 < in.size() && in[i + 1] == '\n') ++i;
      out += "\r\n";
    } else if (c == '\n') {
      out += "\r\n";
    } else {
      out += c;
    }
  }
  return write_whole(path, out.data(), out.size());
}

// ---- Safe saving --------------------------------------------------------------------------------

bool SafeSave::open(std::string_view path, Flush flush) {
  abandon();
  failed_ = false;
  flush_ = flush;
  if (path.empty()) {
    fail(ENOENT);
    return false;
  }
  if (!place_.open(path)) {
    fail(errno);
    return false;
  }
  const char* name = place_.name.c_str();
  struct stat st;
  const bool exists = fstatat(place_.dir, name, &st, AT_SYMLINK_NOFOLLOW) == 0;
  // A link in the base folder is replaced by the file, never followed out of it.
  if (exists && S_ISDIR(st.st_mode)) {
    fail(EISDIR);
    return false;
  }
  // A file the user may not write keeps its content, as it would with writing in place.
  if (exists && !S_ISLNK(st.st_mode) && faccessat(place_.dir, name, W_OK, AT_EACCESS) != 0) {
    fail(errno);
    return false;
  }
  // What the user saves is saved seldom enough to tidy its folder first; copies made at every
  // load are not.
  if (flush == Flush::to_disk) remove_dead_temporaries(place_.dir);
  for (int tries = 0; tries < 100; ++tries) {
    temporary_ = std::string(kTemporaryPrefix) + std::to_string(getpid()) + "-" + std::to_string(++g_files.temporary_number);
    fd_ = ::openat(place_.dir, temporary_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd_ >= 0 || errno != EEXIST) break;
  }
  if (fd_ < 0) {
    fail(errno);
    temporary_.clear();
    return false;
  }
  if (exists && S_ISREG(st.st_mode)) fchmod(fd_, st.st_mode & 07777);  // keeps the old permissions
  return true;
}

bool SafeSave::write(const void* data, size_t bytes) {
  if (fd_ < 0 || failed_) return false;
  if (!write_all(fd_, static_cast<const char*>(data), bytes)) fail(errno);
  return !failed_;
}

bool SafeSave::commit() {
  if (fd_ < 0) return false;
  if (!failed_ && flush_ == Flush::to_disk && fsync(fd_) != 0) fail(errno);
  if (::close(fd_) != 0 && !failed_) fail(errno);
  fd_ = -1;
  if (!failed_ && ::renameat(place_.dir, temporary_.c_str(), place_.dir, place_.name.c_str()) != 0)
    fail(errno);
  if (failed_) {
    ::unlinkat(place_.dir, temporary_.c_str(), 0);
    temporary_.clear();
    place_.close();
    return false;
  }
  temporary_.clear();
  if (flush_ == Flush::to_disk) {
    const int d = ::openat(place_.dir, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (d >= 0) {
      fsync(d);
      ::close(d);
    }
  }
  place_.close();
  return true;
}

void SafeSave::abandon() {
  if (fd_ >= 0) {
    ::close(fd_);
    fd_ = -1;
  }
  if (!temporary_.empty() && place_.dir >= 0) ::unlinkat(place_.dir, temporary_.c_str(), 0);
  temporary_.clear();
  place_.close();
}

void SafeSave::fail(int error) {
  failed_ = true;
  g_files.write_error = std::strerror(error ? error : EIO);
}

Lock lock_file(std::string_view path) {
  Place place;
  if (!place.open(path)) return Lock::unavailable;
  const int fd = openat(place.dir, place.name.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) return Lock::unavailable;
  if (flock(fd, LOCK_EX | LOCK_NB) == 0) return Lock::taken;  // fd stays open with the lock
  ::close(fd);
  return Lock::held_elsewhere;
}

const std::string& last_write_error() { return g_files.write_error; }

// ---- Paths ------------------------------------------------------------------------------------

const Str& current_folder() {
  char buf[4096];
  Str& r = result();
  if (!getcwd(buf, sizeof buf)) {
    assign(r, "./");
    return r;
  }
  std::string p = with_slashes(buf);
  if (p.empty() || p.back() != '/') p += '/';
  assign(r, p);
  return r;
}

const Str& folder_part(std::string_view path) {
  Temp a(path);
  const std::string_view s = a.view();
  // The separator stays with the folder: "C:\maps\one.txt" gives "C:\maps\" and "c:one" gives
  // "c:". name_part cuts at the same place.
  const size_t cut = s.find_last_of("\\/:");
  Str& r = result();
  assign(r, cut == std::string_view::npos ? std::string_view() : s.substr(0, cut + 1));
  return r;
}

const Str& name_part(std::string_view path) {
  Temp a(path);
  const std::string_view s = a.view();
  const size_t cut = s.find_last_of("\\/:");
  Str& r = result();
  assign(r, cut == std::string_view::npos ? s : s.substr(cut + 1));
  return r;
}

const Str& short_name(std::string_view s0) {
  Temp a(s0);
  char out[8];
  int n = 0;
  for (char c : a.view()) {
    if (n == 8) break;
    // For example "My-Map 01 final" gives "MyMap01f". Bytes outside ASCII are dropped.
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) out[n++] = c;
  }
  Str& r = result();
  assign(r, std::string_view(out, size_t(n)));
  return r;
}

// ---- Folders ----------------------------------------------------------------------------------

bool pattern_match(std::string_view pat, std::string_view name) {
  // "*.*" also accepts names without a dot, but only as the whole pattern; "a*.*" does need a dot.
  if (pat == "*.*" || pat == "*") return true;
  // Iterative wildcard match with backtracking to the last '*'.
  size_t p = 0, n = 0, star = std::string_view::npos, mark = 0;
  while (n < name.size()) {
    if (p < pat.size() && (pat[p] == '?' || lower(static_cast<unsigned char>(pat[p])) ==
                                                lower(static_cast<unsigned char>(name[n])))) {
      ++p;
      ++n;
    } else if (p < pat.size() && pat[p] == '*') {
      star = p++;
      mark = n;
    } else if (star != std::string_view::npos) {
      // The last '*' takes one more character and matching resumes behind it. For "a*b" and
      // "aXbYb", the first b matches but Y is left over, so the star grows until the final b ends
      // both strings. Earlier stars never need to grow, since the last one can absorb the
      // difference.
      p = star + 1;
      n = ++mark;
    } else {
      return false;
    }
  }
  while (p < pat.size() && pat[p] == '*') ++p;
  return p == pat.size();
}

int list_folder(std::string_view folder0, std::string_view pattern0) {
  const std::string folder = folder_for_listing(folder0);
  // Both arguments are turned into own strings before the items are cleared, so a caller may pass
  // text that lies in an item.
  const std::string pattern(pattern0);
  for (int i = 0; i < kItemSlots; ++i) {
    item(i).len = 0;
    item(i).text[0] = 0;
  }
  std::vector<Entry> dirs, files;
  scan_folder(folder, dirs, files);
  int count = 0;
  auto add = [&](std::string_view prefix, const Entry& e) {
    // Entries past 511 are dropped. Folders are added first and both lists come in byte order, so
    // which entries survive is the same on every run. The pattern is not applied to folders.
    if (count >= kItemCapacity) return;
    Str& it = item(++count);
    assign(it, prefix);
    append(it, e.name);
    append(it, "|");
    char num[24];
    const int len = std::snprintf(num, sizeof num, "%lld", static_cast<long long>(e.size));
    append(it, std::string_view(num, size_t(len)));
  };
  for (const Entry& d : dirs) add("(DIR) ", d);
  for (const Entry& f : files)
    if (pattern_match(pattern, f.name)) add("", f);
  // Asking for "*.bmp" also lists the .ppm files. delete_files works from this list, so that
  // pattern deletes them as well.
  if (same_nocase(pattern, "*.bmp"))
    for (const Entry& f : files)
      if (pattern_match("*.ppm", f.name)) add("", f);
  // This also turns "(DIR) " into the "(dir) " that delete_files tests for. Names lose their case
  // here, so opening one relies on resolve_path to find the real file.
  for (int i = 1; i <= count; ++i) assign(item(i), to_lower(item(i)));
  if (count > 1) quicksort_items(1, count);
  return count;
}

void delete_files(std::string_view folder0, std::string_view pattern) {
  const std::string folder = folder_for_listing(folder0);
  // One listing holds at most 511 entries, so larger folders need several rounds. The limit of 16
  // ends the loop when sub-folders or files that cannot be deleted keep the count above 0.
  for (int round = 0; round < 16; ++round) {
    const int count = list_folder(folder, pattern);
    if (count == 0) break;
    for (int i = 1; i <= count; ++i) {
      const Str& it = item(i);
      if (it.view().substr(0, 6) == "(dir) ") continue;
      Temp path(folder);
      append(*path, field_get(it, 1, '|'));
      delete_file(*path);
    }
  }
}

}  // namespace core
