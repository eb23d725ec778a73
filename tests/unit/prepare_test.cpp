// Preparing pictures: the fit on each screen, the TGA form each viewer
// shows as intended, and the files written in that form.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "vgapc/prepare/fit.h"
#include "vgapc/prepare/prepare.h"
#include "vgapc/prepare/tga_form.h"
#include "vgapc/prepare/tga_writer.h"

namespace {

using vgapc::FitMode;
using vgapc::Viewer;

// Gives a rectangle as "x,y WxH", for example "0,75 400x150", so the tables below can hold
// expected rectangles as plain strings and a failed comparison prints readable numbers.
std::string rect(const vgapc::Rect& r) {
  return std::to_string(r.x) + "," + std::to_string(r.y) + " " +
         std::to_string(r.width) + "x" + std::to_string(r.height);
}

// With kLetterbox the whole picture is kept and the target shrinks. With kFill the target is the
// whole grid and the source is cropped about its centre. Odd margins round down: 300 x 600 filled
// on 4:3 keeps 300 x 225, and (600 - 225) / 2 = 187.5 gives row 187.
TEST(PrepareFit, KeepsProportionsAsTheMonitorShowsThem) {
  vgapc::Grid square;  // 400 x 300 pixels on 4:3: square pixels
  square.width = 400;
  square.height = 300;
  // The 5/3 is 4/3 divided by 320/400. A 16 x 9 picture over all 320 columns therefore needs 320 *
  // 5/3 * 9/16 = 300 rows, which leaves 50 above and 50 below.
  vgapc::Grid tall;  // 320 x 400 on 4:3: pixels 5/3 as wide as high
  tall.width = 320;
  tall.height = 400;
  struct Case {
    int w, h;
    const vgapc::Grid* grid;
    FitMode mode;
    // The part of the picture that is used, in the picture's own pixels.
    const char* source;
    // Where that part lands, in grid pixels. A side never shrinks to nothing in this table: 1 x
    // 5000 works out at about 0.05 columns and still gets one, at column (320 - 1) / 2 = 159.
    const char* target;
  } cases[] = {
      {800, 600, &square, FitMode::kLetterbox, "0,0 800x600", "0,0 400x300"},
      {1600, 600, &square, FitMode::kLetterbox, "0,0 1600x600", "0,75 400x150"},
      {300, 600, &square, FitMode::kLetterbox, "0,0 300x600", "125,0 150x300"},
      {1600, 600, &square, FitMode::kFill, "400,0 800x600", "0,0 400x300"},
      {300, 600, &square, FitMode::kFill, "0,187 300x225", "0,0 400x300"},
      // A square source on 320 x 400: 3/4 of the width, all rows.
      {100, 100, &tall, FitMode::kLetterbox, "0,0 100x100", "40,0 240x400"},
      {16, 9, &tall, FitMode::kLetterbox, "0,0 16x9", "0,50 320x300"},
      {1, 5000, &tall, FitMode::kLetterbox, "0,0 1x5000", "159,0 1x400"},
  };
  for (const Case& c : cases) {
    vgapc::Fit f = vgapc::fit_picture(c.w, c.h, *c.grid, c.mode);
    EXPECT_EQ(rect(f.source), c.source) << c.w << "x" << c.h;
    EXPECT_EQ(rect(f.target), c.target) << c.w << "x" << c.h;
  }
}

// Follows a picture through two sets of coordinates, the prepared file and the screen. For
// HUEBLEND the expected screen is 320 x 400, so a file 640 wide has its columns halved and a file
// 200 high has its rows doubled. For RLEVIEW the two rectangles agree.
TEST(PrepareFit, EachViewerGetsTheFileItReadsWhole) {
  struct Case {
    Viewer v;
    int w, h;
    FitMode mode;
    // The size of the whole prepared file, borders included. It depends on the viewer and on how
    // many columns and rows the source can supply.
    const char* file;
    // The picture inside the file, in file pixels. For 70 x 46 in 320 x 200 the height is 200 *
    // (4/3) / (70/46), about 175 rows, and the 25 spare rows put it at row 12.
    const char* target;
    // The same rectangle in screen pixels. The 175 rows at row 12 become 350 rows at row 24 once
    // HUEBLEND has doubled them.
    const char* on_screen;
  } cases[] = {
      // Enough columns for 640 and rows for 400.
      {Viewer::kHueblend, 1920, 1080, FitMode::kLetterbox, "640x400",
       "0,50 640x300", "0,50 320x300"},
      {Viewer::kHueblend, 640, 480, FitMode::kLetterbox, "640x400",
       "0,0 640x400", "0,0 320x400"},
      // Too few columns for 640, more rows than 200 show.
      {Viewer::kHueblend, 400, 300, FitMode::kLetterbox, "320x400",
       "0,0 320x400", "0,0 320x400"},
      // Small: 320 columns, 200 rows that HUEBLEND doubles.
      {Viewer::kHueblend, 70, 46, FitMode::kLetterbox, "320x200",
       "0,12 320x175", "0,24 320x350"},
      {Viewer::kHueblend, 3000, 4000, FitMode::kLetterbox, "640x400",
       "140,0 360x400", "70,0 180x400"},
      {Viewer::kHueblend, 3000, 4000, FitMode::kFill, "640x400",
       "0,0 640x400", "0,0 320x400"},
      {Viewer::kRleview, 70, 46, FitMode::kLetterbox, "319x199",
       "0,12 319x175", "0,12 319x175"},
      // The drawn 319 x 199 are a shade wider than 4:3.
      {Viewer::kRleview, 4000, 3000, FitMode::kLetterbox, "319x199",
       "0,0 318x199", "0,0 318x199"},
  };
  for (const Case& c : cases) {
    vgapc::Layout l = vgapc::prepared_layout(c.v, c.w, c.h, c.mode);
    std::string at = std::to_string(c.w) + "x" + std::to_string(c.h);
    EXPECT_EQ(std::to_string(l.file.width) + "x" +
                  std::to_string(l.file.height),
              c.file)
        << at;
    EXPECT_EQ(rect(l.fit.target), c.target) << at;
    EXPECT_EQ(rect(l.on_screen), c.on_screen) << at;
  }
}

// A header without an image ID or a colour map.
std::vector<uint8_t> tga(uint8_t type, unsigned w, unsigned h, uint8_t depth,
                         uint8_t descriptor) {
  // The 18 header bytes. Width is at 12 and 13 and height at 14 and 15, low byte first, then depth
  // at 16 and descriptor at 17. The tests below patch these offsets directly.
  return {0, 0, type, 0, 0, 0, 0, 0, 0, 0, 0, 0, (uint8_t)w,
          (uint8_t)(w >> 8), (uint8_t)h, (uint8_t)(h >> 8), depth,
          descriptor};
}

vgapc::Picture gradient(int w, int h) {
  vgapc::Picture p;
  p.width = w;
  p.height = h;
  for (int y = 0; y < h; y++)
    for (int x = 0; x < w; x++) {
      // Flat stretches and changes, so both kinds of packet occur.
      p.rgb.push_back((uint8_t)(x / 7 * 9));
      p.rgb.push_back((uint8_t)y);
      // In row 0 this product stays 0, so pixels repeat for seven columns at a time. In row 1 it
      // equals x, so neighbours differ. The cast keeps the low byte: 20 * 20 = 400 is stored as
      // 144.
      p.rgb.push_back((uint8_t)(x * y));
    }
  return p;
}

// Starts from a well-formed file for each viewer and spoils one property at a time, or two where a
// property needs another to go with it, so that the reported problem can be tied to the change.
TEST(PrepareTgaForm, NamesWhatGoesWrong) {
  std::vector<uint8_t> hue = vgapc::tga_file(Viewer::kHueblend,
                                             gradient(640, 400));
  std::vector<uint8_t> rle = vgapc::tga_file(Viewer::kRleview,
                                             gradient(319, 199));
  // Takes the file by value and returns the changed copy, so hue and rle stay intact for the other
  // cases and calls can be nested to change two bytes.
  auto with = [](std::vector<uint8_t> f, int at, uint8_t v) {
    f[at] = v;
    return f;
  };
  // Rewrites only the size in the header; the pixel data keeps its old length. For hue, 320 x 200
  // needs 192,000 of the 768,000 pixel bytes present, and the surplus is accepted.
  auto sized = [](std::vector<uint8_t> f, unsigned w, unsigned h) {
    f[12] = (uint8_t)w;
    f[13] = (uint8_t)(w >> 8);
    f[14] = (uint8_t)h;
    f[15] = (uint8_t)(h >> 8);
    return f;
  };
  // One byte less cuts into the last pixel, or into the last packet for the run-length file, while
  // the header still promises the full size.
  std::vector<uint8_t> short_hue(hue.begin(), hue.end() - 1);
  std::vector<uint8_t> short_rle(rle.begin(), rle.end() - 1);
  // Twenty bytes, longer than a TGA header, so the length alone does not rule it out and the
  // answer has to come from the PNG signature.
  std::vector<uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n',
                              0, 0, 0, 13, 'I', 'H', 'D', 'R', 0, 0, 0, 0};
  struct Case {
    Viewer v;
    std::vector<uint8_t> file;
    const char* problem;  // nullptr: the intended form
  } cases[] = {
      {Viewer::kHueblend, hue, nullptr},
      {Viewer::kRleview, rle, nullptr},
      {Viewer::kHueblend, png, "it is a PNG picture, not a TGA file"},
      {Viewer::kRleview, {1, 2, 3}, "too short to be a TGA picture"},
      {Viewer::kRleview, with(rle, 2, 7), "not a TGA picture"},
      {Viewer::kHueblend, with(hue, 2, 1), "colour-mapped"},
      {Viewer::kHueblend, with(hue, 2, 10), "run-length"},
      {Viewer::kHueblend, with(hue, 16, 32), "alpha channel"},
      {Viewer::kHueblend, with(hue, 0, 5), "an image ID before its pixels"},
      {Viewer::kHueblend, with(hue, 17, 0), "bottom row first, so HUEBLEND "
                                            "shows it upside down"},
      {Viewer::kHueblend, sized(hue, 70, 46), "reads 320 pixels a row"},
      {Viewer::kHueblend, sized(hue, 500, 400), "reads 640 pixels a row"},
      {Viewer::kHueblend, sized(hue, 1024, 100), "only its left 640"},
      {Viewer::kHueblend, sized(hue, 640, 401), "only its top 400"},
      {Viewer::kHueblend, short_hue, "ends before its last pixel"},
      {Viewer::kHueblend, sized(hue, 320, 200), nullptr},
      {Viewer::kRleview, with(rle, 17, 0x20), "top row first, so RLEVIEW "
                                              "refuses it"},
      {Viewer::kRleview, with(with(rle, 16, 32), 17, 8), "attribute (alpha)"},
      {Viewer::kRleview, with(with(rle, 2, 1), 16, 8), "colour-mapped"},
      {Viewer::kRleview, with(rle, 2, 2), "not run-length encoded"},
      {Viewer::kRleview, with(rle, 1, 1), "a colour map before its pixels"},
      {Viewer::kRleview, sized(rle, 0, 199), "run-time error 200"},
      {Viewer::kRleview, sized(rle, 40000, 1), "draws one column"},
      {Viewer::kRleview, short_rle, "run-time error 100"},
      {Viewer::kRleview, sized(rle, 100, 199), "black ones between"},
      // A 32-bit file whose descriptor declares no alpha is drawn as it is.
      {Viewer::kRleview, [&] {
         std::vector<uint8_t> f = tga(10, 319, 199, 32, 0);
         // 319 * 199 = 63,481 pixels, and 63,481 / 128 + 1 = 496 run packets hold 63,488. The
         // packets run across row ends and the last one goes 7 pixels past the picture, which the
         // check accepts.
         for (int i = 0; i < 319 * 199 / 128 + 1; i++)
           f.insert(f.end(), {0xFF, 1, 2, 3, 4});
         return f;
       }(), nullptr},
  };
  for (const Case& c : cases) {
    vgapc::TgaForm f = vgapc::check_tga_form(c.v, c.file.data(),
                                             c.file.size());
    if (!c.problem) {
      EXPECT_TRUE(f.intended) << f.problem;
      EXPECT_EQ(f.problem, "");
    } else {
      EXPECT_FALSE(f.intended) << c.problem;
      // Only a telling part of the message is compared, so its wording around that part can change
      // without touching the table.
      EXPECT_NE(f.problem.find(c.problem), std::string::npos)
          << f.problem << "\n  expected: " << c.problem;
    }
  }
}

// The check before a run reads the header and the size alone: every rule
// holds but RLEVIEW's walk of the packets.
TEST(PrepareTgaForm, HeaderAndSizeAloneGiveEveryRuleButThePackets) {
  std::vector<uint8_t> hue = vgapc::tga_file(Viewer::kHueblend,
                                             gradient(640, 400));
  std::vector<uint8_t> rle = vgapc::tga_file(Viewer::kRleview,
                                             gradient(319, 199));
  // Hands over at most kTgaFormHead bytes but states the file size separately, as a caller does
  // that has read only the start of a file.
  auto header = [](const std::vector<uint8_t>& f, Viewer v, uint64_t size) {
    return vgapc::check_tga_header(
        v, f.data(), std::min(f.size(), vgapc::kTgaFormHead), size);
  };
  EXPECT_TRUE(header(hue, Viewer::kHueblend, hue.size()).intended);
  EXPECT_TRUE(header(rle, Viewer::kRleview, rle.size()).intended);
  // Cut short: HUEBLEND's rule needs only the size; RLEVIEW's the packets.
  EXPECT_NE(header(hue, Viewer::kHueblend, hue.size() - 1)
                .problem.find("ends before its last pixel"),
            std::string::npos);
  // The same cut makes check_tga_form report run-time error 100 in the test above. Here it has to
  // pass, because only walking the packets can reveal it.
  EXPECT_TRUE(header(rle, Viewer::kRleview, rle.size() - 1).intended);
  std::vector<uint8_t> narrow = rle;
  narrow[12] = 100;
  // The width was 319, which is 013Fh, so the high byte must be cleared as well. Left at 1, the
  // width would read as 256 + 100 = 356.
  narrow[13] = 0;
  EXPECT_NE(header(narrow, Viewer::kRleview, rle.size())
                .problem.find("black ones between"),
            std::string::npos);
  EXPECT_NE(header({1, 2, 3}, Viewer::kHueblend, 3)
                .problem.find("too short to be a TGA picture"),
            std::string::npos);
  // A header that the caller could not read whole is taken as short.
  EXPECT_FALSE(vgapc::check_tga_header(Viewer::kHueblend, hue.data(), 10,
                                       hue.size())
                   .intended);
}

// Writes a picture and reads it back through the same viewer's rules. The row order differs
// between the two forms, so equal pixels show that writer and reader agree on it.
TEST(PrepareTgaWriter, ReadsBackAsWrittenForEachViewer) {
  for (Viewer v : {Viewer::kHueblend, Viewer::kRleview}) {
    vgapc::Picture p = v == Viewer::kHueblend ? gradient(320, 23)
                                               : gradient(319, 199);
    p.rgb[0] = 255;  // the top left pixel, to tell the rows apart
    std::vector<uint8_t> f = vgapc::tga_file(v, p);
    vgapc::Picture back;
    ASSERT_TRUE(vgapc::read_tga_pixels(v, f.data(), f.size(), &back));
    EXPECT_EQ(back.width, p.width);
    EXPECT_EQ(back.height, p.height);
    EXPECT_EQ(back.rgb, p.rgb) << vgapc::viewer_name(v);
  }
  // RLEVIEW's rows go bottom first, each its own packets: a flat row of 319
  // pixels is three run packets of 128, 128 and 63.
  vgapc::Picture flat;
  flat.width = 319;
  flat.height = 1;
  flat.rgb.assign(319 * 3, 7);
  std::vector<uint8_t> f = vgapc::tga_file(Viewer::kRleview, flat);
  // Skips the 18 header bytes. A run packet's first byte is 80h plus the length less one: FFh is
  // 128 pixels and BEh is 3Eh + 1 = 63, together 319. All three colour bytes are 7, so their order
  // plays no part here.
  std::vector<uint8_t> packets(f.begin() + 18, f.end());
  EXPECT_EQ(packets, std::vector<uint8_t>({0xFF, 7, 7, 7, 0xFF, 7, 7, 7,
                                           0xBE, 7, 7, 7}));
}

// Names are matched whatever their case, the # is optional before six digits, and three digits are
// each doubled, so #fff is 255, 255, 255. Decimal parts must be three in number, none empty and
// none above 255.
TEST(PrepareColour, NamesHexAndDecimal) {
  struct Case {
    const char* text;
    bool ok;
    uint8_t r, g, b;
  } cases[] = {
      {"black", true, 0, 0, 0},       {"White", true, 255, 255, 255},
      {"#336699", true, 0x33, 0x66, 0x99}, {"336699", true, 0x33, 0x66, 0x99},
      {"#fff", true, 255, 255, 255},  {"51,102,153", true, 51, 102, 153},
      {"256,0,0", false, 0, 0, 0},    {"1,2", false, 0, 0, 0},
      {"#12345", false, 0, 0, 0},     {"", false, 0, 0, 0},
      {"1,,2", false, 0, 0, 0},       {"ochre", false, 0, 0, 0},
  };
  for (const Case& c : cases) {
    // Starts at 1 rather than 0, so that black passes only if the zeros are really written.
    uint8_t rgb[3] = {1, 1, 1};
    EXPECT_EQ(vgapc::parse_colour(c.text, rgb), c.ok) << c.text;
    if (c.ok) {
      EXPECT_EQ(rgb[0], c.r) << c.text;
      EXPECT_EQ(rgb[1], c.g) << c.text;
      EXPECT_EQ(rgb[2], c.b) << c.text;
    }
  }
}

// Whether prepare can read a picture from a file, fed in pieces of every
// size from 1 byte: the same answer as from the whole file.
TEST(PrepareSource, AFileHoldsAPictureWhenEveryPixelIsThere) {
  // Builds a header followed by id_and_map. Those bytes count as an image ID when map is 0, and
  // byte 0 then gives their length; otherwise they are the colour map and the ID length is 0. The
  // map's size is declared by map_entries, at 24 bits each, so a case can supply fewer bytes than
  // it promises.
  auto header = [](uint8_t type, int w, int h, uint8_t depth,
                   std::vector<uint8_t> id_and_map = {}, uint8_t map = 0,
                   uint16_t map_entries = 0) {
    std::vector<uint8_t> f = {(uint8_t)(map ? 0 : id_and_map.size()), map,
                              type, 0, 0, (uint8_t)map_entries,
                              (uint8_t)(map_entries >> 8), 24, 0, 0, 0, 0,
                              (uint8_t)w, (uint8_t)(w >> 8), (uint8_t)h,
                              (uint8_t)(h >> 8), depth, 0};
    f.insert(f.end(), id_and_map.begin(), id_and_map.end());
    return f;
  };
  auto with = [](std::vector<uint8_t> f, std::vector<uint8_t> tail) {
    f.insert(f.end(), tail.begin(), tail.end());
    return f;
  };
  // One count byte and twelve pixels of three bytes, exactly what a 4 x 3 picture needs. A raw
  // packet's first byte is its length less one, hence 11.
  std::vector<uint8_t> raw12(1 + 12 * 3, 7);
  raw12[0] = 11;  // a raw packet of 12 pixels
  std::vector<uint8_t> raw128_12 = raw12;
  raw128_12[0] = 127;  // declares 128, holds the 12 needed
  struct Case {
    const char* what;
    std::vector<uint8_t> file;
    bool holds;
    // The whole message, compared exactly, and empty when the picture is there. The pixel counts
    // in it are of complete pixels: 35 bytes at 3 a pixel make 11 of 12, and a run of 8 followed
    // by a cut run of 4 makes 8 of 12.
    const char* why;
  } cases[] = {
      {"uncompressed, every pixel", with(header(2, 4, 3, 24),
                                         std::vector<uint8_t>(36, 1)),
       true, ""},
      {"uncompressed, one byte short", with(header(2, 4, 3, 24),
                                            std::vector<uint8_t>(35, 1)),
       false, "its pixels end after 11 of 12"},
      {"run-length, a raw packet", with(header(10, 4, 3, 24), raw12), true,
       ""},
      {"a raw packet past the last pixel", with(header(10, 4, 3, 24),
                                                raw128_12),
       true, ""},
      {"run packets, the last cut", with(header(10, 4, 3, 24),
                                         {0x87, 1, 2, 3, 0x83, 1, 2}),
       false, "its packets end after 8 of 12 pixels"},
      // A colour map of one 24-bit entry that reads as a run of 12.
      {"a colour map before the packets",
       with(header(10, 4, 3, 24, {0x8B, 1, 2}, 1, 1), {0x8B, 4, 5, 6}), true,
       ""},
      {"the colour map cut", header(10, 4, 3, 24, {0x8B}, 1, 1), false,
       "it ends before its pixels begin"},
      {"no header", {0, 0, 2, 0, 0}, false, "it is too short for a TGA header"},
      {"a PNG under another name",
       {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'},
       true,
       ""},
      {"40 bits a pixel", with(header(2, 1, 1, 40), {1, 2, 3, 4, 5}), false,
       "no true-colour TGA picture has 40 bits a pixel"},
      {"colour-mapped without a map", with(header(1, 1, 1, 8), {0}), false,
       "it is colour-mapped and has no colour map"},
      {"wider than prepare reads", header(10, 16385, 1, 24), false,
       "it is 16385 x 1 pixels, and vgapc prepare reads at most 16384 a "
       "side"},
  };
  for (const Case& c : cases) {
    // The last two sizes give the file in a single piece: one equal to its length, and one longer
    // that std::min trims to what is left.
    for (size_t piece = 1; piece <= c.file.size() + 1; piece++) {
      // A check carries its state from one piece to the next, so each piece size starts with a new
      // one. It is told the full file size before any bytes arrive.
      vgapc::TgaPictureCheck check(c.file.size());
      // Feeding stops as soon as feed returns false, and the verdict is asked for all the same, so
      // by then the check must be able to give the answer for the whole file.
      for (size_t at = 0; at < c.file.size(); at += piece)
        if (!check.feed(c.file.data() + at,
                        std::min(piece, c.file.size() - at)))
          break;
      std::string why;
      EXPECT_EQ(check.holds_picture(&why), c.holds) << c.what << ", " << piece;
      EXPECT_EQ(why, c.why) << c.what << ", " << piece;
    }
  }
}

}  // namespace
