module Nimbrel
  # Untextured shapes and the drawing state the kit shares. Colours as in Nimbrel::Color.
  module Graphics
    module_function

    # A filled rectangle with its point +origin+ (fractions of its size) at (x, y), turned by
    # +angle+ degrees counter-clockwise about that point.
    def rect(x, y, width, height, color: Color::WHITE, angle: 0, origin: nil)
      NimbrelKit.draw_rect(x, y, width, height, angle, origin, color)
      nil
    end

    # A line from (x1, y1) to (x2, y2), +width+ pixels wide.
    def line(x1, y1, x2, y2, color: Color::WHITE, width: 1)
      GL.LineWidth(width)
      shape(GL::LINES, [x1, y1, x2, y2], color)
    end

    # Clears the whole screen to +color+.
    def clear(color = Color::BLACK)
      r, g, b, a = color
      NB.clear_color(r, g, b, a || 1.0)
      NB.clear_screen
    end

    # Saves what has been drawn this frame (before NB.swap_buffers) as a PNG file.
    def screenshot(path)
      NB::Image.screen_shot(path)
    end

    # Makes +packed+ (see Color.pack) the current colour.
    def set_color(packed)
      GL.Color4ub(packed & 255, (packed >> 8) & 255, (packed >> 16) & 255, packed >> 24)
    end

    # Blending for colours that carry their alpha already (premultiplied) or not.
    def blend(premultiplied)
      GL.Enable(GL::BLEND)
      if premultiplied
        GL.BlendFunc(GL::ONE, GL::ONE_MINUS_SRC_ALPHA)
      else
        GL.BlendFunc(GL::SRC_ALPHA, GL::ONE_MINUS_SRC_ALPHA)
      end
    end

    def shape(mode, points, color)
      GL.Disable(GL::TEXTURE_2D)
      blend(true)
      set_color(Color.pack(color, true))
      GL.Begin(mode)
      (points.size / 2).times { |i| GL.Vertex2f(points[2 * i], points[2 * i + 1]) }
      GL.End
      nil
    end
    private_class_method :shape
  end
end
