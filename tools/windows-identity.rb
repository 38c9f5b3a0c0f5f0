# Writes the Windows engine's resources, the places a download's name and icon go:
#   ruby tools/windows-identity.rb OUT_DIR   -> OUT_DIR/identity.rc, OUT_DIR/identity.ico
# The icon's image and the version's names are placeholders of a fixed room, which
# nimbrel-pack --windows fills in the copy it ships (tools/pack_download.rb, WindowsIdentity).
require 'zlib'

out = ARGV.fetch(0)
# Kept in step with WindowsIdentity in tools/pack_download.rb.
ICON_ROOM = 65_536
NAME_PLACEHOLDER = 'NIMBREL-NAME-' + 'x' * 100

# A 32x32 grey PNG: the icon of an engine no packer has named.
def png(width, height, rgba)
  chunk = ->(type, data) { [data.bytesize].pack('N') + type + data + [Zlib.crc32(type + data)].pack('N') }
  rows = (("\0" + rgba.pack('C4') * width) * height).b
  "\x89PNG\r\n\x1a\n".b + chunk.('IHDR', [width, height, 8, 6, 0, 0, 0].pack('NNC5')) +
    chunk.('IDAT', Zlib::Deflate.deflate(rows)) + chunk.('IEND', '')
end

image = png(32, 32, [128, 128, 128, 255]).ljust(ICON_ROOM, "\0")
icon = [0, 1, 1].pack('v3') + [32, 32, 0, 0, 1, 32, ICON_ROOM, 22].pack('C4v2V2') + image
File.binwrite(File.join(out, 'identity.ico'), icon)
File.write(File.join(out, 'identity.rc'), <<~RC)
  1 ICON "identity.ico"
  1 VERSIONINFO
  FILEVERSION 1,0,0,0
  PRODUCTVERSION 1,0,0,0
  FILEOS 0x40004
  FILETYPE 0x1
  BEGIN
    BLOCK "StringFileInfo"
    BEGIN
      BLOCK "040904B0"
      BEGIN
        VALUE "FileDescription", "#{NAME_PLACEHOLDER}"
        VALUE "ProductName", "#{NAME_PLACEHOLDER}"
      END
    END
    BLOCK "VarFileInfo"
    BEGIN
      VALUE "Translation", 0x409, 1200
    END
  END
RC
