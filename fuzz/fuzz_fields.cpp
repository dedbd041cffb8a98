// Fuzz target for the counted strings and field records: arbitrary bytes drive a
// sequence of operations on arbitrary texts. Checked after every operation: the result stays
// within 1020 characters with its terminating zero, no slot leaks, the slot just above the
// operation's temporaries is untouched, and the field operations agree with a plain reference.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "core/strings.h"

namespace {

struct Input {
  const uint8_t* p;
  size_t n;
  uint8_t byte() {
    if (!n) return 0;
    --n;
    return *p++;
  }
  int32_t int32() {
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v = v << 8 | byte();
    return int32_t(v);
  }
  // Small numbers most of the time, any 32-bit value now and then.
  int32_t number() {
    const uint8_t k = byte();
    return (k & 7) == 7 ? int32() : int32_t(int8_t(byte()));
  }
  std::string_view text() {
    size_t len = byte();
    if (len & 0x80) len = (len & 0x7F) << 4;  // sometimes long, up to 2032 bytes
    if (len > n) len = n;
    const std::string_view s(reinterpret_cast<const char*>(p), len);
    p += len;
    n -= len;
    return s;
  }
};

void check(bool ok) {
  if (!ok) std::abort();
}

void check_result(const core::Str& r) {
  check(r.len >= 0 && r.len <= core::kMaxLength && r.text[r.len] == 0);
}

// Reference field_get on std::string.
std::string ref_field_get(std::string_view s, int n, char sep) {
  if (n <= 0 || sep == 0 || s.empty()) return {};
  size_t pos = 0;
  for (int k = 1; k < n; ++k) {
    const size_t q = s.find(sep, pos);
    if (q == std::string_view::npos) return {};
    pos = q + 1;
  }
  size_t end = s.find(sep, pos);
  if (end == std::string_view::npos) end = s.size();
  return std::string(s.substr(pos, end - pos));
}

std::string_view cut(std::string_view s) { return s.substr(0, core::kMaxLength); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool ready = core::strings_init();
  if (!ready) return 0;
  Input in{data, size};
  const int used = core::pool_used();
  // Canaries above and below the two working strings: a write past a slot would hit one.
  core::Temp top("canary|top");
  core::Temp a, b;
  core::Temp canary("canary|guard");  // just above every temporary the operations take
  core::assign(*a, in.text());
  core::assign(*b, in.text());
  for (int step = 0; step < 32 && in.n > 0; ++step) {
    const uint8_t op = in.byte();
    const char sep = char(in.byte() % 4 == 0 ? 0 : "|/&x"[in.byte() & 3]);
    const int32_t n = in.number();
    const std::string_view t = in.text();
    const std::string sa = a->str();
    const core::Str* r = nullptr;
    switch (op % 24) {
      case 0: {
        r = &core::field_get(*a, n, sep);
        check(r->view() == cut(ref_field_get(sa, n, sep)));
        break;
      }
      case 1: {
        r = &core::field_set(*a, n, t, sep);
        // Reading the field back gives the value, when nothing was cut and value has no sep.
        const std::string set = r->str();
        if (n >= 1 && n < 1000 && sep && t.find(sep) == std::string_view::npos &&
            size_t(sa.size() + t.size() + size_t(n)) < size_t(core::kMaxLength)) {
          check(core::field_get(set, n, sep).view() == t);
          check(set.empty() || core::field_count(set, sep) >= n);
        }
        break;
      }
      case 2: check(core::field_count(*a, sep) >= 0); break;
      case 3: r = &core::left(*a, n); break;
      case 4: r = &core::right(*a, n); break;
      case 5: r = &core::drop_left(*a, n); break;
      case 6: r = &core::drop_right(*a, n); break;
      case 7: r = &core::trim(*a); break;
      case 8: r = &core::to_upper(*a); break;
      case 9: r = &core::to_lower(*a); break;
      case 10: r = &core::replace_all(*a, t, *b); break;
      case 11: {
        const int p = core::find_from(*a, t, n);
        check(p == 0 || (p >= n && a->view().substr(size_t(p - 1), t.size()) == t));
        break;
      }
      case 12: {
        const int v = core::to_int(*a);
        (void)v;
        break;
      }
      case 13: {
        r = &core::from_int(n);
        check(core::to_int(*r) == n);
        break;
      }
      case 14: r = &core::to_hex8(n); check(r->len == 8); break;
      case 15: r = &core::from_char(n); check(r->len == 1); break;
      case 16: check(core::char_code(*a) >= 0 && core::char_code(*a) <= 255); break;
      case 17: r = &core::zero_pad(n, int(in.byte()) - 8); break;
      case 18: (void)core::parse_thousandths(*a); break;
      case 19: {
        r = &core::format_thousandths(n);
        check(core::parse_thousandths(*r) == n);
        break;
      }
      case 20: core::append(*a, t); check_result(*a); break;
      case 21: core::append(*a, *a); check_result(*a); break;
      case 22: {
        const int c = core::compare_nocase(*a, *b);
        check(c == -core::compare_nocase(*b, *a));
        check((c == 0) == (core::compare_nocase(core::to_lower(*a).str(), core::to_lower(*b).str()) == 0) ||
              a->view().find('\t') != std::string_view::npos || b->view().find('\t') != std::string_view::npos);
        break;
      }
      case 23: {
        // Feed the result string back in as an argument.
        core::field_get(*a, 1, '|');
        r = &core::field_set(core::result(), 2, core::result(), '|');
        break;
      }
    }
    if (r) {
      check_result(*r);
      if (op & 0x80) core::assign(*a, *r);  // continue with the result now and then
    }
    check(core::pool_used() == used + 4);
    check(canary->view() == "canary|guard" && top->view() == "canary|top");
  }
  return 0;
}
