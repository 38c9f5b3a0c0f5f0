module Nimbrel
  # Names for the key codes the engine reports (SDL 1.2 key symbols). Every key has a Symbol,
  # its SDL name without "SDLK_" in lower case (:left, :space, :a, :f1, :kp_enter), and a
  # constant in upper case (Keys::LEFT). The digit keys are :digit0 .. :digit9 (DIGIT0 ..).
  module Keys
    CODES = {
      backspace: 8, tab: 9, clear: 12, return: 13, pause: 19, escape: 27, space: 32,
      exclaim: 33, quotedbl: 34, hash: 35, dollar: 36, ampersand: 38, quote: 39,
      leftparen: 40, rightparen: 41, asterisk: 42, plus: 43, comma: 44, minus: 45, period: 46,
      slash: 47, colon: 58, semicolon: 59, less: 60, equals: 61, greater: 62, question: 63,
      at: 64, leftbracket: 91, backslash: 92, rightbracket: 93, caret: 94, underscore: 95,
      backquote: 96, delete: 127,
      kp_period: 266, kp_divide: 267, kp_multiply: 268, kp_minus: 269, kp_plus: 270,
      kp_enter: 271, kp_equals: 272,
      up: 273, down: 274, right: 275, left: 276, insert: 277, home: 278, end: 279,
      pageup: 280, pagedown: 281,
      numlock: 300, capslock: 301, scrollock: 302, rshift: 303, lshift: 304, rctrl: 305,
      lctrl: 306, ralt: 307, lalt: 308, rmeta: 309, lmeta: 310, lsuper: 311, rsuper: 312,
      mode: 313, compose: 314, help: 315, print: 316, sysreq: 317, break: 318, menu: 319,
      power: 320, euro: 321, undo: 322
    }
    (0..9).each { |d| CODES[:"digit#{d}"] = 48 + d }
    ('a'..'z').each { |c| CODES[c.to_sym] = c.ord }
    (0..95).each { |n| CODES[:"world_#{n}"] = 160 + n }
    (0..9).each { |d| CODES[:"kp#{d}"] = 256 + d }
    (1..15).each { |n| CODES[:"f#{n}"] = 281 + n }
    CODES.freeze
    NAMES = CODES.invert.freeze

    CODES.each { |name, code| const_set(name.to_s.upcase, code) }

    # Extra names a newcomer may look for; Keys.name still answers the SDL one.
    ALIASES = { enter: 13, esc: 27, ctrl: 306, shift: 304, alt: 308 }.freeze
    # Names that stand for the left-hand and the right-hand key alike when Input asks whether
    # they are held, pressed or released (Keys.code gives the left-hand one).
    EITHER = { shift: [LSHIFT, RSHIFT], ctrl: [LCTRL, RCTRL], alt: [LALT, RALT] }.freeze

    module_function

    # The code of a key given as a Symbol (or an Integer code, returned as it is).
    # Raises ArgumentError for a name no key has.
    def code(key)
      return key if key.is_a?(Integer)
      CODES[key] || ALIASES[key] || raise(ArgumentError, "no key named #{key.inspect}")
    end

    # The Symbol of a key code, or nil for a code without a name.
    def name(code)
      NAMES[code]
    end
  end

  # Mouse buttons as the engine numbers them.
  module Buttons
    CODES = { left: 1, middle: 2, right: 3, wheel_up: 4, wheel_down: 5 }.freeze
    NAMES = CODES.invert.freeze
    CODES.each { |name, code| const_set(name.to_s.upcase, code) }

    module_function

    def code(button)
      return button if button.is_a?(Integer)
      CODES[button] || raise(ArgumentError, "no mouse button named #{button.inspect}")
    end

    def name(code)
      NAMES[code]
    end
  end
end
