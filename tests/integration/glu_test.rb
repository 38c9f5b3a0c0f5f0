# GLU inside the real engine: registered at start-up next to GL, drawing on the screen of
# NB.open_screen, tessellator procedures under compaction and raises, and an engine that ends
# while GLU still holds a polygon.
require 'harness'

class GLUTest < Minitest::Test
  include Harness::InEngine

  def test_glu_in_the_engine
    assert_in_engine_tests_pass(<<~'RUBY', runs: 3)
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
