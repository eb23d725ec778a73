// Picture decoding through the image module, its sources built in: the
// input is a picture file of any format, read with the pixel limit at one
// megapixel, whole and fitted into a small box. libvips itself is not
// instrumented, so coverage follows the module's own code; the sanitizers
// watch all of it.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <string>

#include "vgapc/prepare/image/image.h"

extern "C" const void* vgapc_module_entry();

namespace {

const vgapc::ImageModule& image() {
  return *static_cast<const vgapc::ImageModule*>(vgapc_module_entry());
}

std::string path;

void remove_input() { unlink(path.c_str()); }

void write_input(const uint8_t* data, size_t size) {
  FILE* f = fopen(path.c_str(), "wb");
  if (!f || fwrite(data, 1, size, f) != size || fclose(f) != 0) {
    perror(path.c_str());
    abort();
  }
}

void fail(const char* what, const std::string& detail) {
  fprintf(stderr, "%s: %s\n", what, detail.c_str());
  abort();
}

// One line, and in our words where it comes from us.
void check_words(const std::string& s, bool ours) {
  if (s.empty() || s.find('\n') != std::string::npos)
    fail("not one line", s);
  if (ours && s.rfind("ends early", 0) != 0 && s.rfind("is damaged", 0) != 0)
    fail("damage words", s);
}

// A load, and what must hold of it whatever the file.
void load(const vgapc::LoadOptions& o, int box_w, int box_h) {
  vgapc::Picture p;
  vgapc::Loaded l;
  std::string error;
  if (!image().load(path, o, &p, &l, &error)) {
    check_words(error, false);
    return;
  }
  if ((uint64_t)l.width * (uint64_t)l.height > o.max_pixels)
    fail("over the limit", std::to_string(l.width) + " x " +
                               std::to_string(l.height));
  int w = box_w ? box_w : l.width, h = box_h ? box_h : l.height;
  if (p.width != w || p.height != h || p.rgb.size() != (size_t)w * h * 3)
    fail("wrong size", std::to_string(p.width) + " x " +
                           std::to_string(p.height));
  if (!l.damage.empty()) check_words(l.damage, true);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  const char* base = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
  char name[64];
  snprintf(name, sizeof name, "%s/vgapc_fuzz_image_%d", base, (int)getpid());
  path = name;
  atexit(remove_input);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  write_input(data, size);
  vgapc::LoadOptions o;
  o.max_pixels = 1000000;
  load(o, 0, 0);
  // Fitted: a part of the picture, shrunk (or enlarged) into a small box.
  o.background[1] = 255;
  o.choose = [](int w, int h, vgapc::Rect* part, int* tw, int* th) {
    *part = vgapc::Rect{w / 4, h / 4, w - w / 4 - w / 4, h - h / 4 - h / 4};
    *tw = 37;
    *th = 23;
  };
  load(o, 37, 23);
  return 0;
}
