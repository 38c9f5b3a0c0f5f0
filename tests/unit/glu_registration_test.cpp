// Registration of the GLU module: its functions in order with their arities, the wrapper
// classes, and its constants checked against the system's own GL/glu.h.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "rbogl.h"
#include "ruby_eval.h"

namespace {

// name arity, in registration order
const char kFunctions[] =
    "NewNurbsRenderer 0 DeleteNurbsRenderer 1 NurbsProperty 3 GetNurbsProperty 2 BeginCurve 1 "
    "EndCurve 1 BeginSurface 1 EndSurface 1 BeginTrim 1 EndTrim 1 NewTess 0 DeleteTess 1 "
    "TessCallback 3 BeginPolygon 1 TessVertex 3 NextContour 2 EndPolygon 1 TessBeginPolygon 2 "
    "TessBeginContour 1 TessEndContour 1 TessEndPolygon 1 TessProperty 3 TessNormal 4 "
    "GetTessProperty 2 NewQuadric 0 DeleteQuadric 1 QuadricNormals 2 QuadricTexture 2 "
    "QuadricOrientation 2 QuadricDrawStyle 2 Cylinder 6 Disk 5 PartialDisk 7 Sphere 4 LookAt 9 "
    "Ortho2D 4 Perspective 4 PickMatrix -1 Project -1 UnProject -1 Build2DMipmaps 7 "
    "ErrorString 1 GetString 1";

// The names compiled against the header: a misspelt name does not build.
struct Constant {
  // Spelled without the GLU_ prefix, as the constant is named inside the Ruby module.
  const char *name;
  // Compared as decimal text, so it must be the plain integer from the header.
  long value;
};
// Stringizes and pastes the same token, so K(TESS_BEGIN) becomes {"TESS_BEGIN", GLU_TESS_BEGIN}
// and the name cannot drift from the value.
#define K(name) {#name, GLU_##name}
// Order is free, because the test sorts the names. The set is not: a constant registered in the
// module but absent here fails the exact list comparison.
const Constant kConstants[] = {
    K(SMOOTH), K(FLAT), K(NONE), K(POINT), K(LINE), K(FILL), K(SILHOUETTE), K(OUTSIDE), K(INSIDE),
    K(TESS_BEGIN), K(TESS_VERTEX), K(TESS_END), K(TESS_ERROR), K(TESS_EDGE_FLAG), K(TESS_COMBINE),
    K(TESS_BEGIN_DATA), K(TESS_VERTEX_DATA), K(TESS_END_DATA), K(TESS_ERROR_DATA),
    K(TESS_EDGE_FLAG_DATA), K(TESS_COMBINE_DATA), K(TESS_WINDING_ODD), K(TESS_WINDING_NONZERO),
    K(TESS_WINDING_POSITIVE), K(TESS_WINDING_NEGATIVE), K(TESS_WINDING_ABS_GEQ_TWO),
    K(TESS_WINDING_RULE), K(TESS_BOUNDARY_ONLY), K(TESS_TOLERANCE), K(BEGIN), K(VERTEX), K(END),
    K(ERROR), K(EDGE_FLAG), K(CW), K(CCW), K(INTERIOR), K(EXTERIOR), K(UNKNOWN), K(TESS_ERROR1),
    K(TESS_ERROR2), K(TESS_ERROR3), K(TESS_ERROR4), K(TESS_ERROR5), K(TESS_ERROR6), K(TESS_ERROR7),
    K(TESS_ERROR8), K(AUTO_LOAD_MATRIX), K(CULLING), K(SAMPLING_TOLERANCE), K(DISPLAY_MODE),
    K(SAMPLING_METHOD), K(U_STEP), K(V_STEP), K(PATH_LENGTH), K(PARAMETRIC_ERROR),
    K(DOMAIN_DISTANCE), K(MAP1_TRIM_2), K(MAP1_TRIM_3), K(OUTLINE_POLYGON), K(OUTLINE_PATCH),
    K(NURBS_ERROR1), K(NURBS_ERROR2), K(NURBS_ERROR3), K(NURBS_ERROR4), K(NURBS_ERROR5),
    K(NURBS_ERROR6), K(NURBS_ERROR7), K(NURBS_ERROR8), K(NURBS_ERROR9), K(NURBS_ERROR10),
    K(NURBS_ERROR11), K(NURBS_ERROR12), K(NURBS_ERROR13), K(NURBS_ERROR14), K(NURBS_ERROR15),
    K(NURBS_ERROR16), K(NURBS_ERROR17), K(NURBS_ERROR18), K(NURBS_ERROR19), K(NURBS_ERROR20),
    K(NURBS_ERROR21), K(NURBS_ERROR22), K(NURBS_ERROR23), K(NURBS_ERROR24), K(NURBS_ERROR25),
    K(NURBS_ERROR26), K(NURBS_ERROR27), K(NURBS_ERROR28), K(NURBS_ERROR29), K(NURBS_ERROR30),
    K(NURBS_ERROR31), K(NURBS_ERROR32), K(NURBS_ERROR33), K(NURBS_ERROR34), K(NURBS_ERROR35),
    K(NURBS_ERROR36), K(NURBS_ERROR37), K(INVALID_ENUM), K(INVALID_VALUE), K(OUT_OF_MEMORY),
    K(INCOMPATIBLE_GL_VERSION), K(VERSION), K(EXTENSIONS),
};
#undef K

// Results come back as Ruby inspect text, so expectations are written in that form: true, 9, or
// ["A", "B"] with the quotes included.
std::string eval_string(const std::string &code) { return ruby_inspect_of(code); }

class GLURegistration : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    // Registration happens once for the whole suite. It also leaves the function names in
    // @registered on the module, which the order test reads back.
    ASSERT_EQ(register_recording_order("GLU", InitializeGLU), "");
  }
};

TEST_F(GLURegistration, ScriptFunctionsInOrderWithTheirArities) {
  std::istringstream in(kFunctions);
  std::vector<std::pair<std::string, std::string>> expected;
  // Extraction splits on whitespace, so each literal piece of the table before the last must end
  // in a space; otherwise an arity would fuse with the next name. Arities stay text, ready to
  // compare with inspect output.
  for (std::string name, arity; in >> name >> arity;) expected.emplace_back(name, arity);
  ASSERT_EQ(expected.size(), 43u);
  // The to_s mapping makes every entry a String, which the RSTRING macros below require.
  VALUE registered = rb_eval_string("GLU.instance_variable_get(:@registered).map(&:to_s)");
  // Fatal on purpose: past the end rb_ary_entry gives nil, and reading that as a String would be
  // invalid.
  ASSERT_EQ(RARRAY_LEN(registered), 43);
  for (size_t i = 0; i < expected.size(); ++i) {
    VALUE name = rb_ary_entry(registered, static_cast<long>(i));
    EXPECT_EQ(std::string(RSTRING_PTR(name), RSTRING_LEN(name)), expected[i].first) << "position " << i;
    // Ruby reports a fixed argument count as itself and a C function taking a variable count as
    // -1, so LookAt must give 9 and Project -1.
    EXPECT_EQ(eval_string("GLU.method(:" + expected[i].first + ").arity"), expected[i].second)
        << expected[i].first;
    // Module functions: also private instance methods of the module.
    EXPECT_EQ(eval_string("GLU.private_method_defined?(:" + expected[i].first + ")"), "true");
  }
}

TEST_F(GLURegistration, ConstantsCarryTheHeaderValues) {
  // Exactly the table's names: none missing, none besides.
  std::vector<std::string> names;
  for (const Constant &c : kConstants) names.push_back(c.name);
  // Byte order, which matches Ruby's own sort for these ASCII names.
  std::sort(names.begin(), names.end());
  std::string listed;
  // Builds the inspect text of a Ruby Array: the first name opens the bracket, as in
  // ["AUTO_LOAD_MATRIX", "BEGIN", and the comparison adds the closing one.
  for (const std::string &name : names) listed += (listed.empty() ? "[\"" : ", \"") + name + "\"";
  EXPECT_EQ(eval_string("GLU.constants(false).map(&:to_s).sort"), listed + "]");
  for (const Constant &c : kConstants)
    EXPECT_EQ(eval_string(std::string("GLU::") + c.name), std::to_string(c.value)) << c.name;
  // The older callback names select the same rows as the first five TESS_ names.
  EXPECT_EQ(eval_string("[GLU::BEGIN, GLU::VERTEX, GLU::END, GLU::ERROR, GLU::EDGE_FLAG]"),
            "[100100, 100101, 100102, 100103, 100104]");
  // The false argument limits the lookup to the module itself, so a constant of that name on
  // Object could not affect the answer.
  EXPECT_EQ(eval_string("GLU.const_defined?(:INVALID_OPERATION, false)"), "false");
}

TEST_F(GLURegistration, WrapperClassesAreTopLevelObjects) {
  for (const char *name : {"Nurbs", "Tess", "Quadric"}) {
    EXPECT_EQ(eval_string(std::string(name) + ".superclass"), "Object") << name;
    // The constructor for Nurbs is NewNurbsRenderer, while the other two append the class name
    // unchanged. A class inspects with its full path, so a bare Tess also shows that it is not
    // nested in GLU.
    EXPECT_EQ(eval_string(std::string("GLU.New") +
                          (std::string(name) == "Nurbs" ? "NurbsRenderer" : name) + ".class"),
              name);
  }
}

}  // namespace
