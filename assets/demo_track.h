// The circuit of the demo race, shared by its generators: the ground grid, the minimap and the
// rival's racing line all come from this one layout.
//
// The ground is a grid of 32 x 32 square cells of 5 m, 160 m a side, centred on the origin;
// cell (i, j) covers x from -80 + 5i to -75 + 5i metres and z from -80 + 5j to -75 + 5j. The
// road is three cells wide. The layout is symmetric about the x axis (cell j and cell 31 - j
// are alike), so a lookup of the grid that counts its rows from either edge finds the same
// kind of cell. The race runs anticlockwise seen from above: east along the south straight,
// round a hairpin into the notch, north through it, round a second hairpin, west along the
// north straight and south down the west side.
#pragma once
#include <string_view>

namespace assets::demo {

constexpr int kCells = 32;
constexpr int kCellMm = 5000;                          // cell side in 1/1000 m
constexpr int kHalfMm = kCells * kCellMm / 2;           // 80 m

// Row r of the picture is cell row j = 31 - r (north at the top); '#' road, '.' grass.
inline constexpr std::string_view kLayout[kCells] = {
    "................................",  // j = 31
    "................................",  // j = 30
    "................................",  // j = 29
    "................................",  // j = 28
    "................................",  // j = 27
    "................................",  // j = 26
    "................................",  // j = 25
    "................................",  // j = 24
    "......####################......",  // j = 23
    "......####################......",  // j = 22
    "......####################......",  // j = 21
    "......###..............###......",  // j = 20
    "......###.......##########......",  // j = 19
    "......###.......##########......",  // j = 18
    "......###.......##########......",  // j = 17
    "......###.......###.............",  // j = 16
    "......###.......###.............",  // j = 15
    "......###.......##########......",  // j = 14
    "......###.......##########......",  // j = 13
    "......###.......##########......",  // j = 12
    "......###..............###......",  // j = 11
    "......####################......",  // j = 10
    "......####################......",  // j = 9
    "......####################......",  // j = 8
    "................................",  // j = 7
    "................................",  // j = 6
    "................................",  // j = 5
    "................................",  // j = 4
    "................................",  // j = 3
    "................................",  // j = 2
    "................................",  // j = 1
    "................................",  // j = 0
};

inline bool is_road(int i, int j) {
  if (i < 0 || j < 0 || i >= kCells || j >= kCells) return false;
  return kLayout[kCells - 1 - j][size_t(i)] == '#';
}

// Centre of cell (i, j) in 1/1000 m.
inline int cell_x(int i) { return -kHalfMm + i * kCellMm + kCellMm / 2; }
inline int cell_z(int j) { return -kHalfMm + j * kCellMm + kCellMm / 2; }

}  // namespace assets::demo
