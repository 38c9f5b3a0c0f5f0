// A player's download: the engine finds Ruby's library in its own folder and is not steered by
// the player's Ruby set-up. Plain C++ without the interpreter, shared by every platform's
// engine; only executable_dir() knows the system.
//
// The download's folder:
//   NAME                the engine, named after the game
//   main_logo.png       the game's scripts
//   lib/ruby/           Ruby's library (what the packer bundles of it)
//   lib/ruby/native/    its compiled parts: extensions, encodings, rbconfig.rb
// and whatever else the platform needs there (on Linux, lib/ holds the shared libraries).
// The folder lib/ruby beside the executable marks an engine that carries its own Ruby: every
// download, and the Windows build in development too. A Linux build in development has none and
// runs the system's Ruby as installed.
#pragma once

#include <string>
#include <vector>

namespace nb_shipped {

inline constexpr char RUBY_DIR[] = "lib/ruby";
inline constexpr char RUBY_NATIVE_DIR[] = "lib/ruby/native";

// The folder holding the running executable, as an absolute path without a trailing slash;
// empty when the system does not say.
std::string executable_dir();

// Whether an executable in exe_dir carries its own Ruby library.
bool is_shipped(const std::string &exe_dir);

// A download reads the game's files from its own folder wherever the player starts it: makes
// exe_dir the working directory when it carries its own Ruby and the game's scripts
// (main_logo.png) lie beside it. False (errno set) when that fails.
bool enter_game_folder(const std::string &exe_dir);

// How the interpreter starts for an executable in exe_dir.
struct InterpreterStart {
  bool shipped = false;
  // The words handed to ruby_options, program name first (its script, "-e" "", never runs).
  std::vector<std::string> options;
  // Shipped: the whole load path, replacing the interpreter's own (which names the system's
  // folders and RUBYLIB's). Empty in development, where the interpreter's stays.
  std::vector<std::string> load_path;
  // Development without RUBYOPT: gems are off while the interpreter starts and load on first
  // use (see nb_start_interpreter).
  bool gems_on_demand = false;
};

// Development: the interpreter as the ruby program starts, with RUBYOPT (`rubyopt`, its value
// or null) and gems, which load on first use unless RUBYOPT is set. Shipped: gems and RUBYOPT
// off, Ruby's library from the download only (also for the encodings the interpreter loads
// while it starts).
InterpreterStart plan_interpreter_start(const std::string &exe_dir, const std::string &program_name,
                                        const char *rubyopt);

}  // namespace nb_shipped
