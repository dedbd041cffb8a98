// The collision-map editor: the cross-map grid of element pairs, each cell above the diagonal
// coloured by its collision channel, stepped by clicks; element icons along the left and
// bottom edges; tracing lines that help to find a pair in large projects.
#pragma once

namespace tools {

// Edits the loaded project's collision map until Escape (or until no input can come). The
// caller saves the project and its map.
void run_collision_map_editor();

// Geometry of the grid for n elements: cell size, margins, and the cell under a pixel.
struct CrossMap {
  int n = 0, w = 0, h = 0, left = 0, top = 0;
  explicit CrossMap(int count);
  // Row and column under (x, y); false in the margins or outside the grid.
  bool cell_at(int x, int y, int& row, int& column) const;
};

// Element types whose pairs the map can enable: camera, 3D shape, flat shape, shadow, visual.
bool collision_type_supported(int type);

}  // namespace tools
