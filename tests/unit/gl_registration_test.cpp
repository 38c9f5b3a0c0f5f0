// Registration of the GL module: the script functions in order with their arities, the
// private alias, the second names, and the constants against the system's own OpenGL header.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <vector>

#include "rbogl.h"
#include "ruby_eval.h"

namespace {

// name arity, in registration order
const char kFunctions[] =
    "ClearIndex 1, ClearColor 4, Clear 1, IndexMask 1, ColorMask 4, AlphaFunc 2, BlendFunc 2,\n"
    "LogicOp 1, CullFace 1, FrontFace 1, PointSize 1, LineWidth 1, LineStipple 2, PolygonMode 2,\n"
    "PolygonOffset 2, GetPolygonStipple 0, EdgeFlag 1, Scissor 4, ClipPlane 2, DrawBuffer 1,\n"
    "ReadBuffer 1, Enable 1, Disable 1, IsEnabled 1, GetDoublev 1, PushAttrib 1, PopAttrib 0,\n"
    "RenderMode 1, GetError 0, GetString 1, Finish 0, Flush 0, Hint 2, ClearDepth 1, DepthFunc 1,\n"
    "DepthMask 1, DepthRange 2, ClearAccum 4, Accum 2, MatrixMode 1, Ortho 6, Frustum 6,\n"
    "Viewport 4, PushMatrix 0, PopMatrix 0, LoadIdentity 0, LoadMatrix 1, MultMatrix 1, Rotated 4,\n"
    "Rotate 4, Scaled 3, Scale 3, Translated 3, Translate 3, IsList 1, DeleteLists 2, GenLists 1,\n"
    "NewList 2, EndList 0, CallList 1, ListBase 1, Begin 1, End 0, Vertex2d 2, Vertex2f 2,\n"
    "Vertex2i 2, Vertex3d 3, Vertex3f 3, Vertex3i 3, Vertex4d 4, Vertex4f 4, Vertex4i 4,\n"
    "Vertex -1, Normal3d 3, Normal3i 3, Normal -1, Indexd 1, Indexi 1, Index 1, Color3d 3,\n"
    "Color3f 3, Color3i 3, Color3s 3, Color3ub 3, Color3ui 3, Color3us 3, Color4b 4, Color4d 4,\n"
    "Color4f 4, Color4i 4, Color4s 4, Color4ub 4, Color4ui 4, Color4us 4, Color -1, TexCoord1d 1,\n"
    "TexCoord1f 1, TexCoord1i 1, TexCoord1s 1, TexCoord2d 2, TexCoord2f 2, TexCoord2i 2,\n"
    "TexCoord2s 2, TexCoord3d 3, TexCoord3f 3, TexCoord3i 3, TexCoord3s 3, TexCoord4d 4,\n"
    "TexCoord4f 4, TexCoord4i 4, TexCoord4s 4, TexCoord -1, RasterPos2d 2, RasterPos2i 2,\n"
    "RasterPos3d 3, RasterPos3i 3, RasterPos4d 4, RasterPos4i 4, RasterPos -1, Rectd 4, Recti 4,\n"
    "ShadeModel 1, Lightf 3, Lighti 3, Lightfv 3, Light 3, LightModelf 2, LightModeli 2,\n"
    "LightModel 2, Materialf 3, Materiali 3, Material 3, GetMaterial 2, ColorMaterial 2,\n"
    "PixelZoom 2, PixelStoref 2, PixelStorei 2, PixelStore 2, PixelTransferf 2, PixelTransferi 2,\n"
    "PixelTransfer 2, ReadPixels 6, CopyPixels 5, GetTexImage 4, StencilFunc 3, StencilMask 1,\n"
    "StencilOp 3, ClearStencil 1, TexGend 3, TexGeni 3, TexGen 3, TexEnvf 3, TexEnvi 3, TexEnv 3,\n"
    "TexParameterf 3, TexParameteri 3, TexParameter 3, TexImage2D 9, Map1d 6, Map2d 10,\n"
    "EvalCoord1d 1, EvalCoord2d 2, MapGrid1d 3, MapGrid2d 6, EvalPoint1 1, EvalPoint2 2,\n"
    "EvalMesh1 3, EvalMesh2 5, Fogf 2, Fogi 2, Fog 2, PassThrough 1, FeedbackBuffer -1,\n"
    "SelectBuffer -1, InitNames 0, LoadName 1, PushName 1, PopName 0, EnableClientState 1,\n"
    "DisableClientState 1, PushClientAttrib 1, PopClientAttrib 0, VertexPointer 4,\n"
    "NormalPointer 3, ColorPointer 4, IndexPointer 3, TexCoordPointer 4, EdgeFlagPointer 2,\n"
    "ArrayElement 1, DrawArrays 3, DrawElements 4, InterleavedArrays 3, GenTextures 1,\n"
    "DeleteTextures 1, BindTexture 2, IsTexture 1, TexSubImage2D 9, CopyTexImage1D 7,\n"
    "CopyTexImage2D 8, CopyTexSubImage1D 6, CopyTexSubImage2D 8,\n"
    ;

// Adjacent literals are joined, so each piece must end in a space or two names would merge. Names
// such as GL_2D keep their prefix because a Ruby constant cannot begin with a digit. The order
// here is free, since the comparison sorts both sides.
const char kConstants[] =
    "FALSE TRUE BYTE UNSIGNED_BYTE SHORT UNSIGNED_SHORT INT UNSIGNED_INT FLOAT DOUBLE GL_2_BYTES "
    "GL_3_BYTES GL_4_BYTES LINES POINTS LINE_STRIP LINE_LOOP TRIANGLES TRIANGLE_STRIP "
    "TRIANGLE_FAN QUADS QUAD_STRIP POLYGON EDGE_FLAG VERTEX_ARRAY NORMAL_ARRAY COLOR_ARRAY "
    "INDEX_ARRAY TEXTURE_COORD_ARRAY EDGE_FLAG_ARRAY VERTEX_ARRAY_SIZE VERTEX_ARRAY_TYPE "
    "VERTEX_ARRAY_STRIDE NORMAL_ARRAY_TYPE NORMAL_ARRAY_STRIDE COLOR_ARRAY_SIZE COLOR_ARRAY_TYPE "
    "COLOR_ARRAY_STRIDE INDEX_ARRAY_TYPE INDEX_ARRAY_STRIDE TEXTURE_COORD_ARRAY_SIZE "
    "TEXTURE_COORD_ARRAY_TYPE TEXTURE_COORD_ARRAY_STRIDE EDGE_FLAG_ARRAY_STRIDE "
    "VERTEX_ARRAY_POINTER NORMAL_ARRAY_POINTER COLOR_ARRAY_POINTER INDEX_ARRAY_POINTER "
    "TEXTURE_COORD_ARRAY_POINTER EDGE_FLAG_ARRAY_POINTER V2F V3F C4UB_V2F C4UB_V3F C3F_V3F "
    "N3F_V3F C4F_N3F_V3F T2F_V3F T4F_V4F T2F_C4UB_V3F T2F_C3F_V3F T2F_N3F_V3F T2F_C4F_N3F_V3F "
    "T4F_C4F_N3F_V4F MATRIX_MODE MODELVIEW PROJECTION TEXTURE POINT_SMOOTH POINT_SIZE "
    "POINT_SIZE_GRANULARITY POINT_SIZE_RANGE LINE_SMOOTH LINE_STIPPLE LINE_STIPPLE_PATTERN "
    "LINE_STIPPLE_REPEAT LINE_WIDTH LINE_WIDTH_GRANULARITY LINE_WIDTH_RANGE POINT LINE FILL CCW "
    "CW FRONT BACK CULL_FACE CULL_FACE_MODE POLYGON_SMOOTH POLYGON_STIPPLE FRONT_FACE "
    "POLYGON_MODE POLYGON_OFFSET_FACTOR POLYGON_OFFSET_UNITS POLYGON_OFFSET_POINT "
    "POLYGON_OFFSET_LINE POLYGON_OFFSET_FILL COMPILE COMPILE_AND_EXECUTE LIST_BASE LIST_INDEX "
    "LIST_MODE NEVER LESS GEQUAL LEQUAL GREATER NOTEQUAL EQUAL ALWAYS DEPTH_TEST DEPTH_BITS "
    "DEPTH_CLEAR_VALUE DEPTH_FUNC DEPTH_RANGE DEPTH_WRITEMASK DEPTH_COMPONENT LIGHTING LIGHT0 "
    "LIGHT1 LIGHT2 LIGHT3 LIGHT4 LIGHT5 LIGHT6 LIGHT7 SPOT_EXPONENT SPOT_CUTOFF "
    "CONSTANT_ATTENUATION LINEAR_ATTENUATION QUADRATIC_ATTENUATION AMBIENT DIFFUSE SPECULAR "
    "SHININESS EMISSION POSITION SPOT_DIRECTION AMBIENT_AND_DIFFUSE COLOR_INDEXES "
    "LIGHT_MODEL_TWO_SIDE LIGHT_MODEL_LOCAL_VIEWER LIGHT_MODEL_AMBIENT FRONT_AND_BACK SHADE_MODEL "
    "FLAT SMOOTH COLOR_MATERIAL COLOR_MATERIAL_FACE COLOR_MATERIAL_PARAMETER NORMALIZE "
    "CLIP_PLANE0 CLIP_PLANE1 CLIP_PLANE2 CLIP_PLANE3 CLIP_PLANE4 CLIP_PLANE5 ACCUM_RED_BITS "
    "ACCUM_GREEN_BITS ACCUM_BLUE_BITS ACCUM_ALPHA_BITS ACCUM_CLEAR_VALUE ACCUM ADD LOAD MULT "
    "RETURN ALPHA_TEST ALPHA_TEST_REF ALPHA_TEST_FUNC BLEND BLEND_SRC BLEND_DST ZERO ONE "
    "SRC_COLOR ONE_MINUS_SRC_COLOR DST_COLOR ONE_MINUS_DST_COLOR SRC_ALPHA ONE_MINUS_SRC_ALPHA "
    "DST_ALPHA ONE_MINUS_DST_ALPHA SRC_ALPHA_SATURATE FEEDBACK RENDER SELECT GL_2D GL_3D "
    "GL_3D_COLOR GL_3D_COLOR_TEXTURE GL_4D_COLOR_TEXTURE POINT_TOKEN LINE_TOKEN LINE_RESET_TOKEN "
    "POLYGON_TOKEN BITMAP_TOKEN DRAW_PIXEL_TOKEN COPY_PIXEL_TOKEN PASS_THROUGH_TOKEN "
    "FEEDBACK_BUFFER_POINTER FEEDBACK_BUFFER_SIZE FEEDBACK_BUFFER_TYPE FOG FOG_MODE FOG_DENSITY "
    "FOG_COLOR FOG_INDEX FOG_START FOG_END LINEAR EXP EXP2 LOGIC_OP INDEX_LOGIC_OP COLOR_LOGIC_OP "
    "LOGIC_OP_MODE CLEAR SET COPY COPY_INVERTED NOOP INVERT AND NAND OR NOR XOR EQUIV AND_REVERSE "
    "AND_INVERTED OR_REVERSE OR_INVERTED STENCIL_TEST STENCIL_WRITEMASK STENCIL_BITS STENCIL_FUNC "
    "STENCIL_VALUE_MASK STENCIL_REF STENCIL_FAIL STENCIL_PASS_DEPTH_PASS STENCIL_PASS_DEPTH_FAIL "
    "STENCIL_CLEAR_VALUE STENCIL_INDEX KEEP REPLACE INCR DECR NONE LEFT RIGHT FRONT_LEFT "
    "FRONT_RIGHT BACK_LEFT BACK_RIGHT AUX0 AUX1 AUX2 AUX3 COLOR_INDEX RED GREEN BLUE ALPHA "
    "LUMINANCE LUMINANCE_ALPHA ALPHA_BITS RED_BITS GREEN_BITS BLUE_BITS INDEX_BITS SUBPIXEL_BITS "
    "AUX_BUFFERS READ_BUFFER DRAW_BUFFER DOUBLEBUFFER STEREO BITMAP COLOR DEPTH STENCIL DITHER "
    "RGB RGBA MAX_LIST_NESTING MAX_ATTRIB_STACK_DEPTH MAX_MODELVIEW_STACK_DEPTH "
    "MAX_NAME_STACK_DEPTH MAX_PROJECTION_STACK_DEPTH MAX_TEXTURE_STACK_DEPTH MAX_EVAL_ORDER "
    "MAX_LIGHTS MAX_CLIP_PLANES MAX_TEXTURE_SIZE MAX_PIXEL_MAP_TABLE MAX_VIEWPORT_DIMS "
    "ATTRIB_STACK_DEPTH CLIENT_ATTRIB_STACK_DEPTH COLOR_CLEAR_VALUE COLOR_WRITEMASK CURRENT_INDEX "
    "CURRENT_COLOR CURRENT_NORMAL CURRENT_RASTER_COLOR CURRENT_RASTER_DISTANCE "
    "CURRENT_RASTER_INDEX CURRENT_RASTER_POSITION CURRENT_RASTER_TEXTURE_COORDS "
    "CURRENT_RASTER_POSITION_VALID CURRENT_TEXTURE_COORDS INDEX_CLEAR_VALUE INDEX_MODE "
    "INDEX_WRITEMASK MODELVIEW_MATRIX MODELVIEW_STACK_DEPTH NAME_STACK_DEPTH PROJECTION_MATRIX "
    "PROJECTION_STACK_DEPTH RENDER_MODE RGBA_MODE TEXTURE_MATRIX TEXTURE_STACK_DEPTH VIEWPORT "
    "AUTO_NORMAL MAP1_COLOR_4 MAP1_GRID_DOMAIN MAP1_GRID_SEGMENTS MAP1_INDEX MAP1_NORMAL "
    "MAP1_TEXTURE_COORD_1 MAP1_TEXTURE_COORD_2 MAP1_TEXTURE_COORD_3 MAP1_TEXTURE_COORD_4 "
    "MAP1_VERTEX_3 MAP1_VERTEX_4 MAP2_COLOR_4 MAP2_GRID_DOMAIN MAP2_GRID_SEGMENTS MAP2_INDEX "
    "MAP2_NORMAL MAP2_TEXTURE_COORD_1 MAP2_TEXTURE_COORD_2 MAP2_TEXTURE_COORD_3 "
    "MAP2_TEXTURE_COORD_4 MAP2_VERTEX_3 MAP2_VERTEX_4 COEFF DOMAIN ORDER FOG_HINT "
    "LINE_SMOOTH_HINT PERSPECTIVE_CORRECTION_HINT POINT_SMOOTH_HINT POLYGON_SMOOTH_HINT DONT_CARE "
    "FASTEST NICEST SCISSOR_TEST SCISSOR_BOX MAP_COLOR MAP_STENCIL INDEX_SHIFT INDEX_OFFSET "
    "RED_SCALE RED_BIAS GREEN_SCALE GREEN_BIAS BLUE_SCALE BLUE_BIAS ALPHA_SCALE ALPHA_BIAS "
    "DEPTH_SCALE DEPTH_BIAS PIXEL_MAP_S_TO_S_SIZE PIXEL_MAP_I_TO_I_SIZE PIXEL_MAP_I_TO_R_SIZE "
    "PIXEL_MAP_I_TO_G_SIZE PIXEL_MAP_I_TO_B_SIZE PIXEL_MAP_I_TO_A_SIZE PIXEL_MAP_R_TO_R_SIZE "
    "PIXEL_MAP_G_TO_G_SIZE PIXEL_MAP_B_TO_B_SIZE PIXEL_MAP_A_TO_A_SIZE PIXEL_MAP_S_TO_S "
    "PIXEL_MAP_I_TO_I PIXEL_MAP_I_TO_R PIXEL_MAP_I_TO_G PIXEL_MAP_I_TO_B PIXEL_MAP_I_TO_A "
    "PIXEL_MAP_R_TO_R PIXEL_MAP_G_TO_G PIXEL_MAP_B_TO_B PIXEL_MAP_A_TO_A PACK_ALIGNMENT "
    "PACK_LSB_FIRST PACK_ROW_LENGTH PACK_SKIP_PIXELS PACK_SKIP_ROWS PACK_SWAP_BYTES "
    "UNPACK_ALIGNMENT UNPACK_LSB_FIRST UNPACK_ROW_LENGTH UNPACK_SKIP_PIXELS UNPACK_SKIP_ROWS "
    "UNPACK_SWAP_BYTES ZOOM_X ZOOM_Y TEXTURE_ENV TEXTURE_ENV_MODE TEXTURE_1D TEXTURE_2D "
    "TEXTURE_RECTANGLE_EXT TEXTURE_WRAP_S TEXTURE_WRAP_T TEXTURE_MAG_FILTER TEXTURE_MIN_FILTER "
    "TEXTURE_ENV_COLOR TEXTURE_GEN_S TEXTURE_GEN_T TEXTURE_GEN_MODE TEXTURE_BORDER_COLOR "
    "TEXTURE_WIDTH TEXTURE_HEIGHT TEXTURE_BORDER TEXTURE_COMPONENTS TEXTURE_RED_SIZE "
    "TEXTURE_GREEN_SIZE TEXTURE_BLUE_SIZE TEXTURE_ALPHA_SIZE TEXTURE_LUMINANCE_SIZE "
    "TEXTURE_INTENSITY_SIZE NEAREST_MIPMAP_NEAREST NEAREST_MIPMAP_LINEAR LINEAR_MIPMAP_NEAREST "
    "LINEAR_MIPMAP_LINEAR OBJECT_LINEAR OBJECT_PLANE EYE_LINEAR EYE_PLANE SPHERE_MAP DECAL "
    "MODULATE NEAREST REPEAT CLAMP S T R Q TEXTURE_GEN_R TEXTURE_GEN_Q PROXY_TEXTURE_1D "
    "PROXY_TEXTURE_2D TEXTURE_PRIORITY TEXTURE_RESIDENT TEXTURE_BINDING_1D TEXTURE_BINDING_2D "
    "TEXTURE_INTERNAL_FORMAT ALPHA4 ALPHA8 ALPHA12 ALPHA16 LUMINANCE4 LUMINANCE8 LUMINANCE12 "
    "LUMINANCE16 LUMINANCE4_ALPHA4 LUMINANCE6_ALPHA2 LUMINANCE8_ALPHA8 LUMINANCE12_ALPHA4 "
    "LUMINANCE12_ALPHA12 LUMINANCE16_ALPHA16 INTENSITY INTENSITY4 INTENSITY8 INTENSITY12 "
    "INTENSITY16 R3_G3_B2 RGB4 RGB5 RGB8 RGB10 RGB12 RGB16 RGBA2 RGBA4 RGB5_A1 RGBA8 RGB10_A2 "
    "RGBA12 RGBA16 VENDOR RENDERER VERSION EXTENSIONS INVALID_VALUE INVALID_ENUM "
    "INVALID_OPERATION STACK_OVERFLOW STACK_UNDERFLOW OUT_OF_MEMORY CURRENT_BIT POINT_BIT "
    "LINE_BIT POLYGON_BIT POLYGON_STIPPLE_BIT PIXEL_MODE_BIT LIGHTING_BIT FOG_BIT "
    "DEPTH_BUFFER_BIT ACCUM_BUFFER_BIT STENCIL_BUFFER_BIT VIEWPORT_BIT TRANSFORM_BIT ENABLE_BIT "
    "COLOR_BUFFER_BIT HINT_BIT EVAL_BIT LIST_BIT TEXTURE_BIT SCISSOR_BIT ALL_ATTRIB_BITS "
    "CLIENT_PIXEL_STORE_BIT CLIENT_VERTEX_ARRAY_BIT ALL_CLIENT_ATTRIB_BITS MULTISAMPLE COMBINE "
    "COMBINE_RGB COMBINE_ALPHA RGB_SCALE ADD_SIGNED INTERPOLATE CONSTANT PRIMARY_COLOR PREVIOUS "
    "SUBTRACT SOURCE0_RGB SOURCE1_RGB SOURCE2_RGB SOURCE0_ALPHA SOURCE1_ALPHA SOURCE2_ALPHA "
    "OPERAND0_RGB OPERAND1_RGB OPERAND2_RGB OPERAND0_ALPHA OPERAND1_ALPHA OPERAND2_ALPHA "
    "GENERATE_MIPMAP_SGIS CLAMP_TO_EDGE_SGIS "
    ;

// Turns the table into name and arity pairs, keeping its order, which the registration tests
// compare position by position.
std::vector<std::pair<std::string, int>> expected_functions() {
  std::vector<std::pair<std::string, int>> result;
  std::istringstream in(kFunctions);
  // Extraction splits at whitespace only, so the arity arrives with its comma, as in "4,".
  // std::stoi stops at the comma and also reads the sign of "-1,".
  std::string name, arity;
  while (in >> name >> arity) result.emplace_back(name, std::stoi(arity));
  return result;
}

// Splits at any run of whitespace, so the trailing space of the list adds no empty word.
std::vector<std::string> words(const char *text) {
  std::vector<std::string> result;
  std::istringstream in(text);
  std::string word;
  while (in >> word) result.push_back(word);
  return result;
}

// Expects an Array of Symbols, since SYM2ID is applied to each element unchecked. The names are
// copied into C++ strings and no longer depend on Ruby objects.
std::vector<std::string> symbol_names(VALUE ary) {
  std::vector<std::string> result;
  for (long i = 0; i < RARRAY_LEN(ary); ++i) result.push_back(rb_id2name(SYM2ID(rb_ary_entry(ary, i))));
  return result;
}

// The result's text, or the exception's class name in angle brackets.
std::string eval_string(const std::string &code) {
  // Holds a result only if the evaluation succeeded, which is why the error is tested before it is
  // used.
  VALUE v;
  std::string error = ruby_error_of(code.c_str(), &v);
  // The brackets keep an exception apart from a result with the same text, so a comparison with
  // "true" or "201" fails and shows the class raised.
  if (!error.empty()) return "<" + error + ">";
  // Converts as to_s does, so the integer 4 becomes "4" and true becomes "true"; callers compare
  // text only.
  v = rb_obj_as_string(v);
  return std::string(RSTRING_PTR(v), RSTRING_LEN(v));
}

// Records the order in which names reach the module (as module functions and as its own
// private methods), then registers it once for the whole program.
class GLRegistration : public testing::Test {
 protected:
  // GoogleTest calls this once before the suite's first test. The tests only read the module
  // afterwards, so they can run in any order.
  static void SetUpTestSuite() {
    // An empty string means that registration raised nothing. The recorder leaves its findings in
    // the module's @registered and @defined variables, which the tests below read.
    ASSERT_EQ(register_recording_order("GL", InitializeGL), "");
  }
};

// Compares the recorded order of the module functions with the table, then asks Ruby for the arity
// of each. An arity of -1, as for Vertex, means a variable number of arguments.
TEST_F(GLRegistration, ScriptFunctionsInOrderWithTheirArities) {
  auto expected = expected_functions();
  // Guards the table itself: a lost or doubled entry stops the test here instead of shifting every
  // later position.
  ASSERT_EQ(expected.size(), 201u);
  std::vector<std::string> registered =
      symbol_names(rb_eval_string("GL.instance_variable_get(:@registered)"));
  // Must hold before the loop, which indexes both lists with the same i.
  ASSERT_EQ(registered.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(registered[i], expected[i].first) << "position " << i;
    // Ruby reports the arity as text here, so the expected number is turned into text as well.
    std::string arity = eval_string("GL.method(:" + expected[i].first + ").arity");
    EXPECT_EQ(arity, std::to_string(expected[i].second)) << expected[i].first;
  }
  // The two subtracted hooks belong to the recording, not to the binding. A count of 201 after
  // that means no further singleton method was added beside the table's.
  EXPECT_EQ(eval_string("(GL.singleton_methods(false) - %i[singleton_method_added method_added]).size"),
            "201");
}

// A module function exists twice in Ruby, as a public singleton method and as a private instance
// method. GetDouble has only the private form, so it shows up in @defined but not among the
// registered functions.
TEST_F(GLRegistration, GetDoubleIsAPrivateAliasMadeRightAfterGetDoublev) {
  std::vector<std::string> names;
  for (auto &f : expected_functions()) {
    names.push_back(f.first);
    // Inserting the alias at this point makes its position part of the check: an alias made later,
    // say after all functions, would fail.
    if (f.first == "GetDoublev") names.push_back("GetDouble");
  }
  EXPECT_EQ(symbol_names(rb_eval_string("GL.instance_variable_get(:@defined)")), names);
  // With the module as explicit receiver the private method cannot be reached.
  EXPECT_EQ(ruby_error_of("GL.GetDouble(GL::VIEWPORT)"), "NoMethodError");
  EXPECT_EQ(eval_string("GL.private_method_defined?(:GetDouble)"), "true");
  // Ruby treats an alias and its original as equal because they share one definition.
  EXPECT_EQ(eval_string("GL.instance_method(:GetDouble) == GL.instance_method(:GetDoublev)"), "true");
  // Extending an object gives it the private methods, and inside instance_eval they can be called
  // without a receiver. The viewport has four values, x, y, width and height, hence the size.
  EXPECT_EQ(eval_string("Object.new.extend(GL).instance_eval { GetDouble(GL::VIEWPORT) }.size"), "4");
}

// A Method equals another only when both run the same native function with the same arity.
TEST_F(GLRegistration, SecondNamesRunTheirTargetsNativeFunction) {
  // Each pair is a second name and the function it must share. Indexi and Light are targets too,
  // so the plain name is not always the alias.
  const std::pair<const char *, const char *> pairs[] = {
      {"Rotate", "Rotated"}, {"Scale", "Scaled"}, {"Translate", "Translated"},
      {"Index", "Indexi"}, {"Lightfv", "Light"}, {"PixelStore", "PixelStoref"},
      {"PixelTransfer", "PixelTransferf"}, {"TexParameter", "TexParameterf"}};
  for (auto [alias, target] : pairs) {
    // Builds code such as GL.method(:Rotate) == GL.method(:Rotated) and expects the text "true"; a
    // missing name would give "<NameError>" and fail as well.
    EXPECT_EQ(eval_string(std::string("GL.method(:") + alias + ") == GL.method(:" + target + ")"),
              "true")
        << alias;
  }
  // And different functions are told apart.
  EXPECT_EQ(eval_string("GL.method(:Rotated) == GL.method(:Scaled)"), "false");
}

// Collects the header's numeric definitions, keyed by name without the GL_ prefix. A name defined
// twice keeps its first value, and a file that cannot be opened gives an empty map, which the
// caller must check for.
std::map<std::string, long long> header_constants(const char *path) {
  std::map<std::string, long long> result;
  std::ifstream in(path);
  // Accepts only a plain hexadecimal or decimal literal. The closing word boundary passes over a
  // number that runs on into letters, such as 0x0001u, instead of cutting it short. Macros defined
  // through other names are skipped too.
  std::regex define(R"(^\s*#\s*define\s+GL_(\w+)\s+(0[xX][0-9A-Fa-f]+|\d+)\b)");
  std::string line;
  std::smatch m;
  while (std::getline(in, line))
    if (std::regex_search(line, m, define) && !result.count(m[1]))
      result[m[1]] = std::stoll(m[2], nullptr, 0);
  return result;
}

// Checks the constants in both directions: every listed name must exist with the expected value,
// and the module must define no name beyond the list.
TEST_F(GLRegistration, ConstantsHaveTheValuesOfTheSystemHeader) {
  auto header = header_constants("/usr/include/GL/gl.h");
  // A missing or unreadable header yields an empty map; stopping here gives one clear message
  // instead of hundreds of failures.
  ASSERT_GT(header.size(), 500u) << "could not read /usr/include/GL/gl.h";
  // Values that are not OpenGL 1.1's or not in that header.
  const std::map<std::string, long long> own = {
      {"ALL_ATTRIB_BITS", 0xFFFFF}, {"ALL_CLIENT_ATTRIB_BITS", -1},
      {"TEXTURE_RECTANGLE_EXT", 0x84F5}, {"MULTISAMPLE", 0x809D}, {"COMBINE", 0x8570},
      {"COMBINE_RGB", 0x8571}, {"COMBINE_ALPHA", 0x8572}, {"RGB_SCALE", 0x8573},
      {"ADD_SIGNED", 0x8574}, {"INTERPOLATE", 0x8575}, {"CONSTANT", 0x8576},
      {"PRIMARY_COLOR", 0x8577}, {"PREVIOUS", 0x8578}, {"SUBTRACT", 0x84E7},
      {"SOURCE0_RGB", 0x8580}, {"SOURCE1_RGB", 0x8581}, {"SOURCE2_RGB", 0x8582},
      {"SOURCE0_ALPHA", 0x8588}, {"SOURCE1_ALPHA", 0x8589}, {"SOURCE2_ALPHA", 0x858A},
      {"OPERAND0_RGB", 0x8590}, {"OPERAND1_RGB", 0x8591}, {"OPERAND2_RGB", 0x8592},
      {"OPERAND0_ALPHA", 0x8598}, {"OPERAND1_ALPHA", 0x8599}, {"OPERAND2_ALPHA", 0x859A},
      {"GENERATE_MIPMAP_SGIS", 0x8191}, {"CLAMP_TO_EDGE_SGIS", 0x812F}};
  std::vector<std::string> names = words(kConstants);
  // Also catches a missing space between two pieces of the list, which would merge two names and
  // lower the count.
  ASSERT_EQ(names.size(), 550u);
  for (const std::string &name : names) {
    // Adds the constant's name to any failure reported in this round of the loop.
    SCOPED_TRACE(name);
    // The header map has no prefixes, so GL_2D is looked up as 2D. The rfind from position 0 tests
    // for the prefix only at the start of the name.
    std::string header_name = name.rfind("GL_", 0) == 0 ? name.substr(3) : name;
    long long expected;
    // The table above takes precedence over the header. This matters where the two can differ in
    // form: a header mask of 0xFFFFFFFF would be read as 4294967295, while the module's
    // ALL_CLIENT_ATTRIB_BITS is -1.
    if (own.count(name)) expected = own.at(name);
    else if (header.count(header_name)) expected = header.at(header_name);
    else { ADD_FAILURE() << "neither in the header nor among the listed values"; continue; }
    VALUE value;
    ASSERT_EQ(ruby_error_of(("GL::" + name).c_str(), &value), "");
    // Must come before NUM2LL, which raises a Ruby exception for a value it cannot convert, and
    // here nothing would catch it.
    ASSERT_TRUE(RB_INTEGER_TYPE_P(value));
    EXPECT_EQ(NUM2LL(value), expected);
  }
  // The argument false leaves out constants inherited from included modules.
  EXPECT_EQ(eval_string("GL.constants(false).size"), "550");
  VALUE all = rb_eval_string("GL.constants(false).map(&:to_s).sort");
  std::vector<std::string> defined;
  // StringValueCStr takes the address of its argument, so it needs the array slot itself and not
  // the value returned by a function.
  for (long i = 0; i < RARRAY_LEN(all); ++i) defined.push_back(StringValueCStr(RARRAY_PTR(all)[i]));
  // Both sides sort these ASCII names by byte value, so equal sets give equal lists.
  std::sort(names.begin(), names.end());
  EXPECT_EQ(defined, names);
}

TEST_F(GLRegistration, SharedValuesAndAbsentNames) {
  // Each entry is Ruby code and the inspected result expected from it. Where uniq leaves a single
  // number, all the names in the brackets share that value; 1048575 is 0xFFFFF and 3057 is 0xBF1.
  const std::pair<const char *, const char *> values[] = {
      {"GL::ALL_CLIENT_ATTRIB_BITS", "-1"}, {"GL::ALL_ATTRIB_BITS", "1048575"},
      {"[GL::FALSE, GL::ZERO, GL::NONE, GL::POINTS].uniq", "[0]"},
      {"[GL::TRUE, GL::ONE, GL::LINES, GL::CURRENT_BIT, GL::CLIENT_PIXEL_STORE_BIT].uniq", "[1]"},
      {"[GL::LOGIC_OP, GL::INDEX_LOGIC_OP].uniq", "[3057]"},
      {"[GL::TEXTURE_COMPONENTS, GL::TEXTURE_INTERNAL_FORMAT].uniq", "[4099]"},
      {"[GL::GL_2D, GL::GL_4D_COLOR_TEXTURE, GL::GL_2_BYTES]", "[1536, 1540, 5127]"},
      {"[GL::TEXTURE_RECTANGLE_EXT, GL::CLAMP_TO_EDGE_SGIS]", "[34037, 33071]"}};
  // Appending inspect gives arrays and single numbers the same kind of readable text, such as
  // "[0]" or "-1".
  for (auto [code, expected] : values) EXPECT_EQ(eval_string(std::string(code) + ".inspect"), expected) << code;
  for (const char *absent : {"NO_ERROR", "BGRA", "CLAMP_TO_EDGE", "TEXTURE_3D", "SELECTION_BUFFER_POINTER",
                             "SELECTION_BUFFER_SIZE", "MAX_CLIENT_ATTRIB_STACK_DEPTH", "2D"}) {
    // The quotes let any text form a Symbol, which 2D needs because it begins with a digit. For
    // that name the NameError comes from its form, as Ruby does not accept it as a constant name
    // at all.
    EXPECT_EQ(ruby_error_of((std::string("GL.const_get(:'") + absent + "')").c_str()), "NameError") << absent;
  }
}

}  // namespace
