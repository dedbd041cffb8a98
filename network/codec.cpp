// Writing and reading the state message: header, element blocks by sync flags, the globals
// pairs; a reader that stops at the first malformed part.
#include "network/codec.h"

#include <cstring>

namespace net {
namespace {

// Bytes are written one at a time, low byte first, so neither the machine's byte order nor
// alignment matters. Alignment would not hold anyway: the header is 6 bytes and the flags part of
// a block is a single byte.
void put32(uint8_t* p, uint32_t v) {
  p[0] = uint8_t(v);
  p[1] = uint8_t(v >> 8);
  p[2] = uint8_t(v >> 16);
  p[3] = uint8_t(v >> 24);
}
uint32_t get32(const uint8_t* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

size_t put3(uint8_t* p, const int32_t (&v)[3]) {
  for (int i = 0; i < 3; ++i) put32(p + 4 * i, uint32_t(v[i]));
  return 12;
}
size_t get3(const uint8_t* p, int32_t (&v)[3]) {
  for (int i = 0; i < 3; ++i) v[i] = int32_t(get32(p + 4 * i));
  return 12;
}

}  // namespace

// Must agree with write_block and read_body part by part, because build_state and read_body use it
// for their bounds checks. On and shown share one byte: position with on and shown gives 4 + 12 +
// 1 = 17.
size_t block_bytes(uint32_t flags) {
  size_t n = 4;
  if (flags & sync::velocity) n += 12;
  if (flags & sync::position) n += 12;
  if (flags & sync::spin) n += 12;
  if (flags & sync::rotation) n += 12;
  if (flags & (sync::on | sync::shown)) n += 1;
  if (flags & sync::frame) n += 4;
  return n;
}

size_t write_header(uint8_t* out, uint32_t tag, uint16_t machine) {
  put32(out, tag);
  out[4] = uint8_t(machine);
  out[5] = uint8_t(machine >> 8);
  return kHeaderBytes;
}

// The block carries no flags of its own. The receiver works out which parts follow from its own
// sync flags, so both sides need the same flags for the element and the same order of parts.
size_t write_block(uint8_t* out, int32_t index, uint32_t flags, const Values& v) {
  uint8_t* p = out;
  put32(p, uint32_t(index));
  p += 4;
  if (flags & sync::velocity) p += put3(p, v.velocity);
  if (flags & sync::position) p += put3(p, v.position);
  if (flags & sync::spin) p += put3(p, v.spin);
  if (flags & sync::rotation) p += put3(p, v.rotation);
  if (flags & (sync::on | sync::shown)) *p++ = v.flags;
  if (flags & sync::frame) {
    put32(p, uint32_t(v.frame));
    p += 4;
  }
  return size_t(p - out);
}

size_t write_globals_start(uint8_t* out, int32_t count) {
  put32(out, uint32_t(-1));
  put32(out + 4, uint32_t(count));
  return 8;
}

size_t write_global_pair(uint8_t* out, int32_t position, int32_t value) {
  // The position travels times 8 and read_body divides it again: table position 3 is sent as 24.
  put32(out, uint32_t(position * 8));
  put32(out + 4, uint32_t(value));
  return 8;
}

bool read_header(const uint8_t* bytes, size_t size, Header& h) {
  if (size < kHeaderBytes) return false;
  h.tag = get32(bytes);
  h.machine = uint16_t(bytes[4] | bytes[5] << 8);
  return true;
}

int read_body(const uint8_t* bytes, size_t size, const Reader& r) {
  size_t at = kHeaderBytes;
  int blocks = 0;
  while (at + 4 <= size) {
    const int32_t index = int32_t(get32(bytes + at));
    if (index == -1) {
      at += 4;
      if (at + 4 > size) return blocks;
      const int32_t count = int32_t(get32(bytes + at));
      at += 4;
      if (count <= 0 || count > kMaxGlobalEntries) return blocks;
      // A count larger than the pairs that arrived is harmless, since the loop also ends where the
      // bytes do.
      for (int32_t k = 0; k < count && at + 8 <= size; ++k, at += 8) {
        const int32_t position = int32_t(get32(bytes + at));
        // The continue still advances by 8, so the pairs after a skipped one are read normally.
        if (position < 0 || position / 8 >= r.global_entries) continue;
        if (r.global) r.global(r.context, position / 8, int32_t(get32(bytes + at + 4)));
      }
      return blocks;
    }
    if (index < 0 || index > r.last_element) return blocks;
    const uint32_t flags = r.sync_flags[index];
    if (!takes_part(flags)) return blocks;
    // This one test covers the whole block, which is why the parts below are read without further
    // checks.
    if (at + block_bytes(flags) > size) return blocks;
    const uint8_t* p = bytes + at + 4;
    // A new Values for each block leaves the parts not selected by the flags at zero.
    Values v;
    if (flags & sync::velocity) p += get3(p, v.velocity);
    if (flags & sync::position) p += get3(p, v.position);
    if (flags & sync::spin) p += get3(p, v.spin);
    if (flags & sync::rotation) p += get3(p, v.rotation);
    if (flags & (sync::on | sync::shown)) v.flags = *p++;
    if (flags & sync::frame) {
      v.frame = int32_t(get32(p));
      p += 4;
    }
    at = size_t(p - bytes);
    if (r.block) r.block(r.context, index, v);
    ++blocks;
  }
  return blocks;
}

}  // namespace net
