#include "shipped_layout.h"

#include "archive.h"
#include "platform.h"

namespace nb_shipped {

std::string executable_dir() {
  std::string dir = nb_executable_path();
  std::size_t slash = dir.rfind('/');
  if (slash == std::string::npos) return "";
  dir.resize(slash);
  // For "/game" the cut leaves nothing, so the root is returned as "/"; empty means unknown.
  return dir.empty() ? "/" : dir;
}

bool is_shipped(const std::string &exe_dir) {
  return !exe_dir.empty() && nb_is_directory(exe_dir + "/" + RUBY_DIR);
}

bool enter_game_folder(const std::string &exe_dir) {
  const bool download = is_shipped(exe_dir) && nb_readable(exe_dir + "/" + nb_archive::CARRIER_NAME);
  // Outside a download the working directory stays as it is, and that counts as success.
  return !download || nb_change_directory(exe_dir);
}

InterpreterStart plan_interpreter_start(const std::string &exe_dir, const std::string &program_name,
                                        const char *rubyopt) {
  InterpreterStart start;
  start.options.push_back(program_name);
  start.shipped = is_shipped(exe_dir);
  if (!start.shipped && (!rubyopt || !*rubyopt)) {
    // Loading RubyGems is most of the interpreter's start (about 25 of 32 ms); a game seldom
    // needs it, so it loads on first use instead. A RUBYOPT may require a gem (bundler/setup)
    // while the interpreter starts: with one, gems load at once as usual.
    start.options.push_back("--disable=gems");
    start.gems_on_demand = true;
  }
  if (start.shipped) {
    std::string base = exe_dir == "/" ? "" : exe_dir;
    start.load_path = {base + "/" + RUBY_DIR, base + "/" + RUBY_NATIVE_DIR};
    start.options.push_back("--disable=gems,rubyopt");
    for (const std::string &dir : start.load_path) {
      start.options.push_back("-I");
      start.options.push_back(dir);
    }
  }
  start.options.push_back("-e");
  start.options.push_back("");
  return start;
}

}  // namespace nb_shipped
