// Music plays on while a script creates contexts, makes another one current or none, destroys
// the current one and closes devices, through the same calls the ALC module makes, while the
// streams' refills run on SDL's timer thread. Run in the plain and sanitizer builds and, built
// with ThreadSanitizer, by tests/tsan: no race, no deadlock, no use of a released context, and
// a stream never acts on a context other than its own.
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <future>
#include <random>
#include <string>
#include <vector>

#include "alc_handles.h"
#include "oggstreamer_test_support.h"

static testing::Environment *const audio_environment =
    testing::AddGlobalTestEnvironment(new AudioEnvironment);

namespace {

double stress_seconds() {
  const char *text = std::getenv("NIMBREL_STRESS_SECONDS");
  return text ? std::atof(text) : 3.0;
}

const char *const kFixtures[] = {"noise44.ogg", "stereo44.ogg", "short.ogg", "mono22.ogg"};

struct Switcher {
  std::mt19937 random{7};
  AlcContextRef home{};
  std::vector<AlcDeviceRef> devices;      // opened here, closed at the end (or on the way)
  std::vector<AlcContextRef> contexts;    // made here; some get destroyed on the way
  std::vector<StreamPtr> streams;         // opened on whatever context was current
  long operations = 0;

  void open_streams() {
    for (int i = 0; i < 2; ++i) {
      streams.push_back(open_stream(kFixtures[random() % 4], static_cast<int>(random() % 2)));
      ogg_stream_play(streams.back().get());
    }
  }

  AlcContextRef any_context() { return contexts[random() % contexts.size()]; }

  void step() {
    ALCboolean done;
    switch (random() % 12) {
      case 0: {  // a new context on the home device or on a device of its own, with music
        if (contexts.size() >= 24) break;
        AlcDeviceRef device;
        alc_handles::device_of(home, &device);
        if (devices.size() < 4 && random() % 3 == 0) {
          devices.push_back(alc_handles::open_device(nullptr));
          device = devices.back();
        }
        AlcContextRef made{};
        if (alc_handles::create_context(device, nullptr, &made) == AlcCheck::ok && made.context) {
          contexts.push_back(made);
          alc_handles::make_current(&made, &done);
          open_streams();
        }
        break;
      }
      case 1:
      case 2: {  // another context current (refused for released ones)
        AlcContextRef target = random() % 3 == 0 ? home : any_context();
        alc_handles::make_current(&target, &done);
        break;
      }
      case 3: alc_handles::make_current(nullptr, &done); break;
      case 4: {  // destroy the current context while its music plays
        AlcContextRef current = alc_handles::current_context();
        if (current.serial != home.serial) alc_handles::destroy_context(current);
        break;
      }
      case 5:
        if (!devices.empty() && random() % 4 == 0)
          alc_handles::close_device(devices[random() % devices.size()]);
        break;
      case 6:
      case 7:
      case 8: {
        if (streams.empty()) break;
        ogg_stream *stream = streams[random() % streams.size()].get();
        switch (random() % 5) {
          case 0: ogg_stream_play(stream); break;
          case 1: ogg_stream_pause(stream); break;
          case 2: ogg_stream_resume(stream); break;
          case 3: ogg_stream_stop(stream); break;
          default: ogg_stream_set_gain(stream, 0.5f); break;
        }
        break;
      }
      case 9:
        if (!streams.empty()) streams.erase(streams.begin() + random() % streams.size());
        break;
      default: std::this_thread::sleep_for(std::chrono::milliseconds(random() % 5)); break;
    }
    ++operations;
  }

  void finish() {
    ALCboolean done;
    alc_handles::make_current(&home, &done);
    streams.clear();
    for (const AlcContextRef &context : contexts)
      if (context.serial != home.serial) alc_handles::destroy_context(context);
    for (const AlcDeviceRef &device : devices) alc_handles::close_device(device);
  }
};

TEST(ContextSwitchStress, MusicRefillsNeverRaceContextChanges) {
  const double seconds = stress_seconds();
  Switcher script;
  script.home = alc_handles::current_context();
  ASSERT_NE(script.home.context, nullptr);
  script.contexts.push_back(script.home);
  testing::internal::CaptureStdout();  // "stream end" and underrun lines
  auto run = std::async(std::launch::async, [&] {
    script.open_streams();
    auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < end) script.step();
    script.finish();
  });
  bool finished = run.wait_for(std::chrono::duration<double>(seconds + 60)) ==
                  std::future_status::ready;
  std::string output = testing::internal::GetCapturedStdout();
  if (!finished) {
    std::fprintf(stderr, "context switching deadlocked after %ld operations\n", script.operations);
    std::abort();
  }
  EXPECT_GT(script.operations, 30);  // context changes are slow: OpenAL restarts its mixer
  // A stream acting on a context other than its own would name sources that are not there.
  EXPECT_EQ(output.find("AL: "), std::string::npos) << "OpenAL reported an error";
  EXPECT_EQ(output.find("Ogg error"), std::string::npos) << "a decode error";
  EXPECT_EQ(alc_handles::current_context().serial, script.home.serial);
  sleep_seconds(0.1);
  std::fprintf(stderr, "%ld operations in %.1f s\n", script.operations, seconds);
}

}  // namespace
