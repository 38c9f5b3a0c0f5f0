// The stream player against a real OpenAL device (null back-end) and SDL's timer thread:
// opening, the state table, the fill and loop rules, the messages, the memory callbacks, the
// files it refuses and damaged files.
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "oggstreamer_test_support.h"
#include "scratch_dir.h"

static testing::Environment *const audio_environment =
    testing::AddGlobalTestEnvironment(new AudioEnvironment);

namespace {

// Frames the decoder has handed out so far.
ogg_int64_t decoded_frames(ogg_stream &stream) { return ov_pcm_tell(&stream.oggStream); }

constexpr ogg_int64_t kStereoFramesPerFill = 65536 / 4;

// The end of a dying test process's output: at most OpenAL Soft's own notes.
const std::string kNothingButOpenAL = "(AL lib: [^\n]*\n)*$";

class StreamPlayer : public testing::Test {
 protected:
  void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

// --- Opening -------------------------------------------------------------------------------

TEST_F(StreamPlayer, OpenReadsTheWholeFileAndChoosesTheFormatByChannelCount) {
  struct Case {
    const char *fixture;
    ALenum format;
    long rate;
    int channels;
  };
  const Case cases[] = {
      {"mono44.ogg", AL_FORMAT_MONO16, 44100, 1},
      {"stereo44.ogg", AL_FORMAT_STEREO16, 44100, 2},
      {"mono22.ogg", AL_FORMAT_MONO16, 22050, 1},
      {"stereo22.ogg", AL_FORMAT_STEREO16, 22050, 2},
      {"quad44.ogg", AL_FORMAT_STEREO16, 44100, 4},  // more than two channels: stereo
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.fixture);
    StreamPtr stream = open_stream(c.fixture, 0);
    EXPECT_EQ(stream->open, 1);
    EXPECT_EQ(stream->data_length, file_size(music_fixture(c.fixture)));
    std::ifstream file(music_fixture(c.fixture), std::ios::binary);
    std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(file)),
                                     std::istreambuf_iterator<char>());
    ASSERT_EQ(static_cast<long>(bytes.size()), stream->data_length);
    EXPECT_EQ(0, std::memcmp(bytes.data(), stream->data, bytes.size()));
    EXPECT_EQ(stream->format, c.format);
    EXPECT_EQ(stream->vorbisInfo->rate, c.rate);
    EXPECT_EQ(stream->vorbisInfo->channels, c.channels);
    EXPECT_NE(stream->vorbisComment, nullptr);
    EXPECT_EQ(stream->loop, 0);
    EXPECT_EQ(stream->timer, nullptr);
    // Opened: nothing queued, nothing playing; the source sits on the listener.
    EXPECT_EQ(source_state_of(*stream), AL_INITIAL);
    EXPECT_EQ(source_int(*stream, AL_BUFFERS_QUEUED), 0);
    EXPECT_EQ(source_int(*stream, AL_SOURCE_RELATIVE), AL_TRUE);
    ALfloat rolloff = -1, position[3] = {1, 1, 1};
    alGetSourcef(stream->source, AL_ROLLOFF_FACTOR, &rolloff);
    alGetSourcefv(stream->source, AL_POSITION, position);
    EXPECT_EQ(rolloff, 0.0f);
    EXPECT_EQ(position[0], 0.0f);
    EXPECT_EQ(position[2], 0.0f);
    for (ALuint buffer : stream->buffers) EXPECT_TRUE(alIsBuffer(buffer));
    EXPECT_TRUE(alIsSource(stream->source));
  }
  StreamPtr looping = open_stream("mono44.ogg", 1);
  EXPECT_EQ(looping->loop, 1);
}

// --- The state table -----------------------------------------------------------------------

TEST_F(StreamPlayer, EachOperationActsOnlyInTheStatesThatAllowIt) {
  StreamPtr stream = open_stream("stereo44.ogg", 1);
  // Opened: stop, pause and resume do nothing.
  ogg_stream_stop(stream.get());
  ogg_stream_pause(stream.get());
  ogg_stream_resume(stream.get());
  EXPECT_EQ(source_state_of(*stream), AL_INITIAL);
  EXPECT_EQ(stream->timer, nullptr);

  // Opened -> Playing: four full buffers queued, refill timer registered.
  EXPECT_EQ(ogg_stream_play(stream.get()), 1);
  EXPECT_EQ(source_state_of(*stream), AL_PLAYING);
  EXPECT_EQ(source_int(*stream, AL_BUFFERS_QUEUED), 4);
  EXPECT_EQ(decoded_frames(*stream), 4 * kStereoFramesPerFill);
  SDL_TimerID playing_timer = stream->timer;
  EXPECT_NE(playing_timer, nullptr);

  // Play and resume on Playing do nothing.
  EXPECT_EQ(ogg_stream_play(stream.get()), 1);
  ogg_stream_resume(stream.get());
  EXPECT_EQ(stream->timer, playing_timer);
  EXPECT_EQ(source_state_of(*stream), AL_PLAYING);

  // Playing -> Paused: timer gone. Pause and play on Paused do nothing.
  ogg_stream_pause(stream.get());
  EXPECT_EQ(source_state_of(*stream), AL_PAUSED);
  EXPECT_EQ(stream->timer, nullptr);
  ogg_int64_t at_pause = decoded_frames(*stream);
  ogg_stream_pause(stream.get());
  EXPECT_EQ(ogg_stream_play(stream.get()), 1);
  EXPECT_EQ(source_state_of(*stream), AL_PAUSED);
  EXPECT_EQ(stream->timer, nullptr);
  sleep_seconds(0.1);
  EXPECT_EQ(decoded_frames(*stream), at_pause) << "a paused stream was refilled";

  // Paused -> Playing: continues where it paused (the decoder is not rewound).
  ogg_stream_resume(stream.get());
  EXPECT_EQ(source_state_of(*stream), AL_PLAYING);
  EXPECT_NE(stream->timer, nullptr);
  EXPECT_GE(decoded_frames(*stream), at_pause);

  // Playing -> Stopped: timer gone, decoder rewound. Stop, pause, resume on Stopped: nothing.
  ogg_stream_stop(stream.get());
  EXPECT_EQ(source_state_of(*stream), AL_STOPPED);
  EXPECT_EQ(stream->timer, nullptr);
  EXPECT_EQ(decoded_frames(*stream), 0);
  ogg_stream_stop(stream.get());
  ogg_stream_pause(stream.get());
  ogg_stream_resume(stream.get());
  EXPECT_EQ(source_state_of(*stream), AL_STOPPED);
  EXPECT_EQ(stream->timer, nullptr);

  // Stopped -> Playing: restarts from the beginning with a fresh queue of four.
  ogg_stream_play(stream.get());
  EXPECT_EQ(source_state_of(*stream), AL_PLAYING);
  EXPECT_EQ(source_int(*stream, AL_BUFFERS_QUEUED), 4);
  EXPECT_EQ(decoded_frames(*stream), 4 * kStereoFramesPerFill);
  EXPECT_NE(stream->timer, nullptr);

  // Paused -> Stopped.
  ogg_stream_pause(stream.get());
  ogg_stream_stop(stream.get());
  EXPECT_EQ(source_state_of(*stream), AL_STOPPED);
  EXPECT_EQ(decoded_frames(*stream), 0);
}

TEST_F(StreamPlayer, RefillKeepsTheQueueFullWhilePlaying) {
  StreamPtr stream = open_stream("stereo44.ogg", 0);
  ogg_stream_play(stream.get());
  // One fill is 0.37 s here: after 0.6 s at least one buffer was refilled.
  sleep_seconds(0.6);
  EXPECT_EQ(source_state_of(*stream), AL_PLAYING);
  ogg_stream_pause(stream.get());  // no refill half done while the test looks
  EXPECT_GT(decoded_frames(*stream), 4 * kStereoFramesPerFill);
  EXPECT_EQ(source_int(*stream, AL_BUFFERS_QUEUED), 4);
}

// A non-looping piece: the refill ends itself at the end of the data (Draining), the source
// plays out (Stopped, decoder at the end), then play finds no data.
TEST_F(StreamPlayer, NonLoopingPieceDrainsStopsAndThenPlaysNothing) {
  StreamPtr stream = open_stream("stereo44.ogg", 0);  // 2 s: 5.4 fills
  testing::internal::CaptureStdout();
  ogg_stream_play(stream.get());
  ASSERT_TRUE(wait_until([&] { return stream->timer == nullptr; }, 5));
  EXPECT_EQ(source_state_of(*stream), AL_PLAYING) << "expected Draining";

  // Draining: pause and resume work; resume registers a timer again, which ends at once.
  ogg_stream_pause(stream.get());
  EXPECT_EQ(source_state_of(*stream), AL_PAUSED);
  ogg_stream_resume(stream.get());
  EXPECT_EQ(source_state_of(*stream), AL_PLAYING);

  ASSERT_TRUE(wait_until([&] { return source_state_of(*stream) == AL_STOPPED; }, 5));
  ASSERT_TRUE(wait_until([&] { return stream->timer == nullptr; }, 1));
  std::string drained = testing::internal::GetCapturedStdout();
  EXPECT_EQ(drained.find("Ogg stream was interrupted"), std::string::npos) << drained;
  EXPECT_NE(drained.find("stream end\n"), std::string::npos) << drained;

  // Stopped at the end: stop does nothing (no rewind), play queues nothing, and the first
  // refill restarts the empty source and ends every refill.
  ogg_stream_stop(stream.get());
  testing::internal::CaptureStdout();
  ogg_stream_play(stream.get());
  EXPECT_EQ(source_int(*stream, AL_BUFFERS_QUEUED), 0);
  ASSERT_TRUE(wait_until([&] { return stream->timer == nullptr; }, 2));
  sleep_seconds(0.05);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "stream end\nstream end\nOgg stream was interrupted. Stopping music.\n");
  EXPECT_EQ(source_state_of(*stream), AL_STOPPED);

  // Stop and play restart it from the top only after a real stop; here the stream is
  // Stopped, so rewinding takes release and reopen (the script's way is a new object).
}

TEST_F(StreamPlayer, ShortNonLoopingPiecePrintsTheEndSequenceAndEndsEveryRefill) {
  StreamPtr stream = open_stream("short.ogg", 0);  // 0.2 s, less than one fill
  testing::internal::CaptureStdout();
  ogg_stream_play(stream.get());
  EXPECT_EQ(source_int(*stream, AL_BUFFERS_QUEUED), 1);
  ASSERT_TRUE(wait_until([&] { return source_state_of(*stream) == AL_STOPPED &&
                                      stream->timer == nullptr; }, 3));
  sleep_seconds(0.1);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "stream end\n"                                   // play's second fill
            "stream end\n"                                   // the refill after it played
            "stream end\n"                                   // the restart's fill
            "Ogg stream was interrupted. Stopping music.\n");
}

TEST_F(StreamPlayer, AnInterruptionEndsTheRefillOfEveryStreamAndSaysSo) {
  StreamPtr music = open_stream("noise44.ogg", 1);  // 3 s: no lap within this test
  StreamPtr jingle = open_stream("short.ogg", 0);
  testing::internal::CaptureStdout();
  ogg_stream_play(music.get());
  ogg_stream_play(jingle.get());
  ASSERT_NE(music->timer, nullptr);
  ASSERT_TRUE(wait_until([&] { return jingle->timer == nullptr &&
                                      source_state_of(*jingle) == AL_STOPPED; }, 3));
  testing::internal::GetCapturedStdout();
  // SDL_SetTimer(0, NULL) in the jingle's refill removed the music's timer too: the music is
  // Draining and its bookkeeping says so.
  EXPECT_EQ(music->timer, nullptr);
  EXPECT_EQ(source_state_of(*music), AL_PLAYING);
  ogg_int64_t frozen = decoded_frames(*music);
  sleep_seconds(0.5);
  EXPECT_EQ(decoded_frames(*music), frozen) << "a removed timer still refilled";
  // Its operations still work: stop, then play registers a new timer that refills.
  ogg_stream_stop(music.get());
  EXPECT_EQ(source_state_of(*music), AL_STOPPED);
  ogg_stream_play(music.get());
  EXPECT_NE(music->timer, nullptr);
  sleep_seconds(0.8);
  ogg_stream_pause(music.get());
  EXPECT_GT(decoded_frames(*music), 4 * kStereoFramesPerFill);
}

// SDL runs every timer on one thread: a timer that keeps it busy for two seconds starves the
// refill until the source has used up its four buffers (1.5 s here) and stopped.
TEST_F(StreamPlayer, AnUnderrunIsReportedAndTheRestartEndsEveryRefill) {
  StreamPtr stream = open_stream("noise44.ogg", 1);
  testing::internal::CaptureStdout();
  ogg_stream_play(stream.get());
  SDL_AddTimer(10, [](Uint32, void *) -> Uint32 {
    SDL_Delay(2000);
    return 0;
  }, nullptr);
  bool ended = wait_until([&] { return stream->timer == nullptr; }, 6);
  sleep_seconds(0.05);
  std::string out = testing::internal::GetCapturedStdout();
  ASSERT_TRUE(ended);
  EXPECT_EQ(out, "All music buffers used up\nOgg stream was interrupted. Stopping music.\n");
  // Restarted with four fresh buffers and no refill: Draining.
  EXPECT_EQ(source_state_of(*stream), AL_PLAYING);
  EXPECT_EQ(source_int(*stream, AL_BUFFERS_QUEUED), 4);
}

// A timer that ended itself is freed by SDL, which may hand its address to the next timer;
// stopping the first stream must not remove the second one's timer.
TEST_F(StreamPlayer, StopAfterTheTimerEndedItselfLeavesOtherStreamsAlone) {
  StreamPtr first = open_stream("stereo44.ogg", 0);
  testing::internal::CaptureStdout();
  ogg_stream_play(first.get());
  SDL_TimerID ended = first->timer;
  ASSERT_TRUE(wait_until([&] { return first->timer == nullptr; }, 5));  // Draining
  testing::internal::GetCapturedStdout();
  StreamPtr second = open_stream("noise44.ogg", 1);
  ogg_stream_play(second.get());
  if (second->timer == ended) std::fprintf(stderr, "(SDL reused the ended timer's address)\n");
  ogg_stream_stop(first.get());
  EXPECT_NE(second->timer, nullptr);
  sleep_seconds(0.8);
  ogg_stream_pause(second.get());
  EXPECT_GT(decoded_frames(*second), 4 * kStereoFramesPerFill) << "second stream lost its refill";
}

TEST_F(StreamPlayer, LoopingPiecesGoOnAcrossTheirEnd) {
  struct Case {
    const char *fixture;
    double seconds;  // enough to pass the end at least once
  };
  // exact4 decodes to exactly four fills; short.ogg is shorter than one fill.
  const Case cases[] = {{"exact4.ogg", 2.5}, {"short.ogg", 0.6}, {"stereo44.ogg", 2.6}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.fixture);
    StreamPtr stream = open_stream(c.fixture, 1);
    testing::internal::CaptureStdout();
    ogg_stream_play(stream.get());
    EXPECT_EQ(source_int(*stream, AL_BUFFERS_QUEUED), 4);
    sleep_seconds(c.seconds);
    EXPECT_EQ(source_state_of(*stream), AL_PLAYING);
    EXPECT_NE(stream->timer, nullptr);
    ogg_stream_pause(stream.get());  // no refill half done while the test looks
    EXPECT_EQ(source_int(*stream, AL_BUFFERS_QUEUED), 4);
    ogg_stream_stop(stream.get());
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  }
}

TEST_F(StreamPlayer, FillsMeetingTheEndOfALoopingPieceGoOutShortOrStartOver) {
  // exact4 is exactly four fills: the fifth meets the end at once and starts over, full.
  StreamPtr exact = open_stream("exact4.ogg", 1);
  ogg_stream_play(exact.get());
  ogg_stream_pause(exact.get());
  EXPECT_EQ(decoded_frames(*exact), 4 * kStereoFramesPerFill);
  // short.ogg (0.2 s) is shorter than a fill: each fill is one whole, short copy.
  StreamPtr short_piece = open_stream("short.ogg", 1);
  ogg_stream_play(short_piece.get());
  ogg_stream_pause(short_piece.get());
  for (ALuint buffer : short_piece->buffers) {
    ALint size = 0;
    alGetBufferi(buffer, AL_SIZE, &size);
    EXPECT_EQ(size, 35280);
  }
}

TEST_F(StreamPlayer, DecodeErrorsArePrintedAndTheFillGoesOn) {
  StreamPtr stream = open_stream("holed.ogg", 0);  // damaged about 1.3 s in
  testing::internal::CaptureStdout();
  ogg_stream_play(stream.get());  // its four fills cover the first 1.49 s
  ogg_stream_pause(stream.get());
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "Ogg error: Ogg: Unknown Ogg error.\n");
  EXPECT_EQ(source_int(*stream, AL_BUFFERS_QUEUED), 4);
  for (ALuint buffer : stream->buffers) {
    ALint size = 0;
    alGetBufferi(buffer, AL_SIZE, &size);
    EXPECT_EQ(size, 65536);
  }
}

TEST_F(StreamPlayer, ReleaseStopsAndFreesEverythingWhilePlaying) {
  StreamPtr stream = open_stream("stereo44.ogg", 1);
  ogg_stream_play(stream.get());
  sleep_seconds(0.05);
  ALuint source = stream->source, buffer = stream->buffers[0];
  ogg_stream_release(stream.get());
  EXPECT_EQ(stream->open, 0);
  EXPECT_EQ(stream->data, nullptr);
  EXPECT_EQ(stream->timer, nullptr);
  EXPECT_FALSE(alIsSource(source));
  EXPECT_FALSE(alIsBuffer(buffer));
  EXPECT_EQ(alGetError(), AL_NO_ERROR);
}

TEST_F(StreamPlayer, ReleaseWithoutACurrentContextOnlyClearsTheDecoder) {
  StreamPtr stream = open_stream("mono44.ogg", 0);
  ALuint source = stream->source;
  ALuint buffers[4];
  std::memcpy(buffers, stream->buffers, sizeof buffers);
  ALCcontext *context = alcGetCurrentContext();
  alcMakeContextCurrent(nullptr);
  ogg_stream_release(stream.get());
  alcMakeContextCurrent(context);
  EXPECT_EQ(stream->data, nullptr);
  EXPECT_TRUE(alIsSource(source)) << "the source must be left alone without a context";
  alDeleteSources(1, &source);
  alDeleteBuffers(4, buffers);
  EXPECT_EQ(alGetError(), AL_NO_ERROR);
}

TEST_F(StreamPlayer, OpenALErrorsArePrintedWithTheLineAndThePlayerGoesOn) {
  StreamPtr stream = open_stream("mono44.ogg", 0);
  alDeleteSources(1, &stream->source);  // behind the player's back
  testing::internal::CaptureStdout();
  ogg_stream_release(stream.get());
  std::string out = testing::internal::GetCapturedStdout();
  EXPECT_TRUE(testing::internal::RE::PartialMatch(out, "AL: INVALID_NAME \\([0-9]+\\)\n"))
      << out;
  EXPECT_EQ(stream->data, nullptr);
}

// --- Memory callbacks ----------------------------------------------------------------------

TEST_F(StreamPlayer, MemoryCallbacksReadSeekAndTellWithinTheData) {
  StreamPtr stream = open_stream("mono44.ogg", 0);
  ov_callbacks callbacks = stream->oggStream.callbacks;  // the player's own four
  void *self = stream.get();
  const int32_t length = stream->data_length;
  struct Case {
    int32_t from;
    ogg_int64_t offset;
    int whence;
    int result;
    int32_t to;
  };
  const Case cases[] = {
      {5, 0, SEEK_SET, 0, 0},
      {5, length, SEEK_SET, 0, length},
      {5, length + 1, SEEK_SET, -1, 5},
      {5, -1, SEEK_SET, -1, 5},
      {5, (ogg_int64_t{1} << 32) + 7, SEEK_SET, -1, 5},  // no wrap-around into the data
      {5, 10, SEEK_CUR, 0, 15},
      {5, -5, SEEK_CUR, 0, 0},
      {5, -6, SEEK_CUR, -1, 5},
      {5, length - 5 + 1, SEEK_CUR, -1, 5},
      {5, 0, SEEK_END, 0, length},
      {5, -length, SEEK_END, 0, 0},
      {5, 1, SEEK_END, -1, 5},
      {5, -length - 1, SEEK_END, -1, 5},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << "offset " << c.offset << " whence " << c.whence);
    stream->seek_offset = c.from;
    EXPECT_EQ(callbacks.seek_func(self, c.offset, c.whence), c.result);
    EXPECT_EQ(stream->seek_offset, c.to);
    EXPECT_EQ(callbacks.tell_func(self), c.to);
  }

  unsigned char area[16];
  stream->seek_offset = 0;
  EXPECT_EQ(callbacks.read_func(area, 1, 16, self), 16u);
  EXPECT_EQ(0, std::memcmp(area, "OggS", 4));
  EXPECT_EQ(stream->seek_offset, 16);
  stream->seek_offset = length - 3;
  EXPECT_EQ(callbacks.read_func(area, 1, 16, self), 3u);  // cut to what remains
  EXPECT_EQ(0, std::memcmp(area, stream->data + length - 3, 3));
  EXPECT_EQ(stream->seek_offset, length);
  EXPECT_EQ(callbacks.read_func(area, 1, 16, self), 0u);  // end of data
  EXPECT_EQ(stream->seek_offset, length);
}

TEST_F(StreamPlayer, SeekWithAnUnknownWhenceEndsTheProcess) {
  StreamPtr stream = open_stream("mono44.ogg", 0);
  EXPECT_EXIT(
      {
        std::fflush(stdout);
        dup2(2, 1);
        stream->oggStream.callbacks.seek_func(stream.get(), 0, 3);
      },
      testing::ExitedWithCode(1), "^Invalid whence enumerant\n" + kNothingButOpenAL);
}

// --- Files that cannot be played are refused ------------------------------------------------

// Opens the file, which must be refused silently with nothing left allocated (the sanitizer
// build's leak check sees the file bytes).
OggOpenFailure refused_open(const std::string &path) {
  auto *record = static_cast<ogg_stream *>(std::calloc(1, sizeof(ogg_stream)));
  OggOpenFailure failure;
  testing::internal::CaptureStdout();
  EXPECT_EQ(ogg_stream_open(record, path.c_str(), 0, &failure), 0) << path;
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "") << path;
  EXPECT_EQ(record->open, 0) << path;
  EXPECT_EQ(record->data, nullptr) << path;
  std::free(record);
  return failure;
}

// Sparse: takes no room on disk. In the test's own folder, not the shared fixtures, which
// other tests copy whole into the games they make.
std::string sparse_file(const ScratchDir &dir, const std::string &name, off_t size) {
  std::string path = dir.file(name);
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT, 0644);
  EXPECT_GE(fd, 0);
  EXPECT_EQ(ftruncate(fd, size), 0);
  close(fd);
  return path;
}

long virtual_memory_bytes() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("VmSize:", 0) == 0) return std::atol(line.c_str() + 7) * 1024;
  return -1;
}

TEST_F(StreamPlayer, UnplayableFilesAreRefusedWithTheirReasons) {
  struct Case {
    std::string path;
    OggOpenError error;
    int system_error;
    int vorbis_code;
  };
  ScratchDir scratch;
  const Case cases[] = {
      {music_fixture("missing.ogg"), OggOpenError::cannot_open, ENOENT, 0},
      // A directory opens but cannot be read as a file.
      {music_fixture_dir(), OggOpenError::cannot_read, EISDIR, 0},
      // Larger than its 32-bit length can say.
      {sparse_file(scratch, "huge.ogg", off_t{1} << 31), OggOpenError::cannot_read, EFBIG, 0},
      {music_fixture("empty.ogg"), OggOpenError::not_vorbis, 0, OV_ENOTVORBIS},
      {music_fixture("notvorbis.ogg"), OggOpenError::not_vorbis, 0, OV_ENOTVORBIS},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.path);
    OggOpenFailure failure = refused_open(c.path);
    EXPECT_EQ(failure.error, c.error);
    EXPECT_EQ(failure.system_error, c.system_error);
    EXPECT_EQ(failure.vorbis_code, c.vorbis_code);
  }
  EXPECT_STREQ(ogg_error(OV_ENOTVORBIS), "Ogg: Not Vorbis data.");
}

#if !defined(__SANITIZE_ADDRESS__)
// Memory for the file cannot be had (AddressSanitizer reserves too much address space for
// this limit to work, so plain builds only). Run in a child, whose status says what open did.
TEST_F(StreamPlayer, AFileThatCannotBeAllocatedIsRefused) {
  long in_use = virtual_memory_bytes();
  ASSERT_GT(in_use, 0);
  ScratchDir scratch;
  std::string path = sparse_file(scratch, "large.ogg", off_t{1} << 30);
  EXPECT_EXIT(
      {
        rlimit limit;
        limit.rlim_cur = limit.rlim_max = static_cast<rlim_t>(in_use) + (rlim_t{256} << 20);
        setrlimit(RLIMIT_AS, &limit);
        ogg_stream record;
        OggOpenFailure failure;
        int opened = ogg_stream_open(&record, path.c_str(), 0, &failure);
        // The child ran the test again up to here, with a folder of its own that _Exit keeps.
        std::remove(path.c_str());
        rmdir(scratch.path().c_str());
        std::_Exit(opened == 0 && failure.error == OggOpenError::cannot_read && !record.data ? 7 : 1);
      },
      testing::ExitedWithCode(7), "");
}
#endif

// Damaged and cut-off files play as far as the data allows: the player decodes what an
// independent decoder (oggdec) does, skipping the hole and stopping where the data ends.
TEST_F(StreamPlayer, DamagedFilesDecodeAsFarAsTheDataAllows) {
  for (const char *name : {"holed.ogg", "truncated.ogg"}) {
    SCOPED_TRACE(name);
    // Through a file: a read from a pipe may be cut short by a signal meant for the player.
    std::string raw = music_fixture(std::string(name) + ".raw");
    ASSERT_EQ(std::system(("oggdec -Q -R -o '" + raw + "' '" + music_fixture(name) + "'").c_str()), 0);
    std::ifstream file(raw, std::ios::binary);
    std::string reference((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    char chunk[65536];

    StreamPtr stream = open_stream(name, 0);
    std::string decoded;
    testing::internal::CaptureStdout();
    for (long n; (n = ogg_read_pcm(&stream->oggStream, chunk, sizeof chunk)) > 0;) decoded.append(chunk, n);
    std::string messages = testing::internal::GetCapturedStdout();
    EXPECT_GT(decoded.size(), 0u);
    EXPECT_TRUE(decoded == reference) << decoded.size() << " bytes decoded, oggdec gives " << reference.size();
    EXPECT_EQ(messages, std::string(name) == "holed.ogg" ? "Ogg error: Ogg: Unknown Ogg error.\n" : "");
  }
}

}  // namespace
