// The script archive reader on hostile carriers. The input is what follows the logo: key
// block and scrambled payload (seeds are carriers written by nimbrel-pack, minus the logo);
// the target puts the logo's room in front of it, or cuts the carrier anywhere, and checks
// that the reader returns exactly the bytes there are, unscrambled with the key.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "archive.h"

using namespace nb_archive;

namespace {

std::FILE *open_memory(std::vector<unsigned char> &bytes) {
  std::FILE *file = fmemopen(bytes.data(), bytes.size(), "rb");
  if (!file) std::abort();
  return file;
}

// Reads the carrier as the engine does: the length first, then the payload into exactly that
// many bytes.
std::vector<unsigned char> read_as_engine(std::vector<unsigned char> &carrier) {
  std::FILE *file = open_memory(carrier);
  std::vector<unsigned char> payload(payload_length(file));
  const std::size_t count = read_payload(file, payload.data(), payload.size());
  std::fclose(file);
  if (count > payload.size()) std::abort();
  payload.resize(count);
  return payload;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  // A complete carrier: logo room (zeros), then the input as key block and payload.
  std::vector<unsigned char> carrier(KEY_OFFSET, 0);
  carrier.insert(carrier.end(), data, data + size);
  const std::vector<unsigned char> payload = read_as_engine(carrier);
  if (size <= KEY_SIZE) {
    if (!payload.empty()) std::abort();
  } else {
    // Unscrambled here as the format describes it (byte j with key byte j mod the key size),
    // not with the reader's own function.
    std::vector<unsigned char> expected(size - KEY_SIZE);
    for (std::size_t j = 0; j < expected.size(); ++j) expected[j] = data[KEY_SIZE + j] ^ data[j % KEY_SIZE];
    if (payload != expected) std::abort();
  }

  // The same input cut short anywhere before the payload reads as an empty payload.
  if (size > 0) {
    std::vector<unsigned char> cut(carrier.begin(),
                                   carrier.begin() + KEY_OFFSET + size % (KEY_SIZE + 1));
    if (!read_as_engine(cut).empty()) std::abort();
  }

  // Written back by the packer's writer and read again, the payload survives unchanged.
  if (size >= KEY_SIZE) {
    const std::string logo(reinterpret_cast<const char *>(data), size % 64);
    const std::string body(reinterpret_cast<const char *>(data + KEY_SIZE), size - KEY_SIZE);
    char *buffer = nullptr;
    std::size_t length = 0;
    std::FILE *out = open_memstream(&buffer, &length);
    if (!out || !write_carrier(out, logo, data, body)) std::abort();
    std::fclose(out);
    std::vector<unsigned char> written(buffer, buffer + length);
    std::free(buffer);
    const std::vector<unsigned char> back = read_as_engine(written);
    if (std::string(back.begin(), back.end()) != body) std::abort();
  }
  return 0;
}
