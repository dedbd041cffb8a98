// Counted strings: the pool in the arena block `string_pool` (a stack growing downward), the
// permanent strings and the string operations. No operation allocates memory.
#include "core/strings.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/arena.h"

namespace core {
namespace {

// The pool with its stack of slots, laid out once by strings_init() and kept for the process as
// the arena is; the permanent strings taken from it; the result register. reset() empties the
// permanent strings and the result: no slot moves, and temporaries held stay valid.
struct StringState {
  // Null until strings_init() has run, and tested elsewhere as the sign of that.
  uint8_t* pool = nullptr;  // start of the pool block; slot i at pool + i * kSlotBytes
  int next = -1;            // index of the next slot to take (counts down from 959)
  // Slots above this index belong to the permanent strings and can't be given back.
  int floor = -1;           // next right after the permanent strings were taken
  Str* globals[kGlobalStrings] = {};
  Str* element_lines[kElementLineSlots] = {};
  Str* items[kItemSlots] = {};
  // One register shared by the operations that return a const Str&, so the next such call
  // overwrites the text. A caller that needs it longer must copy it.
  alignas(8) Str result = {};
  void reset() {
    // Before strings_init() the slot pointers below are null.
    if (!pool) return;
    for (Str* s : globals) s->len = 0, s->text[0] = 0;
    for (Str* s : element_lines) s->len = 0, s->text[0] = 0;
    for (Str* s : items) s->len = 0, s->text[0] = 0;
    result.len = 0;
    result.text[0] = 0;
  }
};
constinit StringState g_strings;

static_assert(size_t(kPoolSlots) * kSlotBytes <= arena::kBlocks[int(arena::Block::string_pool)].bytes,
              "string pool block too small for 960 slots with their spare bytes");

[[noreturn]] void internal_fault(const char* what) {
  std::fprintf(stderr, "zuvel: internal fault: %s\n", what);
  std::fflush(stderr);
  std::abort();
}

Str* slot(int i) { return reinterpret_cast<Str*>(g_strings.pool + size_t(i) * kSlotBytes); }

// The comparison is made in size_t, so a huge size is cut instead of turning negative in the cast.
inline int cut(size_t n) { return n > size_t(kMaxLength) ? kMaxLength : int(n); }

// Writes n bytes (cut at 1020) into dst, which must not overlap p unless p == dst->text.
void store(Str& dst, const char* p, size_t n) {
  const int len = cut(n);
  // When p is the string's own text the bytes are already in place, and only the length and
  // terminator change.
  if (len > 0 && p != dst.text) std::memmove(dst.text, p, size_t(len));
  dst.len = len;
  dst.text[len] = 0;
}

const Str& set_result(const char* p, size_t n) {
  store(g_strings.result, p, n);
  return g_strings.result;
}

const Str& set_result(std::string_view s) { return set_result(s.data(), s.size()); }

// Builds text in the result string, dropping whatever would pass 1020 characters.
struct Builder {
  // Writing goes straight into the result register, so the text passed to put() must not be a view
  // of it.
  Str& out = g_strings.result;
  int len = 0;
  void put(char c) {
    if (len < kMaxLength) out.text[len++] = c;
  }
  void put(std::string_view s) {
    // len never passes kMaxLength, so this can't go below zero. Text that doesn't fit is cut, not
    // refused.
    const size_t room = size_t(kMaxLength - len);
    const size_t n = s.size() < room ? s.size() : room;
    if (n) std::memcpy(out.text + len, s.data(), n);
    len += int(n);
  }
  const Str& done() {
    // Until this point the register has neither its new length nor a terminator, so each path that
    // builds text must end here.
    out.len = len;
    out.text[len] = 0;
    return out;
  }
};

inline unsigned char fold(unsigned char c) { return (c >= 'A' && c <= 'Z') ? c + 32 : c; }

}  // namespace

// ---- Pool -------------------------------------------------------------------------------------

bool strings_init() {
  if (g_strings.pool) return true;
  if (!arena::init()) return false;
  // The pool pointer and next must be set before the first take_temporary(), which stops the
  // program when the pool is null.
  g_strings.pool = arena::block(arena::Block::string_pool);
  g_strings.next = kPoolSlots - 1;
  g_strings.result.len = 0;
  g_strings.result.text[0] = 0;
  for (Str*& s : g_strings.globals) s = take_temporary();
  // take_temporaries() expects the last index, not the count, hence the - 1 here and below.
  take_temporaries(g_strings.element_lines, kElementLineSlots - 1);
  take_temporaries(g_strings.items, kItemSlots - 1);
  // Recorded after the last permanent string is taken, so that return_temporary() can protect them
  // all.
  g_strings.floor = g_strings.next;
  return true;
}

bool strings_ready() { return g_strings.pool != nullptr; }

Str* take_temporary() {
  if (!g_strings.pool) internal_fault("string pool used before strings_init");
  if (g_strings.next < 0) internal_fault("string pool exhausted (temporaries nested too deeply)");
  Str* s = slot(g_strings.next--);
  s->len = 0;
  s->text[0] = 0;
  return s;
}

// Fills array[0] to array[n] inclusive, so the array needs n + 1 places.
void take_temporaries(Str** array, int n) {
  for (int i = 0; i <= n; ++i) array[i] = take_temporary();
}

void return_temporary(Str* s) {
  // Slots go back in the reverse of the order they were taken. With floor 700, taking two gives
  // slots 700 and 699; 699 must return first, then 700, and a third return would reach slot 701
  // and stop the program.
  if (g_strings.next + 1 > g_strings.floor || s != slot(g_strings.next + 1))
    internal_fault("string slot given back out of order");
  ++g_strings.next;
}

// The caller owns the slot and must give it back with return_temporary() before any slot taken
// earlier.
Str* copy_argument(std::string_view s) {
  Str* c = take_temporary();
  store(*c, s.data(), s.size());
  return c;
}

// The permanent strings count as used, so after strings_init() this and pool_free() add up to
// kPoolSlots.
int pool_used() { return g_strings.pool ? kPoolSlots - 1 - g_strings.next : 0; }
int pool_free() { return g_strings.pool ? g_strings.next + 1 : 0; }

// ---- Permanent strings ------------------------------------------------------------------------

Str& global_string(int i) { return *g_strings.globals[i]; }
// The index isn't checked, and the pointers are null until strings_init() has run; the same holds
// for item().
Str& element_line(int i) { return *g_strings.element_lines[i]; }
Str** element_lines() { return g_strings.element_lines; }
Str& item(int i) { return *g_strings.items[i]; }
Str** items() { return g_strings.items; }
Str& result() { return g_strings.result; }

// ---- Value operations -------------------------------------------------------------------------

void assign(Str& dst, std::string_view src) {
  // Assigning a string to itself changes nothing, so the copy is skipped.
  if (src.data() == dst.text && int(src.size()) == dst.len) return;
  store(dst, src.data(), src.size());
}

void append(Str& dst, std::string_view src) {
  const size_t room = size_t(kMaxLength - dst.len);
  const size_t n = src.size() < room ? src.size() : room;
  if (n) std::memmove(dst.text + dst.len, src.data(), n);  // src may lie inside dst
  dst.len += int(n);
  dst.text[dst.len] = 0;
}

bool equals(std::string_view a, std::string_view b) {
  // An empty view may hold a null pointer, which must not reach memcmp.
  return a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), a.size()) == 0);
}

int compare_nocase(std::string_view a, std::string_view b) {
  const size_t n = a.size() < b.size() ? a.size() : b.size();
  for (size_t i = 0; i < n; ++i) {
    // Unsigned bytes make characters from 128 up sort after ASCII whatever the sign of char.
    const unsigned char x = fold(static_cast<unsigned char>(a[i]));
    const unsigned char y = fold(static_cast<unsigned char>(b[i]));
    if (x != y) return x < y ? -1 : 1;
  }
  // With equal beginnings the shorter text sorts first, so "ab" comes before "ABC".
  if (a.size() == b.size()) return 0;
  return a.size() < b.size() ? -1 : 1;
}

// Capped at kMaxLength, the length that store() would keep, so positions counted from the end
// match the stored text.
int length(std::string_view s) { return cut(s.size()); }

// Fields count from 1. The result points into s and lives no longer than it. In "a,b,,c" field 3
// is empty and so is field 5, so a missing field can't be told from an empty one.
std::string_view field_view(std::string_view s, int n, char sep) {
  if (n <= 0 || sep == 0 || s.empty()) return {};
  size_t pos = 0;
  for (int k = 1; k < n; ++k) {
    const size_t p = s.find(sep, pos);
    if (p == std::string_view::npos) return {};
    pos = p + 1;
  }
  size_t end = s.find(sep, pos);
  if (end == std::string_view::npos) end = s.size();
  return s.substr(pos, end - pos);
}

const Str& field_get(std::string_view s0, int n, char sep) {
  Temp a(s0);
  return set_result(field_view(a.view(), n, sep));
}

const Str& field_set(std::string_view s0, int n, std::string_view v0, char sep) {
  Temp a(s0);
  Temp b(v0);
  const std::string_view s = a.view();
  Builder out;
  // An invalid field number or separator gives an empty string, not the unchanged text.
  if (n <= 0 || sep == 0) return out.done();
  size_t pos = 0;  // start of the n-th field
  int seps = 0;
  while (seps < n - 1) {
    const size_t p = s.find(sep, pos);
    if (p == std::string_view::npos) break;
    pos = p + 1;
    ++seps;
  }
  if (seps < n - 1) {
    // Fewer than n-1 separators: all of s, then separators up to n-1 of them.
    out.put(s);
    // Setting field 4 of "a,b" to "v" starts with seps = 1, adds two separators and gives
    // "a,b,,v".
    for (; seps < n - 1 && out.len < kMaxLength; ++seps) out.put(sep);  // stops when full
    out.put(b.view());
    return out.done();
  }
  // The kept prefix ends with the separator before the field, and the kept tail starts with the
  // one after it: field 2 of "a,b,c" set to "X" joins "a,", "X" and ",c".
  out.put(s.substr(0, pos));
  out.put(b.view());
  const size_t end = s.find(sep, pos);
  if (end != std::string_view::npos) out.put(s.substr(end));
  return out.done();
}

int field_count(std::string_view s0, char sep) {
  Temp a(s0);
  const std::string_view s = a.view();
  // Empty text has no fields, while text without a separator has one; "a,,b" has three.
  if (s.empty() || sep == 0) return 0;
  int count = 1;
  for (char c : s) count += (c == sep);
  return count;
}

namespace {
// The substring rule with 64-bit arithmetic, so no argument can overflow it.
const Str& substring64(std::string_view s0, int64_t start, int64_t count) {
  Temp a(s0);
  const std::string_view s = a.view();
  const int64_t len = int64_t(s.size());
  if (count <= 0 || len == 0) return set_result("", 0);
  // A start before the text moves to 1 without shortening count, so start -1 and count 2 on "abc"
  // give "ab". right() and drop_left() depend on this.
  if (start < 1) start = 1;
  if (start > len) return set_result("", 0);
  const int64_t remain = len - (start - 1);
  if (count > remain) count = remain;
  return set_result(s.data() + start - 1, size_t(count));
}
}  // namespace

const Str& substring(std::string_view s, int start, int count) {
  return substring64(s, start, count);
}

const Str& left(std::string_view s, int n) { return substring64(s, 1, n); }

const Str& right(std::string_view s, int n) {
  const int64_t len = length(s);
  // For "hello" and n = 2 the start is 4, giving "lo". With n = 9 the start is -3, which becomes
  // 1, and the count is trimmed to the whole text.
  return substring64(s, len - n + 1, n);
}

const Str& drop_right(std::string_view s, int n) { return substring64(s, 1, int64_t(length(s)) - n); }

const Str& drop_left(std::string_view s, int n) {
  const int64_t len = length(s);
  // A negative n yields the whole text, since the start is raised to 1 and the count trimmed; n at
  // or past the length yields an empty string.
  return substring64(s, int64_t(n) + 1, len - n);
}

std::string_view trim_view(std::string_view s) {
  auto blank = [](char c) { return c == ' ' || c == '\t'; };
  while (!s.empty() && blank(s.front())) s.remove_prefix(1);
  while (!s.empty() && blank(s.back())) s.remove_suffix(1);
  return s;
}

const Str& trim(std::string_view s0) {
  Temp a(s0);
  return set_result(trim_view(a.view()));
}

const Str& to_upper(std::string_view s0) {
  Temp a(s0);
  set_result(a.view());
  Str& r = g_strings.result;
  for (int i = 0; i < r.len; ++i) {
    char& c = r.text[i];
    // Only ASCII letters change, independent of locale, and tabs become spaces, as in to_lower().
    if (c >= 'a' && c <= 'z') c = char(c - 32);
    else if (c == '\t') c = ' ';
  }
  return r;
}

std::string ascii_lower(std::string_view s) {
  // Works on its own std::string, so there is no cut at kMaxLength, the result register stays
  // untouched and tabs are kept.
  std::string out(s);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
  return out;
}

std::string three_digits(int n) {
  char b[16];
  // Three is a minimum width: 7 gives "007" and 1234 stays whole.
  std::snprintf(b, sizeof b, "%03d", n);
  return b;
}

const Str& to_lower(std::string_view s0) {
  Temp a(s0);
  set_result(a.view());
  Str& r = g_strings.result;
  for (int i = 0; i < r.len; ++i) {
    char& c = r.text[i];
    if (c >= 'A' && c <= 'Z') c = char(c + 32);
    else if (c == '\t') c = ' ';
  }
  return r;
}

const Str& replace_all(std::string_view s0, std::string_view f0, std::string_view r0) {
  Temp a(s0);
  Temp b(f0);
  Temp c(r0);
  const std::string_view s = a.view(), find = b.view(), repl = c.view();
  if (s.empty()) return set_result("", 0);
  // An empty search text would match everywhere without moving i, so the loop below would never
  // end.
  if (find.empty()) return set_result(s);
  Builder out;
  size_t i = 0;
  while (i < s.size()) {
    if (s.size() - i >= find.size() && std::memcmp(s.data() + i, find.data(), find.size()) == 0) {
      out.put(repl);
      // The whole match is skipped and the replacement isn't searched again: "aa" to "b" turns
      // "aaa" into "ba".
      i += find.size();
    } else {
      out.put(s[i]);
      ++i;
    }
  }
  return out.done();
}

int find_from(std::string_view s0, std::string_view sub0, int start) {
  Temp a(s0);
  Temp b(sub0);
  const std::string_view s = a.view(), sub = b.view();
  const int len = int(s.size()), n = int(sub.size());
  // Positions count from 1, which leaves 0 free to mean not found.
  if (n == 0 || start < 1 || start > len || len - (start - 1) < n) return 0;
  for (int p = start; p <= len - n + 1; ++p)
    if (std::memcmp(s.data() + p - 1, sub.data(), size_t(n)) == 0) return p;
  return 0;
}

// Skips leading spaces, takes one optional minus and stops at the first character that isn't a
// digit: " -12x" gives -12, while "+5" and empty text give 0.
int32_t to_int_view(std::string_view s) {
  size_t i = 0;
  while (i < s.size() && s[i] == ' ') ++i;
  bool negative = false;
  if (i < s.size() && s[i] == '-') {
    negative = true;
    ++i;
  }
  uint32_t v = 0;  // wraps at 32 bits
  while (i < s.size() && s[i] >= '0' && s[i] <= '9') v = v * 10u + uint32_t(s[i++] - '0');
  if (negative) v = 0u - v;
  return int32_t(v);
}

int to_int(std::string_view s0) {
  Temp a(s0);
  return to_int_view(a.view());
}

const Str& from_int(int32_t n) {
  char buf[16];
  int p = 16;
  // Negating as unsigned gives the right magnitude even for the lowest 32-bit value, which has no
  // positive counterpart.
  uint32_t m = n < 0 ? 0u - uint32_t(n) : uint32_t(n);
  // Digits are written from the end of the buffer backwards; the body runs once even for 0, which
  // gives "0".
  do {
    buf[--p] = char('0' + m % 10);
    m /= 10;
  } while (m);
  if (n < 0) buf[--p] = '-';
  return set_result(buf + p, size_t(16 - p));
}

const Str& to_hex8(int32_t n) {
  static const char kDigits[] = "0123456789ABCDEF";
  char buf[8];
  const uint32_t v = uint32_t(n);
  // Takes the highest four bits first and keeps leading zeros; a negative number shows its two's
  // complement, so -1 gives FFFFFFFF.
  for (int i = 0; i < 8; ++i) buf[i] = kDigits[(v >> (28 - 4 * i)) & 15];
  return set_result(buf, 8);
}

const Str& from_char(int n) {
  const char c = char(n & 255);
  return set_result(&c, 1);
}

int char_code(std::string_view s0) {
  Temp a(s0);
  // The cast keeps bytes from 128 up positive. Empty text and a leading zero byte both give 0.
  return a->len ? static_cast<unsigned char>(a->text[0]) : 0;
}

const Str& zero_pad(int32_t n, int w) {
  Temp t("00000000000000");
  append(*t, from_int(n));
  // Keeps the last w characters: 7 with w = 3 gives "007", but 1234 with w = 3 loses its first
  // digit.
  return right(*t, w);
}

int parse_thousandths(std::string_view s0) {
  Temp a(s0);
  Temp whole(field_get(*a, 1, '.'));
  Temp frac(field_get(*a, 2, '.'));
  // Padding first guarantees three digits for left(). "1.5" becomes "1" and "500", read as 1500;
  // "2.34567" is cut to 2345. The sign stays with the whole part, so "-0.5" gives -500.
  append(*frac, "000");
  append(*whole, left(*frac, 3));
  return to_int(*whole);
}

const Str& format_thousandths(int32_t v) {
  const uint32_t m = v < 0 ? 0u - uint32_t(v) : uint32_t(v);
  // The sign is written separately because the whole part may be 0: -5 must give "-0.005".
  Temp t(v < 0 ? "-" : "");
  append(*t, from_int(int32_t(m / 1000)));
  append(*t, ".");
  // For 1234 these are 2, 3 and 4, after the whole part 1; leading zeros of the fraction are kept.
  const char frac[3] = {char('0' + m % 1000 / 100), char('0' + m % 100 / 10), char('0' + m % 10)};
  append(*t, std::string_view(frac, 3));
  return set_result(t.view());
}

}  // namespace core
