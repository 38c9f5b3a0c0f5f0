// Registration of the AL and ALC modules (functions in order with their arities, constants
// against the system's own OpenAL headers) and the size rules that keep OpenAL inside the
// binding's temporary arrays and Strings.
#include <AL/al.h>
#include <AL/alc.h>
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "al_rules.h"
#include "rboal.h"
#include "ruby_eval.h"

namespace {

// Name and arity pairs in the expected order of registration. The literals join into one text, so
// each line needs its closing space, or an arity would fuse with the next name.
const char kALFunctions[] =
    "Enable 1 Disable 1 IsEnabled 1 GetString 1 GetBoolean 1 GetInteger 1 GetDouble 1 GetError 0 "
    "Listenerf 2 Listeneri 2 Listener3f 4 Listenerfv 2 GetListeneri 1 GetListenerf 1 "
    "GetListener3f 1 GenSources 1 DeleteSources 1 IsSource 1 Sourcei 3 Sourcef 3 Source3f 5 "
    "Sourcefv 3 GetSourcei 2 GetSourcef 2 SourcePlay 1 SourcePause 1 SourceRewind 1 SourceStop 1 "
    "GenBuffers 1 DeleteBuffers 1 IsBuffer 1 BufferData 5 GetBufferi 2 GetBufferf 2 "
    "SourceQueueBuffers 2 SourceUnqueueBuffers 2 DopplerFactor 1 DopplerVelocity 1 "
    "DistanceModel 1";

const char kALCFunctions[] =
    "CreateContext 2 MakeContextCurrent 1 ProcessContext 1 SuspendContext 1 DestroyContext 1 "
    "GetError 1 GetCurrentContext 0 OpenDevice 1 CloseDevice 1 GetContextsDevice 1 GetString 2 "
    "GetIntegerv 3";

struct Constant {
  const char *name;
  long value;
};
// The # and ## operators take the argument unexpanded, so AL_C(PITCH) gives {"PITCH", AL_PITCH},
// and names such as TRUE work even where a header defines them as macros.
#define AL_C(name) {#name, AL_##name}
#define ALC_C(name) {#name, ALC_##name}
// The values come from compiling the names against AL/al.h and AL/alc.h.
const Constant kALConstants[] = {
    AL_C(INVALID), AL_C(NONE), AL_C(FALSE), AL_C(TRUE), AL_C(SOURCE_TYPE), AL_C(SOURCE_RELATIVE),
    AL_C(CONE_INNER_ANGLE), AL_C(CONE_OUTER_ANGLE), AL_C(PITCH), AL_C(POSITION), AL_C(DIRECTION),
    AL_C(VELOCITY), AL_C(LOOPING), AL_C(BUFFER), AL_C(GAIN), AL_C(MIN_GAIN), AL_C(MAX_GAIN),
    AL_C(ORIENTATION), AL_C(SOURCE_STATE), AL_C(INITIAL), AL_C(PLAYING), AL_C(PAUSED),
    AL_C(STOPPED), AL_C(BUFFERS_QUEUED), AL_C(BUFFERS_PROCESSED), AL_C(PENDING), AL_C(PROCESSED),
    AL_C(FORMAT_MONO8), AL_C(FORMAT_MONO16), AL_C(FORMAT_STEREO8), AL_C(FORMAT_STEREO16),
    AL_C(REFERENCE_DISTANCE), AL_C(ROLLOFF_FACTOR), AL_C(CONE_OUTER_GAIN), AL_C(MAX_DISTANCE),
    AL_C(FREQUENCY), AL_C(BITS), AL_C(CHANNELS), AL_C(SIZE), AL_C(UNUSED), AL_C(NO_ERROR),
    AL_C(INVALID_NAME), AL_C(INVALID_VALUE), AL_C(OUT_OF_MEMORY), AL_C(VENDOR), AL_C(VERSION),
    AL_C(RENDERER), AL_C(EXTENSIONS), AL_C(DOPPLER_FACTOR), AL_C(DOPPLER_VELOCITY),
    AL_C(DISTANCE_MODEL), AL_C(INVERSE_DISTANCE), AL_C(INVERSE_DISTANCE_CLAMPED),
    AL_C(INVALID_ENUM), AL_C(INVALID_OPERATION),
};
const Constant kALCConstants[] = {
    ALC_C(INVALID), ALC_C(FREQUENCY), ALC_C(REFRESH), ALC_C(SYNC), ALC_C(NO_ERROR),
    ALC_C(INVALID_DEVICE), ALC_C(INVALID_CONTEXT), ALC_C(INVALID_ENUM), ALC_C(INVALID_VALUE),
    ALC_C(OUT_OF_MEMORY), ALC_C(DEFAULT_DEVICE_SPECIFIER), ALC_C(DEVICE_SPECIFIER),
    ALC_C(EXTENSIONS), ALC_C(MAJOR_VERSION), ALC_C(MINOR_VERSION), ALC_C(ATTRIBUTES_SIZE),
    ALC_C(ALL_ATTRIBUTES), ALC_C(FALSE), ALC_C(TRUE),
};

// Records the order in which functions reach each module, then registers both once.
class ALRegistration : public testing::Test {
 protected:
  // Runs once before the suite's first test, so its tests share one registration. An empty string
  // is the result expected on success; the order is read back later from each module's
  // @registered.
  static void SetUpTestSuite() {
    ASSERT_EQ(register_recording_order("AL ALC", Init_openal), "");
  }
};

TEST_F(ALRegistration, FunctionsInOrderWithTheirArities) {
  // Deducing the pairs turns the two arrays, of different lengths, into plain pointers, which
  // gives both elements the one type that the braced list needs.
  for (auto [module, table] : {std::pair{"AL", kALFunctions}, std::pair{"ALC", kALCFunctions}}) {
    std::istringstream in(table);
    std::vector<std::string> names;
    std::string name, arity;
    while (in >> name >> arity) {
      names.push_back(name);
      EXPECT_EQ(ruby_result_text(std::string(module) + ".method(:" + name + ").arity"), arity) << name;
      // Module functions are also private instance methods of the module.
      EXPECT_EQ(ruby_result_text(std::string(module) + ".private_instance_methods(false).include?(:" +
                            name + ")"),
                "true")
          << name;
    }
    // Rebuilds the text that inspect gives for an array of symbols: Enable and Disable become
    // ":Enable, :Disable", and the comparison adds the brackets. One string thus checks order,
    // omissions and extras together.
    std::string expected;
    for (const std::string &n : names) expected += (expected.empty() ? ":" : ", :") + n;
    EXPECT_EQ(ruby_result_text(std::string(module) + ".instance_variable_get(:@registered).inspect"),
              "[" + expected + "]");
  }
  // Counts the methods really defined, independently of the recorded list. The totals equal the
  // number of pairs in the tables, so adding a function means changing its table and its total.
  // The singleton_method_added hook is left out because it is not a binding function.
  EXPECT_EQ(ruby_result_text("(AL.singleton_methods(false) - [:singleton_method_added]).size"), "39");
  EXPECT_EQ(ruby_result_text("(ALC.singleton_methods(false) - [:singleton_method_added]).size"), "12");
}

TEST_F(ALRegistration, ConstantsMatchTheSystemHeaders) {
  // The tables decay to pointers in the tuples and lose their length, so the count travels beside
  // them.
  for (auto [module, table, count] :
       {std::tuple{"AL", kALConstants, sizeof kALConstants / sizeof kALConstants[0]},
        std::tuple{"ALC", kALCConstants, sizeof kALCConstants / sizeof kALCConstants[0]}}) {
    for (size_t i = 0; i < count; ++i)
      EXPECT_EQ(ruby_result_text(std::string(module) + "::" + table[i].name),
                std::to_string(table[i].value))
          << module << "::" << table[i].name;
  }
  // The loop would not notice a constant missing from the tables; these totals do. ALC's two
  // wrapper classes are constants as well, so they are subtracted before comparing with the 19
  // entries.
  EXPECT_EQ(ruby_result_text("AL.constants.size"), "55");
  EXPECT_EQ(ruby_result_text("(ALC.constants - [:ALCdevice, :ALCcontext]).size"), "19");
}

TEST_F(ALRegistration, WrapperClassesAreMadeOnlyByALC) {
  EXPECT_EQ(ruby_result_text("[ALC::ALCdevice.superclass, ALC::ALCcontext.superclass].inspect"),
            "[Object, Object]");
  // Both ways in are tried, because refusing only new would still let allocate build an object
  // that no ALC function had filled.
  EXPECT_EQ(ruby_error_of("ALC::ALCdevice.new"), "TypeError");
  EXPECT_EQ(ruby_error_of("ALC::ALCcontext.allocate"), "TypeError");
}

TEST(ALRules, FloatsReadPerVectorParameterStayWithinTheSlots) {
  // Orientation needs the most, 6 floats for its two vectors, while an unknown parameter counts as
  // one.
  const std::pair<ALenum, int> cases[] = {
      {AL_ORIENTATION, 6}, {AL_POSITION, 3}, {AL_VELOCITY, 3}, {AL_DIRECTION, 3},
      {0x1030 /* stereo angles */, 2}, {AL_GAIN, 1}, {AL_PITCH, 1}, {0x7FFF /* unknown */, 1},
  };
  // The second check ties the table to the binding's array: kAlVectorSlots cannot drop below 6
  // without failing here.
  for (auto [pname, floats] : cases) {
    EXPECT_EQ(al_float_values_read(pname), floats) << std::hex << pname;
    EXPECT_LE(floats, kAlVectorSlots);
  }
}

TEST(ALRules, CountsAndDataSizes) {
  // Pins both sides of each limit: -1 against 0, and kAlMaxCount against one more. The two ends of
  // the signed 32-bit range must give the same answers as the values just past the limits.
  const std::pair<long, AlCountCheck> counts[] = {
      {-1, AlCountCheck::negative}, {-2147483648L, AlCountCheck::negative},
      {0, AlCountCheck::ok}, {kAlMaxCount, AlCountCheck::ok},
      {kAlMaxCount + 1, AlCountCheck::too_large}, {2147483647L, AlCountCheck::too_large},
  };
  for (auto [count, expected] : counts) EXPECT_EQ(al_check_count(count), expected) << count;

  struct SizeCase {
    long size, length;
    AlSizeCheck expected;
  };
  // A size may equal the length or fall short of it, but 5 of 4 goes beyond the data, as does 1 of
  // 0. A negative size has its own result, although it is smaller than the length.
  const SizeCase sizes[] = {
      {0, 0, AlSizeCheck::ok},           {4, 4, AlSizeCheck::ok},
      {2, 4, AlSizeCheck::ok},           {5, 4, AlSizeCheck::beyond_data},
      {1, 0, AlSizeCheck::beyond_data},  {-1, 4, AlSizeCheck::negative},
  };
  for (const SizeCase &c : sizes)
    EXPECT_EQ(al_check_data_size(c.size, c.length), c.expected) << c.size << " of " << c.length;
}

TEST(ALRules, ContextFrequencies) {
  struct Case {
    std::vector<ALCint> attributes;  // the binding's two closing zeros follow
    // Index in the list of the refused value, not of its key, or -1 when nothing is refused.
    long refused_at;
  };
  // Keys stand at even indices and values at odd ones. In the case expecting 3, the -1 given for
  // ALC_REFRESH passes, since only frequencies are judged, and the value after ALC_FREQUENCY at
  // index 2 is refused. A frequency of 0 is accepted.
  const Case cases[] = {
      {{}, -1},
      {{ALC_FREQUENCY, 44100}, -1},
      {{ALC_FREQUENCY, 0}, -1},
      {{ALC_FREQUENCY, kAlcMaxFrequency}, -1},
      {{ALC_FREQUENCY, kAlcMaxFrequency + 1}, 1},
      {{ALC_FREQUENCY, -1}, 1},
      {{ALC_REFRESH, -1, ALC_FREQUENCY, 2147483647}, 3},
      {{ALC_REFRESH, ALC_FREQUENCY, ALC_SYNC, 0}, -1},  // a value equal to the key is no key
      {{0, 0, ALC_FREQUENCY, -1}, -1},                  // OpenAL stops at the first zero key
      {{ALC_FREQUENCY}, -1},                            // an odd list: its value is a closing zero
  };
  for (const Case &c : cases) {
    std::vector<ALCint> list = c.attributes;
    // Two zeros are needed for an odd list: {ALC_FREQUENCY} becomes {ALC_FREQUENCY, 0, 0}, where
    // the first zero serves as the value and the second as the key that ends the list. With one
    // zero the scan would run past the end.
    list.push_back(0);
    list.push_back(0);
    // The size printed on failure includes the two zeros, so the empty case shows as 2.
    EXPECT_EQ(alc_refused_frequency_index(list.data()), c.refused_at) << list.size();
  }
}

}  // namespace
