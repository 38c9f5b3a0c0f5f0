# A game for the browser, made by `nimbrel-pack --web GAME_DIR -o OUT`: the folder OUT, fit for
# any static web host, and OUT.zip with the same files at its top (what game portals take). OUT
# holds the page (index.html), the browser engine as `make web` built it (nimbrel.js,
# nimbrel.wasm) and the game's files in one data file (game.data, the files one after another)
# with its table (game.json: each file's path and where its bytes start and end). The page
# unpacks them into the engine's folder, /game, as a download's folder is laid out: the scripts
# (main_logo.png), the data files, and the part of Ruby's library the scripts load.
# Built into nimbrel-pack; runs in its interpreter after pack_download.rb.
require 'fileutils'
require 'json'
require 'open3'

module NimbrelPack
  class WebDownload < Packing
    # What the page loads, beside it.
    ENGINE_FILES = %w[nimbrel.js nimbrel.wasm].freeze
    PAGE = 'index.html'
    DATA = 'game.data'
    TABLE = 'game.json'
    ARCHIVE_SUFFIX = '.zip'
    # Where the page puts the game, and the engine's name there (src/base/platform_web.cpp).
    GAME_ROOT = '/game'
    ENGINE_NAME = 'nimbrel'
    # require and require_relative with a literal name: what the packer follows.
    REQUIRE = /^\s*(require|require_relative|load)\s*\(?\s*(['"])([^'"#]+)\2/

    # Whether +folder+ is a web download the packer made: its data holds the mark where the
    # engine looks for it.
    def self.made_folder?(folder)
      table = File.join(folder, TABLE)
      data = File.join(folder, DATA)
      return false if [table, data].any? { |path| File.symlink?(path) || !File.file?(path) }
      marked?(File.binread(table)) { |start, length| File.binread(data, length, start) }
    end

    # Whether the zip file at +path+ is a web download's archive the packer made.
    def self.made_archive?(path)
      read = lambda do |member|
        out, status = Open3.capture2('unzip', '-p', path, member, err: File::NULL, binmode: true)
        status.success? ? out : nil
      end
      table = read.(TABLE) or return false
      marked?(table) { |start, length| read.(DATA)&.byteslice(start, length) }
    rescue SystemCallError
      false
    end

    # Whether the table's entry for the mark leads to the mark's text in the data the block reads.
    def self.marked?(table_text)
      entry = JSON.parse(table_text)['files']&.find { |f| f['filename'] == "#{GAME_ROOT}/#{MARK}" }
      return false unless entry && entry['start'].is_a?(Integer) && entry['end'].is_a?(Integer)
      return false if entry['start'].negative? || entry['end'] - entry['start'] < MARK_TEXT.bytesize

      yield(entry['start'], MARK_TEXT.bytesize) == MARK_TEXT
    rescue JSON::ParserError, TypeError, NoMethodError, SystemCallError
      false
    end

    def initialize(game_dir, out, web_build, kit_dir = nil)
      @web_build = web_build
      @kit_dir = kit_dir
      game_dir = File.expand_path(game_dir)
      @name = File.basename(game_dir)
      out = File.expand_path(out.empty? ? "#{@name}-web" : out)
      begin_packing(game_dir, out, out + ARCHIVE_SUFFIX)
      @carrier_path = File.join(@staging_root, 'main_logo.png')
    end

    # Everything but the scripts' carrier, which the packer writes to carrier_path first.
    # Returns the folder's and the archive's paths.
    def finish
      ENGINE_FILES.each do |file|
        source = File.join(@web_build, file)
        raise Error, "the browser engine '#{source}' was not found (run make web first)" unless File.file?(source)
        FileUtils.cp(source, File.join(@folder, file))
      end
      write_page
      files = { 'main_logo.png' => @carrier_path, ENGINE_NAME => nil }
      # The packer's mark, by which the engine knows a download (src/base/shipped_layout.h).
      mark = File.join(@staging_root, File.basename(MARK))
      File.binwrite(mark, MARK_TEXT)
      add(files, MARK, mark)
      game_files.each { |relative, path| add(files, relative, path) }
      ruby_library.each { |relative, path| add(files, "#{RUBY_DIR}/#{relative}", path) }
      write_data(files)
      zip = make_zip
      replace(@out, @folder)
      replace(@archive_out, zip)
      abandon
      [@out, @archive_out]
    end

    private

    def made_archive?(path)
      NimbrelPack.download_archive?(path)
    end

    def add(files, relative, path)
      raise Error, "the game's file '#{relative}' is where the download keeps the engine's own" if files.key?(relative)
      files[relative] = path
    end

    # The game's data files: what GameFolder found beside the scripts (which travel in
    # main_logo.png).
    def game_files
      @game.data.map { |relative| [relative, File.join(@game_dir, relative)] }
    end

    # The files of Ruby's library the game loads, as [[path in lib/ruby, source], ...]: what the
    # engine's start scripts (and init.rb) require, directly or through the game's and the
    # kit's scripts they require, and what those files of the library require in turn. A name
    # a script builds at run time cannot be seen: such a game requires it once by its name.
    def ruby_library
      library = File.join(@web_build, 'ruby-lib')
      pending = ENTRY_SCRIPTS.map { |name| File.join(@game_dir, name) }.select { |path| File.file?(path) }
      seen = {}
      found = {}
      until pending.empty?
        file = pending.shift
        next if seen[file]
        seen[file] = true
        requires_of(file).each do |kind, name|
          path = resolve(kind, name, file, library) or next
          if path.start_with?(library + '/')
            relative = path.delete_prefix(library + '/')
            next if Target::RUBY_LEFT_OUT.include?(relative.split('/').first.delete_suffix('.rb'))
            found[relative] = path
          end
          pending << path
        end
      end
      found.sort
    end

    # The scripts the engine starts a game with.
    ENTRY_SCRIPTS = %w[init.rb ruby/load.rb ruby/execute.rb].freeze

    # The file a require names, looked up as the packed game looks it up: the kit, then the
    # game's own scripts, then Ruby's library; nil when none has it (an extension linked into
    # the engine, or a file the game does not ship).
    def resolve(kind, name, from, library)
      name = name.end_with?('.rb') ? name : "#{name}.rb"
      candidates =
        if kind == 'require_relative'
          [File.expand_path(name, File.dirname(from))]
        else
          list = [File.expand_path(name, @game_dir), File.join(library, name)]
          list.unshift(File.join(@kit_dir, name)) if @kit_dir && name.match?(%r{\Animbrel(/|\.rb\z)})
          list
        end
      roots = [@game_dir, library, @kit_dir].compact.map { |root| root + '/' }
      candidates.find { |path| roots.any? { |root| path.start_with?(root) } && File.file?(path) }
    end

    def requires_of(file)
      File.binread(file).scan(REQUIRE).map { |kind, _, name| [kind, name] }
    end

    # The page, named after the game.
    def write_page
      page = File.binread(File.join(@web_build, PAGE)).force_encoding(Encoding::UTF_8)
      title = @name.dup.force_encoding(Encoding::UTF_8).scrub.encode(xml: :text)
      File.binwrite(File.join(@folder, PAGE), page.sub(%r{<title>[^<]*</title>}) { "<title>#{title}</title>" })
    end

    # game.data and game.json, in emscripten's file_packager layout: the bytes one after another
    # and a table of {"filename", "start", "end"}. The folders are listed too, so that an empty
    # one exists: lib/ruby for a game that loads none of Ruby's library, and the folders of the
    # scripts, through which paths such as File.join(__dir__, '../data/level.txt') go.
    def write_data(files)
      table = { 'title' => @name.dup.force_encoding(Encoding::UTF_8).scrub, 'files' => [], 'dirs' => [] }
      dirs = [GAME_ROOT, "#{GAME_ROOT}/#{RUBY_DIR}"]
      @game.scripts.each do |relative|
        parent = File.dirname(relative)
        dirs << "#{GAME_ROOT}/#{parent}" unless parent == '.'
      end
      File.open(File.join(@folder, DATA), 'wb') do |data|
        files.sort.each do |relative, path|
          start = data.pos
          data.write(File.binread(path)) if path
          table['files'] << { 'filename' => "#{GAME_ROOT}/#{relative}", 'start' => start, 'end' => data.pos }
          parent = File.dirname(relative)
          dirs << "#{GAME_ROOT}/#{parent}" unless parent == '.'
        end
        table['remote_package_size'] = data.pos
      end
      table['dirs'] = dirs.uniq.sort
      File.write(File.join(@folder, TABLE), JSON.generate(table))
    end

    def make_zip
      path = File.join(@staging_root, File.basename(@archive_out))
      entries = Dir.children(@folder).sort
      out, status = Open3.capture2e('zip', '-q', '-r', '-X', path, *entries, chdir: @folder)
      raise Error, "cannot write '#{@archive_out}': #{out.strip}" unless status.success?
      path
    rescue Errno::ENOENT
      raise Error, "cannot write '#{@archive_out}': the zip program is missing"
    end
  end
end
