// Fuzz target of the network receiver: a project layout chosen by the first bytes, then the
// rest cut into state messages that the receiver takes and the apply rules use, as remote
// elements of a machine in a session would.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "core/arena.h"
#include "core/strings.h"
#include "network/session.h"
#include "project/element.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool ready = arena::init() && core::strings_init();
  if (!ready || size < 4) return 0;
  namespace w = project::word;
  const int last = data[0];
  const uint32_t pattern = uint32_t(data[1]) | uint32_t(data[2]) << 8;
  const int globals = data[3] % 8;
  uint32_t flags[256] = {};
  for (int i = 0; i <= last; ++i) {
    uint32_t* st = arena::state_of(i);
    std::memset(st, 0, arena::kStateBytes);
    flags[i] = (pattern >> (i % 11)) & 0x7FF;
    st[w::sync_flags] = flags[i];
    st[w::machine] = uint32_t(i % 3);
    st[w::frame_count] = uint32_t(i % 4);
    st[w::flags] = project::flag::on;
    st[w::sound_index] = uint32_t(-1);
  }
  project::elements().last = last;
  std::string list;
  for (int g = 0; g < globals; ++g) list += (g ? "," : "") + std::to_string(g * 300) + "(" + std::to_string(g) + ")";
  net::state().reset();
  net::prepare_tables(flags, last, list);
  net::start_session(false);
  net::state().machine = 1;
  net::state().warmup = 0;
  // The tag of the layout in front of every message, so that the bodies get read.
  uint8_t message[net::kMessageBytes];
  size_t at = 4;
  while (at + 2 <= size) {
    const size_t n = std::min<size_t>(size_t(data[at]) | size_t(data[at + 1]) << 8, size - at - 2);
    at += 2;
    const size_t body = std::min(n, sizeof message - 4);
    const uint32_t tag = net::state().tag;
    std::memcpy(message, &tag, 4);
    std::memcpy(message + 4, data + at, body);
    net::receive(message, body + 4, (n & 1) != 0);
    net::receive(data + at, n);  // the raw bytes too, tag and all
    at += n;
    for (int i = 0; i <= last; ++i) {
      net::before_element(i);
      net::after_element(i);
    }
  }
  net::end_session();
  return 0;
}
