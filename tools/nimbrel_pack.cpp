// nimbrel-pack GAME_DIR [-o OUTPUT] [--logo PNG]
// Turns a game directory into a shipped game: every .rb under GAME_DIR, keyed by its path
// relative to GAME_DIR, Marshal'ed and scrambled behind a logo image in "main_logo.png".
#include <climits>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <random>
#include <string>

#include "archive.h"
#include "default_logo.h"
#include "interpreter.h"
#include "kit_path.h"

// After the standard headers: the interpreter's header renames printf-family functions.
#include <ruby.h>

static const char USAGE[] = "usage: nimbrel-pack GAME_DIR [-o OUTPUT] [--logo PNG]\n";

// Collects the scripts with the interpreter, so that the table is exactly what the engine's
// Marshal.load restores. Sources keep their bytes and are tagged UTF-8, as files read by
// require would be.
static const char COLLECT_SCRIPTS[] =
    "dir = $pack_dir\n"
    "Dir.entries(dir)\n"  // raises with the system's reason when the directory can't be read
    "table = {}\n"
    "Dir.glob('**/*.rb', base: dir).sort.each do |rel|\n"
    "  path = File.join(dir, rel)\n"
    "  next unless File.file?(path)\n"
    "  table[rel] = File.binread(path).force_encoding(Encoding::UTF_8)\n"
    "end\n"
    // A game that requires the kit gets the kit's scripts under the keys require looks
    // for ("nimbrel.rb", "nimbrel/font.rb", ...), unless it carries its own copy.
    "uses_kit = table.each_value.any? { |src| src.b =~ /\\brequire\\s*\\(?\\s*['\"]nimbrel(\\/[^'\"]*)?['\"]/n }\n"
    "$pack_kit = uses_kit && !table.key?('nimbrel.rb')\n"
    "if $pack_kit && $pack_kit_dir\n"
    "  (['nimbrel.rb'] + Dir.glob('nimbrel/**/*.rb', base: $pack_kit_dir).sort).each do |rel|\n"
    "    table[rel] ||= File.binread(File.join($pack_kit_dir, rel)).force_encoding(Encoding::UTF_8)\n"
    "  end\n"
    "end\n"
    "$pack_count = table.size\n"
    "$pack_payload = Marshal.dump(table)\n";

static bool read_file(const std::string &path, std::string &out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return !in.bad();
}

static int fail(const std::string &message) {
  std::fprintf(stderr, "nimbrel-pack: %s\n", message.c_str());
  return 1;
}

int main(int argc, char **argv) {
  std::string game_dir, output = nb_archive::CARRIER_NAME, logo_path;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    if ((arg == "-o" || arg == "--logo") && i + 1 < argc) {
      (arg == "-o" ? output : logo_path) = argv[++i];
    } else if (arg == "-h" || arg == "--help") {
      std::fputs(USAGE, stdout);
      return 0;
    } else if (game_dir.empty() && !arg.empty() && arg[0] != '-') {
      game_dir = arg;
    } else {
      std::fputs(USAGE, stderr);
      return 2;
    }
  }
  if (game_dir.empty()) {
    std::fputs(USAGE, stderr);
    return 2;
  }

  std::string logo(reinterpret_cast<const char *>(default_logo_png), default_logo_png_len);
  if (!logo_path.empty() && !read_file(logo_path, logo))
    return fail("cannot read logo '" + logo_path + "'");
  static const char PNG_SIGNATURE[] = "\x89PNG\r\n\x1a\n";
  if (logo.size() < 8 || std::memcmp(logo.data(), PNG_SIGNATURE, 8) != 0)
    return fail("logo '" + logo_path + "' is not a PNG image");
  if (logo.size() > static_cast<std::size_t>(nb_archive::KEY_OFFSET))
    return fail("logo '" + logo_path + "' is " + std::to_string(logo.size()) +
                " bytes; it must be at most " + std::to_string(nb_archive::KEY_OFFSET) + " bytes");

  RUBY_INIT_STACK;
  nb_start_interpreter(&argc, &argv, "nimbrel-pack");
  rb_gv_set("pack_dir", rb_str_new_cstr(game_dir.c_str()));
  static char kit_dir[PATH_MAX];
  if (nb_find_kit_dir(kit_dir, sizeof kit_dir)) rb_gv_set("pack_kit_dir", rb_str_new_cstr(kit_dir));
  int state = 0;
  rb_eval_string_protect(COLLECT_SCRIPTS, &state);
  if (state) {
    VALUE message = rb_funcall(rb_errinfo(), rb_intern("message"), 0);
    return fail("cannot read game directory '" + game_dir + "': " + StringValueCStr(message));
  }
  if (RTEST(rb_gv_get("pack_kit")) && !kit_dir[0])
    return fail("the game requires the kit (nimbrel), but the kit's folder was not found");
  long count = NUM2LONG(rb_gv_get("pack_count"));
  if (count == 0) return fail("no .rb scripts under '" + game_dir + "'");
  VALUE dumped = rb_gv_get("pack_payload");
  std::string payload(RSTRING_PTR(dumped), RSTRING_LEN(dumped));

  unsigned char key[nb_archive::KEY_SIZE];
  std::random_device random;
  for (auto &byte : key) byte = static_cast<unsigned char>(random());

  // Written beside the output and renamed into place, so a failure never leaves a broken file.
  std::string temporary = output + ".partial";
  std::FILE *out = std::fopen(temporary.c_str(), "wb");
  if (!out) return fail("cannot write '" + output + "': " + std::strerror(errno));
  bool written = nb_archive::write_carrier(out, logo, key, payload);
  if (std::fclose(out) != 0) written = false;
  if (!written || std::rename(temporary.c_str(), output.c_str()) != 0) {
    std::remove(temporary.c_str());
    return fail("cannot write '" + output + "'");
  }
  std::printf("Packed %ld scripts from %s into %s\n", count, game_dir.c_str(), output.c_str());
  return 0;
}
