// The stamp record inside the engine program, the title and lock-out byte read from it, and
// the patch of a program file's copy.
#include "distribution/program_stamp.h"

#include <cstddef>
#include <cstring>

namespace dist {
namespace {

constexpr int kMarkerBytes = 16;

struct Stamp {
  char marker[kMarkerBytes];
  char title[kTitleBytes];
  char locked;
};

// volatile: the lock-out byte and the title are read from the file's data at every start, never
// folded into the code.
__attribute__((used)) volatile Stamp zuvel_program_stamp = {
    {'\x7f', 'Z', 'U', 'V', 'E', 'L', '-', 'S', 'T', 'A', 'M', 'P', '\x01', '\x02', '\x03', '\x04'},
    {'Z', 'u', 'v', 'e', 'l', ' ', '3', '.', '0', ' ', ' ', ' ', ' ', ' ', ' ', ' ',
     ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '},
    0};

std::string marker() {
  std::string m(kMarkerBytes, '\0');
  for (int i = 0; i < kMarkerBytes; ++i) m[i] = zuvel_program_stamp.marker[i];
  return m;
}

}  // namespace

std::string program_title() {
  std::string t(kTitleBytes, ' ');
  for (int i = 0; i < kTitleBytes; ++i) t[i] = zuvel_program_stamp.title[i];
  while (!t.empty() && (t.back() == ' ' || t.back() == '\0')) t.pop_back();
  return t;
}

bool program_locked() { return zuvel_program_stamp.locked != 0; }

bool stamp_program(std::string& bytes, std::string_view title, bool locked) {
  const std::string m = marker();
  const size_t at = bytes.find(m);
  if (at == std::string::npos || bytes.find(m, at + 1) != std::string::npos) return false;
  if (bytes.size() < at + sizeof(Stamp)) return false;
  std::string padded(title.substr(0, kTitleBytes));
  padded.resize(kTitleBytes, ' ');
  std::memcpy(&bytes[at + offsetof(Stamp, title)], padded.data(), kTitleBytes);
  bytes[at + offsetof(Stamp, locked)] = locked ? 1 : 0;
  return true;
}

}  // namespace dist
