// Scan conversion: triangles with exact fixed-point edges (1/16 pixel, top-left rule), pixel
// spans specialised per feature combination and target depth (5-6-5 dithered or 32-bit), lines
// and points.
#include <algorithm>
#include <immintrin.h>

#include <array>
#include <cmath>
#include <type_traits>
#include <utility>

#include "renderer/internal.h"

namespace renderer {
namespace {

// 4 x 4 ordered-dither thresholds 0..15.
constexpr uint8_t kBayer[4][4] = {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};

// Thresholds for one pixel row, indexed by column & 3. Red and blue share a table because both
// drop to 5 bits, while green keeps 6 bits and needs smaller offsets.
struct DitherRow {
  uint8_t rb[4], g[4];
};

struct DitherTables {
  DitherRow on[4], off[4];
  constexpr DitherTables() : on(), off() {
    for (int y = 0; y < 4; ++y)
      for (int x = 0; x < 4; ++x) {
        on[y].rb[x] = kBayer[y][x] >> 1;  // 0..7 below one 5-bit step
        on[y].g[x] = kBayer[y][x] >> 2;   // 0..3 below one 6-bit step
        // Half of the 8 (or 4) input levels that one output level spans, so the shift in pack565
        // rounds to nearest instead of truncating.
        off[y].rb[x] = 4;                 // rounding
        off[y].g[x] = 2;
      }
  }
};
constexpr DitherTables kDither;

// Dither offsets for 8 consecutive pixels: [dither on][row & 3][first x & 3][r, g, b][lane].
struct DitherLanes {
  // A flattened copy of kDither, laid out so that wide_span loads the offsets for 8 lanes with one
  // instruction per channel. The lane layout must stay in step with pack565, or wide and plain
  // spans would differ.
  int32_t v[2][4][4][3][8];
  constexpr DitherLanes() : v() {
    for (int on = 0; on < 2; ++on)
      for (int y = 0; y < 4; ++y)
        for (int p = 0; p < 4; ++p)
          for (int i = 0; i < 8; ++i) {
            const DitherRow& d = on ? kDither.on[y] : kDither.off[y];
            int x = p + i;
            v[on][y][p][0][i] = d.rb[x & 3];
            v[on][y][p][1][i] = d.g[x & 3];
            // Blue reads two columns further on, as pack565 does, so that it does not cross a
            // level at the same pixels as red.
            v[on][y][p][2][i] = d.rb[(x + 2) & 3];
          }
  }
};
constexpr DitherLanes kDitherLanes;

// The cast truncates towards zero, so a negative fraction lands one too high and the comparison
// takes it back: -1.25 gives -1, then -2, while -2.0 stays -2. The value must fit in an int.
inline int fast_floor(float f) {
  int i = static_cast<int>(f);
  return i - (f < static_cast<float>(i));
}

// Added before a truncating cast: -0.25 becomes 65535.75, truncates to 65535, and the mask of a
// 64-texel row turns that into 63, the last column, as a wrapping floor would.
constexpr float kTexelOffset = 65536.0f;  // a whole number of turns of any texture size

inline int clamp255(int v) { return v < 0 ? 0 : (v > 255 ? 255 : v); }

// 8-bit channels to 5-6-5: scaled so that 255 maps to 31 (63) exactly, then rounded, or
// with ordered dithering spread between the two nearest levels (unbiased on average).
inline uint16_t pack565(int r, int g, int b, const DitherRow& d, int x) {
  // 255 * 249 >> 8 is 248, and even the largest offset of 7 only reaches 255, so the shift gives
  // 31 and never carries into the next field. Green works likewise: 252 + 3 is 255, which gives
  // 63.
  int r5 = (((r * 249) >> 8) + d.rb[x & 3]) >> 3;
  int g6 = (((g * 253) >> 8) + d.g[x & 3]) >> 2;
  int b5 = (((b * 249) >> 8) + d.rb[(x + 2) & 3]) >> 3;
  return static_cast<uint16_t>(r5 << 11 | g6 << 5 | b5);
}

// Blends the four texels around (u, v), given in texels. The masks wrap the coordinates, so width
// and height must be powers of two, and `shift` must make a row at least as long as the width for
// the | to act as an addition.
inline uint32_t bilinear(const uint32_t* tex, int shift, int wm, int hm, float u, float v) {
  // Texel centres sit at half coordinates. With u = 0.25, fu is -0.25, the left column is -1
  // (wrapped to the last one) and the weight of column 0 is 0.75 * 256 = 192.
  float fu = u - 0.5f, fv = v - 0.5f;
  int iu = fast_floor(fu), iv = fast_floor(fv);
  int au = static_cast<int>((fu - iu) * 256.0f), av = static_cast<int>((fv - iv) * 256.0f);
  int u0 = iu & wm, u1 = (iu + 1) & wm, v0 = (iv & hm) << shift, v1 = ((iv + 1) & hm) << shift;
  uint32_t t00 = tex[v0 | u0], t10 = tex[v0 | u1], t01 = tex[v1 | u0], t11 = tex[v1 | u1];
  // Two channels at a time: 0x00AA00GG and 0x00RR00BB lanes.
  auto lerp2 = [](uint32_t a, uint32_t b, uint32_t t) {
    // The weights add up to 256, so each channel's sum is at most 255 * 256 = 65280. That fits in
    // 16 bits, and the lower channel cannot spill into the upper one before the mask removes the
    // fractions.
    return ((a * (256 - t) + b * t) >> 8) & 0x00FF00FF;
  };
  uint32_t lo = lerp2(lerp2(t00 & 0xFF00FF, t10 & 0xFF00FF, au), lerp2(t01 & 0xFF00FF, t11 & 0xFF00FF, au), av);
  uint32_t hi = lerp2(lerp2(t00 >> 8 & 0xFF00FF, t10 >> 8 & 0xFF00FF, au),
                      lerp2(t01 >> 8 & 0xFF00FF, t11 >> 8 & 0xFF00FF, au), av);
  // `hi` holds alpha and green moved down by 8 bits; shifting it back interleaves them with red
  // and blue. Alpha is filtered too, which the alpha test relies on.
  return hi << 8 | lo;
}

inline int64_t ceil_div(int64_t n, int64_t d) {  // d > 0
  // Division truncates towards zero, which is already the ceiling for negative n: -7 / 4 gives -1.
  // Only a positive remainder needs the extra one: 7 / 4 gives 1, then 2.
  int64_t q = n / d;
  return q + ((n % d) > 0);
}

// Left or right boundary of a triangle edge: the first pixel whose centre is at or right of
// the edge, stepped exactly from row to row.
struct EdgeWalk {
  // c is the current column and e = c * d - n its distance past the exact edge, kept in 0 .. d -
  // 1. step_q and step_r are the quotient and remainder of the edge's movement per row, also over
  // d.
  int64_t c, e, d, step_q, step_r;
  // Needs yb > ya, since d must be positive. Coordinates are in 1/16 pixel, `row` in whole pixels.
  // The edge may start at a row well below ya, because the position is computed directly and not
  // walked.
  void start(int xa, int ya, int xb, int yb, int row) {
    int64_t dy = yb - ya, dx = xb - xa;
    d = 16 * dy;
    // The edge meets the row centre 16 * row + 8 at xa + (16 * row + 8 - ya) * dx / dy, and column
    // c has its centre at 16 * c + 8. Solving for c gives n / d, so rounding up finds the first
    // centre at or right of the edge.
    int64_t n = (static_cast<int64_t>(xa) - 8) * dy + (16 * static_cast<int64_t>(row) + 8 - ya) * dx;
    c = ceil_div(n, d);
    e = c * d - n;
    int64_t s = 16 * dx;
    // Rounded down for both signs, so step_r is in 0 .. d - 1. step() depends on this to need no
    // more than one correction.
    step_q = s >= 0 ? s / d : -ceil_div(-s, d);
    step_r = s - step_q * d;
  }
  void step() {
    c += step_q;
    e -= step_r;
    // For an edge from (0, 0) to (16, 32), row 0 gives d = 512, c = 0, e = 128 and step_r = 256.
    // The step leaves e = -128, so c becomes 1 and e 384, the same as a fresh start at row 1.
    if (e < 0) c += 1, e += d;
  }
};

// First pixel row whose centre lies at or below fy (1/16 pixel).
inline int first_row(int fy) { return static_cast<int>(ceil_div(static_cast<int64_t>(fy) - 8, 16)); }

// ---------------------------------------------------------------------------------------------
// 8-wide spans (AVX2) for every case but specular highlights: untextured, nearest or
// filtered texels (with or without transparent texels), opaque or blended, with or without
// depth test, colours in range. They compute
// exactly what the scalar loop computes, lane by lane.

template <uint32_t F>
constexpr bool kWideSpan = !(F & kPixSpecular);

// What stays the same over a triangle.
struct WideTri {
  float diw, duw, dvw;
  int dr, dg, db;
  const uint32_t* tex;
  // Size minus one, used as wrap masks, and the log2 of the row length in texels.
  int wm, hm, shift;
  float fog_start, fog_scale;
  int fog_r, fog_g, fog_b;
  int alpha;  // 1..256 (blending)
  bool zwrite, affine, dither;
};

// One span; `limit` is the length of the colour and depth rows.
template <class Px>
struct WideSpan {
  // Both pointers address column 0 of the row and are indexed by absolute x. The float and 16.16
  // colour values below belong to the centre of pixel x0.
  Px* cp;
  float* zp;
  int x0, x1, y, limit;
  float iw0, uw0, vw0;
  int r, g, b;
};

// a · b in 32-bit lanes where a, b and a · b are below 2^16 (0 .. 255 times 0 .. 256): one
// 16-bit multiply, cheaper than the 32-bit one.
[[gnu::target("avx2")]] [[gnu::always_inline]] inline __m256i mul_small(__m256i a, __m256i b) {
  // The upper 16 bits of each lane are zero in both factors, so their product is zero too and the
  // lane reads as a correct 32-bit result.
  return _mm256_mullo_epi16(a, b);
}

// Two 8-bit channels (0x00XX00YY) of a and b mixed by t / 256, with t and 256 − t given in
// both 16-bit halves (0x0TTT0TTT): each half's products and sum stay below 2^16.
[[gnu::target("avx2")]] [[gnu::always_inline]] inline __m256i lerp2(__m256i a, __m256i b, __m256i t, __m256i rest) {
  return _mm256_srli_epi16(_mm256_add_epi16(_mm256_mullo_epi16(a, rest), _mm256_mullo_epi16(b, t)), 8);
}

// Bilinear texels of 8 lanes, as bilinear() computes them.
[[gnu::target("avx2")]] [[gnu::always_inline]] inline __m256i wide_bilinear(const uint32_t* tex, __m256i wm, __m256i hm,
                                                                          __m128i shift, __m256 u, __m256 v, __m256i mask) {
  const __m256 half = _mm256_set1_ps(0.5f), k256 = _mm256_set1_ps(256.0f);
  const __m256i one = _mm256_set1_epi32(1), m = _mm256_set1_epi32(0xFF00FF);
  __m256 fu = _mm256_sub_ps(u, half), fv = _mm256_sub_ps(v, half);
  // Floor followed by truncation gives the same integers as fast_floor, and subtracting the floor
  // gives the same weights as the scalar code.
  __m256 flu = _mm256_floor_ps(fu), flv = _mm256_floor_ps(fv);
  __m256i iu = _mm256_cvttps_epi32(flu), iv = _mm256_cvttps_epi32(flv);
  __m256i au = _mm256_cvttps_epi32(_mm256_mul_ps(_mm256_sub_ps(fu, flu), k256));
  __m256i av = _mm256_cvttps_epi32(_mm256_mul_ps(_mm256_sub_ps(fv, flv), k256));
  __m256i u0 = _mm256_and_si256(iu, wm), u1 = _mm256_and_si256(_mm256_add_epi32(iu, one), wm);
  __m256i v0 = _mm256_sll_epi32(_mm256_and_si256(iv, hm), shift);
  __m256i v1 = _mm256_sll_epi32(_mm256_and_si256(_mm256_add_epi32(iv, one), hm), shift);
  const int* base = reinterpret_cast<const int*>(tex);
  const __m256i zero = _mm256_setzero_si256();
  __m256i t00, t10, t01, t11;
  // Magnified textures: when the lanes drawn read one pair of texel rows within 8 columns of
  // lane 0's (no wrap), two row loads and lane permutes fetch the texels the gathers would.
  const __m256i col = _mm256_sub_epi32(iu, _mm256_permutevar8x32_epi32(iu, zero));
  // Marks lanes the row loads cannot serve: a column offset above 6, whose right neighbour would
  // fall outside the 8 loaded texels, a negative offset, or a different texel row from lane 0.
  const __m256i off_row = _mm256_or_si256(
      _mm256_or_si256(_mm256_cmpgt_epi32(col, _mm256_set1_epi32(6)), _mm256_cmpgt_epi32(zero, col)),
      _mm256_xor_si256(_mm256_cmpeq_epi32(iv, _mm256_permutevar8x32_epi32(iv, zero)), _mm256_set1_epi32(-1)));
  const int first = _mm256_cvtsi256_si32(u0);
  // Only drawn lanes can veto the shortcut. The second test keeps the 8 loaded texels inside the
  // row: with a mask of 63, column 56 still qualifies, while 57 would need the wrap and goes to
  // the gathers.
  if (_mm256_testz_si256(off_row, mask) && first + 7 <= _mm256_cvtsi256_si32(wm)) {
    const __m256i row0 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(base + _mm256_cvtsi256_si32(v0) + first));
    const __m256i row1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(base + _mm256_cvtsi256_si32(v1) + first));
    const __m256i next = _mm256_add_epi32(col, one);
    // Lanes that are not drawn may hold an offset outside 0 .. 7. The permute uses only its low
    // three bits, and the caller's mask discards the result.
    t00 = _mm256_permutevar8x32_epi32(row0, col), t10 = _mm256_permutevar8x32_epi32(row0, next);
    t01 = _mm256_permutevar8x32_epi32(row1, col), t11 = _mm256_permutevar8x32_epi32(row1, next);
  } else {
    // Lanes whose mask is clear are not read from memory and yield zero, so meaningless
    // coordinates outside the span do no harm.
    t00 = _mm256_mask_i32gather_epi32(zero, base, _mm256_or_si256(v0, u0), mask, 4);
    t10 = _mm256_mask_i32gather_epi32(zero, base, _mm256_or_si256(v0, u1), mask, 4);
    t01 = _mm256_mask_i32gather_epi32(zero, base, _mm256_or_si256(v1, u0), mask, 4);
    t11 = _mm256_mask_i32gather_epi32(zero, base, _mm256_or_si256(v1, u1), mask, 4);
  }
  // 256 in both 16-bit halves. The weights are copied to both halves as well, since lerp2
  // multiplies the two channels separately.
  const __m256i k256x2 = _mm256_set1_epi32(0x01000100);
  const __m256i au2 = _mm256_or_si256(au, _mm256_slli_epi32(au, 16)), av2 = _mm256_or_si256(av, _mm256_slli_epi32(av, 16));
  const __m256i ru2 = _mm256_sub_epi16(k256x2, au2), rv2 = _mm256_sub_epi16(k256x2, av2);
  __m256i lo = lerp2(lerp2(_mm256_and_si256(t00, m), _mm256_and_si256(t10, m), au2, ru2),
                     lerp2(_mm256_and_si256(t01, m), _mm256_and_si256(t11, m), au2, ru2), av2, rv2);
  __m256i hi = lerp2(lerp2(_mm256_and_si256(_mm256_srli_epi32(t00, 8), m), _mm256_and_si256(_mm256_srli_epi32(t10, 8), m), au2, ru2),
                     lerp2(_mm256_and_si256(_mm256_srli_epi32(t01, 8), m), _mm256_and_si256(_mm256_srli_epi32(t11, 8), m), au2, ru2), av2, rv2);
  return _mm256_or_si256(_mm256_slli_epi32(hi, 8), lo);
}

// A group of 8 that would run past the end of the row works on a copy of the pixels left.
template <class Px>
struct WideTail {
  alignas(32) Px c[8];
  alignas(32) float z[8];
};

// Draws one span in groups of 8 and returns the number of pixels written. Start colours and steps
// must keep every pixel within 0 .. 255, as there is no clamping here; wide_triangle checks that
// before calling. Stippled blending is not handled either.
template <bool TEX, bool FOG, bool BLEND, bool ZTEST, bool ATEST, bool LINEAR, bool DEEP>
[[gnu::target("avx2")]] [[gnu::always_inline]] inline uint64_t wide_span(const WideTri& t_,
                                                                        const WideSpan<std::conditional_t<DEEP, uint32_t, uint16_t>>& s) {
  using Px = std::conditional_t<DEEP, uint32_t, uint16_t>;
  const WideTri& c = t_;
  const __m256 lane = _mm256_setr_ps(0, 1, 2, 3, 4, 5, 6, 7);
  const __m256i lanei = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
  const __m256 iw0 = _mm256_set1_ps(s.iw0), diw = _mm256_set1_ps(c.diw);
  const __m256 uw0 = _mm256_set1_ps(s.uw0), duw = _mm256_set1_ps(c.duw);
  const __m256 vw0 = _mm256_set1_ps(s.vw0), dvw = _mm256_set1_ps(c.dvw);
  const __m256 one = _mm256_set1_ps(1.0f), offset = _mm256_set1_ps(kTexelOffset);
  const __m256i wm = _mm256_set1_epi32(c.wm), hm = _mm256_set1_epi32(c.hm);
  const __m128i shift = _mm_cvtsi32_si128(c.shift);
  const __m256 fog_start = _mm256_set1_ps(c.fog_start), fog_scale = _mm256_set1_ps(c.fog_scale);
  const __m256i fog_r = _mm256_set1_epi32(c.fog_r), fog_g = _mm256_set1_epi32(c.fog_g), fog_b = _mm256_set1_epi32(c.fog_b);
  const __m256i k255 = _mm256_set1_epi32(255), k1 = _mm256_set1_epi32(1), k256 = _mm256_set1_epi32(256);
  const __m256i zero = _mm256_setzero_si256();
  const __m256i m249 = _mm256_set1_epi32(249), m253 = _mm256_set1_epi32(253);
  // Dither offsets of lanes 0..7 (groups start 8 apart, so every group has the same phase).
  const auto& dl = kDitherLanes.v[c.dither][s.y & 3][s.x0 & 3];
  const __m256i dr_v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(dl[0]));
  const __m256i dg_v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(dl[1]));
  const __m256i db_v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(dl[2]));
  // Colours in 16.16 fixed point at lanes k .. k + 7 (start + step · lane, exact in integers),
  // stepped by 8 steps a group.
  const __m256i dr = _mm256_set1_epi32(c.dr), dg = _mm256_set1_epi32(c.dg), db = _mm256_set1_epi32(c.db);
  __m256i rk = _mm256_add_epi32(_mm256_set1_epi32(s.r), _mm256_mullo_epi32(dr, lanei));
  __m256i gk = _mm256_add_epi32(_mm256_set1_epi32(s.g), _mm256_mullo_epi32(dg, lanei));
  __m256i bk = _mm256_add_epi32(_mm256_set1_epi32(s.b), _mm256_mullo_epi32(db, lanei));
  const __m256i dr8 = _mm256_slli_epi32(dr, 3), dg8 = _mm256_slli_epi32(dg, 3), db8 = _mm256_slli_epi32(db, 3);
  const int n = s.x1 - s.x0;
  uint64_t written = 0;
  for (int k = 0; k < n; k += 8, rk = _mm256_add_epi32(rk, dr8), gk = _mm256_add_epi32(gk, dg8), bk = _mm256_add_epi32(bk, db8)) {
    const int x = s.x0 + k;
    Px* cpx = s.cp + x;
    float* zpx = s.zp + x;
    // Pixels left in the row from x on, which may be more than the span still needs. Only the
    // row's end matters, since loads and stores cover 8 pixels regardless of x1.
    const int room = s.limit - x;
    WideTail<Px> tail;
    if (room < 8) {
      // Lanes beyond the row get zeros; they are never active, because the span ends within the
      // row.
      for (int i = 0; i < 8; ++i) tail.c[i] = i < room ? cpx[i] : 0, tail.z[i] = i < room ? zpx[i] : 0.0f;
      cpx = tail.c, zpx = tail.z;
    }
    __m256i ki = _mm256_add_epi32(_mm256_set1_epi32(k), lanei);
    // Lanes inside the span. With n = 11 and k = 8, only lanes 0 to 2 are active.
    __m256i active = _mm256_cmpgt_epi32(_mm256_set1_epi32(n), ki);
    // Evaluated from the lane index, not accumulated, so the floats equal those of the scalar loop
    // bit for bit.
    __m256 fk = _mm256_add_ps(_mm256_set1_ps(static_cast<float>(k)), lane);
    __m256 iw = _mm256_add_ps(iw0, _mm256_mul_ps(diw, fk));
    __m256 z = _mm256_setzero_ps(), pass = _mm256_castsi256_ps(active);
    if constexpr (ZTEST) {
      z = _mm256_loadu_ps(zpx);
      // A strict comparison: a pixel at equal depth is kept as it is, and a NaN fails.
      pass = _mm256_and_ps(_mm256_cmp_ps(iw, z, _CMP_GT_OQ), pass);
    }
    int bits = _mm256_movemask_ps(pass);
    // Nothing in the row has been changed yet, so a group may be left here without copying the
    // tail back.
    if (!bits) continue;
    __m256i mask = _mm256_castps_si256(pass);
    __m256i cr = _mm256_srai_epi32(rk, 16), cg = _mm256_srai_epi32(gk, 16), cb = _mm256_srai_epi32(bk, 16);
    __m256 w = _mm256_div_ps(one, iw);
    if constexpr (TEX) {
      __m256 uw = _mm256_add_ps(uw0, _mm256_mul_ps(duw, fk));
      __m256 vw = _mm256_add_ps(vw0, _mm256_mul_ps(dvw, fk));
      // In the affine case uw and vw are already texture coordinates; otherwise they are divided
      // by iw through w to undo the perspective.
      __m256 tu = c.affine ? uw : _mm256_mul_ps(uw, w);
      __m256 tv = c.affine ? vw : _mm256_mul_ps(vw, w);
      __m256i t;
      if constexpr (LINEAR) {
        t = wide_bilinear(c.tex, wm, hm, shift, tu, tv, mask);
      } else {
        __m256i iu = _mm256_and_si256(_mm256_cvttps_epi32(_mm256_add_ps(tu, offset)), wm);
        __m256i iv = _mm256_and_si256(_mm256_cvttps_epi32(_mm256_add_ps(tv, offset)), hm);
        __m256i idx = _mm256_or_si256(_mm256_sll_epi32(iv, shift), iu);
        t = _mm256_mask_i32gather_epi32(zero, reinterpret_cast<const int*>(c.tex), idx, mask, 4);
      }
      if constexpr (ATEST) {
        // Transparent texels (alpha 0; below one half when filtered) leave the pixel alone.
        __m256i a = _mm256_srli_epi32(t, 24);
        __m256i clear = LINEAR ? _mm256_cmpgt_epi32(_mm256_set1_epi32(128), a) : _mm256_cmpeq_epi32(a, zero);
        // Lanes drop out of mask, pass and bits together. The colour store, the depth store and
        // the pixel count each use one of them, so they must agree.
        mask = _mm256_andnot_si256(clear, mask);
        pass = _mm256_castsi256_ps(mask);
        bits = _mm256_movemask_ps(pass);
        if (!bits) continue;
      }
      // Adding 1 to the colour makes 255 neutral: a texel channel of 200 gives 200 * 256 >> 8 =
      // 200. A colour of 0 gives 0, because the texel is below 256.
      cr = _mm256_srli_epi32(mul_small(_mm256_and_si256(_mm256_srli_epi32(t, 16), k255), _mm256_add_epi32(cr, k1)), 8);
      cg = _mm256_srli_epi32(mul_small(_mm256_and_si256(_mm256_srli_epi32(t, 8), k255), _mm256_add_epi32(cg, k1)), 8);
      cb = _mm256_srli_epi32(mul_small(_mm256_and_si256(t, k255), _mm256_add_epi32(cb, k1)), 8);
    }
    if constexpr (FOG) {
      __m256i fa = _mm256_cvttps_epi32(_mm256_mul_ps(_mm256_sub_ps(w, fog_start), fog_scale));
      // 0 means no fog and 256 fog colour only. The clamp also keeps both weights small enough for
      // mul_small.
      fa = _mm256_min_epi32(_mm256_max_epi32(fa, zero), k256);
      // c + ((fog − c) · fa >> 8) is (c · (256 − fa) + fog · fa) >> 8: products of 0 .. 255
      // and 0 .. 256 only.
      const __m256i rest = _mm256_sub_epi32(k256, fa);
      cr = _mm256_srli_epi32(_mm256_add_epi32(mul_small(cr, rest), mul_small(fog_r, fa)), 8);
      cg = _mm256_srli_epi32(_mm256_add_epi32(mul_small(cg, rest), mul_small(fog_g, fa)), 8);
      cb = _mm256_srli_epi32(_mm256_add_epi32(mul_small(cb, rest), mul_small(fog_b, fa)), 8);
    }
    if constexpr (DEEP) {
      // 8-bit channels as they are: no dithering in the 32-bit picture.
      __m256i old = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(cpx));
      if constexpr (BLEND) {
        __m256i d_r = _mm256_and_si256(_mm256_srli_epi32(old, 16), k255);
        __m256i d_g = _mm256_and_si256(_mm256_srli_epi32(old, 8), k255);
        __m256i d_b = _mm256_and_si256(old, k255);
        const __m256i a = _mm256_set1_epi32(c.alpha), na = _mm256_set1_epi32(256 - c.alpha);
        cr = _mm256_srli_epi32(_mm256_add_epi32(mul_small(cr, a), mul_small(d_r, na)), 8);
        cg = _mm256_srli_epi32(_mm256_add_epi32(mul_small(cg, a), mul_small(d_g, na)), 8);
        cb = _mm256_srli_epi32(_mm256_add_epi32(mul_small(cb, a), mul_small(d_b, na)), 8);
      }
      __m256i px = _mm256_or_si256(_mm256_or_si256(_mm256_slli_epi32(cr, 16), _mm256_slli_epi32(cg, 8)), cb);
      // The blend puts the old value back in lanes not drawn, including up to 7 pixels right of
      // the span. They are still rewritten, so no other thread may change this row meanwhile.
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(cpx), _mm256_blendv_epi8(old, px, mask));
    } else {
      __m128i old = _mm_loadu_si128(reinterpret_cast<const __m128i*>(cpx));
      if constexpr (BLEND) {
        __m256i d = _mm256_cvtepu16_epi32(old);
        // Widens 5 or 6 bits to 8 by repeating the top bits at the bottom, so a full field comes
        // back as 255: 31 gives 248 | 7. The 16-bit pixel shifted by 13 leaves only three bits, so
        // red needs no second mask.
        __m256i d_r = _mm256_or_si256(_mm256_and_si256(_mm256_srli_epi32(d, 8), _mm256_set1_epi32(0xF8)), _mm256_srli_epi32(d, 13));
        __m256i d_g = _mm256_or_si256(_mm256_and_si256(_mm256_srli_epi32(d, 3), _mm256_set1_epi32(0xFC)),
                                      _mm256_and_si256(_mm256_srli_epi32(d, 9), _mm256_set1_epi32(3)));
        __m256i d_b = _mm256_or_si256(_mm256_and_si256(_mm256_slli_epi32(d, 3), _mm256_set1_epi32(0xF8)),
                                      _mm256_and_si256(_mm256_srli_epi32(d, 2), _mm256_set1_epi32(7)));
        const __m256i a = _mm256_set1_epi32(c.alpha), na = _mm256_set1_epi32(256 - c.alpha);
        cr = _mm256_srli_epi32(_mm256_add_epi32(mul_small(cr, a), mul_small(d_r, na)), 8);
        cg = _mm256_srli_epi32(_mm256_add_epi32(mul_small(cg, a), mul_small(d_g, na)), 8);
        cb = _mm256_srli_epi32(_mm256_add_epi32(mul_small(cb, a), mul_small(d_b, na)), 8);
      }
      // The same arithmetic as pack565, with the offsets taken from the lane table.
      __m256i r5 = _mm256_srai_epi32(_mm256_add_epi32(_mm256_srli_epi32(mul_small(cr, m249), 8), dr_v), 3);
      __m256i g6 = _mm256_srai_epi32(_mm256_add_epi32(_mm256_srli_epi32(mul_small(cg, m253), 8), dg_v), 2);
      __m256i b5 = _mm256_srai_epi32(_mm256_add_epi32(_mm256_srli_epi32(mul_small(cb, m249), 8), db_v), 3);
      __m256i px = _mm256_or_si256(_mm256_or_si256(_mm256_slli_epi32(r5, 11), _mm256_slli_epi32(g6, 5)), b5);
      // 32-bit lanes to 16 bits (pack works per 128-bit half, then the halves are joined).
      __m256i packed = _mm256_permute4x64_epi64(_mm256_packus_epi32(px, px), 0x08);
      // The mask needs the signed pack instead: it keeps -1 as -1, while the unsigned one would
      // turn it into 0 and lose every pixel.
      __m256i mask16 = _mm256_permute4x64_epi64(_mm256_packs_epi32(mask, mask), 0x08);
      __m128i out = _mm_blendv_epi8(old, _mm256_castsi256_si128(packed), _mm256_castsi256_si128(mask16));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(cpx), out);
    }
    // With the depth test, z already holds the old depths and can be blended. Without it they were
    // never loaded, so the next line stores only the drawn lanes.
    if (ZTEST && c.zwrite) _mm256_storeu_ps(zpx, _mm256_blendv_ps(z, iw, pass));
    if (!ZTEST && c.zwrite) _mm256_maskstore_ps(zpx, mask, iw);
    if (room < 8)
      for (int i = 0; i < room; ++i) s.cp[x + i] = tail.c[i], s.zp[x + i] = tail.z[i];
    written += __builtin_popcount(bits);
  }
  return written;
}

// A row of the target: 5-6-5 pixels, or 0x00RRGGBB pixels in the 32-bit picture.
template <bool DEEP>
inline auto* colour_row(const DrawState& st, int y) {
  // The pitch counts pixels, not bytes. The row is widened before the multiplication so that the
  // product cannot overflow an int.
  if constexpr (DEEP) return st.colour32 + static_cast<ptrdiff_t>(y) * st.pitch;
  else return st.colour + static_cast<ptrdiff_t>(y) * st.pitch;
}

template <uint32_t F, bool DEEP>
[[gnu::always_inline]] inline void span(const DrawState& st, const Prim& p, int y, int x0, int x1,
                                        RasterCounters& cnt) {
  constexpr bool TEX = F & kPixTexture;
  constexpr bool LINEAR = TEX && (F & kPixLinear);
  constexpr bool ATEST = TEX && (F & kPixAlphaTest);
  constexpr bool FOG = F & kPixFog;
  constexpr bool BLEND = F & kPixBlend;
  constexpr bool kShine = F & kPixSpecular;
  constexpr bool ZTEST = F & kPixZTest;
  // These two are read at run time and are not part of the specialisation on F.
  const bool zwrite = p.flags & kPixZWrite;
  const bool affine = p.flags & kPixAffine;

  auto* cp = colour_row<DEEP>(st, y);
  float* zp = st.depth + static_cast<ptrdiff_t>(y) * st.depth_pitch;
  // Offset of the first pixel's centre from the primitive's origin. Each attribute is a plane:
  // element 0 is the value at the origin, 1 the change per column and 2 the change per row.
  const float dxp = x0 + 0.5f - p.ox, dyp = y + 0.5f - p.oy;
  // Float attributes are evaluated as start + step · k at the k-th pixel of the span (not
  // summed step by step), so that the 8-wide spans give the very same values.
  const float iw0 = p.iw[0] + p.iw[1] * dxp + p.iw[2] * dyp;
  const float diw = p.iw[1];
  float uw0 = 0, vw0 = 0, duw = 0, dvw = 0;
  const uint32_t* tex = nullptr;
  int wm = 0, hm = 0, shift = 0;
  if constexpr (TEX) {
    duw = p.uw[1], dvw = p.vw[1];
    uw0 = p.uw[0] + p.uw[1] * dxp + p.uw[2] * dyp;
    vw0 = p.vw[0] + p.vw[1] * dxp + p.vw[2] * dyp;
    tex = p.texture->texels();
    wm = p.texture->texel_width() - 1, hm = p.texture->texel_height() - 1;
    shift = p.texture->texel_shift();
  }
  auto fixed = [](float v) { return static_cast<int>(v * 65536.0f); };
  int r = fixed(p.r[0] + p.r[1] * dxp + p.r[2] * dyp), dr = fixed(p.r[1]);
  int g = fixed(p.g[0] + p.g[1] * dxp + p.g[2] * dyp), dg = fixed(p.g[1]);
  int b = fixed(p.b[0] + p.b[1] * dxp + p.b[2] * dyp), db = fixed(p.b[1]);
  int sr = 0, sg = 0, sb = 0, dsr = 0, dsg = 0, dsb = 0;
  if constexpr (kShine) {
    dsr = fixed(p.sr[1]), dsg = fixed(p.sg[1]), dsb = fixed(p.sb[1]);
    // Starts one step early because the loop adds the step before using the value. The addition
    // comes ahead of every `continue`, so skipped pixels still advance the highlight.
    sr = fixed(p.sr[0] + p.sr[1] * dxp + p.sr[2] * dyp) - dsr;
    sg = fixed(p.sg[0] + p.sg[1] * dxp + p.sg[2] * dyp) - dsg;
    sb = fixed(p.sb[0] + p.sb[1] * dxp + p.sb[2] * dyp) - dsb;
  }
  const float fog_scale = st.fog_scale;
  const float fog_start = st.fog_start;
  const DitherRow& dith = st.dither ? kDither.on[y & 3] : kDither.off[y & 3];
  // 255 becomes 256 so that a fully opaque colour replaces the target exactly: (c * 256 + d * 0)
  // >> 8 is c.
  const int alpha = p.alpha == 255 ? 256 : p.alpha;
  const uint8_t* bayer = kBayer[y & 3];
  uint64_t written = 0;
  auto run = [&](auto clamp) {
  // The argument carries the choice in its type, so the loop is compiled twice, with and without
  // clamping, and tests nothing per pixel.
  constexpr bool CLAMP = decltype(clamp)::value;
  for (int x = x0; x < x1; ++x, r += dr, g += dg, b += db) {
    const float fk = static_cast<float>(x - x0);
    const float iw = iw0 + diw * fk;
    float uw = 0, vw = 0;
    if constexpr (TEX) uw = uw0 + duw * fk, vw = vw0 + dvw * fk;
    if constexpr (kShine) sr += dsr, sg += dsg, sb += dsb;
    if constexpr (ZTEST) {
      // Written as a negation so that a NaN is rejected as well, matching the ordered comparison
      // in the wide span.
      if (!(iw > zp[x])) continue;
    }
    if constexpr (BLEND) {
      // Draws a share of the pixels instead of mixing. Alpha 128 gives 8, which passes thresholds
      // 0 to 7, half of each 4 x 4 block. Opaque gives 16 and passes all of them; alpha below 16
      // passes none.
      if (st.stipple && (alpha >> 4) <= bayer[x & 3]) continue;
    }
    float w = 0;
    // The division is made only when something uses w, and only after the depth test has let the
    // pixel through.
    if constexpr (TEX || FOG) w = 1.0f / iw;
    int cr = r >> 16, cg = g >> 16, cb = b >> 16;
    if constexpr (CLAMP) cr = clamp255(cr), cg = clamp255(cg), cb = clamp255(cb);
    if constexpr (TEX) {
      float tu = affine ? uw : uw * w, tv = affine ? vw : vw * w;
      uint32_t t;
      if constexpr (LINEAR) {
        t = bilinear(tex, shift, wm, hm, tu, tv);
        if constexpr (ATEST) {
          if ((t >> 24) < 128) continue;
        }
      } else {
        // Coordinates are kept near 0 (a few turns of the texture), so an offset of whole turns
        // makes truncation a floor.
        t = tex[((static_cast<int>(tv + kTexelOffset) & hm) << shift) | (static_cast<int>(tu + kTexelOffset) & wm)];
        if constexpr (ATEST) {
          if (!(t >> 24)) continue;
        }
      }
      cr = ((t >> 16 & 255) * (cr + 1)) >> 8;
      cg = ((t >> 8 & 255) * (cg + 1)) >> 8;
      cb = ((t & 255) * (cb + 1)) >> 8;
    }
    if constexpr (kShine) {
      int ar = sr >> 16, ag = sg >> 16, ab = sb >> 16;
      if constexpr (CLAMP) ar = clamp255(ar), ag = clamp255(ag), ab = clamp255(ab);
      // Both terms are at least 0 here, so only the upper bound needs a check.
      cr = std::min(cr + ar, 255);
      cg = std::min(cg + ag, 255);
      cb = std::min(cb + ab, 255);
    }
    if constexpr (FOG) {
      int fa = static_cast<int>((w - fog_start) * fog_scale);
      fa = fa < 0 ? 0 : (fa > 256 ? 256 : fa);
      // Moves the colour towards the fog by fa / 256: from 200 to a fog of 100 with fa = 128, it
      // adds -12800 >> 8 = -50 and gives 150.
      cr += ((st.fog_r - cr) * fa) >> 8;
      cg += ((st.fog_g - cg) * fa) >> 8;
      cb += ((st.fog_b - cb) * fa) >> 8;
    }
    if constexpr (BLEND) {
      // With stippling, the pattern has already chosen which pixels to draw, so those are written
      // unmixed.
      if (!st.stipple) {
        uint32_t d = cp[x];
        int dr8, dg8, db8;
        if constexpr (DEEP) dr8 = d >> 16 & 255, dg8 = d >> 8 & 255, db8 = d & 255;
        else dr8 = (d >> 8 & 0xF8) | (d >> 13), dg8 = (d >> 3 & 0xFC) | (d >> 9 & 3), db8 = (d << 3 & 0xF8) | (d >> 2 & 7);
        cr = (cr * alpha + dr8 * (256 - alpha)) >> 8;
        cg = (cg * alpha + dg8 * (256 - alpha)) >> 8;
        cb = (cb * alpha + db8 * (256 - alpha)) >> 8;
      }
    }
    if constexpr (DEEP) cp[x] = static_cast<uint32_t>(cr << 16 | cg << 8 | cb);
    else cp[x] = pack565(cr, cg, cb, dith, x);
    // Comes after every discard, so transparent texels and stipple holes leave the depth untouched
    // and things behind them can still be drawn.
    if (zwrite) zp[x] = iw;
    ++written;
  }
  };
  // Colours are linear along the span: when both ends are in range, so is every pixel.
  const int n1 = x1 - x0 - 1;
  auto inside = [n1](int v, int dv) {
    // The last pixel's value in 64 bits, since step times length may exceed an int. The limit 256
    // << 16 is exclusive, so an accepted value shifts down to at most 255.
    int64_t e = v + static_cast<int64_t>(dv) * n1;
    return v >= 0 && v < (256 << 16) && e >= 0 && e < (256 << 16);
  };
  bool in_range = inside(r, dr) && inside(g, dg) && inside(b, db);
  // The highlight's start was moved back by one step, so the first pixel's value is sr + dsr.
  if constexpr (kShine) in_range = in_range && inside(sr + dsr, dsr) && inside(sg + dsg, dsg) && inside(sb + dsb, dsb);
  if (in_range) run(std::false_type{});
  else run(std::true_type{});
  cnt.pixels += written;
}

// One triangle, rows band0 <= j < band1, spans specialised for feature set F.
template <uint32_t F, bool DEEP>
[[gnu::always_inline]] inline void triangle_rows(const DrawState& st, const Prim& p, int band0, int band1,
                                                 RasterCounters& cnt) {
  // Relies on the vertices being sorted by y. A vertex at 8/16 starts at row 0 and one at 9/16 at
  // row 1. The end row is exclusive, so triangles meeting at a horizontal edge share no row.
  int j0 = std::max({first_row(p.fy[0]), band0, st.clip_y0});
  int j1 = std::min({first_row(p.fy[2]), band1, st.clip_y1});
  if (j0 >= j1) return;
  const int x0 = p.fx[0], y0 = p.fy[0], x1 = p.fx[1], y1 = p.fy[1], x2 = p.fx[2], y2 = p.fy[2];
  // Twice the signed area. Negative means the middle vertex lies right of the long edge from first
  // to last vertex, so the long edge is the left boundary. Zero means there is no area to fill.
  int64_t d = static_cast<int64_t>(x2 - x0) * (y1 - y0) - static_cast<int64_t>(x1 - x0) * (y2 - y0);
  if (d == 0) return;
  bool long_left = d < 0;
  int mid = first_row(y1);
  EdgeWalk lon, sh;
  lon.start(x0, y0, x2, y2, j0);
  bool upper = j0 < mid;
  // A horizontal short edge never reaches start(), which would divide by zero: a flat top makes
  // mid no greater than j0, and a flat bottom puts mid at or past the end row.
  if (upper) sh.start(x0, y0, x1, y1, j0);
  else sh.start(x1, y1, x2, y2, j0);
  for (int j = j0; j < j1; ++j) {
    // The short side changes edge at the middle vertex, computed afresh and not stepped, so no
    // error carries over. The long edge simply walks on.
    if (upper && j == mid) {
      sh.start(x1, y1, x2, y2, j);
      upper = false;
    }
    int64_t xl = long_left ? lon.c : sh.c, xr = long_left ? sh.c : lon.c;
    // Only the copies are clipped; the walkers keep their true columns for the next row. The range
    // excludes xr, so two triangles sharing an edge do not both draw its pixels.
    if (xl < st.clip_x0) xl = st.clip_x0;
    if (xr > st.clip_x1) xr = st.clip_x1;
    if (xl < xr) span<F, DEEP>(st, p, j, static_cast<int>(xl), static_cast<int>(xr), cnt);
    lon.step();
    sh.step();
  }
}

template <uint32_t F, bool DEEP>
[[gnu::noinline]] void plain_span(const DrawState& st, const Prim& p, int y, int x0, int x1, RasterCounters& cnt) {
  span<F, DEEP>(st, p, y, x0, x1, cnt);
}

// The whole triangle compiled for AVX2, so that the wide spans' constants are set once per
// triangle; rows whose colours need clamping take the plain span.
template <uint32_t F, bool DEEP>
[[gnu::target("avx2")]] [[gnu::noinline]] void wide_triangle(const DrawState& st, const Prim& p, int band0,
                                                             int band1, RasterCounters& cnt) {
  constexpr bool TEX = F & kPixTexture, FOG = F & kPixFog, BLEND = F & kPixBlend, ZTEST = F & kPixZTest;
  constexpr bool ATEST = TEX && (F & kPixAlphaTest), LINEAR = TEX && (F & kPixLinear);
  int j0 = std::max({first_row(p.fy[0]), band0, st.clip_y0});
  int j1 = std::min({first_row(p.fy[2]), band1, st.clip_y1});
  if (j0 >= j1) return;
  const int x0 = p.fx[0], y0 = p.fy[0], x1 = p.fx[1], y1 = p.fy[1], x2 = p.fx[2], y2 = p.fy[2];
  int64_t d = static_cast<int64_t>(x2 - x0) * (y1 - y0) - static_cast<int64_t>(x1 - x0) * (y2 - y0);
  if (d == 0) return;
  bool long_left = d < 0;
  int mid = first_row(y1);
  auto fixed = [](float v) { return static_cast<int>(v * 65536.0f); };
  WideTri wt{};
  wt.diw = p.iw[1], wt.duw = p.uw[1], wt.dvw = p.vw[1];
  wt.dr = fixed(p.r[1]), wt.dg = fixed(p.g[1]), wt.db = fixed(p.b[1]);
  if constexpr (TEX) {
    wt.tex = p.texture->texels();
    wt.wm = p.texture->texel_width() - 1, wt.hm = p.texture->texel_height() - 1;
    wt.shift = p.texture->texel_shift();
  }
  wt.fog_start = st.fog_start, wt.fog_scale = st.fog_scale;
  wt.fog_r = st.fog_r, wt.fog_g = st.fog_g, wt.fog_b = st.fog_b;
  wt.zwrite = p.flags & kPixZWrite, wt.affine = p.flags & kPixAffine, wt.dither = st.dither;
  // The same 255 to 256 mapping as in the plain span; the two must agree.
  wt.alpha = p.alpha == 255 ? 256 : p.alpha;
  EdgeWalk lon, sh;
  lon.start(x0, y0, x2, y2, j0);
  bool upper = j0 < mid;
  if (upper) sh.start(x0, y0, x1, y1, j0);
  else sh.start(x1, y1, x2, y2, j0);
  for (int j = j0; j < j1; ++j) {
    if (upper && j == mid) {
      sh.start(x1, y1, x2, y2, j);
      upper = false;
    }
    int64_t xl = long_left ? lon.c : sh.c, xr = long_left ? sh.c : lon.c;
    if (xl < st.clip_x0) xl = st.clip_x0;
    if (xr > st.clip_x1) xr = st.clip_x1;
    // Stepped before the test below, because `continue` would otherwise leave the edges a row
    // behind after an empty row. xl and xr already hold this row's values.
    lon.step();
    sh.step();
    if (xl >= xr) continue;
    const int a = static_cast<int>(xl), b = static_cast<int>(xr);
    // Start values exactly as the plain span computes them.
    const float dxp = a + 0.5f - p.ox, dyp = j + 0.5f - p.oy;
    WideSpan<std::conditional_t<DEEP, uint32_t, uint16_t>> ws;
    ws.cp = colour_row<DEEP>(st, j);
    ws.zp = st.depth + static_cast<ptrdiff_t>(j) * st.depth_pitch;
    ws.x0 = a, ws.x1 = b, ws.y = j;
    // Each group touches 8 colour and 8 depth values, so the shorter of the two rows decides when
    // the tail copy is needed.
    ws.limit = std::min(st.pitch, st.depth_pitch);
    ws.iw0 = p.iw[0] + p.iw[1] * dxp + p.iw[2] * dyp;
    if constexpr (TEX) {
      ws.uw0 = p.uw[0] + p.uw[1] * dxp + p.uw[2] * dyp;
      ws.vw0 = p.vw[0] + p.vw[1] * dxp + p.vw[2] * dyp;
    } else {
      ws.uw0 = ws.vw0 = 0;
    }
    ws.r = fixed(p.r[0] + p.r[1] * dxp + p.r[2] * dyp);
    ws.g = fixed(p.g[0] + p.g[1] * dxp + p.g[2] * dyp);
    ws.b = fixed(p.b[0] + p.b[1] * dxp + p.b[2] * dyp);
    const int n1 = b - a - 1;
    auto inside = [n1](int v, int dv) {
      int64_t e = v + static_cast<int64_t>(dv) * n1;
      return v >= 0 && v < (256 << 16) && e >= 0 && e < (256 << 16);
    };
    // Decided row by row: wide_span has no clamp, and its 16-bit multiplies need channels within 0
    // .. 255. The plain span takes the remaining rows and clamps where needed.
    if (inside(ws.r, wt.dr) && inside(ws.g, wt.dg) && inside(ws.b, wt.db))
      cnt.pixels += wide_span<TEX, FOG, BLEND, ZTEST, ATEST, LINEAR, DEEP>(wt, ws);
    else
      plain_span<F, DEEP>(st, p, j, a, b, cnt);
  }
}

template <uint32_t F, bool DEEP>
void triangle(const DrawState& st, const Prim& p, int band0, int band1, RasterCounters& cnt) {
  // Specular variants never instantiate the wide path. st.wide may be set only on a processor with
  // AVX2, since wide_triangle runs those instructions unconditionally. Stippled blending goes to
  // the scalar loop, which has the pattern test.
  if constexpr (kWideSpan<F>) {
    if (st.wide && !((F & kPixBlend) && st.stipple)) return wide_triangle<F, DEEP>(st, p, band0, band1, cnt);
  }
  triangle_rows<F, DEEP>(st, p, band0, band1, cnt);
}

using TriangleFn = void (*)(const DrawState&, const Prim&, int, int, RasterCounters&);

// Indexed by the variant bits, plus kPixVariantBits + 1 for the 32-bit target.
template <uint32_t... I>
constexpr auto make_table(std::integer_sequence<uint32_t, I...>) {
  // The 16-bit functions fill the first half and the 32-bit ones the second, in the same order of
  // I. raster_prim computes its index from this layout.
  return std::array<TriangleFn, 2 * sizeof...(I)>{&triangle<I, false>..., &triangle<I, true>...};
}
const auto kTriangles = make_table(std::make_integer_sequence<uint32_t, kPixVariantBits + 1>{});

// Draws one pixel of a line or point, or nothing if it falls outside the band, the clip rectangle
// or the depth test. Callers may therefore pass any position.
void plot(const DrawState& st, const Prim& p, int x, int y, float iw, int band0, int band1,
          RasterCounters& cnt) {
  if (y < std::max(band0, st.clip_y0) || y >= std::min(band1, st.clip_y1)) return;
  if (x < st.clip_x0 || x >= st.clip_x1) return;
  float& z = st.depth[static_cast<ptrdiff_t>(y) * st.depth_pitch + x];
  // Unlike triangles, an equal depth passes, so a line drawn at exactly the depth of a surface
  // shows on top of it.
  if ((p.flags & kPixZTest) && !(iw >= z)) return;
  // Here element 0 is the colour itself, constant over the whole line or point, and not the start
  // of a plane.
  int cr = clamp255(static_cast<int>(p.r[0])), cg = clamp255(static_cast<int>(p.g[0])),
      cb = clamp255(static_cast<int>(p.b[0]));
  if (p.flags & kPixFog) {
    float w = 1.0f / iw;
    int fa = static_cast<int>((w - st.fog_start) * st.fog_scale);
    fa = std::clamp(fa, 0, 256);
    cr += ((st.fog_r - cr) * fa) >> 8;
    cg += ((st.fog_g - cg) * fa) >> 8;
    cb += ((st.fog_b - cb) * fa) >> 8;
  }
  const DitherRow& dith = st.dither ? kDither.on[y & 3] : kDither.off[y & 3];
  if (st.deep) colour_row<true>(st, y)[x] = static_cast<uint32_t>(cr << 16 | cg << 8 | cb);
  else colour_row<false>(st, y)[x] = pack565(cr, cg, cb, dith, x);
  if (p.flags & kPixZWrite) z = iw;
  ++cnt.pixels;
}

// Walks the longer axis in steps of at most one pixel and plots both ends. For lines, iw[0] and
// iw[1] are the values at the two ends.
void raster_line(const DrawState& st, const Prim& p, int band0, int band1, RasterCounters& cnt) {
  float dx = p.lx[1] - p.lx[0], dy = p.ly[1] - p.ly[0];
  int n = static_cast<int>(std::ceil(std::max(std::fabs(dx), std::fabs(dy))));
  // A line of zero length still gets one step, which keeps the divisions by n valid.
  if (n <= 0) n = 1;
  // Only the steps whose row lies in this band.
  int k0 = 0, k1 = n;
  if (std::fabs(dy) > 1e-6f) {
    // Solves for the steps that reach the band, with a row to spare on each side; plot makes the
    // exact test. A line from y = 0 to 100 with n = 100 and band 40 .. 48 visits steps 39 to 49.
    float ka = (std::max(band0, st.clip_y0) - 1 - p.ly[0]) * n / dy;
    float kb = (std::min(band1, st.clip_y1) + 1 - p.ly[0]) * n / dy;
    // Lines running upwards reach the band's lower rows first, so the two limits come out
    // reversed.
    if (ka > kb) std::swap(ka, kb);
    k0 = std::max(0, static_cast<int>(std::floor(ka)));
    k1 = std::min(n, static_cast<int>(std::ceil(kb)));
  }
  for (int k = k0; k <= k1; ++k) {
    // Computed from k and not accumulated, so a line gives the same pixels however the picture is
    // divided into bands.
    float t = static_cast<float>(k) / n;
    float iw = p.iw[0] + (p.iw[1] - p.iw[0]) * t;
    plot(st, p, fast_floor(p.lx[0] + dx * t), fast_floor(p.ly[0] + dy * t), iw, band0, band1, cnt);
  }
}

}  // namespace

// Draws the part of one primitive that lies in rows band0 to band1 - 1 and adds the written pixels
// to the counters. Calling it once for each of several adjoining bands gives the whole primitive.
void raster_prim(const DrawState& st, const Prim& p, int band0, int band1, RasterCounters& c) {
  switch (p.kind) {
    case PrimKind::triangle:
      // The masked flags select the feature variant and the next higher bit the target depth. This
      // needs kPixVariantBits to be an unbroken run of low one bits, so that the added bit is
      // free.
      kTriangles[(p.flags & kPixVariantBits) | (st.deep ? kPixVariantBits + 1 : 0)](st, p, band0, band1, c);
      break;
    case PrimKind::line: raster_line(st, p, band0, band1, c); break;
    case PrimKind::point:
      plot(st, p, fast_floor(p.lx[0]), fast_floor(p.ly[0]), p.iw[0], band0, band1, c);
      break;
  }
}

// Gives code outside this unit the same rounding as the scan conversion, so its idea of a
// primitive's first row agrees with the rows drawn.
int prim_first_row(int fy) { return first_row(fy); }

// Converts a 0x00RRGGBB colour with the same thresholds the spans use at (x, y), so a pixel
// written this way matches a drawn one of equal colour.
uint16_t pixel565(Color c, int x, int y, bool dither) {
  const DitherRow& d = dither ? kDither.on[y & 3] : kDither.off[y & 3];
  return pack565(c >> 16 & 255, c >> 8 & 255, c & 255, d, x);
}

}  // namespace renderer
