// The music decoder on hostile files: the stream player's memory callbacks and its fill, as the
// refill runs them (no OpenAL context is current, so the uploads do nothing). Each input is
// played to its end, rewound as stop does, then played looping across its end.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "oggstreamer.h"

namespace {

// Fills per pass: a long piece costs no more than a few seconds of music.
constexpr int kMaxFills = 16;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size > INT32_MAX) return 0;
  auto *bytes = static_cast<unsigned char *>(std::malloc(size ? size : 1));
  if (size) std::memcpy(bytes, data, size);
  ogg_stream stream{};
  const int opened = ogg_stream_open_decoder(&stream, bytes, static_cast<int32_t>(size), 0);
  if (std::getenv("NIMBREL_FUZZ_TRACE")) std::fprintf(stderr, "open: %d\n", opened);
  if (opened != 0) return 0;

  int fills = 0;
  while (fills < kMaxFills && ogg_stream_fill(&stream, 0)) ++fills;
  if (stream.seek_offset < 0 || stream.seek_offset > stream.data_length) std::abort();

  ov_raw_seek(&stream.oggStream, 0);
  stream.loop = 1;
  for (int i = 0; i < kMaxFills && ogg_stream_fill(&stream, 0); ++i) {
  }
  if (stream.seek_offset < 0 || stream.seek_offset > stream.data_length) std::abort();

  ov_clear(&stream.oggStream);
  if (stream.data) std::abort();  // the close callback frees the file bytes
  return 0;
}
