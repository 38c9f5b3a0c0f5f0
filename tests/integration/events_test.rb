# NB::Event with real X input on a private display: keyboard, motion and button records made
# through the scripts' classes, the pump's rules (no block, an exception in the block, an empty
# queue) and a window-close request (SIGTERM, which SDL turns into a quit event).
require 'harness'
require 'window_driver'

class EventsTest < Minitest::Test
  H = Harness
  D = WindowDriver
  KEY_A = 97
  KEY_B = 98
  LSHIFT = 304
  RSHIFT = 303
  LCTRL = 306

  # Runs +execute+ (after the helpers) in a fresh game; the block gets the game directory, the
  # engine's window, its process id and its Harness::Running.
  def run_with_input(execute, load_extra: '')
    dir = H.make_dir(H.game(D::GAME_HELPERS + execute, load_extra: load_extra))
    H.run_in(dir, env: D.env) do |pid, running|
      # SDL replaces its first window when the mode is set: look for it after that.
      D.wait_for(dir, 'ready')
      window = D.window_of(pid)
      yield dir, window, pid, running
    end
  end

  # The line +show+ prints for a keyboard, motion or button record.
  def key_line(pressed, key) = /^EVENT KeyboardEvent \[#{pressed}, #{key}, /
  def motion_line(x, y) = /^EVENT MouseMotionEvent \[\[#{x}, #{y}\], /
  def button_line(pressed, button) = /^EVENT MouseButtonEvent \[#{pressed}, #{button}, /

  def test_keyboard_motion_and_button_records
    execute = <<~'RUBY'
      NB.open_screen(200, 150)
      mark 'ready'
      wait_for_keys
      pump_until_escape
    RUBY
    r = run_with_input(execute) do |_dir, w, _pid, running|
      D.until_keys_arrive(running, w)
      # Each step waits until the game has printed the record it makes (y counts from the bottom).
      [[['mousemove', '--window', w, 10, 10], motion_line(10, 139)],
       [%w[keydown Shift_L], key_line(true, LSHIFT)],
       [%w[keydown Shift_R], key_line(true, RSHIFT)],
       [%w[key a], key_line(false, KEY_A)],
       # xdotool's release of one shift key releases both: the step ends with no modifier held.
       [%w[keyup Shift_R keyup Shift_L], /^EVENT KeyboardEvent \[false, \d+, \[\]\]/],
       [%w[keydown Control_L], key_line(true, LCTRL)],
       [%w[key b], key_line(false, KEY_B)],
       [%w[keyup Control_L], key_line(false, LCTRL)],
       [['mousemove', '--window', w, 10, 7], motion_line(10, 142)],
       [%w[click 1], button_line(false, 1)],
       [['mousemove', '--window', w, 0, 0], motion_line(0, 149)],
       [%w[click 4], button_line(false, 4)],
       [%w[click 5], button_line(false, 5)],
       [['mousemove', '--window', w, 0, 149], motion_line(0, 0)]].each do |args, line|
        D.input(running, *args, expect: line)
      end
      D.xdotool('key', 'Escape')
    end
    assert_equal 0, r.status, r.to_s
    records = D.records(r.stdout)
    # Only the three kinds reach the block (entering the window, for one, is dropped).
    assert_equal %w[KeyboardEvent MouseButtonEvent MouseMotionEvent], records.map(&:first).uniq.sort
    keys = records.select { |kind, _| kind == 'KeyboardEvent' }.map(&:last)
    shifts = %i[LSHIFT RSHIFT SHIFT]
    # Both shift keys down around the letter; the release carries the modifiers SDL reports.
    assert_includes keys, [true, KEY_A, shifts]
    assert_includes keys, [false, KEY_A, shifts]
    assert_includes keys, [true, LSHIFT, []]
    assert_includes keys, [false, RSHIFT, []]
    assert_includes keys, [true, KEY_B, %i[LCTRL CRTL]]
    assert_includes keys, [false, KEY_B, %i[LCTRL CRTL]]
    assert_includes keys, [false, LCTRL, []]
    assert_operator keys.index([true, KEY_A, shifts]), :<, keys.index([true, KEY_B, %i[LCTRL CRTL]])

    motions = records.select { |kind, _| kind == 'MouseMotionEvent' }.map(&:last)
    assert_includes motions, [[10, 142], [0, 3]], 'up by 3 pixels at (10, 7) from the top'
    assert_includes motions.map(&:first), [0, 149], 'top-left pixel'
    assert_includes motions.map(&:first), [0, 0], 'bottom-left pixel'

    buttons = records.select { |kind, _| kind == 'MouseButtonEvent' }.map(&:last)
    assert_equal [[true, 1, [10, 142]], [false, 1, [10, 142]],
                  [true, 4, [0, 149]], [false, 4, [0, 149]],
                  [true, 5, [0, 149]], [false, 5, [0, 149]]], buttons
  end

  def test_no_block_is_refused_and_an_exception_in_the_block_keeps_later_events
    execute = <<~'RUBY'
      NB.open_screen(200, 150)
      mark 'ready'
      wait_for_keys
      wait_for 'sent'
      # Refused before polling: the pending events are still there afterwards.
      begin
        NB::Event.each
      rescue LocalJumpError => e
        puts "no block: #{e.class}"
      end
      # Redefining a record class now does not change the class the pump uses.
      original = NB::Event::KeyboardEvent
      NB::Event.send(:remove_const, :KeyboardEvent)
      NB::Event::KeyboardEvent = Struct.new(:a, :b, :c)
      # Pumped until the first key arrives (on a busy machine it may come after a few polls).
      deadline = Time.now + 10
      raised = false
      until raised || Time.now > deadline
        begin
          NB::Event.each do |record|
            next unless record.is_a?(original) && record.key != 99 # a late probe key
            show record
            raise 'stop'
          end
        rescue RuntimeError => e
          puts "raised: #{e.message}"
          raised = true
        end
        sleep 0.01
      end
      deadline = Time.now + 10
      keys = 0
      until keys == 3 || Time.now > deadline
        NB::Event.dequeue_events do |record|
          next unless record.is_a?(original) && record.key != 99
          show record
          keys += 1
        end
        sleep 0.01
      end
    RUBY
    r = run_with_input(execute) do |dir, w, _pid, running|
      D.until_keys_arrive(running, w)
      D.xdotool('mousemove', '--window', w, 20, 20)
      D.xdotool('key', 'a', 'key', 'b')
      D.mark(dir, 'sent')
    end
    assert_equal 0, r.status, r.to_s
    assert_includes r.stdout, "no block: LocalJumpError\n"
    assert_includes r.stdout, "raised: stop\n"
    keys = D.records(r.stdout).select { |kind, _| kind == 'KeyboardEvent' }.map { |_, (pressed, key, _)| [pressed, key] }
    assert_equal [[true, KEY_A], [false, KEY_A], [true, KEY_B], [false, KEY_B]], keys
  end

  def test_window_close_between_two_key_events_ends_the_game
    execute = <<~'RUBY'
      NB.open_screen(200, 150)
      mark 'ready'
      wait_for_keys
      begin
        deadline = Time.now + 30
        until Time.now > deadline
          NB::Event.each do |record|
            show record
            if record.is_a?(NB::Event::KeyboardEvent) && record.key == 97
              mark 'got-a'
              wait_for 'closed'
            end
          end
          sleep 0.01
        end
        puts 'pump returned'
      ensure
        puts 'clean-up ran'
      end
    RUBY
    r = run_with_input(execute) do |dir, w, pid, running|
      D.until_keys_arrive(running, w)
      D.xdotool('mousemove', '--window', w, 20, 20)
      D.xdotool('keydown', 'a')
      D.wait_for(dir, 'got-a')
      D.close_window(pid)
      D.xdotool('keyup', 'a', 'key', 'b')
      D.mark(dir, 'closed')
    end
    # The game ends as asked: status 0, nothing reported.
    assert_equal 0, r.status, r.to_s
    keys = D.records(r.stdout).select { |kind, _| kind == 'KeyboardEvent' }.map { |_, (pressed, key, _)| [pressed, key] }
    assert_equal [[true, KEY_A]], keys.reject { |_, key| key == D::PROBE_KEY }
    assert_includes r.stdout, "SDL_QUIT event caught.clean-up ran\n"
    refute_includes r.stdout, 'pump returned'
    assert_equal '', r.errors
  end

  # The minimal game loop of the README, which does not handle the exit itself, ends with
  # status 0 when its window is closed.
  def test_a_minimal_loop_ends_cleanly_when_its_window_is_closed
    execute = <<~'RUBY'
      NB.open_screen(640, 480, :name => 'My game')
      running = true
      while running
        NB::Event.each do |event|
          running = false if event.is_a?(NB::Event::KeyboardEvent) && event.pressed && event.key == 27 # Escape
        end
        NB.clear_color(0.1, 0.2, 0.3, 1.0)
        NB.clear_screen
        NB.swap_buffers
      end
      NB.exit
    RUBY
    r = H.run_game(H.game(execute), env: D.env) do |pid, running|
      # The engine's report of the video mode: SDL has replaced its first window by then, and
      # the loop is about to run.
      running.wait_for_output("VBL sync")
      D.close_window(pid)
    end
    assert_equal 0, r.status, r.to_s
    assert r.stdout.end_with?('SDL_QUIT event caught.'), r.to_s
    assert_equal '', r.errors
  end

  # No input: what the pump does with an empty queue and with no window.
  def test_empty_queue_and_registration
    execute = H.minitest_on_load_path + <<~'RUBY'
      require 'minitest/autorun'
      class PumpTest < Minitest::Test
        def test_empty_queue
          # SDL on Windows reports where the pointer is even before a screen is open.
          assert_nil NB::Event.each { flunk 'no event before a screen' } unless ENV['NIMBREL_UNDER_WINE']
          NB.open_screen(64, 48)
          # Drain what the new window brings (the pointer may already be over it).
          loop do
            delivered = false
            NB::Event.each { delivered = true }
            break unless delivered
          end
          called = false
          assert_nil NB::Event.each { called = true }
          assert_nil NB::Event.dequeue_events { called = true }
          refute called
          assert_raises(LocalJumpError) { NB::Event.each }
          assert_raises(LocalJumpError) { NB::Event.dequeue_events }
        end

        def test_module_functions
          assert_kind_of Module, NB::Event
          assert_equal [:dequeue_events, :each], (NB::Event.singleton_methods & %i[each dequeue_events]).sort
          assert_includes NB::Event.private_instance_methods, :each
        end
      end
    RUBY
    r = H.run_game(H.game(execute), env: D.env)
    assert_equal 0, r.status, r.to_s
    assert_match(/2 runs, \d+ assertions, 0 failures, 0 errors/, r.stdout)
  end

  def test_load_rb_missing_an_event_class_stops_start_up
    %w[KeyboardEvent MouseMotionEvent MouseButtonEvent].each do |missing|
      load_rb = H::SCRIPT_CLASSES.sub(/^\s*#{missing} = .*\n/, '')
      r = H.run_game({ 'ruby/load.rb' => load_rb, 'ruby/execute.rb' => "puts 'game ran'\n" }, env: D.env)
      assert_equal 1, r.status, r.to_s
      refute_includes r.stdout, 'Nimbrel loaded, starting game code.'
      refute_includes r.stdout, 'game ran'
      assert r.errors.start_with?("Error starting Nimbrel.\nuninitialized constant NB::Event::#{missing}\n"),
             "#{missing}: #{r.errors}"
    end
  end
end
