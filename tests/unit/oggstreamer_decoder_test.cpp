// The player's decoding core without a file or a playing source: what the music fuzzer drives.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

#include "oggstreamer.h"

namespace {

// Feeds the decoder whole files held in memory, once with real music up to its end and round
// again, and once with data it must refuse. The bytes are allocated with malloc because the
// decoder takes them over and frees them, on refusal as well as on close, so the tests never free
// them. An empty input still gets one byte, which avoids a malloc of size zero.
unsigned char *malloc_copy(const std::string &bytes) {
  auto *data = static_cast<unsigned char *>(std::malloc(bytes.size() ? bytes.size() : 1));
  std::memcpy(data, bytes.data(), bytes.size());
  return data;
}

// A file that cannot be opened gives an empty string, which the size check in the first test
// catches.
std::string example_music() {
  std::ifstream file(std::string(NIMBREL_SOURCE_DIR) + "/examples/data/music.ogg", std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(file), {});
}

}  // namespace

// No OpenAL context is current here: the fills decode and their uploads do nothing.
TEST(OggStreamerDecoder, PlaysToTheEndThenLoopsAfterARewind) {
  const std::string music = example_music();
  ASSERT_GT(music.size(), 1000u);
  ogg_stream stream{};
  ASSERT_EQ(ogg_stream_open_decoder(&stream, malloc_copy(music), static_cast<int32_t>(music.size()), 0), 0);
  EXPECT_EQ(stream.format, stream.vorbisInfo->channels == 1 ? AL_FORMAT_MONO16 : AL_FORMAT_STEREO16);
  // Counts the fills in one pass; the limit of 1000 stops a decoder that never reports its end.
  int fills = 0;
  while (ogg_stream_fill(&stream, 0)) ASSERT_LT(++fills, 1000);
  EXPECT_GT(fills, 0);
  EXPECT_EQ(ogg_stream_fill(&stream, 0), 0) << "the end stays the end";
  ov_raw_seek(&stream.oggStream, 0);
  stream.loop = 1;
  // One pass gives no more than this many fills without looping, so twice as many plus two must
  // cross the end, and each must still deliver data.
  for (int i = 0; i < 2 * fills + 2; ++i) ASSERT_EQ(ogg_stream_fill(&stream, 0), 1) << i;
  ov_clear(&stream.oggStream);
  EXPECT_EQ(stream.data, nullptr) << "the close callback frees the bytes";
}

TEST(OggStreamerDecoder, RefusedDataIsFreedAndReported) {
  const std::string music = example_music();
  // The last case begins like real music but is cut off before the three Vorbis headers are
  // complete.
  const std::string cases[] = {"", "not an ogg file at all", music.substr(0, 60)};
  for (const std::string &bytes : cases) {
    ogg_stream stream{};
    EXPECT_LT(ogg_stream_open_decoder(&stream, malloc_copy(bytes), static_cast<int32_t>(bytes.size()), 0), 0)
        << bytes.size() << " bytes";
    EXPECT_EQ(stream.data, nullptr);
  }
}
