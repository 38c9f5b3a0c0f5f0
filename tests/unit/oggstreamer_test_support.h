// Shared by the stream player's tests: a real OpenAL device and context (the null back-end
// in the test environment), SDL's timer thread, the music fixtures and small helpers.
#pragma once

#include <AL/al.h>
#include <AL/alc.h>
#include <SDL/SDL.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "oggstreamer.h"

#ifndef NIMBREL_SOURCE_DIR
#error "NIMBREL_SOURCE_DIR must name the source tree"
#endif

class AudioEnvironment : public testing::Environment {
 public:
  void SetUp() override {
    ASSERT_EQ(SDL_Init(SDL_INIT_TIMER), 0) << SDL_GetError();
    device_ = alcOpenDevice(nullptr);
    ASSERT_NE(device_, nullptr) << "no OpenAL device (is ALSOFT_DRIVERS=null set?)";
    context_ = alcCreateContext(device_, nullptr);
    ASSERT_TRUE(alcMakeContextCurrent(context_));
  }
  void TearDown() override {
    alcMakeContextCurrent(nullptr);
    if (context_) alcDestroyContext(context_);
    if (device_) alcCloseDevice(device_);
    SDL_Quit();
  }

 private:
  ALCdevice *device_ = nullptr;
  ALCcontext *context_ = nullptr;
};

// Directory of the fixtures made by tests/support/music_fixtures.sh, made on first use.
inline const std::string &music_fixture_dir() {
  static const std::string dir = [] {
    const char *build = std::getenv("NIMBREL_BUILD_DIR");
    std::string target = std::string(build ? build : "/tmp") + "/music-fixtures";
    std::string command = std::string("sh '") + NIMBREL_SOURCE_DIR +
                          "/tests/support/music_fixtures.sh' '" + target + "' >/dev/null";
    if (std::system(command.c_str()) != 0) {
      std::fprintf(stderr, "could not make the music fixtures: %s\n", command.c_str());
      std::abort();
    }
    return target;
  }();
  return dir;
}

inline std::string music_fixture(const std::string &name) {
  return music_fixture_dir() + "/" + name;
}

inline long file_size(const std::string &path) {
  struct stat info;
  return stat(path.c_str(), &info) == 0 ? static_cast<long>(info.st_size) : -1;
}

// The owner's part: allocate the record, release it if open, free it.
struct StreamReleaser {
  void operator()(ogg_stream *stream) const {
    if (stream->open == 1) ogg_stream_release(stream);
    std::free(stream);
  }
};
using StreamPtr = std::unique_ptr<ogg_stream, StreamReleaser>;

inline StreamPtr open_stream(const std::string &fixture, int loop) {
  auto *record = static_cast<ogg_stream *>(std::calloc(1, sizeof(ogg_stream)));
  record->open = 0;
  ogg_stream_open(record, music_fixture(fixture).c_str(), loop);
  return StreamPtr(record);
}

inline ALint source_state_of(const ogg_stream &stream) {
  ALint state = 0;
  alGetSourcei(stream.source, AL_SOURCE_STATE, &state);
  return state;
}

inline ALint source_int(const ogg_stream &stream, ALenum what) {
  ALint value = -1;
  alGetSourcei(stream.source, what, &value);
  return value;
}

// Polls until the condition holds or the time runs out; returns whether it held.
inline bool wait_until(const std::function<bool()> &condition, double seconds) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (!condition()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

// How long the stress tests hammer: NIMBREL_STRESS_SECONDS, 3 by default.
inline double stress_seconds() {
  const char *text = std::getenv("NIMBREL_STRESS_SECONDS");
  return text ? std::atof(text) : 3.0;
}

inline void sleep_seconds(double seconds) {
  std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
}
