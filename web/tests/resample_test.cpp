// The page's resampling for prepare (web/resample.cpp): in linear light,
// as vgapc's image module resamples with libvips.
#include <gtest/gtest.h>

#include "web/resample.h"

namespace {

vgapc::Picture stripes(int width, int height) {
  vgapc::Picture p;
  p.width = width;
  p.height = height;
  for (int y = 0; y < height; y++)
    for (int x = 0; x < width; x++)
      for (int c = 0; c < 3; c++) p.rgb.push_back(x % 2 ? 255 : 0);
  return p;
}

TEST(PageResample, AFlatPictureStaysFlatAndStripesMixInLinearLight) {
  vgapc::Picture flat;
  flat.width = 7;
  flat.height = 5;
  flat.rgb.assign(7 * 5 * 3, 0);
  for (size_t i = 0; i < flat.rgb.size(); i += 3) {
    flat.rgb[i] = 200;
    flat.rgb[i + 1] = 30;
    flat.rgb[i + 2] = 90;
  }
  for (auto [w, h] : {std::pair{3, 2}, std::pair{40, 33}, std::pair{7, 12}}) {
    vgapc::Picture r = web::resample(flat, w, h);
    ASSERT_EQ(r.width, w);
    ASSERT_EQ(r.height, h);
    for (size_t i = 0; i < r.rgb.size(); i += 3) {
      EXPECT_EQ(r.rgb[i], 200);
      EXPECT_EQ(r.rgb[i + 1], 30);
      EXPECT_EQ(r.rgb[i + 2], 90);
    }
  }
  // Black and white columns halved: half the light, sRGB 188, not the 128
  // that a mix of the sRGB values gives.
  vgapc::Picture half = web::resample(stripes(64, 4), 32, 4);
  for (int x = 4; x < 28; x++) EXPECT_NEAR(half.rgb[(32 + x) * 3], 188, 2) << x;
}

}  // namespace
