/*
 * Stores and recovers a payload behind a logo image, a key block and a repeating XOR. Writing
 * assembles the whole carrier in memory and scrambles the payload there; reading seeks to the key,
 * then unscrambles in the caller's buffer.
 */
#include "archive.h"

#include <sys/stat.h>

#include <cstring>
#include <vector>

namespace nb_archive {

void scramble(unsigned char *data, std::size_t length, const unsigned char key[KEY_SIZE]) {
  // Block by block, so that the inner loop is a plain XOR of two arrays.
  for (std::size_t start = 0; start < length; start += KEY_SIZE) {
    // The last block may be short: 2500 bytes go as 1024, 1024 and 452.
    std::size_t count = length - start < KEY_SIZE ? length - start : KEY_SIZE;
    unsigned char *block = data + start;
    for (std::size_t i = 0; i < count; ++i) block[i] ^= key[i];
  }
}

bool is_regular_file(std::FILE *carrier) {
  struct stat info;
  return fstat(fileno(carrier), &info) == 0 && S_ISREG(info.st_mode);
}

std::size_t payload_length(std::FILE *carrier) {
  if (std::fseek(carrier, 0, SEEK_END) != 0) return 0;
  // A failed ftell gives -1, which also ends as 0. A 70000-byte carrier holds 70000 - 66560 = 3440
  // payload bytes. The position stays at the end, so read_payload seeks for itself.
  long end = std::ftell(carrier);
  long start = KEY_OFFSET + static_cast<long>(KEY_SIZE);
  return end > start ? static_cast<std::size_t>(end - start) : 0;
}

std::size_t read_payload(std::FILE *carrier, unsigned char *out, std::size_t capacity) {
  if (std::fseek(carrier, KEY_OFFSET, SEEK_SET) != 0) return 0;
  unsigned char key[KEY_SIZE];
  if (std::fread(key, 1, KEY_SIZE, carrier) < KEY_SIZE) return 0;
  std::size_t length = std::fread(out, 1, capacity, carrier);
  scramble(out, length, key);
  return length;
}

bool write_carrier(std::FILE *out, const std::string &logo, const unsigned char key[KEY_SIZE],
                   const std::string &payload) {
  if (logo.size() > static_cast<std::size_t>(KEY_OFFSET)) return false;
  std::vector<unsigned char> bytes(KEY_OFFSET + KEY_SIZE + payload.size(), 0);
  std::memcpy(bytes.data(), logo.data(), logo.size());
  std::memcpy(bytes.data() + KEY_OFFSET, key, KEY_SIZE);
  std::memcpy(bytes.data() + KEY_OFFSET + KEY_SIZE, payload.data(), payload.size());
  scramble(bytes.data() + KEY_OFFSET + KEY_SIZE, payload.size(), key);
  // Flushing here makes a failed write of buffered bytes show in the result.
  return std::fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size() && std::fflush(out) == 0;
}

}  // namespace nb_archive
