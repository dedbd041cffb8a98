// Shared platform state: the two 640 x 480 buffers, input state, scripted input and the
// backend chosen at open().
#include "platform/platform.h"

#include <png.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "core/files.h"
#include "core/math.h"
#include "platform/input_script.h"
#include "platform/network.h"

namespace platform {
namespace {

uint16_t g_front_pixels[kScreenWidth * kScreenHeight];
uint16_t g_back_pixels[kScreenWidth * kScreenHeight];
Surface g_front{g_front_pixels};
Surface g_back{g_back_pixels};

// Render scale: the large picture, the back-buffer pixels scaled down from it (kept where
// `g_large_mask` is set) and the composed frame last shown.
int g_scale = 1;
std::vector<uint32_t> g_large_pixels, g_presented_pixels;
std::vector<uint16_t> g_kept(kScreenWidth * kScreenHeight);
std::vector<uint8_t> g_large_mask(kScreenWidth * kScreenHeight);
bool g_any_large = false;
bool g_screenshot_small = false;
core::Surface32 g_large, g_presented;
RowRunner g_row_runner = nullptr;

// Runs fn(first, last) over the rows 0 .. rows through the row runner.
template <class Fn>
void for_rows(int rows, int64_t pixels, const Fn& fn) {
  const RowBody body = [](const void* c, int a, int b) { (*static_cast<const Fn*>(c))(a, b); };
  if (g_row_runner) g_row_runner(rows, pixels, body, &fn);
  else body(&fn, 0, rows);
}

std::unique_ptr<Backend> g_backend;
std::string g_error;
InputState g_input;
bool g_active = true;
TypedKeySink g_sink = nullptr;
InputScript g_script;
bool g_has_script = false;
bool g_prefer_headless = true;

}  // namespace

bool open(const Options& options) {
  if (g_backend) return true;
  g_backend.reset(options.headless ? make_headless_backend() : make_sdl_backend());
  if (!g_backend->open(options, g_error)) {
    g_backend.reset();
    return false;
  }
  g_has_script = false;
  if (!options.input_script.empty()) {
    if (!g_script.load(options.input_script, g_error)) {
      g_backend->close();
      g_backend.reset();
      return false;
    }
    g_has_script = true;
  }
  surface_clear(g_front);
  surface_clear(g_back);
  g_active = true;
  return true;
}

void close() {
  if (!g_backend) return;
  g_backend->close();
  g_backend.reset();
  // The next open starts afresh: nothing held, no script.
  g_input = InputState{};
  g_script = InputScript{};
  g_has_script = false;
  g_active = true;
}

bool display_open(const DisplayOptions& o) {
  Options options;
  options.headless = o.headless;
  options.window_scale = o.window_scale;
  return open(options);
}
void display_close() { close(); }
bool display_headless() { return !g_backend || g_backend->headless(); }
const char* display_last_error() { return g_error.c_str(); }

Surface& back_buffer() { return g_back; }
Surface& front_buffer() { return g_front; }
PixelFormat pixel_format() { return {}; }

void set_render_scale(int n) {
  g_scale = std::clamp(n, 1, 4);
  const int w = kScreenWidth * g_scale, h = kScreenHeight * g_scale;
  if (g_scale == 1) {
    g_large_pixels.clear(), g_presented_pixels.clear();
    g_large = core::Surface32{}, g_presented = core::Surface32{};
  } else {
    g_large_pixels.assign(size_t(w) * h, 0), g_presented_pixels.assign(size_t(w) * h, 0);
    g_large = core::Surface32{g_large_pixels.data(), w, h, w};
    g_presented = core::Surface32{g_presented_pixels.data(), w, h, w};
  }
  std::fill(g_large_mask.begin(), g_large_mask.end(), uint8_t(0));
  g_any_large = false;
}
int render_scale() { return g_scale; }
int fitting_render_scale() { return g_backend ? g_backend->fitting_render_scale() : 1; }
core::Surface32& large_buffer() { return g_large; }
const core::Surface32& presented_frame() { return g_presented; }
void set_screenshot_scale(int n) { g_screenshot_small = n == 1; }
bool write_screenshot(const char* path) {
  return g_scale > 1 && !g_screenshot_small ? write_png(path, g_presented) : write_png(path, g_front);
}
void set_row_runner(RowRunner runner) { g_row_runner = runner; }

namespace {
// The back-buffer pixels of columns x0 .. x1 and rows y0 .. y1 averaged from N x N large ones.
template <int N>
void scale_down(int x0, int x1, int y0, int y1) {
  constexpr unsigned k = N * N, half = k / 2;
  for (int sy = y0; sy < y1; ++sy) {
    const uint32_t* rows[N];
    for (int j = 0; j < N; ++j) rows[j] = g_large.row(sy * N + j);
    for (int sx = x0; sx < x1; ++sx) {
      unsigned rb = 0, g = 0;  // red and blue side by side: at most 16 sums of 255 each
      for (int j = 0; j < N; ++j)
        for (int i = 0; i < N; ++i) rb += rows[j][sx * N + i] & 0xFF00FF, g += rows[j][sx * N + i] & 0xFF00;
      const uint32_t rgb = ((rb >> 16) + half) / k << 16 | (((g >> 8) + half) / k) << 8 | ((rb & 0xFFFF) + half) / k;
      const size_t at = size_t(sy) * kScreenWidth + sx;
      g_back_pixels[at] = g_kept[at] = core::rgb565_of(rgb);
      g_large_mask[at] = 1;
    }
  }
}
}  // namespace

void keep_large_area(int x, int y, int w, int h) {
  const int n = g_scale;
  const int x0 = std::max(x, 0), y0 = std::max(y, 0);
  const int x1 = std::min(x + w, kScreenWidth), y1 = std::min(y + h, kScreenHeight);
  if (n == 1 || x0 >= x1 || y0 >= y1) return;
  for_rows(y1 - y0, int64_t(y1 - y0) * (x1 - x0) * n * n, [&](int first, int last) {
    switch (n) {
      case 2: return scale_down<2>(x0, x1, y0 + first, y0 + last);
      case 3: return scale_down<3>(x0, x1, y0 + first, y0 + last);
      default: return scale_down<4>(x0, x1, y0 + first, y0 + last);
    }
  });
  g_any_large = true;
}

namespace {
// The frame shown at scale > 1: large pixels where the back buffer still holds what was
// scaled down from them, the back buffer's pixel repeated N x N elsewhere. Rows wholly of one
// kind are copied whole.
void compose_large_frame() {
  const int n = g_scale;
  const size_t wide = size_t(kScreenWidth) * n;
  for_rows(kScreenHeight, int64_t(kScreenWidth) * kScreenHeight * n * n, [n, wide](int first, int last) {
    bool large[kScreenWidth];
    for (int y = first; y < last; ++y) {
      int count = 0;
      for (int x = 0; x < kScreenWidth; ++x) {
        const size_t at = size_t(y) * kScreenWidth + x;
        large[x] = g_any_large && g_large_mask[at] && g_kept[at] == g_back_pixels[at];
        count += large[x];
      }
      if (count == kScreenWidth) {
        for (int j = 0; j < n; ++j) std::memcpy(g_presented.row(y * n + j), g_large.row(y * n + j), wide * sizeof(uint32_t));
        continue;
      }
      uint32_t* first_row = g_presented.row(y * n);
      for (int x = 0; x < kScreenWidth; ++x) {
        if (large[x]) std::memcpy(first_row + x * n, g_large.row(y * n) + x * n, size_t(n) * sizeof(uint32_t));
        else std::fill_n(first_row + x * n, n, core::rgb_of_565(g_back_pixels[size_t(y) * kScreenWidth + x]));
      }
      for (int j = 1; j < n; ++j) {
        uint32_t* out = g_presented.row(y * n + j);
        if (count == 0) {
          std::memcpy(out, first_row, wide * sizeof(uint32_t));
          continue;
        }
        for (int x = 0; x < kScreenWidth; ++x)
          std::memcpy(out + x * n, (large[x] ? g_large.row(y * n + j) : first_row) + x * n, size_t(n) * sizeof(uint32_t));
      }
    }
  });
  if (g_any_large) std::fill(g_large_mask.begin(), g_large_mask.end(), uint8_t(0));
  g_any_large = false;
}
}  // namespace

void display_flip() {
  std::memcpy(g_front_pixels, g_back_pixels, sizeof g_back_pixels);
  if (g_scale == 1) {
    if (g_backend) g_backend->present(g_front);
    return;
  }
  compose_large_frame();
  if (g_backend) g_backend->present(g_presented);
}

void surface_clear(Surface& s) {
  for (int y = 0; y < s.height; ++y) std::fill_n(s.row(y), s.width, uint16_t(0));
}

void surface_blit(Surface& dst, int dx, int dy, const Surface& src, int sx, int sy, int w, int h) {
  // Clip against the source, then the destination, keeping both origins in step.
  if (sx < 0) { dx -= sx; w += sx; sx = 0; }
  if (sy < 0) { dy -= sy; h += sy; sy = 0; }
  if (dx < 0) { sx -= dx; w += dx; dx = 0; }
  if (dy < 0) { sy -= dy; h += dy; dy = 0; }
  w = std::min({w, src.width - sx, dst.width - dx});
  h = std::min({h, src.height - sy, dst.height - dy});
  if (w <= 0 || h <= 0) return;
  for (int y = 0; y < h; ++y)
    std::memmove(dst.row(dy + y) + dx, src.row(sy + y) + sx, size_t(w) * sizeof(uint16_t));
}

bool display_lost() { return !g_active; }
bool display_restore() { return g_active; }
bool display_active() { return g_active; }
void set_display_active(bool active) { g_active = active; }

namespace {
// Writes rows of 8-bit RGB made by row_rgb(y, out) as a PNG file.
template <class RowRgb>
bool write_rgb_png(const char* path, int width, int height, const RowRgb& row_rgb) {
  std::vector<uint8_t> bytes;  // the whole file, saved at the end
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (!png || !info || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_set_write_fn(
      png, &bytes,
      [](png_structp p, png_bytep data, png_size_t n) {
        auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(p));
        out->insert(out->end(), data, data + n);
      },
      [](png_structp) {});
  png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  std::vector<uint8_t> row(size_t(width) * 3);
  for (int y = 0; y < height; ++y) {
    row_rgb(y, row.data());
    png_write_row(png, row.data());
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return core::write_whole(path ? path : "", bytes.data(), bytes.size());
}

void put_rgb(uint8_t* out, uint32_t rgb) {
  out[0] = uint8_t(rgb >> 16), out[1] = uint8_t(rgb >> 8), out[2] = uint8_t(rgb);
}
}  // namespace

bool write_png(const char* path, const Surface& s) {
  return write_rgb_png(path, s.width, s.height, [&](int y, uint8_t* out) {
    for (int x = 0; x < s.width; ++x) put_rgb(out + x * 3, core::rgb_of_565(s.row(y)[x]));
  });
}

bool write_png(const char* path, const core::Surface32& s) {
  return write_rgb_png(path, s.width, s.height, [&](int y, uint8_t* out) {
    for (int x = 0; x < s.width; ++x) put_rgb(out + x * 3, s.row(y)[x]);
  });
}

bool read_png(const std::string& path, std::vector<uint16_t>& pixels, int& width, int& height) {
  std::string bytes;
  if (!core::read_whole(path, bytes)) return false;
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size())) return false;
  if (image.width == 0 || image.height == 0 || image.width > 4096 || image.height > 4096) {
    png_image_free(&image);
    return false;
  }
  image.format = PNG_FORMAT_RGB;
  std::vector<uint8_t> rgb(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr)) return false;
  width = int(image.width);
  height = int(image.height);
  pixels.resize(size_t(width) * size_t(height));
  for (size_t i = 0; i < pixels.size(); ++i) {
    const uint8_t* p = &rgb[i * 3];
    pixels[i] = uint16_t((p[0] >> 3) << 11 | (p[1] >> 2) << 5 | (p[2] >> 3));
  }
  return true;
}

void pump() {
  core::pump_counter_increment();
  if (g_backend) g_backend->pump(g_input);
  if (g_has_script) g_script.feed(core::pump_counter(), g_input);
  run_pump_service();
  g_input.mouse_x = std::clamp(g_input.mouse_x, 0, kScreenWidth - 1);
  g_input.mouse_y = std::clamp(g_input.mouse_y, 0, kScreenHeight - 1);
}

uint32_t pump_count() { return core::pump_counter(); }
void begin_tick() {
  if (g_has_script) g_script.begin_tick(core::pump_counter());
}
const InputState& input() { return g_input; }

void poll_joysticks() {
  if (g_backend && !g_has_script) g_backend->poll_joysticks(g_input);
}

void set_mouse(int x, int y) {
  g_input.mouse_x = std::clamp(x, 0, kScreenWidth - 1);
  g_input.mouse_y = std::clamp(y, 0, kScreenHeight - 1);
  if (g_backend) g_backend->set_mouse(g_input.mouse_x, g_input.mouse_y);
}

void set_typed_key_sink(TypedKeySink sink) { g_sink = sink; }
void deliver_typed_key(uint8_t character, uint8_t scan_code) {
  if (g_sink) g_sink(character, scan_code);
}

bool input_exhausted() { return g_has_script && g_script.done(); }
bool waiting_is_futile() {
  if (g_has_script) return g_script.nothing_due_now();
  return display_headless();
}

int message_box(const std::string& title, const std::string& text,
                const std::vector<std::string>& buttons) {
  if (!g_backend && !g_prefer_headless) return sdl_message_box_without_window(title, text, buttons);
  if (!g_backend || g_backend->headless()) {
    std::string shown = text;
    std::replace(shown.begin(), shown.end(), '|', '\n');
    std::fprintf(stderr, "%s\n", shown.c_str());
    return 1;
  }
  return g_backend->message_box(title, text, buttons);
}

void set_headless_preference(bool headless) { g_prefer_headless = headless; }

void show_cursor(bool visible) {
  if (g_backend) g_backend->show_cursor(visible);
}

void minimise_window() {
  if (g_backend) g_backend->minimise();
}

void restore_window() {
  if (g_backend) g_backend->restore();
}

bool clipboard_text(std::string& text) {
  text.clear();
  return g_backend && g_backend->clipboard_get(text);
}

void set_clipboard_text(const std::string& text) {
  if (g_backend) g_backend->clipboard_set(text);
}

}  // namespace platform
