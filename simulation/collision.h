// Collisions between element pairs: the pair table built from the collision map, the per-tick
// detection (per-axis rejection, table square root, optional box test), the element radii set
// at object initialisation, and the collision and visibility family of brain functions.
#pragma once
#include <cstddef>
#include <cstdint>

namespace sim {

// One entry of the pair table: element A (higher index), element B (lower index) as element
// values, the pair's colour value, and this tick's result (the colour when the pair collided,
// else 0). A sentinel entry with A = 0xFFFFFFFF ends the table.
struct Pair {
  uint32_t a, b;
  int32_t colour, result;
};
static_assert(sizeof(Pair) == 16);
constexpr size_t kPairBlockBytes = 64738;  // taken from the project data pool
constexpr int kMaxPairs = 4045;            // plus the sentinel
constexpr uint32_t kPairSentinel = 0xFFFFFFFFu;
static_assert((kMaxPairs + 1) * sizeof(Pair) <= kPairBlockBytes);

// Colour of channel k (a value above 11 counts as 0): (255 - 64k, 64k, 0) for k <= 3,
// (0, 255 - 64(k-4), 64(k-4)) for 4..7, (64(k-8), 0, 255 - 64(k-8)) for 8..11.
void channel_rgb(int k, int& r, int& g, int& b);
// The channel's colour value: the screen pixel of its nearest built-in palette entry.
int32_t channel_colour(int k);

// The pair table of this run (nullptr before object initialisation or when the pool was full)
// and its number of pairs.
const Pair* pair_table();
int pair_count();
// Rebuilds the table in its block from the whole collision map: rows from 0, columns from
// row + 1 up to the last element, every nonzero entry a pair. At most kMaxPairs pairs are kept;
// a map that enables more is reported once per run on standard error.
void rebuild_pair_table();

// Per tick, before the brains: clears the collision bits of both elements of every pair and
// the pair results, then tests the pairs in table order.
void detect_collisions();

// The pair test: per-axis rejection on coarse differences (|d| >= R does not touch), then the
// table square root of the summed squares (d > R does not touch; an overflow counts as far),
// then, when both ask for it, the box test. Flags are not looked at.
bool pair_touches(const uint32_t* a, const uint32_t* b);
// Vertical overlap of the boxes, then a corner of one horizontal footprint inside the other.
bool boxes_touch(const uint32_t* a, const uint32_t* b);

// The rebound-yr divisor (250 at each object initialisation).
int32_t rebound_yr_factor();

// ---- Brain functions (element values; non-elements: setters nothing, getters 0) ---------------
int32_t collision(uint32_t e, int32_t mask);
// The mask of collision_list: brains cannot pass one (its table row has three arguments), so
// it takes every channel.
constexpr int32_t kCollisionListMask = -1;
int32_t collision_list(uint32_t first, int32_t count, int32_t step, int32_t mask = kCollisionListMask);
int32_t collision_range(uint32_t e1, uint32_t e2, int32_t mask);
int32_t collision_color(int32_t c);  // -1 / 0
int32_t collision_check(uint32_t e1, uint32_t e2);  // -1 / 0
void collisions_on(uint32_t e);
void collisions_off(uint32_t e);
void box_collisions_on(uint32_t e);
void box_collisions_off(uint32_t e);
int32_t collision_map(uint32_t e1, uint32_t e2);
void collision_map_set(uint32_t e1, uint32_t e2, int32_t k);
void on(uint32_t e);
void off(uint32_t e);
void show(uint32_t e);
void hide(uint32_t e);
int32_t status(uint32_t e);  // 1 on, 0 off
int32_t on_list(uint32_t first, int32_t count, int32_t step);
int32_t on_range(uint32_t e1, uint32_t e2);
void rebound(uint32_t e1, uint32_t e2);
void rebound_yr(uint32_t e1, uint32_t e2);
void rebound_yr_factor_set(int32_t f);

// ---- Object initialisation ----------------------------------------------------------------------

// State-pass part: the bounding boxes (words 15..20) of 3D shapes, flat shapes and cameras
// from their aspects.
void set_aspect_boxes();
// Follow-up step: the pair table in its pool block, default radii and maximum radii, cleared
// collision bits, rebound-yr factor 250.
void build_pair_table();
// Follow-up step: keeps every element's box, radius and maximum radius as its base values,
// then scales the box words by the scale words (counters keep theirs).
void keep_base_boxes();
// Base values of element i: box words 15..20, radius, maximum radius.
const int32_t* base_box(int i);

}  // namespace sim
