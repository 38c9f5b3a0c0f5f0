// The few operating-system services the engine needs beyond standard C and C++, for Linux and
// Windows. Paths are UTF-8 with '/' separators on both.
#pragma once

#include <string>

// The folder of the running executable, without a trailing separator; empty when unknown.
std::string nb_executable_dir();

// The absolute, normalised form of `path` (symbolic links resolved on Linux); empty when the
// path does not exist.
std::string nb_real_path(const std::string &path);

// Whether `path` names a file this process may read.
bool nb_readable(const std::string &path);
