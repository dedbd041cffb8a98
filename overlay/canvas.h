// The 8-bit 640 x 480 canvas of the tools: palette indexes in the arena block `canvas`, a table
// of row starts, the current drawing colour and the drawing operations. Everything is clipped
// to the canvas.
#pragma once
#include <cstdint>

namespace overlay {

constexpr int kCanvasWidth = 640;
constexpr int kCanvasHeight = 480;

uint8_t* canvas();
uint8_t* canvas_row(int y);

void set_drawing_colour(int c);
int drawing_colour();
void canvas_clear();
// Back to the start: a blank canvas, colour 255, no highlight frame.
void canvas_reset();

// Inclusive rectangle; a negative colour c XORs every pixel with -c instead of writing.
void fill_rect(int x1, int y1, int x2, int y2, int colour);
// The four edges of the inclusive rectangle.
void outline_rect(int x1, int y1, int x2, int y2, int colour);
// Both end points included, integer error accumulation.
void draw_line(int x1, int y1, int x2, int y2, int colour);
// Palette index at (x, y); 0 outside the canvas.
int read_pixel(int x, int y);

// The display-area highlight: the rectangle XOR-filled with 255; switching it off applies the
// same fill again. Switching on while on moves it.
void highlight_on(int x1, int y1, int x2, int y2);
void highlight_off();
bool highlight_shown();

// An 8-bit image scaled into the inclusive rectangle: nearest pixel in 16.16 steps.
void draw_image_scaled(const uint8_t* pixels, int width, int height, int x1, int y1, int x2,
                       int y2);

}  // namespace overlay
