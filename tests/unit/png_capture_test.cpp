// Screen capture on a real OpenGL window (Xvfb): NB::Image.get_screen and screen_shot against
// what was drawn, odd widths under any pack state, and the failure paths.
#include <gtest/gtest.h>

#include <SDL/SDL.h>
#include <GL/gl.h>
#include <dlfcn.h>
#include <link.h>

#include <string>
#include <vector>

#include "NB.h"
#include "png_support.h"
#include "ruby_eval.h"

using namespace png_test;

namespace {


std::string quoted(const std::string &text) {
  VALUE literal = rb_funcall(rb_str_new(text.data(), static_cast<long>(text.size())), rb_intern("dump"), 0);
  return std::string(RSTRING_PTR(literal), RSTRING_LEN(literal));
}

std::vector<std::uint8_t> get_screen() {
  VALUE result = Qnil;
  EXPECT_EQ(ruby_error_of("NB::Image.get_screen", &result), "");
  if (!RB_TYPE_P(result, T_STRING)) return {};
  return std::vector<std::uint8_t>(RSTRING_PTR(result), RSTRING_PTR(result) + RSTRING_LEN(result));
}

void screen_shot(const std::string &file) {
  EXPECT_EQ(ruby_raised_by("NB::Image.screen_shot(" + quoted(file) + ")"), "") << file;
}

std::vector<std::uint8_t> rgb_of(const std::vector<std::uint8_t> &rgba) {
  std::vector<std::uint8_t> rgb;
  for (std::size_t i = 0; i + 3 < rgba.size(); i += 4) rgb.insert(rgb.end(), &rgba[i], &rgba[i] + 3);
  return rgb;
}

void fill(int x, int y, int w, int h, float r, float g, float b) {
  glEnable(GL_SCISSOR_TEST);
  glScissor(x, y, w, h);
  glClearColor(r, g, b, 1.0f);
  glClear(GL_COLOR_BUFFER_BIT);
  glDisable(GL_SCISSOR_TEST);
}

class Capture : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
    rb_eval_string("module NB; Image = Struct.new(:data, :width, :height, :format); end");
    Init_NBimage();
  }
  // SDL stays up until the process ends: shutting it down unloads the GL driver, whose
  // per-process allocations the leak checker could then no longer attribute to it.
  static void TearDownTestSuite() { NB_SCREEN_W = NB_SCREEN_H = -1; }

  static void open_screen(int w, int h) {
    ASSERT_NE(SDL_SetVideoMode(w, h, 0, SDL_OPENGL), nullptr) << SDL_GetError();
    NB_SCREEN_W = w;
    NB_SCREEN_H = h;
    glViewport(0, 0, w, h);
  }

  // Checks one RGBA pixel of a bottom-up get_screen result.
  static void expect_pixel(const std::vector<std::uint8_t> &rgba, int w, int x, int y,
                           std::vector<int> want) {
    const std::size_t at = (static_cast<std::size_t>(y) * w + x) * 4;
    ASSERT_LT(at + 3, rgba.size());
    EXPECT_EQ((std::vector<int>{rgba[at], rgba[at + 1], rgba[at + 2], rgba[at + 3]}), want)
        << "pixel " << x << ", " << y;
  }
};

}  // namespace

TEST_F(Capture, ScreenShotAndGetScreenShowWhatWasDrawn) {
  open_screen(800, 600);
  fill(0, 0, 800, 600, 0.2f, 0.4f, 0.6f);
  fill(0, 0, 100, 50, 1, 0, 0);    // bottom left: red
  fill(0, 550, 100, 50, 0, 1, 0);  // top left: green
  fill(700, 300, 100, 20, 1, 1, 0);

  const std::vector<std::uint8_t> screen = get_screen();
  ASSERT_EQ(screen.size(), 1920000u);
  expect_pixel(screen, 800, 0, 0, {255, 0, 0, 255});  // the first bytes are the bottom row
  expect_pixel(screen, 800, 99, 49, {255, 0, 0, 255});
  expect_pixel(screen, 800, 100, 0, {51, 102, 153, 255});
  expect_pixel(screen, 800, 0, 599, {0, 255, 0, 255});
  expect_pixel(screen, 800, 799, 310, {255, 255, 0, 255});
  for (std::size_t i = 3; i < screen.size(); i += 4) ASSERT_EQ(screen[i], 255) << i;

  ScratchDir dir;
  const std::string file = dir.file("shot.png");
  screen_shot(file);
  const std::string bytes = read_bytes(file);
  ASSERT_GT(bytes.size(), 33u);
  EXPECT_EQ(bytes.substr(16, 13), std::string("\x00\x00\x03\x20\x00\x00\x02\x58\x08\x02\x00\x00\x00", 13));
  const Decoded back = decode(file, {true, false, false});
  ASSERT_EQ(back.error, nb_png::LoadError::none);
  EXPECT_EQ(back.pixels, rgb_of(screen));
  // An independent decoder sees the whole screen, its top row first.
  const Reference ref = reference_decode(file, 800, 600);
  ASSERT_TRUE(ref.ok);
  EXPECT_TRUE(ref.rgba == top_down_rgba(screen, 800, 600, 4));
  EXPECT_EQ((std::vector<int>{ref.rgba[0], ref.rgba[1], ref.rgba[2]}), (std::vector<int>{0, 255, 0}));
}

// 333 × 3 bytes is not a multiple of any pack alignment but 1; whatever pack state the
// scripts left behind, the rows stay whole and the buffers are never overrun.
TEST_F(Capture, OddWidthUnderAnyPackStateNeitherShearsNorOverruns) {
  open_screen(333, 200);
  const struct {
    GLenum name;
    GLint value;
  } script_state[] = {{GL_PACK_ALIGNMENT, 8}, {GL_PACK_ROW_LENGTH, 500}, {GL_PACK_SKIP_PIXELS, 3},
                      {GL_PACK_SKIP_ROWS, 2}};
  for (const auto &s : script_state) glPixelStorei(s.name, s.value);

  fill(0, 0, 333, 200, 0, 0, 0);
  fill(332, 0, 1, 200, 1, 1, 1);  // the rightmost column white
  fill(0, 199, 333, 1, 0, 0, 1);  // the top row blue
  const std::vector<std::uint8_t> screen = get_screen();
  ASSERT_EQ(screen.size(), 333u * 200 * 4);
  for (int y = 0; y < 199; ++y) {
    expect_pixel(screen, 333, 332, y, {255, 255, 255, 255});
    expect_pixel(screen, 333, 331, y, {0, 0, 0, 255});
  }
  expect_pixel(screen, 333, 0, 199, {0, 0, 255, 255});

  ScratchDir dir;
  const std::string file = dir.file("odd.png");
  screen_shot(file);
  const Decoded back = decode(file, {true, false, false});
  ASSERT_EQ(back.error, nb_png::LoadError::none);
  EXPECT_EQ(back.width, 333u);
  EXPECT_EQ(back.pixels, rgb_of(screen));
  const Reference ref = reference_decode(file, 333, 200);
  ASSERT_TRUE(ref.ok);
  EXPECT_TRUE(ref.rgba == top_down_rgba(screen, 333, 200, 4));

  for (const auto &s : script_state) {
    GLint value = 0;
    glGetIntegerv(s.name, &value);
    EXPECT_EQ(value, s.value) << "pack state " << s.name << " not restored";
    glPixelStorei(s.name, s.name == GL_PACK_ALIGNMENT ? 4 : 0);
  }
}

TEST_F(Capture, FailuresLeaveNothingBehind) {
  open_screen(64, 48);
  fill(0, 0, 64, 48, 1, 0, 0);
  ScratchDir dir;
  const std::string missing = dir.file("no/such/dir/shot.png");
  const int descriptors = open_descriptors();
  EXPECT_EQ(ruby_raised_by("NB::Image.screen_shot(" + quoted(missing) + ")"),
            "RuntimeError: \"" + missing + "\" could not be opened for writing.");
  EXPECT_EQ(ruby_raised_by("NB::Image.screen_shot(:shot)"), "TypeError: no implicit conversion of Symbol into String");
  EXPECT_EQ(ruby_raised_by("NB::Image.screen_shot(nil)"), "TypeError: no implicit conversion of nil into String");
  EXPECT_EQ(ruby_raised_by("NB::Image.screen_shot('/dev/full')"), "RuntimeError: LibPNG error when saving \"/dev/full\".");
  EXPECT_EQ(open_descriptors(), descriptors);
  EXPECT_TRUE(png_files_in(dir.path()).empty());
}

TEST_F(Capture, CapturingTwiceToOneNameReplacesTheFile) {
  open_screen(64, 48);
  ScratchDir dir;
  const std::string file = dir.file("again.png");
  fill(0, 0, 64, 48, 1, 0, 0);
  screen_shot(file);
  fill(0, 0, 64, 48, 0, 0, 1);
  screen_shot(file);
  const Decoded back = decode(file, {true, false, false});
  ASSERT_EQ(back.error, nb_png::LoadError::none);
  ASSERT_EQ(back.pixels.size(), 64u * 48 * 3);
  for (std::size_t i = 0; i < back.pixels.size(); i += 3)
    ASSERT_EQ((std::vector<int>{back.pixels[i], back.pixels[i + 1], back.pixels[i + 2]}), (std::vector<int>{0, 0, 255}));
}

// Once the video system is shut down (as NB.exit does) the size globals may still hold the
// last screen's size, but there is no picture to read.
TEST_F(Capture, AfterTheScreenIsReleasedCaptureRaises) {
  open_screen(64, 48);
  // Keep every loaded library loaded: the GL driver's per-process allocations must stay
  // attributable to it when the leak checker looks at exit.
  dl_iterate_phdr(
      [](dl_phdr_info *info, std::size_t, void *) {
        if (info->dlpi_name && *info->dlpi_name) dlopen(info->dlpi_name, RTLD_NOW | RTLD_NOLOAD);
        return 0;
      },
      nullptr);
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
  ScratchDir dir;
  const std::string file = dir.file("late.png");
  EXPECT_EQ(ruby_raised_by("NB::Image.get_screen"), "RuntimeError: NB::Image.get_screen: no screen is open.");
  EXPECT_EQ(ruby_raised_by("NB::Image.screen_shot(" + quoted(file) + ")"),
            "RuntimeError: NB::Image.screen_shot: no screen is open.");
  EXPECT_TRUE(png_files_in(dir.path()).empty());
}
