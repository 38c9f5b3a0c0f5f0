// The script archive carried by "main_logo.png": a logo image, padding up to a fixed
// offset, a 1024-byte key block, then the Marshal'ed script table scrambled with the key.
// Plain C++ so that both the engine and nimbrel-pack use the one definition.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>

namespace nb_archive {

constexpr const char *CARRIER_NAME = "main_logo.png";
// Byte position of the key block. The logo image must fit in front of it.
constexpr long KEY_OFFSET = 65536;
constexpr std::size_t KEY_SIZE = 1024;

// XOR each block of KEY_SIZE bytes with the key, every block starting again at key byte 0.
// Scrambling and unscrambling are the same operation.
void scramble(unsigned char *data, std::size_t length, const unsigned char key[KEY_SIZE]);

// Whether an open carrier is a regular file. Anything else (a directory, which opens for
// reading on some systems) has no length to go by.
bool is_regular_file(std::FILE *carrier);

// Length of the payload behind the key block of an open carrier: 0 when the carrier ends
// before or inside the key block.
std::size_t payload_length(std::FILE *carrier);

// Reads the key block and then up to `capacity` payload bytes into `out`, unscrambled.
// Returns the number of payload bytes read (0 for a carrier that ends before or inside the
// key block, whose empty payload the restore step then reports).
std::size_t read_payload(std::FILE *carrier, unsigned char *out, std::size_t capacity);

// Writes a complete carrier: logo, zero padding to KEY_OFFSET, key, scrambled payload.
// Returns false (writing nothing) when the logo does not fit in front of the key block.
bool write_carrier(std::FILE *out, const std::string &logo, const unsigned char key[KEY_SIZE],
                   const std::string &payload);

}  // namespace nb_archive
