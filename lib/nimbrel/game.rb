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

    attr_reader :width, :height, :title, :input, :time, :steps, :frames, :frame_time, :fps,
                :updates_per_second, :max_fps
    attr_accessor :background

    def initialize(width = 640, height = 480, title: 'Nimbrel', updates_per_second: 60, max_fps: 60,
                   vsync: false, fullscreen: false, background: Color::BLACK, quit_on_escape: true)
      unless updates_per_second.is_a?(Numeric) && updates_per_second > 0
        raise ArgumentError, "updates_per_second must be above 0, not #{updates_per_second.inspect}"
      end
      unless max_fps.nil? || (max_fps.is_a?(Numeric) && max_fps > 0)
        raise ArgumentError, "max_fps must be nil (no limit) or above 0, not #{max_fps.inspect}"
      end
      @width, @height, @title = width, height, title
      @updates_per_second, @max_fps = updates_per_second, max_fps
      @vsync, @fullscreen = vsync, fullscreen
      @background = background
      @quit_on_escape = quit_on_escape
      @input = Input.new
      @time = 0.0
      @steps = 0
      @frames = 0
      @frame_time = 0.0
      @fps = 0.0
      @running = false
      @screenshots = []
    end

    # Opens the window and runs the game until it ends; returns self.
    def run
      raise 'the game is already running' if @running
      open_window
      begin
        @running = true
        setup
        loop_frames if @running
      ensure
        @running = false
        shut_down
      end
      self
    end

    # Ends the game after the current step or frame.
    def quit
      @running = false
    end

    def running?
      @running
    end

    # Saves the next frame drawn to +path+ (a PNG file) before it is shown.
    def save_screenshot(path)
      @screenshots << path
    end

    # Seconds of one update step.
    def step_time
      1.0 / @updates_per_second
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

    def clock
      Process.clock_gettime(Process::CLOCK_MONOTONIC)
    end

    def open_window
      NB.open_screen(@width, @height, name: @title, vbl_sync: @vsync, fullscreen: @fullscreen)
      @width = NB.screen_w
      @height = NB.screen_h
      GL.Viewport(0, 0, @width, @height)
      Graphics.blend(true)
    end

    def loop_frames
      step = step_time
      accumulator = 0.0
      previous = clock
      next_frame = previous
      fps_since = previous
      fps_frames = 0
      while @running
        now = clock
        @frame_time = now - previous
        previous = now
        accumulator += [@frame_time, MAX_CATCH_UP].min
        pump_events
        while @running && accumulator >= step
          update(step)
          @input.next_step
          @time += step
          @steps += 1
          accumulator -= step
        end
        break unless @running
        Graphics.clear(@background)
        draw(accumulator / step)
        take_screenshots
        NB.swap_buffers
        @frames += 1
        fps_frames += 1
        if now - fps_since >= 1.0
          @fps = fps_frames / (now - fps_since)
          fps_since = now
          fps_frames = 0
        end
        next_frame = limit_frame(next_frame)
      end
    end

    # Sleeps until the next frame is due; returns when that is.
    def limit_frame(next_frame)
      return clock unless @max_fps
      period = 1.0 / @max_fps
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
        @running = false
      end
      records.each { |record| dispatch(record) }
    end

    def dispatch(record)
      @input.handle(record)
      case record
      when NB::Event::KeyboardEvent
        code = record[1]
        key = Keys.name(code) || code
        if !record[0]
          key_up(key)
        elsif @quit_on_escape && code == Keys::ESCAPE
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
      @screenshots.each { |path| Graphics.screenshot(path) }
      @screenshots.clear
    end

    def shut_down
      closing
    ensure
      Audio.shutdown
      NB.exit
    end
  end
end
