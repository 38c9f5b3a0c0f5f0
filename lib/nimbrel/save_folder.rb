# A folder of the player's own for a game's saves and settings, apart from the game's folder,
# which may be read-only (a download unpacked under Program Files or /opt):
#
#   path = File.join(Nimbrel.save_folder('Star Catcher'), 'scores.json')
#
# On Linux it is $XDG_DATA_HOME/NAME (~/.local/share/NAME when XDG_DATA_HOME is unset or not an
# absolute path, as the XDG base directory rules say); on Windows %APPDATA%/NAME. The folder is
# made when missing, readable by the player alone.
module Nimbrel
  # A name the folder may take: one folder name, no path.
  SAVE_FOLDER_NAME = /\A(?!\.\.?\z)[^\/\\:*?"<>|\x00-\x1f]+\z/

  def self.save_folder(name)
    name = String(name)
    unless SAVE_FOLDER_NAME.match?(name) && name.strip == name
      raise ArgumentError, "a save folder's name must be one folder name, not #{name.inspect}"
    end
    folder = File.join(save_folder_base, name)
    Dir.mkdir(folder, 0o700) unless File.directory?(folder)
    folder
  end

  def self.save_folder_base
    if File::ALT_SEPARATOR
      base = ENV['APPDATA'].to_s.tr('\\', '/')
      base = File.join(Dir.home, 'AppData', 'Roaming') if base.empty?
    else
      base = ENV['XDG_DATA_HOME'].to_s
      base = File.join(Dir.home, '.local', 'share') unless base.start_with?('/')
    end
    make_folders(base)
    base
  end

  # Makes +path+ and the folders above it that are missing.
  def self.make_folders(path)
    return if File.directory?(path)
    make_folders(File.dirname(path)) unless File.dirname(path) == path
    Dir.mkdir(path, 0o700) unless File.directory?(path)
  end
  private_class_method :save_folder_base, :make_folders
end
