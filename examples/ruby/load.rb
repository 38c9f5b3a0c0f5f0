# Loaded by the engine before it registers its modules: the kit (which also defines the record
# classes the engine fills in), then the game's own code.
require 'nimbrel'
require 'ruby/star_catcher'
require 'ruby/demo_pilot'
