# The GL, GLU, AL and ALC script interface in the browser: every name the Linux engine has,
# GL 1.1 drawing read back with GL.ReadPixels as the Linux engine reads it (the browser's GL
# layer against Mesa), and what a browser cannot do raising RuntimeError without ending the page.
require 'web_harness'

class WebGLTest < Minitest::Test
  # Prints "probe NAME R G B" for pixels of scenes drawn through the script functions, the
  # modules' names, and what raised.
  GAME = <<~'RUBY'
    NB.open_screen(128, 128)
    GL.Viewport(0, 0, 128, 128)
    GL.MatrixMode(GL::PROJECTION); GL.LoadIdentity; GL.Ortho(0, 128, 0, 128, -1, 1)
    GL.MatrixMode(GL::MODELVIEW); GL.LoadIdentity

    def scene
      GL.ClearColor(0, 0, 0, 1)
      GL.Clear(GL::COLOR_BUFFER_BIT | GL::DEPTH_BUFFER_BIT)
      GL.Color3f(1, 1, 1)
      yield
    end

    def probe(name, x, y)
      puts "probe #{name} #{GL.ReadPixels(x, y, 1, 1, GL::RGBA, GL::UNSIGNED_BYTE).unpack('C3').join(' ')}"
    end

    scene do
      GL.Begin(GL::TRIANGLES)
      GL.Color3f(1, 0, 0)
      [[10, 10], [60, 10], [10, 60]].each { |x, y| GL.Vertex2d(x, y) }
      GL.End
      GL.Color(0, 255, 0) # the generic form picks a type variant
      GL.Begin(GL::QUAD_STRIP)
      [[70, 10], [70, 40], [90, 10], [90, 40], [120, 10], [120, 40]].each { |x, y| GL.Vertex2i(x, y) }
      GL.End
      GL.Color3ub(0, 0, 255)
      GL.Begin(GL::POLYGON)
      [[20, 70], [50, 70], [60, 90], [35, 110], [10, 90]].each { |x, y| GL.Vertex(x, y) }
      GL.End
      probe 'colour-once', 20, 20
      probe 'quad-strip', 105, 25
      probe 'polygon', 35, 90
    end

    scene do
      list = GL.GenLists(1)
      GL.NewList(list, GL::COMPILE)
      GL.Color3f(1, 0, 1)
      GL.Rectd(0, 0, 20, 20)
      GL.Translated(30, 0, 0)
      GL.EndList
      GL.Translated(10, 10, 0)
      GL.CallList(list)
      GL.CallList(list)
      GL.LoadIdentity
      GL.DeleteLists(list, 1)
      probe 'list-first', 20, 20
      probe 'list-second', 50, 20
      probe 'list-not-drawn-at-compile', 5, 5
    end

    scene do
      GL.PushAttrib(GL::LIGHTING_BIT | GL::ENABLE_BIT)
      GL.Enable(GL::LIGHTING)
      GL.Enable(GL::LIGHT0)
      GL.Material(GL::FRONT, GL::DIFFUSE, [1.0, 0.0, 0.0, 1.0])
      GL.Normal3d(0, 0, 1)
      GL.Rectd(10, 10, 50, 50)
      GL.Normal3d(0, 0.8660254, 0.5)
      GL.Rectd(60, 10, 100, 50)
      GL.PopAttrib
      puts "lighting after PopAttrib: #{GL.IsEnabled(GL::LIGHTING)}"
      probe 'lit', 30, 30
      probe 'lit-at-60-degrees', 80, 30
    end

    scene do
      corners = [10, 10, 40, 10, 40, 40, 10, 40].pack('f*')
      GL.EnableClientState(GL::VERTEX_ARRAY)
      GL.VertexPointer(2, GL::FLOAT, 0, corners)
      GL.PushClientAttrib(GL::CLIENT_VERTEX_ARRAY_BIT)
      puts "client stack: #{GL.GetDoublev(GL::CLIENT_ATTRIB_STACK_DEPTH).inspect}"
      GL.DisableClientState(GL::VERTEX_ARRAY)
      GL.PopClientAttrib
      GL.Color3f(1, 1, 0)
      GL.DrawElements(GL::QUADS, 4, GL::UNSIGNED_INT, [0, 1, 2, 3].pack('L*'))
      GL.DisableClientState(GL::VERTEX_ARRAY)
      probe 'uint-indices', 25, 25
    end

    scene do
      quadric = GLU.NewQuadric
      GL.Color3f(0, 1, 1)
      GL.PushMatrix
      GL.Translated(32, 32, 0)
      GLU.Disk(quadric, 0, 20, 24, 2)
      GL.PopMatrix
      GLU.DeleteQuadric(quadric)
      tess = GLU.NewTess
      GLU.TessCallback(tess, GLU::TESS_BEGIN, ->(type) { GL.Begin(type) })
      GLU.TessCallback(tess, GLU::TESS_VERTEX, ->(point) { GL.Vertex2d(*point) })
      GLU.TessCallback(tess, GLU::TESS_END, -> { GL.End })
      GL.Color3f(1, 0.5, 0)
      GLU.TessBeginPolygon(tess, nil)
      GLU.TessBeginContour(tess)
      [[70, 70], [120, 70], [120, 120], [95, 80], [70, 120]].each { |point| GLU.TessVertex(tess, point, point) }
      GLU.TessEndContour(tess)
      GLU.TessEndPolygon(tess)
      GLU.DeleteTess(tess)
      probe 'glu-disk', 32, 32
      probe 'glu-tess', 80, 75
      probe 'glu-tess-notch', 95, 110
    end

    # What scripts reach of GLU's NURBS renderer: brackets with no curve or surface data draw
    # nothing, in each display mode, and the properties read back as set.
    scene do
      [GLU::FILL, GLU::OUTLINE_POLYGON, GLU::OUTLINE_PATCH].each do |mode|
        nurbs = GLU.NewNurbsRenderer
        GLU.NurbsProperty(nurbs, GLU::DISPLAY_MODE, mode)
        GLU.NurbsProperty(nurbs, GLU::SAMPLING_TOLERANCE, 12.5)
        GLU.BeginCurve(nurbs); GLU.EndCurve(nurbs)
        GLU.BeginSurface(nurbs); GLU.BeginTrim(nurbs); GLU.EndTrim(nurbs); GLU.EndSurface(nurbs)
        puts "nurbs #{mode}: #{GLU.GetNurbsProperty(nurbs, GLU::DISPLAY_MODE)} " \
             "#{GLU.GetNurbsProperty(nurbs, GLU::SAMPLING_TOLERANCE)} GL error #{GL.GetError}"
        GLU.DeleteNurbsRenderer(nurbs)
      end
      probe 'nurbs-brackets-draw-nothing', 64, 64
    end

    [-> { GL.Accum(GL::ACCUM, 1.0) }, -> { GL.RenderMode(GL::SELECT) }, -> { GL.LineStipple(1, 0xF0F0) }].each do |call|
      call.call
      puts 'no raise'
    rescue RuntimeError => e
      puts "raised: #{e.message}"
    end
    puts "GetError after: #{GL.GetError}"
    [GL, GLU, AL, ALC].each do |mod|
      puts "#{mod} functions #{mod.singleton_methods.sort.join(' ')}"
      puts "#{mod} constants #{mod.constants.sort.join(' ')}"
    end
    NB.exit
  RUBY

  def test_the_script_interface_and_what_it_draws_as_on_linux
    dir = Harness.make_dir(Harness.game(GAME))
    linux = Harness.run_once(dir, timeout: 120)
    assert_equal 0, linux.status, linux.to_s
    folder, = WebHarness.pack(Harness.make_dir(Harness.game(GAME)))
    result = WebHarness.play(folder, 'steps' => WebHarness.start_and_finish)
    assert_nil result['failed'], WebHarness.describe(result)
    assert_equal 'ended', result['page']['state'], WebHarness.describe(result)
    browser = result['page']['output']
    expected = linux.stdout.lines(chomp: true).grep_v(/\A(Detecting native resolution|Starting Nimbrel in|Nimbrel loaded)/)

    names = ->(lines) { lines.grep(/ (functions|constants) /) }
    assert_equal 8, names.(expected).size
    names.(expected).zip(names.(browser)).each { |want, got| assert_equal want, got }

    probes = ->(lines) { lines.grep(/\Aprobe /).to_h { |l| w = l.split; [w[1], w[2..].map(&:to_i)] } }
    assert_equal 13, probes.(expected).size, expected.join("\n")
    probes.(expected).each do |name, rgb|
      got = probes.(browser)[name]
      refute_nil got, "#{name} missing in the browser:\n#{browser.join("\n")}"
      assert rgb.zip(got).all? { |a, b| (a - b).abs <= 4 }, "#{name}: Linux #{rgb}, browser #{got}"
    end
    assert_equal [255, 10, 10], probes.(expected)['lit'].map { |c| (c / 5.0).round * 5 }, 'lighting really lights'

    nurbs = ->(lines) { lines.grep(/\Anurbs /) }
    assert_equal 3, nurbs.(expected).size, expected.join("\n")
    assert_equal nurbs.(expected), nurbs.(browser)
    assert_includes browser, 'lighting after PopAttrib: 0'
    assert_includes browser, 'client stack: 1.0'
    assert_equal ['raised: GL.Accum: not available in a browser (WebGL has no accumulation buffer)',
                  'raised: GL.RenderMode: not available in a browser (WebGL has no selection or feedback mode)',
                  'raised: GL.LineStipple: not available in a browser (WebGL has no line stipple)'],
                 browser.grep(/raise/)
  end

  # The NURBS scenes (tests/webgl/glu_coverage_scenes.inc) with the GLU the browser engine links,
  # against the pixels unit.webgl_coverage_test checks them for through Linux's GLU and Mesa.
  def test_glu_nurbs_draws_as_on_linux
    deps = File.read(File.join(WebHarness::WEB_BUILD, 'deps.list'))
    glu = deps[/^glu=(\S+)/, 1] or flunk "no GLU in the browser engine's libraries:\n#{deps}"
    command = ['sh', File.join(Harness::SOURCE_DIR, 'tests', 'webgl', 'coverage_page', 'run.sh'),
               Harness::SOURCE_DIR, File.join(Harness.make_dir, 'page'), glu]
    text, status = Timeout.timeout(300) { Open3.capture2e({ 'CHROMIUM' => ENV['NIMBREL_CHROMIUM'] }, *command) }
    scenes = text.lines(chomp: true).grep(/\Agl-coverage: NURBS /)
    assert_equal ['gl-coverage: NURBS curve: ok', 'gl-coverage: NURBS surface, filled: ok',
                  'gl-coverage: NURBS surface, outline: ok', 'gl-coverage: NURBS surface, outline polygons: ok'],
                 scenes, text
    assert status.success?, text
  end
end
