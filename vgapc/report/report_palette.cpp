#include "vgapc/report/report_palette.h"

#include <libimagequant.h>

#include <vector>

#include "vgapc/picture/blend.h"

namespace vgapc {

namespace {

// An 8-bit value in the 6 bits of a DAC entry, rounded to the nearest.
uint8_t to_dac(uint8_t v) { return (uint8_t)((v * 63u + 127u) / 255u); }

}  // namespace

bool render_256(const Picture& source, const Rect& region,
                Picture* out, std::string* error) {
  const int w = region.width, h = region.height;
  std::vector<uint8_t> rgba((size_t)w * h * 4);
  for (int y = 0; y < h; y++)
    for (int x = 0; x < w; x++) {
      const uint8_t* s =
          &source.rgb[((size_t)(region.y + y) * source.width + region.x + x) *
                      3];
      uint8_t* d = &rgba[((size_t)y * w + x) * 4];
      d[0] = s[0];
      d[1] = s[1];
      d[2] = s[2];
      d[3] = 255;
    }
  liq_attr* attr = liq_attr_create();
  if (!attr) {
    *error = "the quantiser does not start";
    return false;
  }
  liq_set_max_colors(attr, 256);
  liq_set_speed(attr, 1);  // the slowest and best search
  // The DAC keeps 6 bits a channel: the palette is chosen among those.
  liq_set_min_posterization(attr, 2);
  liq_image* image = liq_image_create_rgba(attr, rgba.data(), w, h, 0);
  liq_result* result = nullptr;
  std::vector<uint8_t> index((size_t)w * h);
  bool ok = image && liq_image_quantize(image, attr, &result) == LIQ_OK &&
            liq_set_dithering_level(result, 1.0f) == LIQ_OK &&
            liq_write_remapped_image(result, image, index.data(),
                                     index.size()) == LIQ_OK;
  if (ok) {
    const liq_palette* pal = liq_get_palette(result);
    uint8_t shown[256][3] = {};
    for (unsigned i = 0; i < pal->count && i < 256; i++) {
      shown[i][0] = dac_to_8bit(to_dac(pal->entries[i].r));
      shown[i][1] = dac_to_8bit(to_dac(pal->entries[i].g));
      shown[i][2] = dac_to_8bit(to_dac(pal->entries[i].b));
    }
    out->width = source.width;
    out->height = source.height;
    out->rgb.assign(source.rgb.size(), 0);
    for (int y = 0; y < h; y++)
      for (int x = 0; x < w; x++) {
        const uint8_t* c = shown[index[(size_t)y * w + x]];
        uint8_t* d =
            &out->rgb[((size_t)(region.y + y) * out->width + region.x + x) * 3];
        d[0] = c[0];
        d[1] = c[1];
        d[2] = c[2];
      }
  } else {
    *error = "the quantiser found no palette";
  }
  if (result) liq_result_destroy(result);
  if (image) liq_image_destroy(image);
  liq_attr_destroy(attr);
  return ok;
}

}  // namespace vgapc
