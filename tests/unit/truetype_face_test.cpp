// The kit's outline-font core: faces opened from files and from the built-in font, their line
// metrics, glyphs rendered bottom row first with their placement, kerning, refusals, files that
// change after they were opened or are not regular files, and copies.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <future>
#include <numeric>
#include <string>
#include <vector>

#include "font_face.h"

namespace {

std::unique_ptr<truetype::Face> builtin(int size) {
  std::string error;
  auto face = truetype::Face::open_memory(truetype::default_font_data(), truetype::default_font_size(), size, &error);
  EXPECT_TRUE(face) << error;
  return face;
}

int lit(const truetype::Glyph &glyph, int row) {
  return static_cast<int>(std::count_if(glyph.alpha.begin() + row * glyph.width,
                                        glyph.alpha.begin() + (row + 1) * glyph.width, [](unsigned char a) { return a > 128; }));
}

TEST(TrueTypeFace, TheBuiltInFaceScalesItsLinesWithTheSize) {
  ASSERT_GT(truetype::default_font_size(), 100000u);
  for (int size : {12, 24, 64}) {
    auto face = builtin(size);
    ASSERT_TRUE(face);
    const truetype::LineMetrics m = face->metrics();
    EXPECT_NEAR(m.ascender, 0.93 * size, 1.5) << size;
    EXPECT_NEAR(m.descender, 0.24 * size, 1.5) << size;
    EXPECT_GE(m.line_height, m.ascender + m.descender - 1) << size;
  }
}

TEST(TrueTypeFace, GlyphsComeBottomRowFirstWithTheirPlace) {
  auto face = builtin(32);
  truetype::Glyph t, dot, space, g, missing;
  ASSERT_TRUE(face->glyph('T', &t));
  EXPECT_TRUE(t.found);
  ASSERT_EQ(t.alpha.size(), static_cast<size_t>(t.width * t.height));
  // The bar of the T is its top row, stored last; the stem alone is the bottom one.
  EXPECT_GT(lit(t, t.height - 1), 3 * lit(t, 0));
  EXPECT_NEAR(t.top, 23, 2);  // a capital's height above the baseline
  EXPECT_EQ(t.top - t.height, 0);
  ASSERT_TRUE(face->glyph('g', &g));
  EXPECT_LT(g.top - g.height, -4);  // a descender reaches below the baseline
  ASSERT_TRUE(face->glyph('.', &dot));
  EXPECT_LT(dot.top, 6);
  ASSERT_TRUE(face->glyph(' ', &space));
  EXPECT_EQ(space.width * space.height, 0);
  EXPECT_GT(space.advance, 5);
  EXPECT_GT(t.advance, space.advance);
  ASSERT_TRUE(face->glyph(0xFFFF, &missing));  // a non-character: the face's missing glyph
  EXPECT_FALSE(missing.found);
  EXPECT_GT(std::accumulate(missing.alpha.begin(), missing.alpha.end(), 0), 0);
  EXPECT_LT(face->kerning('A', 'V'), 0);
  EXPECT_EQ(face->kerning('l', 'l'), 0);
}

TEST(TrueTypeFace, FilesAndRefusals) {
  std::string error;
  auto face = truetype::Face::open_file("/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf", 20, &error);
  ASSERT_TRUE(face) << error;
  truetype::Glyph a;
  EXPECT_TRUE(face->glyph('a', &a));
  EXPECT_GT(a.width, 5);
  struct Case {
    const char *path;
    int size;
    const char *error;
  };
  const Case cases[] = {
      {"/nonexistent/font.ttf", 20, "cannot be opened (No such file or directory)"},
      {"/etc/hostname", 20, "is not a font FreeType can read"},
      {"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", 0, "size must be 1 to 1024 pixels"},
      {"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", 1025, "size must be 1 to 1024 pixels"},
  };
  for (const Case &c : cases) {
    error.clear();
    EXPECT_FALSE(truetype::Face::open_file(c.path, c.size, &error)) << c.path;
    EXPECT_EQ(error, c.error) << c.path;
  }
  const unsigned char junk[64] = {0, 1, 0, 0};
  EXPECT_FALSE(truetype::Face::open_memory(junk, sizeof junk, 12, &error));
  EXPECT_FALSE(error.empty());
}

const char kDejaVu[] = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// A folder of its own for the files a test makes, removed afterwards.
struct ScratchDir {
  std::filesystem::path path;
  ScratchDir() {
    char pattern[] = "/tmp/nimbrel-font-XXXXXX";
    path = mkdtemp(pattern);
  }
  ~ScratchDir() { std::filesystem::remove_all(path); }
  std::string file(const char *name) const { return (path / name).string(); }
};

// What a face draws and measures for a stretch of characters, to compare two faces by.
std::vector<int> fingerprint(const truetype::Face &face) {
  std::vector<int> seen;
  for (uint32_t c : {0x41u, 0x56u, 0x67u, 0xE9u, 0x263Au, 0x4E2Du, 0xFFFFu}) {
    truetype::Glyph glyph;
    seen.push_back(face.glyph(c, &glyph));
    seen.insert(seen.end(), {glyph.width, glyph.height, glyph.left, glyph.top, glyph.advance, glyph.found});
    seen.push_back(std::accumulate(glyph.alpha.begin(), glyph.alpha.end(), 0));
  }
  seen.push_back(face.kerning('A', 'V'));
  seen.push_back(face.kerning('T', 'o'));
  return seen;
}

// A face opened from a file is read whole: cutting the file short, rewriting it or removing it
// afterwards changes nothing it draws (FreeType mapping the file read past its end: a bus error).
TEST(TrueTypeFace, AFaceDoesNotDependOnItsFileOnceOpened) {
  ScratchDir dir;
  const std::string path = dir.file("font.ttf");
  std::filesystem::copy_file(kDejaVu, path);
  std::string error;
  auto reference = truetype::Face::open_file(kDejaVu, 24, &error);
  ASSERT_TRUE(reference) << error;
  const std::vector<int> expected = fingerprint(*reference);
  struct Change {
    const char *what;
    void (*apply)(const std::string &path);
  };
  const Change changes[] = {
      {"cut short", [](const std::string &p) { ASSERT_EQ(truncate(p.c_str(), 100), 0); }},
      {"rewritten", [](const std::string &p) {
         std::ofstream out(p, std::ios::binary | std::ios::trunc);
         out << std::string(std::filesystem::file_size(kDejaVu), '\x5A');
       }},
      {"emptied", [](const std::string &p) { ASSERT_EQ(truncate(p.c_str(), 0), 0); }},
      {"removed", [](const std::string &p) { std::filesystem::remove(p); }},
  };
  for (const Change &change : changes) {
    SCOPED_TRACE(change.what);
    std::filesystem::remove(path);
    std::filesystem::copy_file(kDejaVu, path);
    auto face = truetype::Face::open_file(path, 24, &error);
    ASSERT_TRUE(face) << error;
    change.apply(path);
    EXPECT_EQ(fingerprint(*face), expected);
  }
}

// Anything but a regular file of a font's size is refused at once, with the reason; a named pipe
// never waits for a writer.
TEST(TrueTypeFace, OnlyRegularFilesAreRead) {
  ScratchDir dir;
  const std::string fifo = dir.file("pipe.ttf"), big = dir.file("big.ttf"), empty = dir.file("empty.ttf");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  std::ofstream(empty.c_str()).close();
  std::ofstream(big.c_str()).close();
  ASSERT_EQ(truncate(big.c_str(), static_cast<off_t>(truetype::Face::kLargestFile) + 1), 0);  // sparse
  const std::string exactly = dir.file("exactly.ttf");
  std::ofstream(exactly.c_str()).close();
  ASSERT_EQ(truncate(exactly.c_str(), static_cast<off_t>(truetype::Face::kLargestFile)), 0);
  struct Case {
    std::string path;
    const char *error;
  };
  const Case cases[] = {
      {fifo, "is a named pipe, not a font file"},
      {dir.path.string(), "is a directory, not a font file"},
      {"/dev/zero", "is a device, not a font file"},
      {"/dev/null", "is a device, not a font file"},
      {big, "is larger than 64 MiB, more than a font file holds"},
      {exactly, "is not a font FreeType can read"},  // read: a font may be that large
      {empty, "is empty, not a font"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.path);
    auto opening = std::async(std::launch::async, [&c] {
      std::string error;
      const bool opened = truetype::Face::open_file(c.path, 12, &error) != nullptr;
      return opened ? std::string("opened") : error;
    });
    if (opening.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
      ADD_FAILURE() << "still opening after 20 s";
      // A writer that comes and goes lets a reader blocked on the pipe see its end.
      close(open(c.path.c_str(), O_WRONLY | O_NONBLOCK));
    }
    EXPECT_EQ(opening.get(), c.error);
  }
}

// A copy is a face of its own on the same bytes: it draws the same, and outlives the original
// and the file.
TEST(TrueTypeFace, CopiesShareTheFontAndOutliveTheOriginal) {
  ScratchDir dir;
  const std::string path = dir.file("font.ttf");
  std::filesystem::copy_file(kDejaVu, path);
  std::string error;
  auto original = truetype::Face::open_file(path, 18, &error);
  ASSERT_TRUE(original) << error;
  const std::vector<int> expected = fingerprint(*original);
  auto copy = original->copy(&error);
  ASSERT_TRUE(copy) << error;
  original.reset();
  std::filesystem::remove(path);
  EXPECT_EQ(fingerprint(*copy), expected);
  EXPECT_EQ(copy->metrics().line_height, builtin(18)->metrics().line_height);
  auto builtin_copy = builtin(30)->copy(&error);
  ASSERT_TRUE(builtin_copy) << error;
  EXPECT_EQ(fingerprint(*builtin_copy), fingerprint(*builtin(30)));
}

}  // namespace
