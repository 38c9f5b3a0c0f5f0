// The script side of particle_system, which Nimbrel::Particles (lib/nimbrel/particles.rb)
// drives:
//   NimbrelKit::Particles.new(capacity, seed)
//   #configure(x, y, area_width, area_height, rate, life_min, life_max, speed_min, speed_max,
//              direction, spread, gravity_x, gravity_y)
//   #move_to(x, y), #colors=([[r, g, b(, a)], ...]), #sizes=([s, ...]), #capacity=(n),
//   #seed=(n), #active=(flag), #active?
//   #emit(count) (returns how many were thrown), #update(seconds), #clear, #size
//   #draw(texture, part, blend)  texture an OpenGL name and part a TexturePart, or both nil
//       for untextured 1 x 1 pixel squares
// The Ruby class checks what a game passes and names the setting in its messages; these check
// again, so that no call can leave the system in a state it cannot update or draw.
#include <new>
#include <utility>

#include "kit.h"
#include "particle_system.h"
#include "rbogl.h"

namespace {

VALUE particles_class = Qnil;

struct Particles {
  kit::ParticleSystem system;
};

void particles_free(void *data) { delete static_cast<Particles *>(data); }

size_t particles_size(const void *data) {
  const kit::ParticleSystem &s = static_cast<const Particles *>(data)->system;
  return sizeof(Particles) + s.particles().capacity() * sizeof(kit::ParticleSystem::Particle) +
         (s.vertices().capacity() + s.coords().capacity()) * sizeof(float) + s.colors().capacity() * sizeof(uint32_t);
}

const rb_data_type_t particles_type = {
    "NimbrelKit::Particles", {nullptr, particles_free, particles_size, nullptr, {nullptr}}, nullptr, nullptr,
    RUBY_TYPED_FREE_IMMEDIATELY};

VALUE particles_alloc(VALUE klass) { return TypedData_Wrap_Struct(klass, &particles_type, new Particles); }

const NativeKind<Particles> particles_kind{&particles_type};

// Once every argument is converted (native_object.h).
kit::ParticleSystem &system_of(VALUE self) { return NativeArg<Particles>(self, particles_kind).get().system; }

// Runs a core call that may run out of memory; raises only once the C++ scope is left.
template <typename Call>
auto without_running_out(Call call) -> decltype(call()) {
  bool out_of_memory = false;
  decltype(call()) result{};
  try {
    result = call();
  } catch (const std::bad_alloc &) {
    out_of_memory = true;
  }
  if (out_of_memory) rb_memerror();
  return result;
}

[[noreturn]] void raise_refused(kit::SettingCheck check, const char *what) {
  const char *why = "";
  switch (check) {
    case kit::SettingCheck::not_finite: why = "finite numbers"; break;
    case kit::SettingCheck::negative: why = "not negative"; break;
    case kit::SettingCheck::low_above_high: why = "ranges whose low end is at most their high end"; break;
    case kit::SettingCheck::not_positive: why = "a lifetime above 0"; break;
    case kit::SettingCheck::wrong_count: why = "1 to 8 values"; break;
    case kit::SettingCheck::out_of_range: why = "within their limits"; break;
    case kit::SettingCheck::ok: break;
  }
  rb_raise(rb_eArgError, "particle %s must be %s", what, why);
}

void check(kit::SettingCheck result, const char *what) {
  if (result != kit::SettingCheck::ok) raise_refused(result, what);
}

long long count_arg(VALUE count, long long low, long long high, const char *what) {
  const long long n = NUM2LL(count);
  if (n < low || n > high) rb_raise(rb_eArgError, "%s is %lld to %lld, not %lld", what, low, high, n);
  return n;
}

// Particles.new(capacity, seed)
VALUE particles_initialize(VALUE self, VALUE capacity, VALUE seed) {
  const long long n = count_arg(capacity, 1, static_cast<long long>(kit::ParticleSystem::kMaxCapacity),
                                "a particle system's capacity");
  const unsigned long long s = NUM2ULL(seed);
  kit::ParticleSystem &system = system_of(self);
  check(system.set_capacity(static_cast<size_t>(n)), "capacity");
  system.reseed(s);
  return self;
}

VALUE particles_configure(int argc, VALUE *argv, VALUE self) {
  rb_check_arity(argc, 13, 13);
  double v[13];
  for (int i = 0; i < 13; ++i) v[i] = num2gldouble(argv[i]);
  kit::EmitterSettings s;
  s.x = v[0], s.y = v[1], s.area_width = v[2], s.area_height = v[3], s.rate = v[4];
  s.life_min = v[5], s.life_max = v[6], s.speed_min = v[7], s.speed_max = v[8];
  s.direction = v[9], s.spread = v[10], s.gravity_x = v[11], s.gravity_y = v[12];
  check(system_of(self).set(s), "settings");
  return self;
}

VALUE particles_move_to(VALUE self, VALUE x, VALUE y) {
  const double px = num2gldouble(x), py = num2gldouble(y);
  check(system_of(self).move_to(px, py), "emitter positions");
  return self;
}

[[noreturn]] void raise_not_a_color(VALUE color) {
  rb_raise(rb_eArgError, "a colour is [red, green, blue] or [red, green, blue, alpha], not %" PRIsVALUE,
           rb_inspect(color));
}

// One colour as the kit takes colours everywhere (kit::pack_color's rule), kept straight.
kit::ParticleColor color_arg(VALUE color) {
  if (!RB_TYPE_P(color, T_ARRAY)) raise_not_a_color(color);
  const long count = RARRAY_LEN(color);
  if (count != 3 && count != 4) raise_not_a_color(color);
  double channels[4] = {1, 1, 1, 1};
  for (long i = 0; i < count; ++i) {
    VALUE channel = rb_ary_entry(color, i);  // a conversion may have shortened the Array
    if (!rb_obj_is_kind_of(channel, rb_cNumeric)) raise_not_a_color(color);
    channels[i] = num2gldouble(channel);
  }
  uint32_t packed;
  if (kit::pack_color(channels, static_cast<int>(count), false, &packed) != kit::ColorCheck::ok)
    rb_raise(rb_eArgError, "colour channels are numbers from 0 to 1, not %" PRIsVALUE, rb_inspect(color));
  const auto unit = [](double c) { return static_cast<float>(c < 0 ? 0 : (c > 1 ? 1 : c)); };
  return {unit(channels[0]), unit(channels[1]), unit(channels[2]), unit(channels[3])};
}

// Up to kMaxStops stops of a list (an Array of 1 to 8), each converted by `convert`, into
// `out`; returns how many. No C++ object holds memory while a conversion may raise.
template <typename T, typename Convert>
size_t stops_arg(VALUE list, const char *what, T (&out)[kit::ParticleSystem::kMaxStops], Convert convert) {
  if (!RB_TYPE_P(list, T_ARRAY)) rb_raise(rb_eTypeError, "particle %s are an Array, not %" PRIsVALUE, what, rb_inspect(list));
  const long count = RARRAY_LEN(list);
  if (count < 1 || count > static_cast<long>(kit::ParticleSystem::kMaxStops))
    rb_raise(rb_eArgError, "particle %s are 1 to %zu values, not %ld", what, kit::ParticleSystem::kMaxStops, count);
  // A conversion may shorten the list: what it holds at each step is read, and no more than was counted.
  size_t n = 0;
  for (long i = 0; i < count && i < RARRAY_LEN(list); ++i) out[n++] = convert(rb_ary_entry(list, i));
  return n;
}

// dup and clone: the same settings and the same particles, going on with the same numbers. A
// copy that does not fit in memory leaves the system as it was.
VALUE particles_initialize_copy(VALUE self, VALUE original) {
  const NativeArg<Particles> copy(self, particles_kind), from(original, particles_kind);
  rb_check_frozen(self);
  if (self == original) return self;
  kit::ParticleSystem &to = copy.get().system;
  const kit::ParticleSystem &source = from.get().system;
  without_running_out([&] {
    kit::ParticleSystem copied = source;  // whole, before the system changes
    to = std::move(copied);
    return true;
  });
  return self;
}

VALUE particles_set_colors(VALUE self, VALUE colors) {
  kit::ParticleColor stops[kit::ParticleSystem::kMaxStops];
  const size_t n = stops_arg(colors, "colours", stops, color_arg);
  check(system_of(self).set_colors(stops, n), "colours");
  return colors;
}

VALUE particles_set_sizes(VALUE self, VALUE sizes) {
  double stops[kit::ParticleSystem::kMaxStops];
  const size_t n = stops_arg(sizes, "sizes", stops, [](VALUE size) { return num2gldouble(size); });
  check(system_of(self).set_sizes(stops, n), "sizes");
  return sizes;
}

VALUE particles_set_capacity(VALUE self, VALUE capacity) {
  const long long n = count_arg(capacity, 1, static_cast<long long>(kit::ParticleSystem::kMaxCapacity),
                                "a particle system's capacity");
  check(system_of(self).set_capacity(static_cast<size_t>(n)), "capacity");
  return capacity;
}

VALUE particles_set_seed(VALUE self, VALUE seed) {
  const unsigned long long s = NUM2ULL(seed);
  system_of(self).reseed(s);
  return seed;
}

VALUE particles_set_active(VALUE self, VALUE active) {
  system_of(self).set_active(RTEST(active));
  return active;
}

VALUE particles_is_active(VALUE self) { return system_of(self).active() ? Qtrue : Qfalse; }

VALUE particles_emit(VALUE self, VALUE count) {
  const double n = num2gldouble(count);
  kit::ParticleSystem &system = system_of(self);
  return SIZET2NUM(without_running_out([&] { return system.emit(n); }));
}

VALUE particles_update(VALUE self, VALUE seconds) {
  const double dt = num2gldouble(seconds);
  kit::ParticleSystem &system = system_of(self);
  if (!without_running_out([&] { return system.update(dt); }))
    rb_raise(rb_eArgError, "a particle update takes a finite number of seconds, 0 or more, not %" PRIsVALUE,
             rb_inspect(seconds));
  return self;
}

VALUE particles_clear(VALUE self) {
  system_of(self).clear();
  return self;
}

VALUE particles_count(VALUE self) { return SIZET2NUM(system_of(self).size()); }

// draw(texture, part, blend)
VALUE particles_draw(VALUE self, VALUE texture, VALUE part, VALUE blend) {
  const GLuint name = NIL_P(texture) ? 0 : num2gluint(texture);
  const kit::Blend mode = rbkit_blend(blend);
  const bool textured = !NIL_P(part);
  if (textured == NIL_P(texture)) rb_raise(rb_eArgError, "particles are drawn with a texture and its part, or neither");
  static const float kNoCoords[8] = {};
  const KitPartView view = textured ? rbkit_texture_part(part) : KitPartView{1, 1, kNoCoords};
  kit::ParticleSystem &system = system_of(self);
  if (system.size() == 0) return self;
  without_running_out([&] {
    system.write_quads(view.width, view.height, view.coords);
    return true;
  });
  const kit::QuadDrawResult result =
      kit::draw_quad_arrays(system.vertices().data(), textured ? system.coords().data() : nullptr,
                            system.colors().data(), system.size(), name, mode);
  RB_GC_GUARD(part);
  if (result == kit::QuadDrawResult::no_memory) rb_memerror();
  if (result == kit::QuadDrawResult::stack_full)
    rb_raise(rb_eRuntimeError,
             "OpenGL's client attribute stack is full (a GL.PushClientAttrib without its PopClientAttrib?)");
  return self;
}

// One line of the method table, its arity checked against the native function's.
using AnyMethod = VALUE (*)(...);
struct Method {
  const char *name;
  AnyMethod function;
  int arity;
};
template <typename... Args> constexpr int arity_of(VALUE (*)(VALUE, Args...)) { return sizeof...(Args); }
constexpr int arity_of(VALUE (*)(int, VALUE *, VALUE)) { return -1; }
template <int Arity, auto Function> Method method(const char *name) {
  static_assert(arity_of(Function) == Arity, "arity differs from the native function's");
  return {name, reinterpret_cast<AnyMethod>(Function), Arity};
}

}  // namespace

void Init_kit_particles() {
  particles_class = rb_define_class_under(rbkit_mNimbrelKit, "Particles", rb_cObject);
  rb_global_variable(&particles_class);
  rb_define_alloc_func(particles_class, particles_alloc);
  const Method methods[] = {
      method<2, particles_initialize>("initialize"),
      method<1, particles_initialize_copy>("initialize_copy"),
      method<-1, particles_configure>("configure"),
      method<2, particles_move_to>("move_to"),
      method<1, particles_set_colors>("colors="),
      method<1, particles_set_sizes>("sizes="),
      method<1, particles_set_capacity>("capacity="),
      method<1, particles_set_seed>("seed="),
      method<1, particles_set_active>("active="),
      method<0, particles_is_active>("active?"),
      method<1, particles_emit>("emit"),
      method<1, particles_update>("update"),
      method<0, particles_clear>("clear"),
      method<0, particles_count>("size"),
      method<3, particles_draw>("draw"),
  };
  for (const Method &m : methods) (rb_define_method)(particles_class, m.name, m.function, m.arity);
}
