// nimbrel-pack GAME_DIR [-o OUTPUT] [--logo PNG]
// nimbrel-pack --linux|--windows GAME_DIR [-o OUT] [--logo PNG] [--name NAME] [--icon PNG]
// nimbrel-pack --web GAME_DIR [-o OUT] [--logo PNG]
// Turns a game directory into a shipped game: every .rb under GAME_DIR, keyed by its path
// relative to GAME_DIR, Marshal'ed and scrambled behind a logo image in "main_logo.png". With
// a target (--linux, --windows), makes a player's download around it (tools/pack_download.rb);
// with --web, the game's web page (tools/pack_web.rb).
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
#include "pack_download_rb.h"
#include "pack_web_rb.h"
#include "shipped_layout.h"

// After the standard headers: the interpreter's header renames printf-family functions.
#include <ruby.h>

static const char USAGE[] =
    "usage: nimbrel-pack GAME_DIR [-o OUTPUT] [--logo PNG]\n"
    "       nimbrel-pack --linux|--windows GAME_DIR [-o OUT] [--logo PNG] [--name NAME] [--icon PNG]\n"
    "       nimbrel-pack --web GAME_DIR [-o OUT] [--logo PNG]\n";

// Targets of a player's download, as --NAME options; tools/pack_download.rb makes each.
static const char *const TARGETS[] = {"linux", "windows", "web"};

// Collects the scripts with the interpreter, so that the table is exactly what the engine's
// Marshal.load restores. Sources keep their bytes and are tagged UTF-8, as files read by
// require would be.
// The scripts are those the packer's walk of the game folder found ($pack_scripts): no hidden
// ones, none of an earlier download, none through a link out of the folder.
static const char COLLECT_SCRIPTS[] =
    "dir = $pack_dir\n"
    "table = {}\n"
    "$pack_scripts.each do |rel|\n"
    "  table[rel] = File.binread(File.join(dir, rel)).force_encoding(Encoding::UTF_8)\n"
    "end\n"
    // A game that requires the kit gets the kit's scripts under the keys require looks
    // for ("nimbrel.rb", "nimbrel/font.rb", ...). They take the place of the game's own files
    // of those names, as the kit stands before the game's folder on the load path in
    // development: one kit in both modes.
    "uses_kit = table.each_value.any? { |src| src.b =~ /\\brequire\\s*\\(?\\s*['\"]nimbrel(\\/[^'\"]*)?['\"]/n }\n"
    "$pack_kit = uses_kit\n"
    "if $pack_kit && $pack_kit_dir\n"
    "  (['nimbrel.rb'] + Dir.glob('nimbrel/**/*.rb', base: $pack_kit_dir).sort).each do |rel|\n"
    "    if table.key?(rel)\n"
    "      warn \"nimbrel-pack: the game's own #{rel} is left out: require finds the engine's kit instead, \" \\\n"
    "           'as it does in development'\n"
    "    end\n"
    "    table[rel] = File.binread(File.join($pack_kit_dir, rel)).force_encoding(Encoding::UTF_8)\n"
    "  end\n"
    "end\n"
    "$pack_count = table.size\n"
    "$pack_table_keys = table.keys.sort\n"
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

// Writes the carrier to `output` through a temporary file beside it, so that a failure never
// leaves a broken file. Returns an error message, empty on success.
static std::string write_carrier_file(const std::string &output, const std::string &logo,
                                      const std::string &payload) {
  unsigned char key[nb_archive::KEY_SIZE];
  std::random_device random;
  for (auto &byte : key) byte = static_cast<unsigned char>(random());

  std::string temporary = output + ".partial";
  std::FILE *out = std::fopen(temporary.c_str(), "wb");
  if (!out) return "cannot write '" + output + "': " + std::strerror(errno);
  bool written = nb_archive::write_carrier(out, logo, key, payload);
  if (std::fclose(out) != 0) written = false;
  if (!written || std::rename(temporary.c_str(), output.c_str()) != 0) {
    std::remove(temporary.c_str());
    return "cannot write '" + output + "'";
  }
  return "";
}

// The message of the exception a protected evaluation ended with.
static std::string pending_message() {
  VALUE message = rb_funcall(rb_errinfo(), rb_intern("message"), 0);
  return StringValueCStr(message);
}

// Prints what went into the download or the carrier and what was left out, one line each.
static void print_report(const char *expression) {
  int state = 0;
  VALUE lines = rb_eval_string_protect(expression, &state);
  if (state || !RB_TYPE_P(lines, T_ARRAY)) return;
  for (long i = 0; i < RARRAY_LEN(lines); ++i) {
    VALUE line = rb_ary_entry(lines, i);
    std::printf("%s\n", StringValueCStr(line));
  }
}

// Makes the download around the carrier, which goes where the download wants it (the download
// was begun by begin_download). Returns the process status.
static int make_download(const std::string &target, const std::string &game_dir, const std::string &logo,
                         const std::string &payload, long count) {
  int state = 0;
  VALUE carrier = rb_eval_string("$pack_download.carrier_path");
  std::string carrier_path(RSTRING_PTR(carrier), RSTRING_LEN(carrier));
  std::string error = write_carrier_file(carrier_path, logo, payload);
  if (error.empty()) {
    rb_eval_string_protect("$pack_made = $pack_download.finish", &state);
    if (state) error = pending_message();
  }
  if (!error.empty()) {
    rb_eval_string_protect("$pack_download.abandon", &state);
    return fail(error);
  }
  VALUE made = rb_gv_get("pack_made");
  VALUE folder = rb_ary_entry(made, 0), archive = rb_ary_entry(made, 1);
  std::printf("Packed %ld scripts from %s into %s, with the engine for %s\nArchive: %s\n", count,
              game_dir.c_str(), StringValueCStr(folder), target.c_str(), StringValueCStr(archive));
  print_report("$pack_download.report($pack_table_keys)");
  return 0;
}

// Loads the download maker and finds the game's scripts: for a download, as the download's
// walk of the game folder found them; otherwise by the same walk. Returns an error message,
// empty on success.
static std::string find_scripts(const std::string &target, const std::string &output, bool named,
                                const std::string &name, const std::string &icon) {
  rb_gv_set("pack_mark_name", rb_str_new_cstr(nb_shipped::DOWNLOAD_MARK));
  rb_gv_set("pack_mark_text", rb_str_new_cstr(nb_shipped::DOWNLOAD_MARK_TEXT));
  int state = 0;
  rb_eval_string_protect(PACK_DOWNLOAD_RB, &state);
  if (!state) rb_eval_string_protect(PACK_WEB_RB, &state);
  if (state) return "the download maker failed to load: " + pending_message();
  if (target.empty()) {
    rb_eval_string_protect("$pack_scripts = NimbrelPack::GameFolder.new($pack_dir).scripts", &state);
    return state ? pending_message() : "";
  }
  rb_gv_set("pack_target", rb_str_new_cstr(target.c_str()));
  rb_gv_set("pack_output", rb_str_new_cstr(output.c_str()));
  rb_gv_set("pack_tool_dir", rb_str_new_cstr(nb_shipped::executable_dir().c_str()));
  // Where `make windows` builds the Windows engine in this checkout.
  rb_gv_set("pack_windows_build", rb_str_new_cstr(NIMBREL_WINDOWS_BUILD));
  // And where `make web` builds the browser engine.
  rb_gv_set("pack_web_build", rb_str_new_cstr(NIMBREL_WEB_BUILD));
  rb_gv_set("pack_player_libs_list", rb_str_new_cstr(NIMBREL_PLAYER_LIBS_LIST));
  rb_gv_set("pack_name", named ? rb_str_new(name.data(), static_cast<long>(name.size())) : Qnil);
  rb_gv_set("pack_icon", icon.empty() ? Qnil : rb_str_new_cstr(icon.c_str()));
  rb_eval_string_protect(
      "$pack_download = if $pack_target == 'web'\n"
      "  NimbrelPack::WebDownload.new($pack_dir, $pack_output,\n"
      "                               ENV.fetch('NIMBREL_WEB_BUILD', $pack_web_build), $pack_kit_dir)\n"
      "else\n"
      "  NimbrelPack::Download.new($pack_target, $pack_dir, $pack_output, $pack_tool_dir,\n"
      "                            name: $pack_name, icon: $pack_icon)\n"
      "end\n"
      "$pack_scripts = $pack_download.game.scripts",
      &state);
  return state ? pending_message() : "";
}

// Gives up a download begun by find_scripts and reports why.
static int give_up(const std::string &message) {
  int state = 0;
  rb_eval_string_protect("$pack_download&.abandon", &state);
  return fail(message);
}

int main(int argc, char **argv) {
  std::string game_dir, output, logo_path, target, name, icon;
  bool named = false;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    bool is_target = false;
    for (const char *name : TARGETS) is_target = is_target || arg == std::string("--") + name;
    if ((arg == "-o" || arg == "--logo") && i + 1 < argc) {
      (arg == "-o" ? output : logo_path) = argv[++i];
    } else if (arg == "--name" && i + 1 < argc) {
      name = argv[++i];
      named = true;
    } else if (arg == "--icon" && i + 1 < argc) {
      icon = argv[++i];
    } else if (is_target && target.empty()) {
      target = arg.substr(2);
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
  // A name and an icon are a desktop download's: a carrier alone has no window of its own,
  // and a web page has the browser's.
  if ((target.empty() || target == "web") && (named || !icon.empty())) {
    std::fputs(USAGE, stderr);
    return 2;
  }
  if (output.empty() && target.empty()) output = nb_archive::CARRIER_NAME;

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
  std::string error = find_scripts(target, output, named, name, icon);
  if (!error.empty()) return give_up(error);
  int state = 0;
  rb_eval_string_protect(COLLECT_SCRIPTS, &state);
  if (state) return give_up("cannot read the game's scripts in '" + game_dir + "': " + pending_message());
  if (RTEST(rb_gv_get("pack_kit")) && !kit_dir[0])
    return give_up("the game requires the kit (nimbrel), but the kit's folder was not found");
  long count = NUM2LONG(rb_gv_get("pack_count"));
  if (count == 0) return give_up("no .rb scripts under '" + game_dir + "'");
  VALUE dumped = rb_gv_get("pack_payload");
  std::string payload(RSTRING_PTR(dumped), RSTRING_LEN(dumped));

  if (!target.empty()) return make_download(target, game_dir, logo, payload, count);
  error = write_carrier_file(output, logo, payload);
  if (!error.empty()) return fail(error);
  std::printf("Packed %ld scripts from %s into %s\n", count, game_dir.c_str(), output.c_str());
  print_report("$pack_table_keys.map { |key| \"  script  #{key}\" }");
  return 0;
}
