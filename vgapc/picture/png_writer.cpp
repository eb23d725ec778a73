#include "vgapc/picture/png_writer.h"

#include <errno.h>
#include <png.h>
#include <stdio.h>
#include <string.h>

#include "vgapc/paths/output_file.h"

namespace vgapc {

namespace {

struct ErrorText {
  char text[200] = "";
};

void on_png_error(png_structp png, png_const_charp message) {
  ErrorText* e = (ErrorText*)png_get_error_ptr(png);
  snprintf(e->text, sizeof e->text, "%s", message);
  png_longjmp(png, 1);
}

void on_png_warning(png_structp, png_const_charp) {}

void append_bytes(png_structp png, png_bytep data, png_size_t length) {
  std::vector<uint8_t>* out = (std::vector<uint8_t>*)png_get_io_ptr(png);
  bool grown = true;
  try {
    out->insert(out->end(), data, data + length);
  } catch (...) {
    grown = false;
  }
  // Out here, where no destructor waits for the longjmp.
  if (!grown) png_error(png, "out of memory");
}

void flush_nothing(png_structp) {}

// Into the file `f`, or without one to the end of *mem. libpng unwinds with
// longjmp: nothing here may need a destructor.
bool encode(FILE* f, std::vector<uint8_t>* mem, int width, int height,
            const uint8_t* rgb, ErrorText* e) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, e,
                                            on_png_error, on_png_warning);
  if (!png) {
    snprintf(e->text, sizeof e->text, "out of memory");
    return false;
  }
  png_infop info = png_create_info_struct(png);
  if (!info || setjmp(png_jmpbuf(png))) {
    if (!info) snprintf(e->text, sizeof e->text, "out of memory");
    png_destroy_write_struct(&png, &info);
    return false;
  }
  if (f)
    png_init_io(png, f);
  else
    png_set_write_fn(png, mem, append_bytes, flush_nothing);
  // The screens' pixels alternate between two palette entries in a
  // checkerboard, which defeats the row filters: unfiltered rows at the
  // fastest compression make a perceived picture about as small as the
  // default settings do, and a raw frame a third larger, in a fifth of the
  // time.
  png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
  png_set_compression_level(png, 1);
  png_set_IHDR(png, info, (png_uint_32)width, (png_uint_32)height, 8,
               PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  // DAC levels are taken as sRGB, as a monitor of the time showed them.
  png_set_sRGB(png, info, PNG_sRGB_INTENT_PERCEPTUAL);
  png_write_info(png, info);
  for (int y = 0; y < height; y++)
    png_write_row(png, (png_const_bytep)(rgb + (size_t)y * width * 3));
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return true;
}

}  // namespace

bool write_png(const std::string& path, int width, int height,
               const uint8_t* rgb, std::string* error,
               const std::vector<std::string>& inputs) {
  if (width <= 0 || height <= 0) {
    *error = "cannot write " + path + ": the picture is empty";
    return false;
  }
  OutputFile out;
  if (!out.open(path, inputs, error)) return false;
  ErrorText e;
  if (!encode(out.file(), nullptr, width, height, rgb, &e)) {
    *error = "cannot write " + path + ": " + e.text;
    return false;
  }
  return out.commit(error);
}

bool encode_png(int width, int height, const uint8_t* rgb,
                std::vector<uint8_t>* png, std::string* error) {
  png->clear();
  ErrorText e;
  if (width <= 0 || height <= 0)
    snprintf(e.text, sizeof e.text, "the picture is empty");
  else if (encode(nullptr, png, width, height, rgb, &e))
    return true;
  *error = e.text;
  return false;
}

bool write_bytes(const std::string& path, const std::vector<uint8_t>& bytes,
                 std::string* error, const std::vector<std::string>& inputs) {
  OutputFile out;
  if (!out.open(path, inputs, error)) return false;
  if (fwrite(bytes.data(), 1, bytes.size(), out.file()) != bytes.size()) {
    *error = "cannot write " + path + ": " + strerror(errno);
    return false;
  }
  return out.commit(error);
}

}  // namespace vgapc
