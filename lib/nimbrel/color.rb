module Nimbrel
  # Colours are Arrays of three or four Floats from 0 to 1: [red, green, blue] or
  # [red, green, blue, alpha]; alpha defaults to 1.
  module Color
    WHITE = [1.0, 1.0, 1.0, 1.0].freeze
    BLACK = [0.0, 0.0, 0.0, 1.0].freeze
    RED = [1.0, 0.0, 0.0, 1.0].freeze
    GREEN = [0.0, 1.0, 0.0, 1.0].freeze
    BLUE = [0.0, 0.0, 1.0, 1.0].freeze
    YELLOW = [1.0, 1.0, 0.0, 1.0].freeze
    GRAY = [0.5, 0.5, 0.5, 1.0].freeze
    TRANSPARENT = [0.0, 0.0, 0.0, 0.0].freeze
    # A channel computed a little outside 0..1 (a fade's last step, a lerp) is clamped, up to
    # this far outside; further out (255, a byte colour) is a mistake and raises, as NaN does.
    REACH = 1.0

    module_function

    # The colour as four bytes R, G, B, A packed into one Integer (R in the low byte), with the
    # colour channels multiplied by alpha when +premultiplied+, each clamped to 0..1. Raises
    # ArgumentError for anything but three or four numbers from -1 to 2 (REACH).
    def pack(color, premultiplied)
      unless color.is_a?(Array) && (color.size == 3 || color.size == 4) && color.all?(Numeric)
        raise ArgumentError, "a colour is [red, green, blue] or [red, green, blue, alpha], not #{color.inspect}"
      end
      unless color.all? { |channel| channel >= -REACH && channel <= 1 + REACH }
        raise ArgumentError, "colour channels are numbers from 0 to 1, not #{color.inspect}"
      end
      r, g, b, a = color
      a = clamp_unit(a || 1.0)
      scale = premultiplied ? a : 1.0
      byte(r * scale) | (byte(g * scale) << 8) | (byte(b * scale) << 16) | ((a * 255).round << 24)
    end

    def clamp_unit(value)
      value < 0 ? 0.0 : (value > 1 ? 1.0 : value.to_f)
    end

    def byte(value)
      (clamp_unit(value) * 255).round
    end
  end
end
