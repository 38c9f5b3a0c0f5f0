#include "shipped_layout.h"

#include <climits>
#include <sys/stat.h>
#include <unistd.h>

namespace nb_shipped {

std::string executable_dir() {
  char path[PATH_MAX];
  ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
  if (length <= 0) return "";
  std::string dir(path, static_cast<std::size_t>(length));
  std::size_t slash = dir.rfind('/');
  if (slash == std::string::npos) return "";
  dir.resize(slash);
  return dir.empty() ? "/" : dir;
}

bool is_shipped(const std::string &exe_dir) {
  if (exe_dir.empty()) return false;
  struct stat info;
  return stat((exe_dir + "/" + RUBY_DIR).c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool enter_game_folder(const std::string &exe_dir) {
  return !is_shipped(exe_dir) || chdir(exe_dir.c_str()) == 0;
}

InterpreterStart plan_interpreter_start(const std::string &exe_dir, const std::string &program_name) {
  InterpreterStart start;
  start.options.push_back(program_name);
  start.shipped = is_shipped(exe_dir);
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
