// A scratch directory for a unit test's own files, removed with them when the test ends.
#pragma once

#include <dirent.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

// Gives a test a uniquely named directory under /tmp and deletes it in the destructor, where
// files_in lists the entries so they can go first, since rmdir works only on an empty directory.
class ScratchDir {
 public:
  ScratchDir() {
    // mkdtemp writes the final name over the X's, so this must be a writable array.
    char pattern[] = "/tmp/nimbrel-test-XXXXXX";
    path_ = mkdtemp(pattern);
  }
  ~ScratchDir() {
    for (const std::string &file : files_in()) std::remove(file.c_str());
    rmdir(path_.c_str());
  }
  std::string file(const std::string &name) const { return path_ + "/" + name; }
  const std::string &path() const { return path_; }

 private:
  std::vector<std::string> files_in() const {
    std::vector<std::string> files;
    if (DIR *d = opendir(path_.c_str())) {
      while (dirent *entry = readdir(d)) {
        std::string name = entry->d_name;
        if (name != "." && name != "..") files.push_back(path_ + "/" + name);
      }
      closedir(d);
    }
    return files;
  }
  std::string path_;
};
