# Real key and mouse events in the browser give the records the Linux engine gives: SDL 1.2's
# key numbers (arrows, function keys, modifiers, keypad, letters), its modifier names, mouse
# buttons and positions with the origin at the bottom left.
require 'web_harness'

class WebInputTest < Minitest::Test
  GAME = <<~'RUBY'
    NB.open_screen(320, 240)
    puts 'ready'
    loop do
      NB::Event.each do |e|
        case e
        when NB::Event::KeyboardEvent
          puts "key #{e.pressed} #{e.key} #{e.modifiers.join(',')}"
          NB.exit || exit if e.key == 27 && !e.pressed
        when NB::Event::MouseButtonEvent then puts "button #{e.pressed} #{e.button} #{e.position.join(',')}"
        when NB::Event::MouseMotionEvent then puts "motion #{e.position.join(',')}"
        end
      end
      NB.swap_buffers
    end
  RUBY

  # The keys' DOM codes (tests/web/chromium.js types them) and SDL 1.2's numbers for them (SDL_keysym.h).
  KEYS = {
    'ArrowUp' => 273, 'ArrowDown' => 274, 'ArrowRight' => 275, 'ArrowLeft' => 276,
    'Insert' => 277, 'Home' => 278, 'End' => 279, 'PageUp' => 280, 'PageDown' => 281,
    'F1' => 282, 'F5' => 286, 'F12' => 293,
    'Numpad0' => 256, 'Numpad5' => 261, 'Numpad9' => 265, 'NumpadDecimal' => 266, 'NumpadDivide' => 267,
    'NumpadMultiply' => 268, 'NumpadSubtract' => 269, 'NumpadAdd' => 270, 'NumpadEnter' => 271,
    'KeyA' => 97, 'KeyZ' => 122, 'Digit1' => 49, 'Space' => 32, 'Enter' => 13, 'Tab' => 9,
    'Backspace' => 8, 'Delete' => 127, 'Semicolon' => 59, 'Equal' => 61, 'Minus' => 45, 'Comma' => 44
  }.freeze

  def play(steps)
    folder = WebHarness.packed_game(Harness.game(GAME))
    result = WebHarness.play(folder, 'steps' => [{ 'click' => '#play' }, { 'waitOutput' => '^ready$' }] + steps +
                                                [{ 'key' => 'Escape' }, { 'waitState' => %w[ended error] }])
    assert_nil result['failed'], WebHarness.describe(result)
    assert_equal 'ended', result['page']['state'], WebHarness.describe(result)
    result['page']['output']
  end

  def test_keys_give_sdl_1_2_numbers_and_modifiers
    output = play(KEYS.keys.map { |key| { 'key' => key } } + [
      { 'key' => 'ShiftLeft', 'action' => 'down' }, { 'key' => 'KeyA' }, { 'key' => 'ShiftLeft', 'action' => 'up' },
      { 'key' => 'ControlRight', 'action' => 'down' }, { 'key' => 'KeyB' }, { 'key' => 'ControlRight', 'action' => 'up' },
      { 'key' => 'AltLeft' }, { 'key' => 'ShiftRight' }
    ])
    keys = output.grep(/\Akey /)
    KEYS.each do |name, number|
      assert_includes keys, "key true #{number} ", name
      assert_includes keys, "key false #{number} ", name
    end
    # A modifier's own press and release carry the state from before and after it, as SDL 1.2's.
    [['key true 304 ', 'left shift down'], ['key true 97 LSHIFT,SHIFT', 'shifted a'],
     ['key false 304 ', 'left shift up'], ['key true 305 ', 'right ctrl down'],
     ['key true 98 RCTRL,CRTL', 'b with control'], ['key false 305 ', 'right ctrl up'],
     ['key true 308 ', 'left alt'], ['key true 303 ', 'right shift']].each do |line, what|
      assert_includes keys, line, what
    end
    assert_equal 'key false 27 ', keys.last
  end

  def test_mouse_buttons_and_motion_have_the_origin_at_the_bottom_left
    # The page fits the 320x240 screen into the 800x600 window: 2.5 window pixels a screen pixel,
    # so window (25, 575) is screen pixel (10, 230) from the top, row 9 from the bottom.
    output = play([{ 'mouse' => { 'x' => 25, 'y' => 575, 'action' => 'move' } },
                   { 'mouse' => { 'x' => 25, 'y' => 575, 'action' => 'down' } },
                   { 'mouse' => { 'x' => 25, 'y' => 575, 'action' => 'up' } },
                   { 'mouse' => { 'x' => 775, 'y' => 25, 'action' => 'down', 'button' => 'right' } },
                   { 'mouse' => { 'x' => 775, 'y' => 25, 'action' => 'up', 'button' => 'right' } }])
    buttons = output.grep(/\Abutton /)
    assert_equal ['button true 1 10,9', 'button false 1 10,9', 'button true 3 310,229', 'button false 3 310,229'],
                 buttons
    assert_includes output.grep(/\Amotion /), 'motion 10,9'
  end
end
