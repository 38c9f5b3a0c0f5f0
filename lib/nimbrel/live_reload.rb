module Nimbrel
  # Live reload while a game in development runs: the game's scripts (those it loaded from its
  # folder, and the one that called run) are checked a few times a second; a changed one is
  # loaded again at the next frame, so its methods are redefined in place while the game
  # object and its state stay, and the game's reloaded hook runs. A script that fails to load
  # shows its error (ErrorReport) and pauses the game until a change to it loads. Off in a
  # player's download (the archive) and with NIMBREL_RELOAD=0.
  class LiveReload
    # Seconds between two looks at the scripts' modification times.
    INTERVAL = 0.25
    OFF = %w[0 off no false].freeze

    class << self
      # Whether a script is being loaded again now (its own `run` line then does nothing).
      def loading?
        @loading == true
      end

      # The watcher for a game whose run was called from +locations+, or nil when reloading
      # is off.
      def for_game(locations)
        return nil unless on?
        new(locations.filter_map(&:absolute_path))
      end

      def on?
        !$code_hash.is_a?(Hash) && !OFF.include?(ENV['NIMBREL_RELOAD'].to_s.strip.downcase)
      end

      def loading_while
        @loading = true
        yield
      ensure
        @loading = false
      end
    end

    # The last failure, and what the screen says to do about it.
    attr_reader :error, :hint

    def initialize(callers)
      @callers = callers
      @scripts = {}
      @features_seen = -1
      @next_look = 0.0
      @broken = nil
      find_scripts
    end

    # Whether it is time to look at the scripts again (+now+ a monotonic clock's seconds).
    def due?(now)
      return false if now < @next_look
      @next_look = now + INTERVAL
      true
    end

    # Loads each changed script again: :loaded when they loaded (and the hook ran), :failed when
    # one raised (its error is reported), nil when nothing changed or the broken one is
    # unchanged.
    def reload_changed(game)
      find_scripts
      changed = @scripts.filter_map do |path, seen|
        now = signature(path)
        path if now && changed?(seen, now)
      end
      return nil if changed.empty?
      changed.each do |path|
        @scripts[path] = signature(path)
        return :failed unless load_again(path)
      end
      return nil if @broken
      begin
        game.__send__(:reloaded)
      rescue SystemExit, SignalException
        raise
      rescue Exception => e # shown like a script that failed
        return failure(e, 'Error in reloaded, after loading the game\'s scripts again.',
                       'Fix reloaded and save: the game goes on. Escape or closing the window ends the game.')
      end
      :loaded
    end

    private

    def load_again(path)
      verbose = $VERBOSE
      $VERBOSE = nil # constants set again are expected here
      LiveReload.loading_while { load(path) }
      $VERBOSE = verbose
      puts "Reloaded #{shown(path)}"
      @broken = nil if @broken == path
      true
    rescue SystemExit, SignalException
      raise
    rescue Exception => e # a mistake in the script, SyntaxError included
      $VERBOSE = verbose
      @broken = path
      failure(e, "Error loading #{shown(path)} again.",
              "Fix #{shown(path)} and save it: the game goes on. Escape or closing the window ends the game.")
      false
    end

    def failure(error, header, hint)
      @error = error
      @hint = hint
      ErrorReport.report(error, header)
      :failed
    end

    # The game's scripts: every feature loaded from its folder but the kit's, and the files
    # that called run. Looked for again when more were loaded.
    def find_scripts
      return if $LOADED_FEATURES.size == @features_seen
      @features_seen = $LOADED_FEATURES.size
      ($LOADED_FEATURES + @callers).each do |path|
        next if @scripts.key?(path) || !path.end_with?('.rb') || !game_script?(path)
        @scripts[path] = signature(path)
      end
    end

    def game_script?(path)
      return false if path == ErrorReport::KIT_FILE || path.start_with?("#{ErrorReport::KIT_DIR}/")
      ErrorReport::GAME_DIRS.any? { |dir| path.start_with?("#{dir}/") } ||
        (defined?(NB::LIB_DIR) && path.start_with?("#{NB::LIB_DIR}/"))
    end

    # What tells a change: the modification time (seconds, nanoseconds) and the size; nil while
    # the file is missing, as when an editor replaces it.
    def signature(path)
      stat = File.stat(path)
      mtime = stat.mtime
      [mtime.to_i, mtime.nsec, stat.size]
    rescue SystemCallError
      nil
    end

    # Windows' Ruby gives a file's time now in whole seconds, now finer: the fractions count
    # only when both times have them.
    def changed?(seen, now)
      return true if seen.nil?
      seen[0] != now[0] || seen[2] != now[2] || (seen[1] != 0 && now[1] != 0 && seen[1] != now[1])
    end

    def shown(path)
      ErrorReport::GAME_DIRS.each { |dir| return path.delete_prefix("#{dir}/") if path.start_with?("#{dir}/") }
      path
    end
  end
end
