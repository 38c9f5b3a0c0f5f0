// The GL binding's shared conversions, driven with values made by the embedded interpreter.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "rbogl.h"
#include "ruby_eval.h"

namespace {

// An exception raised by the code itself is not caught here, so the table inputs must evaluate
// cleanly; only the conversion under test runs inside ruby_raise_of.
VALUE eval(const char *code) { return rb_eval_string(code); }

// ---------------------------------------------------------------------------------------
// ary2cint / ary2cflt / ary2cdbl: count rule, array view, per-element conversion, and that
// entries past the count stay as they were.

struct ArrayCase {
  char kind;           // 'i', 'f' or 'd'
  const char *input;   // Ruby expression
  // A positive value caps the number of entries converted: 5 elements with a limit of 4 give 4.
  // Zero and negative values mean no limit, so 3 elements with -5 give 3.
  int maxlen;
  int count;           // expected return (when no error)
  // Also checked when an error is expected, which pins down how far the conversion got before it
  // raised.
  std::vector<double> written;  // expected cary[0..]; the rest must keep the sentinel
  const char *error;   // expected exception class, or nullptr
};

// The value is exact as GLint, GLfloat and GLdouble, and no array case expects it as a converted
// entry, so an untouched slot cannot be mistaken for a written one.
constexpr double kSentinel = 99;

// Integers truncate toward zero (2.9 gives 2, -2.9 gives -2) and must fit a signed 32-bit int:
// 2**31 - 1 passes, while 2**31 and 0xFFFFFFFF raise. A scalar counts as a one-element array, nil
// as an empty one, and a range is expanded. The float case expects 0.1f widened to double, since
// 0.1 itself does not survive the narrowing.
const ArrayCase kArrayCases[] = {
    {'f', "[1, 2.5]", 4, 2, {1, 2.5}, nullptr},
    {'d', "[1, 2, 3, 4, 5]", 4, 4, {1, 2, 3, 4}, nullptr},
    {'i', "[1, 2, 3]", 0, 3, {1, 2, 3}, nullptr},
    {'i', "[1, 2, 3]", -5, 3, {1, 2, 3}, nullptr},
    {'i', "7", 4, 1, {7}, nullptr},
    {'i', "nil", 4, 0, {}, nullptr},
    {'d', "(1..3)", 0, 3, {1, 2, 3}, nullptr},
    {'i', "[2.9, -2.9]", 2, 2, {2, -2}, nullptr},
    {'i', "[-1, 2**31 - 1, -2**31]", 0, 3, {-1, 2147483647.0, -2147483648.0}, nullptr},
    {'f', "[0.1]", 1, 1, {static_cast<double>(0.1f)}, nullptr},
    {'d', "[0.1, 2**70]", 2, 2, {0.1, std::ldexp(1.0, 70)}, nullptr},
    {'i', "[\"a\"]", 1, 0, {}, "TypeError"},
    {'i', "[2**31]", 1, 0, {}, "RangeError"},
    {'i', "[0xFFFFFFFF]", 1, 0, {}, "RangeError"},
    {'i', "[2**70]", 1, 0, {}, "RangeError"},
    {'f', "[nil]", 1, 0, {}, "TypeError"},
    {'f', "[\"1.0\"]", 1, 0, {}, "TypeError"},
    {'d', "[true]", 1, 0, {}, "TypeError"},
    // A failure in the middle leaves the entries before it written.
    {'i', "[1, 2, :x, 4]", 4, 0, {1, 2}, "TypeError"},
};

TEST(GLArrayConversion, CountRuleViewAndElementConversion) {
  for (const ArrayCase &c : kArrayCases) {
    SCOPED_TRACE(std::string(1, c.kind) + " " + c.input);
    VALUE input = eval(c.input);
    // Eight slots leave room behind the longest result for the sentinel check. A case without a
    // limit must therefore have at most 8 elements, or the conversion would write past these
    // arrays.
    GLint ints[8];
    GLfloat floats[8];
    GLdouble doubles[8];
    for (int i = 0; i < 8; ++i) ints[i] = floats[i] = doubles[i] = kSentinel;
    // No case expects -100, so a conversion that never assigned its count is noticed.
    int count = -100;
    std::string error = ruby_raise_of([&] {
      if (c.kind == 'i') count = ary2cint(input, ints, c.maxlen);
      if (c.kind == 'f') count = ary2cflt(input, floats, c.maxlen);
      if (c.kind == 'd') count = ary2cdbl(input, doubles, c.maxlen);
    });
    // An empty class name stands for a call that did not raise.
    EXPECT_EQ(error, c.error ? c.error : "");
    if (!c.error) EXPECT_EQ(count, c.count);
    // This runs after errors too. For [1, 2, :x, 4] slots 0 and 1 must hold 1 and 2, and slots 2
    // to 7 must still hold the sentinel.
    for (size_t i = 0; i < 8; ++i) {
      double expected = i < c.written.size() ? c.written[i] : kSentinel;
      double actual = c.kind == 'i' ? ints[i] : c.kind == 'f' ? floats[i] : doubles[i];
      if (c.kind == 'f') EXPECT_EQ(static_cast<float>(actual), static_cast<float>(expected)) << i;
      else EXPECT_EQ(actual, expected) << i;
    }
  }
}

// ---------------------------------------------------------------------------------------
// Scalar conversions by OpenGL type: low bits for short and byte types, -1 as all bits,
// interpreter exceptions for values that are not numbers or do not fit.

struct ScalarCase {
  // One of the names convert_scalar compares against.
  const char *type;
  const char *input;
  // A double holds every signed and unsigned 32-bit value exactly, so one field serves all the
  // types. It is ignored when an error is expected.
  double expected;
  const char *error;
};

// The 16-bit and 8-bit types keep the low bits: 65537 is 0x10001 and gives 1 as ushort, 32768
// gives -32768 as short, and 257 gives 1 as boolean. The 32-bit types check the range instead. For
// uint that range is the signed one: -1 is accepted and becomes 4294967295, while 0xFFFFFFFF
// raises RangeError. Strings, nil and true or false are never coerced to numbers.
const ScalarCase kScalarCases[] = {
    {"int", "5", 5, nullptr},
    {"int", "-2.9", -2, nullptr},
    {"int", "2**31 - 1", 2147483647.0, nullptr},
    {"int", "2**31", 0, "RangeError"},
    {"int", "-2**31 - 1", 0, "RangeError"},
    {"int", "2**64", 0, "RangeError"},
    {"int", "nil", 0, "TypeError"},
    {"int", "\"1\"", 0, "TypeError"},
    {"int", "true", 0, "TypeError"},
    {"uint", "-1", 4294967295.0, nullptr},
    {"uint", "0xFFFFFFFF", 0, "RangeError"},
    {"ushort", "65537", 1, nullptr},
    {"short", "65535", -1, nullptr},
    {"short", "32768", -32768, nullptr},
    {"ubyte", "256", 0, nullptr},
    {"ubyte", "-1", 255, nullptr},
    {"byte", "255", -1, nullptr},
    {"boolean", "257", 1, nullptr},
    {"boolean", "false", 0, "TypeError"},
    {"float", "1", 1, nullptr},
    {"float", "0.1", static_cast<double>(0.1f), nullptr},
    {"float", "nil", 0, "TypeError"},
    {"float", "\"0.5\"", 0, "TypeError"},
    {"double", "1e300", 1e300, nullptr},
    {"double", "2**62", std::ldexp(1.0, 62), nullptr},
    {"double", "false", 0, "TypeError"},
    {"double", "-2.75", -2.75, nullptr},
    {"double", "0.0", 0.0, nullptr},
    {"double", "1.0 / 3", 1.0 / 3, nullptr},
    {"double", "1e-300", 1e-300, nullptr},
    {"double", "-1e200", -1e200, nullptr},
    {"double", "Float::INFINITY", HUGE_VAL, nullptr},
    {"double", "2r", 2, nullptr},
};

// A name not listed falls through to the double conversion, so a new type needs its own line here
// before cases can use it.
double convert_scalar(const std::string &type, VALUE v) {
  if (type == "int") return num2glint(v);
  if (type == "uint") return num2gluint(v);
  if (type == "short") return num2glshort(v);
  if (type == "ushort") return num2glushort(v);
  if (type == "byte") return num2glbyte(v);
  if (type == "ubyte") return num2glubyte(v);
  if (type == "boolean") return num2glboolean(v);
  if (type == "float") return num2glfloat(v);
  return num2gldouble(v);
}

TEST(GLScalarConversion, ByParameterType) {
  for (const ScalarCase &c : kScalarCases) {
    SCOPED_TRACE(std::string(c.type) + " " + c.input);
    VALUE input = eval(c.input);
    // A raise leaves this value in place, and no case expects it as a result.
    double result = -12345;
    std::string error = ruby_raise_of([&] { result = convert_scalar(c.type, input); });
    EXPECT_EQ(error, c.error ? c.error : "");
    if (!c.error) EXPECT_EQ(result, c.expected);
  }
}

// Floats are decoded in place when they are immediates: the result must be the interpreter's
// own, bit for bit, across the whole range of exponents and signs.
TEST(GLScalarConversion, FloatDecodingMatchesTheInterpreter) {
  // The fixed seed makes each run test the same values. Exponents from -1100 to 1100 go past both
  // ends of the double range, so the random part also yields subnormals, zeros and infinities. The
  // powers around 2**255 and 2**-255 lie at the edges of the range that 64-bit CRuby stores as
  // immediates, where decoding switches between the immediate and the heap object.
  VALUE floats = rb_eval_string(R"(
    r = Random.new(7)
    Array.new(20000) { (r.rand - 0.5) * 2.0 ** r.rand(-1100..1100) } +
      [0.0, -0.0, 1.0, -1.0, Float::MAX, -Float::MAX, Float::MIN, 2.0 ** -1074, Float::EPSILON,
       2.0 ** 255, 2.0 ** 256, 2.0 ** -255, 2.0 ** -256, 1.7272337110188889e-77, 1.1579208923731620e+77])");
  for (long i = 0; i < RARRAY_LEN(floats); ++i) {
    VALUE v = rb_ary_entry(floats, i);
    // The two results are compared as bytes rather than with ==, which would treat 0.0 and -0.0 as
    // equal.
    double expected = rb_num2dbl(v), actual = num2gldouble(v);
    ASSERT_EQ(memcmp(&expected, &actual, sizeof expected), 0) << expected << " decoded as " << actual;
    ASSERT_EQ(num2glfloat(v), static_cast<float>(expected));
  }
  // The collector finds local references by scanning the stack. Without this the compiler could
  // drop the array pointer early, and the array could be freed while its elements are still being
  // read.
  RB_GC_GUARD(floats);
}

// ---------------------------------------------------------------------------------------
// mary2ary: depth-first leaves, unconverted; recursive arrays raise instead of looping.

struct FlattenCase {
  const char *input;
  // The text "ArgumentError" switches the test to its error branch; anything else is compared with
  // the inspected output.
  const char *expected;  // inspect of the output array, or the exception class
};

// Empty arrays contribute nothing, and nil disappears at the top level but stays as a leaf inside
// an array. In [s, [s, s]] the array s is visited three times and gives three 1s, so having met an
// array before is no reason to raise; only meeting it again inside itself is. In the last case the
// loop is indirect: a holds [b], and b holds a.
const FlattenCase kFlattenCases[] = {
    {"[[1, 2], [3, [4]]]", "[1, 2, 3, 4]"},
    {"5", "[5]"},
    {"[[0.5, nil]]", "[0.5, nil]"},
    {"nil", "[]"},
    {"[[], [[]], 1]", "[1]"},
    {"(1..3)", "[1, 2, 3]"},
    {"Class.new(Array).new([1, [2, Class.new(Array).new([3])]])", "[1, 2, 3]"},
    // The same array twice is shared, not recursive.
    {"s = [1]; [s, [s, s]]", "[1, 1, 1]"},
    // Nesting far deeper than the C stack would allow for a recursive walk.
    {"x = [7]; 200_000.times { x = [x] }; x", "[7]"},
    {"a = [1]; a << a; a", "ArgumentError"},
    {"a = [1]; a << a; [0, [a]]", "ArgumentError"},
    {"a = [1]; b = [2, a]; a << [b]; a", "ArgumentError"},
};

TEST(GLFlatten, LeavesInOrderAndRecursiveArraysRaise) {
  for (const FlattenCase &c : kFlattenCases) {
    SCOPED_TRACE(c.input);
    VALUE input = eval(c.input);
    // A fresh array for each case, because mary2ary appends to its output.
    VALUE out = rb_ary_new();
    std::string message;
    std::string error = ruby_raise_of([&] { mary2ary(input, out); }, &message);
    if (std::string(c.expected) == "ArgumentError") {
      EXPECT_EQ(error, "ArgumentError");
      EXPECT_EQ(message, "tried to flatten recursive array");
    } else {
      EXPECT_EQ(error, "");
      // Inspecting the output shows that leaves are not converted: 0.5 and nil must appear as they
      // were given.
      VALUE text = rb_inspect(out);
      EXPECT_EQ(std::string(RSTRING_PTR(text), RSTRING_LEN(text)), c.expected);
    }
    // Keeps the nested input reachable while it is walked and the output is built, although C++ no
    // longer uses the variable.
    RB_GC_GUARD(input);
  }
}

TEST(GLFlatten, AppendsToWhatTheOutputHeldAndRefusesToReadItself) {
  VALUE out = eval("[:kept]");
  // Called outside ruby_raise_of, so this input must not raise.
  mary2ary(eval("[[1], 2]"), out);
  VALUE text = rb_inspect(out);
  EXPECT_EQ(std::string(RSTRING_PTR(text)), "[:kept, 1, 2]");
  // Appending to an array that is being read would never end.
  EXPECT_EQ(ruby_raise_of([&] { mary2ary(out, out); }), "ArgumentError");
  // Here the output is reached as the second element of [1, out], so the refusal has to cover
  // nested arrays as well as the input itself.
  VALUE holder = rb_ary_new_from_args(2, INT2FIX(1), out);
  EXPECT_EQ(ruby_raise_of([&] { mary2ary(holder, out); }), "ArgumentError");
  RB_GC_GUARD(holder);
}

// ---------------------------------------------------------------------------------------
// ary2cmat4x4: nested columns or flat values, zeros for what is missing.

struct MatrixCase {
  const char *input;
  // Four columns of four: entry r of column c is at index c * 4 + r.
  std::vector<double> expected;  // 16 values; empty when an error is expected
  const char *error;
};

std::vector<double> iota16() {
  std::vector<double> v;
  for (int i = 1; i <= 16; ++i) v.push_back(i);
  return v;
}

// In [[1, 2], [3]] the 3 opens the second column and lands at index 4, with zeros filling the rest
// of both columns. Extra values are dropped: the fifth entry of a column, the fifth column, and
// flat values after the sixteenth. [1, [2]] starts with a scalar, so it is read as flat, and the
// nested [2] is then not a number and raises TypeError.
const MatrixCase kMatrixCases[] = {
    {"[[1, 2], [3]]", {1, 2, 0, 0, 3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, nullptr},
    {"(1..16).to_a", iota16(), nullptr},
    {"(1..20).to_a", iota16(), nullptr},
    {"[]", std::vector<double>(16, 0.0), nullptr},
    {"nil", std::vector<double>(16, 0.0), nullptr},
    {"3", {3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, nullptr},
    {"[[1, 2, 3, 4, 5], [6], [7], [8], [9]]", {1, 2, 3, 4, 6, 0, 0, 0, 7, 0, 0, 0, 8, 0, 0, 0}, nullptr},
    // Only the first element picks the nested form; a later scalar is a one-value column.
    {"[[1], 2.5]", {1, 0, 0, 0, 2.5, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, nullptr},
    {"[[1, 0, 0, 0], [0, 1, 0, 0], [0, 0, 1, 0], [5, 6, 7, 1]]",
     {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 5, 6, 7, 1}, nullptr},
    {"[1, [2]]", {}, "TypeError"},
    {"[[1, :x]]", {}, "TypeError"},
};

TEST(GLMatrix, NestedAndFlatForms) {
  for (const MatrixCase &c : kMatrixCases) {
    SCOPED_TRACE(c.input);
    VALUE input = eval(c.input);
    GLdouble m[16];
    // Filling with the sentinel means the expected zeros must be written by ary2cmat4x4 and cannot
    // be left over from before.
    for (double &x : m) x = kSentinel;
    std::string error = ruby_raise_of([&] { ary2cmat4x4(input, m); });
    EXPECT_EQ(error, c.error ? c.error : "");
    // The error cases have an empty expected vector, so it must not be indexed for them.
    if (!c.error)
      for (int i = 0; i < 16; ++i) EXPECT_EQ(m[i], c.expected[i]) << i;
  }
}

// ---------------------------------------------------------------------------------------
// Size tables and the pixel block size built on them.

TEST(GLSizeTables, FormatsAndTypes) {
  // The plain numbers 1 to 4 count as formats with that many components. Everything without an
  // entry gives -1, including 0, 5 and the two BGR orders.
  const struct { GLenum format; int size; } formats[] = {
      {1, 1}, {2, 2}, {3, 3}, {4, 4}, {0, -1}, {5, -1},
      {GL_COLOR_INDEX, 1}, {GL_STENCIL_INDEX, 1}, {GL_DEPTH_COMPONENT, 1}, {GL_RED, 1},
      {GL_GREEN, 1}, {GL_BLUE, 1}, {GL_ALPHA, 1}, {GL_RGB, 3}, {GL_RGBA, 4}, {GL_LUMINANCE, 1},
      {GL_LUMINANCE_ALPHA, 2}, {0x80E1 /* BGRA */, -1}, {0x80E0 /* BGR */, -1}};
  for (auto f : formats) EXPECT_EQ(glformat_size(f.format), f.size) << std::hex << f.format;
  // Sizes are in bits, not bytes, because a GL_BITMAP pixel takes a single bit.
  const struct { GLenum type; int bits; } types[] = {
      {GL_BYTE, 8}, {GL_UNSIGNED_BYTE, 8}, {GL_SHORT, 16}, {GL_UNSIGNED_SHORT, 16}, {GL_INT, 32},
      {GL_UNSIGNED_INT, 32}, {GL_FLOAT, 32}, {GL_BITMAP, 1}, {GL_DOUBLE, -1}, {GL_2_BYTES, -1},
      {GL_3_BYTES, -1}, {GL_4_BYTES, -1}, {0x8033 /* UNSIGNED_SHORT_4_4_4_4 */, -1}, {0, -1}};
  for (auto t : types) EXPECT_EQ(gltype_size(t.type), t.bits) << std::hex << t.type;
}

struct PixelSizeCase {
  // Wide enough on 64-bit Linux and macOS for the 1L << 30 sides, whose product with 16 bytes per
  // pixel is 2**64 and must be caught as overflow.
  long width, height;
  GLenum format, type;
  GLPixelStore store;
  // Bytes needed, 0 for an empty image, or -1 when the combination is refused.
  long expected;
};

// With a row length of 0 the rows are as long as the image is wide. A row length of 5 makes
// 2-pixel RGBA byte rows start 20 bytes apart.
GLPixelStore store(int alignment, int row_length = 0, int skip_rows = 0, int skip_pixels = 0) {
  GLPixelStore s;
  s.alignment = alignment;
  s.row_length = row_length;
  s.skip_rows = skip_rows;
  s.skip_pixels = skip_pixels;
  return s;
}

// Each row but the last is padded to the alignment; the last counts only up to its final pixel, so
// three 15-byte rows at alignment 8 need 16 + 16 + 15. Skips come on top: with one row and one
// pixel skipped, 2x2 RGBA bytes need 8 for the skipped row, 8 for the first row, 4 for the skipped
// pixel and 8 for the last row. A bitmap 8 pixels wide with one skipped spans 9 bits, hence 2
// bytes. An alignment of 3 is refused.
const PixelSizeCase kPixelSizeCases[] = {
    {2, 2, GL_RGBA, GL_UNSIGNED_BYTE, store(4), 16},
    {2, 2, GL_RGBA, GL_FLOAT, store(4), 64},
    {3, 2, GL_RGB, GL_UNSIGNED_BYTE, store(4), 12 + 9},  // rows of 9 bytes padded to 12
    {3, 2, GL_RGB, GL_UNSIGNED_BYTE, store(1), 18},
    {5, 3, GL_RGB, GL_UNSIGNED_BYTE, store(8), 2 * 16 + 15},
    {3, 3, GL_LUMINANCE, GL_UNSIGNED_SHORT, store(8), 2 * 8 + 6},
    {3, 2, GL_RGB, GL_FLOAT, store(2), 2 * 36},  // components wider than the alignment
    {3, 2, GL_RGB, GL_FLOAT, store(8), 40 + 36},
    {2, 2, GL_RGBA, GL_UNSIGNED_BYTE, store(4, 5), 20 + 8},
    {2, 2, GL_RGBA, GL_UNSIGNED_BYTE, store(4, 0, 1, 1), 8 + 8 + 4 + 8},
    // Bitmaps: one bit per pixel, rows rounded up to bytes, then to the alignment.
    {32, 32, GL_COLOR_INDEX, GL_BITMAP, store(4), 128},
    {10, 2, GL_COLOR_INDEX, GL_BITMAP, store(1), 4},
    {10, 2, GL_COLOR_INDEX, GL_BITMAP, store(4), 4 + 2},
    {1, 1, GL_COLOR_INDEX, GL_BITMAP, store(1), 1},
    {8, 1, GL_COLOR_INDEX, GL_BITMAP, store(1, 0, 0, 1), 2},
    {0, 5, GL_RGBA, GL_UNSIGNED_BYTE, store(4), 0},
    {5, 0, GL_RGBA, GL_UNSIGNED_BYTE, store(4), 0},
    {-1, 1, GL_RGBA, GL_UNSIGNED_BYTE, store(4), -1},
    {1, 1, 0x80E1, GL_UNSIGNED_BYTE, store(4), -1},
    {1, 1, GL_RGBA, GL_DOUBLE, store(4), -1},
    {1, 1, GL_RGBA, GL_UNSIGNED_BYTE, store(3), -1},
    {1L << 30, 1L << 30, GL_RGBA, GL_FLOAT, store(4), -1},
    {1L << 20, 1L << 20, GL_RGBA, GL_UNSIGNED_BYTE, store(4), -1},  // beyond a String's reach
};

TEST(GLPixelDataSize, PaddedRowsSkipsAndBitmaps) {
  for (const PixelSizeCase &c : kPixelSizeCases) {
    SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << " format 0x" << std::hex
                                    << c.format << " type 0x" << c.type << std::dec
                                    << " alignment " << c.store.alignment);
    EXPECT_EQ(gl_pixel_data_size(c.width, c.height, c.format, c.type, c.store), c.expected);
  }
}

TEST(GLBuffer, StringOfTheRequestedSize) {
  VALUE empty = allocate_buffer_with_string(0);
  ASSERT_TRUE(RB_TYPE_P(empty, T_STRING));
  EXPECT_EQ(RSTRING_LEN(empty), 0);
  VALUE twelve = allocate_buffer_with_string(12);
  EXPECT_EQ(RSTRING_LEN(twelve), 12);
  // The buffer must be binary, so that its length and indexing count bytes and its contents are
  // not taken as text.
  VALUE encoding = rb_funcall(rb_funcall(twelve, rb_intern("encoding"), 0), rb_intern("to_s"), 0);
  EXPECT_STREQ(StringValueCStr(encoding), "ASCII-8BIT");
  std::string message;
  EXPECT_EQ(ruby_raise_of([] { allocate_buffer_with_string(-1); }, &message), "ArgumentError");
}

}  // namespace
