// Size rules of the AL and ALC bindings: how much OpenAL reads or writes for the arguments a
// script gives, so that it never goes past a temporary array or a String. Plain C++.
#pragma once

#include <AL/al.h>
#include <AL/alc.h>

// alListenerfv and alSourcefv read a number of floats that depends on the parameter and is
// never passed to them. The temporary array always has at least this many slots, the most
// either reads for any parameter.
constexpr int kAlVectorSlots = 6;

// The floats OpenAL reads for `pname`: 6 for ORIENTATION (at, then up), 3 for POSITION,
// VELOCITY and DIRECTION, 2 for stereo angles, 1 for the scalar parameters and any other.
int al_float_values_read(ALenum pname);

// Counts of names to generate and sizes of ALC integer queries. Beyond the limit the memory
// for the temporary array and the result (12 bytes a name) could not reasonably be had.
constexpr long kAlMaxCount = 1L << 20;
enum class AlCountCheck { ok, negative, too_large };
AlCountCheck al_check_count(long count);

// Bytes OpenAL may read for BufferData: `size` must lie within the String.
enum class AlSizeCheck { ok, negative, beyond_data };
AlSizeCheck al_check_data_size(long size, long data_length);

// Context attributes: OpenAL reads (key, value) pairs up to a zero key and resets the device to
// the ALC_FREQUENCY asked, with no upper bound: at 2^31 Hz (or -1, read as 2^32 - 1) its mixer
// never finishes an update and every later call that waits for it hangs. The index of the first
// frequency value outside 0..kAlcMaxFrequency, or -1. `attributes` ends with a zero key.
constexpr ALCint kAlcMaxFrequency = 768000;
long alc_refused_frequency_index(const ALCint *attributes);
