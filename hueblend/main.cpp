// Program flow: check the command line and the adapter, draw the picture
// unseen on the black two-field screen, fade it in, wait for a key, fade it
// out, give the text screen back and report the colour count. Every path
// ends with exit status 0.
#include "hueblend/fieldvga/fieldvga.h"
#include "hueblend/hueblend.h"
#include "runtime/conio.h"
#include "runtime/cstart.h"

namespace hueblend {

namespace {

// 79 visible characters: the name in columns 1-12, the notice in 55-79.
const char kBanner[] =
    "\r\nHUEBLEND.EXE                                          "
    "Two-field colour blending\r\n";

// 79 single horizontal lines of code page 437.
const char kSeparator[] =
    "\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4"
    "\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4"
    "\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4"
    "\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4"
    "\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\r\n\n";

const char kUsage[] = "Usage: HUEBLEND <unpacked Targafile.TGA>\r\n\n";
const char kNoVga[] = "Sorry, but you need a VGA card to run this program.\r\n";
const char kOpenFailure[] = "Could not open %s.\r\n\n";
const char kColourCount[] =
    "You have been looking at %i different colors!\r\n\n";

int16_t census_count() {
  int16_t n = 0;
  for (uint16_t i = 0; i < kCensusSize; i++)
    if (state.census[i] == 1) n++;
  return n;
}

}  // namespace

int16_t main(int16_t argc, char** argv) {
  if (argc != 2) {
    conio::print("%s", kBanner);
    conio::print("%s", kSeparator);
    conio::print("%s", kUsage);
  } else if (fieldvga::vga_present() == 0) {
    conio::print("%s", kNoVga);
  } else {
    fieldvga::field_mode_on();
    fieldvga::set_brightness(0);  // the picture builds up unseen
    if (load_image(argv[1]) != 0) {
      fieldvga::field_mode_off();
      conio::print(kOpenFailure, argv[1]);
    } else {
      fieldvga::fade_in();
      conio::read_key();
      fieldvga::fade_out();
      fieldvga::field_mode_off();
      conio::print(kColourCount, census_count());
    }
  }
  // Keys typed meanwhile, and the second code of an extended key, are
  // dropped rather than left for the shell.
  while (conio::key_pressed()) conio::read_key();
  return 0;
}

void start() { cstart::run(main, "HUEBLEND"); }

}  // namespace hueblend
