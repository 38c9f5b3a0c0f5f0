# The kit's key names, colours and held-input state: plain Ruby, checked without the engine
# (records reaching a game's hooks and real key presses are in kit_game_test.rb).
require 'harness'

$LOAD_PATH.unshift(File.join(Harness::SOURCE_DIR, 'lib'))
require 'nimbrel/records'
require 'nimbrel/keys'
require 'nimbrel/color'
require 'nimbrel/input'

class KitInputTest < Minitest::Test
  Keys = Nimbrel::Keys
  KeyboardEvent = NB::Event::KeyboardEvent
  MouseMotionEvent = NB::Event::MouseMotionEvent
  MouseButtonEvent = NB::Event::MouseButtonEvent

  # Every key SDL 1.2 names has the same code in the kit, under its SDL name in lower case
  # (digits as :digit0 ..), and a constant; every kit name is an SDL key.
  def test_key_names_match_sdl
    header = File.read('/usr/include/SDL/SDL_keysym.h')
    sdl = header.scan(/SDLK_(\w+)\s*=\s*(\d+)/).to_h { |name, code| [name, code.to_i] }
    sdl.delete_if { |name, _| %w[UNKNOWN FIRST LAST].include?(name) }
    expected = sdl.to_h { |name, code| [(name =~ /\A\d\z/ ? "digit#{name}" : name.downcase).to_sym, code] }
    assert_equal expected.sort, Keys::CODES.sort
    assert_equal 276, Keys::LEFT
    assert_equal 48, Keys::DIGIT0
    assert_equal :kp_enter, Keys.name(271)
    assert_equal 13, Keys.code(:enter)
    assert_equal 97, Keys.code(97)
    assert_nil Keys.name(1000)
    error = assert_raises(ArgumentError) { Keys.code(:no_such_key) }
    assert_match(/no key named :no_such_key/, error.message)
    assert_raises(ArgumentError) { Nimbrel::Buttons.code(:thumb) }
  end

  def test_colours_pack_as_rgba_bytes
    [
      [[1, 0, 0], false, [255, 0, 0, 255]],
      [[1, 0.5, 0, 0.5], false, [255, 128, 0, 128]],
      [[1, 0.5, 0, 0.5], true, [128, 64, 0, 128]],
      [[0, 1, 0.5, 1], true, [0, 255, 128, 255]],
      [[1 - 0.1 * 10, 0.1 * 3 / 0.3, 1.0019, 1.0], false, [0, 255, 255, 255]], # arithmetic's slack, clamped
      [[1.3, -0.2, 0.5, 1.5], false, [255, 0, 128, 255]],                      # a fade past its end, clamped
      [[2, -1, 0, -0.5], true, [0, 0, 0, 0]]
    ].each do |color, premultiplied, bytes|
      assert_equal bytes, [Nimbrel::Color.pack(color, premultiplied)].pack('V').bytes, color.inspect
    end
    [[1, 0], [1, 0, 0, 0, 0], 'red', nil, [1, nil, 0]].each do |bad|
      error = assert_raises(ArgumentError, bad.inspect) { Nimbrel::Color.pack(bad, true) }
      assert_equal "a colour is [red, green, blue] or [red, green, blue, alpha], not #{bad.inspect}", error.message
    end
    [[255, 128, 0], [0, 0, 2.01], [0, 0, 0, -1.5], [Float::NAN, 0, 0], [0, Float::INFINITY, 0]].each do |bad|
      error = assert_raises(ArgumentError, bad.inspect) { Nimbrel::Color.pack(bad, true) }
      assert_equal "colour channels are numbers from 0 to 1, not #{bad.inspect}", error.message
    end
  end

  # One update step sees each press and release once; held state lasts until the release.
  def test_held_pressed_and_released_keys
    input = Nimbrel::Input.new
    input.handle(KeyboardEvent.new(true, Keys::LEFT, []))
    input.handle(KeyboardEvent.new(true, Keys::A, [:LSHIFT, :SHIFT]))
    assert input.key_down?(:left)
    assert input.key_down?(Keys::LEFT)
    assert input.key_pressed?(:a)
    assert_equal %i[left a], input.keys_down
    input.next_step
    refute input.key_pressed?(:left)
    assert input.key_down?(:left)
    # Key repeat sends presses without releases: still held, not pressed again.
    input.handle(KeyboardEvent.new(true, Keys::LEFT, []))
    refute input.key_pressed?(:left)
    input.handle(KeyboardEvent.new(false, Keys::LEFT, []))
    refute input.key_down?(:left)
    assert input.key_released?(:left)
    input.next_step
    refute input.key_released?(:left)
    # A key pressed and released between two steps was still pressed once.
    input.handle(KeyboardEvent.new(true, Keys::SPACE, []))
    input.handle(KeyboardEvent.new(false, Keys::SPACE, []))
    assert input.key_pressed?(:space)
    refute input.key_down?(:space)
    assert_raises(ArgumentError) { input.key_down?(:nope) }
  end

  def test_keys_without_names_and_wheel_buttons_are_held_state_too
    input = Nimbrel::Input.new
    input.handle(KeyboardEvent.new(true, 1000, []))
    assert_equal [1000], input.keys_down
    assert input.key_pressed?(1000)
    input.handle(MouseButtonEvent.new(true, 4, [0, 0]))
    assert input.mouse_clicked?(:wheel_up)
    assert input.mouse_down?(Nimbrel::Buttons::WHEEL_UP)
    input.handle(MouseButtonEvent.new(false, 4, [0, 0]))
    refute input.mouse_down?(:wheel_up)
    input.handle(KeyboardEvent.new(false, 1000, []))
    assert_empty input.keys_down
    assert input.key_released?(1000)
  end

  def test_mouse_buttons_and_position
    input = Nimbrel::Input.new
    input.handle(MouseMotionEvent.new([10, 20], [1, -1]))
    assert_equal [10, 20], input.mouse_position
    input.handle(MouseButtonEvent.new(true, 3, [30, 40]))
    assert_equal [30, 40], input.mouse_position
    assert input.mouse_down?(:right)
    assert input.mouse_clicked?(3)
    refute input.mouse_down?
    input.next_step
    refute input.mouse_clicked?(:right)
    # Two buttons held; releasing one leaves the other held, and a click pressed and released
    # between two steps still counts as a click.
    input.handle(MouseButtonEvent.new(true, 1, [31, 41]))
    input.handle(MouseButtonEvent.new(false, 1, [31, 41]))
    refute input.mouse_down?(:left)
    assert input.mouse_clicked?(:left)
    assert input.mouse_down?(:right)
    input.handle(MouseButtonEvent.new(false, 3, [31, 41]))
    refute input.mouse_down?(:right)
    assert_equal [31, 41], input.mouse_position
    input.handle(KeyboardEvent.new(true, Keys::B, []))
    input.reset
    assert_empty input.keys_down
  end
end
