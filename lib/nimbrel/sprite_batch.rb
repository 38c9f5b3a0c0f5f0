module Nimbrel
  # Many sprites of one texture drawn with one vertex-array draw. Add the sprites of a frame,
  # draw, clear; a batch that does not change can be drawn again and again without rebuilding.
  #
  #   batch = Nimbrel::SpriteBatch.new(texture)
  #   stars.each { |s| batch.add(s.x, s.y, angle: s.angle, color: s.color) }
  #   batch.draw
  #   batch.clear
  class SpriteBatch
    WHITE = 0xFFFFFFFF

    attr_reader :texture, :size

    def initialize(texture)
      raise TypeError, "a SpriteBatch draws a Texture, not #{texture.class}" unless texture.is_a?(Texture)
      @texture = texture
      @vertices = []
      @coords = []
      @colors = []
      @tinted = false
      @size = 0
      @packed = nil
    end

    # Adds one sprite; takes the options of Region#draw, and +source+: a Region of the
    # batch's texture or [x, y, width, height] (the whole texture when nil).
    def add(x, y, angle: 0, scale: 1, scale_x: nil, scale_y: nil, color: nil, source: nil, origin: nil)
      region = source ? @texture.region_for(source) : @texture.full
      ox, oy = origin || ORIGIN
      Nimbrel.push_quad(@vertices, x, y, region.width * (scale_x || scale), region.height * (scale_y || scale),
                        angle, ox, oy)
      @coords.concat(region.coords)
      if color
        packed = Color.pack(color, @texture.premultiplied)
        unless @tinted
          # Until now every sprite was white and no colours were kept.
          @colors.fill(WHITE, 0, 4 * @size)
          @tinted = true
        end
        @colors.push(packed, packed, packed, packed)
      elsif @tinted
        @colors.push(WHITE, WHITE, WHITE, WHITE)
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
      @packed ||= [@vertices.pack('f*'), @coords.pack('f*'), @tinted ? @colors.pack('V*') : nil]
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
        Graphics.set_color(WHITE)
      end
      GL.DrawArrays(GL::QUADS, 0, 4 * @size)
      GL.DisableClientState(GL::COLOR_ARRAY) if colors
      GL.DisableClientState(GL::TEXTURE_COORD_ARRAY)
      GL.DisableClientState(GL::VERTEX_ARRAY)
      self
    end
  end
end
