# The record classes the engine fills in. A game that defines its own before requiring the kit
# keeps them; the kit reads records by position only.
module NB
  Image = Struct.new(:data, :width, :height, :format) unless const_defined?(:Image, false)
  SoundStruct = Struct.new(:data, :rate, :format) unless const_defined?(:SoundStruct, false)
  module Event
    KeyboardEvent = Struct.new(:pressed, :key, :modifiers) unless const_defined?(:KeyboardEvent, false)
    MouseMotionEvent = Struct.new(:position, :motion) unless const_defined?(:MouseMotionEvent, false)
    MouseButtonEvent = Struct.new(:pressed, :button, :position) unless const_defined?(:MouseButtonEvent, false)
  end
end
