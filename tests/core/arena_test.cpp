/*
 * Checks where the arena's blocks lie, how 32-bit element values map to indexes and states, and
 * that reading just below the states faults. Each test calls arena::init itself, so it can run
 * alone.
 */
#include "core/arena.h"

#include <gtest/gtest.h>

TEST(Arena, BlocksLieBelowTwoGibAndInOrder) {
  ASSERT_TRUE(arena::init());
  uint8_t* last = nullptr;
  for (int i = 0; i < int(arena::Block::count); ++i) {
    uint8_t* p = arena::block(arena::Block(i));
    // Start plus size is compared, so the whole block must fit below 2 GiB, not just its first
    // byte.
    EXPECT_LT(reinterpret_cast<uintptr_t>(p) + arena::kBlocks[i].bytes, 0x80000000u);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % 4096, 0u) << arena::kBlocks[i].name;
    if (last) {
      EXPECT_GT(p, last);
    }
    last = p;
  }
  EXPECT_EQ(arena::block_size(arena::Block::string_pool) >= 983040u, true);
  EXPECT_EQ(arena::block_size(arena::Block::project_pool), 3145728u);
  EXPECT_EQ(arena::block_size(arena::Block::globals), 737280u);
}

TEST(Arena, ElementValues) {
  ASSERT_TRUE(arena::init());
  struct Case {
    uint32_t value;
    int index;
  };
  // Valid values step by 1024 from here: first + 1024 is index 1, while first + 4 falls between
  // steps and gives -1.
  const uint32_t first = arena::element_value(0);
  const Case cases[] = {
      {first, 0},           {first + 1024, 1},   {first + 255 * 1024, 255},
      {first + 257 * 1024, -1}, {first + 4, -1}, {first - 1024, -1},
      {0, -1},              {0xFFFFFFFFu, -1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(arena::element_index(c.value), c.index) << c.value - first;
    EXPECT_EQ(arena::element_state(c.value) != nullptr, c.index >= 0) << c.value - first;
  }
  EXPECT_EQ(arena::element_state(first + 7 * 1024), arena::state_of(7));
  // The scratch value has a state but no index.
  EXPECT_NE(arena::element_state(arena::scratch_value()), nullptr);
  EXPECT_EQ(arena::element_index(arena::scratch_value()), -1);
}

TEST(Arena, GuardsAroundStatesFault) {
  ASSERT_TRUE(arena::init());
  volatile uint8_t* below = arena::block(arena::Block::element_states) - 1;
  EXPECT_DEATH((void)*below, "");
}
