// The kit's native particle core: emission by rate and by burst, ageing, motion, the settings
// it refuses, and the quads it writes. No display: the core knows neither OpenGL nor Ruby.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "particle_system.h"

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();
const float kUnitCoords[8] = {0, 0, 1, 0, 1, 1, 0, 1};

kit::EmitterSettings still_at(double x, double y, double rate = 0, double life = 1) {
  kit::EmitterSettings s;
  s.x = x, s.y = y, s.rate = rate, s.life_min = s.life_max = life;
  return s;
}

TEST(ParticleRandom, SeedsRepeatAndDiffer) {
  kit::ParticleRandom a(7), b(7), c(8);
  std::vector<uint32_t> first, second, other;
  for (int i = 0; i < 100; ++i) {
    first.push_back(a.next());
    second.push_back(b.next());
    other.push_back(c.next());
  }
  EXPECT_EQ(first, second);
  EXPECT_NE(first, other);
  a.reseed(7);
  EXPECT_EQ(a.next(), first[0]);
  for (int i = 0; i < 10000; ++i) {
    const double u = a.unit();
    ASSERT_GE(u, 0.0);
    ASSERT_LT(u, 1.0);
  }
}

// The rate's fractions carry over from update to update; a full system throws nothing, and
// what it could not throw is not owed later.
TEST(ParticleSystem, RateThrowsWhatTheTimeOwes) {
  struct Case {
    double rate, seconds;
    int updates;
    size_t capacity, alive;
  };
  const Case cases[] = {
      {10, 0.05, 20, 100, 10},   // half a particle an update
      {60, 1.0 / 60, 30, 100, 30},
      {3, 0.1, 3, 100, 0},       // 0.9 owed: none yet
      {1000, 0.5, 1, 50, 50},    // capped
      {0, 1, 5, 100, 0},
  };
  for (const Case &c : cases) {
    kit::ParticleSystem system(c.capacity);
    ASSERT_EQ(system.set(still_at(0, 0, c.rate, 100)), kit::SettingCheck::ok);
    for (int i = 0; i < c.updates; ++i) ASSERT_TRUE(system.update(c.seconds));
    EXPECT_EQ(system.size(), c.alive) << "rate " << c.rate << " for " << c.updates << " x " << c.seconds << " s";
  }

  kit::ParticleSystem system(10);
  system.set(still_at(0, 0, 100, 0.5));
  system.update(1e6);  // a long pause: the room is filled, the rest dropped
  EXPECT_EQ(system.size(), 10u);
  system.update(0.6);  // all die; the time since owes 60, room for 10
  EXPECT_EQ(system.size(), 10u);
  system.set_active(false);
  system.update(0.6);
  EXPECT_EQ(system.size(), 0u);
  system.set_active(true);
  system.update(0.005);  // nothing owed from the inactive time: half a particle
  EXPECT_EQ(system.size(), 0u);
  // Owed beyond any number: the room filled, nothing owed afterwards.
  system.clear();
  system.set(still_at(0, 0, 1e300, 1));
  system.update(1e300);
  EXPECT_EQ(system.size(), 10u);
  system.set(still_at(0, 0, 1, 1));
  system.update(2);  // those die; two seconds owe two
  EXPECT_EQ(system.size(), 2u);
}

TEST(ParticleSystem, BurstsFillOnlyTheRoomThereIs) {
  kit::ParticleSystem system(5);
  system.set(still_at(3, 4));
  const double counts[] = {0, -1, kNaN, 0.5};
  for (double count : counts) EXPECT_EQ(system.emit(count), 0u) << count;
  EXPECT_EQ(system.emit(2.9), 2u);
  EXPECT_EQ(system.emit(1e300), 3u);
  EXPECT_EQ(system.emit(1), 0u);
  for (const auto &p : system.particles()) EXPECT_EQ(std::make_pair(p.x, p.y), std::make_pair(3.0f, 4.0f));
  system.clear();
  EXPECT_EQ(system.size(), 0u);
}

// Particles die when their life is over, the oldest first, and the living keep their order.
TEST(ParticleSystem, LivesEndInOrder) {
  kit::ParticleSystem system(100);
  system.set(still_at(0, 0, 0, 1));
  system.emit(2);
  system.update(0.5);
  system.emit(1);
  system.update(0.4);
  ASSERT_EQ(system.size(), 3u);
  EXPECT_FLOAT_EQ(system.particles()[0].age, 0.9f);
  EXPECT_FLOAT_EQ(system.particles()[2].age, 0.4f);
  system.update(0.2);
  ASSERT_EQ(system.size(), 1u);
  EXPECT_FLOAT_EQ(system.particles()[0].age, 0.6f);
  system.update(0.4);  // exactly its life: over
  EXPECT_EQ(system.size(), 0u);
  // Shrinking keeps the oldest.
  system.emit(3);
  system.update(0.1);
  system.emit(3);
  ASSERT_EQ(system.set_capacity(4), kit::SettingCheck::ok);
  ASSERT_EQ(system.size(), 4u);
  EXPECT_FLOAT_EQ(system.particles()[2].age, 0.1f);
  EXPECT_FLOAT_EQ(system.particles()[3].age, 0.0f);
}

// Speed along the direction; gravity changes the speed before each step's move.
TEST(ParticleSystem, MotionFollowsSpeedDirectionAndGravity) {
  struct Case {
    double direction, speed, gravity_x, gravity_y;
    float x, y;  // after two updates of 0.5 s from (10, 20)
  };
  const Case cases[] = {
      {0, 10, 0, 0, 20, 20},
      {90, 10, 0, 0, 10, 30},
      {180, 4, 0, 0, 6, 20},
      {0, 0, 0, -8, 10, 20 - 2 - 4},  // speed -4 then -8, half a second each
      {-90, 2, 4, 0, 10 + 1 + 2, 18},
  };
  for (const Case &c : cases) {
    kit::ParticleSystem system;
    kit::EmitterSettings s = still_at(10, 20, 0, 10);
    s.direction = c.direction, s.speed_min = s.speed_max = c.speed;
    s.gravity_x = c.gravity_x, s.gravity_y = c.gravity_y;
    ASSERT_EQ(system.set(s), kit::SettingCheck::ok);
    system.emit(1);
    system.update(0.5);
    system.update(0.5);
    EXPECT_NEAR(system.particles()[0].x, c.x, 1e-4) << "direction " << c.direction;
    EXPECT_NEAR(system.particles()[0].y, c.y, 1e-4) << "direction " << c.direction;
  }
}

// Directions within direction +- spread / 2, speeds and lives within their ranges, starts
// within the area; and the same seed throws the same particles.
TEST(ParticleSystem, RandomSettingsStayInTheirRanges) {
  kit::EmitterSettings s = still_at(100, 50);
  s.direction = 90, s.spread = 60, s.speed_min = 5, s.speed_max = 15;
  s.life_min = 1, s.life_max = 3, s.area_width = 20, s.area_height = 10;
  kit::ParticleSystem system(2000, 42), again(2000, 42), other(2000, 43);
  for (kit::ParticleSystem *each : {&system, &again, &other}) {
    each->set(s);
    each->emit(2000);
  }
  double lowest_angle = 360, highest_angle = -360;
  for (const auto &p : system.particles()) {
    const double speed = std::hypot(p.vx, p.vy), angle = std::atan2(p.vy, p.vx) * 180 / 3.14159265358979323846;
    ASSERT_GE(speed, 5 - 1e-4);
    ASSERT_LE(speed, 15 + 1e-4);
    ASSERT_GE(p.life, 1.0f);
    ASSERT_LE(p.life, 3.0f);
    ASSERT_LE(std::fabs(p.x - 100), 10.0f);
    ASSERT_LE(std::fabs(p.y - 50), 5.0f);
    lowest_angle = std::min(lowest_angle, angle);
    highest_angle = std::max(highest_angle, angle);
  }
  EXPECT_GE(lowest_angle, 60 - 1e-3);
  EXPECT_LE(highest_angle, 120 + 1e-3);
  EXPECT_LT(lowest_angle, 62);  // the whole spread is used
  EXPECT_GT(highest_angle, 118);
  const auto same = [](const kit::ParticleSystem &a, const kit::ParticleSystem &b) {
    for (size_t i = 0; i < a.size(); ++i)
      if (a.particles()[i].x != b.particles()[i].x || a.particles()[i].vy != b.particles()[i].vy) return false;
    return true;
  };
  EXPECT_TRUE(same(system, again));
  EXPECT_FALSE(same(system, other));
}

// A moving emitter spreads what an update throws along its way; a place set with the rest of
// the settings is a jump.
TEST(ParticleSystem, AMovingEmitterLeavesATrail) {
  kit::ParticleSystem system;
  system.set(still_at(0, 0, 4, 10));
  ASSERT_EQ(system.move_to(8, 4), kit::SettingCheck::ok);
  system.update(1);
  ASSERT_EQ(system.size(), 4u);
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_FLOAT_EQ(system.particles()[i].x, 2.0f * (i + 1));
    EXPECT_FLOAT_EQ(system.particles()[i].y, 1.0f * (i + 1));
  }
  system.clear();
  system.set(still_at(100, 100, 4, 10));
  system.update(1);
  for (const auto &p : system.particles()) EXPECT_EQ(std::make_pair(p.x, p.y), std::make_pair(100.0f, 100.0f));
  EXPECT_EQ(system.move_to(kNaN, 0), kit::SettingCheck::not_finite);
  EXPECT_EQ(system.settings().x, 100);
}

// Colours and sizes go through their stops over a life; colours come out premultiplied.
TEST(ParticleSystem, QuadsCarryColourAndSizeAlongTheLife) {
  kit::ParticleSystem system;
  system.set(still_at(50, 50, 0, 2));
  const kit::ParticleColor colors[] = {{1, 0, 0, 1}, {0, 0, 1, 0}};
  const double sizes[] = {1, 3};
  ASSERT_EQ(system.set_colors(colors, 2), kit::SettingCheck::ok);
  ASSERT_EQ(system.set_sizes(sizes, 2), kit::SettingCheck::ok);
  system.emit(1);
  system.write_quads(4, 2, kUnitCoords);
  const std::vector<float> born = {48, 49, 52, 49, 52, 51, 48, 51};
  EXPECT_EQ(system.vertices(), born);
  EXPECT_EQ(system.coords(), std::vector<float>(kUnitCoords, kUnitCoords + 8));
  EXPECT_EQ(system.colors(), std::vector<uint32_t>(4, 0xFF0000FFu));
  system.update(1);  // half its life: size 2, colour half red half blue at alpha 0.5
  system.write_quads(4, 2, kUnitCoords);
  const std::vector<float> middle = {46, 48, 54, 48, 54, 52, 46, 52};
  EXPECT_EQ(system.vertices(), middle);
  // 0.5 x 0.5 premultiplied = 0.25 of 255 for red and blue, alpha 0.5.
  EXPECT_EQ(system.colors()[0], 0x80400040u);
  // More stops: the life is divided evenly among them.
  const kit::ParticleColor three[] = {{1, 1, 1, 1}, {0, 0, 0, 1}, {1, 1, 1, 1}};
  system.set_colors(three, 3);
  system.write_quads(4, 2, kUnitCoords);
  EXPECT_EQ(system.colors()[0], 0xFF000000u);
  // A life too short for a float is drawn as its start, then over.
  system.clear();
  system.set(still_at(50, 50, 0, 1e-300));
  system.emit(1);
  system.write_quads(4, 2, kUnitCoords);
  EXPECT_EQ(system.colors()[0], 0xFFFFFFFFu);
  system.update(0);
  EXPECT_EQ(system.size(), 0u);
  system.write_quads(4, 2, kUnitCoords);
  EXPECT_TRUE(system.vertices().empty());
}

// Each refusal names its reason and leaves what was set.
TEST(ParticleSystem, RefusedSettingsChangeNothing) {
  struct Case {
    const char *what;
    void (*spoil)(kit::EmitterSettings &);
    kit::SettingCheck check;
  };
  const Case cases[] = {
      {"x NaN", [](kit::EmitterSettings &s) { s.x = kNaN; }, kit::SettingCheck::not_finite},
      {"gravity infinite", [](kit::EmitterSettings &s) { s.gravity_y = -kInf; }, kit::SettingCheck::not_finite},
      {"rate negative", [](kit::EmitterSettings &s) { s.rate = -1; }, kit::SettingCheck::negative},
      {"spread negative", [](kit::EmitterSettings &s) { s.spread = -1; }, kit::SettingCheck::negative},
      {"area negative", [](kit::EmitterSettings &s) { s.area_height = -1; }, kit::SettingCheck::negative},
      {"speed negative", [](kit::EmitterSettings &s) { s.speed_min = -1; }, kit::SettingCheck::negative},
      {"speed reversed", [](kit::EmitterSettings &s) { s.speed_min = 3, s.speed_max = 2; }, kit::SettingCheck::low_above_high},
      {"life reversed", [](kit::EmitterSettings &s) { s.life_min = 3, s.life_max = 2; }, kit::SettingCheck::low_above_high},
      {"life zero", [](kit::EmitterSettings &s) { s.life_min = 0; }, kit::SettingCheck::not_positive},
  };
  for (const Case &c : cases) {
    kit::ParticleSystem system;
    kit::EmitterSettings s = still_at(1, 2, 3, 4);
    ASSERT_EQ(system.set(s), kit::SettingCheck::ok);
    c.spoil(s);
    EXPECT_EQ(system.set(s), c.check) << c.what;
    EXPECT_EQ(system.settings().rate, 3) << c.what;
    EXPECT_EQ(system.settings().life_max, 4) << c.what;
  }

  kit::ParticleSystem system;
  const kit::ParticleColor bad_colors[] = {{1, 1, 1, 1}, {1, 1.5f, 1, 1}};
  const kit::ParticleColor nan_color[] = {{1, 1, static_cast<float>(kNaN), 1}};
  EXPECT_EQ(system.set_colors(bad_colors, 2), kit::SettingCheck::out_of_range);
  EXPECT_EQ(system.set_colors(nan_color, 1), kit::SettingCheck::out_of_range);
  EXPECT_EQ(system.set_colors(bad_colors, 0), kit::SettingCheck::wrong_count);
  EXPECT_EQ(system.set_colors(bad_colors, 9), kit::SettingCheck::wrong_count);
  const double bad_sizes[] = {1, -1, kNaN};
  EXPECT_EQ(system.set_sizes(bad_sizes, 2), kit::SettingCheck::negative);
  EXPECT_EQ(system.set_sizes(bad_sizes + 2, 1), kit::SettingCheck::not_finite);
  EXPECT_EQ(system.set_capacity(0), kit::SettingCheck::out_of_range);
  EXPECT_EQ(system.set_capacity(kit::ParticleSystem::kMaxCapacity + 1), kit::SettingCheck::out_of_range);
  system.emit(1);
  system.write_quads(2, 2, kUnitCoords);  // still white and of size 1
  EXPECT_EQ(system.colors()[0], 0xFFFFFFFFu);
  EXPECT_EQ(system.vertices()[2] - system.vertices()[0], 2.0f);
  for (double seconds : {kNaN, -0.1, kInf, -kInf}) EXPECT_FALSE(system.update(seconds)) << seconds;
  EXPECT_EQ(system.particles()[0].age, 0.0f);
  EXPECT_TRUE(system.update(0));
}

}  // namespace
