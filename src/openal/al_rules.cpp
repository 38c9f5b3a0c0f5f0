/*
 * Stateless argument checks that only report a result; raising the script error before OpenAL is
 * called is left to the caller.
 */
#include "al_rules.h"

// From AL_EXT_STEREO_ANGLES, which OpenAL Soft offers; not in the 1.1 header.
constexpr ALenum kStereoAngles = 0x1030;

int al_float_values_read(ALenum pname) {
  switch (pname) {
    case AL_ORIENTATION: return 6;
    case AL_POSITION:
    case AL_VELOCITY:
    case AL_DIRECTION: return 3;
    case kStereoAngles: return 2;
    default: return 1;
  }
}

AlCountCheck al_check_count(long count) {
  if (count < 0) return AlCountCheck::negative;
  // The limit itself passes: 1048576 is ok, 1048577 too_large.
  return count > kAlMaxCount ? AlCountCheck::too_large : AlCountCheck::ok;
}

AlSizeCheck al_check_data_size(long size, long data_length) {
  if (size < 0) return AlSizeCheck::negative;
  return size > data_length ? AlSizeCheck::beyond_data : AlSizeCheck::ok;
}

long alc_refused_frequency_index(const ALCint *attributes) {
  // Only a zero key ends the scan, not a zero value; three entries plus two zeros stop at index 4.
  for (long i = 0; attributes[i] != 0; i += 2) {
    const ALCint value = attributes[i + 1];
    if (attributes[i] == ALC_FREQUENCY && (value < 0 || value > kAlcMaxFrequency)) return i + 1;
  }
  return -1;
}
