// Colour in the image module: every picture leaves it as sRGB.
#include "vgapc/prepare/image/image_vips.h"

namespace vgapc {
namespace image {

namespace {

// CMYK as device values, the way a picture with no profile is shown almost
// everywhere: R = (1 - C)(1 - K), and so on. A printer's profile would
// turn the picture's colours into those of ink on paper, which is not what
// whoever made the file from an RGB picture saw.
bool device_cmyk(VipsImage* im, VipsImage** out) {
  VipsImage *eight = nullptr, *inverse = nullptr, *cmy = nullptr,
            *k = nullptr, *product = nullptr, *rgb = nullptr;
  // 16-bit inks keep their high byte.
  bool ok =
      (vips_image_get_format(im) == VIPS_FORMAT_USHORT
           ? vips_msb(im, &eight, NULL)
           : vips_cast_uchar(im, &eight, NULL)) == 0 &&
      vips_invert(eight, &inverse, NULL) == 0 &&
      vips_extract_band(inverse, &cmy, 0, "n", 3, NULL) == 0 &&
      vips_extract_band(inverse, &k, 3, NULL) == 0 &&
      vips_multiply(cmy, k, &product, NULL) == 0 &&
      vips_linear1(product, &rgb, 1 / 255.0, 0.5, "uchar", TRUE, NULL) == 0;
  for (VipsImage* i : {eight, inverse, cmy, k, product})
    if (i) g_object_unref(i);
  if (!ok) {
    if (rgb) g_object_unref(rgb);
    return false;
  }
  // Bands after the four inks (alpha) go along unchanged.
  if (vips_image_get_bands(im) > 4) {
    VipsImage *rest = nullptr, *joined = nullptr;
    ok = vips_extract_band(im, &rest, 4, "n", vips_image_get_bands(im) - 4,
                           NULL) == 0 &&
         vips_bandjoin2(rgb, rest, &joined, NULL) == 0;
    if (rest) g_object_unref(rest);
    g_object_unref(rgb);
    if (!ok) return false;
    rgb = joined;
  }
  ok = vips_copy(rgb, out, "interpretation", VIPS_INTERPRETATION_sRGB,
                 NULL) == 0;
  g_object_unref(rgb);
  return ok;
}

}  // namespace

bool to_srgb(VipsImage* im, VipsImage** out) {
  bool cmyk = vips_image_guess_interpretation(im) == VIPS_INTERPRETATION_CMYK &&
              vips_image_get_bands(im) >= 4;
  // A printer's profile maps its gamut onto the screen's perceptually; not
  // every one has tables for the colorimetric intent, and without them the
  // colours come out far off.
  if (vips_image_get_typeof(im, VIPS_META_ICC_NAME))
    return vips_icc_transform(im, out, "srgb", "embedded", TRUE, "intent",
                              cmyk ? VIPS_INTENT_PERCEPTUAL
                                   : VIPS_INTENT_RELATIVE,
                              NULL) == 0;
  if (cmyk) return device_cmyk(im, out);
  // Pictures without a profile are taken as sRGB already.
  return vips_colourspace(im, out, VIPS_INTERPRETATION_sRGB, NULL) == 0;
}

}  // namespace image
}  // namespace vgapc
