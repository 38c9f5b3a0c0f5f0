// NB.exit while the start-up audio context is not current: the two messages, then the start-up
// context and device are still released, once.
#include <string>

#include <SDL/SDL.h>
#include <gtest/gtest.h>

#include "ruby_eval.h"
#include "screen_engine_start.h"

static std::string exit_output() {
  testing::internal::CaptureStdout();
  std::string error = ruby_error_of("NB.exit");
  std::string output = testing::internal::GetCapturedStdout();
  EXPECT_EQ(error, "");
  return output;
}

TEST(ScreenExit, ReleasesTheStartUpContextAndDeviceOnceWhenNoneIsCurrent) {
  fs::path dir = start_engine_with("NB.open_screen(64, 48)\n");
  ALCdevice *device = AL_device;
  ALCcontext *context = AL_context;
  ASSERT_NE(device, nullptr) << "the null audio driver gives a device";
  ASSERT_EQ(alcGetCurrentContext(), context);
  ASSERT_TRUE(alcMakeContextCurrent(nullptr));

  EXPECT_EQ(exit_output(), "Null context\nNull device\n");
  EXPECT_EQ(SDL_WasInit(SDL_INIT_EVERYTHING), 0u);
  EXPECT_EQ(AL_context, nullptr);
  EXPECT_EQ(AL_device, nullptr);
  // OpenAL checks handles against the ones it holds: the old ones are gone.
  alcGetError(nullptr);
  EXPECT_EQ(alcGetContextsDevice(context), nullptr);
  EXPECT_EQ(alcGetError(nullptr), ALC_INVALID_CONTEXT);
  ALCint frequency = 0;
  alcGetIntegerv(device, ALC_FREQUENCY, 1, &frequency);
  EXPECT_EQ(alcGetError(nullptr), ALC_INVALID_DEVICE);

  EXPECT_EQ(exit_output(), "Null context\nNull device\n");
  fs::current_path("/");
  fs::remove_all(dir);
}
