# The page nimbrel-pack --web writes: click to play, the game fitted to the window, its end or
# its error report shown, everything loaded from beside the page; the browser engine's own
# differences (a sleep that lets the page run, a deep recursion that raises).
require 'web_harness'

class WebPageTest < Minitest::Test
  def play_game(execute, steps: WebHarness.start_and_finish, **job)
    folder = WebHarness.packed_game(Harness.game(execute))
    result = WebHarness.play(folder, { 'steps' => steps }.merge(job.transform_keys(&:to_s)))
    assert_nil result['failed'], WebHarness.describe(result)
    result
  end

  # A TrueType file of the game loads in the page (its engine once lacked the file reader and
  # aborted), and a file that is not a font raises as natively.
  def test_a_truetype_file_of_the_game_loads
    font = File.binread('/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf')
    folder = WebHarness.packed_game(Harness.game(<<~'RUBY', files: { 'data/face.ttf' => font, 'data/not.ttf' => 'text' }))
      require 'nimbrel'
      NB.open_screen(64, 64)
      puts "width #{Nimbrel::Font.load('data/face.ttf', size: 20).width('Nimbrel') > 0}"
      begin
        Nimbrel::Font.load('data/not.ttf', size: 20)
      rescue StandardError => e
        puts "not a font: #{e.class}"
      end
    RUBY
    result = WebHarness.play(folder, 'steps' => WebHarness.start_and_finish)
    assert_equal 'ended', result.dig('page', 'state'), WebHarness.describe(result)
    assert_includes result['page']['output'], 'width true'
    assert(result['page']['output'].any? { |line| line.start_with?('not a font: ') }, WebHarness.describe(result))
  end

  def test_an_error_shows_its_class_message_and_backtrace
    result = play_game(<<~RUBY)
      def deeper(n) = n.zero? ? raise(ArgumentError, 'the game broke') : deeper(n - 1)
      NB.open_screen(320, 240)
      deeper(2)
    RUBY
    assert_equal 'error', result['page']['state'], WebHarness.describe(result)
    assert_equal 1, result['page']['status']
    dom = result['dom']
    refute dom['reportHidden']
    assert_equal 'ArgumentError: the game broke', dom['reportTitle']
    backtrace = dom['reportText'].lines(chomp: true)
    assert_match(/\Aruby\/execute\.rb:1:in `deeper'/, backtrace.first)
    assert_equal 3, backtrace.grep(/deeper/).size, dom['reportText']
  end

  def test_the_game_starts_on_a_click_and_its_end_is_shown
    folder = WebHarness.packed_game(Harness.game("puts 'started'\nNB.open_screen(320, 240)\nNB.swap_buffers\nNB.exit\n"))
    result = WebHarness.play(folder, 'steps' => [
      { 'evaluate' => "[window.nimbrelPage.state, window.nimbrelPage.output.length, document.getElementById('play').hidden]",
        'as' => 'before' }
    ] + WebHarness.start_and_finish)
    assert_nil result['failed'], WebHarness.describe(result)
    assert_equal ['ready', 0, false], result['values']['before'], 'nothing runs before the click'
    assert_equal 'ended', result['page']['state']
    assert_equal 0, result['page']['status']
    assert_includes result['page']['output'], 'started'
    assert_equal 'The game has ended.', result['dom']['reportTitle']
    assert result['dom']['playHidden']
    # Everything the page loaded lies beside it.
    base = result['requests'].first[%r{\Ahttp://127\.0\.0\.1:\d+/}]
    assert_empty result['requests'].reject { |url| url.start_with?(base) }
    assert_equal %w[game.data game.json index.html nimbrel.js nimbrel.wasm],
                 result['requests'].map { |url| url.delete_prefix(base) }.uniq.sort
  end

  # A page whose data file is missing from the host shows why, and the page's state says it too
  # (a driver that reads only the state learns the reason).
  def test_a_load_that_fails_shows_why
    folder = WebHarness.packed_game(Harness.game("NB.exit\n"))
    File.delete(File.join(folder, 'game.data'))
    result = WebHarness.play(folder, 'steps' => [], 'timeout' => 30_000)
    assert_nil result['failed'], WebHarness.describe(result)
    assert_equal 'error', result['page']['state'], WebHarness.describe(result)
    assert_equal({ 'title' => 'The game could not be loaded.', 'text' => 'Error: game.data: 404' }, result['page']['report'])
    assert_equal 'The game could not be loaded.', result['dom']['reportTitle']
    assert result['dom']['playHidden']
  end

  def test_the_canvas_fits_the_window_and_keeps_its_shape
    steps = [{ 'click' => '#play' }, { 'waitOutput' => 'open' },
             { 'evaluate' => "(() => { const r = document.getElementById('canvas').getBoundingClientRect();
                                       return [r.width, r.height, r.left, r.top]; })()", 'as' => 'box' }]
    result = play_game("NB.open_screen(640, 320)\nputs 'open'\nloop { NB.swap_buffers }\n",
                       steps: steps, viewport: { width: 500, height: 700 })
    width, height, left, top = result['values']['box']
    assert_in_delta 500, width, 1
    assert_in_delta 250, height, 1
    assert_in_delta 0, left, 1
    assert_in_delta 225, top, 1
  end

  # sleep gives the page its turn (its animation frames go on) instead of spinning; a deep
  # recursion raises SystemStackError, which the game can rescue, instead of killing the page.
  def test_sleep_lets_the_page_run_and_deep_recursion_raises
    steps = [{ 'evaluate' => <<~JS, 'as' => 'armed' }] + WebHarness.start_and_finish + [{ 'evaluate' => 'window.frames_seen', 'as' => 'frames' }]
      window.frames_seen = [];
      (function count(t) { window.frames_seen.push(t); requestAnimationFrame(count); })(performance.now());
      true
    JS
    result = play_game(<<~'RUBY', steps: steps)
      NB.open_screen(64, 64)
      started = Time.now
      puts 'sleeping'
      slept = sleep 0.5
      puts "slept #{slept} after #{((Time.now - started) * 1000).round} ms"
      # Plain calls, and blocks within blocks (the deeper native stack a frame), yielding to the
      # page and collecting on the way down (both save and restore the whole stack).
      def down(n) = (n % 500 == 0 && (GC.start; NB.swap_buffers); down(n + 1))
      def nest(n) = [n].each { |m| (GC.start; NB.swap_buffers) if m % 40 == 0; nest(m + 1) }
      %i[down nest].each do |name|
        send(name, 0)
      rescue SystemStackError => e
        puts "#{name}: rescued #{e.class}"
      end
      NB.swap_buffers
      puts 'still here'
      NB.exit
    RUBY
    assert_equal 'ended', result['page']['state'], WebHarness.describe(result)
    output = result['page']['output']
    slept = output.grep(/\Aslept/).first
    assert_match(/\Aslept [01] after (\d+) ms\z/, slept)
    assert_operator slept[/(\d+) ms/, 1].to_i, :>=, 490
    assert_includes output, 'down: rescued SystemStackError'
    assert_includes output, 'nest: rescued SystemStackError'
    assert_includes output, 'still here'
    # The page's own animation frames went on while the game slept (a spinning sleep stops them
    # for the whole half second).
    times = result['page']['times']
    from, to = times[output.index('sleeping')], times[output.index(slept)]
    during = [from] + result['values']['frames'].select { |t| t > from && t < to } + [to]
    longest = during.each_cons(2).map { |a, b| b - a }.max
    assert_operator longest, :<, 250, 'the page drew no frame for that long while the game slept'
  end

  # Frames, collections and rescued exceptions in one loop leave the C stack as it was: a
  # longjmp caught after the stack had been suspended and resumed once put back the stack
  # pointer of the suspension, and the stack crept down a few hundred bytes a frame, until
  # every call raised SystemStackError (or, unchecked, the stack ran over the program's data).
  def test_frames_and_rescued_exceptions_leave_the_stack_as_it_was
    result = play_game(<<~'RUBY')
      NB.open_screen(64, 64)
      $levels = 0
      def nest(n) = [n].each { |m| $levels = m; nest(m + 1) }
      def depth = (begin; nest(0); rescue SystemStackError; end; $levels)
      before = depth
      frames = 0
      while frames < 200
        NB.swap_buffers
        GC.start if frames % 20 == 0
        begin
          Integer('not a number')
        rescue ArgumentError
        end
        frames += 1
      end
      puts "nested blocks: #{before} before, #{depth} after"
      NB.exit
    RUBY
    assert_equal 'ended', result['page']['state'], WebHarness.describe(result)
    line = result['page']['output'].grep(/\Anested blocks:/).first
    before, after = line.scan(/\d+/).map(&:to_i)
    assert_operator before, :>, 100, line
    assert_equal before, after, line
  end

  # Every Float is an object on wasm32: the engine starts the interpreter with a heap large
  # enough that Float-heavy code does not collect every few thousand of them.
  def test_float_heavy_code_collects_rarely
    result = play_game(<<~'RUBY')
      NB.open_screen(64, 64)
      before = GC.count
      x = 0.5
      500_000.times { x = x * 1.000001 + 0.25 - 0.25 }
      puts "collections #{GC.count - before}"
      NB.exit
    RUBY
    assert_equal 'ended', result['page']['state'], WebHarness.describe(result)
    collections = result['page']['output'].grep(/\Acollections/).first[/\d+/].to_i
    assert_operator collections, :<, 30, 'a collection every few thousand Floats (about 300 with the default heap)'
  end
end
