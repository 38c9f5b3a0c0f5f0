# GLU inside the real engine: registered at start-up next to GL, drawing on the screen of
# NB.open_screen, tessellator procedures under compaction and raises, and an engine that ends
# while GLU still holds a polygon.
require 'harness'

class GLUTest < Minitest::Test
  include Harness::InEngine

  def test_glu_in_the_engine
    skips = {}
    skips[:no_empty_trimming_curve] = "Wine's glu32 has no NURBS renderer" if Harness::WINDOWS
    callcc = ('AddressSanitizer takes the interpreter copying the stack (callcc)' if ENV['ASAN_OPTIONS']) ||
             ('a continuation resumed into a tessellator procedure hangs under Wine' if Harness::WINDOWS)
    if callcc
      skips.update(continuation_resumed_after_the_polygon: callcc, continuation_leaving_a_procedure: callcc)
    end
    assert_in_engine_tests_pass(<<~'RUBY', runs: 6, skips: skips)
      NB.open_screen(64, 64)

      class GLUInEngineTest < Minitest::Test
        def px(x, y) = GL.ReadPixels(x, y, 1, 1, GL::RGB, GL::UNSIGNED_BYTE).unpack('C3')

        def test_quadric_on_the_screen
          GL.ClearColor(0, 0, 0, 1); GL.Clear(GL::COLOR_BUFFER_BIT); GL.Color3f(1, 1, 0)
          q = GLU.NewQuadric
          GL.PushMatrix; GL.Translate(32, 32, 0); GLU.Disk(q, 0, 10, 24, 1); GL.PopMatrix
          GLU.DeleteQuadric(q)
          assert_equal [[255, 255, 0], [0, 0, 0]], [px(32, 32), px(50, 50)]
          assert_equal [32.0, 32.0, 0.5], GLU.Project(32, 32, 0)
        end

        # GLU crashes on an empty trimming curve when a surface begins or ends, and the binding
        # gives curves no data: a curve cannot begin inside a trim. Outside one it can.
        def test_no_empty_trimming_curve
          skip "Wine's glu32 has no NURBS renderer" if ENV['NIMBREL_UNDER_WINE']
          n = GLU.NewNurbsRenderer
          [-> { GLU.BeginSurface(n); GLU.BeginTrim(n) }, -> { GLU.BeginTrim(n) }, -> { GLU.BeginTrim(n); GLU.EndSurface(n) }].each do |open|
            open.call
            error = assert_raises(RuntimeError) { GLU.BeginCurve(n) }
            assert_match(/trimming curve needs curve data/, error.message)
            GLU.EndCurve(n); GLU.EndTrim(n); GLU.EndSurface(n)
            GLU.BeginSurface(n); GLU.EndSurface(n)
          end
          GLU.BeginSurface(n); GLU.BeginTrim(n); GLU.EndTrim(n); GLU.BeginCurve(n); GLU.EndCurve(n); GLU.EndSurface(n)
          GLU.DeleteNurbsRenderer(n)
        end

        # A conversion runs script code, which may delete the object being called: the call
        # then raises as for any deleted object, and GLU never gets the freed handle.
        class Deleting
          def initialize(&delete) = @delete = delete
          def to_int = (@delete.call; 1)
          def to_f = (@delete.call; 1.0)
          def to_ary = (@delete.call; [1.0, 2.0, 3.0])
        end

        DELETING_CONVERSIONS = {
          quadric: [->(q, x) { GLU.Sphere(q, x, 8, 8) }, ->(q, x) { GLU.Sphere(q, 1, x, 8) },
                    ->(q, x) { GLU.Cylinder(q, 1, 1, 1, 8, x) }, ->(q, x) { GLU.Disk(q, x, 1, 8, 1) },
                    ->(q, x) { GLU.PartialDisk(q, 0, 1, 8, 1, 0, x) }, ->(q, x) { GLU.QuadricNormals(q, x) },
                    ->(q, x) { GLU.QuadricTexture(q, x) }, ->(q, x) { GLU.QuadricOrientation(q, x) },
                    ->(q, x) { GLU.QuadricDrawStyle(q, x) }],
          nurbs: [->(n, x) { GLU.NurbsProperty(n, GLU::SAMPLING_TOLERANCE, x) },
                  ->(n, x) { GLU.NurbsProperty(n, x, 1) }, ->(n, x) { GLU.GetNurbsProperty(n, x) }],
          tess: [->(t, x) { GLU.TessProperty(t, GLU::TESS_TOLERANCE, x) }, ->(t, x) { GLU.TessProperty(t, x, 0) },
                 ->(t, x) { GLU.GetTessProperty(t, x) }, ->(t, x) { GLU.TessNormal(t, 0, 0, x) },
                 ->(t, x) { GLU.NextContour(t, x) }, ->(t, x) { GLU.TessVertex(t, x, 'v') },
                 ->(t, x) { GLU.TessCallback(t, x, proc {}) }],
        }.freeze
        MAKE_AND_DELETE = {
          quadric: [-> { GLU.NewQuadric }, ->(q) { GLU.DeleteQuadric(q) }, 'Quadric Object already deleted!'],
          nurbs: [-> { GLU.NewNurbsRenderer }, ->(n) { GLU.DeleteNurbsRenderer(n) }, 'Nurbs Object already deleted!'],
          tess: [-> { GLU.NewTess }, ->(t) { GLU.DeleteTess(t) }, 'Triangulator Object already deleted!'],
        }.freeze

        def test_conversions_that_delete_the_object
          DELETING_CONVERSIONS.each do |kind, calls|
            make, delete, message = MAKE_AND_DELETE.fetch(kind)
            calls.each_with_index do |call, index|
              object = make.call
              GLU.TessBeginPolygon(object, nil) if kind == :tess && index == 5
              error = assert_raises(RuntimeError, "#{kind} call #{index}") { call.call(object, Deleting.new { delete.call(object) }) }
              assert_equal message, error.message
            end
          end
        end

        SANITIZED = File.read('/proc/self/maps').include?('libasan')
        CALLCC_UNDER_SANITIZER = 'AddressSanitizer takes the interpreter copying the stack (callcc) for reads of its redzones'
        CALLCC_UNDER_WINE = 'a continuation resumed into a tessellator procedure hangs under Wine'

        def triangle(t)
          GLU.TessBeginPolygon(t, nil); GLU.TessBeginContour(t)
          [[0, 0], [10, 0], [0, 10]].each { |point| GLU.TessVertex(t, point, point) }
          GLU.TessEndContour(t); GLU.TessEndPolygon(t)
        end

        # A continuation taken in a procedure comes back with GLU's frames of a call that has
        # ended (here on a deleted tessellator): it runs the procedure's rest, and the GLU call it
        # returns into raises instead of going on.
        def test_continuation_resumed_after_the_polygon
          skip CALLCC_UNDER_SANITIZER if SANITIZED
          skip CALLCC_UNDER_WINE if ENV['NIMBREL_UNDER_WINE']
          require 'continuation'
          kept = nil
          calls = 0
          t = GLU.NewTess
          GLU.TessCallback(t, GLU::TESS_VERTEX, proc { kept ||= callcc { |k| k }; calls += 1 })
          error = assert_raises(RuntimeError) do
            triangle(t)
            GLU.DeleteTess(t)
            kept.call(nil)
          end
          assert_equal 'a continuation cannot resume a tessellator procedure once GLU has returned from it', error.message
          assert_equal [nil, 4], [kept, calls]
        end

        # Nor may a continuation taken outside jump out of a procedure past GLU's frames: it is
        # refused where it is called, and the tessellator can be used again.
        def test_continuation_leaving_a_procedure
          skip CALLCC_UNDER_SANITIZER if SANITIZED
          skip CALLCC_UNDER_WINE if ENV['NIMBREL_UNDER_WINE']
          require 'continuation'
          t = GLU.NewTess
          outside = callcc { |k| k }
          if outside.is_a?(Continuation)
            GLU.TessCallback(t, GLU::TESS_VERTEX, proc { outside.call(:jumped) })
            error = assert_raises(RuntimeError) { triangle(t) }
            assert_equal 'a continuation cannot leave a tessellator procedure while GLU runs it', error.message
          end
          refute_equal :jumped, outside
          seen = []
          GLU.TessCallback(t, GLU::TESS_VERTEX, proc { |v| seen << v })
          triangle(t)
          assert_equal 3, seen.size
          GLU.DeleteTess(t)
        end

        def test_raise_after_compaction_then_tessellate_again
          log = []
          t = GLU.NewTess
          GLU.TessCallback(t, GLU::TESS_EDGE_FLAG, proc { |f| })
          GLU.TessCallback(t, GLU::TESS_VERTEX, proc { |v| log << v })
          GLU.TessCallback(t, GLU::TESS_COMBINE, proc { |c, d, w| GC.compact; raise IndexError, d.sort.join(',') })
          run = lambda do
            GLU.TessBeginPolygon(t, nil); GLU.TessBeginContour(t)
            [[0, 0], [10, 10], [10, 0], [0, 10]].each_with_index { |p, i| GLU.TessVertex(t, p, "v#{i}") }
            GLU.TessEndContour(t); GLU.TessEndPolygon(t)
          end
          error = assert_raises(IndexError) { run.() }
          assert_equal 'v0,v1,v2,v3', error.message
          assert_empty log
          GLU.TessCallback(t, GLU::TESS_COMBINE, proc { |c, d, w| :crossing })
          run.()
          assert_equal %w[v0 v1 v2 v3], (log - [:crossing]).sort
          assert_equal 2, log.count(:crossing)
        end
      end
    RUBY
  end

  # The engine ends with a polygon open (and GLU holding its vertices): the tessellator is
  # released at exit without calling the script's error procedure.
  def test_ending_with_an_open_polygon
    r = Harness.run_game(Harness.game(<<~'RUBY'))
      $t = GLU.NewTess
      GLU.TessCallback($t, GLU::TESS_ERROR, proc { |e| puts "error procedure #{e}" })
      GLU.TessBeginPolygon($t, 'open')
      GLU.TessBeginContour($t)
      GLU.TessVertex($t, [0, 0, 0], 'left open')
      puts 'leaving'
    RUBY
    assert_equal 0, r.status, r.to_s
    assert_equal "leaving\n", r.stdout.lines.last
    refute_match(/error procedure/, r.stdout)
    assert_empty r.errors
  end
end
