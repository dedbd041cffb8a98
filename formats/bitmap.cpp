// BMP and PPM readers. Every size and offset read from a file is checked against the data
// before use; a bad file gives a message, never a read outside the buffer.
#include "formats/bitmap.h"

#include "core/files.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "core/files.h"

namespace formats {

// Turns BMP and PPM files into an Image with either one palette index or one 32-bit word per
// pixel. load_image reads the file whole and picks the decoder by its first bytes. Each decoder
// checks the header and size limits, allocates through Image::make, then fills the rows from the
// top of the picture down in memory, whatever order the file uses. Failures return false and leave
// a message if the caller gave a place for it. Colours of other widths are scaled to eight bits on
// the way in or when read through rgb.
uint32_t Image::raw(int x, int y) const {
  const uint8_t* row = pixels.data() + static_cast<size_t>(y) * pitch;
  if (depth == 8) return row[x];
  uint32_t w;
  std::memcpy(&w, row + 4 * x, 4);
  return w;
}

// Isolates one colour channel and scales it to 0..255 with rounding. With mask 0x7C00 the shift is
// 10 and the maximum 31, so a channel value of 16 gives (16 * 255 + 15) / 31 = 132. The zero test
// must come first because counting the trailing zeros of 0 is undefined.
static uint32_t extract(uint32_t word, uint32_t mask) {
  if (!mask) return 0;
  int shift = __builtin_ctz(mask);
  uint32_t v = (word & mask) >> shift;
  uint32_t max = mask >> shift;
  return max == 255 ? v : (v * 255 + max / 2) / max;
}

uint32_t Image::rgb(int x, int y) const {
  uint32_t w = raw(x, y);
  // An index beyond the palette reads as black instead of reading past the table.
  if (depth == 8) return w < palette.size() ? palette[w] & 0xFFFFFF : 0;
  return extract(w, red_mask) << 16 | extract(w, green_mask) << 8 | extract(w, blue_mask);
}

// Pixels start at zero, which the RLE decoder relies on for those its codes skip. The palette has
// 256 entries whatever number the file supplies, so every 8-bit index has a colour.
Image Image::make(int width, int height, int depth) {
  Image im;
  im.width = width;
  im.height = height;
  im.depth = depth;
  im.pitch = width * (depth == 8 ? 1 : 4);
  im.pixels.assign(static_cast<size_t>(im.pitch) * height, 0);
  if (depth == 8) im.palette.assign(256, 0);
  return im;
}

bool read_file(const std::string& path, std::vector<uint8_t>& out, size_t max_size) {
  // Through the file layer, so a name written in another case ("RED_.BMP") finds its file.
  out.clear();
  std::string bytes;
  // The caller's limit can lower the file layer's maximum but not raise it. On failure the output
  // stays empty, since it was cleared first.
  if (!core::read_resource(path, bytes, int64_t(std::min<size_t>(max_size, size_t(core::kMaxWholeFile)))))
    return false;
  out.assign(bytes.begin(), bytes.end());
  return true;
}

static bool fail(std::string* error, const char* text) {
  if (error) *error = text;
  return false;
}

static uint32_t le16(const uint8_t* p) { return p[0] | p[1] << 8; }
static uint32_t le32(const uint8_t* p) {
  return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24;
}

bool decode_bmp(const uint8_t* d, size_t size, Image& out, std::string* error) {
  // 26 bytes cover the 14-byte file header and the smallest accepted info header of 12, so the
  // fixed reads of that branch need no further check.
  if (size < 26 || d[0] != 'B' || d[1] != 'M') return fail(error, "not a BMP file");
  uint32_t data_offset = le32(d + 10);
  uint32_t header_size = le32(d + 14);
  int64_t width, height;
  uint32_t bits, compression = 0, colours_used = 0;
  uint32_t masks[4] = {0, 0, 0, 0};
  size_t palette_entry = 4;
  if (header_size == 12) {  // OS/2 core header
    width = le16(d + 18);
    height = static_cast<int16_t>(le16(d + 20));
    bits = le16(d + 24);
    palette_entry = 3;
  } else if (header_size >= 40 && size >= 14 + 40) {
    width = static_cast<int32_t>(le32(d + 18));
    height = static_cast<int32_t>(le32(d + 22));
    bits = le16(d + 28);
    compression = le32(d + 30);
    colours_used = le32(d + 46);
    if (compression == 3 || compression == 6) {
      // The masks start at byte 54 in both layouts: directly after a 40-byte header, or as the
      // first fields beyond it in a longer one.
      size_t at = 14 + 40;
      if (header_size >= 52) at = 14 + 40;  // masks live inside a V2+ header
      if (at + 12 > size) return fail(error, "truncated BMP bit fields");
      masks[0] = le32(d + at), masks[1] = le32(d + at + 4), masks[2] = le32(d + at + 8);
      if ((header_size >= 56 || compression == 6) && at + 16 <= size) masks[3] = le32(d + at + 12);
    }
  } else {
    return fail(error, "unsupported BMP header");
  }
  // A negative height marks rows stored top first. It is made positive in 64 bits, where even the
  // lowest 32-bit value can be negated, and only then compared with the limits.
  bool top_down = height < 0;
  if (top_down) height = -height;
  if (width <= 0 || height <= 0 || width > kMaxImageSide || height > kMaxImageSide)
    return fail(error, "bad BMP size");
  bool palette_image = bits == 1 || bits == 4 || bits == 8;
  if (!palette_image && bits != 16 && bits != 24 && bits != 32)
    return fail(error, "unsupported BMP bit depth");
  bool rle8 = compression == 1;
  if (rle8 && bits != 8) return fail(error, "unsupported BMP compression");
  if (compression != 0 && !rle8 && compression != 3 && compression != 6)
    return fail(error, "unsupported BMP compression");
  if ((compression == 3 || compression == 6) && bits != 16 && bits != 32)
    return fail(error, "bad BMP bit fields");

  int w = static_cast<int>(width), h = static_cast<int>(height);
  // Uncompressed pixels must all be present before anything is allocated for them.
  size_t row_bytes = ((static_cast<size_t>(w) * bits + 31) / 32) * 4;
  if (!rle8 && (data_offset >= size || row_bytes * h > size - data_offset))
    return fail(error, "truncated BMP pixels");
  // Errors found before this point leave the caller's image as it was; later ones leave it
  // replaced and possibly half filled.
  out = Image::make(w, h, palette_image ? 8 : 32);
  if (palette_image) {
    // A colour count of zero means the full table for the depth, such as 16 entries for 4 bits.
    size_t count = colours_used ? colours_used : (1u << bits);
    if (count > 256) return fail(error, "bad BMP palette");
    size_t at = 14 + static_cast<size_t>(header_size);
    if (at + count * palette_entry > size) return fail(error, "truncated BMP palette");
    for (size_t i = 0; i < count; ++i) {
      const uint8_t* p = d + at + i * palette_entry;
      out.palette[i] = p[2] << 16 | p[1] << 8 | p[0];
    }
  } else {
    out.red_mask = 0xFF0000, out.green_mask = 0xFF00, out.blue_mask = 0xFF, out.alpha_mask = 0;
  }
  // RLE data skipped the earlier pixel check because its length is not known in advance. This test
  // keeps the subtraction below from wrapping.
  if (data_offset >= size) return fail(error, "truncated BMP pixels");
  const uint8_t* src = d + data_offset;
  size_t avail = size - data_offset;
  // Maps a file row to its place in memory. In a bottom-up image 480 rows high, file row 0 lands
  // in row 479.
  auto dest_row = [&](int y) { return out.pixels.data() + static_cast<size_t>(top_down ? y : h - 1 - y) * out.pitch; };

  if (rle8) {
    // Rows are written bottom-up unless top-down; run-length codes may stop early.
    int x = 0, y = 0;
    size_t i = 0;
    while (y < h) {
      if (i + 2 > avail) return fail(error, "truncated BMP RLE data");
      uint8_t count = src[i], value = src[i + 1];
      i += 2;
      if (count) {
        // A run that passes the right edge is clipped; x then stays at the width until a code
        // moves to another line.
        for (int k = 0; k < count && x < w; ++k) dest_row(y)[x++] = value;
      } else if (value == 0) {
        x = 0, ++y;
      } else if (value == 1) {
        break;
      } else if (value == 2) {
        if (i + 2 > avail) return fail(error, "truncated BMP RLE data");
        // The jump may leave the picture. The x tests before each write and the loop condition on
        // y catch that, and the skipped pixels keep index 0.
        x += src[i], y += src[i + 1];
        i += 2;
      } else {
        if (i + value > avail) return fail(error, "truncated BMP RLE data");
        for (int k = 0; k < value; ++k)
          if (x < w && y < h) dest_row(y)[x++] = src[i + k];
        // Literal runs are padded to an even length, so 3 pixels take 4 bytes.
        i += (value + 1) & ~1u;
      }
    }
    return true;
  }

  if (row_bytes * h > avail) return fail(error, "truncated BMP pixels");
  uint32_t m16[4] = {0x7C00, 0x3E0, 0x1F, 0};
  // 16-bit pixels use five bits per channel unless the file supplied masks.
  if (bits == 16 && masks[0] | masks[1] | masks[2]) std::memcpy(m16, masks, sizeof m16);
  for (int y = 0; y < h; ++y) {
    // Rows are padded to four bytes: a 24-bit row 3 pixels wide has 9 bytes of colour and takes
    // 12.
    const uint8_t* s = src + row_bytes * y;
    uint8_t* o = dest_row(y);
    for (int x = 0; x < w; ++x) {
      uint32_t px;
      switch (bits) {
        // The leftmost pixel sits in the highest bit. The palette cases continue with the next
        // pixel, because the copy after the switch writes four bytes and fits only 32-bit output.
        case 1: o[x] = (s[x >> 3] >> (7 - (x & 7))) & 1; continue;
        case 4: o[x] = (s[x >> 1] >> (x & 1 ? 0 : 4)) & 15; continue;
        case 8: o[x] = s[x]; continue;
        case 16: {
          uint32_t v = le16(s + 2 * x);
          px = extract(v, m16[0]) << 16 | extract(v, m16[1]) << 8 | extract(v, m16[2]);
          break;
        }
        case 24: px = s[3 * x + 2] << 16 | s[3 * x + 1] << 8 | s[3 * x]; break;
        default: {
          uint32_t v = le32(s + 4 * x);
          px = masks[0] ? (extract(v, masks[0]) << 16 | extract(v, masks[1]) << 8 | extract(v, masks[2]))
                        : v & 0xFFFFFF;
          break;
        }
      }
      std::memcpy(o + 4 * x, &px, 4);
    }
  }
  return true;
}

// PPM header token reader: skips blanks and '#' comments.
static bool ppm_number(const uint8_t* d, size_t size, size_t& i, uint32_t& v) {
  for (;;) {
    while (i < size && (d[i] == ' ' || d[i] == '\t' || d[i] == '\r' || d[i] == '\n')) ++i;
    if (i < size && d[i] == '#') {
      while (i < size && d[i] != '\n') ++i;
      // Goes round again, since blanks or another comment may follow this one.
      continue;
    }
    break;
  }
  if (i >= size || d[i] < '0' || d[i] > '9') return false;
  uint64_t n = 0;
  while (i < size && d[i] >= '0' && d[i] <= '9') {
    n = n * 10 + (d[i++] - '0');
    // Stopping here keeps a long row of digits from wrapping round to a small, plausible number.
    if (n > 0xFFFFFFF) return false;
  }
  v = static_cast<uint32_t>(n);
  return true;
}

bool decode_ppm(const uint8_t* d, size_t size, Image& out, std::string* error) {
  if (size < 3 || d[0] != 'P' || (d[1] != '6' && d[1] != '3')) return fail(error, "not a PPM file");
  bool binary = d[1] == '6';
  size_t i = 2;
  uint32_t w, h, maxval;
  if (!ppm_number(d, size, i, w) || !ppm_number(d, size, i, h) || !ppm_number(d, size, i, maxval))
    return fail(error, "bad PPM header");
  if (w == 0 || h == 0 || w > kMaxImageSide || h > kMaxImageSide) return fail(error, "bad PPM size");
  if (maxval == 0 || maxval > 65535) return fail(error, "bad PPM maximum value");
  size_t count = static_cast<size_t>(w) * h * 3;
  int bytes = maxval > 255 ? 2 : 1;
  if (binary) {
    ++i;  // the single blank after the maximum value
    // The position is tested first, as the subtraction would wrap if the header ended the file.
    // Dividing the remaining bytes avoids multiplying the sample count.
    if (i > size || (size - i) / bytes < count) return fail(error, "truncated PPM pixels");
  } else if ((size - i + 1) / 2 < count) {
    return fail(error, "truncated PPM pixels");  // each text value takes at least two bytes
  }
  out = Image::make(static_cast<int>(w), static_cast<int>(h), 32);
  uint8_t* o = out.pixels.data();
  uint32_t px = 0;
  for (size_t k = 0; k < count; ++k) {
    uint32_t v;
    if (binary) {
      // Two-byte samples have the high byte first.
      v = bytes == 2 ? (d[i] << 8 | d[i + 1]) : d[i];
      i += bytes;
    } else if (!ppm_number(d, size, i, v) || v > maxval) {
      return fail(error, "bad PPM pixel value");
    }
    if (v > maxval) v = maxval;
    // Rounds to the nearest step: with a maximum of 100, a sample of 50 becomes (12750 + 50) / 100
    // = 128.
    uint32_t c = maxval == 255 ? v : (v * 255 + maxval / 2) / maxval;
    // Samples arrive as red, green, blue, so 1, 2, 3 builds 0x010203, which is stored after every
    // third one.
    px = px << 8 | c;
    if (k % 3 == 2) {
      px &= 0xFFFFFF;
      std::memcpy(o, &px, 4);
      o += 4;
      px = 0;
    }
  }
  return true;
}

bool load_image(const std::string& path, Image& out, std::string* error) {
  std::vector<uint8_t> data;
  if (!read_file(path, data)) return fail(error, "cannot read image file");
  // The contents decide the format; the file name's extension plays no part.
  if (data.size() >= 2 && data[0] == 'B' && data[1] == 'M') return decode_bmp(data.data(), data.size(), out, error);
  if (data.size() >= 2 && data[0] == 'P') return decode_ppm(data.data(), data.size(), out, error);
  return fail(error, "unknown image format");
}

}  // namespace formats
