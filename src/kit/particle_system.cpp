/*
 * Simulates particles on the CPU and turns them into vertex, texture coordinate and colour arrays.
 * The setters check values before storing them; update ages and moves the living particles, then
 * throws new ones through throw_one, which emit uses too. particles_ stays ordered oldest first,
 * and the drawing order follows from that. from_x_ and from_y_ trail the emitter's place until an
 * update ends, which lets a moving emitter spread its particles along its path. write_quads only
 * reads the particles, so its arrays show the state at its last call.
 */
#include "particle_system.h"

#include <algorithm>
#include <cmath>

namespace kit {

namespace {

constexpr double kRadiansPerDegree = 3.14159265358979323846 / 180;

bool finite(double value) { return std::isfinite(value); }

// Both ends finite, non-negative, low at most high.
SettingCheck check_range(double low, double high) {
  // Comes first because comparisons with NaN are false, so a NaN would slip through both checks
  // below.
  if (!finite(low) || !finite(high)) return SettingCheck::not_finite;
  if (low < 0 || high < 0) return SettingCheck::negative;
  if (low > high) return SettingCheck::low_above_high;
  return SettingCheck::ok;
}

uint32_t byte_of(float value) {
  // Clamping keeps the result within 0..255, so the shifted bytes in colour_and_size cannot
  // overlap. Adding 0.5 rounds to nearest: 0.5 becomes 127.5, then 128.
  return static_cast<uint32_t>(std::min(std::max(value, 0.0f), 1.0f) * 255 + 0.5f);
}

}  // namespace

void ParticleRandom::reseed(uint64_t seed) {
  // PCG32's own seeding: the stream constant, then the seed stirred in.
  state_ = 0;
  next();
  state_ += seed;
  next();
}

uint32_t ParticleRandom::next() {
  const uint64_t old = state_;
  state_ = old * 6364136223846793005ULL + 1442695040888963407ULL;
  const uint32_t shifted = static_cast<uint32_t>(((old >> 18) ^ old) >> 27);
  const uint32_t rotation = static_cast<uint32_t>(old >> 59);
  // The mask matters when rotation is 0: the left shift would be by 32, which is undefined for a
  // 32-bit value, and becomes a shift by 0.
  return (shifted >> rotation) | (shifted << ((32 - rotation) & 31));
}

// Clamps a capacity outside the range, so 0 becomes 1, where set_capacity refuses it.
ParticleSystem::ParticleSystem(size_t capacity, uint64_t seed)
    : capacity_(std::min(std::max<size_t>(capacity, 1), kMaxCapacity)), random_(seed) {}

SettingCheck ParticleSystem::set(const EmitterSettings &s) {
  const double numbers[] = {s.x, s.y, s.area_width, s.area_height, s.rate, s.life_min, s.life_max,
                            s.speed_min, s.speed_max, s.direction, s.spread, s.gravity_x, s.gravity_y};
  for (double number : numbers)
    if (!finite(number)) return SettingCheck::not_finite;
  if (s.area_width < 0 || s.area_height < 0 || s.rate < 0 || s.spread < 0) return SettingCheck::negative;
  for (SettingCheck check : {check_range(s.life_min, s.life_max), check_range(s.speed_min, s.speed_max)})
    if (check != SettingCheck::ok) return check;
  // check_range accepts zero, which suits a speed, so a zero lifetime has to be caught here.
  if (s.life_min <= 0) return SettingCheck::not_positive;
  // A new place given with the rest is a jump, not a move: nothing is thrown along the way.
  if (s.x != settings_.x || s.y != settings_.y) {
    // With an unchanged place these stay as they are, so a path begun by move_to is still covered
    // by the next update.
    from_x_ = s.x;
    from_y_ = s.y;
  }
  settings_ = s;
  return SettingCheck::ok;
}

SettingCheck ParticleSystem::move_to(double x, double y) {
  if (!finite(x) || !finite(y)) return SettingCheck::not_finite;
  // from_x_ and from_y_ are left behind on purpose. After several moves between two updates, the
  // path is one straight line to the last place.
  settings_.x = x;
  settings_.y = y;
  return SettingCheck::ok;
}

SettingCheck ParticleSystem::set_colors(const ParticleColor *colors, size_t count) {
  if (count < 1 || count > kMaxStops) return SettingCheck::wrong_count;
  for (size_t i = 0; i < count; ++i) {
    const float channels[4] = {colors[i].r, colors[i].g, colors[i].b, colors[i].a};
    // Written as a negated range test so that NaN fails it too and is reported as out_of_range.
    for (float channel : channels)
      if (!(channel >= 0 && channel <= 1)) return SettingCheck::out_of_range;
  }
  colors_stops_.assign(colors, colors + count);
  return SettingCheck::ok;
}

SettingCheck ParticleSystem::set_sizes(const double *sizes, size_t count) {
  if (count < 1 || count > kMaxStops) return SettingCheck::wrong_count;
  for (size_t i = 0; i < count; ++i) {
    if (!finite(sizes[i])) return SettingCheck::not_finite;
    if (sizes[i] < 0) return SettingCheck::negative;
  }
  sizes_.assign(sizes, sizes + count);
  return SettingCheck::ok;
}

SettingCheck ParticleSystem::set_capacity(size_t capacity) {
  if (capacity < 1 || capacity > kMaxCapacity) return SettingCheck::out_of_range;
  capacity_ = capacity;
  // The oldest stay: they were drawn first and are the ones a player has seen longest.
  if (particles_.size() > capacity) particles_.resize(capacity);
  return SettingCheck::ok;
}

// A fraction of 0 is the emitter's place at the last update, 1 its place now. The order of the
// random draws is part of what a seed reproduces, and an area side of zero skips its draw.
void ParticleSystem::throw_one(double fraction) {
  const EmitterSettings &s = settings_;
  Particle p;
  double x = from_x_ + (s.x - from_x_) * fraction, y = from_y_ + (s.y - from_y_) * fraction;
  if (s.area_width > 0) x += s.area_width * (random_.unit() - 0.5);
  if (s.area_height > 0) y += s.area_height * (random_.unit() - 0.5);
  // With direction 90 and spread 30, the angle runs from 75 up to just under 105 degrees.
  const double angle = (s.direction + s.spread * (random_.unit() - 0.5)) * kRadiansPerDegree;
  const double speed = random_.between(s.speed_min, s.speed_max);
  p.x = static_cast<float>(x);
  p.y = static_cast<float>(y);
  p.vx = static_cast<float>(std::cos(angle) * speed);
  p.vy = static_cast<float>(std::sin(angle) * speed);
  p.age = 0;
  p.life = static_cast<float>(random_.between(s.life_min, s.life_max));
  particles_.push_back(p);
}

size_t ParticleSystem::emit(double count) {
  if (!(count >= 1)) return 0;  // NaN, negative and fractions of one throw nothing
  // The min keeps this unsigned subtraction from wrapping below zero.
  const size_t room = capacity_ - std::min(capacity_, particles_.size());
  // Compared as doubles before the cast, since converting a double too large for size_t is
  // undefined. An infinite count therefore fills the room, and 2.9 throws 2.
  const size_t thrown = count >= static_cast<double>(room) ? room : static_cast<size_t>(count);
  // Room first, so that a failed allocation throws before anything changed.
  particles_.reserve(particles_.size() + thrown);
  // A burst starts where the emitter is now.
  const double saved_x = from_x_, saved_y = from_y_;
  from_x_ = settings_.x;
  from_y_ = settings_.y;
  for (size_t i = 0; i < thrown; ++i) throw_one(1.0);
  // Put back so that the next update still spreads its own particles from the last update's place.
  from_x_ = saved_x;
  from_y_ = saved_y;
  return thrown;
}

bool ParticleSystem::update(double seconds) {
  if (!finite(seconds) || seconds < 0) return false;
  const float dt = static_cast<float>(seconds);
  const float gx = static_cast<float>(settings_.gravity_x * seconds);
  const float gy = static_cast<float>(settings_.gravity_y * seconds);
  // The living keep their order: the oldest are drawn first.
  size_t kept = 0;
  for (size_t i = 0; i < particles_.size(); ++i) {
    Particle p = particles_[i];
    p.age += dt;
    // Negated so that a NaN age, or a lifetime that became 0 as a float, also ends the particle.
    if (!(p.age < p.life)) continue;
    p.vx += gx;
    p.vy += gy;
    // Uses the velocity gravity has just changed: from rest, gravity -10 over 0.5 s gives a speed
    // of -5 and a move of -2.5.
    p.x += p.vx * dt;
    p.y += p.vy * dt;
    // kept never passes i, so this overwrites only entries already read.
    particles_[kept++] = p;
  }
  particles_.resize(kept);

  if (active_) {
    // A long pause owes more than there is room for: the rest is dropped, not kept for later
    // (and the sum stays finite, however large the rate and the time).
    const size_t room = capacity_ - std::min(capacity_, particles_.size());
    owed_ = std::min(owed_ + settings_.rate * seconds, static_cast<double>(capacity_) + 1);
    const double whole = std::floor(owed_);
    // Keeps the fraction for later: a rate of 50 over 0.05 s owes 2.5, throws 2 and leaves 0.5, so
    // the next such update throws 3.
    owed_ -= whole;
    const size_t thrown = whole >= static_cast<double>(room) ? room : static_cast<size_t>(whole);
    particles_.reserve(particles_.size() + thrown);
    // Four particles start at 0.25, 0.5, 0.75 and 1 of the path. They come after the ageing loop,
    // so they begin at age 0 and have not moved yet.
    for (size_t i = 0; i < thrown; ++i) throw_one(static_cast<double>(i + 1) / static_cast<double>(thrown));
  } else {
    owed_ = 0;
  }
  // Done for an inactive emitter as well; otherwise, once active again, it would throw along
  // everything it had travelled while idle.
  from_x_ = settings_.x;
  from_y_ = settings_.y;
  return true;
}

void ParticleSystem::clear() {
  particles_.clear();
  owed_ = 0;
}

void ParticleSystem::colour_and_size(float t, uint32_t *packed, float *size) const {
  // A life too short for a float (a lifetime of 1e-300 s) gives 0 / 0: the start of a life.
  const float life = t > 0 ? (t < 1 ? t : 1.0f) : 0.0f;
  const auto stop = [life](size_t count, size_t *index, float *fraction) {
    // Needs at least one stop, which the defaults and setters ensure, or count - 1 would wrap.
    // With three stops, life 0.75 gives place 1.5: halfway from the second to the third. Life 1
    // lands on the last stop, hence the min on i + 1 below.
    const float place = life * static_cast<float>(count - 1);
    *index = std::min(static_cast<size_t>(place), count - 1);
    *fraction = place - static_cast<float>(*index);
  };
  size_t i;
  float f;
  stop(colors_stops_.size(), &i, &f);
  const ParticleColor &a = colors_stops_[i], &b = colors_stops_[std::min(i + 1, colors_stops_.size() - 1)];
  // Colours are mixed straight and multiplied by the mixed alpha afterwards.
  const float alpha = a.a + (b.a - a.a) * f;
  *packed = byte_of((a.r + (b.r - a.r) * f) * alpha) | byte_of((a.g + (b.g - a.g) * f) * alpha) << 8 |
            byte_of((a.b + (b.b - a.b) * f) * alpha) << 16 | byte_of(alpha) << 24;
  stop(sizes_.size(), &i, &f);
  const float low = sizes_[i], high = sizes_[std::min(i + 1, sizes_.size() - 1)];
  *size = low + (high - low) * f;
}

void ParticleSystem::write_quads(double width, double height, const float coords[8]) {
  const size_t count = particles_.size();
  try {
    vertices_.resize(8 * count);
    coords_.resize(8 * count);
    colors_.resize(4 * count);
  } catch (...) {
    // All three are emptied together, so a reader never finds arrays of different lengths.
    vertices_.clear();
    coords_.clear();
    colors_.clear();
    throw;
  }
  const float half_w = static_cast<float>(width / 2), half_h = static_cast<float>(height / 2);
  const bool one_color = colors_stops_.size() == 1, one_size = sizes_.size() == 1;
  uint32_t packed = 0;
  float size = 1;
  // A single stop gives the same result at any age, so it is worked out once here; the loop
  // replaces only what varies.
  if (one_color || one_size) colour_and_size(0, &packed, &size);
  for (size_t i = 0; i < count; ++i) {
    const Particle &p = particles_[i];
    if (!one_color || !one_size) {
      uint32_t c;
      float s;
      colour_and_size(p.age / p.life, &c, &s);
      if (!one_color) packed = c;
      if (!one_size) size = s;
    }
    const float w = half_w * size, h = half_h * size;
    float *v = &vertices_[8 * i];
    v[0] = p.x - w, v[1] = p.y - h;
    v[2] = p.x + w, v[3] = p.y - h;
    v[4] = p.x + w, v[5] = p.y + h;
    v[6] = p.x - w, v[7] = p.y + h;
    std::copy(coords, coords + 8, &coords_[8 * i]);
    uint32_t *c = &colors_[4 * i];
    // OpenGL reads one colour per vertex, so the quad's colour is repeated for its four corners.
    c[0] = c[1] = c[2] = c[3] = packed;
  }
}

}  // namespace kit
