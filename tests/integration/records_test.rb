# The record classes the scripts define may have more members than the engine fills (the rest
# stay nil) or fewer (an ArgumentError naming the class); no member count may crash the engine.
require 'json'
require 'music_helpers'
require 'window_driver'

class RecordsTest < Minitest::Test
  H = Harness
  D = WindowDriver

  CLASSES = { 'Image' => 4, 'SoundStruct' => 3, 'Event::KeyboardEvent' => 3,
              'Event::MouseMotionEvent' => 2, 'Event::MouseButtonEvent' => 3 }.freeze

  # ruby/load.rb with every record class given +change+ members more (or fewer) than filled.
  def load_rb(change)
    members = ->(count) { (1..count + change).map { |i| ":m#{i}" }.join(', ') }
    lines = CLASSES.map { |name, count| "NB::#{name} = Struct.new(#{members.(count)})" }
    "module NB; module Event; end; end\n#{lines.join("\n")}\n"
  end

  # Loads an image and a sound, then reports each kind of input record (or the error making
  # it raised), as JSON lines, until the test marks 'done'.
  EXECUTE = <<~'RUBY'
    require 'json'
    def report(kind)
      record = yield
      puts "RECORD #{JSON.generate([kind, record.class.name, record.to_a.map { |v| v.is_a?(String) ? v.bytesize : v }])}"
    rescue StandardError => e
      puts "RECORD #{JSON.generate([kind, e.class.name, e.message])}"
    end
    report('image') { NB::Image.load_png_rgb('picture.png') }
    report('sound') { NB.load_vorbis('sound.ogg') }
    NB.open_screen(64, 48)
    File.write('ready', '')
    deadline = Time.now + 30
    passes_after_input = 0
    while passes_after_input < 20 && Time.now < deadline
      passes_after_input += 1 if File.exist?('done')
      report('pump') { NB::Event.each { |record| report('event') { record } } }
      sleep 0.01
    end
  RUBY

  def run_records_game(change)
    files = { 'ruby/load.rb' => load_rb(change), 'ruby/execute.rb' => EXECUTE,
              'picture.png' => File.binread(File.join(H::TESTDATA, 'png/suite/basn2c08.png')),
              'sound.ogg' => File.binread(MusicHelpers.fixture('mono44.ogg')) }
    dir = H.make_dir(files)
    r = H.run_in(dir, env: D.env) do |pid|
      D.wait_for(dir, 'ready')
      window = D.window_of(pid)
      D.xdotool('mousemove', '--window', window, 5, 5)
      D.xdotool('mousemove', '--window', window, 6, 6, 'click', 1, 'key', 'a')
      D.mark(dir, 'done')
    end
    [r, r.stdout.lines.grep(/\ARECORD /).map { |line| JSON.parse(line.delete_prefix('RECORD ')) }]
  end

  def test_classes_with_more_members_get_nil_in_the_rest
    r, records = run_records_game(2)
    assert_equal 0, r.status, r.to_s
    made = {}
    records.each { |kind, name, values| made[name] ||= values unless kind == 'pump' }
    assert_equal [32 * 32 * 3, 32, 32, 0x1907, nil, nil], made.fetch('NB::Image')
    assert_equal [88_200 * 2, 44_100, 0x1101, nil, nil], made.fetch('NB::SoundStruct')
    assert_equal [true, 97, [], nil, nil], made.fetch('NB::Event::KeyboardEvent')
    assert_equal [nil, nil], made.fetch('NB::Event::MouseMotionEvent').last(2)
    assert_equal [true, 1, [6, 41], nil, nil], made.fetch('NB::Event::MouseButtonEvent')
  end

  def test_classes_with_fewer_members_are_refused_by_name
    r, records = run_records_game(-1)
    assert_equal 0, r.status, r.to_s
    errors = records.select { |_, name, _| name == 'ArgumentError' }.map(&:last).uniq.sort
    expected = CLASSES.map do |name, count|
      "NB::#{name} has #{count - 1} member#{count == 2 ? '' : 's'}, the engine fills #{count}"
    end
    assert_equal expected.sort, errors
    assert_empty records.select { |kind, _| kind == 'event' }
  end
end
