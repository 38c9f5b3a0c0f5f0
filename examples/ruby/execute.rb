# The game: runs until it returns.
puts "Example game: ARGV = #{ARGV.inspect}"
puts "Example game: library directory #{NB::LIB_DIR}"
