# The game author's kit: textures and sprites, a sprite batch, bitmap text, named keys and held
# input, sound effects and a fixed-step game loop, written on NB, GL and AL alone.
#
#   require 'nimbrel'   # in ruby/load.rb: also defines the record classes the engine fills in
require 'nimbrel/records'
require 'nimbrel/keys'
require 'nimbrel/color'
require 'nimbrel/texture'
require 'nimbrel/sprite_batch'
require 'nimbrel/particles'
require 'nimbrel/font'
require 'nimbrel/graphics'
require 'nimbrel/input'
require 'nimbrel/sound'
require 'nimbrel/game'
