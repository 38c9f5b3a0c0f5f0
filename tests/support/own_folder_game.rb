# A game that reads its data by its scripts' own folder (__dir__, __FILE__), as games written
# for development do; the same lines come out wherever its scripts' folder is found.
module OwnFolderGame
  EXECUTE = <<~'RUBY'
    require_relative 'levels/reader'
    puts File.read(File.expand_path('../data/level.txt', __dir__))
    puts File.read(File.join(__dir__, '../data/level.txt'))
    puts File.read(File.join(File.dirname(__FILE__), '..', 'data', 'level.txt'))
    puts Reader.level
    puts "ruby folder: #{__dir__ == File.join(Dir.pwd, 'ruby')}"
  RUBY
  READER = <<~'RUBY'
    module Reader
      def self.level = File.read(File.join(__dir__, '..', '..', 'data', 'level.txt')) + ' (by reader)'
    end
  RUBY
  FILES = { 'data/level.txt' => 'level one', 'ruby/levels/reader.rb' => READER }.freeze
  OUTPUT = "level one\nlevel one\nlevel one\nlevel one (by reader)\nruby folder: true\n"
end
