// The GLU module: NURBS renderers, tessellators and quadrics as script objects, the
// tessellator's output delivered to script procedures, and the object-free GLU functions.
#include "rbogl.h"
#include "gl_bounds.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <tuple>
#include <vector>

static VALUE mGLU, cNurbs, cTess, cQuad;
static ID callId;
// The tessellators with an open polygon, innermost last. A global root: it keeps them (and
// through their mark function every object GLU holds for them) alive while GLU runs.
static VALUE t_current = Qnil;

// ---------------------------------------------------------------------------------------
// Object records. A null handle means the GLU object was deleted.

struct nurbsdata {
  GLUnurbs *nobj;
  // A trim the scripts began and have not ended. The binding gives no curve data, so a curve
  // begun inside a trim is always empty, and GLU crashes on an empty trimming curve when a
  // surface later begins or ends.
  bool in_trim;
};

struct quaddata {
  GLUquadric *qobj;
};

// Slots of a tessellator's t_ref.
enum TessSlot {
  SLOT_VERTEX_DATA = 0,      // Array of the data objects handed to GLU while a polygon is open
  SLOT_BEGIN = 1,
  SLOT_VERTEX = 2,
  SLOT_END = 3,
  SLOT_ERROR = 4,
  SLOT_EDGE_FLAG = 5,
  SLOT_COMBINE_RESULTS = 6,  // Array of the values combine procedures gave GLU
  SLOT_COMBINE = 7,
  SLOT_BEGIN_DATA = 8,
  SLOT_VERTEX_DATA_PROC = 9,
  SLOT_END_DATA = 10,
  SLOT_ERROR_DATA = 11,
  SLOT_EDGE_FLAG_DATA = 12,
  SLOT_COMBINE_DATA = 13,
  SLOT_POLYGON_DATA = 14,
  SLOT_COUNT = 15
};

struct tessdata {
  GLUtesselator *tobj;
  VALUE t_ref;
  // GLU is given the record itself as its polygon data, so every native callback reaches the
  // tessellator it belongs to, however polygons of different tessellators interleave.
  bool open;           // a polygon opened through the binding is in progress
  bool old_interface;  // opened with BeginPolygon: _DATA procedures receive false
  bool running;        // inside a GLU call that may call back into the scripts
  // What a procedure raised (or threw) inside a callback: kept until GLU has returned, then
  // raised again. Exceptions never unwind through GLU's frames.
  int failed_state;
  VALUE failure;
};

static void free_nurbs(nurbsdata *n) {
  if (n->nobj) gluDeleteNurbsRenderer(n->nobj);
  n->nobj = nullptr;
}

static void free_quad(quaddata *q) {
  if (q->qobj) gluDeleteQuadric(q->qobj);
  q->qobj = nullptr;
}

static void free_tess(tessdata *t) {
  // GLU reports a polygon still open through the error callback while it deletes; no script
  // procedure may run then (this also runs inside the collector).
  t->open = false;
  t->t_ref = Qnil;
  t->failure = Qnil;
  if (t->tobj) gluDeleteTess(t->tobj);
  t->tobj = nullptr;
}

// Everything GLU holds as an opaque pointer (vertex data, combine results) is marked with
// rb_gc_mark, which pins it: compaction must not move an object GLU will hand back.
static void mark_tess(void *p) {
  auto *t = static_cast<tessdata *>(p);
  if (!RB_TYPE_P(t->t_ref, T_ARRAY)) return;
  rb_gc_mark(t->t_ref);
  for (int slot : {SLOT_VERTEX_DATA, SLOT_COMBINE_RESULTS}) {
    VALUE held = RARRAY_AREF(t->t_ref, slot);
    if (!RB_TYPE_P(held, T_ARRAY)) continue;
    for (long i = 0; i < RARRAY_LEN(held); ++i) rb_gc_mark(RARRAY_AREF(held, i));
  }
  rb_gc_mark(t->failure);
}

template <typename Record, void (*Release)(Record *)> static void dispose(void *p) {
  auto *record = static_cast<Record *>(p);
  Release(record);
  xfree(record);
}

// None of the free functions calls the interpreter, so they may run inside the collector.
static const rb_data_type_t nurbs_type = {
    "Nurbs", {nullptr, dispose<nurbsdata, free_nurbs>, nullptr, nullptr, {nullptr}}, nullptr,
    nullptr, RUBY_TYPED_FREE_IMMEDIATELY};
static const rb_data_type_t quad_type = {
    "Quadric", {nullptr, dispose<quaddata, free_quad>, nullptr, nullptr, {nullptr}}, nullptr,
    nullptr, RUBY_TYPED_FREE_IMMEDIATELY};
static const rb_data_type_t tess_type = {
    "Tess", {mark_tess, dispose<tessdata, free_tess>, nullptr, nullptr, {nullptr}}, nullptr,
    nullptr, RUBY_TYPED_FREE_IMMEDIATELY};

// Wrapper objects of the expected class (TypeError for anything else) whose GLU object must
// still exist. A conversion runs script code, which may delete it: functions with further
// arguments check their object first and fetch it (checked again) only once all have run.
static const NativeKind<nurbsdata> nurbs_kind{
    &nurbs_type, [](const nurbsdata &n) { return n.nobj != nullptr; }, "Nurbs Object already deleted!"};
static const NativeKind<quaddata> quad_kind{
    &quad_type, [](const quaddata &q) { return q.qobj != nullptr; }, "Quadric Object already deleted!"};
static const NativeKind<tessdata> tess_kind{
    &tess_type, [](const tessdata &t) { return t.tobj != nullptr; }, "Triangulator Object already deleted!"};

using NurbsArg = NativeArg<nurbsdata>;
using QuadArg = NativeArg<quaddata>;
using TessArg = NativeArg<tessdata>;

// A tessellator about to be driven (polygons, contours, vertices, deletion): refused while
// GLU is running its callbacks, since GLU keeps the polygon being tessellated in that object.
static tessdata *idle(const TessArg &tess) {
  tessdata *t = &tess.get();
  if (t->running) rb_raise(rb_eRuntimeError, "Triangulator Object is in use by its own callback!");
  return t;
}

template <typename H> struct HandleOf;
template <> struct HandleOf<GLUnurbs> {
  using Arg = NurbsArg;
  static constexpr const auto &kind = nurbs_kind;
  static GLUnurbs *of(const Arg &arg) { return arg.get().nobj; }
};
template <> struct HandleOf<GLUquadric> {
  using Arg = QuadArg;
  static constexpr const auto &kind = quad_kind;
  static GLUquadric *of(const Arg &arg) { return arg.get().qobj; }
};
template <> struct HandleOf<GLUtesselator> {
  using Arg = TessArg;
  static constexpr const auto &kind = tess_kind;
  static GLUtesselator *of(const Arg &arg) { return arg.get().tobj; }
};

// ---------------------------------------------------------------------------------------
// Commands generated from the GLU prototype: a GLU object first (checked), then every
// parameter converted by its OpenGL type, left to right. A conversion runs script code, which
// may delete the object: its handle is fetched (and checked again) only once all have run.

template <typename> using value_for = VALUE;

template <auto Fn, typename Signature = decltype(Fn)> struct GLUCommand;
template <auto Fn, typename... P> struct GLUCommand<Fn, void (*)(P...)> {
  static VALUE call(VALUE, value_for<P>... args) {
    std::tuple<P...> converted{gl_arg<P>(args)...};
    std::apply(Fn, converted);
    return Qnil;
  }
};
template <auto Fn, typename H, typename... P> struct GLUCommand<Fn, void (*)(H *, P...)> {
  static VALUE call(VALUE, VALUE object, value_for<P>... args) {
    const typename HandleOf<H>::Arg checked(object, HandleOf<H>::kind);
    std::tuple<P...> converted{gl_arg<P>(args)...};
    std::apply([&checked](P... values) { Fn(HandleOf<H>::of(checked), values...); }, converted);
    return Qnil;
  }
};

#define GLU_COMMAND(name) static constexpr auto glu_##name = &GLUCommand<glu##name>::call;

// Commands that make GLU draw: fans and strips together, which a list being compiled must know.
template <auto Command, typename Signature = decltype(Command)> struct Drawing;
template <auto Command, typename... A> struct Drawing<Command, VALUE (*)(A...)> {
  static VALUE call(A... args) {
    gl_note_mixed_primitives();
    return Command(args...);
  }
};
#define GLU_DRAWING_COMMAND(name) \
  static constexpr auto glu_##name = &Drawing<&GLUCommand<glu##name>::call>::call;

GLU_COMMAND(NurbsProperty) GLU_DRAWING_COMMAND(EndCurve) GLU_COMMAND(BeginSurface)
GLU_DRAWING_COMMAND(EndSurface)
GLU_COMMAND(TessNormal)
GLU_COMMAND(QuadricNormals) GLU_COMMAND(QuadricTexture) GLU_COMMAND(QuadricOrientation)
GLU_COMMAND(QuadricDrawStyle) GLU_DRAWING_COMMAND(Cylinder) GLU_DRAWING_COMMAND(Disk)
GLU_DRAWING_COMMAND(PartialDisk) GLU_DRAWING_COMMAND(Sphere)
GLU_COMMAND(LookAt) GLU_COMMAND(Ortho2D) GLU_COMMAND(Perspective)

// ---------------------------------------------------------------------------------------
// Object life cycle

// The record is zero-filled (a null handle) and owned by the object from the start.
static VALUE glu_NewNurbsRenderer(VALUE) {
  nurbsdata *n;
  VALUE obj = TypedData_Make_Struct(cNurbs, nurbsdata, &nurbs_type, n);
  n->nobj = gluNewNurbsRenderer();
  return obj;
}

static VALUE glu_NewQuadric(VALUE) {
  quaddata *q;
  VALUE obj = TypedData_Make_Struct(cQuad, quaddata, &quad_type, q);
  q->qobj = gluNewQuadric();
  return obj;
}

static VALUE glu_NewTess(VALUE) {
  tessdata *t;
  VALUE obj = TypedData_Make_Struct(cTess, tessdata, &tess_type, t);
  t->t_ref = Qnil;
  t->failure = Qnil;
  VALUE ref = rb_ary_new_capa(SLOT_COUNT);
  for (int i = 0; i < SLOT_COUNT; ++i) rb_ary_push(ref, Qnil);
  t->t_ref = ref;
  t->tobj = gluNewTess();
  return obj;
}

static VALUE glu_DeleteNurbsRenderer(VALUE, VALUE obj) {
  free_nurbs(&NurbsArg(obj, nurbs_kind).get());
  return Qnil;
}

static VALUE glu_DeleteQuadric(VALUE, VALUE obj) {
  free_quad(&QuadArg(obj, quad_kind).get());
  return Qnil;
}

static VALUE glu_DeleteTess(VALUE, VALUE obj) {
  tessdata *t = idle(TessArg(obj, tess_kind));
  if (t->open) rb_ary_delete(t_current, obj);
  free_tess(t);
  return Qnil;
}

// Trim brackets, tracked for BeginCurve (see nurbsdata).
template <void (*Bracket)(GLUnurbs *), bool Open> static VALUE nurbs_trim(VALUE, VALUE obj) {
  nurbsdata *n = &NurbsArg(obj, nurbs_kind).get();
  Bracket(n->nobj);
  n->in_trim = Open;
  return Qnil;
}
static constexpr auto glu_BeginTrim = &nurbs_trim<gluBeginTrim, true>;
static constexpr auto glu_EndTrim = &nurbs_trim<gluEndTrim, false>;

static VALUE glu_BeginCurve(VALUE, VALUE obj) {
  nurbsdata *n = &NurbsArg(obj, nurbs_kind).get();
  if (n->in_trim)
    rb_raise(rb_eRuntimeError, "GLU.BeginCurve: a trimming curve needs curve data, which GLU gets none of here");
  gluBeginCurve(n->nobj);
  return Qnil;
}

static VALUE glu_GetNurbsProperty(VALUE, VALUE obj, VALUE property) {
  const NurbsArg nurbs(obj, nurbs_kind);
  GLenum p = num2glenum(property);
  GLfloat value = 0;
  gluGetNurbsProperty(nurbs.get().nobj, p, &value);
  return rb_float_new(value);
}


// ---------------------------------------------------------------------------------------
// Native tessellator callbacks. GLU is always given the _DATA forms, with the record as
// polygon data; each one calls the script's _DATA procedure when there is one (adding the
// script's polygon data) and the plain procedure otherwise, the choice GLU itself makes.

struct CallbackKind {
  GLenum glu_type;  // the _DATA type registered with GLU
  int plain_slot, data_slot;
  glu_callback native;
};

struct ProcCall {
  VALUE proc;
  int argc;
  const VALUE *argv;
  VALUE result;
  int state;      // what the procedure raised or threw, as rb_protect reports it
  bool returned;  // the call came back to the binding
};

// A throw leaves an internal record, not an object, where an exception would be.
static bool is_exception(VALUE v) {
  return RB_TYPE_P(v, T_OBJECT) && RTEST(rb_obj_is_kind_of(v, rb_eException));
}

static VALUE call_proc(VALUE arg) {
  auto *c = reinterpret_cast<ProcCall *>(arg);
  return rb_funcallv(c->proc, callId, c->argc, c->argv);
}

static VALUE protected_call(VALUE arg) {
  auto *c = reinterpret_cast<ProcCall *>(arg);
  c->result = rb_protect(call_proc, arg, &c->state);
  c->returned = true;
  return Qnil;
}

// A procedure runs in an ensure scope of its own. Leaving it without returning is a
// continuation called from inside the procedure that jumps out past GLU's frames, abandoning
// the GLU call half done. Refused at the continuation's call, before anything is unwound; the
// raise comes back through protected_call.
static VALUE leave_procedure(VALUE arg) {
  auto *c = reinterpret_cast<ProcCall *>(arg);
  if (c->returned) return Qnil;
  c->returned = true;
  rb_raise(rb_eRuntimeError, "a continuation cannot leave a tessellator procedure while GLU runs it");
}

// The procedure calls in progress, by serial number. A continuation taken in a procedure and
// called after that call returned brings back a copy of the stack with GLU's frames in it,
// frames GLU has long left (its tessellator may even be deleted): such a call is not among
// these, and is refused before it returns into GLU. (The interpreter's own check for
// continuations re-entering a C ensure scope never fires in this version.)
static std::vector<uint64_t> g_procedures_running;
static uint64_t g_procedure_serial = 0;

// The record of the polygon a callback belongs to, when its procedures are to be called: only
// while a polygon opened through the binding is in progress and nothing has raised in it.
static tessdata *receiver(void *polygon) {
  auto *t = static_cast<tessdata *>(polygon);
  if (!t || !t->open || t->failed_state || !RB_TYPE_P(t->t_ref, T_ARRAY)) return nullptr;
  return t;
}

// Calls the procedure registered for a kind with args (args has room for the polygon data
// after argc). Returns its result, or Qundef when nothing was called or it raised: GLU's frames
// lie between here and the script, so a raise is caught and kept for the binding to re-raise.
static VALUE deliver(void *polygon, int plain_slot, int data_slot, int argc, VALUE *args) {
  tessdata *t = receiver(polygon);
  if (!t) return Qundef;
  VALUE proc = RARRAY_AREF(t->t_ref, data_slot);
  if (!NIL_P(proc))
    args[argc++] = t->old_interface ? Qfalse : RARRAY_AREF(t->t_ref, SLOT_POLYGON_DATA);
  else
    proc = RARRAY_AREF(t->t_ref, plain_slot);
  if (NIL_P(proc)) return Qundef;
  const uint64_t serial = ++g_procedure_serial;
  g_procedures_running.push_back(serial);
  ProcCall call{proc, argc, args, Qnil, 0, false};
  rb_ensure(protected_call, reinterpret_cast<VALUE>(&call), leave_procedure,
            reinterpret_cast<VALUE>(&call));
  auto running = std::find(g_procedures_running.begin(), g_procedures_running.end(), serial);
  if (running == g_procedures_running.end())
    rb_raise(rb_eRuntimeError,
             "a continuation cannot resume a tessellator procedure once GLU has returned from it");
  g_procedures_running.erase(running);
  if (!call.state) return call.result;
  t->failed_state = call.state;
  t->failure = rb_errinfo();
  // An exception is raised again as the same object; a throw (or another non-local exit) is
  // resumed from the interpreter's own record, which must stay in place for that.
  if (is_exception(t->failure)) rb_set_errinfo(Qnil);
  return Qundef;
}

static inline VALUE data_value(void *data) { return reinterpret_cast<VALUE>(data); }

static void t_begin(GLenum type, void *polygon) {
  VALUE args[2] = {rb_uint2inum(type)};
  deliver(polygon, SLOT_BEGIN, SLOT_BEGIN_DATA, 1, args);
}

static void t_vertex(void *vertex, void *polygon) {
  VALUE args[2] = {data_value(vertex)};
  deliver(polygon, SLOT_VERTEX, SLOT_VERTEX_DATA_PROC, 1, args);
}

static void t_end(void *polygon) {
  VALUE args[1];
  deliver(polygon, SLOT_END, SLOT_END_DATA, 0, args);
}

static void t_error(GLenum error, void *polygon) {
  VALUE args[2] = {rb_uint2inum(error)};
  deliver(polygon, SLOT_ERROR, SLOT_ERROR_DATA, 1, args);
}

static void t_edgeFlag(GLboolean flag, void *polygon) {
  VALUE args[2] = {INT2FIX(flag ? 1 : 0)};
  deliver(polygon, SLOT_EDGE_FLAG, SLOT_EDGE_FLAG_DATA, 1, args);
}

static void t_combine(GLdouble coords[3], void *vertex_data[4], GLfloat weight[4], void **out,
                      void *polygon) {
  if (!receiver(polygon)) return;  // *out stays null: GLU then uses its own choice or gives up
  VALUE args[4];
  args[0] = rb_ary_new_from_args(3, rb_float_new(coords[0]), rb_float_new(coords[1]),
                                 rb_float_new(coords[2]));
  args[1] = rb_ary_new_capa(4);
  for (int i = 0; i < 4; ++i)
    rb_ary_push(args[1], vertex_data[i] ? data_value(vertex_data[i]) : Qfalse);
  args[2] = rb_ary_new_capa(4);
  for (int i = 0; i < 4; ++i) rb_ary_push(args[2], rb_float_new(weight[i]));
  VALUE result = deliver(polygon, SLOT_COMBINE, SLOT_COMBINE_DATA, 3, args);
  auto *t = static_cast<tessdata *>(polygon);
  if (result == Qundef || !RB_TYPE_P(t->t_ref, T_ARRAY)) return;
  // Retained (and pinned by the mark function) until the polygon ends.
  VALUE retained = RARRAY_AREF(t->t_ref, SLOT_COMBINE_RESULTS);
  if (!RB_TYPE_P(retained, T_ARRAY)) {
    retained = rb_ary_new();
    rb_ary_store(t->t_ref, SLOT_COMBINE_RESULTS, retained);
  }
  rb_ary_push(retained, result);
  *out = reinterpret_cast<void *>(result);
}

#define NATIVE(fn) reinterpret_cast<glu_callback>(fn)

// Indexed by script type - GLU_TESS_BEGIN; plain and _DATA types share a row.
static const CallbackKind kCallbackKinds[6] = {
    {GLU_TESS_BEGIN_DATA, SLOT_BEGIN, SLOT_BEGIN_DATA, NATIVE(t_begin)},
    {GLU_TESS_VERTEX_DATA, SLOT_VERTEX, SLOT_VERTEX_DATA_PROC, NATIVE(t_vertex)},
    {GLU_TESS_END_DATA, SLOT_END, SLOT_END_DATA, NATIVE(t_end)},
    {GLU_TESS_ERROR_DATA, SLOT_ERROR, SLOT_ERROR_DATA, NATIVE(t_error)},
    {GLU_TESS_EDGE_FLAG_DATA, SLOT_EDGE_FLAG, SLOT_EDGE_FLAG_DATA, NATIVE(t_edgeFlag)},
    {GLU_TESS_COMBINE_DATA, SLOT_COMBINE, SLOT_COMBINE_DATA, NATIVE(t_combine)},
};

static VALUE glu_TessCallback(VALUE, VALUE obj, VALUE which, VALUE proc) {
  const TessArg tess(obj, tess_kind);
  GLenum type = num2glenum(which);
  tessdata *t = &tess.get();
  if (!NIL_P(proc) && !rb_obj_is_kind_of(proc, rb_cProc))
    rb_raise(rb_eTypeError, "GLU.TessCallback needs Proc Object:%s", rb_obj_classname(proc));
  if (type < GLU_TESS_BEGIN || type > GLU_TESS_COMBINE_DATA) return Qnil;
  bool data_form = type >= GLU_TESS_BEGIN_DATA;
  const CallbackKind &kind =
      kCallbackKinds[type - (data_form ? GLU_TESS_BEGIN_DATA : GLU_TESS_BEGIN)];
  rb_ary_store(t->t_ref, data_form ? kind.data_slot : kind.plain_slot, proc);
  // GLU needs the native callback while either form has a procedure. Registering an edge-flag
  // or combine callback changes how GLU tessellates, so neither is left registered for nothing.
  bool wanted = !NIL_P(RARRAY_AREF(t->t_ref, kind.plain_slot)) ||
                !NIL_P(RARRAY_AREF(t->t_ref, kind.data_slot));
  gluTessCallback(t->tobj, kind.glu_type, wanted ? kind.native : nullptr);
  return Qnil;
}

// ---------------------------------------------------------------------------------------
// Polygons. GLU runs the callbacks inside these calls; what a procedure raised there is
// raised once GLU has returned and the binding's own state is consistent again.

static void raise_failure(tessdata *t) {
  if (!t->failed_state) return;
  int state = t->failed_state;
  VALUE failure = t->failure;
  t->failed_state = 0;
  t->failure = Qnil;
  if (is_exception(failure)) rb_exc_raise(failure);
  // A throw is resumed from the interpreter's own record of it; once other script code has
  // run since, that record is gone and resuming would jump with nothing to land on.
  if (rb_errinfo() != failure)
    rb_raise(rb_eRuntimeError, "a throw from a tessellator procedure could not be resumed");
  rb_jump_tag(state);
}

struct Nothing {
  void operator()() const {}
};

// Runs a GLU call on the tessellator; `settle` then brings the binding's own state up to date
// before whatever a procedure raised during the call is raised again.
template <typename Call, typename Settle = Nothing>
static VALUE run_tess(tessdata *t, Call call, Settle settle = Settle()) {
  // Property calls may come from a procedure while GLU is already running this tessellator.
  const bool was_running = t->running;
  t->running = true;
  call(t->tobj);
  t->running = was_running;
  settle();
  raise_failure(t);
  return Qnil;
}

// GLU reports a bad property or value through the error procedure, from inside these calls.
static VALUE glu_TessProperty(VALUE, VALUE obj, VALUE which_value, VALUE data_value) {
  const TessArg tess(obj, tess_kind);
  GLenum which = gl_arg<GLenum>(which_value);
  GLdouble data = gl_arg<GLdouble>(data_value);
  return run_tess(&tess.get(), [&](GLUtesselator *tobj) { gluTessProperty(tobj, which, data); });
}

static VALUE glu_GetTessProperty(VALUE, VALUE obj, VALUE property) {
  const TessArg tess(obj, tess_kind);
  GLenum p = num2glenum(property);
  GLdouble value = 0;
  run_tess(&tess.get(), [&](GLUtesselator *tobj) { gluGetTessProperty(tobj, p, &value); });
  return rb_float_new(value);
}

static VALUE new_array_in(tessdata *t, int slot) {
  VALUE ary = rb_ary_new();
  rb_ary_store(t->t_ref, slot, ary);
  return ary;
}

static void open_polygon(VALUE obj, tessdata *t, bool old_interface) {
  new_array_in(t, SLOT_COMBINE_RESULTS);
  new_array_in(t, SLOT_VERTEX_DATA);
  // One entry per open tessellator: opening again without closing keeps the one it has.
  if (!t->open) rb_ary_push(t_current, obj);
  t->open = true;
  t->old_interface = old_interface;
}

static void close_polygon(VALUE obj, tessdata *t, bool old_interface) {
  if (!old_interface) rb_ary_store(t->t_ref, SLOT_POLYGON_DATA, Qnil);
  rb_ary_store(t->t_ref, SLOT_COMBINE_RESULTS, Qnil);
  rb_ary_store(t->t_ref, SLOT_VERTEX_DATA, Qnil);
  if (t->open) {
    // Its own entry, the last one when polygons are properly nested.
    for (long i = RARRAY_LEN(t_current) - 1; i >= 0; --i) {
      if (RARRAY_AREF(t_current, i) == obj) {
        rb_ary_delete_at(t_current, i);
        break;
      }
    }
  }
  t->open = false;
}

static VALUE glu_TessBeginPolygon(VALUE, VALUE obj, VALUE data) {
  tessdata *t = idle(TessArg(obj, tess_kind));
  rb_ary_store(t->t_ref, SLOT_POLYGON_DATA, data);
  open_polygon(obj, t, false);
  return run_tess(t, [t](GLUtesselator *tobj) { gluTessBeginPolygon(tobj, t); });
}

static VALUE glu_BeginPolygon(VALUE, VALUE obj) {
  tessdata *t = idle(TessArg(obj, tess_kind));
  open_polygon(obj, t, true);
  // gluBeginPolygon with the record as polygon data.
  return run_tess(t, [t](GLUtesselator *tobj) {
    gluTessBeginPolygon(tobj, t);
    gluTessBeginContour(tobj);
  });
}

static VALUE glu_TessEndPolygon(VALUE, VALUE obj) {
  tessdata *t = idle(TessArg(obj, tess_kind));
  return run_tess(t, gluTessEndPolygon, [obj, t] { close_polygon(obj, t, false); });
}

static VALUE glu_EndPolygon(VALUE, VALUE obj) {
  tessdata *t = idle(TessArg(obj, tess_kind));
  return run_tess(t, gluEndPolygon, [obj, t] { close_polygon(obj, t, true); });
}

static VALUE glu_TessBeginContour(VALUE, VALUE obj) {
  return run_tess(idle(TessArg(obj, tess_kind)), gluTessBeginContour);
}

static VALUE glu_TessEndContour(VALUE, VALUE obj) {
  return run_tess(idle(TessArg(obj, tess_kind)), gluTessEndContour);
}

static VALUE glu_NextContour(VALUE, VALUE obj, VALUE type) {
  const TessArg tess(obj, tess_kind);
  idle(tess);
  GLenum contour = num2glenum(type);
  return run_tess(idle(tess), [contour](GLUtesselator *tobj) { gluNextContour(tobj, contour); });
}

// Outside an open polygon GLU opens one of its own (and reports that to an error callback
// the scripts do not get); the data object is still retained for as long as GLU may hold it.
static VALUE glu_TessVertex(VALUE, VALUE obj, VALUE coords, VALUE data) {
  const TessArg tess(obj, tess_kind);
  idle(tess);
  GLdouble location[3] = {0.0, 0.0, 0.0};  // missing coordinates are 0
  ary2cdbl(coords, location, 3);
  tessdata *t = idle(tess);
  // GLU clamps coordinates that are too large but lets NaN into its sweep, which then fails
  // on invalid memory.
  for (GLdouble c : location)
    if (std::isnan(c)) rb_raise(rb_eArgError, "GLU.TessVertex coordinate is NaN");
  VALUE retained = RARRAY_AREF(t->t_ref, SLOT_VERTEX_DATA);
  if (!RB_TYPE_P(retained, T_ARRAY)) retained = new_array_in(t, SLOT_VERTEX_DATA);
  rb_ary_push(retained, data);
  return run_tess(t, [&location, data](GLUtesselator *tobj) {
    gluTessVertex(tobj, location, reinterpret_cast<void *>(data));
  });
}

// ---------------------------------------------------------------------------------------
// Object-free functions

static VALUE glu_PickMatrix(int argc, VALUE *argv, VALUE) {
  VALUE x, y, width, height, vport;
  int count = rb_scan_args(argc, argv, "23", &x, &y, &width, &height, &vport);
  if (count == 3) rb_raise(rb_eArgError, "GLU.PickMatrix args len:%d", count);
  GLdouble px = num2gldouble(x), py = num2gldouble(y);
  GLdouble w = 5.0, h = 5.0;
  GLint viewport[4] = {0, 0, 0, 0};  // missing viewport values are 0
  if (count >= 4) {
    w = num2gldouble(width);
    h = num2gldouble(height);
  }
  if (count == 5)
    ary2cint(vport, viewport, 4);
  else
    glGetIntegerv(GL_VIEWPORT, viewport);
  gluPickMatrix(px, py, w, h, viewport);
  return Qnil;
}

using ProjectFunction = GLint (*)(GLdouble, GLdouble, GLdouble, const GLdouble *, const GLdouble *,
                                  const GLint *, GLdouble *, GLdouble *, GLdouble *);

template <ProjectFunction Fn>
static VALUE project(const char *name, int argc, VALUE *argv) {
  VALUE a, b, c, model, proj, vport;
  int count = rb_scan_args(argc, argv, "33", &a, &b, &c, &model, &proj, &vport);
  if (count == 4 || count == 5) rb_raise(rb_eArgError, "GLU.%s args len:%d", name, count);
  GLdouble in[3] = {num2gldouble(a), num2gldouble(b), num2gldouble(c)};
  GLdouble model_matrix[16] = {}, projection_matrix[16] = {};
  GLint viewport[4] = {0, 0, 0, 0};  // missing viewport values are 0
  if (count == 6) {
    ary2cmat4x4(model, model_matrix);
    ary2cmat4x4(proj, projection_matrix);
    ary2cint(vport, viewport, 4);
  } else {
    glGetDoublev(GL_MODELVIEW_MATRIX, model_matrix);
    glGetDoublev(GL_PROJECTION_MATRIX, projection_matrix);
    glGetIntegerv(GL_VIEWPORT, viewport);
  }
  GLdouble out[3];
  if (Fn(in[0], in[1], in[2], model_matrix, projection_matrix, viewport, &out[0], &out[1],
         &out[2]) != GL_TRUE)
    return Qnil;
  return rb_ary_new_from_args(3, rb_float_new(out[0]), rb_float_new(out[1]), rb_float_new(out[2]));
}

static VALUE glu_Project(int argc, VALUE *argv, VALUE) {
  return project<gluProject>("Project", argc, argv);
}
static VALUE glu_UnProject(int argc, VALUE *argv, VALUE) {
  return project<gluUnProject>("UnProject", argc, argv);
}

// Pixel Strings hold tightly packed rows, as for the GL module's uploads: GLU reads the data
// with alignment 1, no row length and no skips, whatever the scripts set, and the size check
// matches what it reads. BITMAP rows are counted in bits, rounded up to whole bytes.
static VALUE glu_Build2DMipmaps(VALUE, VALUE target, VALUE components, VALUE width, VALUE height,
                                VALUE format, VALUE type, VALUE data) {
  GLenum t = num2glenum(target);
  GLint c = num2glint(components);
  GLint w = num2glint(width), h = num2glint(height);
  GLenum f = num2glenum(format), ty = num2glenum(type);
  if (!RB_TYPE_P(data, T_STRING))
    rb_raise(rb_eTypeError, "type mismatch:%s", rb_obj_classname(data));
  if (glformat_size(f) < 0 || gltype_size(ty) < 0) return Qnil;
  GLPixelStore tight;
  tight.alignment = 1;
  // GLU refuses a side below 1 without reading anything.
  if (w > 0 && h > 0) {
    long needed = gl_pixel_data_size(w, h, f, ty, tight);
    if (needed < 0 || RSTRING_LEN(data) < needed)
      rb_raise(rb_eArgError, "string length:%d", static_cast<int>(RSTRING_LEN(data)));
  }
  // GLU reads the pixel-store state and the texture limits from OpenGL and trusts what comes
  // back: between Begin and End, or without a context, it would work from whatever its
  // variables held (and crashed on it).
  GLint answered = -1;
  glGetIntegerv(GL_UNPACK_ALIGNMENT, &answered);
  if (answered < 0 || gl_list_primitive_executing()) return INT2NUM(GLU_INVALID_OPERATION);
  GLint max_texture_size = 0;
  glGetIntegerv(GL_MAX_TEXTURE_SIZE, &max_texture_size);
  if (gl_bounds::mipmap_image_too_large(w, h, max_texture_size)) return INT2NUM(GLU_INVALID_VALUE);
  static const GLenum kUnpack[4] = {GL_UNPACK_ALIGNMENT, GL_UNPACK_ROW_LENGTH,
                                    GL_UNPACK_SKIP_ROWS, GL_UNPACK_SKIP_PIXELS};
  const GLint kTight[4] = {1, 0, 0, 0};
  GLint saved[4] = {1, 0, 0, 0};
  for (int i = 0; i < 4; ++i) {
    glGetIntegerv(kUnpack[i], &saved[i]);
    glPixelStorei(kUnpack[i], kTight[i]);
  }
  GLint result = gluBuild2DMipmaps(t, c, w, h, f, ty, RSTRING_PTR(data));
  for (int i = 0; i < 4; ++i) glPixelStorei(kUnpack[i], saved[i]);
  return INT2NUM(result);
}

static VALUE text_or_nil(const GLubyte *text) {
  return text ? rb_str_new2(reinterpret_cast<const char *>(text)) : Qnil;
}

static VALUE glu_ErrorString(VALUE, VALUE code) {
  return text_or_nil(gluErrorString(num2glenum(code)));
}

static VALUE glu_GetString(VALUE, VALUE name) {
  return text_or_nil(gluGetString(num2glenum(name)));
}

// ---------------------------------------------------------------------------------------
// Registration

using AnyFunction = VALUE (*)(...);

struct GLUFunction {
  const char *name;
  int arity;
  AnyFunction function;
};

template <typename... Args> constexpr int glu_arity_of(VALUE (*)(VALUE, Args...)) {
  return sizeof...(Args);
}
constexpr int glu_arity_of(VALUE (*)(int, VALUE *, VALUE)) { return -1; }

#define F(name, arity)                                                                    \
  GLUFunction { #name, arity, reinterpret_cast<AnyFunction>(glu_##name) }
#define ARITY_IS(name, arity) static_assert(glu_arity_of(glu_##name) == arity, #name);

struct GLUConstant {
  const char *name;
  int32_t value;
};
#define C(name) {#name, GLU_##name}

void InitializeGLU() {
  callId = rb_intern("call");
  mGLU = rb_define_module("GLU");

  static const GLUFunction functions[] = {
      F(NewNurbsRenderer, 0), F(DeleteNurbsRenderer, 1), F(NurbsProperty, 3),
      F(GetNurbsProperty, 2), F(BeginCurve, 1), F(EndCurve, 1), F(BeginSurface, 1),
      F(EndSurface, 1), F(BeginTrim, 1), F(EndTrim, 1),
      F(NewTess, 0), F(DeleteTess, 1), F(TessCallback, 3), F(BeginPolygon, 1), F(TessVertex, 3),
      F(NextContour, 2), F(EndPolygon, 1), F(TessBeginPolygon, 2), F(TessBeginContour, 1),
      F(TessEndContour, 1), F(TessEndPolygon, 1), F(TessProperty, 3), F(TessNormal, 4),
      F(GetTessProperty, 2),
      F(NewQuadric, 0), F(DeleteQuadric, 1), F(QuadricNormals, 2), F(QuadricTexture, 2),
      F(QuadricOrientation, 2), F(QuadricDrawStyle, 2), F(Cylinder, 6), F(Disk, 5),
      F(PartialDisk, 7), F(Sphere, 4),
      F(LookAt, 9), F(Ortho2D, 4), F(Perspective, 4), F(PickMatrix, -1), F(Project, -1),
      F(UnProject, -1), F(Build2DMipmaps, 7), F(ErrorString, 1), F(GetString, 1),
  };
  static_assert(sizeof functions / sizeof functions[0] == 43);
  ARITY_IS(NewNurbsRenderer, 0) ARITY_IS(DeleteNurbsRenderer, 1) ARITY_IS(NurbsProperty, 3)
  ARITY_IS(GetNurbsProperty, 2) ARITY_IS(BeginCurve, 1) ARITY_IS(EndCurve, 1)
  ARITY_IS(BeginSurface, 1) ARITY_IS(EndSurface, 1) ARITY_IS(BeginTrim, 1) ARITY_IS(EndTrim, 1)
  ARITY_IS(NewTess, 0) ARITY_IS(DeleteTess, 1) ARITY_IS(TessCallback, 3) ARITY_IS(BeginPolygon, 1)
  ARITY_IS(TessVertex, 3) ARITY_IS(NextContour, 2) ARITY_IS(EndPolygon, 1)
  ARITY_IS(TessBeginPolygon, 2) ARITY_IS(TessBeginContour, 1) ARITY_IS(TessEndContour, 1)
  ARITY_IS(TessEndPolygon, 1) ARITY_IS(TessProperty, 3) ARITY_IS(TessNormal, 4)
  ARITY_IS(GetTessProperty, 2) ARITY_IS(NewQuadric, 0) ARITY_IS(DeleteQuadric, 1)
  ARITY_IS(QuadricNormals, 2) ARITY_IS(QuadricTexture, 2) ARITY_IS(QuadricOrientation, 2)
  ARITY_IS(QuadricDrawStyle, 2) ARITY_IS(Cylinder, 6) ARITY_IS(Disk, 5) ARITY_IS(PartialDisk, 7)
  ARITY_IS(Sphere, 4) ARITY_IS(LookAt, 9) ARITY_IS(Ortho2D, 4) ARITY_IS(Perspective, 4)
  ARITY_IS(PickMatrix, -1) ARITY_IS(Project, -1) ARITY_IS(UnProject, -1)
  ARITY_IS(Build2DMipmaps, 7) ARITY_IS(ErrorString, 1) ARITY_IS(GetString, 1)
  for (const GLUFunction &f : functions)
    (rb_define_module_function)(mGLU, f.name, f.function, f.arity);

  static const GLUConstant constants[] = {
      C(SMOOTH), C(FLAT), C(NONE), C(POINT), C(LINE), C(FILL), C(SILHOUETTE), C(OUTSIDE),
      C(INSIDE),
      C(TESS_BEGIN), C(TESS_VERTEX), C(TESS_END), C(TESS_ERROR), C(TESS_EDGE_FLAG),
      C(TESS_COMBINE), C(TESS_BEGIN_DATA), C(TESS_VERTEX_DATA), C(TESS_END_DATA),
      C(TESS_ERROR_DATA), C(TESS_EDGE_FLAG_DATA), C(TESS_COMBINE_DATA),
      C(TESS_WINDING_ODD), C(TESS_WINDING_NONZERO), C(TESS_WINDING_POSITIVE),
      C(TESS_WINDING_NEGATIVE), C(TESS_WINDING_ABS_GEQ_TWO), C(TESS_WINDING_RULE),
      C(TESS_BOUNDARY_ONLY), C(TESS_TOLERANCE),
      C(BEGIN), C(VERTEX), C(END), C(ERROR), C(EDGE_FLAG),
      C(CW), C(CCW), C(INTERIOR), C(EXTERIOR), C(UNKNOWN),
      C(TESS_ERROR1), C(TESS_ERROR2), C(TESS_ERROR3), C(TESS_ERROR4), C(TESS_ERROR5),
      C(TESS_ERROR6), C(TESS_ERROR7), C(TESS_ERROR8),
      C(AUTO_LOAD_MATRIX), C(CULLING), C(SAMPLING_TOLERANCE), C(DISPLAY_MODE),
      C(SAMPLING_METHOD), C(U_STEP), C(V_STEP), C(PATH_LENGTH), C(PARAMETRIC_ERROR),
      C(DOMAIN_DISTANCE), C(MAP1_TRIM_2), C(MAP1_TRIM_3),
      C(OUTLINE_POLYGON), C(OUTLINE_PATCH),
      C(NURBS_ERROR1), C(NURBS_ERROR2), C(NURBS_ERROR3), C(NURBS_ERROR4), C(NURBS_ERROR5),
      C(NURBS_ERROR6), C(NURBS_ERROR7), C(NURBS_ERROR8), C(NURBS_ERROR9), C(NURBS_ERROR10),
      C(NURBS_ERROR11), C(NURBS_ERROR12), C(NURBS_ERROR13), C(NURBS_ERROR14), C(NURBS_ERROR15),
      C(NURBS_ERROR16), C(NURBS_ERROR17), C(NURBS_ERROR18), C(NURBS_ERROR19), C(NURBS_ERROR20),
      C(NURBS_ERROR21), C(NURBS_ERROR22), C(NURBS_ERROR23), C(NURBS_ERROR24), C(NURBS_ERROR25),
      C(NURBS_ERROR26), C(NURBS_ERROR27), C(NURBS_ERROR28), C(NURBS_ERROR29), C(NURBS_ERROR30),
      C(NURBS_ERROR31), C(NURBS_ERROR32), C(NURBS_ERROR33), C(NURBS_ERROR34), C(NURBS_ERROR35),
      C(NURBS_ERROR36), C(NURBS_ERROR37),
      C(INVALID_ENUM), C(INVALID_VALUE), C(OUT_OF_MEMORY), C(INCOMPATIBLE_GL_VERSION),
      C(VERSION), C(EXTENSIONS),
  };
  static_assert(sizeof constants / sizeof constants[0] == 104);
  for (const GLUConstant &c : constants) rb_define_const(mGLU, c.name, INT2FIX(c.value));

  cNurbs = rb_define_class("Nurbs", rb_cObject);
  cTess = rb_define_class("Tess", rb_cObject);
  cQuad = rb_define_class("Quadric", rb_cObject);

  rb_global_variable(&t_current);
  t_current = rb_ary_new();
}
