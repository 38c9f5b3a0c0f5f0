require 'nimbrel/builtin_font'

module Nimbrel
  # Text: the built-in bitmap font (Font.default), the built-in outline font at any pixel size
  # (Font.default(size: 24)), a TrueType or OpenType file (Font.load(path, size: 24)) or a font
  # cut from a PNG glyph sheet (Font.load(path, cell_width:, cell_height:)). Text is drawn
  # through one SpriteBatch draw per call.
  class Font
    ASCII = (32..126).map(&:chr).join.freeze
    # The characters an outline font renders when it is loaded: printable ASCII and Latin-1.
    LATIN1 = (ASCII + (160..255).map { |c| c.chr(Encoding::UTF_8) }.join).freeze
    # +x_offset+, +y_offset+: where the glyph's region sits from the pen, the bottom of its line.
    Glyph = Struct.new(:region, :advance, :x_offset, :y_offset)
    ALIGNS = %i[left center right].freeze

    attr_reader :texture, :line_height

    # The built-in bitmap font; with +size+, the built-in outline font (DejaVu Sans) at +size+
    # pixels, good from 12 to 64. Made on first use (the screen must be open).
    def self.default(size: nil)
      return outline_default(size) if size
      @default = nil if @default&.texture&.deleted?
      @default ||= builtin
    end

    # A font from a TrueType or OpenType file at +size+ pixels (its em square), with the glyphs
    # of +chars+ (characters it lacks draw as its missing glyph, and others as that too), or
    # from a PNG glyph sheet: cells of +cell_width+ x +cell_height+ pixels, left to right and
    # top to bottom, holding the characters of +chars+ in order. A sheet's character advances by
    # +advance+ pixels (the cell width by default); with +proportional+ by the width of its
    # glyph's lit columns plus +spacing+ (a blank glyph by half a cell).
    def self.load(path, size: nil, cell_width: nil, cell_height: nil, chars: nil, advance: nil, proportional: false,
                  spacing: 1, smooth: false)
      if size
        raise ArgumentError, 'a font is loaded with size: (a TrueType or OpenType file) or cell_width: and cell_height: (a PNG glyph sheet), not both' if cell_width || cell_height
        return outline(NimbrelTrueType::Face.new(path.to_s, size_arg(size)), chars || LATIN1, smooth)
      end
      unless cell_width && cell_height
        raise ArgumentError, 'a font is loaded with size: (a TrueType or OpenType file) or cell_width: and cell_height: (a PNG glyph sheet)'
      end
      sheet(path, cell_width, cell_height, chars || ASCII, advance, proportional, spacing, smooth)
    end

    # A font cut from a PNG glyph sheet (see load).
    def self.sheet(path, cell_width, cell_height, chars, advance, proportional, spacing, smooth)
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
    private_class_method :sheet

    # +glyphs+ maps each character to a Glyph; characters without one draw +missing+ (the
    # glyph of "?" when not given, else nothing). +kerning+, when given, is called with two
    # characters and answers the pixels to add between them.
    def initialize(texture, glyphs, line_height, missing: nil, kerning: nil)
      @texture = texture
      @glyphs = glyphs
      @line_height = line_height
      @missing = missing || glyphs['?']
      @kerning = kerning
      @batch = SpriteBatch.new(texture)
      @drawn = nil
    end

    # Draws +text+ with the point +origin+ of its block (fractions of its width and height,
    # [0, 0] the bottom left and the default, or a name of Nimbrel::ORIGINS) at (x, y), blended
    # as +blend+ says (Nimbrel::BLENDS). Lines split at "\n" and, with +wrap+, between words
    # so that none is wider than +wrap+ pixels (a longer word keeps a line of its own); each line
    # is aligned (+align+ :left, :center or :right) in the block, as wide as +wrap+ or else as
    # the widest line.
    def draw(text, x, y, color: nil, scale: 1, origin: nil, blend: nil, align: :left, wrap: nil)
      text = text.to_s
      # Copies: a String or colour changed in place must not match the last layout.
      key = [-text, x, y, color&.dup, scale, origin&.dup, align, wrap]
      unless key == @drawn
        raise ArgumentError, "align is :left, :center or :right, not #{align.inspect}" unless ALIGNS.include?(align)
        layout(lines(text, scale, wrap), x, y, color, scale, Nimbrel.origin(origin), align, wrap)
        @drawn = key
      end
      @batch.draw(blend: blend)
      self
    end

    # Width in pixels of the widest line of +text+ at +scale+ (wrapped to +wrap+ pixels).
    def width(text, scale: 1, wrap: nil)
      lines(text.to_s, scale, wrap).map { |line| line_width(line) }.max.to_i * scale
    end

    # Height in pixels of +text+'s lines at +scale+ (wrapped to +wrap+ pixels).
    def height(text, scale: 1, wrap: nil)
      [lines(text.to_s, scale, wrap).size, 1].max * @line_height * scale
    end

    # The lines +text+ is drawn as: split at "\n", and between words to fit +wrap+ pixels.
    def wrap(text, width, scale: 1)
      lines(text.to_s, scale, width)
    end

    def glyph(char)
      @glyphs[char] || @missing
    end

    private

    def lines(text, scale, wrap)
      lines = text.split("\n", -1)
      lines = [''] if lines.empty?
      return lines unless wrap
      raise ArgumentError, "wrap is a width in pixels above 0, not #{wrap.inspect}" unless wrap.is_a?(Numeric) && wrap > 0
      lines.flat_map { |line| wrap_line(line, wrap.fdiv(scale)) }
    end

    # A line's width grows by the width of " word" and the kerning where the two meet, so each
    # word is measured once: measuring the whole line again for each word took time in the
    # square of the line's length.
    def wrap_line(line, limit)
      words = line.split(' ')
      return [line.strip] if words.size <= 1
      wrapped = [words.shift]
      width = line_width(wrapped.last)
      words.each do |word|
        added = line_width(" #{word}") + (@kerning ? @kerning.call(wrapped.last[-1], ' ') : 0)
        if width + added <= limit
          wrapped.last << ' ' << word
          width += added
        else
          wrapped << word
          width = line_width(word)
        end
      end
      wrapped
    end

    def line_width(line)
      previous = nil
      line.each_char.sum do |char|
        advance = (glyph(char)&.advance || 0) + (previous && @kerning ? @kerning.call(previous, char) : 0)
        previous = char
        advance
      end
    end

    def layout(lines, x, y, color, scale, origin, align, wrap)
      ox, oy = origin
      block_width = wrap || lines.map { |line| line_width(line) }.max.to_i * scale
      left = x - ox * block_width
      bottom = y - oy * lines.size * @line_height * scale
      @batch.clear
      lines.each_with_index do |line, i|
        cy = bottom + (lines.size - 1 - i) * @line_height * scale
        cx = left
        cx += (block_width - line_width(line) * scale) * (align == :center ? 0.5 : 1) unless align == :left
        previous = nil
        line.each_char do |char|
          g = glyph(char) or next
          cx += @kerning.call(previous, char) * scale if previous && @kerning
          previous = char
          @batch.add(cx + (g.x_offset || 0) * scale, cy + (g.y_offset || 0) * scale, source: g.region, scale: scale, color: color) if g.region
          cx += g.advance * scale
        end
      end
    end

    class << self
      private

      def size_arg(size)
        return size if size.is_a?(Integer) && size.between?(1, 1024)
        raise ArgumentError, "a font's size is whole pixels from 1 to 1024, not #{size.inspect}"
      end

      def outline_default(size)
        @outline_defaults ||= {}
        font = @outline_defaults[size]
        font = nil if font&.texture&.deleted?
        @outline_defaults[size] = font || outline(NimbrelTrueType::Face.new(nil, size_arg(size)), LATIN1, false)
      end

      # Renders the glyphs of +chars+ (and the face's missing glyph) into one alpha texture,
      # in rows, a pixel apart.
      def outline(face, chars, smooth)
        _ascender, descender, line_height = face.metrics
        rendered = chars.each_char.uniq.to_h { |char| [char, face.glyph(char.ord)] }
        missing = face.glyph(0xFFFF) # a non-character: the face's missing glyph
        rendered = rendered.select { |_, g| g && g[6] }
        all = rendered.values + [missing].compact
        area = all.sum { |g| (g[1] + 1) * (g[2] + 1) }
        widest = all.map { |g| g[1] + 1 }.max.to_i
        width = 64
        width *= 2 while width < widest || width * width < area * 1.3
        places = []
        x = y = row = 0
        all.each do |g|
          if x + g[1] + 1 > width
            y += row
            x = row = 0
          end
          places << [x, y]
          x += g[1] + 1
          row = [row, g[2] + 1].max
        end
        height = [y + row, 1].max
        atlas = "\0".b * (width * height)
        all.zip(places).each do |g, (gx, gy)|
          g[2].times { |r| atlas[(gy + r) * width + gx, g[1]] = g[0].byteslice(r * g[1], g[1]) }
        end
        texture = Texture.from_pixels(atlas, width, height, format: GL::ALPHA, smooth: smooth)
        make = lambda do |g, (gx, gy)|
          region = g[1] > 0 && g[2] > 0 ? texture.region(gx, gy, g[1], g[2]) : nil
          Glyph.new(region, g[5], g[3], descender + g[4] - g[2])
        end
        glyphs = rendered.keys.zip(all.zip(places)).to_h { |char, (g, place)| [char, make.call(g, place)] }
        missing_glyph = missing && make.call(missing, places.last)
        new(texture, glyphs, line_height, missing: missing_glyph, kerning: ->(a, b) { face.kerning(a.ord, b.ord) })
      end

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
