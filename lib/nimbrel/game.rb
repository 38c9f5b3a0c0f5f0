require 'nimbrel/error_report'
require 'nimbrel/live_reload'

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
  #
  # The loop's state and helpers live in an object of their own (Game::Loop), which calls only
  # the hooks on the game: a subclass may define any other method and instance variable, and
  # may redefine the readers for its own meaning, without reaching the loop.
  class Game
    # Longest stretch of real time one frame catches up with (a stalled machine then slows
    # the game down instead of running hundreds of updates at once).
    MAX_CATCH_UP = 0.25
    # The methods the loop calls on the game.
    HOOKS = %i[setup update draw key_down key_up mouse_down mouse_up mouse_move closing reloaded].freeze
    # What the game answers about its loop (each asks the loop).
    READERS = %i[width height title input time steps frames frame_time fps updates_per_second max_fps
                 background step_time running?].freeze

    def initialize(width = 640, height = 480, title: nil, updates_per_second: 60, max_fps: 60,
                   vsync: false, fullscreen: false, background: Color::BLACK, quit_on_escape: true)
      unless updates_per_second.is_a?(Numeric) && updates_per_second > 0
        raise ArgumentError, "updates_per_second must be above 0, not #{updates_per_second.inspect}"
      end
      unless max_fps.nil? || (max_fps.is_a?(Numeric) && max_fps > 0)
        raise ArgumentError, "max_fps must be nil (no limit) or above 0, not #{max_fps.inspect}"
      end
      NimbrelKit.attach_machinery(self, Loop.new(self, width, height, title, updates_per_second, max_fps, vsync,
                                                 fullscreen, background, quit_on_escape))
    end

    # The window's size in pixels (the screen's, once open), its title, the input held now
    # (Nimbrel::Input), the seconds of game time updated so far (steps * step_time), the update
    # steps and the frames run so far, the last frame's length in seconds and the frames shown per
    # second over the last second, the settings given to new, the colour each frame is cleared
    # to, the seconds of one update step, and whether the loop runs.
    READERS.each { |name| class_eval("def #{name} = Loop.of(self).#{name}", __FILE__, __LINE__) }

    def background=(color)
      Loop.of(self).background = color
    end

    # Opens the window and runs the game until it ends; returns self. A mistake in a hook ends
    # the game with status 1 after the error is reported (see ErrorReport).
    def run
      Loop.of(self).run
      self
    end

    # Ends the game after the current step or frame.
    def quit
      Loop.of(self).quit
      nil
    end

    # Saves the next frame drawn to +path+ (a PNG file) before it is shown.
    def save_screenshot(path)
      Loop.of(self).screenshots << path
      nil
    end

    # Input made by the script (a demo mode, a test): each call is taken as the player's own
    # press, release or move, before the next update step (made in draw or setup: before the
    # next frame's steps), in the order made, however many steps a frame holds. The hooks run and Game#input changes as for real input (Escape quits when
    # quit_on_escape). Keys are Symbols or Integer codes, buttons as Nimbrel::Buttons names them.
    def press(key)
      Loop.of(self).feed(NB::Event::KeyboardEvent.new(true, Keys.code(key), []))
      self
    end

    def release(key)
      Loop.of(self).feed(NB::Event::KeyboardEvent.new(false, Keys.code(key), []))
      self
    end

    def press_button(button, x, y)
      Loop.of(self).feed(NB::Event::MouseButtonEvent.new(true, Buttons.code(button), [x, y]))
      self
    end

    def release_button(button, x, y)
      Loop.of(self).feed(NB::Event::MouseButtonEvent.new(false, Buttons.code(button), [x, y]))
      self
    end

    def move_mouse(x, y)
      machinery = Loop.of(self)
      input = machinery.input
      machinery.feed(NB::Event::MouseMotionEvent.new([x, y], [x - input.mouse_x, y - input.mouse_y]))
      self
    end

    # Hooks, all optional. Keys are Symbols (Nimbrel::Keys; Integer codes for keys without a
    # name), buttons :left, :middle, :right, :wheel_up, :wheel_down, positions in pixels from
    # the bottom-left corner. Input callbacks run before the frame's update steps. reloaded
    # runs after a changed script was loaded again while the game runs (see LiveReload).
    def setup; end
    def update(dt); end
    def draw(alpha); end
    def key_down(key); end
    def key_up(key); end
    def mouse_down(button, x, y); end
    def mouse_up(button, x, y); end
    def mouse_move(x, y); end
    def closing; end
    def reloaded; end

    # The loop of one game: its settings and counters, the window, the frames, the input
    # records and the ways out. It calls nothing on the game but the hooks.
    class Loop
      attr_reader :width, :height, :title, :updates_per_second, :max_fps, :input, :time, :steps, :frames,
                  :frame_time, :fps, :screenshots
      attr_accessor :background

      # The loop of +game+; raises when the game's initialize did not call super.
      def self.of(game)
        NimbrelKit.machinery(game) or
          raise "#{game.class}#initialize did not call super: Nimbrel::Game#initialize sets up the loop"
      end

      def initialize(game, width, height, title, updates_per_second, max_fps, vsync, fullscreen, background,
                     quit_on_escape)
        @game = game
        @width, @height, @title = width, height, title
        @updates_per_second, @max_fps, @vsync, @fullscreen = updates_per_second, max_fps, vsync, fullscreen
        @background, @quit_on_escape = background, quit_on_escape
        @input = Input.new
        @time = 0.0
        @steps = @frames = 0
        @frame_time = @fps = 0.0
        @running = false
        @screenshots = []
        @fed = []
      end

      def step_time
        1.0 / @updates_per_second
      end

      # Input made by the script, taken before the next update step.
      def feed(record)
        @fed << record
      end

      def running?
        @running
      end

      def quit
        @running = false
      end

      def run
        # A script loaded again while the game runs reaches its own `run` line: the game goes on.
        return if LiveReload.loading?
        raise 'the game is already running' if @running
        @reload = LiveReload.for_game(caller_locations)
        @closed = false
        open_window
        begin
          @running = true
          @game.__send__(:setup)
          run_frames if @running
          @running = false
          close_game
        rescue SystemExit, SignalException
          raise
        rescue Exception => e # every mistake is shown, SyntaxError and SystemStackError too
          failed(e)
          # On to the engine, which reports it as it reports every exception that ends the
          # scripts (standard error, status 1); a game's own rescue around run still sees it.
          raise e
        ensure
          @running = false
          shut_down
        end
      end

      private

      def clock
        Process.clock_gettime(Process::CLOCK_MONOTONIC)
      end

      def open_window
        NB.open_screen(@width, @height, name: @title, vbl_sync: @vsync, fullscreen: @fullscreen)
        @width = NB.screen_w
        @height = NB.screen_h
        @window_open = true
        GL.Viewport(0, 0, @width, @height)
        Graphics.blend(true)
      end

      def run_frames
        step = step_time
        accumulator = 0.0
        previous = clock
        next_frame = previous
        fps_since = previous
        fps_frames = 0
        while @running
          now = clock
          if @reload&.due?(now) && @reload.reload_changed(@game) == :failed
            wait_for_fix
            break unless @running
            now = previous = clock
            accumulator = 0.0
          end
          @frame_time = now - previous
          previous = now
          accumulator += [@frame_time, MAX_CATCH_UP].min
          pump_events
          while @running && accumulator >= step
            # Made by the last step: seen by this one, so that a script of input plays the same
            # on a machine that runs several steps a frame.
            take_fed
            break unless @running
            @game.__send__(:update, step)
            @input.next_step
            @time += step
            @steps += 1
            accumulator -= step
          end
          break unless @running
          Graphics.clear(@background)
          @game.__send__(:draw, accumulator / step)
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

      # A script that failed to load again: its error stays on the screen, the game paused,
      # until a change to a script loads (the game goes on) or the player ends the game.
      def wait_for_fix
        @failed = true
        while @running
          @running = false if ErrorReport.wait_frame(@reload.error, @reload.hint) == :quit
          break unless @running
          if @reload.due?(clock) && @reload.reload_changed(@game) == :loaded
            @failed = false
            return
          end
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
        take_fed
      end

      def take_fed
        fed = @fed
        @fed = []
        fed.each { |record| dispatch(record) }
      end

      public

      # One input record: the held state, then its hook (Escape quits instead when asked to).
      def dispatch(record)
        @input.handle(record)
        case record
        when NB::Event::KeyboardEvent
          code = record[1]
          key = Keys.name(code) || code
          if !record[0]
            @game.__send__(:key_up, key)
          elsif @quit_on_escape && code == Keys::ESCAPE
            quit
          else
            @game.__send__(:key_down, key)
          end
        when NB::Event::MouseMotionEvent
          @game.__send__(:mouse_move, *record[0])
        when NB::Event::MouseButtonEvent
          button = Buttons.name(record[1]) || record[1]
          record[0] ? @game.__send__(:mouse_down, button, *record[2]) : @game.__send__(:mouse_up, button, *record[2])
        end
      end

      private

      def take_screenshots
        @screenshots.each { |path| Graphics.screenshot(path) }
        @screenshots.clear
      end

      # A mistake in a hook: written to the report file, the game's closing hook and sounds
      # ended, and the error shown until the player closes it; `run` then raises it again.
      def failed(error)
        @running = false
        ErrorReport.write(error)
        begin
          close_game
        rescue SystemExit, SignalException
          raise
        rescue Exception => e # the first mistake is the one shown
          ErrorReport.report(e, 'Error in closing, while ending the game for the error below.', file: false)
        end
        ErrorReport.show(error) if @window_open
      end

      def close_game
        return if @closed
        @closed = true
        @game.__send__(:closing)
      ensure
        Audio.shutdown
      end

      def shut_down
        close_game
      ensure
        NB.exit
        # A script that failed to load again was reported when it failed: the game ends with
        # the failure's status, without a second report.
        exit(1) if @failed
      end
    end
    private_constant :Loop
  end
end
