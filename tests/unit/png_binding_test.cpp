// The NB::Image script functions: registration, records, exact failure messages and what
// they release, and the capture functions before any screen is open.
#include <gtest/gtest.h>

#include <string>

#include "NB.h"
#include "png_support.h"
#include "ruby_eval.h"

using namespace png_test;

namespace {

// A PNG chunk: length, type, data, CRC-32 of type and data.
std::string png_chunk(const char *type, const std::string &data) {
  // Emits the most significant byte first, as PNG requires. The braced list fixes the string at
  // four characters, so zero bytes survive: 13 becomes 00 00 00 0D.
  auto be32 = [](std::uint32_t v) {
    return std::string{char(v >> 24), char(v >> 16), char(v >> 8), char(v)};
  };
  const std::string body = std::string(type, 4) + data;
  // The CRC register starts as all ones and is inverted when it is written out; leaving out either
  // step gives a checksum that PNG readers reject.
  std::uint32_t crc = 0xffffffffu;
  for (unsigned char byte : body) {
    crc ^= byte;
    // One bit per turn, low bit first. 0u - (crc & 1u) is all ones when the low bit is set and
    // zero otherwise, so the polynomial is mixed in without a branch.
    for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
  }
  // The length counts the data alone, while the checksum also covers the type: 13 bytes of IHDR
  // data give a length of 13, not 17.
  return be32(static_cast<std::uint32_t>(data.size())) + body + be32(crc ^ 0xffffffffu);
}

std::string suite(const char *name) { return testdata_dir() + "/png/suite/" + name; }


// Evaluates a snippet that is expected to succeed. An error fails the test but does not stop it,
// so the caller goes on with whatever result holds, which starts as nil.
VALUE eval(const std::string &code) {
  VALUE result = Qnil;
  const std::string error = ruby_error_of(code.c_str(), &result);
  EXPECT_EQ(error, "") << code;
  return result;
}

// Turns any text into a Ruby literal that can be spliced into a snippet. String#dump adds the
// quotes and escapes what would end or alter the literal, so a"b becomes "a\"b". Passing the
// length explicitly keeps embedded null bytes, which one of the failure cases relies on.
std::string quoted(const std::string &text) {
  VALUE s = rb_str_new(text.data(), static_cast<long>(text.size()));
  VALUE literal = rb_funcall(s, rb_intern("dump"), 0);
  return std::string(RSTRING_PTR(literal), RSTRING_LEN(literal));
}

class ImageBinding : public testing::Test {
 protected:
  // Runs once, before the first test of the suite. NB::Image is set up as a plain Struct with the
  // four members the tests read back, and Init_NBimage follows, so the functions are looked up on
  // that class.
  static void SetUpTestSuite() {
    rb_eval_string("module NB; Image = Struct.new(:data, :width, :height, :format); end");
    Init_NBimage();
  }
};

}  // namespace

TEST_F(ImageBinding, RegistersTheNineFunctionsAsModuleFunctions) {
  const struct {
    const char *name;
    int arity;
  } functions[] = {{"load_png_rgba", 1}, {"load_png_rgba_premult", 1}, {"load_png_rgb", 1},
                   {"load_png_lum", 1},  {"load_png_lum_as_alpha", 1}, {"load_png_luma", 1},
                   {"load_png_luma_premult", 1}, {"screen_shot", 1}, {"get_screen", 0}};
  for (const auto &f : functions) {
    // Method lookup raises NameError for an unregistered name, so eval reports a missing function
    // before its arity is compared.
    VALUE arity = eval(std::string("NB::Image.method(:") + f.name + ").arity");
    EXPECT_EQ(NUM2INT(arity), f.arity) << f.name;
    // Module functions are also private instance methods of the class.
    EXPECT_EQ(eval(std::string("NB::Image.private_method_defined?(:") + f.name + ")"), Qtrue) << f.name;
  }
}

// Loaders with the same channel count can differ in format, as load_png_lum and
// load_png_lum_as_alpha do, so the size of the data alone would not tell them apart.
TEST_F(ImageBinding, LoadersReturnImageRecordsWithTheirFormats) {
  const struct {
    const char *function;
    int channels;
    int format;
  } loaders[] = {{"load_png_rgba", 4, 0x1908}, {"load_png_rgba_premult", 4, 0x1908},
                 {"load_png_rgb", 3, 0x1907},  {"load_png_lum", 1, 0x1909},
                 {"load_png_lum_as_alpha", 1, 0x1906}, {"load_png_luma", 2, 0x190A},
                 {"load_png_luma_premult", 2, 0x190A}};
  const std::string file = quoted(suite("basn4a08.png"));
  for (const auto &l : loaders) {
    const std::string call = std::string("NB::Image.") + l.function + "(" + file + ")";
    EXPECT_EQ(eval(call + ".class == NB::Image"), Qtrue) << call;
    // Rows carry no padding: 32 x 32 pixels take 4096 bytes with four channels, 3072 with three
    // and 1024 with one.
    EXPECT_EQ(NUM2LONG(eval(call + ".data.bytesize")), 32L * 32 * l.channels) << call;
    EXPECT_EQ(NUM2INT(eval(call + ".width")), 32);
    EXPECT_EQ(NUM2INT(eval(call + ".height")), 32);
    EXPECT_EQ(NUM2INT(eval(call + ".format")), l.format) << call;
    EXPECT_EQ(eval(call + ".data.encoding == Encoding::BINARY"), Qtrue) << call;
  }
  // The same bytes the core decodes, bottom row first.
  const Decoded core = decode(suite("basn4a08.png"), {false, true, true});
  VALUE data = eval("NB::Image.load_png_luma_premult(" + file + ").data");
  EXPECT_EQ(std::string(RSTRING_PTR(data), RSTRING_LEN(data)),
            std::string(core.pixels.begin(), core.pixels.end()));
}

TEST_F(ImageBinding, FailuresRaiseWithExactMessagesAndReleaseEverything) {
  ScratchDir dir;
  write_bytes(dir.file("notes.png"), "plain text, not an image\n");
  const std::string good = read_bytes(suite("basn2c08.png"));
  // The cut removes the closing 12-byte IEND chunk and the 28 bytes before it but leaves the
  // signature whole, so this file passes for a PNG and fails later, while being read, unlike
  // notes.png.
  write_bytes(dir.file("cut.png"), good.substr(0, good.size() - 40));
  const std::string missing = dir.file("missing.png");
  const std::string text = dir.file("notes.png");
  const std::string cut = dir.file("cut.png");
  const std::string palette = suite("basn3p08.png");

  // Messages are compared whole, including the newline that ends the palette ones. In the last
  // case the text before the null byte names a valid image, so a loader that stopped at the null
  // would succeed instead of raising.
  const struct {
    std::string call;
    std::string raised;
  } cases[] = {
      {"NB::Image.load_png_rgba(" + quoted(missing) + ")", "RuntimeError: \"" + missing + "\" can't be opened."},
      {"NB::Image.load_png_rgb(" + quoted(dir.path()) + ")", "RuntimeError: \"" + dir.path() + "\" can't be opened."},
      {"NB::Image.load_png_lum(" + quoted(text) + ")", "RuntimeError: PNG Error: \"" + text + "\" is not a PNG file."},
      {"NB::Image.load_png_rgba_premult(" + quoted(cut) + ")", "RuntimeError: LibPNG error when loading \"" + cut + "\"."},
      {"NB::Image.load_png_lum(" + quoted(palette) + ")", "RuntimeError: (" + palette + "): paletted PNG to grayscale not supported\n"},
      {"NB::Image.load_png_lum_as_alpha(" + quoted(palette) + ")", "RuntimeError: (" + palette + "): paletted PNG to grayscale not supported\n"},
      {"NB::Image.load_png_luma(" + quoted(palette) + ")", "RuntimeError: (" + palette + "): paletted PNG to grayscale not supported\n"},
      {"NB::Image.load_png_luma_premult(" + quoted(palette) + ")", "RuntimeError: (" + palette + "): paletted PNG to grayscale not supported\n"},
      {"NB::Image.load_png_rgba(5)", "TypeError: no implicit conversion of Integer into String"},
      {"NB::Image.load_png_rgba(nil)", "TypeError: no implicit conversion of nil into String"},
      {"NB::Image.load_png_rgb(" + quoted(suite("basn2c08.png") + std::string(1, '\0') + "x") + ")",
       "ArgumentError: string contains null byte"},
  };
  // Counted after the input files are written and before the first failing call. The comparison
  // after the loop covers all the cases together, so a mismatch does not say which call kept a
  // file open.
  const int descriptors = open_descriptors();
  for (const auto &c : cases) EXPECT_EQ(ruby_raised_by(c.call), c.raised) << c.call;
  EXPECT_EQ(open_descriptors(), descriptors);
}

// A 60-byte file may declare a picture of a million by a million pixels: the result cannot
// be allocated, which must end as the interpreter's NoMemoryError with the file closed.
TEST_F(ImageBinding, ImpossibleSizeRaisesNoMemoryError) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "AddressSanitizer aborts on a terabyte allocation instead of failing it";
#else
  ScratchDir dir;
  // The width and height bytes 00 0F 42 40 are 1,000,000 each, so at four bytes a pixel the result
  // would need 4,000,000,000,000 bytes. The literals are built with explicit lengths because they
  // contain zero bytes, at which a plain C string would end.
  const std::string file = dir.file("huge.png");
  // Signature, header, and the start of an image data chunk: reading stops there, at the
  // allocation.
  write_bytes(file, std::string("\x89PNG\r\n\x1a\n", 8) +
                        png_chunk("IHDR", std::string("\x00\x0f\x42\x40\x00\x0f\x42\x40\x08\x06\x00\x00\x00", 13)) +
                        png_chunk("IDAT", std::string("\x78\x9c\x00\x00\x00\xff\xff", 7)));
  const int descriptors = open_descriptors();
  const std::string raised = ruby_raised_by("NB::Image.load_png_rgba(" + quoted(file) + ")");
  // Searching backwards from position 0 can match only at the start, so this checks the exception
  // class and leaves the wording after it open.
  EXPECT_EQ(raised.rfind("NoMemoryError", 0), 0u) << raised;
  EXPECT_EQ(open_descriptors(), descriptors);
#endif
}

TEST_F(ImageBinding, CaptureBeforeAnyScreenRaises) {
  // A fatal check, because the messages expected below apply only while no screen is open.
  ASSERT_EQ(NB_SCREEN_W, -1);
  ScratchDir dir;
  const std::string file = dir.file("early.png");
  EXPECT_EQ(ruby_raised_by("NB::Image.get_screen"), "RuntimeError: NB::Image.get_screen: no screen is open.");
  EXPECT_EQ(ruby_raised_by("NB::Image.screen_shot(" + quoted(file) + ")"),
            "RuntimeError: NB::Image.screen_shot: no screen is open.");
  // The raise has to come before any image data reaches the requested path.
  EXPECT_TRUE(read_bytes(file).empty());
}
