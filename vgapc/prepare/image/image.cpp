// Pictures through libvips: the module vgapc-image.so.
#include "vgapc/prepare/image/image.h"

#include <math.h>
#include <string.h>

#include <algorithm>
#include <mutex>

#include "vgapc/module/module.h"
#include "vgapc/prepare/image/image_vips.h"

namespace vgapc {
namespace image {

namespace {

std::mutex warnings_lock;
std::vector<std::string> warnings;

// libvips and the decoders under it warn through GLib from any of its
// threads; what they say is kept for the load to judge, never printed.
// Its debugging and progress notes are dropped.
void keep_warning(const gchar*, GLogLevelFlags level, const gchar* message,
                  gpointer) {
  if (!(level & (G_LOG_LEVEL_ERROR | G_LOG_LEVEL_CRITICAL |
                 G_LOG_LEVEL_WARNING)))
    return;
  std::lock_guard<std::mutex> hold(warnings_lock);
  if (warnings.size() < 100) warnings.push_back(message ? message : "");
}

}  // namespace

std::vector<std::string> take_warnings() {
  std::lock_guard<std::mutex> hold(warnings_lock);
  std::vector<std::string> w;
  w.swap(warnings);
  return w;
}

bool started(std::string* error) {
  static int ok = -1;
  if (ok < 0) {
    g_log_set_handler("VIPS", (GLogLevelFlags)(G_LOG_LEVEL_MASK |
                                               G_LOG_FLAG_RECURSION),
                      keep_warning, nullptr);
    ok = VIPS_INIT("vgapc") == 0;
    // Each picture is loaded once: nothing is worth keeping for later.
    // The decoders read serially and what is resampled after them is a
    // screen's worth: more threads only add their buffers (20 MB for a
    // large photo on 15 cores) and take no less time.
    if (ok) {
      vips_cache_set_max(0);
      vips_concurrency_set(1);
    }
  }
  if (!ok) *error = std::string("the image library does not start: ") +
                    vips_error_buffer();
  return ok;
}

bool failed(std::string* error, const std::string& what,
            std::initializer_list<VipsImage*> images) {
  std::string why = vips_error_buffer();
  vips_error_clear();
  while (!why.empty() && (why.back() == '\n' || why.back() == ' '))
    why.pop_back();
  // One line: libvips puts each of its messages on a line of its own.
  for (size_t i; (i = why.find('\n')) != std::string::npos;)
    why.replace(i, 1, "; ");
  *error = why.empty() ? what : what + ": " + why;
  for (VipsImage* i : images)
    if (i) g_object_unref(i);
  return false;
}

void step(VipsImage** im, VipsImage* next) {
  g_object_unref(*im);
  *im = next;
}

bool resample(VipsImage* in, int w, int h, VipsImage** out,
              std::string* error) {
  VipsImage* im = nullptr;
  // Resampled in linear light, so that a fine pattern keeps its brightness.
  if (vips_colourspace(in, &im, VIPS_INTERPRETATION_scRGB, "source_space",
                       VIPS_INTERPRETATION_sRGB, NULL))
    return failed(error, "resize", {});
  VipsImage* next = nullptr;
  int iw = vips_image_get_width(im), ih = vips_image_get_height(im);
  // Reduced with the Lanczos kernel along each direction that shrinks.
  double hshrink = w < iw ? (double)w / iw : 1;
  double vshrink = h < ih ? (double)h / ih : 1;
  if (hshrink < 1 || vshrink < 1) {
    if (vips_resize(im, &next, hshrink, "vscale", vshrink, "kernel",
                    VIPS_KERNEL_LANCZOS3, NULL))
      return failed(error, "resize", {im});
    step(&im, next);
  }
  // Enlarged, and any row or column that rounding left over taken up, by
  // libvips' best enlarger, bicubic interpolation. vips_resize would do
  // this too, but with its samples drifting by up to half a source pixel
  // towards the far edges; here pixel centres map onto pixel centres.
  int cw = vips_image_get_width(im), ch = vips_image_get_height(im);
  if (cw != w || ch != h) {
    VipsInterpolate* bicubic = vips_interpolate_new("bicubic");
    VipsArrayInt* area = vips_array_int_newv(4, 0, 0, w, h);
    int r = vips_affine(im, &next, (double)w / cw, 0, 0, (double)h / ch,
                        "interpolate", bicubic, "oarea", area, "idx", 0.5,
                        "idy", 0.5, "odx", -0.5, "ody", -0.5, "extend",
                        VIPS_EXTEND_COPY, NULL);
    vips_area_unref(VIPS_AREA(area));
    g_object_unref(bicubic);
    if (r) return failed(error, "resize", {im});
    step(&im, next);
  }
  if (vips_colourspace(im, &next, VIPS_INTERPRETATION_sRGB, NULL))
    return failed(error, "resize", {im});
  step(&im, next);
  if (vips_cast_uchar(im, &next, NULL)) return failed(error, "resize", {im});
  step(&im, next);
  *out = im;
  return true;
}

// The picture in `path`, its header read and its pixels not yet decoded;
// a JPEG decoded at 1/shrink of its size.
VipsImage* open_picture(const std::string& path, int shrink) {
  // Opened as a source, not by vips_image_new_from_file, which would take
  // a name ending in "[...]" as load options rather than as the file's name.
  VipsSource* source = vips_source_new_from_file(path.c_str());
  if (!source) return nullptr;
  // Every pixel is read once, from top to bottom, and flows through the
  // steps below a strip at a time.
  VipsImage* im =
      shrink > 1
          ? vips_image_new_from_source(source, "", "access",
                                       VIPS_ACCESS_SEQUENTIAL, "shrink",
                                       shrink, NULL)
          : vips_image_new_from_source(source, "", "access",
                                       VIPS_ACCESS_SEQUENTIAL, NULL);
  g_object_unref(source);
  return im;
}

bool is_jpeg(VipsImage* im) {
  const char* loader = nullptr;
  return vips_image_get_typeof(im, VIPS_META_LOADER) &&
         vips_image_get_string(im, VIPS_META_LOADER, &loader) == 0 &&
         strncmp(loader, "jpegload", 8) == 0;
}

namespace {

bool to_picture(VipsImage* im, Picture* out, const std::string& what,
                std::string* error) {
  size_t n = 0;
  void* mem = vips_image_write_to_memory(im, &n);
  if (!mem) return failed(error, what, {});
  out->width = vips_image_get_width(im);
  out->height = vips_image_get_height(im);
  const uint8_t* p = static_cast<const uint8_t*>(mem);
  out->rgb.assign(p, p + n);
  g_free(mem);
  return true;
}

// The JPEG decoder's own reduction for a picture that is to shrink by
// `factor`: a block reduction that leaves the Lanczos filter at least a
// factor of 2, as it sharpens what it reduces.
int jpeg_shrink(double factor) {
  return factor >= 16 ? 8 : factor >= 8 ? 4 : factor >= 4 ? 2 : 1;
}

// "3600 megapixels", "0.3 megapixels", "1000 pixels".
std::string pixel_count(uint64_t n) {
  char s[48];
  if (n < 100000)
    snprintf(s, sizeof s, "%llu pixels", (unsigned long long)n);
  else
    snprintf(s, sizeof s, n >= 10000000 ? "%.0f megapixels"
                                        : "%.1f megapixels", n / 1e6);
  return s;
}

// `part` of a w x h picture, in the pixels of the same picture at
// sw x sh.
Rect scaled(const Rect& part, int w, int h, int sw, int sh) {
  if (sw == w && sh == h) return part;
  auto at = [](int v, int from, int to) {
    return (int)std::lround((double)v * to / from);
  };
  Rect r;
  r.x = std::min(at(part.x, w, sw), sw - 1);
  r.y = std::min(at(part.y, h, sh), sh - 1);
  r.width = std::max(1, std::min(at(part.x + part.width, w, sw), sw) - r.x);
  r.height = std::max(1, std::min(at(part.y + part.height, h, sh), sh) - r.y);
  return r;
}

bool load(const std::string& path, const LoadOptions& o, Picture* out,
          Loaded* loaded, std::string* error) {
  *loaded = Loaded();
  if (!started(error)) return false;
  // Whatever an earlier picture left behind is not this one's.
  take_warnings();
  vips_error_clear();
  VipsImage* im = open_picture(path, 1);
  if (!im) return failed(error, "cannot read " + path, {});
  int stored_w = vips_image_get_width(im), stored_h = vips_image_get_height(im);
  uint64_t pixels = (uint64_t)stored_w * (uint64_t)stored_h;
  if (o.max_pixels && pixels > o.max_pixels) {
    g_object_unref(im);
    *error = path + " is " + std::to_string(stored_w) + " x " +
             std::to_string(stored_h) + " pixels (" + pixel_count(pixels) +
             "), more than the " + pixel_count(o.max_pixels) +
             " that vgapc decodes; --max-pixels N raises the limit, 0 lifts "
             "it";
    return false;
  }
  bool swap = vips_image_get_orientation_swap(im);
  int w = swap ? stored_h : stored_w, h = swap ? stored_w : stored_h;
  loaded->width = w;
  loaded->height = h;
  Rect part{0, 0, w, h};
  int tw = w, th = h;
  if (o.choose) o.choose(w, h, &part, &tw, &th);
  if (part.width <= 0 || part.height <= 0 || tw <= 0 || th <= 0 ||
      part.x < 0 || part.y < 0 || part.x + part.width > w ||
      part.y + part.height > h) {
    g_object_unref(im);
    *error = path + " holds no pixels to show";
    return false;
  }
  int shrink = is_jpeg(im) ? jpeg_shrink(std::min((double)part.width / tw,
                                                  (double)part.height / th))
                           : 1;
  if (shrink > 1) {
    g_object_unref(im);
    if (!(im = open_picture(path, shrink))) return failed(error, "cannot read " + path, {});
  }
  VipsImage* next = nullptr;
  // Turning the picture needs all of it at once: the one decoded copy.
  if (vips_image_get_orientation(im) > 1) {
    if (!(next = vips_image_copy_memory(im))) return failed(error, path, {im});
    step(&im, next);
    if (vips_autorot(im, &next, NULL)) return failed(error, path, {im});
    step(&im, next);
  }
  if (!to_srgb(im, &next)) return failed(error, path, {im});
  step(&im, next);
  if (vips_image_hasalpha(im)) {
    double bg[3] = {(double)o.background[0], (double)o.background[1],
                    (double)o.background[2]};
    VipsArrayDouble* a = vips_array_double_new(bg, 3);
    int r = vips_flatten(im, &next, "background", a, NULL);
    vips_area_unref(VIPS_AREA(a));
    if (r) return failed(error, path, {im});
    step(&im, next);
  }
  // 16-bit pictures and the like become 8 bits a channel, three channels.
  if (vips_cast_uchar(im, &next, NULL)) return failed(error, path, {im});
  step(&im, next);
  if (vips_image_get_bands(im) > 3) {
    if (vips_extract_band(im, &next, 0, "n", 3, NULL))
      return failed(error, path, {im});
    step(&im, next);
  }
  Rect p = scaled(part, w, h, vips_image_get_width(im),
                  vips_image_get_height(im));
  if (p.x || p.y || p.width != vips_image_get_width(im) ||
      p.height != vips_image_get_height(im)) {
    if (vips_extract_area(im, &next, p.x, p.y, p.width, p.height, NULL))
      return failed(error, path, {im});
    step(&im, next);
  }
  if (p.width != tw || p.height != th) {
    if (!resample(im, tw, th, &next, error)) {
      *error = path + ": " + *error;
      g_object_unref(im);
      return false;
    }
    step(&im, next);
  }
  bool ok = to_picture(im, out, "cannot read " + path, error);
  g_object_unref(im);
  std::vector<std::string> said = take_warnings();
  if (!ok || said.empty()) return ok;
  bool nothing = false;
  std::string damage = damage_words(path, said, &nothing);
  if (nothing) {
    *error = "cannot read " + path + ": it " + damage;
    return false;
  }
  loaded->damage = damage;
  return true;
}

bool resize(const Picture& in, int w, int h, Picture* out,
            std::string* error) {
  if (!started(error)) return false;
  if (in.width <= 0 || in.height <= 0 || w <= 0 || h <= 0) {
    *error = "nothing to resize";
    return false;
  }
  VipsImage* im = vips_image_new_from_memory(
      in.rgb.data(), in.rgb.size(), in.width, in.height, 3, VIPS_FORMAT_UCHAR);
  if (!im) return failed(error, "resize", {});
  VipsImage* next = nullptr;
  bool ok = resample(im, w, h, &next, error);
  g_object_unref(im);
  if (!ok) return false;
  ok = to_picture(next, out, "resize", error);
  g_object_unref(next);
  take_warnings();
  return ok;
}

}  // namespace

}  // namespace image

const ImageModule kImageModule = {sizeof(ImageModule), image::load,
                                  image::resize};

}  // namespace vgapc

VGAPC_MODULE_ENTRY(vgapc::kImageModule)
