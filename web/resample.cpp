#include "web/resample.h"

#include <math.h>

#include <vector>

namespace web {

namespace {

float to_linear(int v) {
  float c = v / 255.0f;
  return c <= 0.04045f ? c / 12.92f : powf((c + 0.055f) / 1.055f, 2.4f);
}

int to_srgb(float l) {
  if (!(l > 0)) return 0;
  if (l >= 1) return 255;
  float c = l <= 0.0031308f ? l * 12.92f : 1.055f * powf(l, 1 / 2.4f) - 0.055f;
  return (int)lrintf(c * 255);
}

float sinc(float x) {
  if (x == 0) return 1;
  x *= (float)M_PI;
  return sinf(x) / x;
}

float lanczos3(float x) { return fabsf(x) < 3 ? sinc(x) * sinc(x / 3) : 0; }

// Catmull-Rom, the cubic that libvips' bicubic interpolator uses.
float cubic(float x) {
  x = fabsf(x);
  if (x < 1) return (1.5f * x - 2.5f) * x * x + 1;
  if (x < 2) return ((-0.5f * x + 2.5f) * x - 4) * x + 2;
  return 0;
}

// The taps of one output sample along a direction of `from` samples that
// becomes `to`: first source index and weights (normalised).
struct Taps {
  int first;
  std::vector<float> w;
};

std::vector<Taps> taps_for(int from, int to) {
  std::vector<Taps> out(to);
  double scale = (double)to / from;
  bool shrink = scale < 1;
  // A shrinking kernel is stretched over the source pixels one output
  // pixel covers.
  double support = shrink ? 3 / scale : 2;
  for (int i = 0; i < to; i++) {
    double centre = (i + 0.5) / scale - 0.5;
    int lo = (int)floor(centre - support) + 1, hi = (int)floor(centre + support);
    Taps& t = out[i];
    t.first = lo;
    float sum = 0;
    for (int j = lo; j <= hi; j++) {
      float d = (float)(j - centre);
      float w = shrink ? lanczos3(d * (float)scale) : cubic(d);
      t.w.push_back(w);
      sum += w;
    }
    for (float& w : t.w) w /= sum;
  }
  return out;
}

// One direction: `count` lines of `from` samples (3 channels) become `to`
// samples, along the rows of a picture `in_width` wide, or down its
// columns.
void pass(const std::vector<float>& in, int from, int to, int count,
          bool along_rows, int in_width, std::vector<float>* out,
          int out_width) {
  std::vector<Taps> taps = taps_for(from, to);
  for (int line = 0; line < count; line++)
    for (int i = 0; i < to; i++) {
      const Taps& t = taps[i];
      float acc[3] = {0, 0, 0};
      for (size_t k = 0; k < t.w.size(); k++) {
        int j = t.first + (int)k;
        j = j < 0 ? 0 : j >= from ? from - 1 : j;  // edges extended
        size_t at = along_rows ? ((size_t)line * in_width + j) * 3
                               : ((size_t)j * in_width + line) * 3;
        for (int c = 0; c < 3; c++) acc[c] += t.w[k] * in[at + c];
      }
      size_t to_at = along_rows ? ((size_t)line * out_width + i) * 3
                                : ((size_t)i * out_width + line) * 3;
      for (int c = 0; c < 3; c++) (*out)[to_at + c] = acc[c];
    }
}

}  // namespace

vgapc::Picture resample(const vgapc::Picture& in, int width, int height) {
  if (in.width == width && in.height == height) return in;
  float table[256];
  for (int v = 0; v < 256; v++) table[v] = to_linear(v);
  std::vector<float> lin(in.rgb.size());
  for (size_t i = 0; i < lin.size(); i++) lin[i] = table[in.rgb[i]];
  // Rows first, then columns.
  std::vector<float> rows((size_t)width * in.height * 3);
  pass(lin, in.width, width, in.height, true, in.width, &rows, width);
  std::vector<float> both((size_t)width * height * 3);
  pass(rows, in.height, height, width, false, width, &both, width);
  vgapc::Picture out;
  out.width = width;
  out.height = height;
  out.rgb.resize(both.size());
  for (size_t i = 0; i < both.size(); i++) out.rgb[i] = (uint8_t)to_srgb(both[i]);
  return out;
}

}  // namespace web
