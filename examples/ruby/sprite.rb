# A sprite that drifts across the screen and bounces off its edges.
class Sprite
  SIZE = 48

  attr_reader :x, :y

  def initialize(random, width, height)
    @width, @height = width, height
    @x = random.rand(width - SIZE).to_f
    @y = random.rand(height - SIZE).to_f
    @dx = random.rand(-3.0..3.0)
    @dy = random.rand(-3.0..3.0)
  end

  def update
    @dx = -@dx unless (0..@width - SIZE).cover?(@x + @dx)
    @dy = -@dy unless (0..@height - SIZE).cover?(@y + @dy)
    @x += @dx
    @y += @dy
  end

  # The four corners, counter-clockwise from the bottom left, as x, y pairs.
  def corners
    [@x, @y, @x + SIZE, @y, @x + SIZE, @y + SIZE, @x, @y + SIZE]
  end
end
