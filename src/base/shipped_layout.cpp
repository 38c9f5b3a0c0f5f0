#include "shipped_layout.h"

#include "archive.h"
#include "platform.h"

namespace nb_shipped {

std::string executable_dir() {
  std::string dir = nb_executable_path();
  std::size_t slash = dir.rfind('/');
  if (slash == std::string::npos) return "";
  dir.resize(slash);
  return dir.empty() ? "/" : dir;
}

bool is_download(const std::string &exe_dir) {
  if (exe_dir.empty()) return false;
  const std::string text(DOWNLOAD_MARK_TEXT);
  return nb_read_start(exe_dir + "/" + DOWNLOAD_MARK, text.size()) == text &&
         nb_is_directory(exe_dir + "/" + RUBY_DIR);
}

DownloadInfo download_info(const std::string &exe_dir) {
  DownloadInfo info;
  if (!is_download(exe_dir)) return info;
  const std::string mark = nb_read_start(exe_dir + "/" + DOWNLOAD_MARK, DOWNLOAD_MARK_LIMIT);
  std::size_t at = std::string(DOWNLOAD_MARK_TEXT).size();
  while (at < mark.size()) {
    std::size_t end = mark.find('\n', at);
    if (end == std::string::npos) break;  // a line cut short by the limit is not read
    const std::string line = mark.substr(at, end - at);
    at = end + 1;
    if (line.rfind("name=", 0) == 0) info.name = line.substr(5);
    // The icon is a file of the download, by a plain relative path.
    if (line.rfind("icon=", 0) == 0 && line.size() > 5 && line[5] != '/' && line.find("..") == std::string::npos &&
        line.find('\\') == std::string::npos && line.find(':') == std::string::npos)
      info.icon = exe_dir + "/" + line.substr(5);
  }
  return info;
}

bool is_shipped(const std::string &exe_dir) {
  if constexpr (NB_SYSTEM_RUBY) return is_download(exe_dir);
  return !exe_dir.empty() && nb_is_directory(exe_dir + "/" + RUBY_DIR);
}

bool enter_game_folder(const std::string &exe_dir) {
  const bool download = is_download(exe_dir) && nb_readable(exe_dir + "/" + nb_archive::CARRIER_NAME);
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
