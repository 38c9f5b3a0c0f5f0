# A player's download of a game, made by `nimbrel-pack --linux GAME_DIR -o OUT` (or --windows):
# the folder OUT and the same folder as one archive file beside it. The folder holds the engine under the
# game's name, the libraries it needs that a player's system may lack, the part of Ruby's
# library a game can use, the game's scripts ("main_logo.png", written by the packer) and its
# data files. What differs between systems is a Target; the steps are the same for all.
# Built into nimbrel-pack; runs in its interpreter. The packer touches nothing it did not make:
# an earlier download is replaced only when it carries the packer's mark.
require 'fileutils'
require 'open3'
require 'rbconfig'
require 'set'
require 'tmpdir'

module NimbrelPack
  class Error < StandardError; end

  # The download's folders and the packer's mark, as the engine looks for them
  # (src/base/shipped_layout.h; nimbrel-pack hands the mark over).
  RUBY_DIR = 'lib/ruby'
  RUBY_NATIVE_DIR = 'lib/ruby/native'
  MARK = $pack_mark_name.to_s.dup.freeze
  MARK_TEXT = $pack_mark_text.to_s.b.freeze

  # Whether +path+ is a download folder the packer made: a real folder (not a link) holding the
  # mark and Ruby's library), or a web download (tools/pack_web.rb: the mark is in its data).
  def self.download_folder?(path)
    return false if File.symlink?(path) || !File.directory?(path)
    return WebDownload.made_folder?(path) unless File.directory?(File.join(path, RUBY_DIR))
    mark = File.join(path, MARK)
    File.file?(mark) && !File.symlink?(mark) && File.binread(mark, MARK_TEXT.bytesize) == MARK_TEXT
  rescue SystemCallError
    false
  end

  # Whether +path+ is a download's archive the packer made, for any target.
  def self.download_archive?(path)
    return false if File.symlink?(path) || !File.file?(path)
    TARGETS.each_value.any? { |target| path.end_with?(target::ARCHIVE_SUFFIX) && target.made_archive?(path) } ||
      (path.end_with?(WebDownload::ARCHIVE_SUFFIX) && WebDownload.made_archive?(path))
  end

  # Editors' backups and swap files and patch tools' rejects and originals, of scripts or of
  # any other file: none of them belongs in a download.
  LEFTOVER = /(~|\.(orig|rej|bak|swp|swo|tmp))\z|\A#.*#\z/i

  # The files of a game folder a download is made of: the scripts (.rb) and the data files.
  # Hidden files and folders (.git) are never looked at; an earlier download in the folder, the
  # packer's own output and editors' leftovers are left out and named; a link that leads out
  # of the folder is refused, since what it names would be published with the game.
  class GameFolder
    attr_reader :scripts, :data, :left_out

    def initialize(dir, skipped: [])
      @dir = File.expand_path(dir)
      begin
        Dir.entries(@dir)
        @root = File.realpath(@dir)
      rescue SystemCallError => e
        raise Error, "cannot read game directory '#{dir}': #{e.message}"
      end
      @skipped = skipped
      @scripts = []
      @data = []
      @left_out = []
      @visited = Set[@root]
      walk('')
    end

    private

    def walk(relative_dir)
      Dir.children(relative_dir.empty? ? @dir : File.join(@dir, relative_dir)).sort.each do |name|
        next if name.start_with?('.')
        relative = relative_dir.empty? ? name : "#{relative_dir}/#{name}"
        path = File.join(@dir, relative)
        next if @skipped.any? { |skip| path == skip || path.start_with?(skip + '/') }
        real = inside_real_path(relative, path)
        if File.directory?(real)
          if NimbrelPack.download_folder?(path)
            @left_out << [relative, 'an earlier download']
          elsif @visited.add?(real)
            walk(relative)
          end
        elsif File.file?(real)
          sort_file(relative, path)
        end
      end
    end

    # The real path of +path+, which must stay in the game folder.
    def inside_real_path(relative, path)
      real = File.realpath(path)
      return real if real == @root || real.start_with?(@root == '/' ? '/' : @root + '/')
      raise Error, "'#{relative}' is a link to '#{File.readlink(path)}', outside the game folder, and would " \
                   'ship what it names: copy the file into the game folder or remove the link'
    rescue Errno::ENOENT, Errno::ELOOP
      raise Error, "'#{relative}' is a link to nothing ('#{File.readlink(path)}'): remove it or make it name a file"
    end

    def sort_file(relative, path)
      name = File.basename(relative)
      if relative.end_with?('.rb')
        @scripts << relative
      elsif relative == 'main_logo.png'
        @left_out << [relative, 'the scripts of an earlier packing']
      elsif LEFTOVER.match?(name)
        @left_out << [relative, "an editor's or a patch's leftover"]
      elsif NimbrelPack.download_archive?(path)
        @left_out << [relative, "an earlier download's archive"]
      else
        @data << relative
      end
    end
  end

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

    # Whether the archive file +path+ is one this target made: its folder holds the mark.
    def self.made_archive?(path)
      folder = File.basename(path).delete_suffix(self::ARCHIVE_SUFFIX)
      out, status = Open3.capture2(*mark_reader(path, "#{folder}/#{MARK}"), err: File::NULL, binmode: true)
      status.success? && out.start_with?(MARK_TEXT)
    rescue SystemCallError
      false
    end

    # Copies a shared library or a compiled extension without its debugging sections.
    def copy_library(source, destination)
      _, status = Open3.capture2e(strip_tool, '--strip-debug', '-o', destination, source)
      FileUtils.cp(source, destination) unless status.success?
    rescue SystemCallError
      FileUtils.cp(source, destination)
    end

    # Gives the engine copied to +path+ the game's name and icon where the system keeps them in
    # the executable itself (nowhere, on most).
    def name_engine(path, name, png); end

    # Files of the target's own beside the engine (the desktop's entry for the game, say):
    # [[relative path, contents], ...].
    def extra_files(game)
      []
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
      _, status = Open3.capture2e(strip_tool, '-o', destination, source)
      FileUtils.cp(source, destination) unless status.success?
      File.chmod(0o755, destination)
    rescue SystemCallError
      FileUtils.cp(source, destination)
      File.chmod(0o755, destination)
    end

    def strip_tool
      'strip'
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
    # player's driver; the X libraries; the sound servers' client libraries, which the shipped
    # OpenAL Soft loads only where they are. What only these pull in comes with them and is not
    # shipped either.
    SYSTEM_LIBRARIES = [
      /\A(ld-linux.*|lib(c|m|dl|pthread|rt|resolv|util|anl|mvec|nsl|BrokenLocale|thread_db|nss_.*))\.so/,
      /\Alib(stdc\+\+|gcc_s)\.so/,
      /\Alib(z|tinfo|ffi)\.so/,
      /\Alib(GL|GLX|GLX_.*|GLdispatch|OpenGL|EGL|GLES.*|glapi|drm|gbm)\.so/,
      /\Alib(X|xcb|xshmfence)/,
      /\Alib(asound|pulse|jack|sndio|pipewire)/
    ].freeze

    # Libraries shipped from the player builds (tools/build-player-libs.sh) instead of the
    # system's: SDL 1.2 and OpenAL Soft linked against nothing a desktop may lack.
    PLAYER_LIBRARIES = %w[sdl openal].freeze

    def initialize(tool_dir)
      super
      @player_libs_list = ENV.fetch('NIMBREL_PLAYER_LIBS_LIST', $pack_player_libs_list.to_s)
    end

    def engine_source
      File.join(@tool_dir, 'nimbrel')
    end

    def engine_name(game_name)
      game_name
    end

    def libraries(engine, extensions)
      objects = [engine] + extensions
      located = locate(objects).merge(player_libraries)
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

    def self.mark_reader(path, member)
      ['tar', '-xzOf', path, member]
    end

    # A desktop entry beside the engine, which file managers show with the game's name and
    # start it by: it runs the engine beside itself, wherever the folder is. (An entry names
    # its icon by an absolute path or a theme's name, neither of which a folder the player may
    # move has: the icon stays the window's.)
    def extra_files(download)
      return [] unless download.title || download.icon
      name = download.title || File.basename(download.engine_file)
      entry = +"[Desktop Entry]\nType=Application\nName=#{name}\n"
      entry << %(Exec=sh -c 'cd "$(dirname "$1")" && exec ./"$2"' sh %k #{desktop_quote(download.engine_file)}\n)
      entry << "Terminal=false\nCategories=Game;\n"
      [["#{download.engine_file}.desktop", entry.b]]
    end

    private

    # An argument of Exec in a desktop entry: quoted, with its reserved characters escaped.
    def desktop_quote(word)
      %("#{word.gsub(/["`$\\]/) { |c| "\\\\#{c}" }.gsub('%', '%%')}")
    end

    public

    private

    # {soname => path} of the player builds' libraries.
    def player_libraries
      prefixes = File.file?(@player_libs_list) ? File.read(@player_libs_list).scan(/^(\w+)=(\S+)/).to_h : {}
      PLAYER_LIBRARIES.each_with_object({}) do |name, found|
        prefix = prefixes[name]
        unless prefix && File.file?(File.join(prefix, '.complete'))
          raise Error, "the player's #{name} is not built: run tools/build-player-libs.sh --list #{@player_libs_list}"
        end
        Dir.glob(File.join(prefix, 'lib', '*.so.*')).each do |path|
          next if File.symlink?(path)
          out, status = Open3.capture2e('readelf', '-d', '-W', path)
          soname = status.success? && out[/\(SONAME\)\s+Library soname: \[([^\]]+)\]/, 1]
          found[soname] = path if soname
        end
      end
    end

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

    def strip_tool
      "#{HOST}-strip"
    end

    # The executable's icon and its version's product name and description.
    def name_engine(path, name, png)
      WindowsIdentity.new(path).fill(name, png)
    end

    def archive(folder)
      path = archive_path(folder)
      out, status = Open3.capture2e('zip', '-q', '-r', '-X', path, File.basename(folder), chdir: File.dirname(folder))
      raise Error, "cannot write '#{path}': #{out.strip}" unless status.success?
      path
    end

    def self.mark_reader(path, member)
      ['unzip', '-p', path, member]
    end

    private

    # The DLLs an object imports, by their names in lower case (Windows ignores the case).
    def needed(object)
      out, status = Open3.capture2e("#{HOST}-objdump", '-p', object)
      raise Error, "cannot read the DLLs #{object} needs (objdump): #{out.strip}" unless status.success?
      out.scan(/^\s*DLL Name: (\S+)/).flatten.map(&:downcase)
    end
  end

  # The Windows engine's icon and version names, filled in in the copy a download ships. The
  # engine is built with placeholders of a fixed room (tools/windows-identity.rb): an icon image
  # of ICON_ROOM bytes and a version resource with long placeholder names, found through the
  # executable's resource table and overwritten in place.
  class WindowsIdentity
    ICON_ROOM = 65_536
    RT_ICON = 3
    RT_GROUP_ICON = 14
    RT_VERSION = 16

    def initialize(path)
      @path = path
      @bytes = File.binread(path)
      read_sections
    end

    # The name where the version's names are (every placeholder) and the PNG image as the
    # icon (when given); writes the executable back.
    def fill(name, png)
      fill_version(name)
      fill_icon(png) if png
      File.binwrite(@path, @bytes)
    end

    private

    def u16(at) = @bytes.byteslice(at, 2).unpack1('v')
    def u32(at) = @bytes.byteslice(at, 4).unpack1('V')

    def read_sections
      pe = u32(0x3c)
      raise Error, "'#{@path}' is not a Windows executable" unless @bytes.byteslice(pe, 4) == "PE\0\0"
      count = u16(pe + 6)
      optional = pe + 24
      raise Error, "'#{@path}' is not a 64-bit Windows executable" unless u16(optional) == 0x20b
      @resource_rva = u32(optional + 112 + 2 * 8)
      table = optional + u16(pe + 20)
      @sections = Array.new(count) do |i|
        at = table + 40 * i
        { rva: u32(at + 12), size: [u32(at + 8), u32(at + 16)].max, raw: u32(at + 20) }
      end
    end

    def offset(rva)
      section = @sections.find { |s| rva >= s[:rva] && rva < s[:rva] + s[:size] }
      raise Error, "'#{@path}' has no icon and version room (build it again: make windows)" unless section
      section[:raw] + rva - section[:rva]
    end

    # The file offset and the size field's offset of the first resource of +type+.
    def resource(type)
      raise Error, "'#{@path}' has no icon and version room (build it again: make windows)" if @resource_rva.zero?
      root = offset(@resource_rva)
      entry = lambda do |directory, id|
        named = u16(directory + 12)
        total = named + u16(directory + 14)
        found = (0...total).map { |i| directory + 16 + 8 * i }.find { |e| id.nil? || (u32(e) == id && i_id?(e)) }
        raise Error, "'#{@path}' has no resource of type #{type}" unless found
        u32(found + 4)
      end
      level2 = entry.(root, type)
      level3 = entry.(root + (level2 & 0x7fffffff), nil)
      data = entry.(root + (level3 & 0x7fffffff), nil)
      data_entry = root + data
      [offset(u32(data_entry)), data_entry + 4]
    end

    def i_id?(entry) = (u32(entry) & 0x80000000).zero?

    # The version resource made again around its fixed part, with the name as the product's
    # name and description; it takes no more room than the placeholders' did.
    def fill_version(name)
      at, size_field = resource(RT_VERSION)
      room = u32(size_field)
      fixed = @bytes.byteslice(at + 40, 52)
      raise Error, "'#{@path}' has no version room (build it again: make windows)" unless fixed.unpack1('V') == 0xFEEF04BD

      strings = %w[FileDescription ProductName].map { |key| version_block(key, utf16(name), 1, '', name.encode(Encoding::UTF_16LE).bytesize / 2 + 1) }
      table = version_block('040904B0', '', 1, strings)
      translation = version_block('Translation', [0x409, 1200].pack('v2'), 0, '', 4)
      children = [version_block('StringFileInfo', '', 1, [table]), version_block('VarFileInfo', '', 1, [translation])]
      blob = version_block('VS_VERSION_INFO', fixed, 0, children, 52)
      raise Error, "the game's name is too long for the Windows engine's version" if blob.bytesize > room

      @bytes[at, room] = blob.ljust(room, "\0")
      @bytes[size_field, 4] = [blob.bytesize].pack('V')
    end

    def utf16(text) = (text + "\0").encode(Encoding::UTF_16LE).b
    def pad(bytes) = bytes + "\0".b * (-bytes.bytesize % 4)

    # One block of a version resource: its length, its value's length, its type (1 for text),
    # its key, its value and its children, each starting on a 32-bit boundary.
    def version_block(key, value, type, children, value_length = 0)
      body = pad("\0\0\0\0\0\0".b + utf16(key)) + value.b
      children = Array(children)
      body = pad(body) + children.each_with_index.map { |c, i| i < children.size - 1 ? pad(c) : c }.join unless children.empty?
      body[0, 6] = [body.bytesize, value_length, type].pack('v3')
      body
    end

    def fill_icon(png)
      width, height = png.byteslice(16, 8).unpack('NN')
      raise Error, "the icon is #{png.bytesize} bytes; the Windows engine takes at most #{ICON_ROOM}" if png.bytesize > ICON_ROOM
      image, image_size = resource(RT_ICON)
      raise Error, "'#{@path}' has no icon room of #{ICON_ROOM} bytes" unless u32(image_size) == ICON_ROOM
      @bytes[image, ICON_ROOM] = png.b.ljust(ICON_ROOM, "\0")
      @bytes[image_size, 4] = [png.bytesize].pack('V')
      group, = resource(RT_GROUP_ICON)
      # The group's one entry: width and height (0 for 256), ..., the image's size.
      @bytes[group + 6, 2] = [width >= 256 ? 0 : width, height >= 256 ? 0 : height].pack('CC')
      @bytes[group + 6 + 8, 4] = [png.bytesize].pack('V')
    end
  end

  TARGETS = { 'linux' => LinuxTarget, 'windows' => WindowsTarget }.freeze

  # What every kind of download does around its own contents: OUT and its archive replace
  # only an earlier download the packer made; the game folder is walked once (GameFolder); the
  # download is built in a fresh hidden folder beside OUT and moved into place when complete,
  # so that a failure leaves nothing behind and never half replaces an earlier one; and the
  # packer lists what went in and what was left out.
  class Packing
    attr_reader :carrier_path, :game

    def abandon
      FileUtils.rm_rf(@staging_root) if @staging_root
    end

    # What went in from the game folder and what was left out, one line each; +scripts+ are the
    # carrier's (the kit's included).
    def report(scripts)
      lines = scripts.map { |relative| "  script  #{relative}" }
      lines += @game.data.map { |relative| "  file    #{relative}" }
      lines + @game.left_out.map { |relative, why| "  left out #{relative} (#{why})" }
    end

    private

    # Checks OUT and its archive, walks the game folder and makes the staging folder, whose
    # copy of OUT is @folder.
    def begin_packing(game_dir, out, archive_out)
      @game_dir = game_dir
      @out = out
      @archive_out = archive_out
      check_output
      # (The working folder made next is hidden, and so never part of the game.)
      @game = GameFolder.new(@game_dir, skipped: [@out, @archive_out])
      @staging_root = Dir.mktmpdir(".#{File.basename(@out)}-", File.dirname(@out))
      @folder = File.join(@staging_root, File.basename(@out))
      FileUtils.mkdir_p(@folder)
    end

    # Whether the archive file at +path+ is one this kind of download may replace.
    def made_archive?(path)
      raise NotImplementedError
    end

    # OUT and its archive may be new, or an earlier download's that the packer made (it carries
    # the mark); anything else that exists there is left alone. The game folder may hold OUT
    # (it is left out of the download), but not lie inside it.
    def check_output
      parent = File.dirname(@out)
      raise Error, "cannot write '#{@out}': no folder '#{parent}'" unless File.directory?(parent)
      raise Error, "the download would be inside itself: '#{@out}' is the game folder" if same_place?(@out, @game_dir)
      if File.exist?(@out) || File.symlink?(@out)
        unless NimbrelPack.download_folder?(@out)
          raise Error, "'#{@out}' exists and is not a download made by nimbrel-pack; choose another -o"
        end
        if inside?(@game_dir, @out)
          raise Error, "the game folder '#{@game_dir}' is inside the download '#{@out}'; choose another -o"
        end
      end
      return unless File.exist?(@archive_out) || File.symlink?(@archive_out)
      return if !File.symlink?(@archive_out) && made_archive?(@archive_out)

      raise Error, "'#{@archive_out}' exists and is not a download's archive made by nimbrel-pack; choose another -o"
    end

    def real(path)
      File.realpath(path)
    rescue SystemCallError
      File.expand_path(path)
    end

    def same_place?(a, b)
      real(a) == real(b)
    end

    def inside?(path, folder)
      real(path).start_with?(real(folder) + '/')
    end

    # Puts +source+ at +destination+; an earlier download there (checked to be one) moves into
    # the staging folder first and goes with it.
    def replace(destination, source)
      if File.exist?(destination) || File.symlink?(destination)
        File.rename(destination, File.join(@staging_root, "earlier-#{File.basename(destination)}"))
      end
      File.rename(source, destination)
    end
  end

  # One desktop download in the making.
  class Download < Packing
    # The download's icon, as the engine and the desktop entry find it.
    ICON = 'lib/nimbrel-icon.png'
    PNG_SIGNATURE = "\x89PNG\r\n\x1a\n".b

    attr_reader :title, :engine_file, :icon

    def initialize(target_name, game_dir, out, tool_dir, name: nil, icon: nil)
      @target = TARGETS.fetch(target_name).new(tool_dir)
      @game_dir = File.expand_path(game_dir)
      @name = File.basename(@game_dir)
      @engine_file = @target.engine_name(@name)
      @title = check_title(name)
      @icon_source = icon && check_icon(icon)
      @icon = icon && ICON
      out = File.expand_path(out.empty? ? "#{@name}-#{target_name}" : out)
      begin_packing(@game_dir, out, @target.archive_path(out))
      @carrier_path = File.join(@folder, 'main_logo.png')
    end

    # Everything but the scripts' carrier, which the packer writes to carrier_path first.
    # Returns the folder's and the archive's paths.
    def finish
      copy_game_files
      make_script_folders
      engine = @target.engine_source
      raise Error, "the engine '#{engine}' was not found (build it first)" unless File.file?(engine)
      place(@engine_file) { |to| @target.copy_engine(engine, to) }
      @target.name_engine(File.join(@folder, @engine_file), @title || @name, @icon_source && File.binread(@icon_source))
      place(ICON) { |to| FileUtils.cp(@icon_source, to) } if @icon_source
      extensions = copy_ruby_library
      @target.libraries(engine, extensions).each do |source, relative|
        place(relative) { |to| @target.copy_library(source, to) }
      end
      @target.extra_files(self).each { |relative, contents| place(relative) { |to| File.binwrite(to, contents) } }
      # The mark goes in last: only a complete download carries it. What the engine shows of
      # the game follows its first line.
      record = MARK_TEXT.dup
      record << "name=#{@title}\n".b if @title
      record << "icon=#{ICON}\n".b if @icon
      place(MARK) { |to| File.binwrite(to, record) }
      archive = @target.archive(@folder)
      replace(@out, @folder)
      replace(@archive_out, archive)
      abandon
      [@out, @archive_out]
    end

    private

    # The name players know the game by: one line of readable text.
    def check_title(name)
      return nil if name.nil?
      text = name.dup.force_encoding(Encoding::UTF_8)
      unless text.valid_encoding? && !text.strip.empty? && text.size <= 100 && !text.match?(/[[:cntrl:]]/)
        raise Error, "the game's name #{name.inspect} must be one line of 1 to 100 characters"
      end
      text
    end

    # A PNG image (the engine decodes it when the game starts).
    def check_icon(path)
      header = File.binread(path, 24)
      raise Error, "the icon '#{path}' is not a PNG image" unless header&.start_with?(PNG_SIGNATURE)
      width, height = header.byteslice(16, 8).unpack('NN')
      unless width && height && width.between?(1, 1024) && height.between?(1, 1024)
        raise Error, "the icon '#{path}' is #{width}x#{height}; it must be at most 1024x1024"
      end
      File.expand_path(path)
    rescue SystemCallError => e
      raise Error, "cannot read the icon '#{path}': #{e.message}"
    end

    def made_archive?(path)
      @target.class.made_archive?(path)
    end

    # The game's data files: what GameFolder found beside the scripts.
    def copy_game_files
      @game.data.each do |relative|
        place(relative) { |to| FileUtils.cp(File.join(@game_dir, relative), to) }
      end
    end

    # The folders that hold the scripts in the game folder, empty: paths that go through them
    # (File.join(__dir__, '../data/level.txt')) reach the same files as in development.
    def make_script_folders
      @game.scripts.map { |relative| File.dirname(relative) }.uniq.each do |folder|
        FileUtils.mkdir_p(File.join(@folder, folder)) unless folder == '.'
      end
    end

    # Copies Ruby's library; returns the compiled extensions shipped, whose libraries go too.
    def copy_ruby_library
      extensions = []
      @target.ruby_library.each do |source, folder|
        Dir.glob('**/*', base: source).sort.each do |relative|
          path = File.join(source, relative)
          next if !File.file?(path) || @target.ruby_part_left_out?(relative)
          compiled = relative.end_with?('.so', '.dll')
          place(File.join(folder, relative)) do |to|
            compiled ? @target.copy_library(path, to) : FileUtils.cp(path, to)
          end
          extensions << path if compiled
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
  end
end
