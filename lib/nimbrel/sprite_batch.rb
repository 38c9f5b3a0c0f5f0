module Nimbrel
  # Many sprites of one texture drawn with one vertex-array draw. Add the sprites of a frame,
  # draw, clear; a batch that does not change can be drawn again and again without rebuilding.
  #
  #   batch = Nimbrel::SpriteBatch.new(texture)
  #   stars.each { |s| batch.add(s.x, s.y, angle: s.angle, color: s.color) }
  #   batch.draw
  #   batch.clear
  #
  # The sprites' corners, texture coordinates and colours go straight into native arrays
  # (NimbrelKit::Quads), which OpenGL draws from: a sprite costs one call, tinted or not.
  class SpriteBatch
    attr_reader :texture

    def initialize(texture)
      raise TypeError, "a SpriteBatch draws a Texture, not #{texture.class}" unless texture.is_a?(Texture)
      @texture = texture
      @full_part = texture.full.part
      @quads = NimbrelKit::Quads.new(texture.premultiplied)
    end

    # Adds one sprite; takes the options of Region#draw, and +source+: a Region of the
    # batch's texture or [x, y, width, height] (the whole texture when nil). A refused sprite
    # (one that raises) adds nothing.
    def add(x, y, angle: 0, scale: 1, scale_x: nil, scale_y: nil, color: nil, source: nil, origin: nil)
      part = source ? @texture.region_for(source).part : @full_part
      if angle == 0 && scale == 1 && !scale_x && !scale_y && !origin
        @quads.add(x, y, part, color)
      else
        @quads.add_placed(x, y, part, color, scale_x || scale, scale_y || scale, angle, origin)
      end
      self
    end

    def clear
      @quads.clear
      self
    end

    def size
      @quads.size
    end

    def empty?
      @quads.size.zero?
    end

    # Draws every sprite added since the last clear, in the order added.
    def draw
      @quads.draw(@texture.id) unless @quads.size.zero?
      self
    end
  end
end
