module Nimbrel
  # Many sprites of one texture drawn with one vertex-array draw. Add the sprites of a frame,
  # draw, clear; a batch that does not change can be drawn again and again without rebuilding.
  #
  #   batch = Nimbrel::SpriteBatch.new(texture)
  #   stars.each { |s| batch.add(s.x, s.y, angle: s.angle, color: s.color) }
  #   batch.draw
  #   batch.clear
  class SpriteBatch
    WHITE = ("\xFF".b * 16).freeze # four white vertices

    attr_reader :texture, :size

    def initialize(texture)
      raise TypeError, "a SpriteBatch draws a Texture, not #{texture.class}" unless texture.is_a?(Texture)
      @texture = texture
      @vertices = []    # x, y of every corner, packed when drawn
      @coords = ''.b    # texture coordinates, appended already packed
      @colors = ''.b    # RGBA bytes of every corner, kept once a sprite is tinted
      @tinted = false
      @color = @color_bytes = nil
      @size = 0
      @packed = nil
    end

    # Adds one sprite; takes the options of Region#draw, and +source+: a Region of the
    # batch's texture or [x, y, width, height] (the whole texture when nil).
    def add(x, y, angle: 0, scale: 1, scale_x: nil, scale_y: nil, color: nil, source: nil, origin: nil)
      # Everything that can raise comes before the first push, so a refused sprite adds nothing.
      region = source ? @texture.region_for(source) : @texture.full
      tint = color && color_bytes(color)
      w = region.width * (scale_x || scale)
      h = region.height * (scale_y || scale)
      if angle == 0 && origin.nil?
        @vertices.push(x, y, x + w, y, x + w, y + h, x, y + h)
      else
        ox, oy = origin || ORIGIN
        Nimbrel.push_quad(@vertices, x, y, w, h, angle, ox, oy)
      end
      @coords << region.packed_coords
      if tint
        unless @tinted
          # Until now every sprite was white and no colours were kept.
          @colors << WHITE * @size
          @tinted = true
        end
        @colors << tint
      elsif @tinted
        @colors << WHITE
      end
      @size += 1
      @packed = nil
      self
    end

    def clear
      @vertices.clear
      @coords.clear
      @colors.clear
      @tinted = false
      @size = 0
      @packed = nil
      self
    end

    def empty?
      @size.zero?
    end

    # Draws every sprite added since the last clear, in the order added.
    def draw
      return self if @size.zero?
      # Copies: OpenGL's vertex arrays freeze the Strings they are given, and these grow.
      @packed ||= [@vertices.pack('f*'), @coords.dup, @tinted ? @colors.dup : nil]
      vertices, coords, colors = @packed
      @texture.use
      GL.EnableClientState(GL::VERTEX_ARRAY)
      GL.EnableClientState(GL::TEXTURE_COORD_ARRAY)
      GL.VertexPointer(2, GL::FLOAT, 0, vertices)
      GL.TexCoordPointer(2, GL::FLOAT, 0, coords)
      if colors
        GL.EnableClientState(GL::COLOR_ARRAY)
        GL.ColorPointer(4, GL::UNSIGNED_BYTE, 0, colors)
      else
        Graphics.set_color(0xFFFFFFFF)
      end
      GL.DrawArrays(GL::QUADS, 0, 4 * @size)
      GL.DisableClientState(GL::COLOR_ARRAY) if colors
      GL.DisableClientState(GL::TEXTURE_COORD_ARRAY)
      GL.DisableClientState(GL::VERTEX_ARRAY)
      self
    end

    private

    # The four vertices' bytes of a tint. Those of the last frozen colour are kept: sprites
    # in a row often share a colour constant.
    def color_bytes(color)
      return @color_bytes if color.frozen? && color.equal?(@color)
      @color = color
      packed = Color.pack(color, @texture.premultiplied)
      @color_bytes = [packed, packed, packed, packed].pack('V4')
    end
  end
end
