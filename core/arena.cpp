// Arena reservation: one mapping below 2 GiB, blocks on page boundaries, guard pages around
// the whole arena and unmapped room around the element states.
#include "core/arena.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

namespace arena {
namespace {

constexpr size_t kPage = 4096;
constexpr uintptr_t kPreferredBase = 0x10000000;
constexpr size_t round_up(size_t n) { return (n + kPage - 1) & ~(kPage - 1); }

// The mapping, made once by init() and held for the rest of the process: element values,
// compiled brains and every pointer into the blocks hold its addresses. So it has no reset():
// what a new run starts afresh is the blocks' contents, which each block's user clears.
struct ArenaState {
  uint8_t* base = nullptr;  // first usable byte (after the low guard page)
  size_t span = 0;          // usable bytes
  uint8_t* blocks[size_t(Block::count)] = {};
};
constinit ArenaState g_arena;

constexpr size_t total_span() {
  size_t n = 0;
  for (const BlockInfo& b : kBlocks) n += round_up(b.bytes);
  return n;
}

void protect(Block b, int prot) {
  if (mprotect(block(b), round_up(block_size(b)), prot) != 0) {
    std::perror("zuvel: mprotect");
    std::abort();
  }
}

}  // namespace

bool init() {
  if (g_arena.base) return true;
  const size_t span = total_span();
  const size_t whole = span + 2 * kPage;
  // A fixed address keeps element values the same from run to run (state files and replays
  // hold them); anywhere below 2 GiB serves when that address is taken.
  void* p = mmap(reinterpret_cast<void*>(kPreferredBase), whole, PROT_READ | PROT_WRITE,
                 MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED_NOREPLACE, -1, 0);
  if (p == MAP_FAILED || p != reinterpret_cast<void*>(kPreferredBase)) {
    if (p != MAP_FAILED) munmap(p, whole);
    p = mmap(nullptr, whole, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_32BIT, -1, 0);
  }
  if (p == MAP_FAILED) return false;
  if (reinterpret_cast<uintptr_t>(p) + whole > 0x80000000u) {
    munmap(p, whole);
    return false;
  }
  auto* raw = static_cast<uint8_t*>(p);
  mprotect(raw, kPage, PROT_NONE);
  mprotect(raw + kPage + span, kPage, PROT_NONE);
  g_arena.base = raw + kPage;
  g_arena.span = span;
  uint8_t* at = g_arena.base;
  for (size_t i = 0; i < size_t(Block::count); ++i) {
    g_arena.blocks[i] = at;
    at += round_up(kBlocks[i].bytes);
  }
  protect(Block::state_guard_low, PROT_NONE);
  protect(Block::state_guard_high, PROT_NONE);
  return true;
}

bool ready() { return g_arena.base != nullptr; }

uint8_t* block(Block b) { return g_arena.blocks[size_t(b)]; }

bool contains(const void* p, size_t bytes) {
  auto* q = static_cast<const uint8_t*>(p);
  return g_arena.base && q >= g_arena.base && bytes <= g_arena.span && q - g_arena.base <= ptrdiff_t(g_arena.span - bytes);
}

uint32_t element_value(int index) { return address32(state_of(index)); }

uint32_t scratch_value() { return address32(block(Block::scratch_state)); }

uint32_t* element_state(uint32_t value) {
  if (!g_arena.base) return nullptr;
  const uint32_t first = element_value(0);
  if (value >= first && value < first + kElementCount * kStateBytes &&
      (value - first) % kStateBytes == 0)
    return static_cast<uint32_t*>(pointer(value));
  if (value == scratch_value()) return static_cast<uint32_t*>(pointer(value));
  return nullptr;
}

int element_index(uint32_t value) {
  if (!g_arena.base) return -1;
  const uint32_t first = element_value(0);
  if (value >= first && value < first + kElementCount * kStateBytes &&
      (value - first) % kStateBytes == 0)
    return int((value - first) / kStateBytes);
  return -1;
}

void brain_memory_writable() { protect(Block::brain_memory, PROT_READ | PROT_WRITE); }
void brain_memory_executable() { protect(Block::brain_memory, PROT_READ | PROT_EXEC); }

}  // namespace arena
