module Nimbrel
  # What the player holds now: keys, mouse buttons and the mouse position, kept up to date from
  # the engine's input records. Keys are Symbols (Nimbrel::Keys) or Integer codes; buttons
  # :left, :middle, :right, :wheel_up, :wheel_down or 1 to 5.
  class Input
    attr_reader :mouse_x, :mouse_y

    def initialize
      @held = {}
      @pressed = {}
      @released = {}
      @buttons = {}
      @clicked = {}
      @mouse_x = 0
      @mouse_y = 0
    end

    # Takes one record from NB::Event.each into account.
    def handle(record)
      case record
      when NB::Event::KeyboardEvent
        code = record[1]
        if record[0]
          @pressed[code] = true unless @held[code]
          @held[code] = true
        else
          @held.delete(code)
          @released[code] = true
        end
      when NB::Event::MouseMotionEvent
        @mouse_x, @mouse_y = record[0]
      when NB::Event::MouseButtonEvent
        button = record[1]
        @mouse_x, @mouse_y = record[2]
        if record[0]
          @buttons[button] = true
          @clicked[button] = true
        else
          @buttons.delete(button)
        end
      end
      self
    end

    # Is the key held down now? :shift, :ctrl and :alt are either of the two keys.
    def key_down?(key)
      seen?(@held, key)
    end

    # Did the key go down since the last update step?
    def key_pressed?(key)
      seen?(@pressed, key)
    end

    # Did the key come up since the last update step?
    def key_released?(key)
      seen?(@released, key)
    end

    # The keys held now, as Symbols (Integer codes for keys without a name).
    def keys_down
      @held.keys.map { |code| Keys.name(code) || code }
    end

    # Is the mouse button held down now?
    def mouse_down?(button = :left)
      @buttons.key?(Buttons.code(button))
    end

    # Was the mouse button pressed since the last update step?
    def mouse_clicked?(button = :left)
      @clicked.key?(Buttons.code(button))
    end

    # [x, y] in the engine's coordinates: pixels from the bottom-left corner.
    def mouse_position
      [@mouse_x, @mouse_y]
    end

    # Forgets the presses and releases seen so far (the game loop calls it after each update
    # step, so that every press is seen by exactly one step).
    def next_step
      @pressed.clear
      @released.clear
      @clicked.clear
      self
    end

    # Forgets everything held (for example when the window loses the keyboard).
    def reset
      [@held, @pressed, @released, @buttons, @clicked].each(&:clear)
      self
    end

    private

    def seen?(codes, key)
      either = Keys::EITHER[key]
      either ? (codes.key?(either[0]) || codes.key?(either[1])) : codes.key?(Keys.code(key))
    end
  end
end
