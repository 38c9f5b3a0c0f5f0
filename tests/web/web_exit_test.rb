# How a game's page ends: every way a game can end (its script runs out, exit, NB.exit, exit
# with a status, an exception), at once or after a frame or a sleep, with or without fibers,
# shows that end (or the error report) and leaves no uncaught error in the page; a JavaScript
# fault during play still reaches the error report.
require 'web_harness'

class WebExitTest < Minitest::Test
  # How the game ends: its last lines, the status, the page's state and its report's title.
  ENDINGS = {
    'runs out' => ['', 0, 'ended', 'The game has ended.'],
    'exit' => ['exit', 0, 'ended', 'The game has ended.'],
    'NB.exit' => ['NB.exit', 0, 'ended', 'The game has ended.'],
    'exit 3' => ['exit 3', 3, 'error', 'The game stopped (status 3).'],
    'raises' => ["raise 'the game broke'", 1, 'error', 'RuntimeError: the game broke']
  }.freeze

  # What the game does before it ends: each wait suspends the game and the browser resumes it
  # (an animation frame, a timeout), and the game then ends from there.
  FRAMES = { 'before its first frame' => '', 'after a frame' => 'NB.swap_buffers',
             'after a sleep' => 'sleep 0.01' }.freeze

  # Fibers switch stacks as frames do (each switch suspends one stack and resumes another): an
  # enumerator left suspended at the end, values and an exception passed across, and a fiber
  # that itself waits for frames and collects.
  FIBERS = {
    'no fiber' => ['', []],
    'fibers' => [<<~'RUBY', ['next 1 2', 'yielded 42', 'rescued inside 5', 'framed 2']]
      numbers = [1, 2, 3].each
      puts "next #{numbers.next} #{numbers.next}"
      fiber = Fiber.new { |x| y = Fiber.yield(x * 2); raise ArgumentError, "inside #{y}" }
      puts "yielded #{fiber.resume(21)}"
      begin
        fiber.resume(5)
      rescue ArgumentError => e
        puts "rescued #{e.message}"
      end
      framed = Fiber.new { 2.times { |i| NB.swap_buffers; GC.start; Fiber.yield i + 1 } }
      framed.resume
      puts "framed #{framed.resume}"
    RUBY
  }.freeze

  def self.cases
    ENDINGS.flat_map do |ending, (code, status, state, title)|
      FRAMES.flat_map do |frame, frame_code|
        FIBERS.map do |fibers, (fiber_code, lines)|
          script = ['NB.open_screen(64, 64)', frame_code, fiber_code, "puts 'at the end'", code].join("\n")
          { name: "#{ending}, #{frame}, #{fibers}", script: script, lines: lines + ['at the end'],
            status: status, state: state, title: title }
        end
      end
    end
  end

  def test_every_ending_is_shown_without_page_errors
    root = Harness.make_dir
    cases = WebExitTest.cases
    games = cases.each_with_index.to_h do |game, i|
      folder = WebHarness.packed_game(Harness.game(game[:script]))
      FileUtils.mv(folder, File.join(root, "game#{i}"))
      ["game#{i}", { 'steps' => WebHarness.start_and_finish, 'timeout' => 20_000 }]
    end
    results = WebHarness.play_all(root, games)
    failures = cases.each_with_index.filter_map do |game, i|
      result = results.fetch("game#{i}")
      page = result['page'] || {}
      output = page['output'] || []
      seen = [result['failed'], page['state'], page['status'], result.dig('dom', 'reportTitle'),
              game[:lines].all? { |line| output.include?(line) }, result['pageErrors']]
      expected = [nil, game[:state], game[:status], game[:title], true, []]
      next if seen == expected
      "#{game[:name]}: #{seen.inspect}, expected #{expected.inspect}\n#{WebHarness.describe(result)}"
    end
    assert failures.empty?, "#{failures.size} of #{cases.size} endings:\n#{failures.join("\n")}"
  end

  # The error report of an exception names the game's own lines, also when it was raised in a
  # fiber after frames.
  def test_an_exception_from_a_fiber_after_frames_shows_its_report
    folder = WebHarness.packed_game(Harness.game(<<~'RUBY'))
      NB.open_screen(64, 64)
      NB.swap_buffers
      def fail_inside = raise(ArgumentError, 'broke in a fiber')
      Fiber.new { NB.swap_buffers; fail_inside }.resume
    RUBY
    result = WebHarness.play(folder, 'steps' => WebHarness.start_and_finish, 'timeout' => 20_000)
    described = WebHarness.describe(result)
    assert_nil result['failed'], described
    assert_equal ['error', 1], [result['page']['state'], result['page']['status']], described
    assert_equal 'ArgumentError: broke in a fiber', result['dom']['reportTitle']
    assert_match(/\Aruby\/execute\.rb:3:in `fail_inside'/, result['dom']['reportText'])
    assert_empty result['pageErrors'], described
  end

  # A fault of the page's JavaScript while the game plays (here the WebGL context's clear) is
  # no normal end: the page shows it.
  def test_a_javascript_fault_during_play_reaches_the_error_report
    steps = [{ 'click' => '#play' }, { 'waitOutput' => '^playing$' },
             { 'evaluate' => <<~JS, 'as' => 'broken' },
               (() => {
                 const gl = document.getElementById('canvas').getContext('webgl');
                 gl.clear = () => { throw new Error('a fault in the page'); };
                 return true;
               })()
             JS
             { 'waitState' => %w[ended error] }]
    folder = WebHarness.packed_game(Harness.game(<<~'RUBY'))
      NB.open_screen(64, 64)
      puts 'playing'
      loop { GL.Clear(GL::COLOR_BUFFER_BIT); NB.swap_buffers }
    RUBY
    result = WebHarness.play(folder, 'steps' => steps, 'timeout' => 20_000)
    described = WebHarness.describe(result)
    assert_nil result['failed'], described
    assert_equal 'error', result['page']['state'], described
    assert_equal 'The engine stopped.', result['dom']['reportTitle'], described
    assert_includes result['dom']['reportText'], 'a fault in the page', described
  end
end
