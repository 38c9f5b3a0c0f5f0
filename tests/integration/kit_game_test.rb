# The kit's game loop in the real engine: hooks fed by real input, Escape and window close
# ending the game with status 0, fixed steps and the frame limiter, errors, screenshots.
require 'harness'
require 'open3'
require 'window_driver'

class KitGameTest < Minitest::Test
  include Harness::InEngine

  def kit_game(execute)
    Harness.game(WindowDriver::GAME_HELPERS + execute, load_extra: "require 'nimbrel'\n")
  end

  RECORDER = <<~'RUBY'
    class Recorder < Nimbrel::Game
      def setup
        puts "kit on load path: #{$LOADED_FEATURES.any? { |f| f.end_with?('lib/nimbrel.rb') }}"
        @held = []
        mark('ready') # the window has its final video mode
      end
      def key_down(key) = puts("down #{key.inspect}")
      def key_up(key) = puts("up #{key.inspect}")
      def mouse_down(button, x, y) = puts("click #{button.inspect} #{x} #{y}")
      def update(dt)
        if input.key_down?(:right) && !@seen
          @seen = true
          puts "right held, pressed this step: #{input.key_pressed?(:right)}"
        end
        held = %i[shift ctrl alt].select { |key| input.key_down?(key) }
        puts "held #{held.inspect}" unless held == @held
        @held = held
      end
      def closing = puts('closing')
    end
    Recorder.new(200, 100, title: 'Recorder').run
    puts 'after run'
  RUBY

  def run_recorder(&block)
    dir = Harness.make_dir(kit_game(RECORDER))
    Harness.run_in(dir, env: WindowDriver.env) do |pid, running|
      WindowDriver.wait_for(dir, 'ready')
      block.call(pid, WindowDriver.window_of(pid), running)
    end
  end

  def test_real_input_reaches_the_hooks_and_escape_ends_the_game
    r = run_recorder do |_pid, window, running|
      # Each step waits for what the game prints about it: a key is released only once a step of
      # the game has seen it held.
      send = ->(*args, expect:) { WindowDriver.input(running, *args, expect: expect) }
      send.call('keydown', '--window', window, 'Right', expect: 'right held, pressed this step: true')
      send.call('keyup', '--window', window, 'Right', expect: 'up :right')
      send.call('key', '--window', window, 'a', expect: 'up :a')
      WindowDriver.xdotool('mousemove', '--window', window, 10, 20)
      send.call('click', 3, expect: 'click :right')
      # Either Shift, Control or Alt counts as :shift, :ctrl or :alt.
      { 'Shift_R' => :shift, 'Control_R' => :ctrl, 'Alt_R' => :alt, 'Shift_L' => :shift }.each do |key, held|
        send.call('keydown', '--window', window, key, expect: "held [#{held.inspect}]")
        send.call('keyup', '--window', window, key, expect: 'held []')
      end
      # A press is enough; the game may close its window before a release could reach it.
      WindowDriver.xdotool('keydown', '--window', window, 'Escape')
    end
    assert_equal 0, r.status, r.to_s
    lines = r.stdout.lines.map(&:chomp)
    assert_includes lines, 'kit on load path: true'
    expected = ['down :right', 'right held, pressed this step: true', 'up :right', 'down :a', 'up :a',
                'click :right 10 79', 'down :rshift', 'held [:shift]', 'up :rshift', 'held []',
                'down :rctrl', 'held [:ctrl]', 'up :rctrl', 'held []', 'down :ralt', 'held [:alt]', 'up :ralt',
                'held []', 'down :lshift', 'held [:shift]', 'up :lshift', 'held []', 'closing', 'after run']
    assert_equal expected, lines.select { |l| expected.include?(l) }
    refute_includes lines, 'down :escape'
    assert_equal '', r.errors
  end

  def test_window_close_ends_the_game_with_status_zero
    r = run_recorder { |pid, _window| Process.kill('TERM', pid) }
    assert_equal 0, r.status, r.to_s
    assert_match(/closing\nafter run\n\z/, r.stdout)
    assert_equal '', r.errors
  end

  # 50 updates a second whatever the frame rate, 20 frames a second by sleeping, and alpha
  # between 0 and 1.
  def test_fixed_steps_and_frame_limiter
    r = Harness.run_game(kit_game(<<~'RUBY'))
      class Timed < Nimbrel::Game
        attr_reader :alphas
        def setup
          @alphas = []
          @start = Process.clock_gettime(Process::CLOCK_MONOTONIC)
          @cpu = Process.clock_gettime(Process::CLOCK_PROCESS_CPUTIME_ID)
        end
        def update(dt)
          raise "dt #{dt}" unless dt == 0.02
          quit if time >= 2.0
        end
        def draw(alpha) = @alphas << alpha
        def closing
          wall = Process.clock_gettime(Process::CLOCK_MONOTONIC) - @start
          cpu = Process.clock_gettime(Process::CLOCK_PROCESS_CPUTIME_ID) - @cpu
          puts format('steps/s %.1f frames/s %.1f cpu %.2f alpha %.3f..%.3f', steps / wall, frames / wall,
                      cpu / wall, @alphas.min, @alphas.max)
        end
      end
      Timed.new(64, 64, updates_per_second: 50, max_fps: 20).run
    RUBY
    assert_equal 0, r.status, r.to_s
    figures = r.stdout[/steps\/s .*/]
    steps, frames, cpu, low, high = figures.scan(/\d+\.\d+/).map(&:to_f)
    # Wide enough for a loaded machine, narrow enough to tell steps tied to frames (20) or to
    # nothing (hundreds) from steps tied to the clock.
    assert_includes 40..55, steps.round, figures
    assert_includes 12..22, frames.round, figures
    assert_operator cpu, :<, 0.5, "the limiter sleeps: #{figures}"
    assert_operator low, :>=, 0
    assert_operator high, :<, 1
  end

  HOOK_SUITE = <<~'RUBY'
    class HookTest < Minitest::Test
      Keys = Nimbrel::Keys
      KeyboardEvent = NB::Event::KeyboardEvent
      MouseMotionEvent = NB::Event::MouseMotionEvent
      MouseButtonEvent = NB::Event::MouseButtonEvent

      # A game that writes down each hook called and whether the loop still runs; its own quit
      # is not the loop's.
      class HookGame < Nimbrel::Game
        attr_reader :calls

        def initialize(**options)
          super(64, 64, **options)
          @calls = []
        end

        %i[key_down key_up mouse_down mouse_up mouse_move quit].each do |hook|
          define_method(hook) { |*args| @calls << [hook, *args] }
        end

        def feed(*records)
          machinery = Nimbrel::Game.const_get(:Loop).of(self)
          machinery.instance_variable_set(:@running, true)
          records.each do |record|
            machinery.dispatch(record)
            @calls << [:loop_ended] unless machinery.running?
            machinery.instance_variable_set(:@running, true)
          end
          self
        end
      end

      # Each record reaches its hook with names where the kit has them and codes where it has
      # none; Escape quits unless the game said otherwise.
      def test_records_reach_the_game_hooks
        records = [
          KeyboardEvent.new(true, 1000, []), KeyboardEvent.new(false, 1000, []),
          MouseMotionEvent.new([7, 8], [1, 1]),
          MouseButtonEvent.new(true, 4, [1, 2]), MouseButtonEvent.new(false, 4, [1, 2]),
          MouseButtonEvent.new(true, 5, [3, 4]), MouseButtonEvent.new(true, 9, [5, 6]),
          MouseButtonEvent.new(false, 1, [9, 10]),
          KeyboardEvent.new(true, Keys::ESCAPE, []), KeyboardEvent.new(false, Keys::ESCAPE, [])
        ]
        hooks = [[:key_down, 1000], [:key_up, 1000], [:mouse_move, 7, 8], [:mouse_down, :wheel_up, 1, 2],
                 [:mouse_up, :wheel_up, 1, 2], [:mouse_down, :wheel_down, 3, 4], [:mouse_down, 9, 5, 6],
                 [:mouse_up, :left, 9, 10]]
        assert_equal hooks + [[:loop_ended], [:key_up, :escape]], HookGame.new.feed(*records).calls
        assert_equal hooks + [[:key_down, :escape], [:key_up, :escape]],
                     HookGame.new(quit_on_escape: false).feed(*records).calls
      end
    end
  RUBY

  def test_records_reach_the_game_hooks
    assert_in_engine_tests_pass(HOOK_SUITE, runs: 1, load_extra: "require 'nimbrel'\n")
  end

  # The slot the loop is kept in: only plain objects take it, once; neither instance_variables
  # nor inspect shows it; it survives compaction; any value asked about answers nil.
  def test_the_loops_slot
    assert_in_engine_tests_pass(<<~'RUBY', runs: 1, load_extra: "require 'nimbrel'\n")
      class SlotTest < Minitest::Test
        def test_slot
          others = [nil, true, 1, 2**70, 1.5, :sym, 'text', [], {}, Object, Struct.new(:a).new(1),
                    NimbrelKit::Quads.new, Object.new.freeze]
          (others + [BasicObject.new]).each { |value| assert_nil NimbrelKit.machinery(value) }
          others[0...-1].each do |value|
            assert_raises(TypeError) { NimbrelKit.attach_machinery(value, :loop) }
          end
          assert_raises(FrozenError) { NimbrelKit.attach_machinery(others.last, :loop) }
          basic = BasicObject.new
          NimbrelKit.attach_machinery(basic, :loop)
          assert_equal :loop, NimbrelKit.machinery(basic)
          game = Object.new
          game.instance_variable_set(:@own, 1)
          kept = +'the loop'
          assert_same kept, NimbrelKit.attach_machinery(game, kept)
          assert_raises(ArgumentError) { NimbrelKit.attach_machinery(game, :another) }
          kept = nil
          GC.start
          GC.compact
          assert_equal 'the loop', NimbrelKit.machinery(game)
          assert_equal [:@own], game.instance_variables
          refute_includes game.inspect, 'the loop'
        end
      end
    RUBY
  end

  # A game owns its names: every method and instance variable the loop uses, and the readers,
  # defined by a game for its own meaning (here: each raises if the loop calls it, and each
  # instance variable holds a poison), leave the loop running; the hooks are all it calls.
  # The names come from the kit's code, so a helper added later is covered too.
  def test_a_game_owns_its_names
    r = Harness.run_game(kit_game(<<~'RUBY'))
      machinery = Nimbrel::Game.const_get(:Loop)
      legacy = %i[state clock feed dispatch open_window shut_down loop_frames limit_frame pump_events take_screenshots]
      api = Nimbrel::Game.public_instance_methods(false) - Nimbrel::Game::READERS
      names = (machinery.instance_methods(false) + machinery.private_instance_methods(false) +
               Nimbrel::Game.private_instance_methods(false) + Nimbrel::Game::READERS + legacy).uniq -
              api - Nimbrel::Game::HOOKS - %i[initialize]
      probe = Nimbrel::Game.new(16, 16)
      ivars = (machinery.of(probe).instance_variables + %i[@__nimbrel_game @state @loop]).uniq
      puts "names #{names.size}: #{(legacy + %i[width time steps state]).all? { |n| names.include?(n) }}"
      puts "ivars #{ivars.size}: #{%i[@game @running @input @fed].all? { |n| ivars.include?(n) }}"
      puts "hidden: #{probe.instance_variables.inspect}"

      class Owner < Nimbrel::Game
        attr_reader :log
      end
      names.each do |name|
        Owner.define_method(name) { |*| raise "the loop called the game's own #{name}" }
      end
      Owner.define_method(:poison) { ivars.each { |ivar| instance_variable_set(ivar, :poison) } }
      Owner.class_eval do
        def initialize(*args, **options)
          super
          poison
          @log = []
        end
        def setup = (@log << :setup; poison)
        def update(dt)
          @log << :update
          press(:space) if @log.count(:update) == 2
          quit if @log.count(:update) >= 4 && @log.include?(:key_down)
        end
        def draw(alpha) = @log << :draw
        def key_down(key) = @log << :key_down
        def closing = puts("closing #{@log.uniq.sort.inspect}")
      end
      Owner.new(40, 30, max_fps: nil).run
      puts 'ran'
    RUBY
    assert_equal 0, r.status, r.to_s
    assert_match(/^names \d+: true$/, r.stdout)
    assert_match(/^ivars \d+: true$/, r.stdout)
    assert_includes r.stdout, "hidden: []\n"
    assert_includes r.stdout, "closing [:draw, :key_down, :setup, :update]\nran\n"
    assert_equal '', r.errors
  end

  # A game's own instance variables, whatever their names, leave the loop alone.
  def test_a_games_own_state_does_not_reach_the_loop
    r = Harness.run_game(kit_game(<<~'RUBY'))
      class Busy < Nimbrel::Game
        def setup
          @frames = 3 # the game's own limit
          @time = 'noon'
          @steps = []
          @input = :joystick
          @width = @height = @fps = @running = @screenshots = @max_fps = @background = nil
        end
        def update(dt)
          @steps << dt
          @frames -= 1 if @frames.positive?
          quit if @frames.zero? && steps >= 5
        end
        def draw(alpha) = input.key_down?(:space)
        def closing = puts("game frames left #{@frames}, loop frames #{frames >= 1}, steps #{steps}, #{width}x#{height}, #{@time}")
      end
      Busy.new(48, 32, max_fps: nil).run
    RUBY
    assert_equal 0, r.status, r.to_s
    assert_includes r.stdout, "game frames left 0, loop frames true, steps 6, 48x32, noon\n"
  end

  # Input made by the script reaches the hooks and Game#input as real input does, at the start
  # of the next frame, in order; Escape quits.
  def test_script_fed_input_reaches_the_hooks
    r = Harness.run_game(kit_game(<<~'RUBY'))
      class Demo < Nimbrel::Game
        def key_down(key) = puts("down #{key.inspect} frame #{frames} pressed #{input.key_pressed?(key)}")
        def key_up(key) = puts("up #{key.inspect} released #{input.key_released?(key)}")
        def mouse_down(button, x, y) = puts("click #{button.inspect} #{x} #{y}")
        def mouse_up(button, x, y) = puts("unclick #{button.inspect} #{x} #{y}")
        def mouse_move(x, y) = puts("move #{x} #{y}")
        def draw(alpha)
          case frames
          when 0 then press(:left).press(:rshift).move_mouse(5, 6).press_button(:right, 7, 8)
          when 1
            puts "held #{input.keys_down.inspect} shift #{input.key_down?(:shift)} " \
                 "button #{input.mouse_down?(:right)} at #{input.mouse_position.inspect}"
            release(:left).release_button(:right, 9, 9)
          when 2 then press(:escape)
          when 10 then puts 'escape did not quit'
          end
        end
      end
      Demo.new(32, 32, max_fps: nil).run
    RUBY
    assert_equal 0, r.status, r.to_s
    expected = ['down :left frame 1 pressed true', 'down :rshift frame 1 pressed true', 'move 5 6', 'click :right 7 8',
                'held [:left, :rshift] shift true button true at [7, 8]', 'up :left released true', 'unclick :right 9 9']
    # A window that opens under the shared display's pointer may also get a real motion first.
    heard = r.stdout.lines.map(&:chomp).select { |l| l =~ /\A(down|up|move|click|unclick|held|escape)/ }
    assert_equal expected, heard.reject { |l| l.start_with?('move ') && l != 'move 5 6' }
  end

  # Input made in a step is seen by the next step, however many steps a frame holds: a script
  # of input keyed to steps gives the same game on a machine too slow for one step a frame
  # (here each frame takes about four steps' time).
  def test_script_fed_input_is_seen_by_the_next_step
    r = Harness.run_game(kit_game(<<~'RUBY'))
      class Slow < Nimbrel::Game
        def setup = @held = 0
        def update(dt)
          @held += 1 if input.key_down?(:right)
          press(:right) if steps == 1
          release(:right) if steps == 31
          return unless steps == 60
          puts "held #{@held} steps, #{frames < steps / 2 ? 'several' : 'one'} a frame"
          quit
        end
        def draw(alpha) = sleep(4.0 / 240)
      end
      Slow.new(32, 32, updates_per_second: 240, max_fps: nil).run
    RUBY
    assert_equal 0, r.status, r.to_s
    assert_includes r.stdout, "held 30 steps, several a frame\n"
  end

  # Errors in the hooks end the game with the engine's report, after the clean-up; bad
  # settings are refused up front; a screenshot holds the frame drawn.
  def test_errors_settings_and_screenshots
    r = Harness.run_game(kit_game(<<~'RUBY'))
      [[{ updates_per_second: 0 }, /updates_per_second must be above 0/],
       [{ max_fps: -1 }, /max_fps must be nil/]].each do |options, message|
        begin
          Nimbrel::Game.new(**options)
        rescue ArgumentError => e
          puts "refused: #{e.message =~ message ? 'ok' : e.message}"
        end
      end
      class Failing < Nimbrel::Game
        def draw(alpha) = Nimbrel::Graphics.rect(0, 0, 10, 10, color: [1, 0, 0])
        def update(dt)
          save_screenshot('frame.png') if steps == 2
          raise 'broken update' if frames >= 5
        end
        def closing = puts('closing')
      end
      Failing.new(32, 32).run
    RUBY
    assert_equal 1, r.status, r.to_s
    assert_equal "refused: ok\nrefused: ok\n", r.stdout.lines.grep(/refused/).join
    assert_includes r.stdout, "closing\n"
    assert_match(/broken update/, r.stderr)
    # The frame as an independent decoder reads it, top row first: the red square at the
    # bottom left on black.
    frame, ok = Open3.capture2('convert', File.join(r.dir, 'frame.png'), '-depth', '8', 'rgb:-', binmode: true)
    assert ok.success?
    expected = (0...32).flat_map { |y| (0...32).map { |x| x < 10 && y >= 22 ? [255, 0, 0] : [0, 0, 0] } }
    assert_equal expected, frame.bytes.each_slice(3).to_a
  end
end
