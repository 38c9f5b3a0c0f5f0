// The GL module: OpenGL 1.1 immediate mode for the scripts. Every script function converts
// its arguments left to right (a failed conversion raises before OpenGL is called), calls one
// OpenGL function and converts the result back.
#include "rbogl.h"

#include <tuple>
#include <vector>

#include "gl_bounds.h"
#include "gl_lists.h"
#include "ogl_data.h"

// Exposes OpenGL 1.1 to Ruby as the module GL, which InitializeGL builds from two tables. Most
// entries are GLCommand instantiations; the others are written by hand because they accept several
// argument shapes, return values, or must keep the binding's own records in step with OpenGL.
// Those records are g_list_compile and g_list_calls: NewList opens them, Begin, End, CallList and
// rectangles update or consult them, and EndList closes them. They exist because OpenGL answers no
// queries between Begin and End. Bulk data, client arrays and render mode are handled through
// functions declared in the included headers, which are told after a call here may have changed
// array state.
static VALUE mOGL;

// ---------------------------------------------------------------------------------------
// Plain commands, generated from the OpenGL prototype: each parameter is converted by its
// OpenGL type (see gl_arg). The braced initialiser fixes the left-to-right order.

template <typename> using value_for = VALUE;

// Declared without a body on purpose: a function whose type does not fit the specialisation below,
// such as one that returns a value, fails to compile instead of losing its result.
template <auto Fn, typename Signature = decltype(Fn)> struct GLCommand;
// P is deduced from the prototype, and value_for turns each P into one VALUE parameter.
// glClearColor takes four GLfloat, so its call takes the receiver plus four VALUEs, which is the
// arity that arity_of later computes.
template <auto Fn, typename... P> struct GLCommand<Fn, void (*)(P...)> {
  static VALUE call(VALUE, value_for<P>... args) {
    // The tuple is complete before Fn is reached. It holds plain numbers, so a Ruby exception,
    // which jumps out without running C++ destructors, leaves nothing behind. For a command
    // without parameters, such as glFlush, it is simply empty.
    std::tuple<P...> converted{gl_arg<P>(args)...};
    std::apply(Fn, converted);
    return Qnil;
  }
};

// Defines gl_X as a constant pointer to the wrapper of glX. It has to be constexpr because these
// names are used as template arguments, both by dispatch_2_to_4 and by gl_function.
#define GL_COMMAND(name) static constexpr auto gl_##name = &GLCommand<gl##name>::call;

// Framebuffer and fragment state
GL_COMMAND(ClearIndex) GL_COMMAND(ClearColor) GL_COMMAND(Clear) GL_COMMAND(IndexMask)
GL_COMMAND(ColorMask) GL_COMMAND(AlphaFunc) GL_COMMAND(BlendFunc) GL_COMMAND(LogicOp)
GL_COMMAND(CullFace) GL_COMMAND(FrontFace) GL_COMMAND(PointSize) GL_COMMAND(LineWidth)
GL_COMMAND(LineStipple) GL_COMMAND(PolygonMode) GL_COMMAND(PolygonOffset) GL_COMMAND(EdgeFlag)
GL_COMMAND(Scissor) GL_COMMAND(DrawBuffer) GL_COMMAND(ReadBuffer)
GL_COMMAND(PushAttrib) GL_COMMAND(PopAttrib)
// Synchronisation, hints, depth and accumulation
GL_COMMAND(Finish) GL_COMMAND(Flush) GL_COMMAND(Hint) GL_COMMAND(ClearDepth) GL_COMMAND(DepthFunc)
GL_COMMAND(DepthMask) GL_COMMAND(DepthRange) GL_COMMAND(ClearAccum) GL_COMMAND(Accum)
// Transformation
GL_COMMAND(MatrixMode) GL_COMMAND(Ortho) GL_COMMAND(Frustum) GL_COMMAND(Viewport)
GL_COMMAND(PushMatrix) GL_COMMAND(PopMatrix) GL_COMMAND(LoadIdentity) GL_COMMAND(Rotated)
GL_COMMAND(Scaled) GL_COMMAND(Translated)
// Display lists
GL_COMMAND(ListBase)
// Primitives and vertex attributes
GL_COMMAND(Vertex2d) GL_COMMAND(Vertex2f) GL_COMMAND(Vertex2i) GL_COMMAND(Vertex3d)
GL_COMMAND(Vertex3f) GL_COMMAND(Vertex3i) GL_COMMAND(Vertex4d) GL_COMMAND(Vertex4f)
GL_COMMAND(Vertex4i)
GL_COMMAND(Normal3d) GL_COMMAND(Normal3i) GL_COMMAND(Indexd) GL_COMMAND(Indexi)
GL_COMMAND(Color3d) GL_COMMAND(Color3f) GL_COMMAND(Color3i) GL_COMMAND(Color3s)
GL_COMMAND(Color3ub) GL_COMMAND(Color3ui) GL_COMMAND(Color3us)
GL_COMMAND(Color4b) GL_COMMAND(Color4d) GL_COMMAND(Color4f) GL_COMMAND(Color4i)
GL_COMMAND(Color4s) GL_COMMAND(Color4ub) GL_COMMAND(Color4ui) GL_COMMAND(Color4us)
GL_COMMAND(TexCoord1d) GL_COMMAND(TexCoord1f) GL_COMMAND(TexCoord1i) GL_COMMAND(TexCoord1s)
GL_COMMAND(TexCoord2d) GL_COMMAND(TexCoord2f) GL_COMMAND(TexCoord2i) GL_COMMAND(TexCoord2s)
GL_COMMAND(TexCoord3d) GL_COMMAND(TexCoord3f) GL_COMMAND(TexCoord3i) GL_COMMAND(TexCoord3s)
GL_COMMAND(TexCoord4d) GL_COMMAND(TexCoord4f) GL_COMMAND(TexCoord4i) GL_COMMAND(TexCoord4s)
GL_COMMAND(RasterPos2d) GL_COMMAND(RasterPos2i) GL_COMMAND(RasterPos3d) GL_COMMAND(RasterPos3i)
GL_COMMAND(RasterPos4d) GL_COMMAND(RasterPos4i)
// Lighting and materials
GL_COMMAND(ShadeModel) GL_COMMAND(Lightf) GL_COMMAND(Lighti) GL_COMMAND(LightModelf)
GL_COMMAND(LightModeli) GL_COMMAND(Materialf) GL_COMMAND(Materiali) GL_COMMAND(ColorMaterial)
// Pixel state
GL_COMMAND(PixelZoom) GL_COMMAND(PixelTransferf)
GL_COMMAND(PixelTransferi)
// Stencil
GL_COMMAND(StencilFunc) GL_COMMAND(StencilMask) GL_COMMAND(StencilOp) GL_COMMAND(ClearStencil)
// Texture coordinate generation, environment and parameters
GL_COMMAND(TexGend) GL_COMMAND(TexGeni) GL_COMMAND(TexEnvf) GL_COMMAND(TexEnvi)
GL_COMMAND(TexParameterf) GL_COMMAND(TexParameteri)
// Fog
GL_COMMAND(Fogf) GL_COMMAND(Fogi)
// Client attribute stack
GL_COMMAND(PushClientAttrib)

// Array capabilities can be switched through Enable/Disable and restored by PopClientAttrib
// behind the pointer functions' back: the bulk-data side re-reads OpenGL's array state then,
// so that ArrayElement never lets OpenGL read an array no String backs.
static VALUE gl_Enable(VALUE, VALUE cap) {
  // Converted once and kept, since both calls below need the same value and a second conversion
  // could run script code again.
  GLenum c = num2glenum(cap);
  glEnable(c);
  // Comes after glEnable so that a re-read of OpenGL's array state sees the new setting.
  gl_client_cap_changed(c);
  return Qnil;
}
static VALUE gl_Disable(VALUE, VALUE cap) {
  GLenum c = num2glenum(cap);
  // Same order as in gl_Enable: OpenGL changes first, then the bulk-data side is told which
  // capability it was.
  glDisable(c);
  gl_client_cap_changed(c);
  return Qnil;
}
static VALUE gl_PopClientAttrib(VALUE) {
  glPopClientAttrib();
  // A pop names no capability, so the notice covers the client arrays as a whole rather than one
  // of them.
  gl_client_arrays_changed();
  return Qnil;
}
// Display lists being compiled, as far as the binding needs to know.
static struct {
  // Set by gl_NewList once OpenGL confirms that a list was opened, and cleared by gl_EndList.
  // Keeping it here lets the binding answer between Begin and End, where OpenGL would not.
  bool compiling = false;
  bool executes = false;        // COMPILE_AND_EXECUTE: its Begin really runs, OpenGL answers nothing
  bool primitive_open = false;  // a Begin compiled and not yet ended
} g_list_compile;

// What each list calls: the list being compiled may call only what glEndList can walk safely
// (see gl_lists.h).
static gl_lists::CallGraph g_list_calls;

// Passed to add_call as its test for existence. OpenGL runs glIsList at once instead of compiling
// it, so it also answers while a list is being compiled.
static bool list_exists(gl_lists::ListName list) { return glIsList(list) == GL_TRUE; }

// The call graph is private to this source, so this function and the next are the way for other
// sources to add to it. What they record is consulted by gl_CallList before it runs a list in
// selection or feedback mode.
void gl_note_mixed_primitives() { g_list_calls.note_mixed_primitives(); }

// Passes the mode on whether or not a list is being compiled. gl_Begin hands over its own mode,
// and rectangles hand over GL_QUADS.
void gl_note_primitive_kind(GLenum mode) { g_list_calls.note_primitive(mode); }

// Reads the binding's own flag and makes no OpenGL call, so it can be asked between Begin and End
// too.
bool gl_list_compiling() { return g_list_compile.compiling; }

// All three conditions matter. In a list opened with COMPILE a Begin is merely recorded, so OpenGL
// still answers queries and this is false. With COMPILE_AND_EXECUTE the Begin really runs, and
// this stays true until the End.
bool gl_list_primitive_executing() {
  return g_list_compile.compiling && g_list_compile.executes && g_list_compile.primitive_open;
}

// Reads whether a list is being compiled; false when OpenGL cannot answer (between Begin and End).
// The mode tells whether OpenGL answered: a list's name may read as any GLint, negative too.
static bool read_list_compile(GLint *index, GLint *mode) {
  *mode = -1;
  // A failed query leaves its output untouched, so the -1 stored above survives as the sign of no
  // answer. Real answers are 0 when no list is open, or one of the two compile modes, and none of
  // these is negative.
  glGetIntegerv(GL_LIST_MODE, mode);
  if (*mode < 0) return false;
  *index = 0;
  // Zero means that no list is being compiled. List 0xFFFFFFFF reads as -1 here, which is why
  // callers compare with 0 instead of testing for a positive number. When the function returns
  // false, the index keeps whatever the caller put in it.
  glGetIntegerv(GL_LIST_INDEX, index);
  return true;
}

// Finds out whether glNewList succeeded by reading the state before and after it. With no list
// open, NewList(5, COMPILE) moves the index from 0 to 5, and the records start for list 5. With an
// invalid mode the index stays 0 and nothing is recorded.
static VALUE gl_NewList(VALUE, VALUE list, VALUE mode) {
  const GLuint l = num2gluint(list);
  const GLenum m = num2glenum(mode);
  // Only a NewList made while no list was compiling starts one (a nested one is an error).
  GLint index = -1, list_mode = 0;
  // False as well when OpenGL cannot answer, so a NewList made between Begin and End does not
  // touch the records.
  const bool idle = read_list_compile(&index, &list_mode) && index == 0;
  glNewList(l, m);
  if (idle && read_list_compile(&index, &list_mode) && index != 0) {
    // Replaces the whole record, in member order compiling, executes, primitive_open. The mode is
    // the one OpenGL reports for the open list.
    g_list_compile = {true, list_mode == GL_COMPILE_AND_EXECUTE, false};
    // From here on the graph attributes noted calls and primitives to this list, until finish() in
    // gl_EndList.
    g_list_calls.start(l);
  }
  return Qnil;
}

static VALUE gl_EndList(VALUE) {
  glEndList();
  GLint index = 0, list_mode = 0;
  // Inside a COMPILE_AND_EXECUTE list's executed primitive OpenGL reports an error but still
  // ends the list, and answers no query there: the list has ended unless OpenGL says otherwise.
  if (!read_list_compile(&index, &list_mode) || index == 0) {
    // Clears primitive_open together with the rest. A list may hold a Begin without its End, and
    // that open primitive must not be counted against the next list.
    g_list_compile = {};
    g_list_calls.finish();
  }
  return Qnil;
}

// Turns a finding of the call graph into a Ruby exception and does not return. The first argument
// is the list the script asked to call, while finding.list is where the problem lies, which may be
// further down the chain of calls.
[[noreturn]] static void refuse_list_call(GLuint list, const gl_lists::Finding &finding) {
  switch (finding.problem) {
    case gl_lists::Problem::missing:
      // The two differ when the missing list is nested. If the script calls 3, and 3 calls a
      // deleted 7, the message names both; if 3 itself is missing, a message naming it alone is
      // clearer.
      if (finding.list == list)
        rb_raise(rb_eArgError,
                 "GL.CallList: list %u does not exist; a list being compiled may call only lists that exist",
                 list);
      rb_raise(rb_eArgError,
               "GL.CallList: list %u calls list %u, which does not exist; a list being compiled may call "
               "only lists that exist",
               list, finding.list);
    case gl_lists::Problem::cycle:
      rb_raise(rb_eArgError,
               "GL.CallList: list %u leads to a cycle of calls through list %u; a list being compiled "
               "may not call one",
               list, finding.list);
    // Reports the depth limit from gl_lists, so the text follows the constant if it changes.
    case gl_lists::Problem::too_deep:
      rb_raise(rb_eArgError, "GL.CallList: list %u nests lists more than %d deep", list, gl_lists::kMaxDepth);
    default:
      // Findings not matched above are reported as the limit on the total number of calls.
      // Problem::none does not arrive here, because gl_CallList tests for it first.
      rb_raise(rb_eArgError, "GL.CallList: the list being compiled would make more than %lld list calls",
               static_cast<long long>(gl_lists::kMaxCalls));
  }
}

// Raises for a list that may run primitives of several kinds while OpenGL selects or gives
// feedback (see gl_lists.h). The mode is the one GL.RenderMode set: asking OpenGL here would be
// an error between Begin and End, where lists run too.
static void refuse_mixed_primitives_in_selection(GLuint list) {
  // Reads the remembered mode first, so in ordinary rendering the function returns without walking
  // the call graph.
  const GLenum render_mode = gl_render_mode();
  if (render_mode != GL_SELECT && render_mode != GL_FEEDBACK) return;
  // The question is about what the list reaches and not just its own commands, so the graph is
  // asked rather than a flag of the one list.
  if (g_list_calls.reaches_mixed_primitives(list))
    rb_raise(rb_eArgError,
             "GL.CallList: list %u draws primitives this OpenGL would run as several kinds in one "
             "draw, which it cannot do in %s mode",
             list, render_mode == GL_SELECT ? "selection" : "feedback");
}

// So can a display list (an Enable compiled into it), and one run between Begin and End can
// even end the primitive, switch arrays and begin a new one. The state is read again around
// the next primitive, where OpenGL can be asked.
static VALUE gl_CallList(VALUE, VALUE list_value) {
  // The checks run before glCallList for two reasons: while compiling, a call once recorded cannot
  // be taken out of the list again, and while executing, the list would already have drawn.
  const GLuint list = num2gluint(list_value);
  if (g_list_compile.compiling) {
    // Mesa crashes at EndList when a list run inside its executed primitive is also compiled.
    if (gl_list_primitive_executing())
      rb_raise(rb_eArgError,
               "GL.CallList: a list compiled with COMPILE_AND_EXECUTE cannot call lists between Begin and End");
    // Hands the call to the graph, which reports the first obstacle it meets or Problem::none. The
    // test above comes first because list_exists asks OpenGL, and OpenGL gives no valid answer
    // inside an executing primitive.
    const gl_lists::Finding finding = g_list_calls.add_call(list, list_exists);
    if (finding.problem != gl_lists::Problem::none) refuse_list_call(list, finding);
  }
  refuse_mixed_primitives_in_selection(list);
  glCallList(list);
  // Comes after glCallList because the list may have changed array state. It is called while
  // compiling as well, without checking whether the list really ran.
  gl_display_list_ran();
  return Qnil;
}

static VALUE gl_DeleteLists(VALUE, VALUE list_value, VALUE range_value) {
  const GLuint list = num2gluint(list_value);
  const GLsizei range = num2glint(range_value);
  // Checked before anything is deleted. DeleteLists(10, 5) covers the names 10 to 14; if the list
  // being compiled leads to 12, the exception names 12 and all five lists stay as they were.
  // Deleting 12 would undo the existence check that gl_CallList made when the call was compiled.
  if (std::optional<gl_lists::ListName> reached = g_list_calls.reached_while_compiling(list, range))
    rb_raise(rb_eArgError, "GL.DeleteLists: list %u is called by the list being compiled", *reached);
  // What a deleted list called is kept: a name that no longer exists stops every walk there.
  glDeleteLists(list, range);
  return Qnil;
}

// A rectangle is drawn as a primitive of quads (compiled into a list as one).
template <auto Command> static VALUE rectangle(VALUE self, VALUE x1, VALUE y1, VALUE x2, VALUE y2) {
  // The command goes first: if a conversion raises, no rectangle was drawn and none is noted.
  const VALUE result = GLCommand<Command>::call(self, x1, y1, x2, y2);
  gl_note_primitive_kind(GL_QUADS);
  return result;
}
// Built on rectangle instead of GL_COMMAND, because the plain wrapper would draw without noting
// the quads in the call graph.
static constexpr auto gl_Rectd = &rectangle<glRectd>;
static constexpr auto gl_Recti = &rectangle<glRecti>;

static VALUE gl_Begin(VALUE, VALUE mode) {
  const GLenum m = num2glenum(mode);
  // Runs before glBegin, the last moment at which OpenGL can still be queried. primitive_open is
  // not yet set for this primitive either, so gl_list_primitive_executing does not report it too
  // early.
  gl_primitive_bounds();
  glBegin(m);
  gl_note_primitive_kind(m);
  // Outside a list the flag stays false, since it describes a compiled Begin and not one that is
  // merely running.
  if (g_list_compile.compiling) g_list_compile.primitive_open = true;
  return Qnil;
}
static VALUE gl_End(VALUE) {
  glEnd();
  // Cleared before gl_primitive_bounds runs, so that gl_list_primitive_executing is already false
  // when the state is read again.
  if (g_list_compile.compiling) g_list_compile.primitive_open = false;
  // The first moment after the primitive at which OpenGL answers again; the matching call in
  // gl_Begin covers the time before it.
  gl_primitive_bounds();
  return Qnil;
}

// Pixel-store parameters beyond OpenGL 1.1's twelve would move where transfers read and write
// (see gl_bounds::pixel_store_parameter_refused); they are refused rather than passed on.
template <typename Param, void (*Store)(GLenum, Param)>
static VALUE pixel_store(VALUE, VALUE pname_value, VALUE param_value) {
  // Both arguments are converted before the parameter name is judged, so an argument of the wrong
  // type raises its conversion error even for a refused name.
  const GLenum pname = num2glenum(pname_value);
  const Param param = gl_arg<Param>(param_value);
  if (gl_bounds::pixel_store_parameter_refused(pname))
    rb_raise(rb_eArgError, "pixel-store parameter 0x%04X is not supported", pname);
  Store(pname, param);
  return Qnil;
}
// Param decides how the script's value is converted: to GLfloat here, to GLint below. The
// unsuffixed PixelStore is registered with this float form.
static constexpr auto gl_PixelStoref = &pixel_store<GLfloat, glPixelStoref>;
static constexpr auto gl_PixelStorei = &pixel_store<GLint, glPixelStorei>;

// ---------------------------------------------------------------------------------------
// Variable-arity dispatchers: separate components or one Array of them, always sent through
// the double-precision variant.

[[noreturn]] static void type_mismatch(VALUE arg) {
  // Names the class of the offending value, for example "type mismatch:String".
  rb_raise(rb_eTypeError, "type mismatch:%s", rb_obj_classname(arg));
}

// Accepts real Arrays, including subclasses, but does not try to convert other objects. The length
// is returned so that callers can choose an OpenGL function by it.
static long array_argument(VALUE arg) {
  if (!RB_TYPE_P(arg, T_ARRAY)) type_mismatch(arg);
  return RARRAY_LEN(arg);
}

// Components are fetched before any is converted: a conversion may run script code that
// changes the array, and rb_ary_entry answers nil past its end.
#define AT(ary, i) rb_ary_entry(ary, i)

// This function and the next have the same shape so that either can be the BadArrayLength argument
// of dispatch_2_to_4. TexCoord([1]) raises ArgumentError with "array length:1".
[[noreturn]] static void array_length_error(long len) { rb_raise(rb_eArgError, "array length:%ld", len); }
// Vertex raises a different class: Vertex([1]) gives a RuntimeError with "glVertex vertex num
// error!:1". A script that rescues ArgumentError alone does not catch it.
[[noreturn]] static void vertex_count_error(long len) {
  rb_raise(rb_eRuntimeError, "glVertex vertex num error!:%ld", len);
}

// Two to four components (Vertex, TexCoord, RasterPos): separately or as one Array.
template <auto Fn2, auto Fn3, auto Fn4, void (*BadArrayLength)(long)>
static VALUE dispatch_2_to_4(int argc, VALUE *argv, VALUE obj) {
  VALUE a0, a1, a2, a3;
  // The format "13" means one required and three optional arguments, so none or more than four
  // raise here. The result is the number passed, not the number that are not nil: Vertex(1, nil)
  // counts as two, and the nil then goes to the conversion.
  switch (rb_scan_args(argc, argv, "13", &a0, &a1, &a2, &a3)) {
    case 1:
      // A single argument has to be an Array. TexCoord(0.5) therefore raises "type mismatch:Float"
      // and is not taken as a one-component coordinate; TexCoord1d and its relatives serve that
      // purpose.
      switch (long len = array_argument(a0)) {
        case 2: return Fn2(obj, AT(a0, 0), AT(a0, 1));
        case 3: return Fn3(obj, AT(a0, 0), AT(a0, 1), AT(a0, 2));
        case 4: return Fn4(obj, AT(a0, 0), AT(a0, 1), AT(a0, 2), AT(a0, 3));
        // Both functions passed for BadArrayLength raise. A replacement that returned would fall
        // through into the two-component case with a1 still nil.
        default: BadArrayLength(len);
      }
    case 2: return Fn2(obj, a0, a1);
    case 3: return Fn3(obj, a0, a1, a2);
    // Reached with exactly four arguments, as rb_scan_args has ruled out every other count.
    default: return Fn4(obj, a0, a1, a2, a3);
  }
}

static VALUE gl_Vertex(int argc, VALUE *argv, VALUE obj) {
  // The component count picks the variant: Vertex([1, 2, 3]) and Vertex(1, 2, 3) both end in
  // glVertex3d(1.0, 2.0, 3.0).
  return dispatch_2_to_4<gl_Vertex2d, gl_Vertex3d, gl_Vertex4d, vertex_count_error>(argc, argv, obj);
}

static VALUE gl_Normal(int argc, VALUE *argv, VALUE obj) {
  VALUE a0, a1, a2;
  // The format "12" lets one to three arguments through, so two arguments get past rb_scan_args
  // and are refused by the default case with "arg length:2".
  switch (int count = rb_scan_args(argc, argv, "12", &a0, &a1, &a2)) {
    case 1:
      // A normal has exactly three components, so unlike the other dispatchers this one checks for
      // a single length before fetching.
      if (long len = array_argument(a0); len != 3) array_length_error(len);
      return gl_Normal3d(obj, AT(a0, 0), AT(a0, 1), AT(a0, 2));
    case 3: return gl_Normal3d(obj, a0, a1, a2);
    default: rb_raise(rb_eArgError, "arg length:%d", count);
  }
}

// Components go to OpenGL as doubles, where full intensity is 1.0. Color(255, 0, 0) is therefore
// not the same as Color3ub(255, 0, 0), whose integers OpenGL scales down to that range. With three
// components OpenGL sets alpha to 1.
static VALUE gl_Color(int argc, VALUE *argv, VALUE obj) {
  VALUE a0, a1, a2, a3;
  switch (int count = rb_scan_args(argc, argv, "13", &a0, &a1, &a2, &a3)) {
    case 1:
      switch (long len = array_argument(a0)) {
        case 3: return gl_Color3d(obj, AT(a0, 0), AT(a0, 1), AT(a0, 2));
        case 4: return gl_Color4d(obj, AT(a0, 0), AT(a0, 1), AT(a0, 2), AT(a0, 3));
        default: array_length_error(len);
      }
    case 3: return gl_Color3d(obj, a0, a1, a2);
    case 4: return gl_Color4d(obj, a0, a1, a2, a3);
    // Two separate arguments end here with "arg length:2", while an Array of two is refused above
    // with "array length:2".
    default: rb_raise(rb_eArgError, "arg length:%d", count);
  }
}

static VALUE gl_TexCoord(int argc, VALUE *argv, VALUE obj) {
  // Differs from gl_Vertex in the error for a wrong Array length as well as in the OpenGL
  // functions: here it is an ArgumentError.
  return dispatch_2_to_4<gl_TexCoord2d, gl_TexCoord3d, gl_TexCoord4d, array_length_error>(argc, argv, obj);
}

static VALUE gl_RasterPos(int argc, VALUE *argv, VALUE obj) {
  return dispatch_2_to_4<gl_RasterPos2d, gl_RasterPos3d, gl_RasterPos4d, array_length_error>(argc, argv,
                                                                                           obj);
}

#undef AT

// ---------------------------------------------------------------------------------------
// Generic parameter setters: the enums first, then the last argument picks the vector form
// (an Array, up to four values, missing ones 0) or the scalar form.

static VALUE gl_Lightfv(VALUE, VALUE light, VALUE pname, VALUE params) {
  // Separate declarators are evaluated in order, so the light is converted before the parameter
  // name, and both before the values.
  GLenum l = num2glenum(light), p = num2glenum(pname);
  if (RB_TYPE_P(params, T_ARRAY)) {
    // OpenGL reads as many values as the parameter name calls for, up to four, so the buffer has
    // to be filled completely. A POSITION given as [1, 2, 3] becomes {1, 2, 3, 0}, and with w at 0
    // OpenGL treats the light as directional.
    GLfloat values[4] = {0, 0, 0, 0};
    ary2cflt(params, values, 4);
    glLightfv(l, p, values);
  } else {
    // The scalar form suits parameters with one value, such as SPOT_CUTOFF. For a colour or
    // position OpenGL records an invalid-enum error instead of reading past a single float.
    glLightf(l, p, num2glfloat(params));
  }
  return Qnil;
}

static VALUE gl_Materialfv(VALUE, VALUE face, VALUE pname, VALUE params) {
  GLenum f = num2glenum(face), p = num2glenum(pname);
  if (RB_TYPE_P(params, T_ARRAY)) {
    // Missing components become 0, alpha included: DIFFUSE given as [1, 0, 0] sets {1, 0, 0, 0}.
    // Scripts that blend have to pass the fourth value themselves.
    GLfloat values[4] = {0, 0, 0, 0};
    ary2cflt(params, values, 4);
    glMaterialfv(f, p, values);
  } else {
    glMaterialf(f, p, num2glfloat(params));
  }
  return Qnil;
}

static VALUE gl_LightModelfv(VALUE, VALUE pname, VALUE params) {
  GLenum p = num2glenum(pname);
  if (RB_TYPE_P(params, T_ARRAY)) {
    // LIGHT_MODEL_AMBIENT uses all four values. For the one-value switches OpenGL reads the first
    // and ignores the rest.
    GLfloat values[4] = {0, 0, 0, 0};
    ary2cflt(params, values, 4);
    glLightModelfv(p, values);
  } else {
    glLightModelf(p, num2glfloat(params));
  }
  return Qnil;
}

static VALUE gl_TexGendv(VALUE, VALUE coord, VALUE pname, VALUE params) {
  GLenum c = num2glenum(coord), p = num2glenum(pname);
  if (RB_TYPE_P(params, T_ARRAY)) {
    // Doubles here, as the plane equations of OBJECT_PLANE and EYE_PLANE are passed in full
    // precision. Planes need the Array form; a generation mode such as SPHERE_MAP is a single
    // number and fits the scalar form.
    GLdouble values[4] = {0, 0, 0, 0};
    ary2cdbl(params, values, 4);
    glTexGendv(c, p, values);
  } else {
    glTexGend(c, p, num2gldouble(params));
  }
  return Qnil;
}

// The vector forms of TexEnv and Fog insist on four values: OpenGL reads four for colours.
static void four_floats(VALUE params, GLfloat values[4]) {
  // The caller must have checked that params is an Array, because RARRAY_LEN does not check it.
  long len = RARRAY_LEN(params);
  // Stricter than Light and Material: a three-value colour raises "array length:3" here instead of
  // being filled up with 0. Longer Arrays pass, and four values are asked of ary2cflt.
  if (len < 4) rb_raise(rb_eArgError, "array length:%ld", len);
  ary2cflt(params, values, 4);
}

static VALUE gl_TexEnvfv(VALUE, VALUE target, VALUE pname, VALUE params) {
  GLenum t = num2glenum(target), p = num2glenum(pname);
  if (RB_TYPE_P(params, T_ARRAY)) {
    GLfloat values[4] = {0, 0, 0, 0};
    // The length rule holds for every parameter name, so even a one-value parameter passed as an
    // Array needs four entries.
    four_floats(params, values);
    glTexEnvfv(t, p, values);
  } else {
    glTexEnvf(t, p, num2glfloat(params));
  }
  return Qnil;
}

static VALUE gl_Fogfv(VALUE, VALUE pname, VALUE params) {
  GLenum p = num2glenum(pname);
  // Both forms share this buffer and the vector call below. A scalar fills the first place:
  // Fog(FOG_DENSITY, 0.5) passes {0.5, 0, 0, 0}, of which OpenGL reads one value. Fog(FOG_COLOR,
  // 0.5) is accepted too and sets that same quadruple as the colour.
  GLfloat values[4] = {0, 0, 0, 0};
  if (RB_TYPE_P(params, T_ARRAY))
    four_floats(params, values);
  else
    values[0] = num2glfloat(params);
  glFogfv(p, values);
  return Qnil;
}

static VALUE gl_ClipPlane(VALUE, VALUE plane, VALUE equation) {
  GLenum p = num2glenum(plane);
  // There is no scalar form of a plane, so anything but an Array is refused.
  if (!RB_TYPE_P(equation, T_ARRAY)) type_mismatch(equation);
  // Missing coefficients stay 0: [0, 1, 0] becomes the plane {0, 1, 0, 0}, which keeps the half
  // with y at or above 0. OpenGL transforms the equation by the modelview matrix in force at this
  // call, so later matrix changes do not move the plane.
  GLdouble values[4] = {0, 0, 0, 0};
  ary2cdbl(equation, values, 4);
  glClipPlane(p, values);
  return Qnil;
}

// ---------------------------------------------------------------------------------------
// Queries

static VALUE gl_IsEnabled(VALUE, VALUE cap) {
  // Returns the Integer 1 or 0, not true or false. Since 0 counts as true in Ruby, scripts have to
  // compare the result with a number.
  return INT2FIX(glIsEnabled(num2glenum(cap)) ? 1 : 0);
}

// Gives 1 or 0 like IsEnabled, and OpenGL answers 0 for a name that was reserved by nobody.
static VALUE gl_IsList(VALUE, VALUE list) { return INT2FIX(glIsList(num2gluint(list)) ? 1 : 0); }

static VALUE gl_GenLists(VALUE, VALUE range_value) {
  const GLsizei range = num2glint(range_value);
  // Refused before OpenGL is asked, so an oversized request reserves nothing. A negative range
  // passes this test and is left to OpenGL, which records an invalid-value error and returns 0.
  if (range > gl_bounds::kMostNamesAtOnce)
    rb_raise(rb_eArgError, "GL.GenLists: %d lists at once are more than %d", range,
             gl_bounds::kMostNamesAtOnce);
  const GLuint first = glGenLists(range);
  // The names are empty lists now, whatever lists they named before.
  if (first != 0) g_list_calls.forget(first, range);
  // The name is handed over as a signed number, so one above 0x7FFFFFFF appears negative to the
  // script.
  return rb_int2inum(static_cast<GLint>(first));
}

// OpenGL clears the error flag it reports, so asking twice after one mistake gives the error first
// and then 0.
static VALUE gl_GetError(VALUE) { return rb_int2inum(static_cast<GLint>(glGetError())); }

static VALUE gl_GetString(VALUE, VALUE name) {
  const GLubyte *text = glGetString(num2glenum(name));
  // OpenGL returns a null pointer for an unknown name or when it cannot answer, and
  // rb_str_new_cstr must not be given one.
  if (!text) rb_raise(rb_eArgError, "NULL pointer given");
  // Copies the text into a Ruby String, because the original belongs to OpenGL.
  return rb_str_new_cstr(reinterpret_cast<const char *>(text));
}

// Copies the first count values into a new Array of Floats. The caller guarantees that the buffer
// holds at least that many.
static VALUE float_array(const GLdouble *values, int count) {
  VALUE result = rb_ary_new_capa(count);
  for (int i = 0; i < count; ++i) rb_ary_push(result, rb_float_new(values[i]));
  return result;
}

// Names whose value list has no fixed length: OpenGL writes as many values as the matching
// count query reports, possibly more than the usual 32.
static GLint variable_length_count(GLenum pname) {
  // The result is a length for the names listed here and 0 for all others, which tells
  // gl_GetDoublev that its fixed buffer will do.
  GLenum count_name;
  switch (pname) {
    case 0x86A3: count_name = 0x86A2; break;  // compressed texture formats
    case 0x87FF: count_name = 0x87FE; break;  // program binary formats
    case 0x8DF8: count_name = 0x8DF9; break;  // shader binary formats
    default: return 0;
  }
  GLint count = 0;
  glGetIntegerv(count_name, &count);
  // A count query that fails leaves the 0 set above, and a negative count is treated the same way,
  // so the result can be used as a size without another check.
  return count > 0 ? count : 0;
}

// Names whose query makes Mesa's software renderers call a driver hook they do not have (the
// device identity of the Windows memory-object extension): asked as an unknown name instead,
// which OpenGL answers with INVALID_ENUM.
static GLenum answerable_name(GLenum pname) {
  // Replaces these two names with 0 and leaves every other name unchanged. The script still gets
  // the ordinary result for an unknown name: an error to be read with GetError, and 0.0 as the
  // value.
  return pname == 0x9599 /* DEVICE_LUID_EXT */ || pname == 0x959A /* DEVICE_NODE_MASK_EXT */
             ? 0
             : pname;
}

static VALUE gl_GetDoublev(VALUE, VALUE pname_value) {
  GLenum pname = answerable_name(num2glenum(pname_value));
  // Room for 32 values, twice what the largest results below, the 4 by 4 matrices, need. The zeros
  // matter when OpenGL rejects a name: nothing is written then, and the script receives 0.0 rather
  // than stray memory.
  GLdouble values[32] = {0};
  // Only lists longer than the fixed buffer need the heap. If 40 formats are reported, all 40 are
  // read because OpenGL writes them all, but the script gets the first, just as it does for a
  // short list in the default case below.
  if (GLint count = variable_length_count(pname); count > 32) {
    GLdouble first;
    {
      // The inner block frees the vector before rb_float_new runs. That call may raise, and a Ruby
      // exception would skip the vector's destructor and leak its memory.
      std::vector<GLdouble> many(static_cast<size_t>(count), 0.0);
      glGetDoublev(pname, many.data());
      first = many[0];
    }
    return rb_float_new(first);
  }
  glGetDoublev(pname, values);
  // OpenGL does not say how many values it wrote, so the parameter name decides how many are
  // returned and in what shape. A name with several values that is missing from these cases would
  // yield just its first.
  switch (pname) {
    case GL_CURRENT_COLOR: case GL_CURRENT_TEXTURE_COORDS: case GL_CURRENT_RASTER_COLOR:
    case GL_CURRENT_RASTER_TEXTURE_COORDS: case GL_CURRENT_RASTER_POSITION:
    case GL_LIGHT_MODEL_AMBIENT: case GL_FOG_COLOR: case GL_ACCUM_CLEAR_VALUE: case GL_VIEWPORT:
    case GL_SCISSOR_BOX: case GL_COLOR_CLEAR_VALUE: case GL_COLOR_WRITEMASK:
    case GL_MAP2_GRID_DOMAIN: case GL_TEXTURE_ENV_COLOR:
    case 0x8005:  // blend colour of the imaging subset
      return float_array(values, 4);
    case GL_CURRENT_NORMAL:
      return float_array(values, 3);
    case GL_POINT_SIZE_RANGE: case GL_LINE_WIDTH_RANGE: case GL_POLYGON_MODE: case GL_DEPTH_RANGE:
    case GL_MAX_VIEWPORT_DIMS: case GL_MAP1_GRID_DOMAIN: case GL_MAP2_GRID_SEGMENTS:
      return float_array(values, 2);
    // OpenGL stores matrices by columns, so each inner Array is one column and not a row. After
    // LoadIdentity and Translate(1, 2, 3) the fourth one, values 12 to 15, is [1.0, 2.0, 3.0,
    // 1.0].
    case GL_MODELVIEW_MATRIX: case GL_PROJECTION_MATRIX: case GL_TEXTURE_MATRIX: {
      VALUE columns = rb_ary_new_capa(4);
      for (int i = 0; i < 4; ++i) rb_ary_push(columns, float_array(values + 4 * i, 4));
      return columns;
    }
    // Single values come back as a bare Float whatever their type in OpenGL: an enabled capability
    // reads as 1.0.
    default:
      // Includes POLYGON_STIPPLE, for which OpenGL reports only the enable state.
      return rb_float_new(values[0]);
  }
}

static VALUE gl_GetMaterial(VALUE, VALUE face, VALUE pname_value) {
  GLenum f = num2glenum(face), pname = num2glenum(pname_value);
  GLfloat params[4] = {0, 0, 0, 0};
  glGetMaterialfv(f, pname, params);
  // SHININESS has one value but is still returned in an Array, as [value]. Other names give four
  // entries; for COLOR_INDEXES OpenGL fills three, and the last keeps its initial 0.0.
  int count = pname == GL_SHININESS ? 1 : 4;
  VALUE result = rb_ary_new_capa(count);
  for (int i = 0; i < count; ++i) rb_ary_push(result, rb_float_new(params[i]));
  return result;
}

// The mask is 32 rows of 4 bytes, but OpenGL places them by the pack settings: a row length,
// skips or an alignment above 4 would make it write past 128 bytes. Those are set to their
// defaults for the call (the bit order, PACK_LSB_FIRST, stays the script's).
static VALUE gl_GetPolygonStipple(VALUE) {
  // The alignment has to stay last, because the loops below recognise it by index 3.
  static const GLenum layout[] = {GL_PACK_ROW_LENGTH, GL_PACK_SKIP_ROWS, GL_PACK_SKIP_PIXELS,
                                  GL_PACK_ALIGNMENT};
  // Starts from OpenGL's defaults, so that a query that fails still leaves something valid to
  // restore; an alignment of 0 would be refused.
  GLint saved[4] = {0, 0, 0, 4};
  for (int i = 0; i < 4; ++i) glGetIntegerv(layout[i], &saved[i]);
  // With these settings a row of 32 bits takes 4 bytes, and 32 rows fill exactly 128. A row length
  // of 64 would instead place rows 8 bytes apart, and the last would end at byte 31 * 8 + 4 = 252,
  // well past the mask.
  for (int i = 0; i < 4; ++i) glPixelStorei(layout[i], i == 3 ? 4 : 0);
  GLubyte mask[128];
  // If OpenGL refuses the query, the script receives 128 zero bytes instead of leftover stack
  // contents.
  memset(mask, 0, sizeof mask);
  glGetPolygonStipple(mask);
  // Restored before the String is made, because its allocation may raise and would then leave the
  // script's pack settings changed.
  for (int i = 0; i < 4; ++i) glPixelStorei(layout[i], saved[i]);
  // The length is given explicitly, as the mask is binary and may contain zero bytes.
  return rb_str_new(reinterpret_cast<const char *>(mask), sizeof mask);
}

static VALUE gl_LoadMatrixd(VALUE, VALUE m) {
  // Not initialised here: ary2cmat4x4 has to fill all sixteen values or raise. glLoadMatrixd reads
  // them by columns, so the translation belongs in elements 12 to 14.
  GLdouble matrix[16];
  ary2cmat4x4(m, matrix);
  glLoadMatrixd(matrix);
  return Qnil;
}

static VALUE gl_MultMatrixd(VALUE, VALUE m) {
  GLdouble matrix[16];
  ary2cmat4x4(m, matrix);
  // OpenGL multiplies on the right of the current matrix, so the transformation given last is the
  // first applied to a vertex.
  glMultMatrixd(matrix);
  return Qnil;
}

// ---------------------------------------------------------------------------------------
// Registration

using AnyFunction = VALUE (*)(...);

// One row of the registration table. The function pointer has lost its real type, so arity is all
// that tells Ruby how to call it; gl_function makes sure that the two agree.
struct GLFunction {
  const char *name;
  int arity;
  AnyFunction function;
  const char *private_alias;  // a second name made on the module's own (private) methods
};

// Counts the parameters after the receiver. gl_Scissor takes the receiver and four values, which
// gives 4, the number a script passes.
template <typename... Args> constexpr int arity_of(VALUE (*)(VALUE, Args...)) {
  return sizeof...(Args);
}
// Chosen for functions that take argc and argv, such as gl_Vertex. Ruby uses -1 to mark this
// calling form, and the function then checks its own argument count.
constexpr int arity_of(VALUE (*)(int, VALUE *, VALUE)) { return -1; }

template <int Arity, auto Function>
static GLFunction gl_function(const char *name, const char *private_alias = nullptr) {
  // The cast below hides the signature from the compiler. Without this check a wrong number in the
  // table would make Ruby call the function with too many or too few arguments.
  static_assert(arity_of(Function) == Arity, "arity differs from the native function's");
  return {name, Arity, reinterpret_cast<AnyFunction>(Function), private_alias};
}

// Moves the arity and the function into template arguments, so that the check in gl_function
// happens for each row at compile time.
#define F(name, arity, function) gl_function<arity, function>(name)
#define F_ALIASED(name, arity, function, alias) gl_function<arity, function>(name, alias)

// Values are signed 32-bit numbers, so a mask with all bits set, such as ALL_CLIENT_ATTRIB_BITS,
// reaches scripts as -1.
struct GLConstant {
  const char *name;
  int32_t value;
};
// C(LINES) becomes {"LINES", GL_LINES}. The # and ## operators take the argument as written, so a
// name like TRUE still works if some header defines it as a macro.
#define C(name) {#name, static_cast<int32_t>(GL_##name)}
// For names that C cannot form. A Ruby constant may not begin with a digit, so GL_2D keeps its
// prefix and appears as GL::GL_2D; other rows spell out a number and so do not depend on the
// header defining the name.
#define V(name, value) {#name, static_cast<int32_t>(value)}

void InitializeGL() {
  // Several names may share a function. The unsuffixed forms differ in precision: Rotate uses
  // doubles, TexParameter and PixelTransfer use floats, and Index uses integers, so a fraction
  // given to Index does not reach OpenGL.
  static const GLFunction functions[] = {
      // Framebuffer and fragment state
      F("ClearIndex", 1, gl_ClearIndex),
      F("ClearColor", 4, gl_ClearColor),
      F("Clear", 1, gl_Clear),
      F("IndexMask", 1, gl_IndexMask),
      F("ColorMask", 4, gl_ColorMask),
      F("AlphaFunc", 2, gl_AlphaFunc),
      F("BlendFunc", 2, gl_BlendFunc),
      F("LogicOp", 1, gl_LogicOp),
      F("CullFace", 1, gl_CullFace),
      F("FrontFace", 1, gl_FrontFace),
      F("PointSize", 1, gl_PointSize),
      F("LineWidth", 1, gl_LineWidth),
      F("LineStipple", 2, gl_LineStipple),
      F("PolygonMode", 2, gl_PolygonMode),
      F("PolygonOffset", 2, gl_PolygonOffset),
      F("GetPolygonStipple", 0, gl_GetPolygonStipple),
      F("EdgeFlag", 1, gl_EdgeFlag),
      F("Scissor", 4, gl_Scissor),
      F("ClipPlane", 2, gl_ClipPlane),
      F("DrawBuffer", 1, gl_DrawBuffer),
      F("ReadBuffer", 1, gl_ReadBuffer),
      F("Enable", 1, gl_Enable),
      F("Disable", 1, gl_Disable),
      F("IsEnabled", 1, gl_IsEnabled),
      F_ALIASED("GetDoublev", 1, gl_GetDoublev, "GetDouble"),
      F("PushAttrib", 1, gl_PushAttrib),
      F("PopAttrib", 0, gl_PopAttrib),
      // Render mode
      F("RenderMode", 1, gl_RenderMode),
      // Errors, strings, synchronisation, hints, depth and accumulation
      F("GetError", 0, gl_GetError),
      F("GetString", 1, gl_GetString),
      F("Finish", 0, gl_Finish),
      F("Flush", 0, gl_Flush),
      F("Hint", 2, gl_Hint),
      F("ClearDepth", 1, gl_ClearDepth),
      F("DepthFunc", 1, gl_DepthFunc),
      F("DepthMask", 1, gl_DepthMask),
      F("DepthRange", 2, gl_DepthRange),
      F("ClearAccum", 4, gl_ClearAccum),
      F("Accum", 2, gl_Accum),
      // Transformation
      F("MatrixMode", 1, gl_MatrixMode),
      F("Ortho", 6, gl_Ortho),
      F("Frustum", 6, gl_Frustum),
      F("Viewport", 4, gl_Viewport),
      F("PushMatrix", 0, gl_PushMatrix),
      F("PopMatrix", 0, gl_PopMatrix),
      F("LoadIdentity", 0, gl_LoadIdentity),
      F("LoadMatrix", 1, gl_LoadMatrixd),
      F("MultMatrix", 1, gl_MultMatrixd),
      F("Rotated", 4, gl_Rotated),
      F("Rotate", 4, gl_Rotated),
      F("Scaled", 3, gl_Scaled),
      F("Scale", 3, gl_Scaled),
      F("Translated", 3, gl_Translated),
      F("Translate", 3, gl_Translated),
      // Display lists
      F("IsList", 1, gl_IsList),
      F("DeleteLists", 2, gl_DeleteLists),
      F("GenLists", 1, gl_GenLists),
      F("NewList", 2, gl_NewList),
      F("EndList", 0, gl_EndList),
      F("CallList", 1, gl_CallList),
      F("ListBase", 1, gl_ListBase),
      // Primitives and vertex attributes
      F("Begin", 1, gl_Begin),
      F("End", 0, gl_End),
      F("Vertex2d", 2, gl_Vertex2d),
      F("Vertex2f", 2, gl_Vertex2f),
      F("Vertex2i", 2, gl_Vertex2i),
      F("Vertex3d", 3, gl_Vertex3d),
      F("Vertex3f", 3, gl_Vertex3f),
      F("Vertex3i", 3, gl_Vertex3i),
      F("Vertex4d", 4, gl_Vertex4d),
      F("Vertex4f", 4, gl_Vertex4f),
      F("Vertex4i", 4, gl_Vertex4i),
      F("Vertex", -1, gl_Vertex),
      F("Normal3d", 3, gl_Normal3d),
      F("Normal3i", 3, gl_Normal3i),
      F("Normal", -1, gl_Normal),
      F("Indexd", 1, gl_Indexd),
      F("Indexi", 1, gl_Indexi),
      F("Index", 1, gl_Indexi),
      F("Color3d", 3, gl_Color3d),
      F("Color3f", 3, gl_Color3f),
      F("Color3i", 3, gl_Color3i),
      F("Color3s", 3, gl_Color3s),
      F("Color3ub", 3, gl_Color3ub),
      F("Color3ui", 3, gl_Color3ui),
      F("Color3us", 3, gl_Color3us),
      F("Color4b", 4, gl_Color4b),
      F("Color4d", 4, gl_Color4d),
      F("Color4f", 4, gl_Color4f),
      F("Color4i", 4, gl_Color4i),
      F("Color4s", 4, gl_Color4s),
      F("Color4ub", 4, gl_Color4ub),
      F("Color4ui", 4, gl_Color4ui),
      F("Color4us", 4, gl_Color4us),
      F("Color", -1, gl_Color),
      F("TexCoord1d", 1, gl_TexCoord1d),
      F("TexCoord1f", 1, gl_TexCoord1f),
      F("TexCoord1i", 1, gl_TexCoord1i),
      F("TexCoord1s", 1, gl_TexCoord1s),
      F("TexCoord2d", 2, gl_TexCoord2d),
      F("TexCoord2f", 2, gl_TexCoord2f),
      F("TexCoord2i", 2, gl_TexCoord2i),
      F("TexCoord2s", 2, gl_TexCoord2s),
      F("TexCoord3d", 3, gl_TexCoord3d),
      F("TexCoord3f", 3, gl_TexCoord3f),
      F("TexCoord3i", 3, gl_TexCoord3i),
      F("TexCoord3s", 3, gl_TexCoord3s),
      F("TexCoord4d", 4, gl_TexCoord4d),
      F("TexCoord4f", 4, gl_TexCoord4f),
      F("TexCoord4i", 4, gl_TexCoord4i),
      F("TexCoord4s", 4, gl_TexCoord4s),
      F("TexCoord", -1, gl_TexCoord),
      F("RasterPos2d", 2, gl_RasterPos2d),
      F("RasterPos2i", 2, gl_RasterPos2i),
      F("RasterPos3d", 3, gl_RasterPos3d),
      F("RasterPos3i", 3, gl_RasterPos3i),
      F("RasterPos4d", 4, gl_RasterPos4d),
      F("RasterPos4i", 4, gl_RasterPos4i),
      F("RasterPos", -1, gl_RasterPos),
      F("Rectd", 4, gl_Rectd),
      F("Recti", 4, gl_Recti),
      // Lighting and materials
      F("ShadeModel", 1, gl_ShadeModel),
      F("Lightf", 3, gl_Lightf),
      F("Lighti", 3, gl_Lighti),
      F("Lightfv", 3, gl_Lightfv),
      F("Light", 3, gl_Lightfv),
      F("LightModelf", 2, gl_LightModelf),
      F("LightModeli", 2, gl_LightModeli),
      F("LightModel", 2, gl_LightModelfv),
      F("Materialf", 3, gl_Materialf),
      F("Materiali", 3, gl_Materiali),
      F("Material", 3, gl_Materialfv),
      F("GetMaterial", 2, gl_GetMaterial),
      F("ColorMaterial", 2, gl_ColorMaterial),
      // Pixel state
      F("PixelZoom", 2, gl_PixelZoom),
      F("PixelStoref", 2, gl_PixelStoref),
      F("PixelStorei", 2, gl_PixelStorei),
      F("PixelStore", 2, gl_PixelStoref),
      F("PixelTransferf", 2, gl_PixelTransferf),
      F("PixelTransferi", 2, gl_PixelTransferi),
      F("PixelTransfer", 2, gl_PixelTransferf),
      // Pixel transfers
      F("ReadPixels", 6, gl_ReadPixels),
      F("CopyPixels", 5, gl_CopyPixels),
      F("GetTexImage", 4, gl_GetTexImage),
      // Stencil
      F("StencilFunc", 3, gl_StencilFunc),
      F("StencilMask", 1, gl_StencilMask),
      F("StencilOp", 3, gl_StencilOp),
      F("ClearStencil", 1, gl_ClearStencil),
      // Texture coordinate generation, environment and parameters
      F("TexGend", 3, gl_TexGend),
      F("TexGeni", 3, gl_TexGeni),
      F("TexGen", 3, gl_TexGendv),
      F("TexEnvf", 3, gl_TexEnvf),
      F("TexEnvi", 3, gl_TexEnvi),
      F("TexEnv", 3, gl_TexEnvfv),
      F("TexParameterf", 3, gl_TexParameterf),
      F("TexParameteri", 3, gl_TexParameteri),
      F("TexParameter", 3, gl_TexParameterf),
      // Texture image
      F("TexImage2D", 9, gl_TexImage2D),
      // Evaluators
      F("Map1d", 6, gl_Map1d),
      F("Map2d", 10, gl_Map2d),
      F("EvalCoord1d", 1, gl_EvalCoord1d),
      F("EvalCoord2d", 2, gl_EvalCoord2d),
      F("MapGrid1d", 3, gl_MapGrid1d),
      F("MapGrid2d", 6, gl_MapGrid2d),
      F("EvalPoint1", 1, gl_EvalPoint1),
      F("EvalPoint2", 2, gl_EvalPoint2),
      F("EvalMesh1", 3, gl_EvalMesh1),
      F("EvalMesh2", 5, gl_EvalMesh2),
      // Fog
      F("Fogf", 2, gl_Fogf),
      F("Fogi", 2, gl_Fogi),
      F("Fog", 2, gl_Fogfv),
      // Feedback and selection
      F("PassThrough", 1, gl_PassThrough),
      F("FeedbackBuffer", -1, gl_FeedbackBuffer),
      F("SelectBuffer", -1, gl_SelectBuffer),
      F("InitNames", 0, gl_InitNames),
      F("LoadName", 1, gl_LoadName),
      F("PushName", 1, gl_PushName),
      F("PopName", 0, gl_PopName),
      // Client-side arrays and the client attribute stack
      F("EnableClientState", 1, gl_EnableClientState),
      F("DisableClientState", 1, gl_DisableClientState),
      F("PushClientAttrib", 1, gl_PushClientAttrib),
      F("PopClientAttrib", 0, gl_PopClientAttrib),
      F("VertexPointer", 4, gl_VertexPointer),
      F("NormalPointer", 3, gl_NormalPointer),
      F("ColorPointer", 4, gl_ColorPointer),
      F("IndexPointer", 3, gl_IndexPointer),
      F("TexCoordPointer", 4, gl_TexCoordPointer),
      F("EdgeFlagPointer", 2, gl_EdgeFlagPointer),
      F("ArrayElement", 1, gl_ArrayElement),
      F("DrawArrays", 3, gl_DrawArrays),
      F("DrawElements", 4, gl_DrawElements),
      F("InterleavedArrays", 3, gl_InterleavedArrays),
      // Texture objects and copies
      F("GenTextures", 1, gl_GenTextures),
      F("DeleteTextures", 1, gl_DeleteTextures),
      F("BindTexture", 2, gl_BindTexture),
      F("IsTexture", 1, gl_IsTexture),
      F("TexSubImage2D", 9, gl_TexSubImage2D),
      F("CopyTexImage1D", 7, gl_CopyTexImage1D),
      F("CopyTexImage2D", 8, gl_CopyTexImage2D),
      F("CopyTexSubImage1D", 6, gl_CopyTexSubImage1D),
      F("CopyTexSubImage2D", 8, gl_CopyTexSubImage2D),
  };
  // Names are given without their GL_ prefix, apart from those that would then begin with a digit.
  static const GLConstant constants[] = {
      C(FALSE), C(TRUE), C(BYTE), C(UNSIGNED_BYTE), C(SHORT), C(UNSIGNED_SHORT), C(INT),
      C(UNSIGNED_INT), C(FLOAT), C(DOUBLE), V(GL_2_BYTES, GL_2_BYTES), V(GL_3_BYTES, GL_3_BYTES),
      V(GL_4_BYTES, GL_4_BYTES), C(LINES), C(POINTS), C(LINE_STRIP), C(LINE_LOOP), C(TRIANGLES),
      C(TRIANGLE_STRIP), C(TRIANGLE_FAN), C(QUADS), C(QUAD_STRIP), C(POLYGON), C(EDGE_FLAG),
      C(VERTEX_ARRAY), C(NORMAL_ARRAY), C(COLOR_ARRAY), C(INDEX_ARRAY), C(TEXTURE_COORD_ARRAY),
      C(EDGE_FLAG_ARRAY), C(VERTEX_ARRAY_SIZE), C(VERTEX_ARRAY_TYPE), C(VERTEX_ARRAY_STRIDE),
      C(NORMAL_ARRAY_TYPE), C(NORMAL_ARRAY_STRIDE), C(COLOR_ARRAY_SIZE), C(COLOR_ARRAY_TYPE),
      C(COLOR_ARRAY_STRIDE), C(INDEX_ARRAY_TYPE), C(INDEX_ARRAY_STRIDE),
      C(TEXTURE_COORD_ARRAY_SIZE), C(TEXTURE_COORD_ARRAY_TYPE), C(TEXTURE_COORD_ARRAY_STRIDE),
      C(EDGE_FLAG_ARRAY_STRIDE), C(VERTEX_ARRAY_POINTER), C(NORMAL_ARRAY_POINTER),
      C(COLOR_ARRAY_POINTER), C(INDEX_ARRAY_POINTER), C(TEXTURE_COORD_ARRAY_POINTER),
      C(EDGE_FLAG_ARRAY_POINTER), C(V2F), C(V3F), C(C4UB_V2F), C(C4UB_V3F), C(C3F_V3F), C(N3F_V3F),
      C(C4F_N3F_V3F), C(T2F_V3F), C(T4F_V4F), C(T2F_C4UB_V3F), C(T2F_C3F_V3F), C(T2F_N3F_V3F),
      C(T2F_C4F_N3F_V3F), C(T4F_C4F_N3F_V4F), C(MATRIX_MODE), C(MODELVIEW), C(PROJECTION),
      C(TEXTURE), C(POINT_SMOOTH), C(POINT_SIZE), C(POINT_SIZE_GRANULARITY), C(POINT_SIZE_RANGE),
      C(LINE_SMOOTH), C(LINE_STIPPLE), C(LINE_STIPPLE_PATTERN), C(LINE_STIPPLE_REPEAT),
      C(LINE_WIDTH), C(LINE_WIDTH_GRANULARITY), C(LINE_WIDTH_RANGE), C(POINT), C(LINE), C(FILL),
      C(CCW), C(CW), C(FRONT), C(BACK), C(CULL_FACE), C(CULL_FACE_MODE), C(POLYGON_SMOOTH),
      C(POLYGON_STIPPLE), C(FRONT_FACE), C(POLYGON_MODE), C(POLYGON_OFFSET_FACTOR),
      C(POLYGON_OFFSET_UNITS), C(POLYGON_OFFSET_POINT), C(POLYGON_OFFSET_LINE),
      C(POLYGON_OFFSET_FILL), C(COMPILE), C(COMPILE_AND_EXECUTE), C(LIST_BASE), C(LIST_INDEX),
      C(LIST_MODE), C(NEVER), C(LESS), C(GEQUAL), C(LEQUAL), C(GREATER), C(NOTEQUAL), C(EQUAL),
      C(ALWAYS), C(DEPTH_TEST), C(DEPTH_BITS), C(DEPTH_CLEAR_VALUE), C(DEPTH_FUNC), C(DEPTH_RANGE),
      C(DEPTH_WRITEMASK), C(DEPTH_COMPONENT), C(LIGHTING), C(LIGHT0), C(LIGHT1), C(LIGHT2),
      C(LIGHT3), C(LIGHT4), C(LIGHT5), C(LIGHT6), C(LIGHT7), C(SPOT_EXPONENT), C(SPOT_CUTOFF),
      C(CONSTANT_ATTENUATION), C(LINEAR_ATTENUATION), C(QUADRATIC_ATTENUATION), C(AMBIENT),
      C(DIFFUSE), C(SPECULAR), C(SHININESS), C(EMISSION), C(POSITION), C(SPOT_DIRECTION),
      C(AMBIENT_AND_DIFFUSE), C(COLOR_INDEXES), C(LIGHT_MODEL_TWO_SIDE),
      C(LIGHT_MODEL_LOCAL_VIEWER), C(LIGHT_MODEL_AMBIENT), C(FRONT_AND_BACK), C(SHADE_MODEL),
      C(FLAT), C(SMOOTH), C(COLOR_MATERIAL), C(COLOR_MATERIAL_FACE), C(COLOR_MATERIAL_PARAMETER),
      C(NORMALIZE), C(CLIP_PLANE0), C(CLIP_PLANE1), C(CLIP_PLANE2), C(CLIP_PLANE3), C(CLIP_PLANE4),
      C(CLIP_PLANE5), C(ACCUM_RED_BITS), C(ACCUM_GREEN_BITS), C(ACCUM_BLUE_BITS),
      C(ACCUM_ALPHA_BITS), C(ACCUM_CLEAR_VALUE), C(ACCUM), C(ADD), C(LOAD), C(MULT), C(RETURN),
      C(ALPHA_TEST), C(ALPHA_TEST_REF), C(ALPHA_TEST_FUNC), C(BLEND), C(BLEND_SRC), C(BLEND_DST),
      C(ZERO), C(ONE), C(SRC_COLOR), C(ONE_MINUS_SRC_COLOR), C(DST_COLOR), C(ONE_MINUS_DST_COLOR),
      C(SRC_ALPHA), C(ONE_MINUS_SRC_ALPHA), C(DST_ALPHA), C(ONE_MINUS_DST_ALPHA),
      C(SRC_ALPHA_SATURATE), C(FEEDBACK), C(RENDER), C(SELECT), V(GL_2D, GL_2D), V(GL_3D, GL_3D),
      V(GL_3D_COLOR, GL_3D_COLOR), V(GL_3D_COLOR_TEXTURE, GL_3D_COLOR_TEXTURE),
      V(GL_4D_COLOR_TEXTURE, GL_4D_COLOR_TEXTURE), C(POINT_TOKEN), C(LINE_TOKEN),
      C(LINE_RESET_TOKEN), C(POLYGON_TOKEN), C(BITMAP_TOKEN), C(DRAW_PIXEL_TOKEN),
      C(COPY_PIXEL_TOKEN), C(PASS_THROUGH_TOKEN), C(FEEDBACK_BUFFER_POINTER),
      C(FEEDBACK_BUFFER_SIZE), C(FEEDBACK_BUFFER_TYPE), C(FOG), C(FOG_MODE), C(FOG_DENSITY),
      C(FOG_COLOR), C(FOG_INDEX), C(FOG_START), C(FOG_END), C(LINEAR), C(EXP), C(EXP2), C(LOGIC_OP),
      C(INDEX_LOGIC_OP), C(COLOR_LOGIC_OP), C(LOGIC_OP_MODE), C(CLEAR), C(SET), C(COPY),
      C(COPY_INVERTED), C(NOOP), C(INVERT), C(AND), C(NAND), C(OR), C(NOR), C(XOR), C(EQUIV),
      C(AND_REVERSE), C(AND_INVERTED), C(OR_REVERSE), C(OR_INVERTED), C(STENCIL_TEST),
      C(STENCIL_WRITEMASK), C(STENCIL_BITS), C(STENCIL_FUNC), C(STENCIL_VALUE_MASK), C(STENCIL_REF),
      C(STENCIL_FAIL), C(STENCIL_PASS_DEPTH_PASS), C(STENCIL_PASS_DEPTH_FAIL),
      C(STENCIL_CLEAR_VALUE), C(STENCIL_INDEX), C(KEEP), C(REPLACE), C(INCR), C(DECR), C(NONE),
      C(LEFT), C(RIGHT), C(FRONT_LEFT), C(FRONT_RIGHT), C(BACK_LEFT), C(BACK_RIGHT), C(AUX0),
      C(AUX1), C(AUX2), C(AUX3), C(COLOR_INDEX), C(RED), C(GREEN), C(BLUE), C(ALPHA), C(LUMINANCE),
      C(LUMINANCE_ALPHA), C(ALPHA_BITS), C(RED_BITS), C(GREEN_BITS), C(BLUE_BITS), C(INDEX_BITS),
      C(SUBPIXEL_BITS), C(AUX_BUFFERS), C(READ_BUFFER), C(DRAW_BUFFER), C(DOUBLEBUFFER), C(STEREO),
      C(BITMAP), C(COLOR), C(DEPTH), C(STENCIL), C(DITHER), C(RGB), C(RGBA), C(MAX_LIST_NESTING),
      C(MAX_ATTRIB_STACK_DEPTH), C(MAX_MODELVIEW_STACK_DEPTH), C(MAX_NAME_STACK_DEPTH),
      C(MAX_PROJECTION_STACK_DEPTH), C(MAX_TEXTURE_STACK_DEPTH), C(MAX_EVAL_ORDER), C(MAX_LIGHTS),
      C(MAX_CLIP_PLANES), C(MAX_TEXTURE_SIZE), C(MAX_PIXEL_MAP_TABLE), C(MAX_VIEWPORT_DIMS),
      C(ATTRIB_STACK_DEPTH), C(CLIENT_ATTRIB_STACK_DEPTH), C(COLOR_CLEAR_VALUE), C(COLOR_WRITEMASK),
      C(CURRENT_INDEX), C(CURRENT_COLOR), C(CURRENT_NORMAL), C(CURRENT_RASTER_COLOR),
      C(CURRENT_RASTER_DISTANCE), C(CURRENT_RASTER_INDEX), C(CURRENT_RASTER_POSITION),
      C(CURRENT_RASTER_TEXTURE_COORDS), C(CURRENT_RASTER_POSITION_VALID), C(CURRENT_TEXTURE_COORDS),
      C(INDEX_CLEAR_VALUE), C(INDEX_MODE), C(INDEX_WRITEMASK), C(MODELVIEW_MATRIX),
      C(MODELVIEW_STACK_DEPTH), C(NAME_STACK_DEPTH), C(PROJECTION_MATRIX),
      C(PROJECTION_STACK_DEPTH), C(RENDER_MODE), C(RGBA_MODE), C(TEXTURE_MATRIX),
      C(TEXTURE_STACK_DEPTH), C(VIEWPORT), C(AUTO_NORMAL), C(MAP1_COLOR_4), C(MAP1_GRID_DOMAIN),
      C(MAP1_GRID_SEGMENTS), C(MAP1_INDEX), C(MAP1_NORMAL), C(MAP1_TEXTURE_COORD_1),
      C(MAP1_TEXTURE_COORD_2), C(MAP1_TEXTURE_COORD_3), C(MAP1_TEXTURE_COORD_4), C(MAP1_VERTEX_3),
      C(MAP1_VERTEX_4), C(MAP2_COLOR_4), C(MAP2_GRID_DOMAIN), C(MAP2_GRID_SEGMENTS), C(MAP2_INDEX),
      C(MAP2_NORMAL), C(MAP2_TEXTURE_COORD_1), C(MAP2_TEXTURE_COORD_2), C(MAP2_TEXTURE_COORD_3),
      C(MAP2_TEXTURE_COORD_4), C(MAP2_VERTEX_3), C(MAP2_VERTEX_4), C(COEFF), C(DOMAIN), C(ORDER),
      C(FOG_HINT), C(LINE_SMOOTH_HINT), C(PERSPECTIVE_CORRECTION_HINT), C(POINT_SMOOTH_HINT),
      C(POLYGON_SMOOTH_HINT), C(DONT_CARE), C(FASTEST), C(NICEST), C(SCISSOR_TEST), C(SCISSOR_BOX),
      C(MAP_COLOR), C(MAP_STENCIL), C(INDEX_SHIFT), C(INDEX_OFFSET), C(RED_SCALE), C(RED_BIAS),
      C(GREEN_SCALE), C(GREEN_BIAS), C(BLUE_SCALE), C(BLUE_BIAS), C(ALPHA_SCALE), C(ALPHA_BIAS),
      C(DEPTH_SCALE), C(DEPTH_BIAS), C(PIXEL_MAP_S_TO_S_SIZE), C(PIXEL_MAP_I_TO_I_SIZE),
      C(PIXEL_MAP_I_TO_R_SIZE), C(PIXEL_MAP_I_TO_G_SIZE), C(PIXEL_MAP_I_TO_B_SIZE),
      C(PIXEL_MAP_I_TO_A_SIZE), C(PIXEL_MAP_R_TO_R_SIZE), C(PIXEL_MAP_G_TO_G_SIZE),
      C(PIXEL_MAP_B_TO_B_SIZE), C(PIXEL_MAP_A_TO_A_SIZE), C(PIXEL_MAP_S_TO_S), C(PIXEL_MAP_I_TO_I),
      C(PIXEL_MAP_I_TO_R), C(PIXEL_MAP_I_TO_G), C(PIXEL_MAP_I_TO_B), C(PIXEL_MAP_I_TO_A),
      C(PIXEL_MAP_R_TO_R), C(PIXEL_MAP_G_TO_G), C(PIXEL_MAP_B_TO_B), C(PIXEL_MAP_A_TO_A),
      C(PACK_ALIGNMENT), C(PACK_LSB_FIRST), C(PACK_ROW_LENGTH), C(PACK_SKIP_PIXELS),
      C(PACK_SKIP_ROWS), C(PACK_SWAP_BYTES), C(UNPACK_ALIGNMENT), C(UNPACK_LSB_FIRST),
      C(UNPACK_ROW_LENGTH), C(UNPACK_SKIP_PIXELS), C(UNPACK_SKIP_ROWS), C(UNPACK_SWAP_BYTES),
      C(ZOOM_X), C(ZOOM_Y), C(TEXTURE_ENV), C(TEXTURE_ENV_MODE), C(TEXTURE_1D), C(TEXTURE_2D),
      V(TEXTURE_RECTANGLE_EXT, 0x84F5), C(TEXTURE_WRAP_S), C(TEXTURE_WRAP_T), C(TEXTURE_MAG_FILTER),
      C(TEXTURE_MIN_FILTER), C(TEXTURE_ENV_COLOR), C(TEXTURE_GEN_S), C(TEXTURE_GEN_T),
      C(TEXTURE_GEN_MODE), C(TEXTURE_BORDER_COLOR), C(TEXTURE_WIDTH), C(TEXTURE_HEIGHT),
      C(TEXTURE_BORDER), C(TEXTURE_COMPONENTS), C(TEXTURE_RED_SIZE), C(TEXTURE_GREEN_SIZE),
      C(TEXTURE_BLUE_SIZE), C(TEXTURE_ALPHA_SIZE), C(TEXTURE_LUMINANCE_SIZE),
      C(TEXTURE_INTENSITY_SIZE), C(NEAREST_MIPMAP_NEAREST), C(NEAREST_MIPMAP_LINEAR),
      C(LINEAR_MIPMAP_NEAREST), C(LINEAR_MIPMAP_LINEAR), C(OBJECT_LINEAR), C(OBJECT_PLANE),
      C(EYE_LINEAR), C(EYE_PLANE), C(SPHERE_MAP), C(DECAL), C(MODULATE), C(NEAREST), C(REPEAT),
      C(CLAMP), C(S), C(T), C(R), C(Q), C(TEXTURE_GEN_R), C(TEXTURE_GEN_Q), C(PROXY_TEXTURE_1D),
      C(PROXY_TEXTURE_2D), C(TEXTURE_PRIORITY), C(TEXTURE_RESIDENT), C(TEXTURE_BINDING_1D),
      C(TEXTURE_BINDING_2D), C(TEXTURE_INTERNAL_FORMAT), C(ALPHA4), C(ALPHA8), C(ALPHA12),
      C(ALPHA16), C(LUMINANCE4), C(LUMINANCE8), C(LUMINANCE12), C(LUMINANCE16),
      C(LUMINANCE4_ALPHA4), C(LUMINANCE6_ALPHA2), C(LUMINANCE8_ALPHA8), C(LUMINANCE12_ALPHA4),
      C(LUMINANCE12_ALPHA12), C(LUMINANCE16_ALPHA16), C(INTENSITY), C(INTENSITY4), C(INTENSITY8),
      C(INTENSITY12), C(INTENSITY16), C(R3_G3_B2), C(RGB4), C(RGB5), C(RGB8), C(RGB10), C(RGB12),
      C(RGB16), C(RGBA2), C(RGBA4), C(RGB5_A1), C(RGBA8), C(RGB10_A2), C(RGBA12), C(RGBA16),
      C(VENDOR), C(RENDERER), C(VERSION), C(EXTENSIONS), C(INVALID_VALUE), C(INVALID_ENUM),
      C(INVALID_OPERATION), C(STACK_OVERFLOW), C(STACK_UNDERFLOW), C(OUT_OF_MEMORY), C(CURRENT_BIT),
      C(POINT_BIT), C(LINE_BIT), C(POLYGON_BIT), C(POLYGON_STIPPLE_BIT), C(PIXEL_MODE_BIT),
      C(LIGHTING_BIT), C(FOG_BIT), C(DEPTH_BUFFER_BIT), C(ACCUM_BUFFER_BIT), C(STENCIL_BUFFER_BIT),
      C(VIEWPORT_BIT), C(TRANSFORM_BIT), C(ENABLE_BIT), C(COLOR_BUFFER_BIT), C(HINT_BIT),
      C(EVAL_BIT), C(LIST_BIT), C(TEXTURE_BIT), C(SCISSOR_BIT), V(ALL_ATTRIB_BITS, 0xFFFFF),
      C(CLIENT_PIXEL_STORE_BIT), C(CLIENT_VERTEX_ARRAY_BIT), V(ALL_CLIENT_ATTRIB_BITS, -1),
      V(MULTISAMPLE, 0x809D), V(COMBINE, 0x8570), V(COMBINE_RGB, 0x8571), V(COMBINE_ALPHA, 0x8572),
      V(RGB_SCALE, 0x8573), V(ADD_SIGNED, 0x8574), V(INTERPOLATE, 0x8575), V(CONSTANT, 0x8576),
      V(PRIMARY_COLOR, 0x8577), V(PREVIOUS, 0x8578), V(SUBTRACT, 0x84E7), V(SOURCE0_RGB, 0x8580),
      V(SOURCE1_RGB, 0x8581), V(SOURCE2_RGB, 0x8582), V(SOURCE0_ALPHA, 0x8588),
      V(SOURCE1_ALPHA, 0x8589), V(SOURCE2_ALPHA, 0x858A), V(OPERAND0_RGB, 0x8590),
      V(OPERAND1_RGB, 0x8591), V(OPERAND2_RGB, 0x8592), V(OPERAND0_ALPHA, 0x8598),
      V(OPERAND1_ALPHA, 0x8599), V(OPERAND2_ALPHA, 0x859A), V(GENERATE_MIPMAP_SGIS, 0x8191),
      V(CLAMP_TO_EDGE_SGIS, 0x812F),
  };
  // Fixed row counts catch an entry lost or doubled by accident. Adding or removing a row on
  // purpose means changing the number here as well.
  static_assert(sizeof functions / sizeof functions[0] == 201);
  static_assert(sizeof constants / sizeof constants[0] == 550);

  // Has to come before the loops, which define everything on this module.
  mOGL = rb_define_module("GL");
  // Each function becomes a public method of GL itself and a private method for code that includes
  // GL. The parentheses around rb_define_module_function keep a macro of that name from expanding,
  // so the type-erased pointer goes to the real function with the arity from the table.
  for (const GLFunction &f : functions) {
    (rb_define_module_function)(mOGL, f.name, f.function, f.arity);
    // The alias must follow the definition, since it copies an existing method. It affects the
    // private instance side alone: code that includes GL can call GetDouble, but GL.GetDouble is
    // not defined.
    if (f.private_alias) rb_define_alias(mOGL, f.private_alias, f.name);
  }
  // rb_int2inum keeps the sign, so the masks stored as -1 stay -1.
  for (const GLConstant &c : constants) rb_define_const(mOGL, c.name, rb_int2inum(c.value));

  // Values that OpenGL reads after the call that handed them over (selection and feedback
  // buffers, client-side arrays) stay referenced, and so alive and unmoved, through these.
  rb_global_variable(&g_current_sel_buffer);
  rb_global_variable(&g_current_feed_buffer);
  // What is registered is the address of each variable, not its present value, so a String
  // assigned to it later is protected without another call. A new client array needs its own line
  // here, or its data could be collected while OpenGL still holds a pointer into it.
  rb_global_variable(&g_Vertex_ptr);
  rb_global_variable(&g_Normal_ptr);
  rb_global_variable(&g_Color_ptr);
  rb_global_variable(&g_Index_ptr);
  rb_global_variable(&g_TexCoord_ptr);
  rb_global_variable(&g_EdgeFlag_ptr);
}
