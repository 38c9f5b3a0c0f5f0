# Loaded by the engine before it registers its modules: defines the record classes the
# engine fills in, then the game's own code.
module NB
  Image = Struct.new(:data, :width, :height, :format)
  SoundStruct = Struct.new(:data, :rate, :format)
  module Event
    KeyboardEvent = Struct.new(:pressed, :key, :modifiers)
    MouseMotionEvent = Struct.new(:position, :motion)
    MouseButtonEvent = Struct.new(:pressed, :button, :position)
  end
end

require 'ruby/sprite'
