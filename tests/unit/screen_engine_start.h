// Starts the engine in a unit test process as the program does (NB_init, then Start_Nimbrel)
// on a fresh game directory; once per process, since the start registers constants.
#pragma once

#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "NB.h"

namespace fs = std::filesystem;

// Writes the game (the record classes in "ruby/load.rb", +execute+ as "ruby/execute.rb"),
// makes it the working directory and runs the start-up up to the end of "ruby/execute.rb".
// Returns the directory.
inline fs::path start_engine_with(const std::string &execute) {
  char pattern[] = "/tmp/nimbrel-screen-XXXXXX";
  if (!mkdtemp(pattern)) ADD_FAILURE() << "no temporary directory";
  fs::path dir = pattern;
  fs::create_directories(dir / "ruby");
  std::ofstream(dir / "ruby" / "load.rb")
      << "module NB\n"
         "  Image = Struct.new(:data, :width, :height, :format)\n"
         "  SoundStruct = Struct.new(:data, :rate, :format)\n"
         "  module Event\n"
         "    KeyboardEvent = Struct.new(:pressed, :key, :modifiers)\n"
         "    MouseMotionEvent = Struct.new(:position, :motion)\n"
         "    MouseButtonEvent = Struct.new(:pressed, :button, :position)\n"
         "  end\n"
         "end\n";
  std::ofstream(dir / "ruby" / "execute.rb") << execute;
  fs::current_path(dir);
  NB_init();
  int state = 0;
  rb_protect(Start_Nimbrel, Qnil, &state);
  if (state) {
    rb_eval_string_protect("STDERR.puts $!, $!.backtrace", nullptr);
    rb_set_errinfo(Qnil);
    ADD_FAILURE() << "the engine did not start";
  }
  return dir;
}
