// Reading a whole regular file where the system is POSIX: Linux and the browser's file system
// (Windows' is in platform.cpp). The page's engine has no platform.cpp of its own.
#ifndef _WIN32
#include "platform.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace {

NbFileRefusal refusal_for(mode_t mode) {
  if (S_ISREG(mode)) return NbFileRefusal::none;
  if (S_ISDIR(mode)) return NbFileRefusal::directory;
  if (S_ISFIFO(mode)) return NbFileRefusal::fifo;
  if (S_ISCHR(mode) || S_ISBLK(mode)) return NbFileRefusal::device;
  if (S_ISSOCK(mode)) return NbFileRefusal::socket;
  return NbFileRefusal::not_regular;
}

}  // namespace

NbFileRefusal nb_read_regular_file(const std::string &path, std::size_t limit, std::vector<unsigned char> *bytes,
                                   int *system_error) {
  bytes->clear();
  *system_error = 0;
  struct stat info;
  if (stat(path.c_str(), &info) != 0) {
    *system_error = errno;
    return NbFileRefusal::cannot_open;
  }
  if (NbFileRefusal refusal = refusal_for(info.st_mode); refusal != NbFileRefusal::none) return refusal;
  // Non-blocking, so that a file swapped for a named pipe after the check does not wait for a
  // writer; checked again on what was really opened.
  int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    *system_error = errno;
    return NbFileRefusal::cannot_open;
  }
  NbFileRefusal result = NbFileRefusal::none;
  if (fstat(fd, &info) != 0) {
    *system_error = errno;
    result = NbFileRefusal::cannot_read;
  } else if ((result = refusal_for(info.st_mode)) == NbFileRefusal::none) {
    if (static_cast<unsigned long long>(info.st_size) > limit) {
      result = NbFileRefusal::too_large;
    } else {
      bytes->resize(static_cast<std::size_t>(info.st_size));
      std::size_t filled = 0;
      while (filled < bytes->size()) {
        const ssize_t got = read(fd, bytes->data() + filled, std::min<std::size_t>(bytes->size() - filled, 1 << 30));
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) {
          *system_error = errno;
          result = NbFileRefusal::cannot_read;
          break;
        }
        if (got == 0) break;
        filled += static_cast<std::size_t>(got);
      }
      bytes->resize(result == NbFileRefusal::none ? filled : 0);
    }
  }
  close(fd);
  return result;
}
#endif
