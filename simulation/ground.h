// Ground under the elements: the current boundary map (heights and the off-limits test) or,
// without one, the ground grid of the last ground-flagged 3D shape (heights and colours);
// with neither, heights are 0. Positions are in position units, heights come back in position
// units; the window h of a height query is in coarse units.
#pragma once
#include <cstdint>

#include "simulation/boundary_map.h"

namespace sim {

// ---- Current ground sources (chosen at object initialisation) ---------------------------------

// Element index of the current boundary, -1 for none; ground_set changes it at run time.
int current_boundary();
void set_current_boundary(int element);
// Element index of the current ground grid's shape, -1 for none.
int current_ground();

// ---- Ground grid ------------------------------------------------------------------------------

// One triangle of a ground grid: three vertices (model coordinates, coarse units) and a colour.
struct GridTriangle {
  int32_t v[3][3];
  int32_t colour;
};
static_assert(sizeof(GridTriangle) == 40);

// Builds the grid of a ground shape's faces (face order; a quad gives a second triangle
// v3, v2, v1): cell size S = z1 - z0 and cells per side N = -2 z0 / S of the first triangle.
// The grid is kept in the project data pool; false when the shape has no faces.
bool build_grid(int element);

// ---- Queries ----------------------------------------------------------------------------------

// Height of the current boundary at (x, z) for an element at y with climbing window h: the
// lowest surface in [y, y + h*512), else the highest below y; a single containing triangle is
// always returned. 0 off the map or without a boundary. Sets the last ground triangle.
int32_t boundary_height(int32_t x, int32_t z, int32_t y, int32_t h);
// The triangle the last boundary height query chose; false for none.
bool last_ground_triangle(MapTriangle& out);
int32_t grid_height(int32_t x, int32_t z);
int32_t grid_colour(int32_t x, int32_t z);
// Boundary height with a current boundary, else grid height.
int32_t ground_height(int32_t x, int32_t z, int32_t y, int32_t h);
// Pushes e's horizontal velocity downhill by g.
void slope_push(uint32_t* e, int32_t g);

// ---- Brain functions (element values; non-elements: setters nothing, getters 0) --------------
int32_t ground_level(uint32_t e);
int32_t above_ground_level(uint32_t e);
void over_ground(uint32_t e, int32_t dy);
void over_ground_g(uint32_t e, int32_t dy, int32_t g);
void over_ground_slope(uint32_t e, int32_t dy, int32_t g);
int32_t ground_slope(uint32_t e);
int32_t ground_color(uint32_t e);
int32_t boundary_rebound(uint32_t e, int32_t margin);  // -1 when it rebounded, else 0
void ground_set(uint32_t e);

// ---- Object initialisation ---------------------------------------------------------------------

// Follow-up step: the ground grid of every ground-flagged shape; the last becomes current.
void build_ground_grids();
// Follow-up step: the last element whose aspect is a boundary map becomes the current boundary.
void choose_boundary();

}  // namespace sim
