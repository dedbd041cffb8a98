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

constexpr size_t kPixels = size_t(kScreenWidth) * kScreenHeight;

// The two 640 x 480 buffers, the render scale's pictures, the input state with its script, and
// the backend chosen at open() with the hooks installed at start-up. Its own constructor keeps
// the pixel buffers in zeroed storage rather than in the program file. reset() keeps the
// backend, the hooks, the render and screenshot scales and the headless preference.
struct PlatformState {
  PlatformState();
  uint16_t front_pixels[kPixels];
  uint16_t back_pixels[kPixels];
  Surface front{front_pixels};
  Surface back{back_pixels};

  // Render scale: the large picture, the back-buffer pixels scaled down from it (kept where
  // `large_mask` is set) and the composed frame last shown.
  int scale = 1;
  std::vector<uint32_t> large_pixels, presented_pixels;
  std::vector<uint16_t> kept = std::vector<uint16_t>(kPixels);
  std::vector<uint8_t> large_mask = std::vector<uint8_t>(kPixels);
  // False means large_mask is all zero. The two are cleared together, so code that sets a mask
  // entry must see that this becomes true as well.
  bool any_large = false;
  bool screenshot_small = false;
  core::Surface32 large, presented;
  RowRunner row_runner = nullptr;

  std::unique_ptr<Backend> backend;
  std::string error;
  InputState input;
  bool active = true;
  TypedKeySink sink = nullptr;
  InputScript script;
  bool has_script = false;
  bool prefer_headless = true;

  // The vectors are filled rather than emptied, because the scale stays and large and presented
  // point into their storage.
  void reset() {
    std::fill_n(front_pixels, kPixels, uint16_t(0));
    std::fill_n(back_pixels, kPixels, uint16_t(0));
    std::fill(large_pixels.begin(), large_pixels.end(), 0u);
    std::fill(presented_pixels.begin(), presented_pixels.end(), 0u);
    std::fill(kept.begin(), kept.end(), uint16_t(0));
    std::fill(large_mask.begin(), large_mask.end(), uint8_t(0));
    any_large = false;
    error.clear();
    forget_input();
  }
  // Nothing held, no script: what a new open starts from.
  void forget_input() {
    input = InputState{};
    script = InputScript{};
    has_script = false;
    active = true;
  }
};
PlatformState::PlatformState() {}
// The constructor leaves the pixel arrays alone; they start black only because static storage is
// zeroed before it runs. A PlatformState made on the stack would start with undefined pixels.
PlatformState g_state;

// Runs fn(first, last) over the rows 0 .. rows through the row runner.
template <class Fn>
void for_rows(int rows, int64_t pixels, const Fn& fn) {
  // A lambda without captures converts to a plain function pointer, and fn itself travels as the
  // void pointer. fn lives in the caller, so a row runner must finish all its ranges before it
  // returns. Without a runner the calling thread does all rows in one range.
  const RowBody body = [](const void* c, int a, int b) { (*static_cast<const Fn*>(c))(a, b); };
  if (g_state.row_runner) g_state.row_runner(rows, pixels, body, &fn);
  else body(&fn, 0, rows);
}

}  // namespace

// A second open while a backend exists succeeds at once and ignores the new options; call close()
// first to change them.
bool open(const Options& options) {
  if (g_state.backend) return true;
  g_state.backend.reset(options.headless ? make_headless_backend() : make_sdl_backend());
  if (!g_state.backend->open(options, g_state.error)) {
    g_state.backend.reset();
    return false;
  }
  g_state.has_script = false;
  if (!options.input_script.empty()) {
    // The backend is already open here, so a bad script has to close it again. The reason stays in
    // error for display_last_error().
    if (!g_state.script.load(options.input_script, g_state.error)) {
      g_state.backend->close();
      g_state.backend.reset();
      return false;
    }
    g_state.has_script = true;
  }
  surface_clear(g_state.front);
  surface_clear(g_state.back);
  g_state.active = true;
  return true;
}

void close() {
  if (!g_state.backend) return;
  g_state.backend->close();
  g_state.backend.reset();
  g_state.forget_input();  // the next open starts afresh
}

// Passes on just the headless flag and the window scale, so a display opened this way has no input
// script from here.
bool display_open(const DisplayOptions& o) {
  Options options;
  options.headless = o.headless;
  options.window_scale = o.window_scale;
  return open(options);
}
void display_close() { close(); }
void reset() { g_state.reset(); }
// Before open() and after close() there is no backend, and that counts as headless.
bool display_headless() { return !g_state.backend || g_state.backend->headless(); }
// The pointer reaches into the stored string, so copy the text if it must outlast the next open()
// or reset().
const char* display_last_error() { return g_state.error.c_str(); }

Surface& back_buffer() { return g_state.back; }
Surface& front_buffer() { return g_state.front; }
PixelFormat pixel_format() { return {}; }

void set_render_scale(int n) {
  // Out-of-range values are pulled in: 0 becomes 1 and 7 becomes 4. Scale 2 gives 1280 x 960
  // pictures; scale 1 gives none, so large_buffer() and presented_frame() are then empty surfaces.
  // Row pointers taken from either before this call must not be used after it.
  g_state.scale = std::clamp(n, 1, 4);
  const int w = kScreenWidth * g_state.scale, h = kScreenHeight * g_state.scale;
  if (g_state.scale == 1) {
    g_state.large_pixels.clear(), g_state.presented_pixels.clear();
    g_state.large = core::Surface32{}, g_state.presented = core::Surface32{};
  } else {
    g_state.large_pixels.assign(size_t(w) * h, 0), g_state.presented_pixels.assign(size_t(w) * h, 0);
    g_state.large = core::Surface32{g_state.large_pixels.data(), w, h, w};
    g_state.presented = core::Surface32{g_state.presented_pixels.data(), w, h, w};
  }
  // Marks from the old scale would make the next frame take pixels from a large picture that has
  // just been blanked or dropped.
  std::fill(g_state.large_mask.begin(), g_state.large_mask.end(), uint8_t(0));
  g_state.any_large = false;
}
int render_scale() { return g_state.scale; }
int fitting_render_scale() { return g_state.backend ? g_state.backend->fitting_render_scale() : 1; }
core::Surface32& large_buffer() { return g_state.large; }
const core::Surface32& presented_frame() { return g_state.presented; }
void set_screenshot_scale(int n) { g_state.screenshot_small = n == 1; }
bool write_screenshot(const char* path) {
  // The composed frame exists only above scale 1. With a screenshot scale of 1 the front buffer is
  // written instead, at 640 x 480.
  return g_state.scale > 1 && !g_state.screenshot_small ? write_png(path, g_state.presented) : write_png(path, g_state.front);
}
void set_row_runner(RowRunner runner) { g_state.row_runner = runner; }

namespace {
// The back-buffer pixels of columns x0 .. x1 and rows y0 .. y1 averaged from N x N large ones.
template <int N>
void scale_down(int x0, int x1, int y0, int y1) {
  // Adding half the divisor rounds to nearest instead of down: for N = 2, blue values 10, 10, 11
  // and 12 sum to 43, and (43 + 2) / 4 gives 11.
  constexpr unsigned k = N * N, half = k / 2;
  for (int sy = y0; sy < y1; ++sy) {
    const uint32_t* rows[N];
    for (int j = 0; j < N; ++j) rows[j] = g_state.large.row(sy * N + j);
    for (int sx = x0; sx < x1; ++sx) {
      unsigned rb = 0, g = 0;  // red and blue side by side: at most 16 sums of 255 each
      for (int j = 0; j < N; ++j)
        for (int i = 0; i < N; ++i) rb += rows[j][sx * N + i] & 0xFF00FF, g += rows[j][sx * N + i] & 0xFF00;
      const uint32_t rgb = ((rb >> 16) + half) / k << 16 | (((g >> 8) + half) / k) << 8 | ((rb & 0xFFFF) + half) / k;
      const size_t at = size_t(sy) * kScreenWidth + sx;
      // Both buffers get the same 565 value. Anything drawn over the back buffer later makes them
      // differ, and that is how compose_large_frame() knows the large pixels no longer apply.
      g_state.back_pixels[at] = g_state.kept[at] = core::rgb565_of(rgb);
      g_state.large_mask[at] = 1;
    }
  }
}
}  // namespace

void keep_large_area(int x, int y, int w, int h) {
  const int n = g_state.scale;
  // Clips to the screen: x = -5 with w = 20 keeps columns 0 to 14. An area wholly outside leaves
  // x0 >= x1 or y0 >= y1 and does nothing.
  const int x0 = std::max(x, 0), y0 = std::max(y, 0);
  const int x1 = std::min(x + w, kScreenWidth), y1 = std::min(y + h, kScreenHeight);
  if (n == 1 || x0 >= x1 || y0 >= y1) return;
  // for_rows counts from 0, so y0 is added back inside. The second argument is the work in large
  // pixels, not in back-buffer ones.
  for_rows(y1 - y0, int64_t(y1 - y0) * (x1 - x0) * n * n, [&](int first, int last) {
    // N has to be a compile-time constant, hence one case per scale. set_render_scale() keeps n
    // within 1..4 and 1 has already returned, so the default is 4.
    switch (n) {
      case 2: return scale_down<2>(x0, x1, y0 + first, y0 + last);
      case 3: return scale_down<3>(x0, x1, y0 + first, y0 + last);
      default: return scale_down<4>(x0, x1, y0 + first, y0 + last);
    }
  });
  // Set once here after all rows are done, not inside the row function, which a runner may split
  // up.
  g_state.any_large = true;
}

namespace {
// The frame shown at scale > 1: large pixels where the back buffer still holds what was
// scaled down from them, the back buffer's pixel repeated N x N elsewhere. Rows wholly of one
// kind are copied whole.
void compose_large_frame() {
  const int n = g_state.scale;
  const size_t wide = size_t(kScreenWidth) * n;
  for_rows(kScreenHeight, int64_t(kScreenWidth) * kScreenHeight * n * n, [n, wide](int first, int last) {
    bool large[kScreenWidth];
    for (int y = first; y < last; ++y) {
      int count = 0;
      for (int x = 0; x < kScreenWidth; ++x) {
        const size_t at = size_t(y) * kScreenWidth + x;
        // A pixel drawn over with the very same 565 colour still counts as large, since just the
        // values are compared.
        large[x] = g_state.any_large && g_state.large_mask[at] && g_state.kept[at] == g_state.back_pixels[at];
        count += large[x];
      }
      if (count == kScreenWidth) {
        for (int j = 0; j < n; ++j) std::memcpy(g_state.presented.row(y * n + j), g_state.large.row(y * n + j), wide * sizeof(uint32_t));
        continue;
      }
      // This row is finished before the loop below, which copies from it.
      uint32_t* first_row = g_state.presented.row(y * n);
      for (int x = 0; x < kScreenWidth; ++x) {
        if (large[x]) std::memcpy(first_row + x * n, g_state.large.row(y * n) + x * n, size_t(n) * sizeof(uint32_t));
        else std::fill_n(first_row + x * n, n, core::rgb_of_565(g_state.back_pixels[size_t(y) * kScreenWidth + x]));
      }
      for (int j = 1; j < n; ++j) {
        uint32_t* out = g_state.presented.row(y * n + j);
        if (count == 0) {
          std::memcpy(out, first_row, wide * sizeof(uint32_t));
          continue;
        }
        // Small pixels look alike in all n rows, so they come from first_row; large ones have
        // their own detail in each row.
        for (int x = 0; x < kScreenWidth; ++x)
          std::memcpy(out + x * n, (large[x] ? g_state.large.row(y * n + j) : first_row) + x * n, size_t(n) * sizeof(uint32_t));
      }
    }
  });
  // Marks last for one frame: large areas must be kept again before each flip. Clearing waits
  // until every row has been composed, as the rows read the mask.
  if (g_state.any_large) std::fill(g_state.large_mask.begin(), g_state.large_mask.end(), uint8_t(0));
  g_state.any_large = false;
}
}  // namespace

void display_flip() {
  // The back buffer keeps its contents, so the next frame can draw on top of this one. Without a
  // backend the frame is still copied and composed, just not presented.
  std::memcpy(g_state.front_pixels, g_state.back_pixels, sizeof g_state.back_pixels);
  if (g_state.scale == 1) {
    if (g_state.backend) g_state.backend->present(g_state.front);
    return;
  }
  compose_large_frame();
  if (g_state.backend) g_state.backend->present(g_state.presented);
}

void surface_clear(Surface& s) {
  for (int y = 0; y < s.height; ++y) std::fill_n(s.row(y), s.width, uint16_t(0));
}

void surface_blit(Surface& dst, int dx, int dy, const Surface& src, int sx, int sy, int w, int h) {
  // Clip against the source, then the destination, keeping both origins in step.
  if (sx < 0) { dx -= sx; w += sx; sx = 0; }
  if (sy < 0) { dy -= sy; h += sy; sy = 0; }
  // With dx = -3, sx = 0 and w = 10, the first three columns fall off the left edge: sx becomes 3,
  // w becomes 7 and dx becomes 0.
  if (dx < 0) { sx -= dx; w += dx; dx = 0; }
  if (dy < 0) { sy -= dy; h += dy; dy = 0; }
  w = std::min({w, src.width - sx, dst.width - dx});
  h = std::min({h, src.height - sy, dst.height - dy});
  // A rectangle wholly outside either surface ends up with a zero or negative size here, which
  // must not reach the size_t conversion below.
  if (w <= 0 || h <= 0) return;
  // memmove allows a row to be shifted sideways within the same surface, where source and
  // destination overlap.
  for (int y = 0; y < h; ++y)
    std::memmove(dst.row(dy + y) + dx, src.row(sy + y) + sx, size_t(w) * sizeof(uint16_t));
}

bool display_lost() { return !g_state.active; }
// Restores nothing itself: it reports the flag, and set_display_active(true) is what ends a loss.
bool display_restore() { return g_state.active; }
bool display_active() { return g_state.active; }
void set_display_active(bool active) { g_state.active = active; }

namespace {
// Writes rows of 8-bit RGB made by row_rgb(y, out) as a PNG file.
template <class RowRgb>
bool write_rgb_png(const char* path, int width, int height, const RowRgb& row_rgb) {
  std::vector<uint8_t> bytes;  // the whole file, saved at the end
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  // libpng reports errors by jumping back to this setjmp, which then returns non-zero. Nothing has
  // been saved by then, so a failed encoding leaves a file already at path untouched.
  if (!png || !info || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_set_write_fn(
      png, &bytes,
      [](png_structp p, png_bytep data, png_size_t n) {
        // The io pointer is the &bytes given above; libpng calls this repeatedly with successive
        // pieces of the file.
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

// Takes 0xRRGGBB and stores red first, as PNG rows want it: 0x112233 becomes the bytes 11, 22, 33
// in hex.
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
  // The size comes from the file, so it is checked before anything is allocated from it. At the
  // limit the RGB buffer takes 4096 x 4096 x 3 bytes, about 50 million.
  if (image.width == 0 || image.height == 0 || image.width > 4096 || image.height > 4096) {
    png_image_free(&image);
    return false;
  }
  image.format = PNG_FORMAT_RGB;
  std::vector<uint8_t> rgb(PNG_IMAGE_SIZE(image));
  // pixels, width and height are written only after decoding succeeds, so the caller's values
  // survive a false return.
  if (!png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr)) return false;
  width = int(image.width);
  height = int(image.height);
  pixels.resize(size_t(width) * size_t(height));
  for (size_t i = 0; i < pixels.size(); ++i) {
    const uint8_t* p = &rgb[i * 3];
    // Drops the low bits without rounding: (255, 128, 8) becomes 31, 32 and 1, packed as 0xFC01.
    pixels[i] = uint16_t((p[0] >> 3) << 11 | (p[1] >> 2) << 5 | (p[2] >> 3));
  }
  return true;
}

void pump() {
  // Counting comes first, so the first pump is number 1 for the script. The script is fed after
  // the backend and so has the last word on any state both set.
  core::pump_counter_increment();
  if (g_state.backend) g_state.backend->pump(g_state.input);
  if (g_state.has_script) g_state.script.feed(core::pump_counter(), g_state.input);
  run_pump_service();
  // Script mouse lines are not range-checked when parsed, so the pointer is brought back onto the
  // screen here.
  g_state.input.mouse_x = std::clamp(g_state.input.mouse_x, 0, kScreenWidth - 1);
  g_state.input.mouse_y = std::clamp(g_state.input.mouse_y, 0, kScreenHeight - 1);
}

uint32_t pump_count() { return core::pump_counter(); }
void begin_tick() {
  if (g_state.has_script) g_state.script.begin_tick(core::pump_counter());
}
const InputState& input() { return g_state.input; }

void poll_joysticks() {
  // With a script loaded the real joysticks are left unread, so they cannot overwrite what joy
  // lines have set.
  if (g_state.backend && !g_state.has_script) g_state.backend->poll_joysticks(g_state.input);
}

void set_mouse(int x, int y) {
  // Clamped before it is stored and passed on, so the state and the backend agree: (-5, 500)
  // becomes (0, 479).
  g_state.input.mouse_x = std::clamp(x, 0, kScreenWidth - 1);
  g_state.input.mouse_y = std::clamp(y, 0, kScreenHeight - 1);
  if (g_state.backend) g_state.backend->set_mouse(g_state.input.mouse_x, g_state.input.mouse_y);
}

void set_typed_key_sink(TypedKeySink sink) { g_state.sink = sink; }
void deliver_typed_key(uint8_t character, uint8_t scan_code) {
  // Without a sink the typed key is dropped, not kept for later.
  if (g_state.sink) g_state.sink(character, scan_code);
}

bool input_exhausted() { return g_state.has_script && g_state.script.done(); }
bool waiting_is_futile() {
  // The script decides even when there is a window, so a wait can be futile there too once no line
  // is due. Without a script, only a headless run has nothing to wait for.
  if (g_state.has_script) return g_state.script.nothing_due_now();
  return display_headless();
}

int message_box(const std::string& title, const std::string& text,
                const std::vector<std::string>& buttons) {
  // Before open() the preference decides: by default the text goes to standard error, and
  // set_headless_preference(false) brings up a real box. Once a backend exists the preference no
  // longer matters.
  if (!g_state.backend && !g_state.prefer_headless) return sdl_message_box_without_window(title, text, buttons);
  if (!g_state.backend || g_state.backend->headless()) {
    std::string shown = text;
    std::replace(shown.begin(), shown.end(), '|', '\n');
    std::fprintf(stderr, "%s\n", shown.c_str());
    return 1;
  }
  return g_state.backend->message_box(title, text, buttons);
}

void set_headless_preference(bool headless) { g_state.prefer_headless = headless; }

void show_cursor(bool visible) {
  if (g_state.backend) g_state.backend->show_cursor(visible);
}

void minimise_window() {
  if (g_state.backend) g_state.backend->minimise();
}

void restore_window() {
  if (g_state.backend) g_state.backend->restore();
}

bool clipboard_text(std::string& text) {
  // Cleared first, so without a backend the caller gets an empty text along with false.
  text.clear();
  return g_state.backend && g_state.backend->clipboard_get(text);
}

void set_clipboard_text(const std::string& text) {
  if (g_state.backend) g_state.backend->clipboard_set(text);
}

}  // namespace platform
