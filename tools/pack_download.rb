# A player's download of a game, made by `nimbrel-pack --linux GAME_DIR -o OUT` (or --windows):
# the folder OUT and the same folder as one archive file beside it. The folder holds the engine under the
# game's name, the libraries it needs that a player's system may lack, the part of Ruby's
# library a game can use, the game's scripts ("main_logo.png", written by the packer) and its
# data files. What differs between systems is a Target; the steps are the same for all.
# Built into nimbrel-pack; runs in its interpreter.
require 'fileutils'
require 'open3'
require 'rbconfig'

module NimbrelPack
  class Error < StandardError; end

  # The download's folders, as the engine looks for them (src/base/shipped_layout.h).
  RUBY_DIR = 'lib/ruby'
  RUBY_NATIVE_DIR = 'lib/ruby/native'

  # What one system's download is made of. A target names the engine file it ships, the
  # libraries that go with it, and the archive file; Ruby's library and the game's files are
  # laid out alike for every system.
  class Target
    # Parts of Ruby's standard library a shipped game cannot use or should not carry: gems and
    # Bundler (the shipped engine runs without gems), the documentation tools, the interactive
    # console and its line editing, building extensions, and OpenSSL, whose libraries are as
    # large as the rest of the download and would never get the player's security updates.
    RUBY_LEFT_OUT = %w[rubygems bundler rdoc irb reline readline mkmf un openssl].freeze

    def initialize(tool_dir)
      @tool_dir = tool_dir
    end

    # The engine built beside nimbrel-pack.
    def engine_source
      raise NotImplementedError
    end

    # The engine's file name in the download.
    def engine_name(game_name)
      raise NotImplementedError
    end

    # Shared libraries to ship for the engine and the given extensions of Ruby's library:
    # [[source path, path in the download], ...].
    def libraries(engine, extensions)
      raise NotImplementedError
    end

    # The libraries the objects load, directly or through each other, as {name => path}: each
    # name the target's +needed+ reads, kept where the block finds it (nil: not shipped, and
    # what only it loads is not followed).
    def loaded_closure(objects)
      shipped = {}
      pending = objects.flat_map { |object| needed(object) }
      until pending.empty?
        name = pending.shift
        next if shipped.key?(name)
        path = yield(name) or next
        shipped[name] = path
        pending.concat(needed(path))
      end
      shipped
    end

    # Makes the archive file of +folder+ (archive_path, beside it); returns its path.
    def archive(folder)
      raise NotImplementedError
    end

    def archive_path(folder)
      folder + self.class::ARCHIVE_SUFFIX
    end

    # Ruby's library, from the interpreter the engine embeds: [[source folder, folder in the
    # download], ...], each copied without the parts left out.
    def ruby_library
      [[RbConfig::CONFIG['rubylibdir'], RUBY_DIR], [RbConfig::CONFIG['rubyarchdir'], RUBY_NATIVE_DIR]]
    end

    def ruby_part_left_out?(relative)
      RUBY_LEFT_OUT.include?(relative.split('/').first.sub(/\.(rb|so|dll)\z/, ''))
    end

    # Copies the engine executable, without its debugging sections where the system's strip
    # tool can remove them.
    def copy_engine(source, destination)
      _, status = Open3.capture2e('strip', '-o', destination, source)
      FileUtils.cp(source, destination) unless status.success?
      File.chmod(0o755, destination)
    rescue SystemCallError
      FileUtils.cp(source, destination)
      File.chmod(0o755, destination)
    end
  end

  # Linux: the engine finds its libraries in lib/ through its run path ($ORIGIN/lib, set when
  # it is linked); the download is also a .tar.gz.
  class LinuxTarget < Target
    ARCHIVE_SUFFIX = '.tar.gz'

    # Libraries the player's system supplies, as the common self-contained Linux formats leave
    # them: the C and C++ runtime; zlib, the terminal library and libffi, which every desktop
    # has and its OpenGL driver loads too, in the system's own version (Mesa's compiler needs
    # all three; a copy of ours loaded first would be handed to it); OpenGL and GLX, which are the
    # player's driver; the X libraries; the sound servers' client libraries. What only these
    # pull in comes with them and is not shipped either.
    SYSTEM_LIBRARIES = [
      /\A(ld-linux.*|lib(c|m|dl|pthread|rt|resolv|util|anl|mvec|nsl|BrokenLocale|thread_db|nss_.*))\.so/,
      /\Alib(stdc\+\+|gcc_s)\.so/,
      /\Alib(z|tinfo|ffi)\.so/,
      /\Alib(GL|GLX|GLX_.*|GLdispatch|OpenGL|EGL|GLES.*|glapi|drm|gbm)\.so/,
      /\Alib(X|xcb|xshmfence)/,
      /\Alib(asound|pulse|jack|sndio|pipewire)/
    ].freeze

    def engine_source
      File.join(@tool_dir, 'nimbrel')
    end

    def engine_name(game_name)
      game_name
    end

    def libraries(engine, extensions)
      objects = [engine] + extensions
      located = locate(objects)
      shipped = loaded_closure(objects) do |soname|
        next if system_library?(soname)
        located[soname] or raise Error, "the library #{soname} the engine needs was not found"
      end
      shipped.sort.map { |soname, path| [path, "lib/#{soname}"] }
    end

    def archive(folder)
      path = archive_path(folder)
      out, status = Open3.capture2e('tar', '-C', File.dirname(folder), '--sort=name', '--owner=0', '--group=0',
                                    '--numeric-owner', '-czf', path, File.basename(folder))
      raise Error, "cannot write '#{path}': #{out.strip}" unless status.success?
      path
    end

    private

    def system_library?(soname)
      SYSTEM_LIBRARIES.any? { |pattern| pattern.match?(soname) }
    end

    # Where the dynamic loader finds each library the objects load, directly or not.
    def locate(objects)
      out, status = Open3.capture2e('ldd', *objects)
      raise Error, "cannot list the engine's libraries (ldd): #{out.strip}" unless status.success?
      out.scan(/^\s*(\S+) => (\/\S+)/).to_h
    end

    # The libraries an object names as needed.
    def needed(object)
      out, status = Open3.capture2e('readelf', '-d', '-W', object)
      raise Error, "cannot read the libraries #{object} needs (readelf): #{out.strip}" unless status.success?
      out.scan(/\(NEEDED\)\s+Shared library: \[([^\]]+)\]/).flatten
    end
  end

  # Windows: NAME.exe with its DLLs beside it, where Windows looks for them first, and the
  # Windows Ruby's library, all as `make windows` built them in this checkout (its build folder
  # holds them in the download's layout); the download is also a .zip. What Windows itself
  # supplies (its C runtime, OpenGL, the system DLLs) is not shipped.
  class WindowsTarget < Target
    ARCHIVE_SUFFIX = '.zip'

    HOST = 'x86_64-w64-mingw32'

    def initialize(tool_dir)
      super
      @build = ENV.fetch('NIMBREL_WINDOWS_BUILD', $pack_windows_build.to_s)
    end

    def engine_source
      File.join(@build, 'nimbrel.exe')
    end

    def engine_name(game_name)
      "#{game_name}.exe"
    end

    # The DLLs of the build folder that the engine and the extensions load, directly or not.
    def libraries(engine, extensions)
      available = Dir.glob('*.dll', base: @build).to_h { |name| [name.downcase, File.join(@build, name)] }
      shipped = loaded_closure([engine] + extensions) { |name| available[name] }
      shipped.values.sort.map { |path| [path, File.basename(path)] }
    end

    def ruby_library
      [[File.join(@build, RUBY_DIR), RUBY_DIR], [File.join(@build, RUBY_NATIVE_DIR), RUBY_NATIVE_DIR]]
    end

    # The build folder keeps the compiled parts inside lib/ruby: they are copied once, as such.
    def ruby_part_left_out?(relative)
      relative.start_with?('native/') || super
    end

    def copy_engine(source, destination)
      _, status = Open3.capture2e("#{HOST}-strip", '-o', destination, source)
      FileUtils.cp(source, destination) unless status.success?
    rescue SystemCallError
      FileUtils.cp(source, destination)
    end

    def archive(folder)
      path = archive_path(folder)
      out, status = Open3.capture2e('zip', '-q', '-r', '-X', path, File.basename(folder), chdir: File.dirname(folder))
      raise Error, "cannot write '#{path}': #{out.strip}" unless status.success?
      path
    end

    private

    # The DLLs an object imports, by their names in lower case (Windows ignores the case).
    def needed(object)
      out, status = Open3.capture2e("#{HOST}-objdump", '-p', object)
      raise Error, "cannot read the DLLs #{object} needs (objdump): #{out.strip}" unless status.success?
      out.scan(/^\s*DLL Name: (\S+)/).flatten.map(&:downcase)
    end
  end

  TARGETS = { 'linux' => LinuxTarget, 'windows' => WindowsTarget }.freeze

  # One download in the making: built in a hidden folder beside OUT, moved into place when
  # complete, so that a failure leaves nothing behind and never half replaces an earlier one.
  class Download
    attr_reader :carrier_path

    def initialize(target_name, game_dir, out, tool_dir)
      @target = TARGETS.fetch(target_name).new(tool_dir)
      @game_dir = File.expand_path(game_dir)
      @name = File.basename(@game_dir)
      @out = File.expand_path(out.empty? ? "#{@name}-#{target_name}" : out)
      check_output
      @staging_root = File.join(File.dirname(@out), ".#{File.basename(@out)}.partial")
      FileUtils.rm_rf(@staging_root)
      @folder = File.join(@staging_root, File.basename(@out))
      FileUtils.mkdir_p(@folder)
      @carrier_path = File.join(@folder, 'main_logo.png')
    end

    # Everything but the scripts' carrier, which the packer writes to carrier_path first.
    # Returns the folder's and the archive's paths.
    def finish
      copy_game_files
      engine = @target.engine_source
      raise Error, "the engine '#{engine}' was not found (build it first)" unless File.file?(engine)
      place(@target.engine_name(@name)) { |to| @target.copy_engine(engine, to) }
      extensions = copy_ruby_library
      @target.libraries(engine, extensions).each do |source, relative|
        place(relative) { |to| FileUtils.cp(source, to) }
      end
      archive = @target.archive(@folder)
      archive_out = @out + archive.delete_prefix(@folder)
      replace(@out, @folder)
      replace(archive_out, archive)
      abandon
      [@out, archive_out]
    end

    def abandon
      FileUtils.rm_rf(@staging_root)
    end

    private

    # OUT may be new or an earlier download, which is replaced; any other folder or file is
    # left alone.
    def check_output
      parent = File.dirname(@out)
      raise Error, "cannot write '#{@out}': no folder '#{parent}'" unless File.directory?(parent)
      raise Error, "the download would be inside itself: '#{@out}' is the game folder" if @out == @game_dir
      return unless File.exist?(@out)
      earlier = File.directory?(File.join(@out, RUBY_DIR)) && File.file?(File.join(@out, 'main_logo.png'))
      raise Error, "'#{@out}' exists and is not a download; choose another -o" unless earlier
    end

    # The game's data files: every file under the game folder but its scripts (which travel in
    # main_logo.png), hidden files and folders, an old main_logo.png and the download itself.
    def copy_game_files
      skipped = [@out, @target.archive_path(@out), @staging_root]
      Dir.glob('**/*', base: @game_dir).sort.each do |relative|
        path = File.join(@game_dir, relative)
        next if relative.split('/').any? { |part| part.start_with?('.') }
        next if skipped.any? { |skip| path == skip || path.start_with?(skip + '/') }
        next if relative.end_with?('.rb') || relative == 'main_logo.png' || !File.file?(path)
        place(relative) { |to| FileUtils.cp(path, to) }
      end
    end

    # Copies Ruby's library; returns the compiled extensions shipped, whose libraries go too.
    def copy_ruby_library
      extensions = []
      @target.ruby_library.each do |source, folder|
        Dir.glob('**/*', base: source).sort.each do |relative|
          path = File.join(source, relative)
          next if !File.file?(path) || @target.ruby_part_left_out?(relative)
          place(File.join(folder, relative)) { |to| FileUtils.cp(path, to) }
          extensions << path if relative.end_with?('.so')
        end
      end
      extensions
    end

    # Runs the block with the destination of +relative+ in the download, refusing to put two
    # files in one place (a game file where the engine keeps its own).
    def place(relative)
      to = File.join(@folder, relative)
      raise Error, "the game's file '#{relative}' is where the download keeps the engine's own" if File.exist?(to)
      FileUtils.mkdir_p(File.dirname(to))
      yield to
    end

    def replace(destination, source)
      FileUtils.rm_rf(destination)
      File.rename(source, destination)
    end
  end
end
