// Host-owned images, the test chart, EXR files and PNG previews.
#include "kestrane_host/Host.h"

#include <ImfChannelList.h>
#include <ImfFrameBuffer.h>
#include <ImfHeader.h>
#include <ImfInputFile.h>
#include <ImfOutputFile.h>
#include <Iex.h>
#include <png.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <exception>

namespace khost {

// Inverted or empty bounds clamp to zero width or height, giving no pixels. Each pixel holds four
// zeroed floats, so bounds {0,0,3,2} give 24 floats.
Image::Image(OfxRectI b) : bounds(b) {
  const long w = std::max(0, b.x2 - b.x1), h = std::max(0, b.y2 - b.y1);
  pixels.assign(static_cast<size_t>(w * h * 4), 0.0f);
}

// Rows run from y1 upward and each pixel takes four floats. With bounds {10,20,14,22} (width 4),
// at(12,21) gives offset ((1*4)+2)*4 = 24. The result is null outside the bounds or if the buffer
// is shorter than the bounds imply.
float* Image::at(int x, int y) {
  if (x < bounds.x1 || x >= bounds.x2 || y < bounds.y1 || y >= bounds.y2) return nullptr;
  const size_t idx = (static_cast<size_t>(y - bounds.y1) * static_cast<size_t>(width()) +
                      static_cast<size_t>(x - bounds.x1)) * 4;
  return idx + 4 <= pixels.size() ? &pixels[idx] : nullptr;
}

// The const overload reuses the non-const lookup and so has the same bounds checks.
const float* Image::at(int x, int y) const { return const_cast<Image*>(this)->at(x, y); }

// The loop stops before any trailing group of fewer than four floats.
void Image::fill(float r, float g, float b, float a) {
  for (size_t k = 0; k + 3 < pixels.size(); k += 4) {
    pixels[k] = r;
    pixels[k + 1] = g;
    pixels[k + 2] = b;
    pixels[k + 3] = a;
  }
}

namespace {
struct Rgba {
  float r, g, b, a;
};

// Patch colours of each band, top band first. Band 0 (the ramp) is computed.
const std::vector<std::vector<Rgba>>& chartBands() {
  // Bands 1 to 5 hold 8, 9, 8, 7 and 7 patches, so patch widths differ from band to band.
  static const std::vector<std::vector<Rgba>> bands = {
      {},
      // grey steps, including the 18% mid grey
      {{0.0f, 0.0f, 0.0f, 1}, {0.02f, 0.02f, 0.02f, 1}, {0.05f, 0.05f, 0.05f, 1}, {0.18f, 0.18f, 0.18f, 1},
       {0.25f, 0.25f, 0.25f, 1}, {0.5f, 0.5f, 0.5f, 1}, {0.75f, 0.75f, 0.75f, 1}, {1.0f, 1.0f, 1.0f, 1}},
      // primaries and secondaries, full and three-quarter strength
      {{1, 0, 0, 1}, {0, 1, 0, 1}, {0, 0, 1, 1}, {0, 1, 1, 1}, {1, 0, 1, 1}, {1, 1, 0, 1},
       {0.75f, 0.1f, 0.1f, 1}, {0.1f, 0.75f, 0.1f, 1}, {0.1f, 0.1f, 0.75f, 1}},
      // skin-like tones from light to dark, then sky, foliage and a warm brown
      {{0.87f, 0.68f, 0.58f, 1}, {0.78f, 0.57f, 0.45f, 1}, {0.62f, 0.43f, 0.33f, 1}, {0.45f, 0.30f, 0.22f, 1},
       {0.28f, 0.18f, 0.13f, 1}, {0.38f, 0.48f, 0.61f, 1}, {0.34f, 0.42f, 0.25f, 1}, {0.45f, 0.32f, 0.2f, 1}},
      // out of range: negatives and highlights above 1
      {{-0.2f, -0.2f, -0.2f, 1}, {-0.2f, 0.5f, 1.2f, 1}, {1.5f, 1.5f, 1.5f, 1}, {2.0f, 2.0f, 2.0f, 1},
       {4.0f, 4.0f, 4.0f, 1}, {4.0f, 0.5f, -0.1f, 1}, {0.2f, 3.0f, 0.1f, 1}},
      // premultiplied patches, alpha 0 .. 1 (colour 0.8, 0.4, 0.2 before premultiplying)
      {{0, 0, 0, 0}, {0.1f, 0.05f, 0.025f, 0.125f}, {0.2f, 0.1f, 0.05f, 0.25f}, {0.4f, 0.2f, 0.1f, 0.5f},
       {0.6f, 0.3f, 0.15f, 0.75f}, {0.72f, 0.36f, 0.18f, 0.9f}, {0.8f, 0.4f, 0.2f, 1.0f}},
  };
  return bands;
}
}  // namespace

Image makeChart(int width, int height) {
  // A non-positive size returns a default-constructed Image.
  if (width <= 0 || height <= 0) return Image();
  Image img(OfxRectI{0, 0, width, height});
  const auto& bands = chartBands();
  const int nb = static_cast<int>(bands.size());
  for (int y = 0; y < height; ++y) {
    // With six bands and height 60, the top row y=59 gives (0*6)/60 = band 0, and the bottom row
    // y=0 gives (59*6)/60 = band 5. Each band is 10 rows tall.
    const int band = (height - 1 - y) * nb / height;  // band 0 at the top
    for (int x = 0; x < width; ++x) {
      float* p = img.at(x, y);
      Rgba c;
      if (band == 0) {
        // The ramp runs from 0 at the left edge to 1 at the right edge. A one-pixel width gives 0,
        // avoiding a divide by zero.
        const float v = width > 1 ? static_cast<float>(x) / static_cast<float>(width - 1) : 0.0f;
        c = {v, v, v, 1};
      } else {
        const auto& patches = bands[static_cast<size_t>(band)];
        // The patch index is x*count/width. For example, width 90 with 9 patches maps x 0..9 to
        // patch 0 and x 89 to patch 8; it never reaches count because x < width.
        c = patches[static_cast<size_t>(x) * patches.size() / static_cast<size_t>(width)];
      }
      p[0] = c.r;
      p[1] = c.g;
      p[2] = c.b;
      p[3] = c.a;
    }
  }
  return img;
}

// Returns false with a message in err when the data window is empty or OpenEXR throws. out is
// assigned only on success, so on failure the caller's image is left unchanged.
bool readExr(const std::string& path, Image& out, std::string* err) {
  try {
    Imf::InputFile file(path.c_str());
    const Imath::Box2i dw = file.header().dataWindow();
    // OpenEXR boxes include their max corner, hence the +1.
    const int w = dw.max.x - dw.min.x + 1, h = dw.max.y - dw.min.y + 1;
    if (w <= 0 || h <= 0) {
      if (err) *err = path + ": empty data window";
      return false;
    }
    const Imf::ChannelList& ch = file.header().channels();
    // The file is treated as RGB if any of R, G or B exists. It is read as luminance only when
    // none of them does but Y does.
    const bool hasRgb = ch.findChannel("R") || ch.findChannel("G") || ch.findChannel("B");
    const bool lumaOnly = !hasRgb && ch.findChannel("Y");
    // EXR rows go down; ours go up. Read into EXR order, then flip.
    std::vector<float> buf(static_cast<size_t>(w) * static_cast<size_t>(h) * 4);
    Imf::FrameBuffer fb;
    const size_t xs = 4 * sizeof(float), ys = xs * static_cast<size_t>(w);
    const char* names[4] = {lumaOnly ? "Y" : "R", "G", "B", "A"};
    for (int c = 0; c < 4; ++c) {
      if (lumaOnly && (c == 1 || c == 2)) continue;
      // Slice::Make offsets the base pointer by the data window, so pixel (min.x, min.y) lands at
      // buf[0]. Channels absent from the file are filled with 0, except alpha, which fills with 1
      // so the image is opaque.
      fb.insert(names[c], Imf::Slice::Make(Imf::FLOAT, buf.data() + c, dw, xs, ys, 1, 1, c == 3 ? 1.0 : 0.0));
    }
    file.setFrameBuffer(fb);
    file.readPixels(dw.min.y, dw.max.y);
    // Y was read into slot 0; here it is copied into green and blue to make a grey RGB pixel.
    if (lumaOnly)
      for (size_t k = 0; k < buf.size(); k += 4) buf[k + 1] = buf[k + 2] = buf[k];
    // Data window rows min.y..max.y hold our rows top (y2-1) .. bottom (y1).
    Image img(OfxRectI{dw.min.x, dw.min.y, dw.max.x + 1, dw.max.y + 1});
    // File row r becomes image row h-1-r. For h = 3, file row 0 becomes row 2 and file row 2
    // becomes row 0.
    for (int r = 0; r < h; ++r) {
      const float* src = buf.data() + static_cast<size_t>(r) * static_cast<size_t>(w) * 4;
      float* dst = img.pixels.data() + static_cast<size_t>(h - 1 - r) * static_cast<size_t>(w) * 4;
      std::memcpy(dst, src, static_cast<size_t>(w) * 4 * sizeof(float));
    }
    out = std::move(img);
    return true;
  } catch (const std::exception& e) {
    if (err) *err = path + ": " + e.what();
    return false;
  }
}

bool writeExr(const std::string& path, const Image& img, std::string* err) {
  // Rejects an empty image, or one whose pixel buffer is shorter than width*height*4, before any
  // file is created.
  if (img.empty() || img.pixels.size() < static_cast<size_t>(img.width()) * img.height() * 4) {
    if (err) *err = "cannot write an empty image";
    return false;
  }
  try {
    const int w = img.width(), h = img.height();
    // Converts the exclusive x2 and y2 bounds into OpenEXR's inclusive corners.
    const Imath::Box2i dw(Imath::V2i(img.bounds.x1, img.bounds.y1), Imath::V2i(img.bounds.x2 - 1, img.bounds.y2 - 1));
    // Display window equals data window, pixel aspect 1, screen window at the origin with width 1,
    // rows stored in increasing y, ZIP compression.
    Imf::Header header(dw, dw, 1.0f, Imath::V2f(0, 0), 1.0f, Imf::INCREASING_Y, Imf::ZIP_COMPRESSION);
    const char* names[4] = {"R", "G", "B", "A"};
    for (const char* n : names) header.channels().insert(n, Imf::Channel(Imf::FLOAT));
    std::vector<float> buf(img.pixels.size());
    // Flips rows back into file order, the inverse of the flip in readExr.
    for (int r = 0; r < h; ++r)
      std::memcpy(buf.data() + static_cast<size_t>(r) * w * 4,
                  img.pixels.data() + static_cast<size_t>(h - 1 - r) * w * 4, static_cast<size_t>(w) * 4 * sizeof(float));
    Imf::FrameBuffer fb;
    const size_t xs = 4 * sizeof(float), ys = xs * static_cast<size_t>(w);
    for (int c = 0; c < 4; ++c) fb.insert(names[c], Imf::Slice::Make(Imf::FLOAT, buf.data() + c, dw, xs, ys));
    Imf::OutputFile file(path.c_str(), header);
    file.setFrameBuffer(fb);
    // All h rows are written in one call, since the frame buffer covers the whole data window.
    file.writePixels(h);
    return true;
  } catch (const std::exception& e) {
    if (err) *err = path + ": " + e.what();
    return false;
  }
}

// Writes an 8-bit RGB preview and drops alpha. Each channel is clamped to [0,1] and encoded with a
// 1/2.2 power. For example, 0.18 gives 0.18^(1/2.2) ≈ 0.459, and ×255 rounds to 117.
bool writePngPreview(const std::string& path, const Image& img, std::string* err) {
  if (img.empty() || img.pixels.size() < static_cast<size_t>(img.width()) * img.height() * 4) {
    if (err) *err = "cannot write an empty image";
    return false;
  }
  const int w = img.width(), h = img.height();
  std::vector<unsigned char> rgb(static_cast<size_t>(w) * h * 3);
  for (int r = 0; r < h; ++r) {
    // PNG rows run top to bottom, so the image's last row is written first.
    const float* src = img.pixels.data() + static_cast<size_t>(h - 1 - r) * w * 4;  // top row first
    unsigned char* dst = rgb.data() + static_cast<size_t>(r) * w * 3;
    for (int x = 0; x < w; ++x)
      for (int c = 0; c < 3; ++c) {
        float v = src[x * 4 + c];
        // The negated comparison is also true for NaN, so NaN becomes 0 like any negative value.
        if (!(v > 0.0f)) v = 0.0f;  // NaN too
        if (v > 1.0f) v = 1.0f;
        const float g = std::pow(v, 1.0f / 2.2f);
        dst[x * 3 + c] = static_cast<unsigned char>(std::lround(g * 255.0f));
      }
  }
  png_image pi;
  // libpng's simplified API expects a zeroed png_image with only version, size and format set.
  std::memset(&pi, 0, sizeof pi);
  pi.version = PNG_IMAGE_VERSION;
  pi.width = static_cast<png_uint_32>(w);
  pi.height = static_cast<png_uint_32>(h);
  pi.format = PNG_FORMAT_RGB;
  // The row stride is w*3 bytes, with no colormap. On failure the message is copied out before
  // png_image_free releases libpng's state.
  if (!png_image_write_to_file(&pi, path.c_str(), 0, rgb.data(), w * 3, nullptr)) {
    if (err) *err = path + ": " + pi.message;
    png_image_free(&pi);
    return false;
  }
  return true;
}

}  // namespace khost
