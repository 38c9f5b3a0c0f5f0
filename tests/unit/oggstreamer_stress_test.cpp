// Hammers play, pause, resume, stop and release (and reopening) on several streams from
// several threads while their refills run on SDL's timer thread, including refills that end
// every stream's timer. Run in the plain and sanitizer builds and, built with
// ThreadSanitizer, by tests/tsan: no race, no deadlock, no use after free.
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <future>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "oggstreamer_test_support.h"

static testing::Environment *const audio_environment =
    testing::AddGlobalTestEnvironment(new AudioEnvironment);

namespace {

struct Piece {
  const char *fixture;
  int loop;
};
// Looping and non-looping pieces; short.ogg ends its refill quickly and, with it, every
// stream's refill.
const Piece kPieces[] = {{"noise44.ogg", 1}, {"short.ogg", 0}, {"stereo44.ogg", 1},
                         {"mono22.ogg", 0},  {"exact4.ogg", 1}, {"short.ogg", 1}};

void hammer(unsigned seed, double seconds, std::atomic<long> *operations) {
  std::mt19937 random(seed);
  std::vector<StreamPtr> streams;
  for (int i = 0; i < 2; ++i) {
    const Piece &piece = kPieces[(seed + i) % (sizeof kPieces / sizeof kPieces[0])];
    streams.push_back(open_stream(piece.fixture, piece.loop));
  }
  auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (std::chrono::steady_clock::now() < end) {
    StreamPtr &stream = streams[random() % streams.size()];
    switch (random() % 8) {
      case 0:
      case 1: ogg_stream_play(stream.get()); break;
      case 2: ogg_stream_pause(stream.get()); break;
      case 3: ogg_stream_resume(stream.get()); break;
      case 4: ogg_stream_stop(stream.get()); break;
      case 5: {
        // Release (usually while refills run), free the record, open a new one.
        const Piece &piece = kPieces[random() % (sizeof kPieces / sizeof kPieces[0])];
        ogg_stream_play(stream.get());
        stream.reset();
        stream = open_stream(piece.fixture, piece.loop);
        ogg_stream_play(stream.get());
        break;
      }
      default:
        std::this_thread::sleep_for(std::chrono::milliseconds(random() % 15));
        break;
    }
    operations->fetch_add(1);
  }
  streams.clear();  // release whatever state each stream is in
}

TEST(StreamPlayerStress, OperationsOnManyStreamsRaceTheirRefillsSafely) {
  const double seconds = stress_seconds();
  std::atomic<long> operations{0};
  testing::internal::CaptureStdout();  // thousands of "stream end" lines
  auto run = std::async(std::launch::async, [&] {
    std::vector<std::thread> threads;
    for (unsigned seed = 1; seed <= 3; ++seed)
      threads.emplace_back(hammer, seed, seconds, &operations);
    for (std::thread &thread : threads) thread.join();
  });
  bool finished = run.wait_for(std::chrono::duration<double>(seconds + 60)) ==
                  std::future_status::ready;
  std::string output = testing::internal::GetCapturedStdout();
  if (!finished) {
    std::fprintf(stderr, "stress run deadlocked after %ld operations\n", operations.load());
    std::abort();
  }
  EXPECT_GT(operations.load(), 100);
  EXPECT_EQ(output.find("AL: "), std::string::npos) << "OpenAL reported an error";
  // The fixtures decode cleanly: an error means a refill reached a released decoder.
  EXPECT_EQ(output.find("Ogg error"), std::string::npos) << "a decode error";
  // A callback still waiting for a released stream would show up here (under the sanitizers)
  // as a use after free; give any such run time to happen.
  sleep_seconds(0.1);
  std::fprintf(stderr, "%ld operations in %.1f s\n", operations.load(), seconds);
}

}  // namespace
