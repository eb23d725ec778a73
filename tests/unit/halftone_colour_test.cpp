// The colour science of the halftoning: CIEDE2000 and the quadratic form
// the eye's search weighs small differences by.
#include <math.h>

#include <gtest/gtest.h>

#include "vgapc/prepare/halftone/halftone_colour.h"

namespace {

using vgapc::tone::ciede2000;
using vgapc::tone::ciede2000_form;

TEST(HalftoneColourTest, Ciede2000MatchesPublishedPairs) {
  // From the published test data of the formula: a blue pair (the
  // rotation term), a near-neutral pair (the stretch of a) and a pair
  // across the hue's turn.
  struct Case {
    double a[3], b[3], de;
  } cases[] = {
      {{50, 2.6772, -79.7751}, {50, 0, -82.7485}, 2.0425},
      {{50, 0, 0}, {50, -1, 2}, 2.3669},
      {{50, 2.49, -0.001}, {50, -2.49, 0.0011}, 7.2195},
  };
  for (const Case& c : cases) EXPECT_NEAR(ciede2000(c.a, c.b), c.de, 1e-4);
}

TEST(HalftoneColourTest, FormGivesSmallDifferencesSquared) {
  // Neutral, near-neutral, blue (where chroma turns against hue),
  // saturated red, yellow, dark and light colours; small steps along each
  // axis and across them.
  const double at[][3] = {{50, 0.3, -0.2}, {50, 3, 1},    {30, 10, -60},
                          {55, 70, 50},    {90, -5, 80},  {8, 2, -3},
                          {97, -1, 4},     {60, -40, 10}, {45, 5, -45}};
  const double steps[][3] = {{0.2, 0, 0}, {0, 0.2, 0},     {0, 0, 0.2},
                             {0.1, -0.15, 0.12}, {0, 0.15, 0.15}};
  for (const auto& lab : at) {
    double q[3][3];
    ciede2000_form(lab, q);
    for (const auto& d : steps) {
      double lo[3], hi[3], form = 0;
      for (int i = 0; i < 3; i++) {
        lo[i] = lab[i] - d[i] / 2;
        hi[i] = lab[i] + d[i] / 2;
        for (int j = 0; j < 3; j++) form += d[i] * q[i][j] * d[j];
      }
      double de = ciede2000(lo, hi);
      EXPECT_NEAR(sqrt(form), de, 0.02 * de)
          << "at " << lab[0] << "," << lab[1] << "," << lab[2] << " step "
          << d[0] << "," << d[1] << "," << d[2];
    }
  }
}

}  // namespace
