// Measures the stream player for bench/music_bench.rb (real OpenAL device, null back-end):
//   music_bench cpu FILE SECONDS   CPU time of SDL's timer thread while FILE plays (looping),
//                                  and while nothing plays (SDL's own polling), in seconds
//   music_bench rss FILE COUNT     resident memory before and after COUNT streams of FILE
//                                  were opened and have played for two seconds, in KiB
#include <AL/al.h>
#include <AL/alc.h>
#include <SDL/SDL.h>
#include <dirent.h>
#include <sys/types.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <set>
#include <string>
#include <thread>
#include <vector>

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

ogg_stream *open_record(const char *path, int loop) {
  auto *record = static_cast<ogg_stream *>(std::calloc(1, sizeof(ogg_stream)));
  ogg_stream_open(record, path, loop);
  return record;
}

}  // namespace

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
    double idle_start = thread_cpu_seconds(timer_thread);
    sleep_seconds(seconds);
    double idle = thread_cpu_seconds(timer_thread) - idle_start;
    ogg_stream *stream = open_record(path, 1);
    double start = thread_cpu_seconds(timer_thread);
    auto wall_start = std::chrono::steady_clock::now();
    ogg_stream_play(stream);  // its first four fills run here, on this thread
    sleep_seconds(seconds);
    double playing = thread_cpu_seconds(timer_thread) - start;
    double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wall_start).count();
    ogg_stream_release(stream);
    std::free(stream);
    std::printf("idle_cpu %.6f playing_cpu %.6f seconds %.3f\n", idle, playing, wall);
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
