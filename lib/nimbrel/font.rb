require 'nimbrel/builtin_font'

module Nimbrel
  # Bitmap text: the built-in ASCII font (Font.default) or a font cut from a PNG glyph sheet
  # (Font.load). Text is drawn through one SpriteBatch draw per call.
  class Font
    ASCII = (32..126).map(&:chr).join.freeze
    Glyph = Struct.new(:region, :advance)

    attr_reader :texture, :line_height

    # The built-in font (made on first use; the screen must be open).
    def self.default
      @default = nil if @default&.texture&.deleted?
      @default ||= builtin
    end

    # A font from a PNG glyph sheet: cells of +cell_width+ x +cell_height+ pixels, left to
    # right and top to bottom, holding the characters of +chars+ in order. Each character
    # advances by +advance+ pixels (the cell width by default); with +proportional+ it advances
    # by the width of its glyph's lit columns plus +spacing+ (a blank glyph by half a cell).
    def self.load(path, cell_width:, cell_height:, chars: ASCII, advance: nil, proportional: false, spacing: 1,
                  smooth: false)
      unless cell_width.is_a?(Integer) && cell_height.is_a?(Integer) && cell_width > 0 && cell_height > 0
        raise ArgumentError, "cell size must be positive Integers, not #{cell_width.inspect} x #{cell_height.inspect}"
      end
      image = NB::Image.load_png_rgba_premult(path)
      data, width, height = image[0], image[1], image[2]
      columns = width / cell_width
      capacity = columns * (height / cell_height)
      if chars.size > capacity
        raise ArgumentError, "#{path} holds #{capacity} cells of #{cell_width} x #{cell_height}; #{chars.size} characters given"
      end
      texture = Texture.from_pixels(data, width, height, premultiplied: true, smooth: smooth)
      glyphs = {}
      chars.each_char.with_index do |char, i|
        x = (i % columns) * cell_width
        y = height - (i / columns + 1) * cell_height # rows are stored bottom-up
        left, ink = proportional ? ink_span(data, width, x, y, cell_width, cell_height) : [0, cell_width]
        glyph_advance = if !proportional then advance || cell_width
                        elsif ink.zero? then cell_width / 2
                        else ink + spacing
                        end
        region = ink.zero? ? texture.region(x, y, cell_width, cell_height) : texture.region(x + left, y, ink, cell_height)
        glyphs[char] = Glyph.new(region, glyph_advance)
      end
      new(texture, glyphs, cell_height)
    end

    # +glyphs+ maps each character to a Glyph; characters without one draw +missing+ (the
    # glyph of "?" when not given, else nothing).
    def initialize(texture, glyphs, line_height, missing: nil)
      @texture = texture
      @glyphs = glyphs
      @line_height = line_height
      @missing = missing || glyphs['?']
      @batch = SpriteBatch.new(texture)
      @drawn = nil
    end

    # Draws +text+ (lines split at "\n") with the point +origin+ of its block (fractions of
    # its width and height, [0, 0] the bottom left and the default, or a name of
    # Nimbrel::ORIGINS) at (x, y), blended as +blend+ says (Nimbrel::BLENDS).
    def draw(text, x, y, color: nil, scale: 1, origin: nil, blend: nil)
      text = text.to_s
      # Copies: a String or colour changed in place must not match the last layout.
      key = [-text, x, y, color&.dup, scale, origin&.dup]
      unless key == @drawn
        layout(text, x, y, color, scale, Nimbrel.origin(origin))
        @drawn = key
      end
      @batch.draw(blend: blend)
      self
    end

    # Width in pixels of the widest line of +text+ at +scale+.
    def width(text, scale: 1)
      text.to_s.split("\n", -1).map { |line| line_width(line) }.max.to_i * scale
    end

    # Height in pixels of +text+'s lines at +scale+.
    def height(text, scale: 1)
      [text.to_s.split("\n", -1).size, 1].max * @line_height * scale
    end

    def glyph(char)
      @glyphs[char] || @missing
    end

    private

    def line_width(line)
      line.each_char.sum { |char| (glyph(char)&.advance || 0) }
    end

    def layout(text, x, y, color, scale, origin)
      ox, oy = origin
      lines = text.split("\n", -1)
      lines = [''] if lines.empty?
      left = x - ox * width(text, scale: scale)
      bottom = y - oy * height(text, scale: scale)
      @batch.clear
      lines.each_with_index do |line, i|
        cy = bottom + (lines.size - 1 - i) * @line_height * scale
        cx = left
        line.each_char do |char|
          g = glyph(char) or next
          @batch.add(cx, cy, source: g.region, scale: scale, color: color)
          cx += g.advance * scale
        end
      end
    end

    class << self
      private

      # The first column of the cell with any alpha and the number of columns from it to the
      # last one; [0, 0] for a blank cell.
      def ink_span(data, width, x, y, cell_width, cell_height)
        inked = (0...cell_width).select do |col|
          (0...cell_height).any? { |row| data.getbyte(((y + row) * width + x + col) * 4 + 3).positive? }
        end
        inked.empty? ? [0, 0] : [inked.first, inked.last - inked.first + 1]
      end

      def builtin
        cell_w, cell_h = BUILTIN_CELL
        columns = 16
        chars = BUILTIN_GLYPHS.keys
        rows = (chars.size + 1 + columns - 1) / columns
        width = 128
        height = 64
        raise 'built-in font does not fit its sheet' if columns * cell_w > width || rows * cell_h > height
        pixels = "\0".b * (width * height * 4)
        lit = "\xFF\xFF\xFF\xFF".b
        cells = chars.map { |char| BUILTIN_GLYPHS[char] } << BUILTIN_MISSING
        places = cells.each_with_index.map do |rows_text, i|
          x = (i % columns) * cell_w
          y = height - (i / columns + 1) * cell_h
          rows_text.split.each_with_index do |row, r|
            row.each_char.with_index do |pixel, c|
              pixels[(((y + cell_h - 1 - r) * width) + x + c) * 4, 4] = lit if pixel == '#'
            end
          end
          [x, y]
        end
        texture = Texture.from_pixels(pixels, width, height, smooth: false)
        glyph_at = ->(i) { Glyph.new(texture.region(*places[i], cell_w, cell_h), cell_w) }
        glyphs = chars.each_with_index.to_h { |char, i| [char, glyph_at.call(i)] }
        new(texture, glyphs, cell_h, missing: glyph_at.call(chars.size))
      end
    end
  end
end
