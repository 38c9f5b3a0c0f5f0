/*
 * Wraps the operating system's file and process calls twice, once over Windows' wide-character
 * functions and once over POSIX, and the preprocessor picks one set. On Windows a path is widened
 * to UTF-16 before it reaches the system, and a path that comes back is narrowed to UTF-8 with '/'
 * separators, so callers see one form. Failures come back as an empty string, false or a refusal
 * code. Nothing is cached between calls, but changing the working directory affects the whole
 * process and so how later relative paths resolve.
 */
#include "platform.h"

#ifdef _WIN32
#include <direct.h>
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <windows.h>

#include <algorithm>
#include <cerrno>
#include <vector>

namespace {

// The length of -1 makes the system count the terminator too: "abc" measures 4, is converted into
// 4 units and then trimmed to 3. An empty result means either empty input or a failed conversion,
// and the callers refuse both.
std::wstring widen(const std::string &text) {
  int length = MultiByteToWideChar(CP_UTF8, 0, text.c_str(), -1, nullptr, 0);
  if (length <= 0) return std::wstring();
  std::wstring wide(static_cast<std::size_t>(length), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text.c_str(), -1, wide.data(), length);
  wide.resize(static_cast<std::size_t>(length) - 1);
  return wide;
}

// UTF-8 with '/' separators, as the interpreter writes Windows paths.
std::string narrow(const std::wstring &wide) {
  int length = WideCharToMultiByte(CP_UTF8, 0, wide.c_str(), -1, nullptr, 0, nullptr, nullptr);
  if (length <= 0) return std::string();
  std::string text(static_cast<std::size_t>(length), '\0');
  WideCharToMultiByte(CP_UTF8, 0, wide.c_str(), -1, text.data(), length, nullptr, nullptr);
  text.resize(static_cast<std::size_t>(length) - 1);
  // Replacing single bytes cannot damage a UTF-8 character, because the bytes of a multi-byte
  // sequence are all 0x80 or above.
  for (char &c : text) {
    if (c == '\\') c = '/';
  }
  return text;
}

}  // namespace

std::string nb_executable_path() {
  std::vector<wchar_t> path(MAX_PATH);
  for (;;) {
    DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (length == 0) return std::string();
    // A result that fills the buffer was cut short, so the buffer doubles (260, 520, ...) until
    // the path and its terminator fit.
    if (length < path.size()) break;
    path.resize(path.size() * 2);
  }
  return narrow(path.data());
}

std::string nb_real_path(const std::string &path) {
  std::wstring wide = widen(path);
  // _wfullpath works on the text alone and accepts paths that do not exist, so existence is tested
  // first.
  if (wide.empty() || _waccess(wide.c_str(), 0) != 0) return std::string();
  wchar_t *full = _wfullpath(nullptr, wide.c_str(), 0);
  if (!full) return std::string();
  // Trailing slashes are then dropped: "C:/games/" becomes "C:/games", while "C:/" keeps its three
  // characters because that slash names the root.
  std::string result = narrow(full);
  free(full);
  while (result.size() > 3 && result.back() == '/') result.pop_back();
  return result;
}

bool nb_readable(const std::string &path) {
  std::wstring wide = widen(path);
  return !wide.empty() && _waccess(wide.c_str(), 4) == 0;
}

bool nb_is_directory(const std::string &path) {
  std::wstring wide = widen(path);
  struct _stat64 info;
  return !wide.empty() && _wstat64(wide.c_str(), &info) == 0 && (info.st_mode & _S_IFDIR);
}

bool nb_change_directory(const std::string &path) {
  std::wstring wide = widen(path);
  return !wide.empty() && _wchdir(wide.c_str()) == 0;
}

NbFileRefusal nb_read_regular_file(const std::string &path, std::size_t limit, std::vector<unsigned char> *bytes,
                                   int *system_error) {
  bytes->clear();
  *system_error = 0;
  std::wstring wide = widen(path);
  struct _stat64 info;
  if (wide.empty() || _wstat64(wide.c_str(), &info) != 0) {
    *system_error = wide.empty() ? EINVAL : errno;
    return NbFileRefusal::cannot_open;
  }
  // Windows has no named pipes in its file system; devices (NUL, CON, COM1) are character ones.
  const auto kind = info.st_mode & _S_IFMT;
  if (kind == _S_IFDIR) return NbFileRefusal::directory;
  if (kind == _S_IFCHR) return NbFileRefusal::device;
  if (kind != _S_IFREG) return NbFileRefusal::not_regular;
  // Without _O_BINARY the runtime would turn CR LF into LF and take Ctrl-Z as the end of the file.
  int fd = _wopen(wide.c_str(), _O_RDONLY | _O_BINARY);
  if (fd < 0) {
    *system_error = errno;
    return NbFileRefusal::cannot_open;
  }
  NbFileRefusal result = NbFileRefusal::none;
  // The path may name something else by now, so type and size are taken again from the open
  // descriptor; this size is the one held against the limit.
  if (_fstat64(fd, &info) != 0 || (info.st_mode & _S_IFMT) != _S_IFREG) {
    result = NbFileRefusal::not_regular;
  } else if (static_cast<unsigned long long>(info.st_size) > limit) {
    result = NbFileRefusal::too_large;
  } else {
    bytes->resize(static_cast<std::size_t>(info.st_size));
    std::size_t filled = 0;
    while (filled < bytes->size()) {
      // _read returns an int, so one request is capped at 1 GiB; a 2.5 GiB file takes at least
      // three.
      const std::size_t chunk = std::min<std::size_t>(bytes->size() - filled, 1 << 30);
      const int got = _read(fd, bytes->data() + filled, static_cast<unsigned>(chunk));
      if (got < 0) {
        *system_error = errno;
        result = NbFileRefusal::cannot_read;
        break;
      }
      if (got == 0) break;
      filled += static_cast<std::size_t>(got);
    }
    // Keeps only what was read when the file ended early, and nothing after a read error.
    bytes->resize(result == NbFileRefusal::none ? filled : 0);
  }
  _close(fd);
  return result;
}

std::string nb_read_start(const std::string &path, std::size_t count) {
  std::wstring wide = widen(path);
  if (wide.empty()) return std::string();
  HANDLE file = CreateFileW(wide.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return std::string();
  std::string bytes;
  // Only disk files are read, so a console or pipe cannot make the call wait for input.
  if (GetFileType(file) == FILE_TYPE_DISK && !(GetFileAttributesW(wide.c_str()) & FILE_ATTRIBUTE_DIRECTORY)) {
    bytes.assign(count, '\0');
    DWORD got = 0;
    if (!ReadFile(file, bytes.data(), static_cast<DWORD>(count), &got, nullptr)) got = 0;
    bytes.resize(got);
  }
  CloseHandle(file);
  return bytes;
}

#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>

// (The browser's engine has a place of its own in the page's file system: platform_web.cpp.)
#ifndef __EMSCRIPTEN__
std::string nb_executable_path() {
  char path[PATH_MAX];
  // readlink adds no terminator, so the string is built from the returned length.
  ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
  return length > 0 ? std::string(path, static_cast<std::size_t>(length)) : std::string();
}
#endif

std::string nb_real_path(const std::string &path) {
  char resolved[PATH_MAX];
  return realpath(path.c_str(), resolved) ? std::string(resolved) : std::string();
}

bool nb_readable(const std::string &path) { return access(path.c_str(), R_OK) == 0; }

bool nb_is_directory(const std::string &path) {
  struct stat info;
  return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool nb_change_directory(const std::string &path) { return chdir(path.c_str()) == 0; }

std::string nb_read_start(const std::string &path, std::size_t count) {
  struct stat info;
  // Checked before opening, since fopen on a named pipe would block until a writer appears.
  if (stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return std::string();
  std::FILE *file = std::fopen(path.c_str(), "rb");
  if (!file) return std::string();
  std::string bytes(count, '\0');
  bytes.resize(std::fread(bytes.data(), 1, count, file));
  std::fclose(file);
  return bytes;
}
#endif

#ifndef __EMSCRIPTEN__
void nb_platform_prepare() {}
void nb_platform_setup_interpreter() {}
void nb_platform_report_error(const char *, const char *, const char *) {}
#endif
