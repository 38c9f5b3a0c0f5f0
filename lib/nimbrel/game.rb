module Nimbrel
  # The game loop. Subclass it, override the hooks you need, and call run:
  #
  #   class MyGame < Nimbrel::Game
  #     def setup = (@x = 0)                 # the window is open: load textures here
  #     def update(dt) = (@x += 60 * dt)     # fixed steps of dt seconds
  #     def draw(alpha) = Nimbrel::Font.default.draw('hi', @x, 100)
  #   end
  #   MyGame.new(640, 480, title: 'Mine').run
  #
  # update runs updates_per_second times per second of real time, whatever the frame rate;
  # draw runs once per frame with alpha, the fraction of a step that has passed since the last
  # update (for interpolating positions). Frames are limited to max_fps by sleeping. Escape
  # (unless quit_on_escape is false), closing the window or calling quit ends the loop: run
  # then calls closing, releases the audio pool and the engine (NB.exit) and returns, so the
  # game's script ends with status 0.
  class Game
    # Longest stretch of real time one frame catches up with (a stalled machine then slows
    # the game down instead of running hundreds of updates at once).
    MAX_CATCH_UP = 0.25

    # The loop's own state, in one instance variable a game's own (@frames, @time, @input, ...)
    # cannot overwrite by accident.
    State = Struct.new(:width, :height, :title, :updates_per_second, :max_fps, :vsync, :fullscreen, :background,
                       :quit_on_escape, :input, :time, :steps, :frames, :frame_time, :fps, :running, :screenshots,
                       :fed)
    private_constant :State

    def initialize(width = 640, height = 480, title: nil, updates_per_second: 60, max_fps: 60,
                   vsync: false, fullscreen: false, background: Color::BLACK, quit_on_escape: true)
      unless updates_per_second.is_a?(Numeric) && updates_per_second > 0
        raise ArgumentError, "updates_per_second must be above 0, not #{updates_per_second.inspect}"
      end
      unless max_fps.nil? || (max_fps.is_a?(Numeric) && max_fps > 0)
        raise ArgumentError, "max_fps must be nil (no limit) or above 0, not #{max_fps.inspect}"
      end
      @__nimbrel_game = State.new(width, height, title, updates_per_second, max_fps, vsync, fullscreen, background,
                                  quit_on_escape, Input.new, 0.0, 0, 0, 0.0, 0.0, false, [], [])
    end

    # The window's size in pixels (the screen's, once open), its title, the input held now
    # (Nimbrel::Input), the seconds of game time updated so far (steps * step_time), the update
    # steps and the frames run so far, the last frame's length in seconds and the frames shown per
    # second over the last second, the settings given to new, and the colour each frame is
    # cleared to.
    %i[width height title input time steps frames frame_time fps updates_per_second max_fps background]
      .each { |name| define_method(name) { state[name] } }

    def background=(color)
      state.background = color
    end

    # Opens the window and runs the game until it ends; returns self.
    def run
      raise 'the game is already running' if state.running
      open_window
      begin
        state.running = true
        setup
        loop_frames if state.running
      ensure
        state.running = false
        shut_down
      end
      self
    end

    # Ends the game after the current step or frame.
    def quit
      state.running = false
    end

    # Is the loop running (from setup until the game ends)?
    def running?
      state.running
    end

    # Saves the next frame drawn to +path+ (a PNG file) before it is shown.
    def save_screenshot(path)
      state.screenshots << path
    end

    # Input made by the script (a demo mode, a test): each call is taken as the player's own
    # press, release or move, at the start of the next frame before its update steps, in the
    # order made. The hooks run and Game#input changes as for real input (Escape quits when
    # quit_on_escape). Keys are Symbols or Integer codes, buttons as Nimbrel::Buttons names them.
    def press(key)
      feed(NB::Event::KeyboardEvent.new(true, Keys.code(key), []))
    end

    def release(key)
      feed(NB::Event::KeyboardEvent.new(false, Keys.code(key), []))
    end

    def press_button(button, x, y)
      feed(NB::Event::MouseButtonEvent.new(true, Buttons.code(button), [x, y]))
    end

    def release_button(button, x, y)
      feed(NB::Event::MouseButtonEvent.new(false, Buttons.code(button), [x, y]))
    end

    def move_mouse(x, y)
      feed(NB::Event::MouseMotionEvent.new([x, y], [x - input.mouse_x, y - input.mouse_y]))
    end

    # Seconds of one update step.
    def step_time
      1.0 / state.updates_per_second
    end

    # Hooks, all optional. Keys are Symbols (Nimbrel::Keys; Integer codes for keys without a
    # name), buttons :left, :middle, :right, :wheel_up, :wheel_down, positions in pixels from
    # the bottom-left corner. Input callbacks run before the frame's update steps.
    def setup; end
    def update(dt); end
    def draw(alpha); end
    def key_down(key); end
    def key_up(key); end
    def mouse_down(button, x, y); end
    def mouse_up(button, x, y); end
    def mouse_move(x, y); end
    def closing; end

    private

    def state
      @__nimbrel_game or raise 'Nimbrel::Game#initialize was not called: call super in your initialize'
    end

    def feed(record)
      state.fed << record
      self
    end

    def clock
      Process.clock_gettime(Process::CLOCK_MONOTONIC)
    end

    def open_window
      s = state
      NB.open_screen(s.width, s.height, name: s.title, vbl_sync: s.vsync, fullscreen: s.fullscreen)
      s.width = NB.screen_w
      s.height = NB.screen_h
      GL.Viewport(0, 0, s.width, s.height)
      Graphics.blend(true)
    end

    def loop_frames
      s = state
      step = step_time
      accumulator = 0.0
      previous = clock
      next_frame = previous
      fps_since = previous
      fps_frames = 0
      while s.running
        now = clock
        s.frame_time = now - previous
        previous = now
        accumulator += [s.frame_time, MAX_CATCH_UP].min
        pump_events
        while s.running && accumulator >= step
          update(step)
          s.input.next_step
          s.time += step
          s.steps += 1
          accumulator -= step
        end
        break unless s.running
        Graphics.clear(s.background)
        draw(accumulator / step)
        take_screenshots
        NB.swap_buffers
        s.frames += 1
        fps_frames += 1
        if now - fps_since >= 1.0
          s.fps = fps_frames / (now - fps_since)
          fps_since = now
          fps_frames = 0
        end
        next_frame = limit_frame(next_frame)
      end
    end

    # Sleeps until the next frame is due; returns when that is.
    def limit_frame(next_frame)
      return clock unless state.max_fps
      period = 1.0 / state.max_fps
      next_frame += period
      delay = next_frame - clock
      if delay > 0
        sleep(delay)
        next_frame
      elsif delay < -period
        clock # far behind: start counting again instead of rushing frames out
      else
        next_frame
      end
    end

    # Collects the frame's input records, then hands them to the hooks. A window-close
    # request surfaces from the event pump as the interpreter's exit: it ends the game.
    def pump_events
      records = []
      begin
        NB::Event.each { |record| records << record }
      rescue SystemExit
        state.running = false
      end
      fed = state.fed
      state.fed = []
      (records + fed).each { |record| dispatch(record) }
    end

    def dispatch(record)
      state.input.handle(record)
      case record
      when NB::Event::KeyboardEvent
        code = record[1]
        key = Keys.name(code) || code
        if !record[0]
          key_up(key)
        elsif state.quit_on_escape && code == Keys::ESCAPE
          quit
        else
          key_down(key)
        end
      when NB::Event::MouseMotionEvent
        mouse_move(*record[0])
      when NB::Event::MouseButtonEvent
        button = Buttons.name(record[1]) || record[1]
        record[0] ? mouse_down(button, *record[2]) : mouse_up(button, *record[2])
      end
    end

    def take_screenshots
      state.screenshots.each { |path| Graphics.screenshot(path) }
      state.screenshots.clear
    end

    def shut_down
      closing
    ensure
      Audio.shutdown
      NB.exit
    end
  end
end
