// The carrier format shared by the engine's loader and nimbrel-pack.
#include <gtest/gtest.h>

#include <cstdio>
#include <numeric>
#include <string>
#include <vector>

#include "archive.h"

using nb_archive::KEY_OFFSET;
using nb_archive::KEY_SIZE;

namespace {

// Byte i is i * 7 + 3 modulo 256: byte 0 is 3, byte 36 is 255 and byte 37 wraps to 6. Neighbouring
// bytes differ, so a key index that is off by one shows. Byte 0 must stay non-zero, because the
// layout test finds the end of the padding by looking for the first non-zero byte.
std::vector<unsigned char> test_key() {
  std::vector<unsigned char> key(KEY_SIZE);
  for (std::size_t i = 0; i < KEY_SIZE; ++i) key[i] = static_cast<unsigned char>(i * 7 + 3);
  return key;
}

// The i * 13 part alone repeats every 256 bytes, which would make all 1024-byte stretches equal.
// Adding i / 1024 sets them apart: byte 0 is 0 but byte 1024 is 1, so data read from the wrong
// stretch does not compare equal.
std::string payload_of(std::size_t length) {
  std::string payload(length, '\0');
  for (std::size_t i = 0; i < length; ++i) payload[i] = static_cast<char>(i * 13 + i / 1024);
  return payload;
}

// A temporary file holding the given bytes, rewound for reading.
std::FILE *file_with(const std::string &bytes) {
  std::FILE *file = std::tmpfile();
  std::fwrite(bytes.data(), 1, bytes.size(), file);
  // C requires a repositioning call between writing and reading the same stream; this one also
  // flushes the written bytes. The caller owns the file, and closing it deletes it.
  std::rewind(file);
  return file;
}

// The payload as the engine reads it: sized first, then read into a buffer of that size.
std::string read_all(std::FILE *file) {
  std::string payload(nb_archive::payload_length(file), '\0');
  std::size_t count = nb_archive::read_payload(file, reinterpret_cast<unsigned char *>(payload.data()),
                                               payload.size());
  // Cutting down to the count actually read keeps a short read from showing up as a payload with
  // trailing zeros.
  payload.resize(count);
  return payload;
}

// Checks inside use EXPECT because ASSERT only compiles in functions returning void.
std::string carrier_bytes(const std::string &logo, const std::string &payload) {
  std::FILE *file = std::tmpfile();
  EXPECT_TRUE(nb_archive::write_carrier(file, logo, test_key().data(), payload));
  // The size is the stream position after writing, so this relies on write_carrier leaving the
  // file at the end of what it wrote.
  std::string bytes(static_cast<std::size_t>(std::ftell(file)), '\0');
  std::rewind(file);
  EXPECT_EQ(std::fread(bytes.data(), 1, bytes.size(), file), bytes.size());
  std::fclose(file);
  return bytes;
}

}  // namespace

TEST(Archive, ScrambleRestartsTheKeyEveryBlockAndIsItsOwnInverse) {
  auto key = test_key();
  std::string data = payload_of(2 * KEY_SIZE + 5);
  std::string scrambled = data;
  nb_archive::scramble(reinterpret_cast<unsigned char *>(scrambled.data()), scrambled.size(), key.data());
  // The positions are the first and last byte of block one, the first byte of block two, where the
  // key index is 0 again, and the last byte of the short third block, which uses key[4].
  for (std::size_t j : {std::size_t{0}, KEY_SIZE - 1, KEY_SIZE, 2 * KEY_SIZE + 4})
    EXPECT_EQ(static_cast<unsigned char>(scrambled[j]),
              static_cast<unsigned char>(data[j]) ^ key[j % KEY_SIZE]) << "byte " << j;
  // XOR with the same key bytes a second time cancels the first pass.
  nb_archive::scramble(reinterpret_cast<unsigned char *>(scrambled.data()), scrambled.size(), key.data());
  EXPECT_EQ(scrambled, data);
}

TEST(Archive, CarrierLayoutAndRoundTrip) {
  const std::string logo = "\x89PNG\r\n\x1a\nlogo bytes";
  // Empty, shorter than one block, exactly n blocks, and a short last block.
  for (std::size_t length : {std::size_t{0}, std::size_t{1}, KEY_SIZE, 3 * KEY_SIZE, 3 * KEY_SIZE + 17}) {
    std::string payload = payload_of(length);
    std::string bytes = carrier_bytes(logo, payload);
    ASSERT_EQ(bytes.size(), KEY_OFFSET + KEY_SIZE + length);
    EXPECT_EQ(bytes.compare(0, logo.size(), logo), 0);
    // Zero padding between the logo and the key block.
    EXPECT_EQ(bytes.find_first_not_of('\0', logo.size()), static_cast<std::size_t>(KEY_OFFSET));
    std::FILE *file = file_with(bytes);
    EXPECT_EQ(read_all(file), payload) << "payload of " << length << " bytes";
    std::fclose(file);
  }
}

TEST(Archive, ShortCarriersGiveAnEmptyPayload) {
  std::string full = carrier_bytes("\x89PNG\r\n\x1a\n", payload_of(100));
  // The cuts leave nothing, the 8-byte logo with two padding bytes, everything up to the key, half
  // a key, and a whole key with no payload after it.
  for (std::size_t cut : {std::size_t{0}, std::size_t{10}, static_cast<std::size_t>(KEY_OFFSET),
                          static_cast<std::size_t>(KEY_OFFSET) + KEY_SIZE / 2,
                          static_cast<std::size_t>(KEY_OFFSET) + KEY_SIZE}) {
    std::FILE *file = file_with(full.substr(0, cut));
    EXPECT_EQ(read_all(file), "") << "carrier cut at " << cut;
    std::fclose(file);
  }
}

TEST(Archive, TruncatedPayloadKeepsWhatIsThere) {
  std::string payload = payload_of(3000);
  std::string full = carrier_bytes("\x89PNG\r\n\x1a\n", payload);
  // Dropping the last 1000 of 3000 payload bytes leaves the header whole, so the first 2000 must
  // still come back.
  std::FILE *file = file_with(full.substr(0, full.size() - 1000));
  EXPECT_EQ(read_all(file), payload.substr(0, 2000));
  std::fclose(file);
}

TEST(Archive, LogoLargerThanTheKeyOffsetIsRefused) {
  std::FILE *file = std::tmpfile();
  auto key = test_key();
  EXPECT_FALSE(nb_archive::write_carrier(file, std::string(KEY_OFFSET + 1, 'x'), key.data(), "p"));
  EXPECT_EQ(std::ftell(file), 0);
  // A logo of exactly KEY_OFFSET bytes is the largest accepted one; it leaves no padding. The zero
  // position checked just before shows that the refused call wrote nothing to the file.
  EXPECT_TRUE(nb_archive::write_carrier(file, std::string(KEY_OFFSET, 'x'), key.data(), "p"));
  std::fclose(file);
}
