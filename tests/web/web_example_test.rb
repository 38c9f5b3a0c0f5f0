# The example game, Star Catcher, packed with nimbrel-pack --web and played in the browser: its
# demo prints what it prints on Linux and takes the same screenshot.
require 'web_harness'
require 'star_catcher_demo'

class WebExampleTest < Minitest::Test
  EXAMPLE = File.join(Harness::SOURCE_DIR, 'examples')

  def copy_of_example
    dir = Harness.make_dir
    FileUtils.cp_r(Dir.glob(File.join(EXAMPLE, '*')), dir)
    FileUtils.rm_f(File.join(dir, 'screenshot.png'))
    dir
  end

  # The lines both engines print, without the screen's own size (the browser's is its window).
  def comparable(lines)
    lines.reject { |line| line.start_with?('Detecting native resolution', 'Starting Nimbrel in') }
  end

  def test_demo_prints_the_same_lines_and_takes_the_same_screenshot
    linux_dir = copy_of_example
    linux = Harness.run_once(linux_dir, env: { 'NIMBREL_EXAMPLE_DEMO' => '1' }, timeout: 120)
    assert_equal 0, linux.status, linux.to_s

    folder, = WebHarness.pack(copy_of_example, name: 'star-catcher')
    table = JSON.parse(File.read(File.join(folder, 'game.json')))
    assert_empty table['files'].map { |f| f['filename'] }.grep(%r{\A/game/lib/ruby/}),
                 "Star Catcher loads none of Ruby's library"
    shot = File.join(Harness.make_dir, 'screenshot.png')
    result = WebHarness.play(folder, 'env' => { 'NIMBREL_EXAMPLE_DEMO' => '1' },
                                     'steps' => WebHarness.start_and_finish +
                                                [{ 'readFile' => '/game/screenshot.png', 'to' => shot }])
    assert_nil result['failed'], WebHarness.describe(result)
    assert_equal 'ended', result['page']['state'], WebHarness.describe(result)
    assert_equal comparable(linux.stdout.lines(chomp: true)), comparable(result['page']['output'])
    assert_match StarCatcherDemo::DEMO_OVER, result['page']['output'].join("\n")

    expected, = StarCatcherDemo.rgb(File.join(linux_dir, 'screenshot.png'))
    actual, = StarCatcherDemo.rgb(shot)
    assert_equal expected.bytesize, actual.bytesize
    differing = (0...expected.bytesize).count { |i| expected.getbyte(i) != actual.getbyte(i) }
    assert_operator differing, :<=, expected.bytesize / 100,
                    "#{differing} of #{expected.bytesize} bytes differ from the Linux screenshot"
  end
end
