/*
 * Converts between sRGB, linear light, XYZ and CIELAB, measures colour differences, and supplies
 * matrix, kernel and index helpers for blurring. A colour goes from linear light through
 * linear_to_xyz and xyz_to_lab to ciede2000, which compares two colours, or to ciede2000_form,
 * which gives a matrix for small differences around one colour. The matrix suits a search that
 * sums squared errors. The only state is a table of linear light, built on first use.
 */
#include "vgapc/prepare/halftone/halftone_colour.h"

#include <math.h>

namespace vgapc {
namespace tone {

namespace {

// sRGB's primaries adapted to D50 by the Bradford transform.
constexpr double kToXyz[3][3] = {{0.4360747, 0.3850649, 0.1430804},
                                 {0.2225045, 0.7168786, 0.0606169},
                                 {0.0139322, 0.0971045, 0.7141733}};
// Linear RGB (1, 1, 1) through kToXyz comes within 0.001 of this, so greys get a and b close to 0.
constexpr double kWhite[3] = {0.9642, 1.0, 0.8249};

// The two branches meet at e: the cube root of 216 / 24389 is 6 / 29, and (8 + 16) / 116 is the
// same 0.2069. The straight part avoids the cube root's endless slope at 0.
double lab_f(double t) {
  const double e = 216.0 / 24389, k = 24389.0 / 27;
  return t > e ? cbrt(t) : (k * t + 16) / 116;
}

// atan2 gives -180 to 180 degrees, while the hue formulas want 0 to 360: -90 becomes 270.
double degrees(double rad) {
  double d = rad * 180 / M_PI;
  return d < 0 ? d + 360 : d;
}

}  // namespace

double srgb_to_linear(double v) {
  return v <= 0.04045 ? v / 12.92 : pow((v + 0.055) / 1.055, 2.4);
}

double linear_to_srgb(double l) {
  return l <= 0.0031308 ? 12.92 * l : 1.055 * pow(l, 1 / 2.4) - 0.055;
}

void linear_to_xyz(const double rgb[3], double xyz[3]) {
  for (int i = 0; i < 3; i++)
    xyz[i] = kToXyz[i][0] * rgb[0] + kToXyz[i][1] * rgb[1] +
             kToXyz[i][2] * rgb[2];
}

void xyz_to_lab(const double xyz[3], double lab[3]) {
  double fx = lab_f(xyz[0] / kWhite[0]), fy = lab_f(xyz[1] / kWhite[1]),
         fz = lab_f(xyz[2] / kWhite[2]);
  lab[0] = 116 * fy - 16;
  lab[1] = 500 * (fx - fy);
  lab[2] = 200 * (fy - fz);
}

// Sharma, Wu and Dalal's statement of the formula, kL = kC = kH = 1.
double ciede2000(const double lab1[3], const double lab2[3]) {
  double c1 = hypot(lab1[1], lab1[2]), c2 = hypot(lab2[1], lab2[2]);
  double cm = (c1 + c2) / 2, cm7 = pow(cm, 7);
  // g falls from 0.5 at no chroma towards 0 at high chroma, so a is stretched by half near grey
  // and hardly at all in strong colours.
  double g = 0.5 * (1 - sqrt(cm7 / (cm7 + 6103515625.0)));  // 25^7
  double a1 = (1 + g) * lab1[1], a2 = (1 + g) * lab2[1];
  double cp1 = hypot(a1, lab1[2]), cp2 = hypot(a2, lab2[2]);
  double hp1 = cp1 == 0 ? 0 : degrees(atan2(lab1[2], a1));
  double hp2 = cp2 == 0 ? 0 : degrees(atan2(lab2[2], a2));
  double dl = lab2[0] - lab1[0], dc = cp2 - cp1, dh = 0;
  // A colour without chroma has no hue, so dh stays 0. Otherwise the shorter way round is taken:
  // hues 350 and 10 give -340, which becomes 20.
  if (cp1 * cp2 != 0) {
    dh = hp2 - hp1;
    if (dh > 180) dh -= 360;
    if (dh < -180) dh += 360;
  }
  double dhh = 2 * sqrt(cp1 * cp2) * sin(dh * M_PI / 360);
  double lm = (lab1[0] + lab2[0]) / 2, cpm = (cp1 + cp2) / 2, hm = hp1 + hp2;
  // The mean hue follows the same shorter way: 350 and 10 average to 0, not 180. If one colour is
  // grey, its hue counts as 0 and the sum is already the other's hue.
  if (cp1 * cp2 != 0) {
    if (fabs(hp1 - hp2) <= 180)
      hm /= 2;
    else
      hm = hm < 360 ? (hm + 360) / 2 : (hm - 360) / 2;
  }
  double r = M_PI / 180;
  double t = 1 - 0.17 * cos((hm - 30) * r) + 0.24 * cos(2 * hm * r) +
             0.32 * cos((3 * hm + 6) * r) - 0.20 * cos((4 * hm - 63) * r);
  double l50 = (lm - 50) * (lm - 50);
  double sl = 1 + 0.015 * l50 / sqrt(20 + l50);
  double sc = 1 + 0.045 * cpm, sh = 1 + 0.015 * cpm * t;
  double cpm7 = pow(cpm, 7);
  double rt = -2 * sqrt(cpm7 / (cpm7 + 6103515625.0)) *
              sin(60 * exp(-((hm - 275) / 25) * ((hm - 275) / 25)) * r);
  double x = dl / sl, y = dc / sc, z = dhh / sh;
  return sqrt(x * x + y * y + z * z + rt * y * z);
}

void ciede2000_form(const double lab[3], double q[3][3]) {
  const double k25_7 = 6103515625.0;
  // Near the neutral axis a is stretched (G), hue weighed by a function
  // of hue (T), and in the blues chroma turned against hue (R_T).
  double c2 = lab[1] * lab[1] + lab[2] * lab[2];
  // c2 is chroma squared, so its cube times its root is chroma to the seventh.
  double c7 = c2 * c2 * c2 * sqrt(c2);
  double stretch = 1.5 - 0.5 * sqrt(c7 / (c7 + k25_7));
  double ap = stretch * lab[1];
  double chroma = hypot(ap, lab[2]);
  // On the neutral axis the hue has no direction; a fixed one avoids dividing by zero.
  double ca = chroma > 1e-6 ? ap / chroma : 1,
         cb = chroma > 1e-6 ? lab[2] / chroma : 0;
  // T from the hue's cosine and sine, by multiple angles.
  const double cos30 = 0.86602540378443865, cos6 = 0.99452189536827329,
               sin6 = 0.10452846326765347, cos63 = 0.45399049973954675,
               sin63 = 0.89100652418836786;
  double cos2 = ca * ca - cb * cb, sin2 = 2 * ca * cb;
  double cos3 = ca * (4 * ca * ca - 3), sin3 = cb * (3 - 4 * cb * cb);
  double cos4 = 2 * cos2 * cos2 - 1, sin4 = 2 * sin2 * cos2;
  double t = 1 - 0.17 * (ca * cos30 + cb * 0.5) + 0.24 * cos2 +
             0.32 * (cos3 * cos6 - sin3 * sin6) -
             0.20 * (cos4 * cos63 + sin4 * sin63);
  double l50 = (lab[0] - 50) * (lab[0] - 50);
  double sl = 1 + 0.015 * l50 / sqrt(20 + l50);
  double sc = 1 + 0.045 * chroma, sh = 1 + 0.015 * chroma * t;
  // R_T is nil outside the blues (hues near 275 degrees, b below 0).
  double turn = 0;
  if (cb < 0) {
    // With cb below 0 atan2 is negative, so adding 360 puts the hue between 180 and 360.
    double hue = 360 + atan2(cb, ca) * 180 / M_PI, cp2 = chroma * chroma;
    double cp7 = cp2 * cp2 * cp2 * chroma, dh = (hue - 275) / 25;
    turn = -2 * sqrt(cp7 / (cp7 + k25_7)) *
           sin(60 * exp(-dh * dh) * M_PI / 180);
  }
  // Rows: lightness, chroma and hue differences, weighed, from Lab's.
  const double d[3][3] = {{1 / sl, 0, 0},
                          {0, stretch * ca / sc, cb / sc},
                          {0, -stretch * cb / sh, ca / sh}};
  // The turn is split over two mirrored cells: their sum gives turn * y * z, the cross term in
  // ciede2000, and q stays symmetric.
  const double rot[3][3] = {{1, 0, 0}, {0, 1, turn / 2}, {0, turn / 2, 1}};
  for (int r = 0; r < 3; r++)
    for (int c = 0; c < 3; c++) {
      q[r][c] = 0;
      for (int k = 0; k < 3; k++)
        for (int l = 0; l < 3; l++) q[r][c] += d[k][r] * rot[k][l] * d[l][c];
    }
}

const double* linear_of_8bit() {
  struct Table {
    double v[256];
    Table() {
      for (int i = 0; i < 256; i++) v[i] = srgb_to_linear(i / 255.0);
    }
  };
  // Built once, on the first call, and kept until the program ends, so callers may hold on to the
  // pointer.
  static const Table table;
  return table.v;
}

void invert3(const double m[3][3], double inv[3][3]) {
  double det = m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) -
               m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
               m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
  for (int r = 0; r < 3; r++)
    for (int c = 0; c < 3; c++) {
      // Taking the indices cyclically gives each cofactor its sign, and swapping r and c
      // transposes them. `inv` must not be `m`, which is still being read, and `m` must have an
      // inverse.
      int r1 = (c + 1) % 3, r2 = (c + 2) % 3, c1 = (r + 1) % 3,
          c2 = (r + 2) % 3;
      inv[r][c] = (m[r1][c1] * m[r2][c2] - m[r1][c2] * m[r2][c1]) / det;
    }
}

std::vector<double> sampled_gaussian(double sd) {
  // A deviation of 1 gives radius 4 and 9 taps. The length is always odd, with the centre at size
  // / 2; `sd` must be above 0.
  int radius = (int)(4 * sd + 0.5);
  std::vector<double> k(2 * radius + 1);
  double sum = 0;
  for (int i = -radius; i <= radius; i++)
    sum += k[i + radius] = exp(-0.5 * i * i / (sd * sd));
  for (double& v : k) v /= sum;
  return k;
}

int mirror(int i, int n) {
  if (i >= 0 && i < n) return i;
  int period = 2 * n;
  // The pattern repeats every 2n. With n = 4, index -1 becomes 7 and then 0, and index 4 becomes
  // 3. The remainder keeps the sign of i, hence the added period; n must be above 0.
  i %= period;
  if (i < 0) i += period;
  return i < n ? i : period - 1 - i;
}

}  // namespace tone
}  // namespace vgapc
