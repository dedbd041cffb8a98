// Counted strings: the string value, the 960-slot pool used as a downward stack,
// the permanent strings taken at start-up, and every operation of the library. Operations that
// produce text write the one shared result string and return a reference to it; it stays valid
// until the next string operation, so copy it at once (`assign(dst, field_get(...))`).
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

namespace core {

constexpr int kMaxLength = 1020;       // the system-wide maximum string length
constexpr int kPoolSlots = 960;        // slots of the string pool
constexpr int kSlotBytes = 1028;       // length word + 1020 characters + zero + 3 spare bytes
constexpr int kGlobalStrings = 43;     // permanent global string variables
constexpr int kElementLineSlots = 257; // permanent element line array
constexpr int kItemSlots = 513;        // permanent item list, entries 0..512

// The counted string: a signed 32-bit length, the characters and a terminating zero that is
// not counted. One slot of the pool holds exactly one. The zero of a full 1020-character
// string lands in the slot's own spare bytes, never in the next slot.
struct Str {
  int32_t len;
  char text[kMaxLength + 1];

  std::string_view view() const { return std::string_view(text, size_t(len)); }
  operator std::string_view() const { return view(); }
  const char* c_str() const { return text; }
  int size() const { return len; }
  bool empty() const { return len == 0; }
  std::string str() const { return std::string(view()); }
};
static_assert(sizeof(Str) <= kSlotBytes);

// ---- Pool -------------------------------------------------------------------------------------

// Sets up the pool in the arena block `string_pool` and takes the permanent strings (43 globals,
// the element line array, the item list), so they sit at the bottom of the pool. Calls
// arena::init() when that has not happened yet. Later calls do nothing but return true; false
// when the arena could not be reserved.
bool strings_init();
bool strings_ready();

// Takes the next free slot (downward), sets it empty and returns it. Running out of slots is an
// internal fault that stops the program (nothing is ever written outside the pool block).
Str* take_temporary();
// Takes n+1 slots into array[0..n] (start-up only: element line array and item list).
void take_temporaries(Str** array, int n);
// Gives back a slot. Only the most recently taken slot may be given back; any other slot stops
// the program at once with "zuvel: internal fault: string slot given back out of order".
void return_temporary(Str* s);
// Takes a slot and copies s into it (cut at 1020 characters).
Str* copy_argument(std::string_view s);

// Number of slots taken right now (permanent strings included) and slots still free.
int pool_used();
int pool_free();

// RAII temporary: takes a slot on construction and gives it back on scope exit, which keeps the
// nesting discipline by construction (a Temp cannot be copied or moved).
class Temp {
 public:
  Temp() : s_(take_temporary()) {}
  explicit Temp(std::string_view init) : s_(copy_argument(init)) {}
  ~Temp() { return_temporary(s_); }
  Temp(const Temp&) = delete;
  Temp& operator=(const Temp&) = delete;

  Str& operator*() const { return *s_; }
  Str* operator->() const { return s_; }
  Str* get() const { return s_; }
  operator Str&() const { return *s_; }
  operator std::string_view() const { return s_->view(); }
  std::string_view view() const { return s_->view(); }

 private:
  Str* s_;
};

// ---- Permanent strings ------------------------------------------------------------------------

// The 43 global string variables, 0..42. Index 0 is the scratch string that routines use to
// build concatenations (copy the first part in, append the rest, copy the whole out).
Str& global_string(int i);
inline Str& scratch() { return global_string(0); }
// Element line slots 0..256.
Str& element_line(int i);
Str** element_lines();  // the array of 257 slot pointers
// Item list entries 0..512; listings fill 1..count.
Str& item(int i);
Str** items();  // the array of 513 slot pointers

// The shared result string (outside the pool).
Str& result();

// ---- Value operations -------------------------------------------------------------------------
// String arguments are std::string_view, so a Str, a Temp, a literal "abc" or a std::string can
// be passed. Every operation except assign, append, equals and compare_nocase copies its string
// arguments into pool slots first, so the result string may itself be an argument.
// Positions and field numbers start at 1. Results longer than 1020 characters are cut at 1020.

// dst becomes a copy of src; assigning a string to itself does nothing. Cut at 1020.
void assign(Str& dst, std::string_view src);
// src appended to dst in place; the result is cut at 1020 characters.
void append(Str& dst, std::string_view src);
// True when lengths and all bytes are equal (case matters).
bool equals(std::string_view a, std::string_view b);
// 1, 0 or -1: byte order after folding A-Z to a-z, unsigned bytes, a prefix is smaller.
int compare_nocase(std::string_view a, std::string_view b);
int length(std::string_view s);

const Str& field_get(std::string_view s, int n, char sep);
const Str& field_set(std::string_view s, int n, std::string_view value, char sep);
int field_count(std::string_view s, char sep);

const Str& left(std::string_view s, int n);
const Str& right(std::string_view s, int n);
const Str& drop_right(std::string_view s, int n);
const Str& drop_left(std::string_view s, int n);
// The shared substring rule: count characters from the 1-based position start.
const Str& substring(std::string_view s, int start, int count);

// Without leading and trailing blanks (space and TAB).
const Str& trim(std::string_view s);
// a-z / A-Z changed and every TAB made a space; other bytes unchanged.
const Str& to_upper(std::string_view s);
const Str& to_lower(std::string_view s);
// A-Z changed to a-z, nothing else: for file names of any length (no string pool, no TAB rule).
std::string ascii_lower(std::string_view s);
// n with at least three digits ("007"): numbered frames and entries.
std::string three_digits(int n);
const Str& replace_all(std::string_view s, std::string_view find, std::string_view repl);
// 1-based position of sub in s at or after start; 0 when none.
int find_from(std::string_view s, std::string_view sub, int start);

int to_int(std::string_view s);
const Str& from_int(int32_t n);
const Str& to_hex8(int32_t n);
const Str& from_char(int n);
int char_code(std::string_view s);
// The last w characters of fourteen zeros followed by from_int(n).
const Str& zero_pad(int32_t n, int w);
int parse_thousandths(std::string_view s);
const Str& format_thousandths(int32_t v);

// The same rules on views, for text of any length: no copy through the string pool and no cut
// at 1020 characters. The forms above apply them to their 1020-character copy.
std::string_view trim_view(std::string_view s);
std::string_view field_view(std::string_view s, int n, char sep);
int32_t to_int_view(std::string_view s);

// Convenience for C++ callers: an owned copy.
inline std::string to_std(std::string_view s) { return std::string(s); }

}  // namespace core
