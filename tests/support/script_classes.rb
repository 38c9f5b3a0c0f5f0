# The record classes the engine fills in, as every test and benchmark game's "ruby/load.rb"
# defines them (read as text and written into the games).
module NB
  Image = Struct.new(:data, :width, :height, :format)
  SoundStruct = Struct.new(:data, :rate, :format)
  module Event
    KeyboardEvent = Struct.new(:pressed, :key, :modifiers)
    MouseMotionEvent = Struct.new(:position, :motion)
    MouseButtonEvent = Struct.new(:pressed, :button, :position)
  end
end
