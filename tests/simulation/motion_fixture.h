// A few element states on the real tables, for the motion and state function tests.
#pragma once
#include <gtest/gtest.h>

#include <cstring>

#include "core/arena.h"
#include "core/math.h"
#include "project/element.h"

namespace test {

namespace w = project::word;

class Elements : public ::testing::Test {
 protected:
  static constexpr int kCount = 4;

  void SetUp() override {
    ASSERT_EQ(core::load_math_tables(ZUVEL_TEST_BASE "data/"), nullptr);
    std::memset(arena::state_of(0), 0, size_t(arena::kElementCount) * arena::kStateBytes);
    std::memset(arena::block(arena::Block::scratch_state), 0, arena::kStateBytes);
    project::elements().last = kCount - 1;
    for (int i = 0; i < kCount; ++i) s(i)[w::flags] = project::flag::on;
  }

  static uint32_t e(int i) { return arena::element_value(i); }
  static uint32_t* s(int i) { return arena::state_of(i); }
  static int32_t word(int i, int n) { return int32_t(s(i)[n]); }
  static void set(int i, int n, int32_t v) { s(i)[n] = uint32_t(v); }
  static void set3(int i, int first, int32_t x, int32_t y, int32_t z) {
    set(i, first, x);
    set(i, first + 1, y);
    set(i, first + 2, z);
  }

  // Points element i's current aspect at aspect object n, tagged with extension ext (".03d").
  static void give_aspect(int i, int n, const char (&ext)[5]) {
    uint8_t* object = arena::block(arena::Block::aspect_objects) + 64 * n;
    const uint32_t tag = project::type_tag(ext);
    std::memcpy(object, &tag, 4);
    s(i)[w::current_aspect] = arena::address32(object);
  }

  // Values that are no element: inside a state, and past the scratch record that follows the
  // last state.
  static uint32_t inside_state() { return e(1) + 4; }
  static uint32_t past_last() { return e(0) + 257 * 1024; }
};

}  // namespace test
