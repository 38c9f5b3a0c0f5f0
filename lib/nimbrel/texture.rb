module Nimbrel
  DEGREES = Math::PI / 180

  # Pushes onto +out+ the x, y pairs of the four corners of a w x h quad, counter-clockwise from
  # its bottom left, placed so that its point (ox * w, oy * h) lies at (x, y) and turned by
  # +angle+ degrees (counter-clockwise) about that point.
  def self.push_quad(out, x, y, w, h, angle, ox, oy)
    left = -ox * w
    bottom = -oy * h
    right = left + w
    top = bottom + h
    if angle == 0
      out.push(x + left, y + bottom, x + right, y + bottom, x + right, y + top, x + left, y + top)
    else
      c = Math.cos(angle * DEGREES)
      s = Math.sin(angle * DEGREES)
      lc = left * c
      ls = left * s
      rc = right * c
      rs = right * s
      bc = bottom * c
      bs = bottom * s
      tc = top * c
      ts = top * s
      out.push(x + lc - bs, y + ls + bc, x + rc - bs, y + rs + bc,
               x + rc - ts, y + rs + tc, x + lc - ts, y + ls + tc)
    end
  end

  # A rectangle of a texture, in the texture's pixels counted from its bottom-left corner (the
  # engine's images are stored bottom row first). Drawn alone or added to a SpriteBatch.
  class Region
    attr_reader :texture, :x, :y, :width, :height, :coords, :packed_coords, :part

    def initialize(texture, x, y, width, height)
      unless [x, y, width, height].all?(Numeric) && width > 0 && height > 0
        raise ArgumentError, "a region is x, y, width, height with a positive size, not #{[x, y, width, height].inspect}"
      end
      if x < 0 || y < 0 || x + width > texture.width || y + height > texture.height
        raise ArgumentError, "the region #{[x, y, width, height].inspect} reaches outside its " \
                             "#{texture.width} x #{texture.height} texture"
      end
      @texture = texture
      @x, @y, @width, @height = x, y, width, height
      # Smooth filtering reads the texels around the point drawn: a side that borders other
      # pictures stops half a texel in, so that no scale, turn or fractional position blends
      # them in. Sides at the stored texture's edge repeat their own texels (edge_wrap).
      inset = texture.smooth ? 0.5 : 0.0
      sw, sh = texture.stored_width, texture.stored_height
      u0 = (x > 0 ? x + inset : x).fdiv(sw)
      v0 = (y > 0 ? y + inset : y).fdiv(sh)
      u1 = (x + width < sw ? x + width - inset : x + width).fdiv(sw)
      v1 = (y + height < sh ? y + height - inset : y + height).fdiv(sh)
      # Texture coordinates of the four corners, in the order push_quad gives the corners.
      @coords = [u0, v0, u1, v0, u1, v1, u0, v1].freeze
      @packed_coords = @coords.pack('f8').freeze # as a SpriteBatch stores them
      # Its size and coordinates on the native side, which draws it and adds it to batches.
      @part = NimbrelKit::TexturePart.new(width, height, @packed_coords)
    end

    # Draws the region with its point +origin+ (fractions of its size, [0, 0] the bottom left
    # and [0.5, 0.5] the centre, or a name of ORIGINS) at (x, y), turned by +angle+ degrees
    # counter-clockwise, scaled by +scale+ (or +scale_x+ and +scale_y+), tinted by +color+ and
    # blended as +blend+ says (see BLENDS).
    def draw(x, y, angle: 0, scale: 1, scale_x: nil, scale_y: nil, color: nil, origin: nil, blend: nil)
      if angle == 0 && scale == 1 && !scale_x && !scale_y && !color && !origin && !blend
        NimbrelKit.draw_part(@texture.id, @part, x, y)
      else
        NimbrelKit.draw_placed(@texture.id, @part, x, y, scale_x || scale, scale_y || scale, angle, origin, color,
                               blend)
      end
      self
    end
  end
  # A sprite sheet's cells as an image editor counts them: columns from the left, rows from the
  # top (the engine's images are stored bottom row first, so Region counts y from the bottom).
  class Grid
    attr_reader :texture, :cell_width, :cell_height, :columns, :rows

    def initialize(texture, cell_width, cell_height)
      unless cell_width.is_a?(Integer) && cell_height.is_a?(Integer) && cell_width > 0 && cell_height > 0
        raise ArgumentError, "a grid's cells have a positive Integer size, not #{cell_width.inspect} x #{cell_height.inspect}"
      end
      @texture = texture
      @cell_width, @cell_height = cell_width, cell_height
      @columns = texture.width / cell_width
      @rows = texture.height / cell_height
      @cells = {}
    end

    # The Region of the cell in +column+ (from the left) and +row+ (from the top), both from 0.
    def [](column, row)
      @cells[[column, row]] ||= begin
        unless column.is_a?(Integer) && row.is_a?(Integer) && column.between?(0, @columns - 1) &&
               row.between?(0, @rows - 1)
          raise ArgumentError, "the grid has #{@columns} x #{@rows} cells of #{@cell_width} x #{@cell_height}; " \
                               "[#{column.inspect}, #{row.inspect}] is not one of them"
        end
        @texture.region(column * @cell_width, @texture.height - (row + 1) * @cell_height, @cell_width, @cell_height)
      end
    end

    # Every cell, row by row from the top left (an animation's frames, in reading order).
    def to_a
      (0...@rows).flat_map { |row| (0...@columns).map { |column| self[column, row] } }
    end
  end

  ORIGIN = [0, 0].freeze
  # The named points an origin may be given as, in fractions of the size from the bottom left.
  ORIGINS = { center: [0.5, 0.5], bottom_left: [0, 0], bottom: [0.5, 0], bottom_right: [1, 0], left: [0, 0.5],
              right: [1, 0.5], top_left: [0, 1], top: [0.5, 1], top_right: [1, 1] }.freeze
  # How drawing meets what is on the screen: :alpha (over it, the default), :add (added to it:
  # glows, sparks), :multiply (scales it: shadows, tinted light), or :keep (the game's own
  # GL.BlendFunc and GL::BLEND, untouched).
  BLENDS = %i[alpha add multiply keep].freeze

  # An origin as [x, y] fractions; raises ArgumentError with what an origin can be.
  def self.origin(origin)
    return ORIGIN if origin.nil?
    return ORIGINS[origin] if ORIGINS.key?(origin)
    return origin if origin.is_a?(Array) && origin.size == 2 && origin.all?(Numeric)
    raise ArgumentError, "an origin is [x, y] (fractions of the size, [0, 0] the bottom left) or one of " \
                         "#{ORIGINS.keys.map(&:inspect).join(', ')}, not #{origin.inspect}"
  end

  # An OpenGL texture made from a PNG file or from pixel bytes. Its colours are kept
  # premultiplied by alpha (so that smooth filtering, tints and every blend mode come out right):
  # say premultiplied: true for bytes that are so already, false (the default) for straight
  # ones, which the kit premultiplies. An alpha-only (GL::ALPHA) texture is a mask that draws
  # its tint's colour.
  class Texture
    CLAMP_TO_EDGE = 0x812F # OpenGL 1.2; the GL module names only 1.1's wrap modes
    COMPONENTS = { GL::RGBA => 4, GL::RGB => 3, GL::LUMINANCE => 1, GL::ALPHA => 1,
                   GL::LUMINANCE_ALPHA => 2 }.freeze

    attr_reader :width, :height, :stored_width, :stored_height, :smooth, :full

    class << self
      # nil: pad to power-of-two sizes only where OpenGL needs it; true or false to force.
      attr_accessor :pad_to_power_of_two

      # A texture from a PNG file (the screen must be open). Raises what NB::Image raises:
      # RuntimeError for a missing or broken file.
      def load(path, premultiplied: true, smooth: true)
        image = premultiplied ? NB::Image.load_png_rgba_premult(path) : NB::Image.load_png_rgba(path)
        from_pixels(image[0], image[1], image[2], format: image[3], premultiplied: premultiplied, smooth: smooth)
      end

      # A texture from an NB::Image record (as NB::Image.load_png_* return them).
      def from_image(image, premultiplied: false, smooth: true)
        from_pixels(image[0], image[1], image[2], format: image[3], premultiplied: premultiplied, smooth: smooth)
      end

      # A texture from pixel bytes, rows bottom-up, in one of the formats of COMPONENTS.
      def from_pixels(data, width, height, format: GL::RGBA, premultiplied: false, smooth: true)
        new(data, width, height, format, premultiplied, smooth)
      end

      # Edge texels repeat past the picture's edges (OpenGL 1.2's CLAMP_TO_EDGE), so smooth
      # filtering never blends in the border colour; OpenGL 1.1 only has CLAMP.
      def edge_wrap
        @edge_wrap ||= gl_version >= 1.2 ? CLAMP_TO_EDGE : GL::CLAMP
      end

      def pad?
        return @pad_to_power_of_two unless @pad_to_power_of_two.nil?
        @needs_padding = needs_padding? if @needs_padding.nil?
        @needs_padding
      end

      private

      def gl_version
        GL.GetString(GL::VERSION).to_f
      end

      # OpenGL 1.1 takes only power-of-two sizes; 2.0 and the NPOT extension take any size.
      def needs_padding?
        gl_version < 2.0 && !GL.GetString(GL::EXTENSIONS).include?('GL_ARB_texture_non_power_of_two')
      end
    end

    def initialize(data, width, height, format, premultiplied, smooth)
      components = COMPONENTS[format] or raise ArgumentError, "unsupported pixel format #{format.inspect}"
      unless width.is_a?(Integer) && height.is_a?(Integer) && width > 0 && height > 0
        raise ArgumentError, "texture size must be positive Integers, not #{width.inspect} x #{height.inspect}"
      end
      raise TypeError, "pixel data must be a String, not #{data.class}" unless data.is_a?(String)
      needed = width * height * components
      if data.bytesize < needed
        raise ArgumentError, "pixel data holds #{data.bytesize} bytes; #{width} x #{height} needs #{needed}"
      end
      @width, @height, @smooth = width, height, smooth
      data, format, components = kept_pixels(data, format, components, premultiplied)
      pad = Texture.pad?
      @stored_width = pad ? power_of_two(width) : width
      @stored_height = pad ? power_of_two(height) : height
      @id = GL.GenTextures(1).first
      GL.BindTexture(GL::TEXTURE_2D, @id)
      GL.PixelStorei(GL::UNPACK_ALIGNMENT, 1) # rows of 1 to 3 byte pixels are not 4-byte aligned
      filter = smooth ? GL::LINEAR : GL::NEAREST
      GL.TexParameteri(GL::TEXTURE_2D, GL::TEXTURE_MIN_FILTER, filter)
      GL.TexParameteri(GL::TEXTURE_2D, GL::TEXTURE_MAG_FILTER, filter)
      GL.TexParameteri(GL::TEXTURE_2D, GL::TEXTURE_WRAP_S, Texture.edge_wrap)
      GL.TexParameteri(GL::TEXTURE_2D, GL::TEXTURE_WRAP_T, Texture.edge_wrap)
      if @stored_width == width && @stored_height == height
        GL.TexImage2D(GL::TEXTURE_2D, 0, format, width, height, 0, format, GL::UNSIGNED_BYTE, data)
      else
        # Transparent padding: smooth filtering at the picture's edges blends with nothing.
        blank = "\0".b * (@stored_width * @stored_height * components)
        GL.TexImage2D(GL::TEXTURE_2D, 0, format, @stored_width, @stored_height, 0, format, GL::UNSIGNED_BYTE, blank)
        GL.TexSubImage2D(GL::TEXTURE_2D, 0, 0, 0, width, height, format, GL::UNSIGNED_BYTE, data)
      end
      @full = Region.new(self, 0, 0, width, height)
    end

    # The OpenGL texture name; raises once the texture was deleted.
    def id
      @id or raise 'texture was deleted'
    end

    def deleted?
      @id.nil?
    end

    # Frees the texture's OpenGL storage; drawing it afterwards raises.
    def delete
      GL.DeleteTextures([@id]) if @id
      @id = nil
    end

    # A Region of this texture (pixels from the bottom left).
    def region(x, y, width, height)
      Region.new(self, x, y, width, height)
    end

    # The texture as a sprite sheet of +cell_width+ x +cell_height+ cells, counted as an image
    # editor shows them: grid[column, row], row 0 at the top.
    def grid(cell_width, cell_height)
      Grid.new(self, cell_width, cell_height)
    end

    # Every texture's colours are premultiplied (see the class comment).
    def premultiplied
      true
    end

    # Draws the texture, or the part +source+ names (see region_for), with the options of
    # Region#draw; returns the Region drawn.
    def draw(x, y, angle: 0, scale: 1, scale_x: nil, scale_y: nil, color: nil, source: nil, origin: nil, blend: nil)
      region = source ? region_for(source) : @full
      if angle == 0 && scale == 1 && !scale_x && !scale_y && !color && !origin && !blend
        NimbrelKit.draw_part(id, region.part, x, y)
      else
        NimbrelKit.draw_placed(id, region.part, x, y, scale_x || scale, scale_y || scale, angle, origin, color, blend)
      end
      region
    end

    # Binds the texture for drawing with the blend function its premultiplied colours call for.
    def use
      GL.Enable(GL::TEXTURE_2D)
      GL.BindTexture(GL::TEXTURE_2D, id)
      Graphics.blend(true)
    end

    # A Region for the source given to draw or SpriteBatch#add: nil (the whole texture), a
    # Region of this texture, or [x, y, width, height].
    def region_for(source)
      case source
      when nil then @full
      when Region
        raise ArgumentError, 'the region belongs to another texture' unless source.texture.equal?(self)
        source
      when Array
        return Region.new(self, *source) if source.size == 4
        raise ArgumentError, "a source is a Region or [x, y, width, height], not #{source.inspect}"
      else raise ArgumentError, "a source is a Region or [x, y, width, height], not #{source.inspect}"
      end
    end

    private

    # The bytes, format and components uploaded: colours premultiplied, an alpha mask as white.
    def kept_pixels(data, format, components, premultiplied)
      if format == GL::ALPHA
        [NimbrelKit.alpha_to_white(data), GL::LUMINANCE_ALPHA, 2]
      elsif !premultiplied && (format == GL::RGBA || format == GL::LUMINANCE_ALPHA)
        [NimbrelKit.premultiply(data, components), format, components]
      else
        [data, format, components]
      end
    end

    def power_of_two(n)
      size = 1
      size <<= 1 while size < n
      size
    end
  end
end
