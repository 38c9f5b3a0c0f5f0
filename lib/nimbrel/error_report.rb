module Nimbrel
  # What the player sees of a mistake in the game's scripts: the report on standard error (the
  # message, then the backtrace), the same error in the file FILE_NAME for the player to send
  # to the game's author, and on the screen: the error's class and message and its frames, the
  # game's own first, until Escape or closing the window. NIMBREL_ERROR_SCREEN=0 turns the
  # screen off (for tests and CI); the report and the file stay.
  module ErrorReport
    FILE_NAME = 'nimbrel-error.txt'
    BACKGROUND = [0.32, 0.06, 0.08].freeze
    # Frames of the engine's own start-up: the scripts it evaluates itself (the archive loader's
    # require), and the interpreter's main script, named after the program.
    LOADER_FILES = ['eval', $PROGRAM_NAME.dup].freeze
    # The kit's own files: lib/nimbrel/ in development, "nimbrel/..." in an archive.
    KIT_DIR = File.dirname(__FILE__)
    KIT_FILE = File.dirname(KIT_DIR) == '.' ? 'nimbrel.rb' : File.join(File.dirname(KIT_DIR), 'nimbrel.rb')
    # The game's folder: the working directory when the kit is loaded.
    GAME_DIRS = [Dir.pwd, (File.realpath(Dir.pwd) rescue Dir.pwd)].uniq.freeze
    SCREEN_OFF = %w[0 off no false].freeze
    # Seconds between two frames of the screen.
    FRAME = 1.0 / 30

    class << self
      # Where the last report was written, or nil.
      attr_reader :written_to

      def screen?
        !SCREEN_OFF.include?(ENV['NIMBREL_ERROR_SCREEN'].to_s.strip.downcase)
      end

      # The report on standard error (+header+, the message, the backtrace as Ruby gives it)
      # and, unless file: false, the report file.
      def report(error, header, file: true)
        $stderr.puts header
        $stderr.puts error
        $stderr.puts error.backtrace
        write(error) if file
      rescue StandardError
        nil # a broken standard error or message must not hide the error itself
      end

      # The error as the screen and the file show it: class and message, then the game's own
      # frames, then the others (the kit's, Ruby's); the archive loader's are left out.
      def lines(error)
        own, others = frames(error)
        message = text(error.message)
        head = message.empty? ? text(error.class.name) : "#{text(error.class.name)}: #{message}"
        out = head.split("\n") + [''] + own.map { |frame| "  #{frame}" }
        out += ['', 'Called from the kit and Ruby:'] + others.map { |frame| "  #{frame}" } unless others.empty?
        out
      end

      # The backtrace as [the game's own frames, the others], paths in the game's folder
      # relative to it.
      def frames(error)
        own = []
        others = []
        (error.backtrace || []).each do |frame|
          frame = text(frame)
          path = frame[/\A(.*?)(?::\d+)?(?::in |\z)/, 1] || frame
          next if LOADER_FILES.include?(path)
          if kit_file?(path) || path.start_with?('<internal:') then others << frame
          elsif (relative = in_game_folder(path)) then own << frame.sub(path, relative)
          elsif path.start_with?('/') || path =~ /\A[A-Za-z]:[\\\/]/ then others << frame
          else own << frame # an archive's script, named by its key
          end
        end
        [own, others]
      end

      # Writes the report file in the game's folder, or in the temporary folder where that
      # cannot be written; returns its path (nil when neither could be).
      def write(error)
        body = "Nimbrel error report, #{Time.now.utc.strftime('%Y-%m-%d %H:%M:%S UTC')}, Ruby #{RUBY_VERSION} " \
               "#{RUBY_PLATFORM}\n\n#{lines(error).join("\n")}\n"
        @written_to = nil
        [FILE_NAME, File.join(temporary_folder, FILE_NAME)].each do |path|
          File.binwrite(path, body)
          return @written_to = File.expand_path(path)
        rescue SystemCallError, IOError
          next
        end
        nil
      end

      # Shows +error+ until the player presses Escape or closes the window (nothing without a
      # screen).
      def show(error)
        return unless screen?
        hint = 'Escape or closing the window ends the game.'
        nil until wait_frame(error, hint) == :quit
      rescue StandardError, NoMemoryError, SystemStackError
        nil # the report was made; a screen that cannot be drawn ends the game
      end

      # One frame of the error screen (drawn when the screen is on): :quit once the player
      # pressed Escape or closed the window.
      def wait_frame(error, hint)
        quit = false
        begin
          NB::Event.each { |record| quit = true if escape?(record) }
        rescue SystemExit
          quit = true
        end
        if screen?
          begin
            draw(error, hint)
          rescue StandardError
            nil # the report was made; the pause goes on without a picture
          end
          NB.swap_buffers
        end
        sleep(FRAME)
        quit ? :quit : nil
      end

      # Draws the screen: the built-in font on a dark red ground, over whatever the game had
      # set up (matrices, scissor, depth test).
      def draw(error, hint)
        width = NB.screen_w
        height = NB.screen_h
        reset_drawing_state(width, height)
        Graphics.clear(BACKGROUND)
        font = Font.default
        scale = width >= 1200 && height >= 700 ? 2 : 1
        margin = 6 * scale
        rows = [(height - 2 * margin) / (font.line_height * scale), 1].max
        footer = [hint, written_to ? "The report is in #{written_to}" : nil].compact
        body = fit(font, lines(error), width - 2 * margin, scale, [rows - footer.size - 1, 1].max)
        text = (body + [''] + footer).join("\n")
        font.draw(text, margin, height - margin, origin: :top_left, scale: scale, color: Color::WHITE)
      end

      private

      def escape?(record)
        record.is_a?(NB::Event::KeyboardEvent) && record[0] && record[1] == Keys::ESCAPE
      end

      # The lines wrapped to +width+ pixels, at most +rows+ of them (the last one "..." when
      # some were left out).
      def fit(font, lines, width, scale, rows)
        wrapped = lines.flat_map do |line|
          indent = line[/\A */]
          next [''] if line.strip.empty?
          room = [width - font.width(indent, scale: scale), 1].max # a window too narrow shows what fits
          font.wrap(line.strip, room, scale: scale).map { |part| indent + part }
        end
        wrapped.size <= rows ? wrapped : wrapped.first(rows - 1) + ['...']
      end

      # Whatever the game was doing when it failed: inside GL.Begin, compiling a display list,
      # selecting or in feedback mode, its own matrices and tests.
      def reset_drawing_state(width, height)
        GL.End
        GL.EndList
        GL.RenderMode(GL::RENDER)
        8.times { break if GL.GetError.zero? } # those three complain when there was nothing to end
        GL.Viewport(0, 0, width, height)
        GL.MatrixMode(GL::PROJECTION)
        GL.LoadIdentity
        GL.Ortho(0, width, 0, height, -1, 1)
        GL.MatrixMode(GL::MODELVIEW)
        GL.LoadIdentity
        [GL::SCISSOR_TEST, GL::DEPTH_TEST, GL::STENCIL_TEST, GL::ALPHA_TEST, GL::LIGHTING, GL::CULL_FACE,
         GL::FOG].each { |capability| GL.Disable(capability) }
      end

      def kit_file?(path)
        path == KIT_FILE || path.start_with?("#{KIT_DIR}/")
      end

      def in_game_folder(path)
        GAME_DIRS.each do |dir|
          return path.delete_prefix("#{dir}/") if path.start_with?("#{dir}/")
        end
        nil
      end

      # Any text as valid UTF-8 (a message may hold any bytes).
      def text(value)
        value.to_s.dup.force_encoding(Encoding::UTF_8).scrub('?')
      end

      def temporary_folder
        ENV['TMPDIR'] || ENV['TEMP'] || ENV['TMP'] || '/tmp'
      end
    end
  end
end
