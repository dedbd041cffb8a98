// The file layer: numbered file slots with one current read file and one current
// write file, read_line with its line-end rule and end flag, print to the overlay text cursor when
// no write file is selected, whole-file operations, path helpers, list_folder and delete_files.
// Every path goes through resolve_path: when the exact path does not exist, it is resolved
// case-insensitively, component by component, before the file counts as missing. Every file
// written goes through SafeSave: a save that fails leaves the old file as it was.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "core/arena.h"
#include "core/strings.h"

namespace core {

constexpr int kFileSlots = 8;  // slots 0 and 1 are the ones the system uses
constexpr int kItemCapacity = 511;  // list_folder fills item(1) .. item(511)

// ---- Path resolution ---------------------------------------------------------------------------

// The path as the file system knows it. '\' is read as '/'. When the path exists as written it
// is returned as written; otherwise each component that does not exist is matched against its
// folder's entries without regard to ASCII case (an exact match wins, then the first name in
// byte order). When some component cannot be found at all, the path is returned with '/'
// separators and the components resolved so far. Other loaders use this same rule.
std::string resolve_path(std::string_view path);
// For creating a file: the folder part is resolved as above and an existing file whose name
// differs only in case is reused; otherwise the name is kept as written.
std::string resolve_path_for_write(std::string_view path);

// How far a save goes before it counts as done. to_disk (the default, for everything the user
// made) waits until the file and its folder entry are on the disk; to_system, for files that
// are made again from others at every load (private brain copies), leaves that to the system:
// the file is still whole or not there when the process dies, but a power failure may lose it.
enum class Flush { to_disk, to_system };

// ---- File slots ------------------------------------------------------------------------------

// Opens path for reading (raw bytes, read-only) into slot; 1 on success, 0 otherwise.
int open_read(int slot, std::string_view path);
// Opens path for writing (raw bytes, a new file gets mode 0644) into slot; 1 on success. The
// bytes go to a safe save (below): path keeps its old content until close_slot puts the new
// file in its place.
int open_write(int slot, std::string_view path, Flush flush = Flush::to_disk);
// Closes the slot. For a write slot the file written replaces the target; false when anything
// written could not be stored (the target is then unchanged; last_write_error says why).
bool close_slot(int slot);
void select_read(int slot);
void select_write(int slot);
void unselect_read();
void unselect_write();

// The next line of the current read file without its line end (the rule of TextLines below),
// in the result string. Sets the end flag to 0 when a complete line was read and to -1 at the
// end of the file (a last line without a line end is still returned, with -1). Lines longer
// than 1020 characters are cut at 1020 (the rest of the line up to its line end is skipped).
// No current read file: empty line, -1.
const Str& read_line();
int end_flag();
// True when the last read_line cut its line (the line held more than 1020 characters).
bool line_cut();

// Write the bytes of s (print) or s followed by CR LF (print_line) to the current write file;
// with no write file selected, the text is drawn on the overlay at the text cursor.
void print(std::string_view s);
void print_line(std::string_view s);
// Writes count raw bytes to the current write file (nothing when none is selected).
void write_bytes(const void* buffer, int count);

// ---- Line ends ---------------------------------------------------------------------------------

// The one line-end rule of every text the engine reads (projects, brains, ini files, lists,
// input scripts, visuals): a line ends at a line feed, and a carriage return just before it
// belongs to the line end, so files with CR LF and files with lone LF read alike. A lone CR is
// part of the line. Text is always written with CR LF.
constexpr char kLineFeed = '\n';
constexpr char kCarriageReturn = '\r';

// The lines of a text held in memory. Like read_line, the text after the last line end is a
// line too (empty when the text ends with a line end, or is empty), so every text has at least
// one line. Lines are views into the text, whole (no cut at 1020).
class TextLines {
 public:
  explicit TextLines(std::string_view text) : text_(text) {}
  // The next line without its line end; false when every line was given.
  bool next(std::string_view& line);
  // The same, the line cut at 1020 characters as read_line cuts it.
  bool next_cut(std::string_view& line) {
    if (!next(line)) return false;
    line = line.substr(0, kMaxLength);
    return true;
  }
  // True when the last line given had no line end (it was the last line of the text).
  bool at_end() const { return done_; }

 private:
  std::string_view text_;
  size_t at_ = 0;
  bool done_ = false;
};

// ---- Overlay text cursor ------------------------------------------------------------------------

// The hook the 2D overlay sets: draws one glyph at x, y and returns how far the
// cursor advances, plus the font metrics that move the cursor. With no hook set, glyphs are not
// drawn and advance by 0, and the metrics are 0.
struct OverlayFont {
  int (*draw_glyph)(int x, int y, uint8_t ch) = nullptr;
  int height = 0;
  int line_spacing = 0;
  int space_width = 0;
};
void set_overlay_font(const OverlayFont& font);
const OverlayFont& overlay_font();
void set_text_cursor(int x, int y);
int text_cursor_x();
int text_cursor_y();

// ---- Whole files ------------------------------------------------------------------------------
//
// Files are read only when they are plain files: a named pipe, a device or a socket is refused
// without waiting on it (the open never blocks), as is a folder; so is a whole-file read larger
// than the block its kind is loaded into (nothing the engine loads whole is larger than
// kMaxWholeFile). A refused file counts as missing, so the loader falls back to its kind's
// default; the file reporter (below) names the file once.

constexpr int64_t kMaxWholeFile = int64_t(64) << 20;

// Opens path (resolved) for reading when it is a plain file; the descriptor, or -1.
int open_plain_file(std::string_view path);

// -1 when path can be opened for reading, 0 otherwise (also for an empty path).
int file_exists(std::string_view path);
// Size in bytes, -1 when it cannot be opened.
int64_t file_size(std::string_view path);
// Open, seek to offset, read up to count bytes into buffer, close: 0, or -1 when the path is
// empty or cannot be opened (the buffer is then untouched).
int read_block(std::string_view path, int64_t offset, int64_t count, void* buffer);
// Whole file into a string (for C++ callers); false when it cannot be opened or is larger than
// max_bytes (out is then empty).
bool read_whole(std::string_view path, std::string& out, int64_t max_bytes = kMaxWholeFile);
// Writes bytes as the whole file at path (a safe save); false when it cannot be written, and
// the old file is then unchanged.
bool write_whole(std::string_view path, const void* data, size_t bytes, Flush flush = Flush::to_disk);
void delete_file(std::string_view path);
// Creates path as a new empty file (resolved as for writing), never taking over one that
// exists, also when another process creates the same name at the same moment: 1 when created,
// 0 when the name is taken, -1 when the file cannot be made (folder missing, no permission).
int create_new_file(std::string_view path);
// Reads the whole source and writes it as target (a safe save). False when the source cannot
// be read (nothing is written) or the target cannot be written (it is unchanged).
bool copy_file(std::string_view source, std::string_view target);
// Rewrites a text file so that every line ends with CR LF (only when it exists); false when it
// exists and cannot be rewritten.
bool normalise_line_ends(std::string_view path);

// ---- Resources of a project -------------------------------------------------------------------
//
// A project's aspects, sounds, images, tracks and clips, and the files these name, are read only
// from beneath the base folder, the data folder or a stand-alone game's scratch folder: a path
// elsewhere, or one behind a symbolic link leading out, counts as missing and the file reporter
// names it once. The reads are otherwise those above. Files a user names himself (on the command
// line, in a file browser) are read wherever they are while a ReadAnywhere lives.

// The most a resource loaded into the project data pool can have.
constexpr int64_t kMaxPoolFile = int64_t(arena::kBlocks[int(arena::Block::project_pool)].bytes);

int open_resource(std::string_view path);
// -1 when the resource can be read and holds at most max_bytes, 0 otherwise.
int resource_exists(std::string_view path, int64_t max_bytes = kMaxWholeFile);
bool read_resource(std::string_view path, std::string& out, int64_t max_bytes = kMaxWholeFile);
int read_resource_block(std::string_view path, int64_t offset, int64_t count, void* buffer);

class ReadAnywhere {
 public:
  ReadAnywhere();
  ~ReadAnywhere();
  ReadAnywhere(const ReadAnywhere&) = delete;
  ReadAnywhere& operator=(const ReadAnywhere&) = delete;
};

// Where the file layer says why it did not read a file (once per path). Default: standard
// error; the engine routes it to the messages the user sees.
using FileReporter = void (*)(std::string_view text);
void set_file_reporter(FileReporter reporter);
// Says once that the file at path was not read for being larger than max_bytes.
void report_too_large(std::string_view path, int64_t max_bytes);

// ---- The confined open -------------------------------------------------------------------------

// Where a file is written: its folder, opened once, and the name in it. A path inside the base
// folder is opened beneath it (openat2 RESOLVE_BENEATH | RESOLVE_NO_MAGICLINKS where the kernel
// has it, else component by component without following links or ".."), so no symbolic link
// and no ".." take a write out of it, whatever the path text says; a link as the file itself is
// replaced, not followed. Paths outside the base folder (files the user names on the command
// line) are written where they lead. Every write of the file layer goes through one.
struct Place {
  int dir = -1;
  std::string name;
  bool confined = false;  // beneath the base folder
  Place() = default;
  ~Place() { close(); }
  Place(const Place&) = delete;
  Place& operator=(const Place&) = delete;
  // False (errno set) when the folder cannot be opened, or only by leaving the base folder.
  bool open(std::string_view path);
  void close();
};

// ---- Safe saving --------------------------------------------------------------------------------

// One save of a whole file. The bytes go to a new temporary file in the target's folder;
// commit() flushes it to disk and renames it over the target, so the target always holds
// either its old content or the whole new one, also when the process dies on the way. Any
// failure (no room, no permission, a folder in the way, a read-only target) makes commit()
// return false; the temporary file is then removed and the target is unchanged. A save that
// is neither committed nor abandoned is abandoned when it is destroyed.
class SafeSave {
 public:
  SafeSave() = default;
  explicit SafeSave(std::string_view path, Flush flush = Flush::to_disk) { open(path, flush); }
  ~SafeSave() { abandon(); }
  SafeSave(const SafeSave&) = delete;
  SafeSave& operator=(const SafeSave&) = delete;

  // Starts a save of path (resolved as for writing); false when no temporary file can be made.
  bool open(std::string_view path, Flush flush = Flush::to_disk);
  bool is_open() const { return fd_ >= 0; }
  // Appends bytes; false (and the save is failed) when they cannot all be written.
  bool write(const void* data, size_t bytes);
  bool commit();
  void abandon();

 private:
  void fail(int error);
  int fd_ = -1;
  bool failed_ = false;
  Flush flush_ = Flush::to_disk;
  Place place_;
  std::string temporary_;  // name in place_'s folder
};

// Why the last save failed ("No space left on device" ...); empty when none has failed.
const std::string& last_write_error();

// ---- Locks ------------------------------------------------------------------------------------

// An exclusive lock on the file at path (made when missing, in its place as for writing), held
// as long as the process lives.
enum class Lock { taken, held_elsewhere, unavailable };
Lock lock_file(std::string_view path);

// ---- Paths ------------------------------------------------------------------------------------

// The process's current directory with '/' separators and a trailing '/'.
const Str& current_folder();
// path up to and including its last '\', '/' or ':'; empty when it has none.
const Str& folder_part(std::string_view path);
// What follows the last '\', '/' or ':'; the whole path when it has none.
const Str& name_part(std::string_view path);
// The first eight letters and digits of s (A-Z, a-z, 0-9), others skipped.
const Str& short_name(std::string_view s);

// ---- Folders ----------------------------------------------------------------------------------

// Fills item(1..count) with "(dir) name|0" for sub-folders and "name|size" for plain files
// matching pattern (Windows-style '*' and '?', case-insensitive; "*.*" matches every name),
// lower-cased and sorted by compare_nocase. At most 511 entries. Returns the count.
int list_folder(std::string_view folder, std::string_view pattern);
// Deletes every plain file of folder that matches pattern.
void delete_files(std::string_view folder, std::string_view pattern);
// True when name matches the Windows-style pattern (case-insensitive).
bool pattern_match(std::string_view pattern, std::string_view name);

}  // namespace core
