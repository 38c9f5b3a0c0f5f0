// The GLU tessellator from the scripts' side: procedures receiving GLU's output, the very
// objects handed over coming back, objects GLU holds surviving collection and compaction,
// exceptions (and throws) from procedures, and the object checks of the three wrapper kinds.
#include <gtest/gtest.h>

#include <string>

#include "rbogl.h"
#include "ruby_eval.h"

namespace {

// Script helpers shared by the tests.
const char kHelpers[] = R"(
  TRIANGLE = [[0, 0, 0], [10, 0, 0], [0, 10, 0]]
  BOWTIE = [[0, 0, 0], [10, 10, 0], [10, 0, 0], [0, 10, 0]]          # two crossing edges
  REPEATED = [[0, 0, 0], [10, 0, 0], [10, 10, 0], [10, 10, 0], [0, 10, 0]]  # a vertex given twice

  # Begin, vertex and end procedures that write to log.
  def logging_procs(t, log)
    GLU.TessCallback(t, GLU::TESS_BEGIN, proc { |type| log << [:begin, type] })
    GLU.TessCallback(t, GLU::TESS_VERTEX, proc { |v| log << v })
    GLU.TessCallback(t, GLU::TESS_END, proc { log << :end })
  end

  def logging_tess(log, edge_flag: false)
    t = GLU.NewTess
    logging_procs(t, log)
    # Forces GLU's full sweep (no fast path for single convex contours).
    GLU.TessCallback(t, GLU::TESS_EDGE_FLAG, proc { |flag| }) if edge_flag
    t
  end

  def contour(t, points, data)
    GLU.TessBeginContour(t)
    points.zip(data) { |point, d| GLU.TessVertex(t, point, d) }
    GLU.TessEndContour(t)
  end

  def polygon(t, points, data = points.each_index.map { |i| "v#{i}" }, polygon_data = nil)
    GLU.TessBeginPolygon(t, polygon_data)
    contour(t, points, data)
    GLU.TessEndPolygon(t)
    data
  end

  # The vertices of a log, without begin and end entries.
  def vertices(log) = log.reject { |e| e == :end || (e.is_a?(Array) && e[0] == :begin) }
)";

std::string run(const std::string &code) { return ruby_inspect_of(code); }

class GLUTess : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    static bool done = false;
    if (done) return;
    done = true;
    InitializeGL();
    InitializeGLU();
    ASSERT_EQ(run(kHelpers), ":vertices");
  }
};

// ---------------------------------------------------------------------------------------
// Procedures and what they receive

TEST_F(GLUTess, TriangleReachesBeginVertexAndEndWithTheSameObjects) {
  EXPECT_EQ(run(R"(
    log = []
    t = logging_tess(log)
    data = polygon(t, TRIANGLE)
    [log.first, log.last, vertices(log).size,
     vertices(log).all? { |v| data.any? { |d| d.equal?(v) } }, data.all? { |d| log.include?(d) }])"),
            "[[:begin, 4], :end, 3, true, true]");
}

TEST_F(GLUTess, DataFormsReceiveThePolygonDataOrFalseForTheOlderInterface) {
  EXPECT_EQ(run(R"(
    seen = []
    t = GLU.NewTess
    GLU.TessCallback(t, GLU::TESS_BEGIN_DATA, proc { |type, pd| seen << [:begin, pd] })
    GLU.TessCallback(t, GLU::TESS_VERTEX_DATA, proc { |v, pd| seen << [:vertex, pd] })
    GLU.TessCallback(t, GLU::TESS_END_DATA, proc { |pd| seen << [:end, pd] })
    mine = Object.new
    polygon(t, TRIANGLE, %w[a b c], mine)
    with_object = seen.map(&:last).all? { |pd| pd.equal?(mine) } && seen.size == 5
    seen.clear
    polygon(t, TRIANGLE, %w[a b c], nil)
    with_nil = seen.map(&:last).uniq
    seen.clear
    GLU.BeginPolygon(t)
    TRIANGLE.each { |p| GLU.TessVertex(t, p, p) }
    GLU.EndPolygon(t)
    [with_object, with_nil, seen.map(&:last).uniq, seen.size])"),
            "[true, [nil], [false], 5]");
}

TEST_F(GLUTess, DataFormTakesPrecedenceAndNilRemovesAProcedure) {
  EXPECT_EQ(run(R"(
    plain = []; data = []
    t = GLU.NewTess
    GLU.TessCallback(t, GLU::TESS_VERTEX, proc { |v| plain << v })
    GLU.TessCallback(t, GLU::TESS_VERTEX_DATA, proc { |v, pd| data << v })
    polygon(t, TRIANGLE)
    both = [plain.size, data.size]
    GLU.TessCallback(t, GLU::TESS_VERTEX_DATA, nil)
    polygon(t, TRIANGLE)
    plain_again = plain.size
    GLU.TessCallback(t, GLU::VERTEX, nil)   # the older name selects the same row
    polygon(t, TRIANGLE)
    [both, plain_again, plain.size, data.size])"),
            "[[0, 3], 3, 3, 3]");
}

TEST_F(GLUTess, CallbackArgumentChecks) {
  struct Case {
    const char *call;
    const char *expected;
  };
  const Case cases[] = {
      {"GLU.TessCallback($t, GLU::TESS_BEGIN, 5)",
       "<TypeError: GLU.TessCallback needs Proc Object:Integer>"},
      {"GLU.TessCallback($t, GLU::TESS_VERTEX, :sym.to_proc.method(:call))",
       "<TypeError: GLU.TessCallback needs Proc Object:Method>"},
      {"GLU.TessCallback($t, 12345, 'x')", "<TypeError: GLU.TessCallback needs Proc Object:String>"},
      {"GLU.TessCallback($t, GLU::TESS_VERTEX, lambda { |v| })", "nil"},
      {"GLU.TessCallback($t, GLU::TESS_VERTEX, Class.new(Proc).new { |v| })", "nil"},
      // A type outside the table registers nothing: the polygon below runs without it.
      {"GLU.TessCallback($t, 12345, proc { raise 'registered' })", "nil"},
      {"GLU.TessCallback($t, GLU::TESS_COMBINE_DATA + 1, proc { raise 'registered' })", "nil"},
      {"GLU.TessCallback($t, GLU::TESS_BEGIN - 1, proc { raise 'registered' })", "nil"},
      {"GLU.TessCallback($t, nil, nil)", "<TypeError: no implicit conversion from nil to integer>"},
  };
  ASSERT_EQ(run("$t = GLU.NewTess; nil"), "nil");
  for (const Case &c : cases) EXPECT_EQ(run(c.call), c.expected) << c.call;
  EXPECT_EQ(run("polygon($t, TRIANGLE).size"), "3");
}

TEST_F(GLUTess, EdgeFlagsAreIntegers) {
  EXPECT_EQ(run(R"(
    flags = []
    t = GLU.NewTess
    GLU.TessCallback(t, GLU::TESS_EDGE_FLAG, proc { |f| flags << f })
    GLU.TessCallback(t, GLU::TESS_VERTEX, proc { |v| })
    polygon(t, [[0, 0, 0], [10, 0, 0], [10, 10, 0], [0, 10, 0]])
    [flags.uniq.sort, flags.all?(Integer)])"),
            "[[0, 1], true]");
}

// Combine calls: GLU's full sweep makes one for a vertex given twice (two sources) and one for
// crossing edges (four sources); the result reaches the vertex procedure as the same object.
TEST_F(GLUTess, CombineReceivesSourcesAndItsResultComesBack) {
  EXPECT_EQ(run(R"(
    log = []; combines = []; made = []
    t = logging_tess(log, edge_flag: true)
    GLU.TessCallback(t, GLU::TESS_COMBINE, proc { |coords, data, weights|
      combines << [coords, data, weights]
      made << Object.new
      made.last
    })
    data = polygon(t, REPEATED)
    repeated = combines.map { |c, d, w| [c, d.count(false), (d - [false]).sort, w.sum.round(5)] }
    returned = made.all? { |m| log.any? { |v| v.equal?(m) } }
    combines.clear; made.clear; log.clear
    data = polygon(t, BOWTIE)
    crossing = combines.map { |c, d, w| [c, d.sort == data.sort, w.sum.round(5), w.all?(Float)] }
    [repeated, returned, crossing, made.all? { |m| log.any? { |v| v.equal?(m) } }])"),
            "[[[[10.0, 10.0, 0.0], 2, [\"v2\", \"v3\"], 1.0]], true, "
            "[[[5.0, 5.0, 0.0], true, 1.0, true]], true]");
}

TEST_F(GLUTess, CombineDataGetsThePolygonData) {
  EXPECT_EQ(run(R"(
    got = nil
    t = GLU.NewTess
    GLU.TessCallback(t, GLU::TESS_VERTEX, proc { |v| })
    GLU.TessCallback(t, GLU::TESS_COMBINE_DATA, proc { |c, d, w, pd| got = pd; :new })
    pd = Object.new
    polygon(t, BOWTIE, %w[a b c d], pd)
    got.equal?(pd))"),
            "true");
}

// Coordinates given as fewer than three numbers: the missing ones are 0, seen in the point
// where the edges cross.
TEST_F(GLUTess, ShortCoordinatesAreCompletedWithZeros) {
  EXPECT_EQ(run(R"(
    at = []
    t = GLU.NewTess
    GLU.TessCallback(t, GLU::TESS_VERTEX, proc { |v| })
    GLU.TessCallback(t, GLU::TESS_COMBINE, proc { |c, d, w| at << c; 0 })
    polygon(t, [[0, 0], [10, 10], [10, 0], [0, 10]])
    polygon(t, [[0, 0, 0], [10, 10, 4], [10, 0, 4], [0, 10]])
    at)"),
            "[[5.0, 5.0, 0.0], [5.0, 5.0, 2.0]]");
}

// A coordinate that is not a number would send GLU's sweep through invalid memory: refused,
// and the polygon goes on without that vertex. (Infinite ones GLU clamps and reports itself.)
TEST_F(GLUTess, NaNCoordinatesAreRefused) {
  EXPECT_EQ(run(R"(
    log = []; errors = []
    t = logging_tess(log, edge_flag: true)
    GLU.TessCallback(t, GLU::TESS_ERROR, proc { |e| errors << e })
    GLU.TessBeginPolygon(t, nil); GLU.TessBeginContour(t)
    refused = [[Float::NAN, 0, 0], [0, 0, Float::NAN], [0, Float::NAN]].map do |p|
      GLU.TessVertex(t, p, :nan) rescue $!.message
    end
    [[0, 0, 0], [10, 0, 0], [0, 10, 0]].each_with_index { |p, i| GLU.TessVertex(t, p, i) }
    GLU.TessEndContour(t); GLU.TessEndPolygon(t)
    [refused.uniq, errors.uniq, vertices(log).include?(:nan), vertices(log).include?(0)])"),
            "[[\"GLU.TessVertex coordinate is NaN\"], [], false, true]");
}

TEST_F(GLUTess, PropertiesAndNormal) {
  EXPECT_EQ(run(R"(
    t = GLU.NewTess
    GLU.TessProperty(t, GLU::TESS_WINDING_RULE, GLU::TESS_WINDING_POSITIVE)
    GLU.TessNormal(t, 0, 0, 1)
    [GLU.GetTessProperty(t, GLU::TESS_WINDING_RULE), GLU.GetTessProperty(t, GLU::TESS_BOUNDARY_ONLY)])"),
            "[100132.0, 0.0]");
  // Boundary only: the outline comes back as a line loop.
  EXPECT_EQ(run(R"(
    log = []
    t = logging_tess(log)
    GLU.TessProperty(t, GLU::TESS_BOUNDARY_ONLY, 1)
    polygon(t, TRIANGLE)
    log.first)"),
            "[:begin, 2]");
}

// ---------------------------------------------------------------------------------------
// Objects GLU holds stay alive and in place while only GLU holds them.

TEST_F(GLUTess, HeldObjectsSurviveCollectionAndCompactionDuringTessellation) {
  const char *stress_kinds[] = {"GC.compact", "GC.verify_compaction_references(toward: :empty)",
                                "GC.stress = true"};
  for (const char *stress : stress_kinds) {
    SCOPED_TRACE(stress);
    EXPECT_EQ(run(std::string(R"(
      log = []; ids = []
      t = logging_tess(log, edge_flag: true)
      GLU.TessCallback(t, GLU::TESS_COMBINE, proc { |c, d, w|
        r = "combined #{d.count(false)}".dup
        ids << r.object_id
        r
      })
      GLU.TessBeginPolygon(t, (pd = "polygon #{1}".dup))
      ids << pd.object_id
      pd = nil
      GLU.TessBeginContour(t)
      # Data objects nothing but GLU refers to.
      BOWTIE.each_with_index { |p, i| ids << (d = "vertex #{i}".dup).object_id; GLU.TessVertex(t, p, d) }
      GLU.TessEndContour(t)
      GLU.TessCallback(t, GLU::TESS_BEGIN_DATA, proc { |type, pd| log << pd })
      )") + stress + R"(
      begin
        GLU.TessEndPolygon(t)
      ensure
        GC.stress = false
      end
      seen = vertices(log)
      [log[0], seen.map(&:to_s).sort.uniq, seen.all? { |v| ids.include?(v.object_id) }])"),
              "[\"polygon 1\", [\"combined 0\", \"polygon 1\", \"vertex 0\", \"vertex 1\", \"vertex 2\", "
              "\"vertex 3\"], true]")
        << "polygon data, vertex data and combine results come back intact";
  }
}

// The data of a vertex given outside an open polygon: GLU keeps it (in a polygon of its own,
// reported to no script procedure), so it must stay alive; later polygons are unaffected.
TEST_F(GLUTess, VertexOutsideAPolygonIsKeptAndHarmless) {
  EXPECT_EQ(run(R"(
    log = []; errors = []
    t = logging_tess(log)
    GLU.TessCallback(t, GLU::TESS_ERROR, proc { |e| errors << e })
    held = ObjectSpace::WeakMap.new
    give = ->(i) { d = "orphan #{i}".dup; held[i] = d; GLU.TessVertex(t, [i, 0, 0], d) }
    3.times { |i| give.(i) }
    GC.start; GC.compact; GC.start
    kept = (0..2).map { |i| held[i] }
    before = [log.size, errors]
    data = polygon(t, TRIANGLE)
    [kept, before, vertices(log).sort == data.sort])"),
            "[[\"orphan 0\", \"orphan 1\", \"orphan 2\"], [0, []], true]");
}

// ---------------------------------------------------------------------------------------
// A procedure that raises: GLU finishes without calling further procedures, the same
// exception reaches the script, and the tessellator works as before.

struct RaiseCase {
  const char *kind;
  const char *type;      // the callback that raises
  const char *setup;     // extra registrations
  const char *points;
};

const RaiseCase kRaiseCases[] = {
    {"begin", "GLU::TESS_BEGIN", "", "TRIANGLE"},
    {"vertex", "GLU::TESS_VERTEX", "", "TRIANGLE"},
    {"vertex data", "GLU::TESS_VERTEX_DATA", "", "TRIANGLE"},
    {"end", "GLU::TESS_END", "", "TRIANGLE"},
    {"combine", "GLU::TESS_COMBINE", "", "BOWTIE"},
    {"combine data", "GLU::TESS_COMBINE_DATA", "", "BOWTIE"},
    // No combine procedure: GLU reports the crossing to the error procedure.
    {"error", "GLU::TESS_ERROR", "GLU.TessCallback(t, GLU::TESS_COMBINE, nil)", "BOWTIE"},
    {"edge flag", "GLU::TESS_EDGE_FLAG", "", "TRIANGLE"},
};

TEST_F(GLUTess, ExceptionFromAProcedureReachesTheScriptOnceGLUHasReturned) {
  for (const RaiseCase &c : kRaiseCases) {
    SCOPED_TRACE(c.kind);
    EXPECT_EQ(run(std::string(R"(
      log = []
      t = logging_tess(log, edge_flag: true)
      GLU.TessCallback(t, GLU::TESS_COMBINE, proc { |c, d, w| log << :combine; "new" })
      )") + c.setup + R"(
      boom = RuntimeError.new('boom')
      GLU.TessCallback(t, )" + c.type + R"(, proc { |*args| log << :raised; raise boom })
      caught = begin
        polygon(t, )" + c.points + R"()
        nil
      rescue => e
        e
      end
      after_raise = log.drop_while { |e| e != :raised }
      # The same tessellator again, with ordinary procedures.
      GLU.TessCallback(t, )" + c.type + R"(, nil)
      logging_procs(t, log)
      GLU.TessCallback(t, GLU::TESS_COMBINE, proc { |c, d, w| "new" })
      log.clear
      data = polygon(t, TRIANGLE)
      [caught.equal?(boom), after_raise, vertices(log).sort == data.sort, log.last])"),
              "[true, [:raised], true, :end]");
  }
}

// The error procedure raising from a call other than the polygon's end: a contour begun twice.
TEST_F(GLUTess, ExceptionFromTheErrorProcedureDuringAContourCall) {
  EXPECT_EQ(run(R"(
    log = []
    t = logging_tess(log)
    GLU.TessCallback(t, GLU::TESS_ERROR, proc { |e| raise ArgumentError, "GLU error #{e}" })
    GLU.TessBeginPolygon(t, nil)
    GLU.TessBeginContour(t)
    message = begin; GLU.TessBeginContour(t); rescue ArgumentError => e; e.message; end
    TRIANGLE.each_with_index { |p, i| GLU.TessVertex(t, p, i) }
    GLU.TessEndContour(t)
    GLU.TessEndPolygon(t)
    [message, vertices(log).sort])"),
            "[\"GLU error 100154\", [0, 1, 2]]");
}

TEST_F(GLUTess, ThrowFromAProcedureLeavesThroughTheScriptsCatch) {
  EXPECT_EQ(run(R"(
    log = []
    t = logging_tess(log)
    GLU.TessCallback(t, GLU::TESS_VERTEX, proc { |v| throw :found, v })
    found = catch(:found) { polygon(t, TRIANGLE, %w[x y z]); :none }
    GLU.TessCallback(t, GLU::TESS_VERTEX, proc { |v| log << v })
    data = polygon(t, TRIANGLE)
    [%w[x y z].include?(found), vertices(log).sort == data.sort])"),
            "[true, true]");
}

// GLU reports a bad property through the error procedure from inside the property call: what
// the procedure raises or throws leaves that call, not a later one. A property read from inside
// a procedure leaves the tessellator still in use by GLU.
TEST_F(GLUTess, ErrorProcedureDuringPropertyCalls) {
  EXPECT_EQ(run(R"(
    log = []
    t = logging_tess(log)
    GLU.TessCallback(t, GLU::TESS_ERROR_DATA, proc { |e, d| throw :bad, e })
    GLU.TessBeginPolygon(t, nil)
    thrown = catch(:bad) { GLU.GetTessProperty(t, 4242); :missed }
    begin; raise 'unrelated'; rescue; end
    after_throw = catch(:bad) { GLU.TessEndPolygon(t); :ended }
    GLU.TessCallback(t, GLU::TESS_ERROR_DATA, proc { |e, d| raise ArgumentError, "GLU error #{e}" })
    GLU.TessBeginPolygon(t, nil)
    raised = begin; GLU.GetTessProperty(t, 4242); rescue ArgumentError => e; e.message; end
    GLU.TessEndPolygon(t)
    GLU.TessCallback(t, GLU::TESS_ERROR_DATA, nil)
    refused = []
    GLU.TessCallback(t, GLU::TESS_VERTEX, proc { |v|
      log << v
      GLU.GetTessProperty(t, GLU::TESS_WINDING_RULE)
      begin; GLU.DeleteTess(t); rescue RuntimeError => e; refused << e.message; end
    })
    polygon(t, TRIANGLE)
    [thrown, after_throw, raised, refused.uniq])"),
            "[100900, :ended, \"GLU error 100900\", "
            "[\"Triangulator Object is in use by its own callback!\"]]");
}

// After a raise the tessellator is no longer held as running a polygon, nor are the objects
// of that polygon: they can be collected. (Counted over many, since a stray copy of a reference
// on the native stack may keep any single one alive.)
TEST_F(GLUTess, NothingIsHeldAfterARaise) {
  EXPECT_EQ(run(R"(
    held = ObjectSpace::WeakMap.new
    make = ->(i) {
      t = GLU.NewTess
      GLU.TessCallback(t, GLU::TESS_VERTEX, proc { |v| raise 'boom' })
      d = "vertex #{i}".dup
      held[t] = d
      begin
        GLU.TessBeginPolygon(t, nil); GLU.TessBeginContour(t)
        GLU.TessVertex(t, [0, 0, 0], d); GLU.TessVertex(t, [1, 0, 0], 1); GLU.TessVertex(t, [0, 1, 0], 2)
        GLU.TessEndContour(t); GLU.TessEndPolygon(t)
      rescue RuntimeError
      end
      nil
    }
    100.times { |i| make.(i) }
    5.times { GC.start(full_mark: true, immediate_sweep: true) }
    [held.keys.size < 50, held.values.size < 50])"),
            "[true, true]");
}

// Deleting a tessellator from inside its own procedure is refused: GLU is still using it.
TEST_F(GLUTess, DeletingFromItsOwnCallbackIsRefused) {
  EXPECT_EQ(run(R"(
    log = []; refused = []
    t = logging_tess(log)
    GLU.TessCallback(t, GLU::TESS_VERTEX, proc { |v|
      log << v
      begin
        GLU.DeleteTess(t)
      rescue RuntimeError => e
        refused << e.message
      end
    })
    data = polygon(t, TRIANGLE)
    rescued = [refused.uniq, vertices(log).sort == data.sort, log.last]
    GLU.TessCallback(t, GLU::TESS_END, proc { GLU.DeleteTess(t) })
    raised = begin; polygon(t, TRIANGLE); nil; rescue => e; e.message; end
    GLU.TessCallback(t, GLU::TESS_END, nil)
    log.clear
    polygon(t, TRIANGLE)
    GLU.DeleteTess(t)
    [rescued, raised, vertices(log).size])"),
            "[[[\"Triangulator Object is in use by its own callback!\"], true, :end], "
            "\"Triangulator Object is in use by its own callback!\", 3]");
}

// Deleted with a polygon open: GLU reports the unfinished polygon while it deletes, to no
// script procedure, and the tessellator's objects are let go.
TEST_F(GLUTess, DeletingWithAPolygonOpen) {
  EXPECT_EQ(run(R"(
    log = []; errors = []
    t = logging_tess(log)
    GLU.TessCallback(t, GLU::TESS_ERROR, proc { |e| errors << e })
    GLU.TessBeginPolygon(t, nil); GLU.TessBeginContour(t)
    TRIANGLE.each_with_index { |p, i| GLU.TessVertex(t, p, i) }
    GLU.DeleteTess(t)
    [log, errors, (GLU.TessEndPolygon(t) rescue $!.message)])"),
            "[[], [], \"Triangulator Object already deleted!\"]");
}

// Other calls that drive the same tessellator from its own procedure are refused the same way;
// another tessellator may run a whole polygon from inside a procedure.
TEST_F(GLUTess, NestedPolygonsOfAnotherTessellator) {
  EXPECT_EQ(run(R"(
    outer_log = []; inner_log = []; refused = []
    outer = logging_tess(outer_log)
    inner = logging_tess(inner_log)
    GLU.TessCallback(outer, GLU::TESS_BEGIN, proc { |type|
      outer_log << [:begin, type]
      polygon(inner, TRIANGLE, %w[i0 i1 i2])
      begin; GLU.TessBeginPolygon(outer, nil); rescue RuntimeError => e; refused << e.message; end
      begin; GLU.TessVertex(outer, [0, 0, 0], 1); rescue RuntimeError => e; refused << e.message; end
    })
    polygon(outer, TRIANGLE, %w[o0 o1 o2])
    [vertices(outer_log).sort, vertices(inner_log).sort, refused.size, outer_log.last])"),
            "[[\"o0\", \"o1\", \"o2\"], [\"i0\", \"i1\", \"i2\"], 2, :end]");
}

// Polygons of two tessellators open at once, closed in the opposite order: each one's
// procedures get its own output.
TEST_F(GLUTess, InterleavedPolygonsReachTheirOwnProcedures) {
  EXPECT_EQ(run(R"(
    a_log = []; b_log = []
    a = logging_tess(a_log); b = logging_tess(b_log)
    GLU.TessBeginPolygon(a, nil); contour(a, TRIANGLE, %w[a0 a1 a2])
    GLU.TessBeginPolygon(b, nil); contour(b, TRIANGLE, %w[b0 b1 b2])
    GLU.TessEndPolygon(a)
    GLU.TessEndPolygon(b)
    [vertices(a_log).sort, vertices(b_log).sort])"),
            "[[\"a0\", \"a1\", \"a2\"], [\"b0\", \"b1\", \"b2\"]]");
}

// ---------------------------------------------------------------------------------------
// Object checks of the three kinds

TEST_F(GLUTess, DeletedObjectsAndObjectsOfAnotherKind) {
  struct Case {
    const char *code;
    const char *expected;
  };
  const Case cases[] = {
      {"t = GLU.NewTess; GLU.DeleteTess(t); GLU.DeleteTess(t)",
       "<RuntimeError: Triangulator Object already deleted!>"},
      {"t = GLU.NewTess; GLU.DeleteTess(t); GLU.TessVertex(t, [0, 0, 0], 1)",
       "<RuntimeError: Triangulator Object already deleted!>"},
      {"t = GLU.NewTess; GLU.DeleteTess(t); GLU.TessCallback(t, GLU::TESS_BEGIN, nil)",
       "<RuntimeError: Triangulator Object already deleted!>"},
      {"t = GLU.NewTess; GLU.DeleteTess(t); GLU.GetTessProperty(t, GLU::TESS_WINDING_RULE)",
       "<RuntimeError: Triangulator Object already deleted!>"},
      {"n = GLU.NewNurbsRenderer; GLU.DeleteNurbsRenderer(n); GLU.DeleteNurbsRenderer(n)",
       "<RuntimeError: Nurbs Object already deleted!>"},
      {"n = GLU.NewNurbsRenderer; GLU.DeleteNurbsRenderer(n); GLU.BeginCurve(n)",
       "<RuntimeError: Nurbs Object already deleted!>"},
      {"q = GLU.NewQuadric; GLU.DeleteQuadric(q); GLU.DeleteQuadric(q)",
       "<RuntimeError: Quadric Object already deleted!>"},
      {"q = GLU.NewQuadric; GLU.DeleteQuadric(q); GLU.Sphere(q, 1, 8, 8)",
       "<RuntimeError: Quadric Object already deleted!>"},
      {"GLU.Sphere(GLU.NewTess, 1, 8, 8)", "<TypeError: wrong argument type Tess (expected Quadric)>"},
      {"GLU.TessBeginPolygon(GLU.NewQuadric, nil)",
       "<TypeError: wrong argument type Quadric (expected Tess)>"},
      {"GLU.BeginCurve(Object.new)", "<TypeError: wrong argument type Object (expected Nurbs)>"},
      {"GLU.DeleteTess(nil)", "<TypeError: wrong argument type nil (expected Tess)>"},
      {"GLU.DeleteQuadric(GLU.NewNurbsRenderer)", "<TypeError: wrong argument type Nurbs (expected Quadric)>"},
      // The object is checked before the other arguments are converted.
      {"t = GLU.NewTess; GLU.DeleteTess(t); GLU.TessNormal(t, 'x', 0, 0)",
       "<RuntimeError: Triangulator Object already deleted!>"},
      {"GLU.TessNormal(GLU.NewTess, 'x', 0, 0)", "<TypeError: no implicit conversion to float from string>"},
      {"GLU.NurbsProperty(GLU.NewNurbsRenderer, GLU::SAMPLING_TOLERANCE, nil)",
       "<TypeError: no implicit conversion to float from nil>"},
      {"GLU.Cylinder(GLU.NewQuadric, 1, 1, 1, 2**40, 1)",
       "<RangeError: integer 1099511627776 too big to convert to `int'>"},
  };
  for (const Case &c : cases) EXPECT_EQ(run(c.code), c.expected) << c.code;
}

TEST_F(GLUTess, NurbsRendererPropertiesAndBrackets) {
  EXPECT_EQ(run(R"(
    n = GLU.NewNurbsRenderer
    GLU.NurbsProperty(n, GLU::SAMPLING_TOLERANCE, 25)
    GLU.NurbsProperty(n, GLU::DISPLAY_MODE, GLU::OUTLINE_POLYGON)
    GLU.BeginCurve(n); GLU.EndCurve(n)
    GLU.BeginSurface(n); GLU.BeginTrim(n); GLU.EndTrim(n); GLU.EndSurface(n)
    r = [GLU.GetNurbsProperty(n, GLU::SAMPLING_TOLERANCE), GLU.GetNurbsProperty(n, GLU::DISPLAY_MODE)]
    GLU.DeleteNurbsRenderer(n)
    r)"),
            "[25.0, 100240.0]");
}

// Objects that go out of use without a delete are released by the collector; the process
// must stay sound (the sanitizer build checks the native side).
TEST_F(GLUTess, UnusedObjectsAreReclaimed) {
  EXPECT_EQ(run(R"(
    200.times do
      t = GLU.NewTess
      GLU.TessCallback(t, GLU::TESS_VERTEX, proc { |v| })
      GLU.TessBeginPolygon(t, nil); GLU.TessBeginContour(t); GLU.TessVertex(t, [0, 0, 0], 'x')
      GLU.TessEndContour(t); GLU.TessEndPolygon(t)
      GLU.NewQuadric; GLU.NewNurbsRenderer
    end
    GC.start
    ObjectSpace.each_object(Tess).count < 200)"),
            "true");
}

}  // namespace
