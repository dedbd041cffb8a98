// Brain files: the source line form, declarations and their kinds, parameter descriptions, the
// element's brain parameter list (field 35), the header signature (field 40), private brain
// copies (NNNNNNNN.bra), and the state and globals files that brains write.
#pragma once
#include <cstdint>
#include <string_view>

#include "core/strings.h"

namespace project {

constexpr int kMaxVariables = 127;      // declarations the compiler accepts per brain
constexpr int kMaxListEntries = 129;    // `read declarations` stops after this many entries
constexpr int kDescriptionSearch = 33;  // "user" lines a description search looks at
constexpr int kBrainSlot = 1;           // file slot brain files are read and copied on

// Kinds of the brain parameter list. The compiler's symbol list uses 0 for "var " and the same
// numbers 1..6 for the parameter kinds.
enum ParameterKind : int {
  kKindUnknown = 0,  // a "user" line naming no known kind (list only; no declaration)
  kKindElement = 1,  // userele: an element index, stored as its state address
  kKindInt = 2,      // userint
  kKindMetres = 3,   // usermet
  kKindDegrees = 4,  // userdeg
  kKindVelocity = 5, // uservel: metres per second
  kKindSpin = 6,     // userspi: revolutions per minute
  kKindVar = 7,      // var: a plain brain variable
};

// The line as the brain reader sees it: A-Z lower-cased, TAB made blank, cut at the first ';',
// trimmed of blanks at both ends. In the result string.
const core::Str& source_line(std::string_view raw);

// True when a line in source form counts for the header: it begins with "var " or "user".
bool is_header_line(std::string_view line);

struct Declaration {
  bool declares = false;  // a variable for the compiler ("var " or a known "user" kind)
  int symbol_kind = -1;   // compiler symbol list: 0 var, 1..6 parameter kinds
  int list_kind = 0;      // parameter list: 7 var, 1..6, 0 for an unknown "user" kind
  std::string_view name;  // views into the line given
  std::string_view value;
};
// Declaration form of a line in source form. Lines that are no header line give declares =
// false and list_kind 0; "user" lines with no known kind word give declares = false, kind 0.
Declaration declaration_of(std::string_view line);

// ---- Header signature ------------------------------------------------------------------------

// Hash of one header line: 32-bit wrapping sum over k of the byte at position L-1-k rotated
// left by k mod 32.
uint32_t line_hash(std::string_view line);

struct Header {
  uint32_t signature = 0;  // xor over header lines j of line_hash rotated left by j mod 32
  int parameters = 0;      // header lines beginning with "user"
};
// Signature of the brain file at path; a file that cannot be opened gives signature 0.
Header header_signature(std::string_view path);

// ---- Parameter list (field 35) ---------------------------------------------------------------

// Rebuilds element's parameter list from the header of the brain named in its field 4: one
// entry kind/value/offset per header line in file order (offset 1020 - 4i), at most 129.
// Entries that would make the line pass 1020 characters are left off. Returns the count.
int read_declarations(int element);

// Description of parameter n (the n-th "user" line, from 0) of element's brain: the comment
// texts of the lines right after it, trimmed and joined with single blanks, up to the first
// line without comment text. Empty when the brain or the parameter is missing.
const core::Str& parameter_description(int element, int n);

// The 32-bit value a parameter entry stores. Kinds 1..6 and 0 resolve here (element: the
// state address of that index; metres, degrees, velocity, spin: the thousandths conversions).
// Kind 7 needs the compiler's operand reader: `resolved` becomes false and 0 is returned.
int32_t parameter_word(int kind, std::string_view value, bool* resolved = nullptr);

// Reads kind-7 value texts the way the compiler resolves an operand (given by the caller).
using OperandReader = int32_t (*)(std::string_view text);

// Writes the entries of element's parameter list into its state: the entry's value at state
// byte parameter_byte(offset). Entries whose four bytes would lie outside the 1024-byte
// state are skipped. Kind 7 goes through read_operand (0 when it is nullptr or the text is
// empty).
void apply_parameters(int element, uint32_t* state, OperandReader read_operand);

// ---- Private brain copies --------------------------------------------------------------------

// The largest brain the compiler takes; a bigger one (a section of a project file, or a brain
// file) gets an empty private copy and a message instead of a copy nobody can compile.
constexpr int64_t kMaxBrainBytes = int64_t(64) << 20;
const core::Str& brain_too_large_message(std::string_view what);

// Folder of private copies: base + "brains/", or the base folder itself in stand-alone runs.
const core::Str& private_brain_folder();
// Next free private name: counter + 1 in eight upper-case hexadecimal digits + ".bra" in the
// private folder, taken by creating it as an empty file. Names that exist are passed over, so a
// new copy never overwrites one left by an earlier start, nor one another engine working in the
// same folder takes at the same moment. Makes the private folder when it is missing.
const core::Str& new_private_brain_name();
// Deletes every private copy whose name new_private_brain_name handed out since the engine
// started (or since the last call): a play, which never saves the project, leaves none behind.
void delete_private_copies_made();
// Counter of private names (starts at 0 with each start of the engine).
uint32_t private_name_counter();
void set_private_name_counter(uint32_t n);

// Byte-for-byte copy of source as a new private brain; returns its path (result string), or
// the path of an empty new copy when source cannot be read.
const core::Str& make_private_copy(std::string_view source);

// True when path ends in ".brn" (any case).
bool is_library_brain(std::string_view path);

// Every element from first to last whose field 4 ends in ".brn" gets a private copy of that
// brain in field 4.
void make_private_copies(int first, int last);

// The user picked brain_path for element: it gets a private copy in field 4; when the copy's
// signature differs from field 40, field 40 takes it, fields 45 and 46 become "0" and the
// parameter list is rebuilt. Returns 1 when the header changed (the caller opens the brain
// parameter editor), 0 otherwise.
int assign_brain(int element, std::string_view brain_path);

// After the brain editor saved element's brain: when the signature differs from field 40, the
// parameter list is rebuilt from the header, field 40 takes the signature and fields 45 and 46
// become "0"; when the brain also declares parameters, returns 1 and the caller shows
// header_changed_message(element) with " OK ". An unchanged signature keeps a built list, so
// editing statements keeps the element's parameter values.
int check_header(int element);
const core::Str& header_changed_message(int element);

// ---- State and globals files -----------------------------------------------------------------

constexpr int kStateFileBytes = 8 + 262144 + 8192;
constexpr int kGlobalCount = 2048;

// The globals: the first 8192 bytes of the arena block globals.
int32_t* globals();

// True when path, taken relative to the base folder unless absolute, stays inside the base
// folder (after "." and ".." and symbolic links of existing folders are followed).
bool inside_base(std::string_view path);

// "curr" + slot + ".dat" in the base folder.
const core::Str& state_file_path(int32_t slot);
// Writes the state file of slot: level, hearer element, the 256 states and the globals.
// Returns 1, or 0 when it cannot be written. Like globals_save, it makes a new file or replaces
// a file of its own layout only (never a link or another file), and never writes into the data
// folder.
int state_file_write(int32_t slot, int32_t level, int32_t hearer);
// Reads the 8-byte header of slot's state file; 0 when the file is missing or short.
int state_file_header(int32_t slot, int32_t* level, int32_t* hearer);
// Overwrites the 256 states (each keeps its brain entry, word 21) and the globals from slot's
// state file. Returns 1, or 0 (nothing changed) when the file is missing or shorter than a
// whole state file.
int state_file_restore(int32_t slot);

// Globals first..last as text, one decimal value per line (CR LF), first index first. Each
// index is taken AND 2047. Refused (0): paths outside the base folder or inside its data folder,
// and existing files that are not globals files (a link, a folder, any other file).
int globals_save(std::string_view path, int first, int last);
// Reads one line per global of first..last and stores its decimal value; stops at the end of
// the file. Nothing when the file cannot be opened or lies outside the base folder.
int globals_load(std::string_view path, int first, int last);

}  // namespace project
