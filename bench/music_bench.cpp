// Measures the stream player for bench/music_bench.rb (real OpenAL device, null back-end):
//   music_bench cpu FILE SECONDS   CPU time of SDL's timer thread while nothing plays (SDL
//                                  polls its timer list every millisecond) and while FILE
//                                  plays, of the refill callbacks alone, and of decoding FILE
//                                  whole with vorbisfile on this thread (best of three)
//   music_bench rss FILE COUNT     resident memory before and after COUNT streams of FILE
//                                  were opened and have played for two seconds, in KiB
#include <AL/al.h>
#include <AL/alc.h>
#include <SDL/SDL.h>
#include <dirent.h>
#include <dlfcn.h>
#include <sys/types.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <vorbis/vorbisfile.h>

#include "oggstreamer.h"

namespace {

std::set<long> thread_ids() {
  std::set<long> ids;
  if (DIR *dir = opendir("/proc/self/task")) {
    while (dirent *entry = readdir(dir))
      if (entry->d_name[0] != '.') ids.insert(std::atol(entry->d_name));
    closedir(dir);
  }
  return ids;
}

// CPU clock of another thread of this process, from its kernel thread id.
double thread_cpu_seconds(long tid) {
  clockid_t clock = static_cast<clockid_t>((~static_cast<unsigned long>(tid) << 3) | 6);
  timespec now{};
  if (clock_gettime(clock, &now) != 0) return -1;
  return now.tv_sec + now.tv_nsec / 1e9;
}

long resident_kib() {
  std::FILE *status = std::fopen("/proc/self/status", "r");
  char line[256];
  long kib = -1;
  while (status && std::fgets(line, sizeof line, status))
    if (std::sscanf(line, "VmRSS: %ld kB", &kib) == 1) break;
  if (status) std::fclose(status);
  return kib;
}

void sleep_seconds(double seconds) {
  std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
}

double this_thread_cpu_seconds() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return now.tv_sec + now.tv_nsec / 1e9;
}

// Decodes the whole file as the player does (16-bit little-endian signed); returns the CPU
// time taken and the seconds of audio.
double decode_whole(const char *path, double *audio_seconds) {
  OggVorbis_File vorbis;
  if (ov_fopen(path, &vorbis) != 0) return -1;
  static char area[65536];
  double start = this_thread_cpu_seconds();
  int section;
  while (ov_read(&vorbis, area, sizeof area, 0, 2, 1, &section) > 0) {
  }
  double spent = this_thread_cpu_seconds() - start;
  *audio_seconds = ov_time_total(&vorbis, -1);
  ov_clear(&vorbis);
  return spent;
}

ogg_stream *open_record(const char *path, int loop) {
  auto *record = static_cast<ogg_stream *>(std::calloc(1, sizeof(ogg_stream)));
  ogg_stream_open(record, path, loop);
  return record;
}

std::atomic<long long> callback_nanoseconds{0};

double callback_cpu_seconds() { return callback_nanoseconds.load() / 1e9; }

struct WrappedTimer {
  SDL_NewTimerCallback callback;
  void *param;
};

}  // namespace

// Stands in for SDL's SDL_AddTimer (the player's calls bind to this definition): each timer
// callback runs inside a wrapper that adds up the CPU time it takes on the timer thread.
extern "C" SDL_TimerID SDL_AddTimer(Uint32 interval, SDL_NewTimerCallback callback, void *param) {
  using AddTimer = SDL_TimerID (*)(Uint32, SDL_NewTimerCallback, void *);
  static AddTimer sdl_add_timer = reinterpret_cast<AddTimer>(dlsym(RTLD_NEXT, "SDL_AddTimer"));
  // Never freed: SDL may call a timer again after it ended.
  auto *wrapped = new WrappedTimer{callback, param};
  return sdl_add_timer(interval, [](Uint32 interval, void *data) -> Uint32 {
    auto *timer = static_cast<WrappedTimer *>(data);
    double start = this_thread_cpu_seconds();
    Uint32 result = timer->callback(interval, timer->param);
    callback_nanoseconds += static_cast<long long>((this_thread_cpu_seconds() - start) * 1e9);
    return result;
  }, wrapped);
}

int main(int argc, char **argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: %s cpu FILE SECONDS | rss FILE COUNT\n", argv[0]);
    return 2;
  }
  std::string mode = argv[1];
  const char *path = argv[2];
  long rss_at_start = resident_kib();
  std::set<long> before = thread_ids();
  if (SDL_Init(SDL_INIT_TIMER) != 0) return 1;
  std::set<long> after = thread_ids();
  long timer_thread = -1;
  for (long id : after)
    if (!before.count(id)) timer_thread = id;
  ALCdevice *device = alcOpenDevice(nullptr);
  ALCcontext *context = alcCreateContext(device, nullptr);
  alcMakeContextCurrent(context);
  if (!device || !context || timer_thread < 0) return 1;

  if (mode == "cpu") {
    double seconds = std::atof(argv[3]);
    double start = thread_cpu_seconds(timer_thread);
    sleep_seconds(seconds);
    double idle = thread_cpu_seconds(timer_thread) - start;

    ogg_stream *stream = open_record(path, 0);
    ogg_stream_play(stream);  // its first four fills run on this thread
    ogg_int64_t frames = ov_pcm_tell(&stream->oggStream);
    start = thread_cpu_seconds(timer_thread);
    double callbacks_start = callback_cpu_seconds();
    sleep_seconds(seconds);
    ogg_stream_pause(stream);
    double playing = thread_cpu_seconds(timer_thread) - start;
    double in_callbacks = callback_cpu_seconds() - callbacks_start;
    double refilled = double(ov_pcm_tell(&stream->oggStream) - frames) / stream->vorbisInfo->rate;
    ogg_stream_release(stream);
    std::free(stream);

    double best = 1e9, audio = 0;
    for (int round = 0; round < 3; ++round) {
      double spent = decode_whole(path, &audio);
      if (spent >= 0 && spent < best) best = spent;
    }
    std::printf("seconds %.3f idle_cpu %.6f playing_cpu %.6f callback_cpu %.6f "
                "refilled_seconds %.4f decode_cpu %.6f audio_seconds %.3f\n",
                seconds, idle, playing, in_callbacks, refilled, best, audio);
  } else if (mode == "rss") {
    int count = std::atoi(argv[3]);
    long baseline = resident_kib();
    std::vector<ogg_stream *> streams;
    for (int i = 0; i < count; ++i) streams.push_back(open_record(path, 1));
    for (ogg_stream *stream : streams) ogg_stream_play(stream);
    sleep_seconds(2.0);
    long playing = resident_kib();
    for (ogg_stream *stream : streams) {
      ogg_stream_release(stream);
      std::free(stream);
    }
    std::printf("start_kib %ld baseline_kib %ld playing_kib %ld\n", rss_at_start, baseline, playing);
  } else {
    return 2;
  }
  alcMakeContextCurrent(nullptr);
  alcDestroyContext(context);
  alcCloseDevice(device);
  SDL_Quit();
  return 0;
}
