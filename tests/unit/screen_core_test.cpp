// The screen, display and event helpers that need no window: mode lists, gamma ramps,
// modifier names, the row flip and the reading of screen settings tables.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "NB_screen.h"
#include "ruby_eval.h"

// Checks the pure helpers of NB_screen.h by calling them with hand-made inputs and comparing whole
// results, so order counts as much as content. The settings test takes a longer path: each Ruby
// expression becomes a table through ruby_error_of, and apply_screen_settings then reads it under
// ruby_raise_of. Two callbacks stand where SDL would be and append to the file-level record, which
// must be emptied before each case.
TEST(ModeSizes, NoListAndAnySizeGiveNothing) {
  EXPECT_TRUE(mode_sizes(nullptr).empty());
  EXPECT_TRUE(mode_sizes(reinterpret_cast<SDL_Rect **>(-1)).empty());
}

TEST(ModeSizes, KeepsSdlOrderAndFullUnsignedRange) {
  // SDL_Rect keeps its width and height in unsigned 16-bit fields, so 65535 must come out as
  // 65535; a detour through a signed 16-bit value would make it -1.
  SDL_Rect big{0, 0, 65535, 1024}, small{0, 0, 640, 480};
  // The list carries no length: the null pointer ends it, as in the lists SDL hands out.
  SDL_Rect *modes[] = {&big, &small, nullptr};
  std::vector<std::pair<int, int>> expected{{65535, 1024}, {640, 480}};
  EXPECT_EQ(mode_sizes(modes), expected);
}

TEST(GammaRamp, ShortRampsAreRefusedWithoutCopying) {
  std::vector<char> bytes(GAMMA_RAMP_BYTES, 1);
  for (std::size_t length : {std::size_t{0}, std::size_t{1}, GAMMA_RAMP_BYTES - 1}) {
    // The filler 7 can't come from the source, where two bytes of 1 make an entry of 257, so even
    // a partial copy would show.
    std::vector<std::uint16_t> ramp(GAMMA_RAMP_ENTRIES, 7);
    EXPECT_FALSE(gamma_ramp_from_bytes(bytes.data(), length, ramp.data())) << length;
    EXPECT_EQ(ramp, std::vector<std::uint16_t>(GAMMA_RAMP_ENTRIES, 7)) << length;
  }
}

TEST(GammaRamp, CopiesTheFirstEntriesInMachineOrderFromAnyAlignment) {
  std::vector<std::uint16_t> levels(GAMMA_RAMP_ENTRIES + 8);
  for (std::size_t i = 0; i < levels.size(); ++i) levels[i] = static_cast<std::uint16_t>(i * 257);
  // One spare byte in front puts the ramp at an odd address, as a substring can.
  std::vector<char> bytes(1 + levels.size() * 2);
  memcpy(bytes.data() + 1, levels.data(), levels.size() * 2);
  // The exact length and one with eight spare entries must both give the same ramp, as anything
  // past GAMMA_RAMP_ENTRIES is ignored.
  for (std::size_t length : {GAMMA_RAMP_BYTES, levels.size() * 2}) {
    std::vector<std::uint16_t> ramp(GAMMA_RAMP_ENTRIES);
    ASSERT_TRUE(gamma_ramp_from_bytes(bytes.data() + 1, length, ramp.data()));
    EXPECT_EQ(ramp, std::vector<std::uint16_t>(levels.begin(), levels.begin() + GAMMA_RAMP_ENTRIES));
  }
}

// Turns the helper's output into strings that compare by content. The helper fills a caller-owned
// array, which needs room for MODIFIER_NAME_COUNT pointers, and returns how many it wrote; entries
// past that count are uninitialised and must not be read.
static std::vector<std::string> names_for(unsigned mask) {
  const char *names[MODIFIER_NAME_COUNT];
  std::size_t count = modifier_names_for(mask, names);
  return std::vector<std::string>(names, names + count);
}

TEST(ModifierNames, FollowTheTableOrder) {
  using Names = std::vector<std::string>;
  struct Case {
    unsigned mask;
    Names names;
  };
  // Names for a single side or lock come before the combined ones, which is why LALT with CAPS
  // gives LALT, CAPS, ALT and not LALT, ALT, CAPS. Either side alone is enough for its combined
  // name.
  const Case cases[] = {
      {KMOD_NONE, {}},
      {KMOD_LSHIFT | KMOD_RSHIFT, {"LSHIFT", "RSHIFT", "SHIFT"}},
      {KMOD_LCTRL, {"LCTRL", "CRTL"}},
      {KMOD_RCTRL, {"RCTRL", "CRTL"}},
      {KMOD_LALT | KMOD_CAPS, {"LALT", "CAPS", "ALT"}},
      {KMOD_RALT, {"RALT", "ALT"}},
      {KMOD_RMETA | KMOD_NUM | KMOD_MODE, {"RMETA", "NUM", "MODE", "META"}},
      {KMOD_LMETA, {"LMETA", "META"}},
      {0xFFFF, {"LSHIFT", "RSHIFT", "LCTRL", "RCTRL", "LALT", "RALT", "LMETA", "RMETA", "NUM",
                "CAPS", "MODE", "CRTL", "SHIFT", "ALT", "META"}},
      // Bits SDL 1.2 does not name (0x000C, 0x0030, 0x8000) name nothing.
      {0x803C, {}},
  };
  for (const Case &c : cases) EXPECT_EQ(names_for(c.mask), c.names) << std::hex << c.mask;
}

TEST(ScanlineWidth, SdlKeepsRowLengthsIn16Bits) {
  // Rows are rounded up to a multiple of 4 bytes before the limit applies: 32766 x 2 is 65532 and
  // fits, while 32767 x 2 is 65534, becomes 65536 and no longer fits in 16 bits. Zero and negative
  // widths are not reported as too wide.
  struct Case {
    int width, bytes_per_pixel;
    bool too_wide;
  } cases[] = {
      {16383, 4, false}, {16384, 4, true}, {32766, 2, false}, {32767, 2, true},
      {21844, 3, false}, {21845, 3, true},  // 65535 bytes, rounded up to 65536
      {0, 4, false},     {-1, 4, false},
  };
  for (const Case &c : cases)
    EXPECT_EQ(screen_scanline_too_wide(c.width, c.bytes_per_pixel), c.too_wide)
        << c.width << " x " << c.bytes_per_pixel;
}

TEST(WindowRow, FlipsToBottomLeftOrigin) {
  EXPECT_EQ(gl_window_y(150, 0), 149);
  EXPECT_EQ(gl_window_y(150, 149), 0);
  // The result is -65386: a row below the window gives a negative y.
  EXPECT_EQ(gl_window_y(150, 65535), 150 - 1 - 65535);  // no clamping outside the window
}

// What apply_screen_settings handed on, recorded instead of reaching SDL.
struct Recorded {
  std::vector<std::pair<SDL_GLattr, int>> attributes;
  std::vector<std::string> captions;
};
// The callbacks are plain function pointers with no context argument, so what they record has to
// live at file level.
static Recorded recorded;
static int record_attribute(SDL_GLattr attribute, int value) {
  recorded.attributes.emplace_back(attribute, value);
  // Zero is what SDL_GL_SetAttribute returns on success.
  return 0;
}
static void record_caption(const char *title, const char *icon) {
  EXPECT_EQ(icon, nullptr);
  // The title is copied into a std::string, so the record doesn't depend on how long the Ruby
  // string lives.
  recorded.captions.emplace_back(title);
}

struct SettingsCase {
  const char *table;  // Ruby expression
  // For a case that raises, these are the attributes handed on before the exception.
  std::vector<std::pair<SDL_GLattr, int>> attributes;
  std::vector<std::string> captions;
  Uint32 flags;        // when no error
  const char *error;   // exception class name, "" for none
};

TEST(ScreenSettings, AreReadWithTheTablesLookupAndTruthTest) {
  const Uint32 windowed = SDL_OPENGL, full = SDL_OPENGL | SDL_FULLSCREEN;
  // Depth, stencil and swap control are handed on in this order, and a setting that is absent is
  // still passed, as 0.
  const auto attrs = [](int depth, int stencil, int swap) {
    return std::vector<std::pair<SDL_GLattr, int>>{
        {SDL_GL_DEPTH_SIZE, depth}, {SDL_GL_STENCIL_SIZE, stencil}, {SDL_GL_SWAP_CONTROL, swap}};
  };
  // Numbers go through Ruby's integer conversion: 24.9 is cut to 24, and 2**40 doesn't fit an int
  // and raises RangeError. For the name, nil means the default title, but false is a value of the
  // wrong type and raises TypeError.
  const SettingsCase cases[] = {
      {"{}", attrs(0, 0, 0), {"Nimbrel"}, windowed, ""},
      {"{depth: 16, stencil: 8, vbl_sync: true, fullscreen: true, name: 'Game'}", attrs(16, 8, 1),
       {"Game"}, full, ""},
      // 0 is true to the scripts; nil and false are not.
      {"{vbl_sync: 0, fullscreen: 0}", attrs(0, 0, 1), {"Nimbrel"}, full, ""},
      {"{depth: nil, stencil: false, vbl_sync: false, fullscreen: nil, name: nil}", attrs(0, 0, 0),
       {"Nimbrel"}, windowed, ""},
      // String keys are not settings.
      {"{'fullscreen' => true, 'depth' => 24, 'name' => 'x'}", attrs(0, 0, 0), {"Nimbrel"}, windowed, ""},
      {"{depth: 24.9, stencil: 1.0}", attrs(24, 1, 0), {"Nimbrel"}, windowed, ""},
      // A table's default answers for missing keys.
      {"Hash.new { |h, k| {depth: 24, name: 'Default'}[k] }", attrs(24, 0, 0), {"Default"}, windowed, ""},
      {"Class.new(Hash).new.merge!(stencil: 4)", attrs(0, 4, 0), {"Nimbrel"}, windowed, ""},
      {"{name: Class.new { def to_str; 'Converted'; end }.new}", attrs(0, 0, 0), {"Converted"}, windowed, ""},
      // A bad value raises at its own step, after the earlier settings were handed on.
      {"{depth: '16'}", {}, {}, 0, "TypeError"},
      {"{depth: 16, stencil: :eight}", {{SDL_GL_DEPTH_SIZE, 16}}, {}, 0, "TypeError"},
      {"{depth: 2**40}", {}, {}, 0, "RangeError"},
      {"{name: false}", attrs(0, 0, 0), {}, 0, "TypeError"},
      {"{name: :title}", attrs(0, 0, 0), {}, 0, "TypeError"},
      {"{name: 12}", attrs(0, 0, 0), {}, 0, "TypeError"},
      {"{name: \"a\\0b\"}", attrs(0, 0, 0), {}, 0, "ArgumentError"},
  };
  const ScreenSetup setup{record_attribute, record_caption};
  for (const SettingsCase &c : cases) {
    SCOPED_TRACE(c.table);
    VALUE table = Qnil;
    ASSERT_EQ(ruby_error_of(c.table, &table), "");
    recorded = Recorded{};
    Uint32 flags = 0;
    // The guard is needed because a Ruby exception leaves by a long jump, which must not cross the
    // test body. When it raises, the assignment never happens, so flags are compared only for
    // cases without an error.
    EXPECT_EQ(ruby_raise_of([&] { flags = apply_screen_settings(table, setup); }), c.error);
    EXPECT_EQ(recorded.attributes, c.attributes);
    EXPECT_EQ(recorded.captions, c.captions);
    if (!*c.error) EXPECT_EQ(flags, c.flags);
  }
}
