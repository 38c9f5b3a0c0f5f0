# The hostile calls of tests/hostile/hostile.rb (GL, GLU, AL, ALC, NB and the kit, with hostile
# values, in random order) in the page: only interpreter exceptions come back, the page never
# ends with a JavaScript error or a trap, and the game reaches its end. A fixed seed and a fixed
# number of calls, as the native run's short form: the same calls on a fast machine and on a
# loaded one (about 20 s of them here), with a time limit only a far slower machine reaches.
# The limit is checked between calls: with another seed (NIMBREL_HOSTILE_SEED) one call can
# outlast it, as a CallList whose lists call lists until the browser GL layer's limit of 65,536
# lists a call, each drawing: in software WebGL that one call takes minutes.
require 'web_harness'
require 'music_helpers'

class WebHostileCallsTest < Minitest::Test
  LIBRARY = File.join(Harness::SOURCE_DIR, 'tests', 'hostile', 'hostile.rb')
  DEJAVU = '/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf'
  # Arrays nested as deep as in the native run (test_deep_arrays_answer_or_raise below).
  DEPTH = '10000'

  # The pieces the library plays (Hostile#ogg_files), and no others: the fixtures' folder is
  # shared with other tests, which may leave files of their own there.
  MUSIC = %w[short truncated holed empty notvorbis].freeze

  # The library reads the font from where Debian keeps it: the page's file system gets it there.
  EXECUTE = <<~'RUBY'
    require 'fileutils'
    FileUtils.mkdir_p(File.dirname(ENV.fetch('NIMBREL_HOSTILE_FONT')))
    FileUtils.cp('hostile/DejaVuSans.ttf', ENV.fetch('NIMBREL_HOSTILE_FONT'))
    require_relative '../hostile/hostile'
    made, exceptions = Hostile.run(seed: Integer(ENV.fetch('NIMBREL_HOSTILE_SEED')),
                                   calls: Integer(ENV.fetch('NIMBREL_HOSTILE_CALLS')),
                                   seconds: Float(ENV.fetch('NIMBREL_HOSTILE_SECONDS')),
                                   trace: ENV['NIMBREL_HOSTILE_TRACE'] && $stdout)
    puts "hostile calls: #{made}"
    puts "calls before SDL ended: #{Hostile.calls_before_exit || made}"
    exceptions.sort_by { |_, count| -count }.each { |klass, count| puts "  #{klass}: #{count}" }
    NB.exit
  RUBY

  def test_hostile_calls_in_the_page
    files = { 'hostile/hostile.rb' => File.read(LIBRARY), 'hostile/DejaVuSans.ttf' => File.binread(DEJAVU) }
    Dir[File.join(ENV.fetch('NIMBREL_TESTDATA'), 'png', '**', '*.png')].each do |path|
      files["testdata/#{path.delete_prefix("#{ENV.fetch('NIMBREL_TESTDATA')}/")}"] = File.binread(path)
    end
    MUSIC.each { |name| files["music/#{name}.ogg"] = File.binread(MusicHelpers.fixture("#{name}.ogg")) }
    seed = ENV.fetch('NIMBREL_HOSTILE_SEED', '1')
    seconds = ENV.fetch('NIMBREL_WEB_HOSTILE_SECONDS', '90')
    env = { 'NIMBREL_HOSTILE_SEED' => seed, 'NIMBREL_HOSTILE_CALLS' => ENV.fetch('NIMBREL_WEB_HOSTILE_CALLS', '12000'),
            'NIMBREL_HOSTILE_SECONDS' => seconds, 'NIMBREL_HOSTILE_EXIT_STRETCH' => '0.1',
            'NIMBREL_HOSTILE_FONT' => DEJAVU, 'NIMBREL_TESTDATA' => '/game/testdata',
            'NIMBREL_HOSTILE_MUSIC_DIR' => '/game/music', 'NIMBREL_HOSTILE_DEPTH' => DEPTH }
    env['NIMBREL_HOSTILE_TRACE'] = '1' if ENV['NIMBREL_HOSTILE_TRACE']
    folder = WebHarness.packed_game(Harness.game(EXECUTE, files: files))
    result = WebHarness.play(folder, 'env' => env, 'timeout' => Float(ENV.fetch('NIMBREL_WEB_HOSTILE_TIMEOUT', Float(seconds) + 90)) * 1000,
                                     'steps' => WebHarness.start_and_finish)
    page = result['page'] || {}
    described = "seed #{seed}: #{WebHarness.describe(result)}"
    assert_nil result['failed'], described
    assert_empty result['pageErrors'], described
    assert_equal 'ended', page['state'], described
    assert_equal 0, page['status'], described
    assert(page['output'].any? { |line| line =~ /\Ahostile calls: \d+\z/ }, described)
    puts "seed #{seed}, in the page: #{page['output'].grep(/\A(hostile calls|calls before SDL ended):/).join(', ')}"
  end

  # The interpreter's C recursion over a nested Array (a C call or more a level) answers, or
  # raises SystemStackError before the browser's own stack runs out (which ends the page), also
  # when the game is deep in blocks already. Each row: name, what it does, whether its answer
  # is right.
  DEEP_ARRAYS = <<~'RUBY'
    def within(levels, &block) = levels.zero? ? block.call : [levels].map { within(levels - 1, &block) }.first
    NB.open_screen(64, 64)
    [1_000, 10_000].each do |depth|
      a, b = 2.times.map { (1..depth).reduce(1) { |inner, _| [inner] } }
      marshalled = "\x04\x08".b + "[\x06".b * depth + "i\x06".b
      [['hash', -> { a.hash }, ->(r) { r == b.hash }],
       ['inspect', -> { a.inspect }, ->(r) { r == "#{'[' * depth}1#{']' * depth}" }],
       ['to_s', -> { a.to_s }, ->(r) { r == "#{'[' * depth}1#{']' * depth}" }],
       ['==', -> { a == b }, ->(r) { r == true }],
       ['eql?', -> { a.eql?(b) }, ->(r) { r == true }],
       ['<=>', -> { a <=> b }, ->(r) { r == 0 }],
       ['flatten', -> { a.flatten }, ->(r) { r == [1] }],
       ['join', -> { a.join(',') }, ->(r) { r == '1' }],
       ['a Hash key', -> { { a => :found }[b] }, ->(r) { r == :found }],
       ['Marshal.dump', -> { Marshal.dump(a) }, ->(r) { r == marshalled }],
       ['Marshal.load', -> { Marshal.load(marshalled) }, ->(r) { r.flatten == [1] }],
       ['inspect within 150 blocks', -> { within(150) { a.inspect } }, ->(r) { r.size == 2 * depth + 1 }]
      ].each do |name, operation, right|
        answer = operation.call
        puts "#{depth} #{name}: #{right.call(answer) ? 'answered' : 'answered wrong'}"
      rescue SystemStackError
        puts "#{depth} #{name}: SystemStackError"
      end
    end
    puts 'the game goes on'
    NB.exit
  RUBY

  def test_deep_arrays_answer_or_raise
    folder = WebHarness.packed_game(Harness.game(DEEP_ARRAYS))
    result = WebHarness.play(folder, 'steps' => WebHarness.start_and_finish)
    described = WebHarness.describe(result)
    assert_nil result['failed'], described
    assert_empty result['pageErrors'], described
    assert_equal 'ended', result.dig('page', 'state'), described
    assert_equal 0, result['page']['status'], described
    names = DEEP_ARRAYS.scan(/^ *\[?\['([^']+)'/).flatten
    answers = result['page']['output'].grep(/\A\d+ .+: /)
    assert_equal [1_000, 10_000].product(names).map { |row| row.join(' ') }, answers.map { |line| line[/\A[^:]+/] }, described
    answers.each { |line| assert_match(/: (answered|SystemStackError)\z/, line) }
    assert_includes result['page']['output'], 'the game goes on'
  end
end
