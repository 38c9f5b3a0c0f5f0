#include "archive.h"

#include <cstring>
#include <vector>

namespace nb_archive {

void scramble(unsigned char *data, std::size_t length, const unsigned char key[KEY_SIZE]) {
  for (std::size_t i = 0; i < length; ++i) data[i] ^= key[i % KEY_SIZE];
}

std::string read_payload(std::FILE *carrier) {
  std::string payload;
  if (std::fseek(carrier, KEY_OFFSET, SEEK_SET) != 0) return payload;
  unsigned char key[KEY_SIZE] = {};
  if (std::fread(key, 1, KEY_SIZE, carrier) < KEY_SIZE) return payload;
  unsigned char block[KEY_SIZE];
  for (;;) {
    std::size_t count = std::fread(block, 1, KEY_SIZE, carrier);
    if (count == 0) break;
    scramble(block, count, key);
    payload.append(reinterpret_cast<const char *>(block), count);
  }
  return payload;
}

bool write_carrier(std::FILE *out, const std::string &logo, const unsigned char key[KEY_SIZE],
                   const std::string &payload) {
  if (logo.size() > static_cast<std::size_t>(KEY_OFFSET)) return false;
  std::vector<unsigned char> bytes(KEY_OFFSET + KEY_SIZE + payload.size(), 0);
  std::memcpy(bytes.data(), logo.data(), logo.size());
  std::memcpy(bytes.data() + KEY_OFFSET, key, KEY_SIZE);
  std::memcpy(bytes.data() + KEY_OFFSET + KEY_SIZE, payload.data(), payload.size());
  scramble(bytes.data() + KEY_OFFSET + KEY_SIZE, payload.size(), key);
  return std::fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size() && std::fflush(out) == 0;
}

}  // namespace nb_archive
