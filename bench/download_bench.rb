# A player's download (nimbrel-pack --linux): its size, folder and compressed, for the example
# game and the README's shortest game, what takes the room, and its start-up to the first frame
# and exit against the engine in development.
require 'bench_support'
require 'open3'

build = Bench.build_dir
nimbrel = File.join(build, 'nimbrel')
pack = File.join(build, 'nimbrel-pack')
runs = Integer(ENV.fetch('BENCH_RUNS', 15))
source = File.expand_path('..', __dir__)

# The README's shortest game: its blocks headed "# hello/ruby/...".
def hello_files(readme)
  readme.scan(/```ruby\n# hello\/(\S+)\n(.*?)```/m).to_h
end

def folder_bytes(dir)
  Dir.glob('**/*', base: dir).sum { |f| File.file?(File.join(dir, f)) ? File.size(File.join(dir, f)) : 0 }
end

# Compressed bytes of some of a download's files, packed as the download's archive is.
def compressed_bytes(dir, files)
  return 0 if files.empty?
  out, status = Open3.capture2('tar', '-C', dir, '-cz', '-T', '-', stdin_data: files.join("\n"), binmode: true)
  raise 'tar failed' unless status.success?
  out.bytesize
end

def mb(bytes)
  format('%.2f MB', bytes / 1_000_000.0)
end

# Seconds from spawning +command+ until it ends, which must be with status 0.
def time_to_exit(command, chdir:)
  start = Process.clock_gettime(Process::CLOCK_MONOTONIC)
  pid = Process.spawn(Bench.env, *command, chdir: chdir, out: File::NULL, err: File::NULL)
  Process.wait(pid)
  raise "#{command.inspect} failed" unless $?.success?
  Process.clock_gettime(Process::CLOCK_MONOTONIC) - start
end

Dir.mktmpdir('nimbrel-bench-') do |root|
  hello = Bench.write_files(File.join(root, 'hello'), hello_files(File.read(File.join(source, 'README.md'))))
  games = { 'example game' => File.join(source, 'examples'), 'shortest game' => hello }
  downloads = games.to_h do |label, game|
    out = File.join(root, "#{File.basename(game)}-download")
    system(pack, '--linux', game, '-o', out, out: File::NULL, exception: true)
    [label, out]
  end

  downloads.each do |label, out|
    folder = folder_bytes(out)
    archive = File.size("#{out}.tar.gz")
    printf("%-58s %10s / %10s = %5.2fx (compressed / folder)\n", "download size: #{label}", mb(archive), mb(folder),
           archive.fdiv(folder))
  end

  # What takes the room in the shortest game's compressed download.
  out = downloads['shortest game']
  files = Dir.glob('**/*', base: out).select { |f| File.file?(File.join(out, f)) }
  parts = {
    'the engine' => files.select { |f| f == 'hello' },
    'libruby' => files.grep(%r{\Alib/libruby}),
    'SDL (video only)' => files.grep(%r{\Alib/libSDL}),
    'OpenAL Soft' => files.grep(%r{\Alib/libopenal}),
    'other libraries (GLU, PNG, Vorbis, FreeType, GMP, YAML...)' =>
      files.grep(%r{\Alib/[^/]+\z}).grep_v(%r{\Alib/lib(ruby|SDL|openal)}),
    "Ruby's library: scripts" => files.grep(%r{\Alib/ruby/}).grep_v(%r{\Alib/ruby/native/}),
    "Ruby's library: encodings" => files.grep(%r{\Alib/ruby/native/enc/}),
    "Ruby's library: other compiled parts" => files.grep(%r{\Alib/ruby/native/}).grep_v(%r{/enc/}),
    'the game (main_logo.png with the kit)' => files.grep_v(%r{\A(lib/|hello\z)})
  }
  whole = File.size("#{out}.tar.gz")
  parts.each do |part, members|
    bytes = compressed_bytes(out, members)
    printf("%-58s %10s / %10s = %5.2fx (share of the compressed download)\n", "  #{part}", mb(bytes), mb(whole),
           bytes.fdiv(whole))
  end

  # Start-up, one frame drawn and shown, and exit: the shortest game quitting after its first frame.
  quit_after_first_frame = <<~RUBY
    Hello.prepend(Module.new do
      def draw(alpha)
        super
        quit
      end
    end)
  RUBY
  game = Bench.write_files(File.join(root, 'first-frame'),
                           'ruby/load.rb' => File.read(File.join(hello, 'ruby/load.rb')),
                           'ruby/execute.rb' => File.read(File.join(hello, 'ruby/execute.rb'))
                                                    .sub(/^Hello\.new/) { quit_after_first_frame + 'Hello.new' })
  shipped = File.join(root, 'first-frame-download')
  system(pack, '--linux', game, '-o', shipped, out: File::NULL, exception: true)
  download, development = Bench.compare(runs, -> { time_to_exit([File.join(shipped, 'first-frame')], chdir: root) },
                                        -> { time_to_exit([nimbrel], chdir: game) })
  Bench.report('start-up to first frame and exit: download vs development', download, development, '<= 1.1x')
end
