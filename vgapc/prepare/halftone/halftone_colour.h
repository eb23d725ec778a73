// The colour science the halftoning needs, on its own: sRGB to CIE XYZ
// (D50, as the comparison sheet's colour management takes it), CIELAB and
// CIEDE2000; and two helpers the comparison sheet shares.
#ifndef VGAPC_PREPARE_HALFTONE_HALFTONE_COLOUR_H
#define VGAPC_PREPARE_HALFTONE_HALFTONE_COLOUR_H

#include <vector>

namespace vgapc {
namespace tone {

double srgb_to_linear(double v);  // both on 0..1
double linear_to_srgb(double l);

// Linear sRGB to XYZ, white (0.9642, 1, 0.8249).
void linear_to_xyz(const double rgb[3], double xyz[3]);
void xyz_to_lab(const double xyz[3], double lab[3]);
double ciede2000(const double lab1[3], const double lab2[3]);
// CIEDE2000 near `lab` as a quadratic form: the square of the difference
// between lab - d/2 and lab + d/2 is about d' q d for small d.
void ciede2000_form(const double lab[3], double q[3][3]);

// Linear light of every 8-bit sRGB value.
const double* linear_of_8bit();

void invert3(const double m[3][3], double inv[3][3]);
// Sampled Gaussian of standard deviation `sd` pixels, to 4 deviations,
// summing to 1.
std::vector<double> sampled_gaussian(double sd);
// Index i mirrored into 0..n-1, the edge pixel repeated (d c b a | a b c d),
// as often as a kernel wider than the picture needs.
int mirror(int i, int n);

}  // namespace tone
}  // namespace vgapc

#endif
