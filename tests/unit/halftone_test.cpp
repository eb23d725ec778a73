// The halftoning's file values and pair colours against the programs
// themselves: every level triple written as prepare writes it, read by the
// program on the emulated PC, and what the screen then holds and shows.
#include <gtest/gtest.h>

#include "tests/unit/fieldvga_fixture.h"
#include "tests/unit/rleview_fixture.h"
#include "vgapc/picture/blend.h"
#include "vgapc/prepare/halftone/halftone.h"
#include "vgapc/prepare/tga_writer.h"

namespace {

using vgapc::Levels;
using vgapc::PairColours;
using vgapc::Viewer;

// A file-sized picture holding every level triple of the program, each in
// two neighbouring pixels (HUEBLEND's dither phase differs between them),
// over and over.
Levels triple_at(Viewer v, int x, int y, int width) {
  int n = ((y * width + x) / 2) % (16 * 16 * vgapc::blue_levels(v));
  return Levels{(uint8_t)(n % 16), (uint8_t)(n / 16 % 16), (uint8_t)(n / 256)};
}

vgapc::Picture all_triples(Viewer v) {
  vgapc::Picture p;
  vgapc::halftone_grid(v, &p.width, &p.height);
  p.rgb.resize((size_t)p.width * p.height * 3);
  for (int y = 0; y < p.height; y++)
    for (int x = 0; x < p.width; x++)
      vgapc::file_value(v, triple_at(v, x, y, p.width),
                        &p.rgb[((size_t)y * p.width + x) * 3]);
  return p;
}

// Pixels of the file's grid (screen columns 0 to width - 1 of a screen 320
// wide) whose two frames do not mix to the pair colour of their triple;
// the first few are named.
int pixels_off_their_pair_colour(Viewer v, const std::vector<uint8_t>& a,
                                 const std::vector<uint8_t>& b, int width,
                                 int height) {
  static const vgapc::Blend mix(vgapc::BlendKind::kLinear);
  const PairColours& pairs = vgapc::pair_colours(v);
  int wrong = 0;
  for (int y = 0; y < height; y++)
    for (int x = 0; x < width; x++) {
      Levels l = triple_at(v, x, y, width);
      const uint8_t* want =
          pairs.perceived[PairColours::index(l.red, l.green, l.blue)];
      for (int c = 0; c < 3; c++) {
        size_t i = ((size_t)y * 320 + x) * 3 + c;
        uint8_t shown = mix.mix(a[i], b[i]);
        if (shown != want[c] && wrong++ < 5)
          ADD_FAILURE() << "pixel " << x << "," << y << " channel " << c
                        << ": shows " << int(shown) << ", pair colour "
                        << int(want[c]);
      }
    }
  return wrong;
}

// --- HUEBLEND ---

std::vector<uint8_t> hueblend_planes;

void show_all_triples() {
  fieldvga::field_mode_on();
  fieldvga::set_brightness(0);
  hueblend::load_image("PIC.TGA");
  fieldvga::fade_in();
  hbtest::fixture->keep_rgb = true;
  hbtest::HueTest::IdleUntil(hbtest::HueTest::now() + 3 * hbtest::kFrame);
  hbtest::fixture->keep_rgb = false;
  hueblend_planes = hbtest::fixture->planes();
  fieldvga::field_mode_off();
}

using HueblendHalftoneTest = hbtest::HueTest;

TEST_F(HueblendHalftoneTest, HalftonedFileShowsEveryTripleAsChosen) {
  const Viewer v = Viewer::kHueblend;
  vgapc::Picture pic = all_triples(v);
  std::vector<uint8_t> file = vgapc::tga_file(v, pic);
  char dir[] = "/tmp/halftone_test_XXXXXX";
  ASSERT_TRUE(mkdtemp(dir));
  std::string path = std::string(dir) + "/PIC.TGA";
  FILE* f = fopen(path.c_str(), "wb");
  fwrite(file.data(), 1, file.size(), f);
  fclose(f);
  m.dos.set_current(dir);
  Run(show_all_triples);
  unlink(path.c_str());
  rmdir(dir);

  // Display memory: the red-blue and green entries of each pixel's levels
  // (blue levels 0 and 1 share the first group), as plot_pair forms them.
  int wrong = 0;
  for (int y = 0; y < 400; y++)
    for (int x = 0; x < 320; x++) {
      Levels l = triple_at(v, x, y, 320);
      size_t off = (size_t)(x & 3) * 65536 + 160 * y + 2 * (x / 4);
      uint8_t even = hueblend_planes[off], odd = hueblend_planes[off + 1];
      uint8_t rb = (x + y) % 2 ? odd : even, g = (x + y) % 2 ? even : odd;
      int want_rb = (l.blue == 0 ? 0 : 16 * (l.blue - 1)) + l.red;
      if ((rb != want_rb || g != 240 + l.green) && wrong++ < 5)
        ADD_FAILURE() << "pixel " << x << "," << y << ": entries " << int(rb)
                      << "/" << int(g) << ", want " << want_rb << "/"
                      << 240 + l.green;
    }
  EXPECT_EQ(wrong, 0);

  // The last two frames as the eye mixes them: the pair colours.
  std::vector<const hbtest::Shown*> shown;
  for (const hbtest::Shown& s : frames)
    if (!s.rgb.empty()) shown.push_back(&s);
  ASSERT_GE(shown.size(), 2u);
  const std::vector<uint8_t>& a = shown[shown.size() - 2]->rgb;
  const std::vector<uint8_t>& b = shown.back()->rgb;
  ASSERT_EQ(a.size(), 320u * 400 * 3);
  EXPECT_EQ(pixels_off_their_pair_colour(v, a, b, 320, 400), 0);
}

// --- RLEVIEW ---

using RleviewHalftoneTest = rleview_test::RleviewFixture;

TEST_F(RleviewHalftoneTest, HalftonedFileShowsEveryTripleAsChosen) {
  const Viewer v = Viewer::kRleview;
  vgapc::Picture pic = all_triples(v);
  Make("PIC.TGA", vgapc::tga_file(v, pic));
  // The last two graphics frames before the program ends.
  std::vector<uint8_t> last[2];
  m.vga.set_frame_sink([&](const emu::Frame& f) {
    if (!f.graphics) return;
    last[0].swap(last[1]);
    last[1].assign(f.rgb.begin(), f.rgb.end());
  });
  emu::RunResult r = RunRleview("PIC.TGA");
  ASSERT_EQ(r.exit_code, 0);

  // Drawn bottom row first, one to one.
  std::vector<rleview_test::Levels> drawn;
  for (int n = 0; n < 319 * 199; n++) {
    Levels l = triple_at(v, n % 319, 198 - n / 319, 319);
    drawn.push_back(rleview_test::Levels{l.red, l.green, l.blue});
  }
  EXPECT_EQ(rleview_test::FirstDifference(
                rleview_test::pages,
                rleview_test::ExpectedPages(319, 199, drawn)),
            "");

  ASSERT_EQ(last[0].size(), 320u * 200 * 3);
  EXPECT_EQ(pixels_off_their_pair_colour(v, last[0], last[1], 319, 199),
            0);
}

}  // namespace
