// The few operating-system services the engine needs beyond standard C and C++, for Linux,
// Windows and the browser (whose file system is POSIX's: platform.cpp serves its files and
// platform_web.cpp the rest). Paths are UTF-8 with '/' separators on all.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

// The path of the running executable; empty when the system does not say.
std::string nb_executable_path();

// The absolute, normalised form of `path` (symbolic links resolved on Linux); empty when the
// path does not exist.
std::string nb_real_path(const std::string &path);

// Whether `path` names a file this process may read.
bool nb_readable(const std::string &path);

// Whether `path` names a folder.
bool nb_is_directory(const std::string &path);

// Makes `path` the working directory; false (errno set) when that fails.
bool nb_change_directory(const std::string &path);

// Why nb_read_regular_file refused a file.
enum class NbFileRefusal { none, cannot_open, directory, fifo, device, socket, not_regular, too_large, cannot_read };

// Reads the whole of a regular file of at most `limit` bytes into `bytes`. Anything else is
// refused before a byte is read (a named pipe or a device never blocks the call); `*system_error`
// is the system's reason for cannot_open and cannot_read, else 0. A file that shrinks while it is
// read gives what it still held.
NbFileRefusal nb_read_regular_file(const std::string &path, std::size_t limit, std::vector<unsigned char> *bytes,
                                   int *system_error);

// What the process sets up on this platform before the interpreter starts (the browser's
// larger first heap); nothing elsewhere.
void nb_platform_prepare();

// What the interpreter needs on this platform once it runs (the browser's suspending sleep);
// nothing elsewhere.
void nb_platform_setup_interpreter();

// The error that ended the game, for platforms that show it in their own way (the browser's
// page); nothing elsewhere.
void nb_platform_report_error(const char *class_name, const char *message, const char *backtrace);

// Up to `count` bytes from the start of the regular file `path`; empty when it is not one or
// cannot be read.
std::string nb_read_start(const std::string &path, std::size_t count);

// Whether the system may have a Ruby of its own for an engine in development to run. Windows has
// none: its engine always carries the Ruby it was built with (lib/ruby beside it).
#ifdef _WIN32
inline constexpr bool NB_SYSTEM_RUBY = false;
#else
inline constexpr bool NB_SYSTEM_RUBY = true;
#endif
