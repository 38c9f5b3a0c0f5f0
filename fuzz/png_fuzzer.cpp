// PNG decoding of hostile files: every layout the image loaders ask for, through the one
// decoder they share. Besides the sanitizers' checks, the layouts must agree with each other.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "png_core.h"

namespace {

// Larger pictures are refused the way a failed String allocation is, to keep the fuzzer
// within its memory limit; the sizes that matter for bounds are far smaller.
constexpr std::size_t kMaxPixelBytes = 64u << 20;

unsigned char *exact_buffer(void *context, std::size_t bytes) {
  if (bytes > kMaxPixelBytes) return nullptr;
  // Exactly the size asked for (at least one byte), so any write past it is caught.
  auto *owner = static_cast<std::vector<unsigned char> *>(context);
  owner->assign(bytes ? bytes : 1, 0xA5);
  return owner->data();
}

struct Decoded {
  nb_png::LoadError error;
  nb_png::DecodedImage image;
  std::vector<unsigned char> pixels;
};

Decoded decode(const uint8_t *data, size_t size, nb_png::LoadFlags flags) {
  Decoded result;
  std::FILE *file = fmemopen(const_cast<uint8_t *>(data), size, "rb");
  if (!file) std::abort();
  result.error = nb_png::load_png_file(file, flags, exact_buffer, &result.pixels, &result.image);
  if (result.error != nb_png::LoadError::none) return result;
  const std::size_t channels = static_cast<std::size_t>(nb_png::layout_channels(flags));
  if (result.image.bytes != std::size_t{result.image.width} * result.image.height * channels)
    std::abort();
  if (result.image.bytes && result.image.pixels != result.pixels.data()) std::abort();
  result.pixels.resize(result.image.bytes);
  return result;
}

// `with` holds one channel more than `without` per pixel (alpha, last); the rest must match.
void expect_same_but_alpha(const Decoded &with, const Decoded &without, int channels) {
  if (with.error != without.error) std::abort();
  if (with.error != nb_png::LoadError::none) return;
  const std::size_t pixels = std::size_t{with.image.width} * with.image.height;
  for (std::size_t i = 0; i < pixels; ++i)
    if (std::memcmp(&with.pixels[i * (channels + 1)], &without.pixels[i * channels], channels))
      std::abort();
}

void expect_premultiplied(const Decoded &plain, const Decoded &premultiplied, int channels) {
  if (plain.error != premultiplied.error) std::abort();
  if (plain.error != nb_png::LoadError::none) return;
  std::vector<unsigned char> expected = plain.pixels;
  nb_png::premultiply_row(expected.data(), std::size_t{plain.image.width} * plain.image.height,
                          channels);
  if (expected != premultiplied.pixels) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size == 0) return 0;  // fmemopen wants a buffer
  const Decoded rgba = decode(data, size, {true, true, false});
  const Decoded rgb = decode(data, size, {true, false, false});
  expect_same_but_alpha(rgba, rgb, 3);
  if (rgba.error == nb_png::LoadError::not_png) return 0;
  expect_premultiplied(rgba, decode(data, size, {true, true, true}), 4);
  const Decoded luma = decode(data, size, {false, true, false});
  const Decoded lum = decode(data, size, {false, false, false});
  expect_same_but_alpha(luma, lum, 1);
  expect_premultiplied(luma, decode(data, size, {false, true, true}), 2);
  return 0;
}
