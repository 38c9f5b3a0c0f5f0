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
      @texture = texture
      @x, @y, @width, @height = x, y, width, height
      u0 = x.to_f / texture.stored_width
      v0 = y.to_f / texture.stored_height
      u1 = (x + width).to_f / texture.stored_width
      v1 = (y + height).to_f / texture.stored_height
      # Texture coordinates of the four corners, in the order push_quad gives the corners.
      @coords = [u0, v0, u1, v0, u1, v1, u0, v1].freeze
      @packed_coords = @coords.pack('f8').freeze # as a SpriteBatch stores them
      # Its size and coordinates on the native side, which draws it and adds it to batches.
      @part = NimbrelKit::TexturePart.new(width, height, @packed_coords, texture.premultiplied)
    end

    # Draws the region with its point +origin+ (fractions of its size; [0, 0] is the bottom
    # left, [0.5, 0.5] the centre) at (x, y), turned by +angle+ degrees counter-clockwise,
    # scaled by +scale+ (or +scale_x+ and +scale_y+) and tinted by +color+.
    def draw(x, y, angle: 0, scale: 1, scale_x: nil, scale_y: nil, color: nil, origin: nil)
      if angle == 0 && scale == 1 && !scale_x && !scale_y && !color && !origin
        NimbrelKit.draw_part(@texture.id, @part, x, y)
      else
        NimbrelKit.draw_placed(@texture.id, @part, x, y, scale_x || scale, scale_y || scale, angle, origin, color)
      end
      self
    end
  end
  ORIGIN = [0, 0].freeze

  # An OpenGL texture made from a PNG file or from pixel bytes, with premultiplied alpha by
  # default (so that smooth filtering and tints blend without dark fringes).
  class Texture
    CLAMP_TO_EDGE = 0x812F # OpenGL 1.2; the GL module names only 1.1's wrap modes
    COMPONENTS = { GL::RGBA => 4, GL::RGB => 3, GL::LUMINANCE => 1, GL::ALPHA => 1,
                   GL::LUMINANCE_ALPHA => 2 }.freeze

    attr_reader :width, :height, :stored_width, :stored_height, :premultiplied, :full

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
      def from_pixels(data, width, height, format: GL::RGBA, premultiplied: true, smooth: true)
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
      @width, @height, @premultiplied = width, height, premultiplied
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

    # Draws the texture, or the part +source+ names (see region_for), with the options of
    # Region#draw; returns the Region drawn.
    def draw(x, y, angle: 0, scale: 1, scale_x: nil, scale_y: nil, color: nil, source: nil, origin: nil)
      region = source ? region_for(source) : @full
      if angle == 0 && scale == 1 && !scale_x && !scale_y && !color && !origin
        NimbrelKit.draw_part(id, region.part, x, y)
      else
        NimbrelKit.draw_placed(id, region.part, x, y, scale_x || scale, scale_y || scale, angle, origin, color)
      end
      region
    end

    # Binds the texture for drawing with the blend function its alpha calls for.
    def use
      GL.Enable(GL::TEXTURE_2D)
      GL.BindTexture(GL::TEXTURE_2D, id)
      Graphics.blend(@premultiplied)
    end

    # A Region for the source given to draw or SpriteBatch#add: nil (the whole texture), a
    # Region of this texture, or [x, y, width, height].
    def region_for(source)
      case source
      when nil then @full
      when Region
        raise ArgumentError, 'the region belongs to another texture' unless source.texture.equal?(self)
        source
      when Array then Region.new(self, *source)
      else raise ArgumentError, "a source is a Region or [x, y, width, height], not #{source.inspect}"
      end
    end

    private

    def power_of_two(n)
      size = 1
      size <<= 1 while size < n
      size
    end
  end
end
