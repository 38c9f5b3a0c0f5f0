# Start-up: the engine against the bare interpreter, and archive mode against development mode.
require 'bench_support'

build = Bench.build_dir
nimbrel = File.join(build, 'nimbrel')
pack = File.join(build, 'nimbrel-pack')
runs = Integer(ENV.fetch('BENCH_RUNS', 15))

Dir.mktmpdir('nimbrel-bench-') do |root|
  # Engine start-up to the first line of "ruby/execute.rb" against `ruby -e` started the same
  # way (gems enabled) printing the same line.
  small = Bench.write_files(File.join(root, 'small'), 'ruby/load.rb' => Bench::LOAD_RB,
                                                              'ruby/execute.rb' => "puts 'ready'\n")
  engine, bare = Bench.compare(runs, -> { Bench.time_to_ready([nimbrel], chdir: small) },
                               -> { Bench.time_to_ready(['ruby', '-e', "puts 'ready'"]) })
  Bench.report('start-up: engine vs bare interpreter', engine, bare, '<= 1.5x')

  # 500 scripts, about 5 MB in all, each required by "ruby/execute.rb".
  scripts = {}
  500.times do |i|
    body = "module Bench#{i}\n  VALUE = #{i}\n  def self.value = VALUE\nend\n"
    scripts["lib/script_#{i}.rb"] = body + "# #{'x' * 100}\n" * 100
  end
  requires = 500.times.map { |i| "require 'lib/script_#{i}'\n" }.join
  game = Bench.write_files(File.join(root, 'game'),
                           scripts.merge('ruby/load.rb' => Bench::LOAD_RB, 'ruby/execute.rb' => requires + "puts 'ready'\n"))
  shipped = File.join(root, 'shipped')
  FileUtils.mkdir_p(shipped)
  system(pack, game, '-o', File.join(shipped, 'main_logo.png'), out: File::NULL, exception: true)
  archive, development = Bench.compare(runs, -> { Bench.time_to_ready([nimbrel], chdir: shipped) },
                                       -> { Bench.time_to_ready([nimbrel], chdir: game) })
  size = scripts.values.sum(&:bytesize)
  Bench.report("start-up: archive vs files (500 scripts, #{size / 1_000_000.0} MB)", archive, development, '<= 1.0x')
end
