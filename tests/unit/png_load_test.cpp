// The PNG decode core: every suite image in every layout against ImageMagick, the
// premultiplication rule, fixtures for row order and interlacing, and every failure path
// (malformed files included) releasing what it took.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "png_support.h"

using nb_png::LoadError;
using nb_png::LoadFlags;
using namespace png_test;

namespace {

// The name only labels failure messages. The flags drive both the decode and, through
// layout_channels, the number of bytes expected for each pixel.
struct Layout {
  const char *name;
  LoadFlags flags;
};

// The six distinct decodes behind the seven loaders ("lum_as_alpha" decodes as "lum").
const Layout LAYOUTS[] = {
    {"rgba", {true, true, false}},  {"rgba_premult", {true, true, true}},
    {"rgb", {true, false, false}},  {"lum", {false, false, false}},
    {"luma", {false, true, false}}, {"luma_premult", {false, true, true}},
};

std::string suite_dir() { return testdata_dir() + "/png/suite"; }
std::string malformed_dir() { return testdata_dir() + "/png/malformed"; }

// Takes the colour type straight from the header, without a decoder, so it works on damaged files
// too. The 8-byte signature, chunk length (4), chunk type (4), width (4), height (4) and bit depth
// (1) come first, which puts it at offset 25. A file too short to hold it gives -1, which equals
// no PNG colour type.
int color_type_of(const std::string &path) {
  std::string bytes = read_bytes(path);
  return bytes.size() > 25 ? static_cast<unsigned char>(bytes[25]) : -1;
}

// Integer division drops the fraction: 200 * 100 / 255 is 78.43 and gives 78. The largest product,
// 255 * 255, fits easily in an int.
int premultiplied(int c, int a) { return c * a / 255; }

// libpng's default grey weights (sRGB/Rec. 709 luminance in 1/32768 units).
double reference_grey(int r, int g, int b) { return (6968.0 * r + 23434.0 * g + 2366.0 * b) / 32768.0; }

// Checks one decode against the reference: `ref` is top-down RGBA, `got` bottom-up.
void expect_matches_reference(const std::string &file, const Layout &layout, bool grey_source,
                              const Decoded &got, const Reference &ref) {
  const std::uint32_t w = got.width, h = got.height;
  const int channels = nb_png::layout_channels(layout.flags);
  // This check guards the indexing into got.pixels below. A failed ASSERT returns from this helper
  // only, so the calling test carries on with its next layout.
  ASSERT_EQ(got.pixels.size(), static_cast<std::size_t>(w) * h * channels) << file << " " << layout.name;
  int mismatches = 0;
  // The limit is tested before each pixel, not each channel, so a completely wrong picture gives a
  // handful of messages, though the last pixel may push the count a little past five.
  for (std::uint32_t y = 0; y < h && mismatches < 5; ++y) {
    for (std::uint32_t x = 0; x < w && mismatches < 5; ++x) {
      const std::uint8_t *r = &ref.rgba[(static_cast<std::size_t>(y) * w + x) * 4];
      // The two buffers run in opposite vertical order, so row y of the reference is row h - 1 - y
      // here. With h = 32, the reference's top row is compared with row 31.
      const std::uint8_t *p = &got.pixels[(static_cast<std::size_t>(h - 1 - y) * w + x) * channels];
      const int a = r[3];
      std::vector<int> want;
      int tolerance = 0;
      // Expected values are pushed in the layout's byte order, colour or grey first and alpha
      // last, so that index c means the same channel in want and in p.
      if (layout.flags.rgb) {
        for (int c = 0; c < 3; ++c) want.push_back(layout.flags.premultiply ? premultiplied(r[c], a) : r[c]);
      } else if (grey_source) {
        // A grey source has equal R, G and B in the reference, so the red sample is the grey value
        // and must match exactly.
        want.push_back(layout.flags.premultiply ? premultiplied(r[0], a) : r[0]);
      } else {
        // Colour reduced to grey may differ by one because of rounding inside libpng: pure red
        // gives 54.2, so 53 to 55 pass. There is no premultiplied case here, since the suite test
        // checks that combination itself and never calls this helper for it.
        const double grey = reference_grey(r[0], r[1], r[2]);
        want.push_back(static_cast<int>(std::lround(grey)));
        tolerance = 1;
      }
      if (layout.flags.alpha) want.push_back(a);
      for (int c = 0; c < channels; ++c) {
        // Alpha is copied and never computed, so it gets no tolerance even when the grey beside it
        // does.
        const int tol = c == channels - 1 && layout.flags.alpha ? 0 : tolerance;
        if (std::abs(p[c] - want[c]) > tol) {
          ADD_FAILURE() << file << " " << layout.name << " pixel (" << x << ", " << y
                        << ") channel " << c << ": got " << int(p[c]) << ", want " << want[c];
          ++mismatches;
        }
      }
    }
  }
}

}  // namespace

TEST(PngLoad, SuiteMatchesImageMagickInEveryLayout) {
  const std::vector<std::string> files = png_files_in(suite_dir());
  // png_files_in returns an empty list for a directory it can't open. Without this minimum the
  // loop would run zero times and the test would pass.
  ASSERT_GE(files.size(), 29u) << "test images missing in " << suite_dir();
  for (const std::string &file : files) {
    const int color_type = color_type_of(file);
    // The plain RGBA decode supplies the dimensions that reference_decode needs to know how many
    // samples to read, and that each other layout must then reproduce.
    const Decoded probe = decode(file, {true, true, false});
    ASSERT_EQ(probe.error, LoadError::none) << file;
    const Reference ref = reference_decode(file, probe.width, probe.height);
    ASSERT_TRUE(ref.ok) << "ImageMagick could not decode " << file;
    for (const Layout &layout : LAYOUTS) {
      const Decoded got = decode(file, layout.flags);
      // Palette images can't be loaded into the grey layouts. The specific error is the expected
      // result, and there are no pixels left to compare.
      if (!layout.flags.rgb && color_type == PNG_COLOR_TYPE_PALETTE) {
        EXPECT_EQ(got.error, LoadError::palette_to_grey) << file << " " << layout.name;
        continue;
      }
      ASSERT_EQ(got.error, LoadError::none) << file << " " << layout.name;
      EXPECT_EQ(got.width, probe.width);
      EXPECT_EQ(got.height, probe.height);
      // The colour bit is clear for both grey and grey with alpha, so both count as grey sources.
      const bool grey_source = (color_type & PNG_COLOR_MASK_COLOR) == 0;
      if (!layout.flags.rgb && layout.flags.premultiply && !grey_source) {
        // libpng's grey is within 1 of the formula (checked by "luma"); premultiplying must
        // then scale exactly that grey.
        const Decoded luma = decode(file, {false, true, false});
        ASSERT_EQ(got.pixels.size(), luma.pixels.size());
        // Bytes come in pairs of grey and alpha, hence the step of two. Alpha has to be the same
        // in both decodes, as only the grey byte is scaled.
        for (std::size_t i = 0; i < luma.pixels.size(); i += 2) {
          ASSERT_EQ(got.pixels[i], premultiplied(luma.pixels[i], luma.pixels[i + 1])) << file << " byte " << i;
          ASSERT_EQ(got.pixels[i + 1], luma.pixels[i + 1]) << file << " byte " << i;
        }
        continue;
      }
      expect_matches_reference(file, layout, grey_source, got, ref);
    }
  }
}

// Palette and low-depth grey files with a transparency chunk, loaded without alpha: the
// expansion must not leave an extra channel behind.
TEST(PngLoad, TransparencyChunkWithoutAlphaKeepsTheLayoutsChannels) {
  const struct {
    const char *file;
    LoadFlags flags;
    int channels;
  } cases[] = {
      {"ftbbn3p08.png", {true, false, false}, 3}, {"ftp0n3p08.png", {true, false, false}, 3},
      {"ftp1n3p08.png", {true, false, false}, 3}, {"ftbbn0g01.png", {true, false, false}, 3},
      {"ftbbn0g02.png", {false, false, false}, 1}, {"ftbbn0g04.png", {false, false, false}, 1},
      {"ftp0n0g08.png", {false, false, false}, 1}, {"ftbrn2c08.png", {false, false, false}, 1},
      {"ftbbn2c16.png", {true, false, false}, 3},
  };
  for (const auto &c : cases) {
    const Decoded got = decode(suite_dir() + "/" + c.file, c.flags);
    ASSERT_EQ(got.error, LoadError::none) << c.file;
    // These images are 32 by 32, so three channels make 3072 bytes. An alpha channel left over
    // from the expansion would make it 4096.
    EXPECT_EQ(got.pixels.size(), std::size_t{32} * 32 * c.channels) << c.file;
  }
}

TEST(PngLoad, PremultiplyRuleForEveryPair) {
  for (unsigned c = 0; c < 256; ++c) {
    for (unsigned a = 0; a < 256; ++a) {
      const unsigned want = c * a / 255;
      ASSERT_EQ(nb_png::premultiply_channel(c, a), want) << c << " " << a;
      // The single-precision form of the rule gives the same bytes.
      const float alpha = static_cast<float>(a) / 255.0f;
      // Truncation is only right if the product never lands just below a whole number. In binary,
      // a / 255 repeats the eight bits of a for ever, so the bits cut off at float precision start
      // with a 1 and the float rounds up. For c = 255 and a = 128 the product is therefore
      // slightly above 128, not 127.99. The excess is far too small to reach the next whole
      // number.
      ASSERT_EQ(static_cast<unsigned>(static_cast<double>(c) * static_cast<double>(alpha)), want) << c << " " << a;
    }
  }
}

TEST(PngLoad, PremultiplyRows) {
  // R, G, B, A: A = 0 clears, A = 255 keeps, (255, 128) -> 128, (200, 100) -> 78.
  std::vector<std::uint8_t> rgba = {10, 20, 30, 0,     10, 20, 30, 255,  255, 255, 255, 128,
                                    200, 200, 200, 100, 255, 0, 77, 33};
  // The arguments after the buffer are pixels and channels, and the row is changed in place. The
  // last pixel shows the truncation: 77 * 33 / 255 is 9.96 and is stored as 9.
  nb_png::premultiply_row(rgba.data(), 5, 4);
  EXPECT_EQ(rgba, (std::vector<std::uint8_t>{0, 0, 0, 0,       10, 20, 30, 255,  128, 128, 128, 128,
                                              78, 78, 78, 100, 33, 0, 9, 33}));
  // Grey, A: each grey byte scaled by its own alpha, the alpha bytes untouched.
  std::vector<std::uint8_t> ga = {255, 128, 200, 100, 50, 0, 255, 255};
  nb_png::premultiply_row(ga.data(), 4, 2);
  EXPECT_EQ(ga, (std::vector<std::uint8_t>{128, 128, 78, 100, 0, 0, 255, 255}));
  // Rows without alpha are left alone.
  std::vector<std::uint8_t> rgb = {200, 100, 50, 200, 100, 50};
  nb_png::premultiply_row(rgb.data(), 2, 3);
  EXPECT_EQ(rgb, (std::vector<std::uint8_t>{200, 100, 50, 200, 100, 50}));
}

TEST(PngLoad, RowsAreStoredBottomUp) {
  ScratchDir dir;
  const std::string file = dir.file("red_over_blue.png");
  ASSERT_TRUE(write_fixture(file, 2, 2, PNG_COLOR_TYPE_RGB, {255, 0, 0, 255, 0, 0, 0, 0, 255, 0, 0, 255}));
  const Decoded got = decode(file, {true, false, false});
  ASSERT_EQ(got.error, LoadError::none);
  // The fixture is written with red on top, so blue has to come first in memory. Each row takes
  // exactly 6 bytes, with no padding to a multiple of four.
  EXPECT_EQ(got.pixels, (std::vector<std::uint8_t>{0, 0, 255, 0, 0, 255, 255, 0, 0, 255, 0, 0}));
}

TEST(PngLoad, InterlacedFilesDecodeWholeAndPremultiplyOnce) {
  ScratchDir dir;
  const std::uint32_t w = 13, h = 11;
  std::vector<std::uint8_t> top_down;
  for (std::uint32_t i = 0; i < w * h; ++i) {
    // The casts wrap modulo 256, which gives every pixel a different alpha. Both extremes occur: i
    // = 59 gives alpha 0 and i = 118 gives 255.
    top_down.insert(top_down.end(), {std::uint8_t(i * 7), std::uint8_t(255 - i), 200,
                                     std::uint8_t(i * 13 + 1)});
  }
  const std::string file = dir.file("interlaced.png");
  ASSERT_TRUE(write_fixture(file, w, h, PNG_COLOR_TYPE_RGB_ALPHA, top_down, true));
  const Decoded plain = decode(file, {true, true, false});
  // Adam7 delivers the image in several passes, so scaling has to wait until the pixels are final.
  // Scaling twice would show: 200 at alpha 128 becomes 100, and a second time 50.
  const Decoded premult = decode(file, {true, true, true});
  ASSERT_EQ(plain.error, LoadError::none);
  ASSERT_EQ(premult.error, LoadError::none);
  for (std::uint32_t y = 0; y < h; ++y) {
    for (std::uint32_t x = 0; x < w; ++x) {
      const std::uint8_t *src = &top_down[(y * w + x) * 4];
      const std::size_t at = ((h - 1 - y) * w + x) * 4;
      for (int c = 0; c < 4; ++c) {
        ASSERT_EQ(plain.pixels[at + c], src[c]) << x << "," << y;
        ASSERT_EQ(premult.pixels[at + c], c == 3 ? src[3] : premultiplied(src[c], src[3])) << x << "," << y;
      }
    }
  }
}

TEST(PngLoad, GreyAlphaPremultipliedKeepsAlphaAndRowLength) {
  ScratchDir dir;
  const std::string file = dir.file("ga.png");
  // One row of three pixels: (255, 128), (200, 100), (90, 0).
  ASSERT_TRUE(write_fixture(file, 3, 1, PNG_COLOR_TYPE_GRAY_ALPHA, {255, 128, 200, 100, 90, 0}));
  const Decoded got = decode(file, {false, true, true});
  ASSERT_EQ(got.error, LoadError::none);
  EXPECT_EQ(got.pixels, (std::vector<std::uint8_t>{128, 128, 78, 100, 0, 0}));
}

// Each malformed file in each layout: refused when it is damaged (a bad checksum, chunks too
// large), else a complete image; never a crash, an overrun (sanitizer build) or a file left
// open.
TEST(PngLoad, MalformedFilesFailCleanlyInEveryLayout) {
  const std::vector<std::string> files = png_files_in(malformed_dir());
  ASSERT_GE(files.size(), 32u) << "test images missing in " << malformed_dir();
  // The count includes the directory handle used for counting as well as the "." and ".." entries.
  // These are the same in both calls, so only the comparison has a meaning, not the number itself.
  const int descriptors = open_descriptors();
  for (const std::string &file : files) {
    const bool palette = color_type_of(file) == PNG_COLOR_TYPE_PALETTE;
    for (const Layout &layout : LAYOUTS) {
      const Decoded got = decode(file, layout.flags);
      // Tested first, so a damaged file has to fail with the libpng error in every layout. Even
      // palette_to_grey would not be accepted for it.
      if (png_must_be_refused(file)) {
        EXPECT_EQ(got.error, LoadError::libpng) << file << " " << layout.name;
      } else if (got.error == LoadError::none) {
        EXPECT_EQ(got.pixels.size(), std::size_t{got.width} * got.height * nb_png::layout_channels(layout.flags))
            << file << " " << layout.name;
      } else if (got.error == LoadError::palette_to_grey) {
        EXPECT_TRUE(palette && !layout.flags.rgb) << file << " " << layout.name;
      } else {
        EXPECT_EQ(got.error, LoadError::libpng) << file << " " << layout.name;
      }
    }
  }
  EXPECT_EQ(open_descriptors(), descriptors);
}

// A small deterministic fuzz: suite files with bytes changed or the end cut off, in every
// layout. Under the sanitizer build any overrun or leak in the error paths shows here.
TEST(PngLoad, MutatedFilesNeverOverrunOrLeak) {
  ScratchDir dir;
  const std::string mutant = dir.file("mutant.png");
  const char *sources[] = {"basn0g01.png", "basn2c16.png", "basn3p04.png", "basn4a08.png",
                           "basn6a08.png", "ftbbn3p08.png", "ftbbn0g02.png"};
  // Refuse absurd sizes rather than ask the system for them.
  auto bounded = [](void *context, std::size_t bytes) -> unsigned char * {
    return bytes > (64u << 20) ? nullptr : vector_allocator(context, bytes);
  };
  std::uint32_t seed = 2024;
  // A linear congruential generator with a fixed seed, relying on unsigned wraparound. The low
  // eight bits repeat after short periods, so they are shifted out. Adding, removing or reordering
  // a call changes all later mutants.
  auto next = [&seed] { return seed = seed * 1103515245u + 12345u, seed >> 8; };
  const int descriptors = open_descriptors();
  int decoded = 0, refused = 0;
  for (const char *source : sources) {
    const std::string original = read_bytes(suite_dir() + "/" + source);
    for (int round = 0; round < 120; ++round) {
      std::string bytes = original;
      const int changes = 1 + static_cast<int>(next() % 4);
      for (int c = 0; c < changes; ++c) {
        // Offsets start at 8 to keep the signature intact. Otherwise a mutant could be turned away
        // as not_png before any chunk is parsed.
        const std::size_t at = 8 + next() % (bytes.size() - 8);
        bytes[at] = static_cast<char>(next());
      }
      // One round in five also cuts the end off, keeping at least the signature and always losing
      // at least one byte.
      if (round % 5 == 4) bytes.resize(8 + next() % (bytes.size() - 8));
      write_bytes(mutant, bytes);
      for (const Layout &layout : LAYOUTS) {
        std::vector<std::uint8_t> pixels;
        nb_png::DecodedImage image;
        // Calls the core directly because decode() always uses vector_allocator and could not
        // apply the size limit.
        const LoadError error = nb_png::load_png(mutant.c_str(), layout.flags, bounded, &pixels, &image);
        if (error == LoadError::none) {
          ++decoded;
          ASSERT_EQ(pixels.size(), std::size_t{image.width} * image.height * nb_png::layout_channels(layout.flags))
              << source << " round " << round << " " << layout.name;
        } else {
          ++refused;
        }
      }
    }
  }
  // Both outcomes have to occur, or the 5040 loads would have exercised only the success path or
  // only the error paths.
  EXPECT_GT(decoded, 0);
  EXPECT_GT(refused, 0);
  EXPECT_EQ(open_descriptors(), descriptors);
}

TEST(PngLoad, FailureKindsReleaseEverything) {
  ScratchDir dir;
  const std::string good = read_bytes(suite_dir() + "/basn6a08.png");
  // Makes sure that the fixed offsets used below, up to byte 89, lie inside the file.
  ASSERT_GT(good.size(), 100u);
  write_bytes(dir.file("text.png"), "This is not an image, whatever its name says.\n");
  write_bytes(dir.file("short.png"), good.substr(0, 5));
  // The signature (8) and the complete IHDR chunk (4 + 4 + 13 + 4) make 33 bytes, so the header
  // itself is valid and the file ends where the next chunk should start.
  write_bytes(dir.file("header_only.png"), good.substr(0, 33));
  write_bytes(dir.file("truncated.png"), good.substr(0, good.size() / 2));
  std::string corrupt = good;
  // XOR with a nonzero constant is certain to change each of these bytes, whatever they were.
  for (std::size_t i = 60; i < 90; ++i) corrupt[i] = static_cast<char>(corrupt[i] ^ 0x5a);
  write_bytes(dir.file("corrupt_data.png"), corrupt);

  const struct {
    std::string path;
    LoadError error;
  } cases[] = {
      {dir.file("missing.png"), LoadError::cannot_open},
      {dir.path(), LoadError::cannot_open},  // a directory opens but cannot be read
      {dir.file("text.png"), LoadError::not_png},
      {dir.file("short.png"), LoadError::not_png},
      {dir.file("header_only.png"), LoadError::libpng},
      {dir.file("truncated.png"), LoadError::libpng},
      {dir.file("corrupt_data.png"), LoadError::libpng},
  };
  const int descriptors = open_descriptors();
  for (const auto &c : cases) {
    for (const Layout &layout : LAYOUTS) {
      const Decoded got = decode(c.path, layout.flags);
      EXPECT_EQ(got.error, c.error) << c.path << " " << layout.name;
      EXPECT_TRUE(got.pixels.empty());
    }
  }
  EXPECT_EQ(open_descriptors(), descriptors);
}

TEST(PngLoad, RefusedAllocationIsReportedAndReleasesEverything) {
  const int descriptors = open_descriptors();
  nb_png::DecodedImage image;
  // Ignores its context, which is why the call below can pass a null one.
  auto refuse = [](void *, std::size_t) -> unsigned char * { return nullptr; };
  EXPECT_EQ(nb_png::load_png((suite_dir() + "/basn2c08.png").c_str(), {true, true, false}, refuse,
                             nullptr, &image),
            LoadError::no_memory);
  EXPECT_EQ(image.pixels, nullptr);
  EXPECT_EQ(open_descriptors(), descriptors);
}

TEST(PngSave, WritesTopRowFirstAndReadsBackIdentically) {
  ScratchDir dir;
  // An odd width whose rows are not a multiple of 4 bytes.
  const std::uint32_t w = 333, h = 7;
  std::vector<std::uint8_t> bottom_up(static_cast<std::size_t>(w) * h * 3);
  // A row is 999 bytes, so i / 999 is the row number. Row 0 starts with 0 and row 1 with 250, so
  // swapped or shifted rows can't compare equal by chance.
  for (std::size_t i = 0; i < bottom_up.size(); ++i) bottom_up[i] = static_cast<std::uint8_t>(i * 31 + i / 999);
  const std::string file = dir.file("shot.png");
  ASSERT_EQ(nb_png::save_png_rgb(file.c_str(), bottom_up.data(), w, h, w * 3), nb_png::SaveError::none);

  const std::string bytes = read_bytes(file);
  ASSERT_GT(bytes.size(), 33u);
  // IHDR data starts at offset 16 with four bytes each of width and height, which puts the bit
  // depth at 24, the colour type at 25 and the interlace method at 28.
  EXPECT_EQ(static_cast<unsigned char>(bytes[24]), 8);  // bit depth
  EXPECT_EQ(static_cast<unsigned char>(bytes[25]), 2);  // RGB
  EXPECT_EQ(static_cast<unsigned char>(bytes[28]), 0);  // not interlaced

  const Decoded back = decode(file, {true, false, false});
  ASSERT_EQ(back.error, LoadError::none);
  EXPECT_EQ(back.pixels, bottom_up);
  // An independent decoder sees the whole image, the buffer's last row first.
  const Reference ref = reference_decode(file, w, h);
  ASSERT_TRUE(ref.ok);
  // With three channels top_down_rgba fills in alpha 255, which is what the reference decoder
  // reports for a file without alpha.
  EXPECT_TRUE(ref.rgba == top_down_rgba(bottom_up, w, h, 3));
}

TEST(PngSave, FailuresCloseTheFile) {
  ScratchDir dir;
  std::vector<std::uint8_t> pixels(8 * 8 * 3, 7);
  const int descriptors = open_descriptors();
  const std::string missing_dir = dir.file("no/such/dir/shot.png");
  EXPECT_EQ(nb_png::save_png_rgb(missing_dir.c_str(), pixels.data(), 8, 8, 24), nb_png::SaveError::cannot_open);
  // A device that takes no bytes: the failure is reported, not lost at close.
  EXPECT_EQ(nb_png::save_png_rgb("/dev/full", pixels.data(), 8, 8, 24), nb_png::SaveError::libpng);
  EXPECT_EQ(open_descriptors(), descriptors);
}

TEST(PngSave, PackedSizes) {
  std::size_t bytes = 0;
  EXPECT_TRUE(nb_png::packed_size(800, 600, 4, &bytes));
  EXPECT_EQ(bytes, 1920000u);
  EXPECT_TRUE(nb_png::packed_size(333, 200, 3, &bytes));
  EXPECT_EQ(bytes, 199800u);
  // Each dimension has to be positive by itself: -1 * -1 * 3 is 3 and would pass a check of the
  // product alone. The Capture tests store this same pair in the screen size globals when they
  // finish.
  EXPECT_FALSE(nb_png::packed_size(-1, -1, 3, &bytes));
  EXPECT_FALSE(nb_png::packed_size(0, 600, 3, &bytes));
}
