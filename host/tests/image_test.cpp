/*
 * Checks khost::Image and its helpers: pixel addressing inside integer bounds, the procedural
 * chart, EXR round trips and the PNG preview writer. Files are written to per-process, per-test
 * paths under /tmp and removed after reading.
 */
#include "kestrane_host/Host.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <unistd.h>

using khost::Image;

namespace {
// The process id and the running test's name keep paths distinct between tests and between
// concurrent runs.
std::string tempPath(const std::string& suffix) {
  return "/tmp/khost-test-" + std::to_string(getpid()) + "-" +
         ::testing::UnitTest::GetInstance()->current_test_info()->name() + suffix;
}
}  // namespace

TEST(Image, LayoutIsBottomUpPacked) {
  Image img(OfxRectI{10, 20, 13, 22});
  EXPECT_EQ(img.width(), 3);
  EXPECT_EQ(img.height(), 2);
  ASSERT_EQ(img.pixels.size(), 3u * 2u * 4u);
  EXPECT_EQ(img.at(10, 20), img.pixels.data());
  // Rows run upward from y1 and are packed without padding. (12, 21) is row 1, column 2 of a
  // width-3 image, so its offset is (1*3 + 2)*4 floats.
  EXPECT_EQ(img.at(12, 21), img.pixels.data() + (1 * 3 + 2) * 4);
  // x2 and y2 are exclusive, and coordinates below x1 or y1 also give null.
  EXPECT_EQ(img.at(13, 20), nullptr);
  EXPECT_EQ(img.at(10, 19), nullptr);
  img.fill(1, 2, 3, 4);
  EXPECT_EQ(img.at(11, 21)[2], 3.0f);
}

TEST(Chart, HasTheRangesTestsNeed) {
  const Image c = khost::makeChart(96, 60);
  ASSERT_EQ(c.width(), 96);
  ASSERT_EQ(c.height(), 60);
  // Top row: grey ramp 0..1, increasing.
  const int top = 59;
  EXPECT_FLOAT_EQ(c.at(0, top)[0], 0.0f);
  EXPECT_FLOAT_EQ(c.at(95, top)[0], 1.0f);
  for (int x = 1; x < 96; ++x) {
    EXPECT_GT(c.at(x, top)[0], c.at(x - 1, top)[0]);
    EXPECT_EQ(c.at(x, top)[0], c.at(x, top)[1]);
  }
  float lo = 1e9f, hi = -1e9f, alphaLo = 1e9f;
  int opaque = 0, saturated = 0;
  for (int y = 0; y < 60; ++y)
    for (int x = 0; x < 96; ++x) {
      const float* p = c.at(x, y);
      for (int k = 0; k < 3; ++k) {
        lo = std::min(lo, p[k]);
        hi = std::max(hi, p[k]);
      }
      alphaLo = std::min(alphaLo, p[3]);
      if (p[3] == 1.0f) ++opaque;
      if (p[0] == 1.0f && p[1] == 0.0f && p[2] == 0.0f) ++saturated;
      for (int k = 0; k < 3; ++k) EXPECT_LE(p[k], p[3] > 0 ? 4.0f : 0.0f);  // premultiplied where transparent
    }
  EXPECT_FLOAT_EQ(lo, -0.2f);
  EXPECT_FLOAT_EQ(hi, 4.0f);
  EXPECT_FLOAT_EQ(alphaLo, 0.0f);
  // More than two thirds of the 96 x 60 pixels must be fully opaque.
  EXPECT_GT(opaque, 96 * 40);
  EXPECT_GT(saturated, 0);
}

TEST(Chart, IsDeterministicAndCopesWithTinySizes) {
  EXPECT_EQ(khost::makeChart(33, 17).pixels, khost::makeChart(33, 17).pixels);
  const Image one = khost::makeChart(1, 1);
  EXPECT_EQ(one.pixels.size(), 4u);
  EXPECT_TRUE(khost::makeChart(0, 5).empty());
}

TEST(Exr, RoundTripKeepsFloatsAndBounds) {
  Image img = khost::makeChart(37, 23);
  // Only the origin moves: width 32 - (-5) = 37 and height 30 - 7 = 23 still match the chart, so
  // the pixel vector fits.
  img.bounds = OfxRectI{-5, 7, 32, 30};  // same size, shifted origin
  img.at(-5, 7)[0] = 1e-8f;
  img.at(31, 29)[2] = 65504.5f;  // not representable in half: must stay float
  const std::string path = tempPath(".exr");
  std::string err;
  ASSERT_TRUE(khost::writeExr(path, img, &err)) << err;
  Image back;
  ASSERT_TRUE(khost::readExr(path, back, &err)) << err;
  std::remove(path.c_str());
  EXPECT_EQ(back.bounds.x1, -5);
  EXPECT_EQ(back.bounds.y1, 7);
  EXPECT_EQ(back.bounds.x2, 32);
  EXPECT_EQ(back.bounds.y2, 30);
  EXPECT_EQ(back.pixels, img.pixels);
}

TEST(Exr, ReadErrorsAreReported) {
  Image img;
  std::string err;
  EXPECT_FALSE(khost::readExr("/nonexistent/file.exr", img, &err));
  EXPECT_FALSE(err.empty());
  // An empty image cannot be written, and the call returns false.
  EXPECT_FALSE(khost::writeExr(tempPath(".exr"), Image(), &err));
}

TEST(Png, PreviewIsAPngOfTheRightSize) {
  const Image img = khost::makeChart(20, 10);
  const std::string path = tempPath(".png");
  std::string err;
  ASSERT_TRUE(khost::writePngPreview(path, img, &err)) << err;
  std::ifstream f(path, std::ios::binary);
  unsigned char head[24] = {};
  f.read(reinterpret_cast<char*>(head), sizeof head);
  std::remove(path.c_str());
  const unsigned char sig[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  EXPECT_EQ(0, std::memcmp(head, sig, 8));
  // After the 8-byte signature, the first chunk's 4-byte length and 4-byte type, the IHDR data
  // holds the width at byte 16 and the height at byte 20, both big-endian.
  const unsigned w = (head[16] << 24) | (head[17] << 16) | (head[18] << 8) | head[19];
  const unsigned h = (head[20] << 24) | (head[21] << 16) | (head[22] << 8) | head[23];
  EXPECT_EQ(w, 20u);
  EXPECT_EQ(h, 10u);
}
