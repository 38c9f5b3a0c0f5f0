// The kit's particles on the native side: an emitter that throws particles at a rate, moves
// them each update (speed, direction, gravity), ages them, and writes the quads that draw
// them (colour and size taken along the particle's life) into arrays OpenGL can draw from.
// Plain C++: no interpreter, no OpenGL. Randomness comes from the system's own seeded
// generator, so the same seed and the same updates give the same particles.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace kit {

// A small, fast generator (PCG32): the same seed gives the same numbers on every system.
class ParticleRandom {
 public:
  explicit ParticleRandom(uint64_t seed = 0) { reseed(seed); }
  void reseed(uint64_t seed);
  uint32_t next();
  // A number in [0, 1).
  double unit() { return next() * (1.0 / 4294967296.0); }
  // A number in [low, high] (low when they are equal).
  double between(double low, double high) { return low + (high - low) * unit(); }

 private:
  uint64_t state_ = 0;
};

// How a particle is thrown. Angles are degrees counter-clockwise from +x, y upwards.
struct EmitterSettings {
  double x = 0, y = 0;                   // where particles start
  double area_width = 0, area_height = 0;  // a rectangle centred there, each start uniform in it
  double rate = 0;                       // particles a second while the emitter is active
  double life_min = 1, life_max = 1;     // seconds
  double speed_min = 0, speed_max = 0;   // pixels a second
  double direction = 90, spread = 0;     // each within direction +- spread / 2
  double gravity_x = 0, gravity_y = 0;   // pixels a second, a second
};

// Colour channels straight (not premultiplied), 0..1.
struct ParticleColor {
  float r = 1, g = 1, b = 1, a = 1;
};

enum class SettingCheck { ok, not_finite, negative, low_above_high, not_positive, wrong_count, out_of_range };

class ParticleSystem {
 public:
  // Far more than a frame can show; keeps every array size OpenGL is given inside its int.
  static constexpr size_t kMaxCapacity = size_t{1} << 20;
  // Colours and sizes a life is divided into.
  static constexpr size_t kMaxStops = 8;

  explicit ParticleSystem(size_t capacity = 1000, uint64_t seed = 0);

  // Every setter leaves the system as it was when it refuses its values.
  // Numbers must be finite; rate, lifetimes, speeds and area non-negative, lifetimes positive,
  // each low end at most its high end.
  SettingCheck set(const EmitterSettings &settings);
  const EmitterSettings &settings() const { return settings_; }
  // Moves the emitter only: particles already thrown stay where they are. Particles thrown by
  // the next update start along the way from the old place to the new one.
  SettingCheck move_to(double x, double y);
  // 1 to kMaxStops colours, spread evenly over a life (one: the whole life).
  SettingCheck set_colors(const ParticleColor *colors, size_t count);
  // 1 to kMaxStops sizes (finite, non-negative: a factor of the drawn quad's size), likewise.
  SettingCheck set_sizes(const double *sizes, size_t count);
  // The most particles alive at once, 1 to kMaxCapacity; the newest beyond it are dropped.
  SettingCheck set_capacity(size_t capacity);
  size_t capacity() const { return capacity_; }
  void reseed(uint64_t seed) { random_.reseed(seed); }

  // An inactive emitter throws particles only when told to (emit); those alive go on.
  void set_active(bool active) { active_ = active; }
  bool active() const { return active_; }

  // Throws `count` particles now, as many as there is room for; returns how many.
  size_t emit(double count);
  // Ages and moves every particle by `seconds` (finite, non-negative), drops those whose life
  // is over, then throws what the rate owes for the time. False, changing nothing, for a bad
  // time.
  bool update(double seconds);
  // Drops every particle, and what the rate owed.
  void clear();
  size_t size() const { return particles_.size(); }

  // Writes one quad a particle, oldest first (the newest on top), into the arrays below: a
  // width x height quad (the texture's region) scaled by the particle's size, centred on it,
  // with `coords` (eight texture coordinates in corner order: bottom left, bottom right, top
  // right, top left), its colour premultiplied by alpha as R, G, B, A bytes (R lowest).
  // May throw std::bad_alloc, leaving the arrays empty.
  void write_quads(double width, double height, const float coords[8]);
  const std::vector<float> &vertices() const { return vertices_; }
  const std::vector<float> &coords() const { return coords_; }
  const std::vector<uint32_t> &colors() const { return colors_; }

  // A particle as the system keeps it, for tests and tools.
  struct Particle {
    float x, y, vx, vy;
    float age, life;
  };
  const std::vector<Particle> &particles() const { return particles_; }

 private:
  void throw_one(double fraction);
  void colour_and_size(float t, uint32_t *packed, float *size) const;

  EmitterSettings settings_;
  double from_x_ = 0, from_y_ = 0;  // where the emitter was at the last update
  double owed_ = 0;                  // particles the rate owes, less than one after an update
  size_t capacity_;
  bool active_ = true;
  ParticleRandom random_;
  std::vector<ParticleColor> colors_stops_{ParticleColor{}};
  std::vector<float> sizes_{1.0f};
  std::vector<Particle> particles_;
  std::vector<float> vertices_, coords_;
  std::vector<uint32_t> colors_;
};

}  // namespace kit
