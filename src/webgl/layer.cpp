// The layer's OpenGL: what the browser's GL emulation gets wrong or lacks, done here on top of
// what it does right (client arrays with short indices, matrices, textures, blending, depth).
// Every function of gl_functions.def is defined here; the table says which pass on.
#include "layer.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <map>
#include <memory>
#include <vector>

#include "attrib_stack.h"
#include "client_arrays.h"
#include "display_lists.h"
#include "evaluators.h"
#include "gl_functions.h"
#include "lighting.h"
#include "lower.h"
#include "pixel_rows.h"
#include "vertex_assembly.h"

namespace nbgl {

namespace {

// State PushAttrib saves: everything the layer keeps or shadows for the browser's GL.
struct Server {
  // A capability missing from the map counts as off. The one that starts on is put in by the
  // Context constructor.
  std::map<GLenum, bool> caps;
  // What the next vertex copies: vertex() takes the whole struct and replaces only the position.
  Vertex current;
  GLboolean edge_flag = GL_TRUE;
  float raster_pos[4] = {0, 0, 0, 1};
  bool raster_valid = true;
  float raster_color[4] = {1, 1, 1, 1};
  float raster_tex[4] = {0, 0, 0, 1};
  // Holds its own copies of the lighting enables beside those in caps. Change an enable only
  // through apply_cap, or cap_on and the lighting code will disagree.
  Lighting lighting;
  GLenum shade_model = GL_SMOOTH;
  float clear_color[4] = {0, 0, 0, 0};
  double clear_depth = 1;
  GLint clear_stencil = 0;
  GLboolean color_mask[4] = {GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE};
  GLenum depth_func = GL_LESS;
  GLboolean depth_mask = GL_TRUE;
  double depth_range[2] = {0, 1};
  GLenum blend_src = GL_ONE, blend_dst = GL_ZERO;
  GLenum alpha_func = GL_ALWAYS;
  float alpha_ref = 0;
  GLenum cull_face = GL_BACK, front_face = GL_CCW;
  GLenum polygon_mode[2] = {GL_FILL, GL_FILL};  // front, back
  float line_width = 1, point_size = 1;
  float offset_factor = 0, offset_units = 0;
  GLenum stencil_func = GL_ALWAYS;
  GLint stencil_ref = 0;
  GLuint stencil_value_mask = ~0u, stencil_writemask = ~0u;
  GLenum stencil_fail = GL_KEEP, stencil_zfail = GL_KEEP, stencil_zpass = GL_KEEP;
  GLenum matrix_mode = GL_MODELVIEW;
  GLuint texture_2d = 0;
  GLint tex_env_mode = GL_MODULATE;
  float tex_env_color[4] = {0, 0, 0, 0};
  GLint fog_mode = GL_EXP;
  float fog_density = 1, fog_start = 0, fog_end = 1;
  float fog_color[4] = {0, 0, 0, 0};
  // A hint that was never set is missing here and is answered as GL_DONT_CARE.
  std::map<GLenum, GLenum> hints;
  GLuint list_base = 0;
  float zoom[2] = {1, 1};
  GLint grid1_n = 1;
  float grid1[2] = {0, 1};
  GLint grid2_n[2] = {1, 1};
  float grid2[4] = {0, 1, 0, 1};
  // Viewport and Scissor do not write these two: PushAttrib reads the real values from the lower
  // GL into its saved copy, and restore_server sends them back. Outside a saved copy they may be
  // stale, so ask the lower GL instead.
  GLint viewport[4] = {0, 0, 0, 0};
  GLint scissor[4] = {0, 0, 0, 0};
  // Only remembered, for queries and PopAttrib: neither buffer is passed to the lower GL.
  GLenum draw_buffer = GL_BACK, read_buffer = GL_BACK;
};

// State PushClientAttrib saves. Changes to it take effect at once and are not recorded in display
// lists.
struct Client {
  ClientArrays arrays;
  // Holds only the names that were set. Readers supply the defaults, 4 for the two alignments and
  // 0 for the rest.
  std::map<GLenum, GLint> pixel_store;
};

// Size and format of one texture level as last given to TexImage2D or CopyTexImage2D. The initial
// values are what GetTexLevelParameteriv answers for a level that was never defined.
struct TexLevel {
  GLint width = 0, height = 0, internal_format = 1, border = 0;
};

// All the layer's state, reached through g. Immediate-mode calls change s.current and fill
// vertices until End draws them, lists holds the recorded commands, and the two stacks hold saved
// copies of s and c.
struct Context {
  Server s;
  Client c;
  bool in_begin = false;
  GLenum begin_mode = 0;
  std::vector<Vertex> vertices;
  DisplayLists lists;
  // Above zero while a listed command runs, so that the layer functions it calls act at once
  // instead of being recorded again. It is a counter and not a flag because commands nest: a list
  // may call a list.
  int suppress_recording = 0;
  GLenum error = GL_NO_ERROR;
  // Both arrays are indexed by map_index, which gives 0 to 8 for either dimension.
  Map1 map1[9];
  Map2 map2[9];
  AttribStack<Server> attribs;
  AttribStack<Client> client_attribs;
  // Keyed by texture name, then by level. Name 0 can have an entry too, for images loaded while no
  // other texture is bound.
  std::map<GLuint, std::map<GLint, TexLevel>> textures;
  // Created by the first CopyPixels that draws, and 0 until then.
  GLuint scratch_texture = 0;
  // The lower arrays as last set, so that the layer's own draws can put them back.
  Context();
};

// Capabilities OpenGL 1.1 knows, with their initial value; the lower GL hears only about the
// ones it has.
struct CapInfo {
  GLenum cap;
  // Whether apply_cap passes the capability on. False means that the layer does the work itself,
  // as for GL_LIGHTING, or only remembers the setting.
  bool lower;
  GLbitfield group;  // besides ENABLE_BIT
};
// A capability found neither here nor among the lights and evaluator maps is refused by Enable,
// Disable and IsEnabled with GL_INVALID_ENUM, apart from the client arrays, which they test first.
// GL_LIGHTING is marked false because vertices reach the lower GL with their lit colours, and
// lighting them again would spoil them.
const CapInfo kCaps[] = {
    {GL_ALPHA_TEST, true, GL_COLOR_BUFFER_BIT},   {GL_AUTO_NORMAL, false, GL_EVAL_BIT},
    {GL_BLEND, true, GL_COLOR_BUFFER_BIT},        {GL_CLIP_PLANE0, true, GL_TRANSFORM_BIT},
    {GL_CLIP_PLANE1, true, GL_TRANSFORM_BIT},     {GL_CLIP_PLANE2, true, GL_TRANSFORM_BIT},
    {GL_CLIP_PLANE3, true, GL_TRANSFORM_BIT},     {GL_CLIP_PLANE4, true, GL_TRANSFORM_BIT},
    {GL_CLIP_PLANE5, true, GL_TRANSFORM_BIT},     {GL_COLOR_LOGIC_OP, false, GL_COLOR_BUFFER_BIT},
    {GL_COLOR_MATERIAL, false, GL_LIGHTING_BIT},  {GL_CULL_FACE, true, GL_POLYGON_BIT},
    {GL_DEPTH_TEST, true, GL_DEPTH_BUFFER_BIT},   {GL_DITHER, true, GL_COLOR_BUFFER_BIT},
    {GL_FOG, true, GL_FOG_BIT},                   {GL_INDEX_LOGIC_OP, false, GL_COLOR_BUFFER_BIT},
    {GL_LIGHTING, false, GL_LIGHTING_BIT},        {GL_LINE_SMOOTH, false, GL_LINE_BIT},
    {GL_LINE_STIPPLE, false, GL_LINE_BIT},        {GL_NORMALIZE, false, GL_TRANSFORM_BIT},
    {GL_POINT_SMOOTH, false, GL_POINT_BIT},       {GL_POLYGON_OFFSET_FILL, true, GL_POLYGON_BIT},
    {GL_POLYGON_OFFSET_LINE, false, GL_POLYGON_BIT}, {GL_POLYGON_OFFSET_POINT, false, GL_POLYGON_BIT},
    {GL_POLYGON_SMOOTH, false, GL_POLYGON_BIT},   {GL_POLYGON_STIPPLE, false, GL_POLYGON_STIPPLE_BIT},
    {GL_SCISSOR_TEST, true, GL_SCISSOR_BIT},      {GL_STENCIL_TEST, true, GL_STENCIL_BUFFER_BIT},
    {GL_TEXTURE_1D, false, GL_TEXTURE_BIT},       {GL_TEXTURE_2D, true, GL_TEXTURE_BIT},
    {GL_TEXTURE_GEN_Q, false, GL_TEXTURE_BIT},    {GL_TEXTURE_GEN_R, false, GL_TEXTURE_BIT},
    {GL_TEXTURE_GEN_S, false, GL_TEXTURE_BIT},    {GL_TEXTURE_GEN_T, false, GL_TEXTURE_BIT},
    {0x803A /* RESCALE_NORMAL */, false, GL_TRANSFORM_BIT},
};

// Returns null for a name that is no capability. Lights and evaluator maps are matched by range
// and share one static row for each family, whose cap field is 0: use the argument, not the row,
// to tell which one was meant.
const CapInfo *cap_info(GLenum cap) {
  for (const CapInfo &info : kCaps)
    if (info.cap == cap) return &info;
  if (cap >= GL_LIGHT0 && cap < GL_LIGHT0 + Lighting::kLights) {
    static const CapInfo light = {0, false, GL_LIGHTING_BIT};
    return &light;
  }
  if (is_map1_target(cap) || is_map2_target(cap)) {
    static const CapInfo map = {0, false, GL_EVAL_BIT};
    return &map;
  }
  return nullptr;
}

// Dithering is the capability that OpenGL 1.1 starts with enabled.
Context::Context() { s.caps[GL_DITHER] = true; }

// Replaced whole by reset_layer, so no pointer or reference into it may be kept across a reset.
Context *g = new Context;

bool cap_on(GLenum cap) {
  auto found = g->s.caps.find(cap);
  return found != g->s.caps.end() && found->second;
}

void set_error(GLenum error) {
  // The first error stays until GetError takes it and later ones are dropped. Code that reports
  // twice, as tex_env_refused can, therefore keeps the earlier error.
  if (g->error == GL_NO_ERROR) g->error = error;
}

// Most functions are refused between Begin and End, as OpenGL refuses them.
bool refused_in_begin() {
  // The test is made when the function is called, not when a list replays it. Under GL_COMPILE a
  // Begin is only recorded, so in_begin stays false and the calls after it pass this test and are
  // recorded too.
  if (!g->in_begin) return false;
  set_error(GL_INVALID_OPERATION);
  return true;
}

// Runs `f` now, records it into the list being compiled, or both (COMPILE_AND_EXECUTE). What
// `f` calls is never recorded again: the command itself is in the list.
template <typename F>
void listable(F &&f) {
  // The command is copied into the list and may run much later, so f has to capture values and
  // never the address of the caller's data. Functions that take a pointer copy what it points to
  // before they come here.
  if (g->lists.compiling() && g->suppress_recording == 0) {
    g->lists.record(f);
    if (!g->lists.executes_while_compiling()) return;
  }
  // f must return normally: leaving it in any other way would skip the decrement, and nothing
  // would be recorded from then on.
  ++g->suppress_recording;
  f();
  --g->suppress_recording;
}

// ---------------------------------------------------------------------------------------
// Drawing through the lower GL

void restore_lower_arrays() {
  // Gives the script's client arrays back to the lower GL after point_lower_arrays has aimed them
  // at the layer's own block. Each path that calls point_lower_arrays has to end here, or the
  // lower GL keeps pointers to a vector that is about to be freed.
  const ClientArrays &a = g->c.arrays;
  struct Kind { ArrayKind kind; GLenum cap; };
  for (const Kind k : {Kind{kVertexArray, GL_VERTEX_ARRAY}, Kind{kColorArray, GL_COLOR_ARRAY},
                       Kind{kNormalArray, GL_NORMAL_ARRAY}, Kind{kTexCoordArray, GL_TEXTURE_COORD_ARRAY}}) {
    const ArrayPointer &p = a.arrays[k.kind];
    // An array that is enabled but has no pointer is switched off below, so that a draw there does
    // not read through a null address.
    if (p.enabled && p.pointer)
      LOWER(EnableClientState)(k.cap);
    else
      LOWER(DisableClientState)(k.cap);
  }
  const ArrayPointer &v = a.arrays[kVertexArray], &c = a.arrays[kColorArray], &n = a.arrays[kNormalArray],
                     &t = a.arrays[kTexCoordArray];
  if (v.pointer) LOWER(VertexPointer)(v.size, v.type, v.stride, v.pointer);
  if (c.pointer) LOWER(ColorPointer)(c.size, c.type, c.stride, c.pointer);
  if (n.pointer) LOWER(NormalPointer)(n.type, n.stride, n.pointer);
  if (t.pointer) LOWER(TexCoordPointer)(t.size, t.type, t.stride, t.pointer);
}

// The matrices live in the lower GL alone, so the layer asks for them when it needs them. m is
// filled in OpenGL's column-major order, which the index arithmetic in draw_polygon_modes relies
// on.
void read_matrix(GLenum pname, float m[16]) { LOWER(GetFloatv)(pname, m); }

// Lights every vertex as OpenGL 1.1 would with the current modelview.
void apply_lighting(std::vector<Vertex> &vertices) {
  // One modelview serves the whole batch: the one current when the primitive is drawn, not when
  // each vertex was given.
  float mv[16];
  read_matrix(GL_MODELVIEW_MATRIX, mv);
  const Lighting &state = g->s.lighting;
  for (Vertex &v : vertices) {
    float eye[4], n[3];
    transform_point(mv, v.pos, eye);
    transform_normal(mv, v.normal, n);
    if (state.normalize) {
      const float length = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
      // A zero normal stays zero instead of turning into NaN through a division by zero.
      if (length > 0)
        for (float &c : n) c /= length;
    }
    float lit[4];
    // The vertex's own colour goes in and is then overwritten with the lit one, so lighting the
    // same vertices twice would give wrong colours.
    light_vertex(state, eye, n, v.color, false, lit);
    std::memcpy(v.color, lit, sizeof lit);
  }
}

// Aims the lower arrays at interleaved vertices that start at first: four floats of position, four
// colour bytes and two texture coordinates, each stepping by a whole PackedVertex. Normals are
// switched off because lighting is already in the colours. The block must outlive the draw, and
// restore_lower_arrays has to follow.
void point_lower_arrays(const PackedVertex *first) {
  const GLsizei stride = sizeof(PackedVertex);
  LOWER(EnableClientState)(GL_VERTEX_ARRAY);
  LOWER(VertexPointer)(4, GL_FLOAT, stride, first->pos);
  LOWER(EnableClientState)(GL_COLOR_ARRAY);
  LOWER(ColorPointer)(4, GL_UNSIGNED_BYTE, stride, first->color);
  LOWER(EnableClientState)(GL_TEXTURE_COORD_ARRAY);
  LOWER(TexCoordPointer)(2, GL_FLOAT, stride, first->tex);
  LOWER(DisableClientState)(GL_NORMAL_ARRAY);
}

constexpr size_t kLowerDrawVertices = kLowerDrawBytes / sizeof(PackedVertex);

// Draws packed vertices as `mode`, split into draws the lower GL takes; false (nothing drawn)
// for a strip, fan or loop too large for one draw.
bool draw_packed(GLenum mode, const PackedVertex *vertices, size_t count) {
  if (count == 0) return true;
  // independent_size gives the number of vertices in one separate primitive, and 0 for modes whose
  // primitives share vertices, which cannot simply be cut in two.
  const size_t per = independent_size(mode);
  if (count > kLowerDrawVertices && !per) return false;
  // A cut must fall between primitives: if 1000 vertices fitted, triangles of 3 would go in chunks
  // of 1000 / 3 * 3 = 999. The division is reached only with per above 0, since the line before
  // has returned for the other modes.
  const size_t chunk = count <= kLowerDrawVertices ? count : kLowerDrawVertices / per * per;
  for (size_t at = 0; at < count; at += chunk) {
    point_lower_arrays(vertices + at);
    LOWER(DrawArrays)(mode, 0, static_cast<GLsizei>(std::min(chunk, count - at)));
  }
  // The script's arrays come back only after the last piece, as each piece aims the lower arrays
  // anew.
  restore_lower_arrays();
  return true;
}

// Packs a batch and draws it. When draw_packed refuses, assemble rewrites the batch as separate
// primitives and this function calls itself with the result, which draw_packed can then cut into
// pieces.
void draw_batch(const Batch &batch) {
  // Lets callers pass a batch that gathered nothing, as draw_polygon_modes does for modes no
  // polygon used.
  if (batch.vertices.empty()) return;
  std::vector<PackedVertex> packed(batch.vertices.size());
  pack_vertices(batch.vertices.data(), batch.vertices.size(), packed.data());
  // A strip, fan or loop too large for one draw is split as separate primitives.
  if (!draw_packed(batch.mode, packed.data(), packed.size()))
    draw_batch(assemble(batch.mode, batch.vertices, false, true));
}

bool polygons_filled() { return g->s.polygon_mode[0] == GL_FILL && g->s.polygon_mode[1] == GL_FILL; }

// Polygons in the modes PolygonMode set, which WebGL lacks: each polygon is filled, outlined
// (every edge) or dotted (every corner) by the mode of the side it faces the viewer with, as
// OpenGL decides it in window coordinates; the lines and points of culled polygons are left out
// here, since WebGL culls only triangles. Edge flags are not applied.
void draw_polygon_modes(GLenum mode, const std::vector<Vertex> &vertices) {
  // Each polygon goes into one of three batches that are drawn at the end, so all fills come
  // before all outlines, and those before all points, whatever order the polygons were given in.
  // The colours arrive already lit, because draw_vertices applies lighting before it calls this.
  const Server &s = g->s;
  const bool flat = s.shade_model == GL_FLAT;
  const bool cull = cap_on(GL_CULL_FACE);
  // The side matters only when culling is on or the two modes differ. Otherwise the matrix reads
  // and the projection of every corner are skipped and front stays true, which picks the same mode
  // as the back would.
  const bool by_face = cull || s.polygon_mode[0] != s.polygon_mode[1];
  float mvp[16] = {0};
  if (by_face) {
    float mv[16], p[16];
    read_matrix(GL_MODELVIEW_MATRIX, mv);
    read_matrix(GL_PROJECTION_MATRIX, p);
    // Projection times modelview, both column-major: the element in row r and column c is at c * 4
    // + r.
    for (int c = 0; c < 4; ++c)
      for (int r = 0; r < 4; ++r)
        for (int k = 0; k < 4; ++k) mvp[c * 4 + r] += p[k * 4 + r] * mv[c * 4 + k];
  }
  Batch fill, lines, points;
  fill.mode = GL_TRIANGLES;
  lines.mode = GL_LINES;
  points.mode = GL_POINTS;
  for (const Polygon &polygon : polygons_of(mode, vertices.size())) {
    const size_t n = polygon.corners.size();
    std::vector<Vertex> corners(n);
    for (size_t i = 0; i < n; ++i) {
      corners[i] = vertices[polygon.corners[i]];
      // Flat shading gives every corner the provoking vertex's colour. It is done here because
      // these batches go straight to draw_batch, without the flat argument draw_vertices hands to
      // assemble.
      if (flat) std::memcpy(corners[i].color, vertices[polygon.provoking].color, sizeof corners[i].color);
    }
    bool front = true;
    if (by_face) {
      double area = 0;
      std::vector<float> window(2 * n);
      for (size_t i = 0; i < n; ++i) {
        float clip[4];
        transform_point(mvp, corners[i].pos, clip);
        // Dividing by w gives normalised coordinates. The viewport's scale is left out because a
        // positive scale cannot change the sign of the area, which is all that is used. A w of 0
        // skips the division.
        window[2 * i] = clip[3] != 0 ? clip[0] / clip[3] : clip[0];
        window[2 * i + 1] = clip[3] != 0 ? clip[1] / clip[3] : clip[1];
      }
      for (size_t i = 0; i < n; ++i) {
        const size_t j = (i + 1) % n;
        // Shoelace sum: twice the signed area, positive for counter-clockwise corners. (0, 0), (1,
        // 0), (0, 1) adds 0 + 1 + 0 = 1.
        area += double(window[2 * i]) * window[2 * j + 1] - double(window[2 * j]) * window[2 * i + 1];
      }
      // With GL_CCW a positive area is the front, and with GL_CW the comparison turns round. An
      // area of 0 counts as clockwise.
      front = (area > 0) == (s.front_face == GL_CCW);
      // Culling GL_BACK compares false with front, which holds for back sides only; culling
      // GL_FRONT compares true with front. GL_FRONT_AND_BACK drops every polygon before either
      // comparison.
      if (cull && (s.cull_face == GL_FRONT_AND_BACK || (s.cull_face == GL_FRONT) == front)) continue;
    }
    switch (s.polygon_mode[front ? 0 : 1]) {
      case GL_LINE:
        for (size_t i = 0; i < n; ++i) {
          lines.vertices.push_back(corners[i]);
          // The last edge wraps round to corner 0 and closes the outline: a triangle gives 3
          // edges, so 6 vertices.
          lines.vertices.push_back(corners[(i + 1) % n]);
        }
        break;
      case GL_POINT:
        points.vertices.insert(points.vertices.end(), corners.begin(), corners.end());
        break;
      default:
        // A fan from corner 0: a quad gives (0, 1, 2) and (0, 2, 3). Both keep the polygon's
        // winding, so the lower GL's own culling comes to the same side. Fewer than 3 corners add
        // nothing.
        for (size_t i = 1; i + 1 < n; ++i)
          for (size_t k : {size_t(0), i, i + 1}) fill.vertices.push_back(corners[k]);
        break;
    }
  }
  draw_batch(fill);
  draw_batch(lines);
  draw_batch(points);
}

// Draws vertices as primitive `mode` the way OpenGL would: lit, flat or smooth, in the
// current polygon modes.
void draw_vertices(GLenum mode, std::vector<Vertex> vertices) {
  // The vertices are taken by value because lighting overwrites their colours, while a list keeps
  // its originals for the next replay. Lighting comes first so that flat shading spreads the
  // provoking vertex's lit colour.
  if (cap_on(GL_LIGHTING)) apply_lighting(vertices);
  if (draws_polygons(mode) && !polygons_filled()) return draw_polygon_modes(mode, vertices);
  draw_batch(assemble(mode, vertices, g->s.shade_model == GL_FLAT));
}

void emit(const Vertex &v) {
  // A vertex given outside Begin and End is dropped without an error.
  if (g->in_begin) g->vertices.push_back(v);
}

void vertex(float x, float y, float z, float w) {
  // The copy is made when the command runs, so each vertex keeps the colour, normal and texture
  // coordinates current at that point of the primitive.
  Vertex v = g->s.current;
  v.pos[0] = x;
  v.pos[1] = y;
  v.pos[2] = z;
  v.pos[3] = w;
  emit(v);
}

// Current attributes may be set anywhere; recorded in lists like everything else.
template <typename F>
void attribute(F &&f) {
  // The command holds a copy of f with its values, while g->s.current is looked up anew on each
  // run.
  listable([=] {
    f(g->s.current);
  });
}

void set_color(float r, float gr, float b, float a) {
  attribute([=](Vertex &v) {
    v.color[0] = r;
    v.color[1] = gr;
    v.color[2] = b;
    v.color[3] = a;
  });
}

void set_normal(float x, float y, float z) {
  attribute([=](Vertex &v) {
    v.normal[0] = x;
    v.normal[1] = y;
    v.normal[2] = z;
  });
}

void set_tex(float s, float t, float r, float q) {
  attribute([=](Vertex &v) {
    v.tex[0] = s;
    v.tex[1] = t;
    v.tex[2] = r;
    v.tex[3] = q;
  });
}

void put_vertex(float x, float y, float z, float w) {
  listable([=] { vertex(x, y, z, w); });
}

// Integer colour components as OpenGL maps them to [0, 1] or [-1, 1].
constexpr float sb(double v, double max) { return static_cast<float>((2 * v + 1) / (2 * max + 1)); }
// Unsigned values are divided by the largest one: for a byte, 255 gives 1 and 51 gives 0.2.
constexpr float ub(double v, double max) { return static_cast<float>(v / max); }

// ---------------------------------------------------------------------------------------
// Client-array draws

// The browser's client-array draws copy `count` vertices from the arrays' start whatever
// `first` or the indices say, and skip the copy when no pointer changed: the layer reads the
// script's arrays itself and hands the lower GL one interleaved block it owns.
bool lower_draws_as_is(GLenum mode) {
  // True when packed vertices can go down unchanged. The first test leaves out quad strips and
  // polygons. Lighting and flat shading change colours, so they need full vertices. Points and
  // lines come before GL_TRIANGLES in the numbering and ignore PolygonMode. A draw that is being
  // recorded is left to the general path, because a list keeps full vertices.
  return mode <= GL_QUADS && !cap_on(GL_LIGHTING) && g->s.shade_model != GL_FLAT &&
         (mode < GL_TRIANGLES || polygons_filled()) &&
         !(g->lists.compiling() && g->suppress_recording == 0);
}

// Draws packed vertices through short indices; what is too large for one lower draw is drawn
// as separate primitives instead.
void draw_indexed(GLenum mode, const std::vector<PackedVertex> &vertices, const std::vector<uint16_t> &indices) {
  if (vertices.empty() || indices.empty()) return;
  // Vertices and indices are each held to the lower GL's limit, an index taking two bytes.
  if (vertices.size() > kLowerDrawVertices || indices.size() * sizeof(uint16_t) > static_cast<size_t>(kLowerDrawBytes)) {
    std::vector<PackedVertex> expanded;
    expanded.reserve(indices.size());
    // Looks every index up, so shared vertices are repeated and the result can be drawn without
    // indices.
    for (uint16_t i : indices) expanded.push_back(vertices[i]);
    if (draw_packed(mode, expanded.data(), expanded.size())) return;
    // A strip, fan or loop: through the general path, which splits it.
    Batch batch;
    batch.mode = mode;
    for (const PackedVertex &p : expanded) {
      Vertex v;
      std::memcpy(v.pos, p.pos, sizeof v.pos);
      // Back from a byte to the range of 0 to 1 that colours have in a Vertex: 102 becomes 0.4.
      for (int c = 0; c < 4; ++c) v.color[c] = p.color[c] / 255.0f;
      v.tex[0] = p.tex[0];
      v.tex[1] = p.tex[1];
      batch.vertices.push_back(v);
    }
    return draw_batch(batch);
  }
  point_lower_arrays(vertices.data());
  LOWER(DrawElements)(mode, static_cast<GLsizei>(indices.size()), GL_UNSIGNED_SHORT, indices.data());
  restore_lower_arrays();
}

// Draws (or records) vertices read from the arrays, one per index.
void draw_array_vertices(GLenum mode, std::vector<Vertex> vertices) {
  // The command takes a copy of the vertices, so the list keeps the values read now even if the
  // script changes its arrays later. The direct path below moves them and saves that copy.
  if (g->lists.compiling() && g->suppress_recording == 0) {
    listable([mode, vertices] { draw_vertices(mode, vertices); });
    return;
  }
  draw_vertices(mode, std::move(vertices));
}

// ---------------------------------------------------------------------------------------
// Queries

struct Answer {
  // n values are set, never more than 4 by layer_query. A double holds each 32-bit integer answer
  // exactly.
  double v[16];
  int n = 0;
};

// Fills the answer and returns true when the layer keeps the value, or returns false when the
// caller has to ask the lower GL. The double, float and integer Get functions share it and differ
// only in how they convert the result.
bool layer_query(GLenum pname, Answer *a) {
  auto one = [&](double x) {
    a->v[0] = x;
    a->n = 1;
    return true;
  };
  auto many = [&](const float *p, int n) {
    for (int i = 0; i < n; ++i) a->v[i] = p[i];
    a->n = n;
    return true;
  };
  const ClientArrays &arrays = g->c.arrays;
  const int kind = array_kind_for_cap(pname);
  if (kind >= 0) return one(arrays.arrays[kind].enabled);
  if (const CapInfo *info = cap_info(pname)) {
    (void)info;
    // Answered from the layer's record even for capabilities the lower GL has, since apply_cap
    // keeps the two in step.
    return one(cap_on(pname));
  }
  switch (pname) {
    case GL_LIST_INDEX: return one(g->lists.compiling_name());
    case GL_LIST_MODE: return one(g->lists.compiling_mode());
    case GL_LIST_BASE: return one(g->s.list_base);
    case GL_MAX_LIST_NESTING: return one(DisplayLists::kMaxNesting);
    case GL_ATTRIB_STACK_DEPTH: return one(g->attribs.depth());
    case GL_CLIENT_ATTRIB_STACK_DEPTH: return one(g->client_attribs.depth());
    case GL_MAX_ATTRIB_STACK_DEPTH: return one(AttribStack<Server>::kMaxDepth);
    case GL_MAX_CLIENT_ATTRIB_STACK_DEPTH: return one(AttribStack<Client>::kMaxDepth);
    case GL_MAX_EVAL_ORDER: return one(kMaxEvalOrder);
    case GL_MAX_LIGHTS: return one(Lighting::kLights);
    // RenderMode never enters another mode, so the answer is fixed.
    case GL_RENDER_MODE: return one(GL_RENDER);
    case GL_SHADE_MODEL: return one(g->s.shade_model);
    case GL_CURRENT_COLOR: return many(g->s.current.color, 4);
    case GL_CURRENT_NORMAL: return many(g->s.current.normal, 3);
    case GL_CURRENT_TEXTURE_COORDS: return many(g->s.current.tex, 4);
    case GL_CURRENT_RASTER_POSITION: return many(g->s.raster_pos, 4);
    case GL_CURRENT_RASTER_POSITION_VALID: return one(g->s.raster_valid);
    case GL_CURRENT_RASTER_COLOR: return many(g->s.raster_color, 4);
    case GL_CURRENT_RASTER_TEXTURE_COORDS: return many(g->s.raster_tex, 4);
    case GL_EDGE_FLAG: return one(g->s.edge_flag);
    case GL_ZOOM_X: return one(g->s.zoom[0]);
    case GL_ZOOM_Y: return one(g->s.zoom[1]);
    case GL_LIGHT_MODEL_AMBIENT: return many(g->s.lighting.model_ambient, 4);
    case GL_LIGHT_MODEL_LOCAL_VIEWER: return one(g->s.lighting.local_viewer);
    case GL_LIGHT_MODEL_TWO_SIDE: return one(g->s.lighting.two_side);
    case GL_COLOR_MATERIAL_FACE: return one(g->s.lighting.color_material_face);
    case GL_COLOR_MATERIAL_PARAMETER: return one(g->s.lighting.color_material_mode);
    case GL_MATRIX_MODE: return one(g->s.matrix_mode);
    case GL_TEXTURE_BINDING_2D: return one(g->s.texture_2d);
    case GL_MAP1_GRID_SEGMENTS: return one(g->s.grid1_n);
    case GL_MAP1_GRID_DOMAIN: return many(g->s.grid1, 2);
    case GL_MAP2_GRID_SEGMENTS:
      // The segment counts are integers, so they cannot go through many, which takes floats.
      a->v[0] = g->s.grid2_n[0];
      a->v[1] = g->s.grid2_n[1];
      a->n = 2;
      return true;
    case GL_MAP2_GRID_DOMAIN: return many(g->s.grid2, 4);
    case GL_POLYGON_MODE:
      a->v[0] = g->s.polygon_mode[0];
      a->v[1] = g->s.polygon_mode[1];
      a->n = 2;
      return true;
    case GL_DRAW_BUFFER: return one(g->s.draw_buffer);
    case GL_READ_BUFFER: return one(g->s.read_buffer);
    // From here to the accumulation bits the answers are constants: the layer keeps no state for
    // these names.
    case GL_LINE_STIPPLE_PATTERN: return one(0xffff);
    case GL_LINE_STIPPLE_REPEAT: return one(1);
    case GL_INDEX_MODE: return one(0);
    case GL_RGBA_MODE: return one(1);
    case GL_ACCUM_RED_BITS: case GL_ACCUM_GREEN_BITS: case GL_ACCUM_BLUE_BITS: case GL_ACCUM_ALPHA_BITS:
      return one(0);
    case GL_PERSPECTIVE_CORRECTION_HINT: case GL_POINT_SMOOTH_HINT: case GL_LINE_SMOOTH_HINT:
    case GL_POLYGON_SMOOTH_HINT: case GL_FOG_HINT: {
      auto found = g->s.hints.find(pname);
      return one(found == g->s.hints.end() ? GL_DONT_CARE : found->second);
    }
    case GL_PACK_ALIGNMENT: case GL_UNPACK_ALIGNMENT: case GL_PACK_ROW_LENGTH: case GL_UNPACK_ROW_LENGTH:
    case GL_PACK_SKIP_ROWS: case GL_UNPACK_SKIP_ROWS: case GL_PACK_SKIP_PIXELS: case GL_UNPACK_SKIP_PIXELS:
    case GL_PACK_SWAP_BYTES: case GL_UNPACK_SWAP_BYTES: case GL_PACK_LSB_FIRST: case GL_UNPACK_LSB_FIRST:
    case 0x806B /* PACK_SKIP_IMAGES */: case 0x806C /* PACK_IMAGE_HEIGHT */:
    case 0x806D /* UNPACK_SKIP_IMAGES */: case 0x806E /* UNPACK_IMAGE_HEIGHT */: {
      auto found = g->c.pixel_store.find(pname);
      const bool alignment = pname == GL_PACK_ALIGNMENT || pname == GL_UNPACK_ALIGNMENT;
      return one(found != g->c.pixel_store.end() ? found->second : alignment ? 4 : 0);
    }
    default: break;
  }
  struct ArrayQuery { GLenum size, type, stride; ArrayKind kind; };
  // A 0 marks a query that the array kind does not have: normals have no size, and edge flags have
  // only a stride. The loop skips such entries, so a pname of 0 cannot match a row by accident.
  static const ArrayQuery kArrayQueries[] = {
      {GL_VERTEX_ARRAY_SIZE, GL_VERTEX_ARRAY_TYPE, GL_VERTEX_ARRAY_STRIDE, kVertexArray},
      {0, GL_NORMAL_ARRAY_TYPE, GL_NORMAL_ARRAY_STRIDE, kNormalArray},
      {GL_COLOR_ARRAY_SIZE, GL_COLOR_ARRAY_TYPE, GL_COLOR_ARRAY_STRIDE, kColorArray},
      {0, GL_INDEX_ARRAY_TYPE, GL_INDEX_ARRAY_STRIDE, kIndexArray},
      {GL_TEXTURE_COORD_ARRAY_SIZE, GL_TEXTURE_COORD_ARRAY_TYPE, GL_TEXTURE_COORD_ARRAY_STRIDE, kTexCoordArray},
      {0, 0, GL_EDGE_FLAG_ARRAY_STRIDE, kEdgeFlagArray},
  };
  for (const ArrayQuery &q : kArrayQueries) {
    const ArrayPointer &p = arrays.arrays[q.kind];
    if (q.size && pname == q.size) return one(p.size);
    if (q.type && pname == q.type) return one(p.type);
    if (pname == q.stride) return one(p.stride);
  }
  return false;
}

bool is_color_query(GLenum pname) {
  return pname == GL_CURRENT_COLOR || pname == GL_CURRENT_RASTER_COLOR || pname == GL_LIGHT_MODEL_AMBIENT;
}

// ---------------------------------------------------------------------------------------
// Attribute stacks

void apply_cap(GLenum cap, bool on) {
  // Enable, Disable and PopAttrib all change capabilities through here, because some are kept
  // twice: in caps for queries and in Lighting for light_vertex. The lower GL is told last, and
  // only when the row marks the capability as one it has.
  g->s.caps[cap] = on;
  const CapInfo *info = cap_info(cap);
  if (cap >= GL_LIGHT0 && cap < GL_LIGHT0 + Lighting::kLights) g->s.lighting.lights[cap - GL_LIGHT0].enabled = on;
  if (cap == GL_COLOR_MATERIAL) g->s.lighting.color_material = on;
  if (cap == GL_NORMALIZE) g->s.lighting.normalize = on;
  if (cap == GL_LIGHTING) g->s.lighting.enabled = on;
  if (info && info->lower) {
    if (on)
      LOWER(Enable)(cap);
    else
      LOWER(Disable)(cap);
  }
}

void restore_server(GLbitfield mask, const Server &saved) {
  Server &s = g->s;
  // A copy, because apply_cap writes into s.caps while the loop below is still walking the names.
  const Server before = s;
  // Capabilities: every one when ENABLE_BIT is set, else those of the restored groups.
  std::map<GLenum, bool> caps = before.caps;
  // Adds the names that only the saved state has; the loop uses the keys and ignores the values.
  // Visiting both sets matters: a capability first enabled after the push is missing from the
  // saved map, and is found here and switched off.
  for (const auto &entry : saved.caps) caps[entry.first];
  for (const auto &entry : caps) {
    const CapInfo *info = cap_info(entry.first);
    if (!info) continue;
    if (!(mask & GL_ENABLE_BIT) && !(mask & info->group)) continue;
    auto found = saved.caps.find(entry.first);
    apply_cap(entry.first, found != saved.caps.end() && found->second);
  }
  if (mask & GL_CURRENT_BIT) {
    s.current = saved.current;
    s.edge_flag = saved.edge_flag;
    std::memcpy(s.raster_pos, saved.raster_pos, sizeof s.raster_pos);
    s.raster_valid = saved.raster_valid;
    std::memcpy(s.raster_color, saved.raster_color, sizeof s.raster_color);
    std::memcpy(s.raster_tex, saved.raster_tex, sizeof s.raster_tex);
  }
  if (mask & GL_LIGHTING_BIT) {
    // saved.lighting brings its own enables, and they must not win. GL_NORMALIZE belongs to the
    // transform group, so with GL_LIGHTING_BIT alone it has to stay as it is now. The current
    // enables are therefore set aside, everything else is copied, and they are put back.
    const bool enabled = s.lighting.enabled;
    bool lights_on[Lighting::kLights];
    for (int i = 0; i < Lighting::kLights; ++i) lights_on[i] = s.lighting.lights[i].enabled;
    const bool cm = s.lighting.color_material, normalize = s.lighting.normalize;
    s.lighting = saved.lighting;
    // The enables were settled above with the capabilities.
    s.lighting.enabled = enabled;
    for (int i = 0; i < Lighting::kLights; ++i) s.lighting.lights[i].enabled = lights_on[i];
    s.lighting.color_material = cm;
    s.lighting.normalize = normalize;
    s.shade_model = saved.shade_model;
  }
  if (mask & GL_COLOR_BUFFER_BIT) {
    std::memcpy(s.clear_color, saved.clear_color, sizeof s.clear_color);
    // Copying the shadow is not enough: the lower GL is told each value as well, here and in the
    // groups below. Values it never sees, such as draw_buffer and shade_model, are only copied.
    LOWER(ClearColor)(s.clear_color[0], s.clear_color[1], s.clear_color[2], s.clear_color[3]);
    std::memcpy(s.color_mask, saved.color_mask, sizeof s.color_mask);
    LOWER(ColorMask)(s.color_mask[0], s.color_mask[1], s.color_mask[2], s.color_mask[3]);
    s.blend_src = saved.blend_src;
    s.blend_dst = saved.blend_dst;
    LOWER(BlendFunc)(s.blend_src, s.blend_dst);
    s.alpha_func = saved.alpha_func;
    s.alpha_ref = saved.alpha_ref;
    LOWER(AlphaFunc)(s.alpha_func, s.alpha_ref);
    s.draw_buffer = saved.draw_buffer;
  }
  if (mask & GL_DEPTH_BUFFER_BIT) {
    s.clear_depth = saved.clear_depth;
    LOWER(ClearDepth)(s.clear_depth);
    s.depth_func = saved.depth_func;
    LOWER(DepthFunc)(s.depth_func);
    s.depth_mask = saved.depth_mask;
    LOWER(DepthMask)(s.depth_mask);
  }
  if (mask & GL_STENCIL_BUFFER_BIT) {
    s.clear_stencil = saved.clear_stencil;
    LOWER(ClearStencil)(s.clear_stencil);
    s.stencil_func = saved.stencil_func;
    s.stencil_ref = saved.stencil_ref;
    s.stencil_value_mask = saved.stencil_value_mask;
    LOWER(StencilFunc)(s.stencil_func, s.stencil_ref, s.stencil_value_mask);
    s.stencil_fail = saved.stencil_fail;
    s.stencil_zfail = saved.stencil_zfail;
    s.stencil_zpass = saved.stencil_zpass;
    LOWER(StencilOp)(s.stencil_fail, s.stencil_zfail, s.stencil_zpass);
    s.stencil_writemask = saved.stencil_writemask;
    LOWER(StencilMask)(s.stencil_writemask);
  }
  if (mask & GL_VIEWPORT_BIT) {
    std::memcpy(s.viewport, saved.viewport, sizeof s.viewport);
    LOWER(Viewport)(s.viewport[0], s.viewport[1], s.viewport[2], s.viewport[3]);
    std::memcpy(s.depth_range, saved.depth_range, sizeof s.depth_range);
    LOWER(DepthRange)(s.depth_range[0], s.depth_range[1]);
  }
  if (mask & GL_SCISSOR_BIT) {
    std::memcpy(s.scissor, saved.scissor, sizeof s.scissor);
    LOWER(Scissor)(s.scissor[0], s.scissor[1], s.scissor[2], s.scissor[3]);
  }
  if (mask & GL_TRANSFORM_BIT) {
    // Only the selected mode is saved. A pop leaves the matrices and their stacks alone.
    s.matrix_mode = saved.matrix_mode;
    LOWER(MatrixMode)(s.matrix_mode);
  }
  if (mask & GL_POLYGON_BIT) {
    s.polygon_mode[0] = saved.polygon_mode[0];
    s.polygon_mode[1] = saved.polygon_mode[1];
    s.cull_face = saved.cull_face;
    LOWER(CullFace)(s.cull_face);
    s.front_face = saved.front_face;
    LOWER(FrontFace)(s.front_face);
    s.offset_factor = saved.offset_factor;
    s.offset_units = saved.offset_units;
    LOWER(PolygonOffset)(s.offset_factor, s.offset_units);
  }
  if (mask & GL_LINE_BIT) {
    s.line_width = saved.line_width;
    LOWER(LineWidth)(s.line_width);
  }
  if (mask & GL_POINT_BIT) {
    s.point_size = saved.point_size;
    LOWER(PointSize)(s.point_size);
  }
  if (mask & GL_TEXTURE_BIT) {
    // Restores the binding and the environment's mode and colour. The images and parameters of the
    // texture itself stay as they are.
    s.texture_2d = saved.texture_2d;
    LOWER(BindTexture)(GL_TEXTURE_2D, s.texture_2d);
    s.tex_env_mode = saved.tex_env_mode;
    LOWER(TexEnvi)(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, s.tex_env_mode);
    std::memcpy(s.tex_env_color, saved.tex_env_color, sizeof s.tex_env_color);
    LOWER(TexEnvfv)(GL_TEXTURE_ENV, GL_TEXTURE_ENV_COLOR, s.tex_env_color);
  }
  if (mask & GL_FOG_BIT) {
    s.fog_mode = saved.fog_mode;
    s.fog_density = saved.fog_density;
    s.fog_start = saved.fog_start;
    s.fog_end = saved.fog_end;
    std::memcpy(s.fog_color, saved.fog_color, sizeof s.fog_color);
    LOWER(Fogi)(GL_FOG_MODE, s.fog_mode);
    LOWER(Fogf)(GL_FOG_DENSITY, s.fog_density);
    LOWER(Fogf)(GL_FOG_START, s.fog_start);
    LOWER(Fogf)(GL_FOG_END, s.fog_end);
    LOWER(Fogfv)(GL_FOG_COLOR, s.fog_color);
  }
  // From here on nothing is sent down: these values live in the layer alone.
  if (mask & GL_HINT_BIT) s.hints = saved.hints;
  if (mask & GL_LIST_BIT) s.list_base = saved.list_base;
  if (mask & GL_PIXEL_MODE_BIT) {
    std::memcpy(s.zoom, saved.zoom, sizeof s.zoom);
    s.read_buffer = saved.read_buffer;
  }
  if (mask & GL_EVAL_BIT) {
    s.grid1_n = saved.grid1_n;
    std::memcpy(s.grid1, saved.grid1, sizeof s.grid1);
    std::memcpy(s.grid2_n, saved.grid2_n, sizeof s.grid2_n);
    std::memcpy(s.grid2, saved.grid2, sizeof s.grid2);
  }
}

void track_texture_level(GLenum target, GLint level, GLint internal_format, GLsizei width, GLsizei height,
                         GLint border) {
  // Files the level under the bound texture, so that GetTexLevelParameteriv can answer without the
  // lower GL. Levels of other targets are not kept.
  if (target != GL_TEXTURE_2D) return;
  TexLevel &t = g->textures[g->s.texture_2d][level];
  t.width = width;
  t.height = height;
  t.internal_format = internal_format;
  t.border = border;
}

// Window coordinates of an object point, or false when it lies outside the clip volume.
bool window_position(const float obj[4], float out[4]) {
  float mv[16], proj[16], eye[4], clip[4];
  read_matrix(GL_MODELVIEW_MATRIX, mv);
  read_matrix(GL_PROJECTION_MATRIX, proj);
  transform_point(mv, obj, eye);
  transform_point(proj, eye, clip);
  const float w = clip[3];
  // Inside means that |x|, |y| and |z| are at most w. Testing w first rejects points at or behind
  // the eye and keeps the divisions below away from 0.
  if (w <= 0 || std::fabs(clip[0]) > w || std::fabs(clip[1]) > w || std::fabs(clip[2]) > w) return false;
  GLint vp[4];
  LOWER(GetIntegerv)(GL_VIEWPORT, vp);
  const double n = g->s.depth_range[0], f = g->s.depth_range[1];
  // From -1..1 to pixels: x / w = 0.5 in a viewport that starts at 0 and is 640 wide gives (0.5 +
  // 1) * 640 / 2 = 480.
  out[0] = static_cast<float>(vp[0] + (clip[0] / w + 1) * vp[2] / 2);
  out[1] = static_cast<float>(vp[1] + (clip[1] / w + 1) * vp[3] / 2);
  // Maps -1 to the near value of the depth range and 1 to the far one, so 0 in the default range
  // gives 0.5.
  out[2] = static_cast<float>(((clip[2] / w) * (f - n) + (f + n)) / 2);
  out[3] = eye[3] != 0 ? std::fabs(eye[2] / eye[3]) : 0;  // the raster distance's stand-in
  return true;
}

void raster_pos(float x, float y, float z, float w) {
  listable([=] {
    const float obj[4] = {x, y, z, w};
    float win[4];
    Server &s = g->s;
    // Uses the matrices current when the command runs. A clipped point only clears raster_valid;
    // the earlier position, colour and texture coordinates stay as they were.
    s.raster_valid = window_position(obj, win);
    if (!s.raster_valid) return;
    std::memcpy(s.raster_pos, win, 3 * sizeof(float));
    s.raster_pos[3] = 1;
    std::memcpy(s.raster_color, s.current.color, sizeof s.raster_color);
    std::memcpy(s.raster_tex, s.current.tex, sizeof s.raster_tex);
  });
}

void rect(float x1, float y1, float x2, float y2) {
  if (refused_in_begin()) return;
  listable([=] {
    // Begin and End run inside a listed command, so they act at once and a list holds the
    // rectangle as one command. The corners go round counter-clockwise when x1 < x2 and y1 < y2,
    // which decides the side that culling sees.
    Begin(GL_POLYGON);
    vertex(x1, y1, 0, 1);
    vertex(x2, y1, 0, 1);
    vertex(x2, y2, 0, 1);
    vertex(x1, y2, 0, 1);
    End();
  });
}

// ---------------------------------------------------------------------------------------
// Evaluators

void eval_coord1(float u) {
  // A map counts only when it is both enabled and defined. If both vertex maps count, the one with
  // four components wins; with neither, no vertex is emitted at all.
  const bool v4 = cap_on(GL_MAP1_VERTEX_4) && g->map1[map_index(GL_MAP1_VERTEX_4)].defined;
  const bool v3 = cap_on(GL_MAP1_VERTEX_3) && g->map1[map_index(GL_MAP1_VERTEX_3)].defined;
  // Evaluated colours, normals and texture coordinates go into this copy, so the current
  // attributes are the same after the call as before it.
  Vertex v = g->s.current;
  auto eval = [&](GLenum target, float *out) {
    const Map1 &map = g->map1[map_index(target)];
    // out is not touched when the map does not count, and v then keeps the current attribute.
    if (!cap_on(target) || !map.defined) return false;
    eval_map1(map, map_components(target), u, out);
    return true;
  };
  eval(GL_MAP1_COLOR_4, v.color);
  eval(GL_MAP1_NORMAL, v.normal);
  float t[4];
  // Of the texture maps that count, the one with the most components is used. Components it lacks
  // become 0, except q, which becomes 1.
  if (eval(GL_MAP1_TEXTURE_COORD_4, t)) {
    std::memcpy(v.tex, t, sizeof t);
  } else if (eval(GL_MAP1_TEXTURE_COORD_3, t)) {
    v.tex[0] = t[0], v.tex[1] = t[1], v.tex[2] = t[2], v.tex[3] = 1;
  } else if (eval(GL_MAP1_TEXTURE_COORD_2, t)) {
    v.tex[0] = t[0], v.tex[1] = t[1], v.tex[2] = 0, v.tex[3] = 1;
  } else if (eval(GL_MAP1_TEXTURE_COORD_1, t)) {
    v.tex[0] = t[0], v.tex[1] = 0, v.tex[2] = 0, v.tex[3] = 1;
  }
  // w starts at 1 because the map with three components does not write it.
  float p[4] = {0, 0, 0, 1};
  if (v4)
    eval(GL_MAP1_VERTEX_4, p);
  else if (v3)
    eval(GL_MAP1_VERTEX_3, p);
  else
    return;
  std::memcpy(v.pos, p, sizeof p);
  emit(v);
}

void eval_coord2(float u, float vv) {
  const bool v4 = cap_on(GL_MAP2_VERTEX_4) && g->map2[map_index(GL_MAP2_VERTEX_4)].defined;
  const bool v3 = cap_on(GL_MAP2_VERTEX_3) && g->map2[map_index(GL_MAP2_VERTEX_3)].defined;
  Vertex v = g->s.current;
  auto eval = [&](GLenum target, float *out, float *du = nullptr, float *dv = nullptr) {
    const Map2 &map = g->map2[map_index(target)];
    if (!cap_on(target) || !map.defined) return false;
    // du and dv receive the partial derivatives. Only the vertex maps ask for them; the other
    // targets leave both null.
    eval_map2(map, map_components(target), u, vv, out, du, dv);
    return true;
  };
  eval(GL_MAP2_COLOR_4, v.color);
  eval(GL_MAP2_NORMAL, v.normal);
  float t[4];
  if (eval(GL_MAP2_TEXTURE_COORD_4, t)) {
    std::memcpy(v.tex, t, sizeof t);
  } else if (eval(GL_MAP2_TEXTURE_COORD_3, t)) {
    v.tex[0] = t[0], v.tex[1] = t[1], v.tex[2] = t[2], v.tex[3] = 1;
  } else if (eval(GL_MAP2_TEXTURE_COORD_2, t)) {
    v.tex[0] = t[0], v.tex[1] = t[1], v.tex[2] = 0, v.tex[3] = 1;
  } else if (eval(GL_MAP2_TEXTURE_COORD_1, t)) {
    v.tex[0] = t[0], v.tex[1] = 0, v.tex[2] = 0, v.tex[3] = 1;
  }
  float p[4] = {0, 0, 0, 1}, du[4] = {0, 0, 0, 0}, dv[4] = {0, 0, 0, 0};
  if (v4)
    eval(GL_MAP2_VERTEX_4, p, du, dv);
  else if (v3)
    eval(GL_MAP2_VERTEX_3, p, du, dv);
  else
    return;
  // Comes after the normal map and replaces its result.
  if (cap_on(GL_AUTO_NORMAL)) {
    float a[3], b[3];
    for (int c = 0; c < 3; ++c) {
      // Derivatives of the projected point when the map is rational.
      a[c] = v4 ? (du[c] * p[3] - p[c] * du[3]) : du[c];
      // The quotient rule gives (dv * w - p * dw) divided by w squared. The divisor is dropped
      // because it changes only the length, and the normal is scaled to length 1 below.
      b[c] = v4 ? (dv[c] * p[3] - p[c] * dv[3]) : dv[c];
    }
    // Cross product of the tangents along u and v: (1, 0, 0) and (0, 1, 0) give (0, 0, 1).
    // Swapping the two would turn the normal to the other side.
    float n[3] = {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
    const float length = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
    // Where a tangent vanishes or the two are parallel, the earlier normal is kept.
    if (length > 0)
      for (int c = 0; c < 3; ++c) v.normal[c] = n[c] / length;
  }
  std::memcpy(v.pos, p, sizeof p);
  emit(v);
}

// The last grid point returns b itself, so that rounding cannot miss the end of the domain.
// Elsewhere a = 0, b = 1, n = 4 and i = 1 give 0.25.
float grid_value(float a, float b, GLint n, GLint i) { return i == n ? b : a + i * (b - a) / n; }

}  // namespace

// Lets gl_functions.cpp report an error, since set_error is local to this file.
void note_layer_error(unsigned error) { set_error(error); }

void reset_layer() {
  // Drops lists, saved stacks, texture records and any pending error together, without a call to
  // the lower GL. This must not happen inside a listed command: listable would then count
  // suppress_recording down in the new context, where it was never counted up.
  delete g;
  g = new Context;
}

// =======================================================================================
// Immediate mode

void Begin(GLenum mode) {
  // A wrong mode is reported at the call and never recorded. A nested Begin can be found only when
  // the command runs, as in_begin says nothing about a list that is still being compiled.
  if (!is_primitive_mode(mode)) {
    set_error(GL_INVALID_ENUM);
    return;
  }
  listable([=] {
    if (g->in_begin) {
      set_error(GL_INVALID_OPERATION);
      return;
    }
    g->in_begin = true;
    g->begin_mode = mode;
    g->vertices.clear();
  });
}

void End() {
  listable([] {
    if (!g->in_begin) {
      set_error(GL_INVALID_OPERATION);
      return;
    }
    g->in_begin = false;
    // in_begin is cleared and the vertices are moved out before the draw, so the context is
    // already back outside the primitive while it is drawn.
    std::vector<Vertex> vertices;
    vertices.swap(g->vertices);
    draw_vertices(g->begin_mode, std::move(vertices));
  });
}

// All vertex forms end in put_vertex as floats, with z = 0 and w = 1 where the caller gives none.
// The pointer forms read their values here, so a list never keeps the address.
void Vertex2d(GLdouble x, GLdouble y) { put_vertex(x, y, 0, 1); }
void Vertex2f(GLfloat x, GLfloat y) { put_vertex(x, y, 0, 1); }
void Vertex2i(GLint x, GLint y) { put_vertex(x, y, 0, 1); }
void Vertex2fv(const GLfloat *v) { put_vertex(v[0], v[1], 0, 1); }
void Vertex3d(GLdouble x, GLdouble y, GLdouble z) { put_vertex(x, y, z, 1); }
void Vertex3f(GLfloat x, GLfloat y, GLfloat z) { put_vertex(x, y, z, 1); }
void Vertex3i(GLint x, GLint y, GLint z) { put_vertex(x, y, z, 1); }
void Vertex3fv(const GLfloat *v) { put_vertex(v[0], v[1], v[2], 1); }
void Vertex4d(GLdouble x, GLdouble y, GLdouble z, GLdouble w) { put_vertex(x, y, z, w); }
void Vertex4f(GLfloat x, GLfloat y, GLfloat z, GLfloat w) { put_vertex(x, y, z, w); }
void Vertex4i(GLint x, GLint y, GLint z, GLint w) { put_vertex(x, y, z, w); }

// In the colour functions the parameter g hides the context pointer of the same name, so they only
// convert and hand over to set_color. The forms with three components set alpha to 1.
void Color3d(GLdouble r, GLdouble g, GLdouble b) { set_color(r, g, b, 1); }
void Color3f(GLfloat r, GLfloat g, GLfloat b) { set_color(r, g, b, 1); }
void Color3i(GLint r, GLint g, GLint b) { set_color(sb(r, INT32_MAX), sb(g, INT32_MAX), sb(b, INT32_MAX), 1); }
void Color3s(GLshort r, GLshort g, GLshort b) { set_color(sb(r, INT16_MAX), sb(g, INT16_MAX), sb(b, INT16_MAX), 1); }
void Color3ub(GLubyte r, GLubyte g, GLubyte b) { set_color(ub(r, 255), ub(g, 255), ub(b, 255), 1); }
void Color3ui(GLuint r, GLuint g, GLuint b) {
  set_color(ub(r, UINT32_MAX), ub(g, UINT32_MAX), ub(b, UINT32_MAX), 1);
}
void Color3us(GLushort r, GLushort g, GLushort b) { set_color(ub(r, 65535), ub(g, 65535), ub(b, 65535), 1); }
// Signed values use (2v + 1) / (2max + 1), which reaches both ends: 127 gives 255 / 255 = 1 and
// -128 gives -255 / 255 = -1. The price is that 0 gives 1 / 255 and not 0.
void Color4b(GLbyte r, GLbyte g, GLbyte b, GLbyte a) {
  set_color(sb(r, INT8_MAX), sb(g, INT8_MAX), sb(b, INT8_MAX), sb(a, INT8_MAX));
}
void Color4d(GLdouble r, GLdouble g, GLdouble b, GLdouble a) { set_color(r, g, b, a); }
void Color4f(GLfloat r, GLfloat g, GLfloat b, GLfloat a) { set_color(r, g, b, a); }
void Color4i(GLint r, GLint g, GLint b, GLint a) {
  set_color(sb(r, INT32_MAX), sb(g, INT32_MAX), sb(b, INT32_MAX), sb(a, INT32_MAX));
}
void Color4s(GLshort r, GLshort g, GLshort b, GLshort a) {
  set_color(sb(r, INT16_MAX), sb(g, INT16_MAX), sb(b, INT16_MAX), sb(a, INT16_MAX));
}
void Color4ub(GLubyte r, GLubyte g, GLubyte b, GLubyte a) { set_color(ub(r, 255), ub(g, 255), ub(b, 255), ub(a, 255)); }
void Color4ui(GLuint r, GLuint g, GLuint b, GLuint a) {
  set_color(ub(r, UINT32_MAX), ub(g, UINT32_MAX), ub(b, UINT32_MAX), ub(a, UINT32_MAX));
}
void Color4us(GLushort r, GLushort g, GLushort b, GLushort a) {
  set_color(ub(r, 65535), ub(g, 65535), ub(b, 65535), ub(a, 65535));
}

void Normal3d(GLdouble x, GLdouble y, GLdouble z) { set_normal(x, y, z); }
void Normal3f(GLfloat x, GLfloat y, GLfloat z) { set_normal(x, y, z); }
void Normal3fv(const GLfloat *v) { set_normal(v[0], v[1], v[2]); }
// Integer normals are scaled like signed colours, whereas integer vertices and texture coordinates
// are taken at face value.
void Normal3i(GLint x, GLint y, GLint z) { set_normal(sb(x, INT32_MAX), sb(y, INT32_MAX), sb(z, INT32_MAX)); }

// Coordinates the caller does not give become t = 0, r = 0 and q = 1.
void TexCoord1d(GLdouble s) { set_tex(s, 0, 0, 1); }
void TexCoord1f(GLfloat s) { set_tex(s, 0, 0, 1); }
void TexCoord1i(GLint s) { set_tex(s, 0, 0, 1); }
void TexCoord1s(GLshort s) { set_tex(s, 0, 0, 1); }
void TexCoord2d(GLdouble s, GLdouble t) { set_tex(s, t, 0, 1); }
void TexCoord2f(GLfloat s, GLfloat t) { set_tex(s, t, 0, 1); }
void TexCoord2i(GLint s, GLint t) { set_tex(s, t, 0, 1); }
void TexCoord2s(GLshort s, GLshort t) { set_tex(s, t, 0, 1); }
void TexCoord3d(GLdouble s, GLdouble t, GLdouble r) { set_tex(s, t, r, 1); }
void TexCoord3f(GLfloat s, GLfloat t, GLfloat r) { set_tex(s, t, r, 1); }
void TexCoord3i(GLint s, GLint t, GLint r) { set_tex(s, t, r, 1); }
void TexCoord3s(GLshort s, GLshort t, GLshort r) { set_tex(s, t, r, 1); }
void TexCoord4d(GLdouble s, GLdouble t, GLdouble r, GLdouble q) { set_tex(s, t, r, q); }
void TexCoord4f(GLfloat s, GLfloat t, GLfloat r, GLfloat q) { set_tex(s, t, r, q); }
void TexCoord4i(GLint s, GLint t, GLint r, GLint q) { set_tex(s, t, r, q); }
void TexCoord4s(GLshort s, GLshort t, GLshort r, GLshort q) { set_tex(s, t, r, q); }

void EdgeFlag(GLboolean flag) {
  // Kept in Server and not in the vertex, for queries and PopAttrib.
  listable([=] { g->s.edge_flag = flag; });
}
// The engine's window is RGBA: colour-index calls change nothing there, natively or here.
void Indexd(GLdouble) {}
void Indexi(GLint) {}
// Does nothing but report a call made between Begin and End.
void ClearIndex(GLfloat) {
  refused_in_begin();
}
void IndexMask(GLuint) {
  refused_in_begin();
}

void RasterPos2d(GLdouble x, GLdouble y) { if (!refused_in_begin()) raster_pos(x, y, 0, 1); }
void RasterPos2i(GLint x, GLint y) { if (!refused_in_begin()) raster_pos(x, y, 0, 1); }
void RasterPos3d(GLdouble x, GLdouble y, GLdouble z) { if (!refused_in_begin()) raster_pos(x, y, z, 1); }
void RasterPos3i(GLint x, GLint y, GLint z) { if (!refused_in_begin()) raster_pos(x, y, z, 1); }
void RasterPos4d(GLdouble x, GLdouble y, GLdouble z, GLdouble w) { if (!refused_in_begin()) raster_pos(x, y, z, w); }
void RasterPos4i(GLint x, GLint y, GLint z, GLint w) { if (!refused_in_begin()) raster_pos(x, y, z, w); }
void Rectd(GLdouble x1, GLdouble y1, GLdouble x2, GLdouble y2) { rect(x1, y1, x2, y2); }
void Recti(GLint x1, GLint y1, GLint x2, GLint y2) { rect(x1, y1, x2, y2); }

void ShadeModel(GLenum mode) {
  if (refused_in_begin()) return;
  if (mode != GL_FLAT && mode != GL_SMOOTH) return set_error(GL_INVALID_ENUM);
  // draw_vertices reads the mode when a primitive is drawn, so the setting applies to whole
  // primitives.
  listable([=] { g->s.shade_model = mode; });
}

// =======================================================================================
// Capabilities and queries

void Enable(GLenum cap) {
  if (refused_in_begin()) return;
  const int kind = array_kind_for_cap(cap);
  if (kind >= 0) return EnableClientState(cap);  // as Mesa takes them
  if (!cap_info(cap)) return set_error(GL_INVALID_ENUM);
  listable([=] { apply_cap(cap, true); });
}

void Disable(GLenum cap) {
  if (refused_in_begin()) return;
  const int kind = array_kind_for_cap(cap);
  // Client arrays are not compiled into lists, so this path leaves before listable.
  if (kind >= 0) return DisableClientState(cap);
  if (!cap_info(cap)) return set_error(GL_INVALID_ENUM);
  listable([=] { apply_cap(cap, false); });
}

GLboolean IsEnabled(GLenum cap) {
  if (refused_in_begin()) return GL_FALSE;
  const int kind = array_kind_for_cap(cap);
  if (kind >= 0) return g->c.arrays.arrays[kind].enabled;
  if (!cap_info(cap)) {
    set_error(GL_INVALID_ENUM);
    return GL_FALSE;
  }
  return cap_on(cap);
}

GLenum GetError() {
  // Reports the misuse without taking the stored error, which waits for a call after End.
  if (g->in_begin) return GL_INVALID_OPERATION;
  if (g->error != GL_NO_ERROR) {
    // The layer's own error goes first and is cleared. One held by the lower GL is left for a
    // later call.
    const GLenum error = g->error;
    g->error = GL_NO_ERROR;
    return error;
  }
  return LOWER(GetError)();
}

void GetDoublev(GLenum pname, GLdouble *params) {
  if (refused_in_begin()) return;
  Answer a;
  if (layer_query(pname, &a)) {
    for (int i = 0; i < a.n; ++i) params[i] = a.v[i];
    return;
  }
  // The browser's GL answers in floats. Only the values it wrote are copied: a sentinel marks
  // the rest, so that params never receives more than the name has.
  GLfloat f[32];
  std::fill(f, f + 32, NAN);
  LOWER(GetFloatv)(pname, f);
  for (int i = 0; i < 32 && !std::isnan(f[i]); ++i) params[i] = f[i];
}

void GetFloatv(GLenum pname, GLfloat *params) {
  if (refused_in_begin()) return;
  Answer a;
  if (layer_query(pname, &a)) {
    for (int i = 0; i < a.n; ++i) params[i] = static_cast<GLfloat>(a.v[i]);
    return;
  }
  LOWER(GetFloatv)(pname, params);
}

void GetIntegerv(GLenum pname, GLint *params) {
  if (refused_in_begin()) return;
  Answer a;
  if (layer_query(pname, &a)) {
    // Colours are scaled so that 1.0 becomes 2147483647, the largest GLint. Other values are
    // rounded to the nearest integer: a raster position of 479.6 gives 480.
    const bool color = is_color_query(pname);
    for (int i = 0; i < a.n; ++i)
      params[i] = color ? static_cast<GLint>(std::lround(a.v[i] * 2147483647.0)) : static_cast<GLint>(std::lround(a.v[i]));
    return;
  }
  LOWER(GetIntegerv)(pname, params);
}

void GetPointerv(GLenum pname, void **params) {
  if (refused_in_begin()) return;
  static const std::pair<GLenum, ArrayKind> kPointers[] = {
      {GL_VERTEX_ARRAY_POINTER, kVertexArray},      {GL_NORMAL_ARRAY_POINTER, kNormalArray},
      {GL_COLOR_ARRAY_POINTER, kColorArray},        {GL_INDEX_ARRAY_POINTER, kIndexArray},
      {GL_TEXTURE_COORD_ARRAY_POINTER, kTexCoordArray}, {GL_EDGE_FLAG_ARRAY_POINTER, kEdgeFlagArray},
  };
  for (const auto &p : kPointers)
    if (p.first == pname) {
      *params = const_cast<void *>(g->c.arrays.arrays[p.second].pointer);
      return;
    }
  // RenderMode never enters feedback or selection, so both buffers are answered as null and not
  // refused as unknown names.
  if (pname == GL_FEEDBACK_BUFFER_POINTER || pname == GL_SELECTION_BUFFER_POINTER) {
    *params = nullptr;
    return;
  }
  set_error(GL_INVALID_ENUM);
}

const GLubyte *GetString(GLenum name) { return LOWER(GetString)(name); }

// =======================================================================================
// Lighting and materials

void Lightfv(GLenum light, GLenum pname, const GLfloat *params) {
  if (refused_in_begin()) return;
  if (light < GL_LIGHT0 || light >= GL_LIGHT0 + Lighting::kLights) return set_error(GL_INVALID_ENUM);
  std::array<float, 4> p{};
  // The name decides how many floats are read: 3 for a direction, 4 for colours and positions, 1
  // for the rest. Reading 4 every time could run past the end of the caller's array.
  const int n = pname == GL_SPOT_DIRECTION ? 3 : (pname == GL_AMBIENT || pname == GL_DIFFUSE || pname == GL_SPECULAR || pname == GL_POSITION) ? 4 : 1;
  std::copy(params, params + n, p.begin());
  listable([=] {
    std::array<float, 4> value = p;
    // Positions and directions are kept in eye coordinates, as OpenGL keeps them.
    float mv[16];
    if (pname == GL_POSITION) {
      // The modelview is read when the command runs, so a light set from a list is placed by the
      // matrix current at the replay.
      read_matrix(GL_MODELVIEW_MATRIX, mv);
      transform_point(mv, p.data(), value.data());
    } else if (pname == GL_SPOT_DIRECTION) {
      read_matrix(GL_MODELVIEW_MATRIX, mv);
      transform_direction(mv, p.data(), value.data());
    }
    Light &l = g->s.lighting.lights[light - GL_LIGHT0];
    // set_light says only whether it took the value. For the spot and attenuation names a refusal
    // is reported as a bad number, and for all others as a bad name.
    if (!set_light(l, pname, value.data())) set_error(pname == GL_SPOT_EXPONENT || pname == GL_SPOT_CUTOFF ||
                                                      (pname >= GL_CONSTANT_ATTENUATION && pname <= GL_QUADRATIC_ATTENUATION)
                                                  ? GL_INVALID_VALUE
                                                  : GL_INVALID_ENUM);
  });
}

void Lightf(GLenum light, GLenum pname, GLfloat param) {
  const GLfloat p[4] = {param, 0, 0, 0};
  // These names need several values, so the scalar form refuses them. The others go through
  // Lightfv in an array padded with zeros.
  if (pname == GL_AMBIENT || pname == GL_DIFFUSE || pname == GL_SPECULAR || pname == GL_POSITION ||
      pname == GL_SPOT_DIRECTION)
    return set_error(GL_INVALID_ENUM);
  Lightfv(light, pname, p);
}

void Lighti(GLenum light, GLenum pname, GLint param) { Lightf(light, pname, static_cast<GLfloat>(param)); }

void LightModelfv(GLenum pname, const GLfloat *params) {
  if (refused_in_begin()) return;
  std::array<float, 4> p{};
  std::copy(params, params + (pname == GL_LIGHT_MODEL_AMBIENT ? 4 : 1), p.begin());
  listable([=] {
    Lighting &l = g->s.lighting;
    // An unknown name is noticed only when the command runs, so under GL_COMPILE its error appears
    // at the replay and not here.
    switch (pname) {
      case GL_LIGHT_MODEL_AMBIENT: std::copy(p.begin(), p.end(), l.model_ambient); break;
      case GL_LIGHT_MODEL_LOCAL_VIEWER: l.local_viewer = p[0] != 0; break;
      case GL_LIGHT_MODEL_TWO_SIDE: l.two_side = p[0] != 0; break;
      default: set_error(GL_INVALID_ENUM);
    }
  });
}

void LightModelf(GLenum pname, GLfloat param) {
  if (pname == GL_LIGHT_MODEL_AMBIENT) return set_error(GL_INVALID_ENUM);
  const GLfloat p[4] = {param, 0, 0, 0};
  LightModelfv(pname, p);
}

void LightModeli(GLenum pname, GLint param) { LightModelf(pname, static_cast<GLfloat>(param)); }

void Materialfv(GLenum face, GLenum pname, const GLfloat *params) {
  // Allowed between Begin and End: it changes the material of the vertices that follow.
  std::array<float, 4> p{};
  // Shininess is one float and the other names are read as four. The copy also frees a list from
  // the caller's array.
  std::copy(params, params + (pname == GL_SHININESS ? 1 : 4), p.begin());
  listable([=] {
    // When shininess is refused for a valid face, the value must be at fault; otherwise the face
    // or the name is blamed.
    if (!set_material(g->s.lighting, face, pname, p.data()))
      set_error(pname == GL_SHININESS && (face == GL_FRONT || face == GL_BACK || face == GL_FRONT_AND_BACK)
                    ? GL_INVALID_VALUE
                    : GL_INVALID_ENUM);
  });
}

void Materialf(GLenum face, GLenum pname, GLfloat param) {
  if (pname != GL_SHININESS) return set_error(GL_INVALID_ENUM);
  const GLfloat p[4] = {param, 0, 0, 0};
  Materialfv(face, pname, p);
}

void Materiali(GLenum face, GLenum pname, GLint param) { Materialf(face, pname, static_cast<GLfloat>(param)); }

void GetMaterialfv(GLenum face, GLenum pname, GLfloat *params) {
  if (refused_in_begin()) return;
  if (!get_material(g->s.lighting, face, pname, params)) set_error(GL_INVALID_ENUM);
}

void ColorMaterial(GLenum face, GLenum mode) {
  if (refused_in_begin()) return;
  const bool face_ok = face == GL_FRONT || face == GL_BACK || face == GL_FRONT_AND_BACK;
  const bool mode_ok = mode == GL_EMISSION || mode == GL_AMBIENT || mode == GL_DIFFUSE || mode == GL_SPECULAR ||
                       mode == GL_AMBIENT_AND_DIFFUSE;
  if (!face_ok || !mode_ok) return set_error(GL_INVALID_ENUM);
  listable([=] {
    g->s.lighting.color_material_face = face;
    g->s.lighting.color_material_mode = mode;
  });
}

// =======================================================================================
// Display lists

void NewList(GLuint list, GLenum mode) {
  if (refused_in_begin()) return;
  // List management acts at once and is never recorded. A NewList inside an open list therefore
  // reaches new_list, which answers GL_INVALID_OPERATION.
  const GLenum error = g->lists.new_list(list, mode);
  if (error) set_error(error);
}

void EndList() {
  if (refused_in_begin()) return;
  const GLenum error = g->lists.end_list();
  if (error) set_error(error);
}

void CallList(GLuint list) {
  listable([=] {
    // Replayed commands must not be added to a list that is open under GL_COMPILE_AND_EXECUTE,
    // since that list already holds the call itself. The name is looked up when the call runs, so
    // a list may be recorded before the one it calls exists.
    ++g->suppress_recording;
    g->lists.call(list);
    --g->suppress_recording;
  });
}

GLuint GenLists(GLsizei range) {
  if (refused_in_begin()) return 0;
  GLenum error = GL_NO_ERROR;
  // A result of 0 need not come with an error: a range of 0, or no free run of names, gives 0 and
  // GL_NO_ERROR.
  const GLuint first = g->lists.gen_lists(range, &error);
  if (error) set_error(error);
  return first;
}

void DeleteLists(GLuint list, GLsizei range) {
  if (refused_in_begin()) return;
  const GLenum error = g->lists.delete_lists(list, range);
  if (error) set_error(error);
}

GLboolean IsList(GLuint list) {
  if (refused_in_begin()) return GL_FALSE;
  return g->lists.is_list(list);
}

void ListBase(GLuint base) {
  if (refused_in_begin()) return;
  listable([=] { g->s.list_base = base; });
}

// =======================================================================================
// Attribute stacks

void PushAttrib(GLbitfield mask) {
  if (refused_in_begin()) return;
  listable([=] {
    // The copy is completed from the lower GL, because Viewport and Scissor pass through without
    // being remembered. The whole state is saved whatever the mask says; the mask is stored beside
    // it and decides at the pop which parts are used.
    Server saved = g->s;
    LOWER(GetIntegerv)(GL_VIEWPORT, saved.viewport);
    LOWER(GetIntegerv)(GL_SCISSOR_BOX, saved.scissor);
    const GLenum error = g->attribs.push(mask, saved);
    if (error) set_error(error);
  });
}

void PopAttrib() {
  if (refused_in_begin()) return;
  listable([] {
    GLbitfield mask = 0;
    Server saved;
    const GLenum error = g->attribs.pop(&mask, &saved);
    if (error) return set_error(error);
    restore_server(mask, saved);
  });
}

void PushClientAttrib(GLbitfield mask) {
  if (refused_in_begin()) return;
  // Done at once and not through listable, as client state is never part of a list.
  const GLenum error = g->client_attribs.push(mask, g->c);
  if (error) set_error(error);
}

void PopClientAttrib() {
  if (refused_in_begin()) return;
  GLbitfield mask = 0;
  Client saved;
  const GLenum error = g->client_attribs.pop(&mask, &saved);
  if (error) return set_error(error);
  if (mask & GL_CLIENT_VERTEX_ARRAY_BIT) {
    g->c.arrays = saved.arrays;
    restore_lower_arrays();
  }
  if (mask & GL_CLIENT_PIXEL_STORE_BIT) {
    g->c.pixel_store = saved.pixel_store;
    // The alignments are the only pixel store values the lower GL is told about. One that was not
    // set at the push goes back to the default of 4.
    for (GLenum pname : {GL_PACK_ALIGNMENT, GL_UNPACK_ALIGNMENT}) {
      auto found = g->c.pixel_store.find(pname);
      LOWER(PixelStorei)(pname, found == g->c.pixel_store.end() ? 4 : found->second);
    }
  }
}

// =======================================================================================
// Client arrays

namespace {
void set_pointer(ArrayKind kind, GLint size, GLenum type, GLsizei stride, const void *pointer) {
  // Only the address is kept. The data is read at the draw or ArrayElement call, so the script's
  // memory has to stay valid until then.
  ArrayPointer &p = g->c.arrays.arrays[kind];
  p.size = size;
  p.type = type;
  p.stride = stride;
  p.pointer = pointer;
}
bool pointer_args_ok(GLint size, GLint min_size, GLint max_size, GLenum type, GLsizei stride) {
  // Size and stride are checked before the type, so a call that is wrong in both ways reports
  // GL_INVALID_VALUE.
  if (size < min_size || size > max_size || stride < 0) {
    set_error(GL_INVALID_VALUE);
    return false;
  }
  if (!component_bytes(type)) {
    set_error(GL_INVALID_ENUM);
    return false;
  }
  return true;
}
}  // namespace

void VertexPointer(GLint size, GLenum type, GLsizei stride, const void *ptr) {
  if (!pointer_args_ok(size, 2, 4, type, stride)) return;
  // These types are known to component_bytes, because colours use them, but OpenGL does not take
  // them for vertex positions.
  if (type == GL_BYTE || type == GL_UNSIGNED_BYTE || type == GL_UNSIGNED_SHORT || type == GL_UNSIGNED_INT)
    return set_error(GL_INVALID_ENUM);
  set_pointer(kVertexArray, size, type, stride, ptr);
  LOWER(VertexPointer)(size, type, stride, ptr);
}

void ColorPointer(GLint size, GLenum type, GLsizei stride, const void *ptr) {
  if (!pointer_args_ok(size, 3, 4, type, stride)) return;
  set_pointer(kColorArray, size, type, stride, ptr);
  LOWER(ColorPointer)(size, type, stride, ptr);
}

void NormalPointer(GLenum type, GLsizei stride, const void *ptr) {
  // Normals always have 3 components, so the size check gets a range it cannot fail and only the
  // type and stride count.
  if (!pointer_args_ok(3, 3, 3, type, stride)) return;
  if (type == GL_UNSIGNED_BYTE || type == GL_UNSIGNED_SHORT || type == GL_UNSIGNED_INT) return set_error(GL_INVALID_ENUM);
  set_pointer(kNormalArray, 3, type, stride, ptr);
  LOWER(NormalPointer)(type, stride, ptr);
}

void TexCoordPointer(GLint size, GLenum type, GLsizei stride, const void *ptr) {
  if (!pointer_args_ok(size, 1, 4, type, stride)) return;
  if (type == GL_BYTE || type == GL_UNSIGNED_BYTE || type == GL_UNSIGNED_SHORT || type == GL_UNSIGNED_INT)
    return set_error(GL_INVALID_ENUM);
  set_pointer(kTexCoordArray, size, type, stride, ptr);
  LOWER(TexCoordPointer)(size, type, stride, ptr);
}

void IndexPointer(GLenum type, GLsizei stride, const void *ptr) {
  if (!pointer_args_ok(1, 1, 1, type, stride)) return;
  set_pointer(kIndexArray, 1, type, stride, ptr);
}

void EdgeFlagPointer(GLsizei stride, const void *ptr) {
  if (stride < 0) return set_error(GL_INVALID_VALUE);
  set_pointer(kEdgeFlagArray, 1, GL_UNSIGNED_BYTE, stride, ptr);
}

void EnableClientState(GLenum cap) {
  const int kind = array_kind_for_cap(cap);
  if (kind < 0) return set_error(GL_INVALID_ENUM);
  g->c.arrays.arrays[kind].enabled = true;
  // Index and edge flag arrays are only remembered; the others are switched in the lower GL as
  // well.
  if (kind != kIndexArray && kind != kEdgeFlagArray) LOWER(EnableClientState)(cap);
}

void DisableClientState(GLenum cap) {
  const int kind = array_kind_for_cap(cap);
  if (kind < 0) return set_error(GL_INVALID_ENUM);
  g->c.arrays.arrays[kind].enabled = false;
  if (kind != kIndexArray && kind != kEdgeFlagArray) LOWER(DisableClientState)(cap);
}

void InterleavedArrays(GLenum format, GLsizei stride, const void *pointer) {
  if (refused_in_begin()) return;
  if (stride < 0) return set_error(GL_INVALID_VALUE);
  // interleaved_layout writes the new array state into the context, and restore_lower_arrays then
  // passes all of it down.
  if (!interleaved_layout(format, stride, pointer, &g->c.arrays)) return set_error(GL_INVALID_ENUM);
  restore_lower_arrays();
}

void ArrayElement(GLint i) {
  const ClientArrays &arrays = g->c.arrays;
  const Vertex v = fetch_element(arrays, i, g->s.current);
  const bool color = arrays.arrays[kColorArray].enabled, normal = arrays.arrays[kNormalArray].enabled,
             tex = arrays.arrays[kTexCoordArray].enabled, pos = arrays.arrays[kVertexArray].enabled;
  // Read now, so that a list keeps the element's values rather than the array's address.
  listable([=] {
    Vertex &current = g->s.current;
    // Each enabled array also sets the current attribute, as the matching immediate call would.
    // The vertex comes last and counts only between Begin and End.
    if (color) std::memcpy(current.color, v.color, sizeof v.color);
    if (normal) std::memcpy(current.normal, v.normal, sizeof v.normal);
    if (tex) std::memcpy(current.tex, v.tex, sizeof v.tex);
    if (pos) emit(v);
  });
}

void DrawArrays(GLenum mode, GLint first, GLsizei count) {
  if (refused_in_begin()) return;
  if (!is_primitive_mode(mode)) return set_error(GL_INVALID_ENUM);
  if (count < 0) return set_error(GL_INVALID_VALUE);
  // With no vertex array there is nothing to draw, and OpenGL does not call that an error.
  if (!g->c.arrays.arrays[kVertexArray].enabled || count == 0) return;
  // The quick path with packed vertices. Quads are drawn through 16-bit indices, so at most 65536
  // vertices fit, the highest index being 65535.
  if (lower_draws_as_is(mode) && (mode != GL_QUADS || count <= 0x10000)) {
    std::vector<PackedVertex> packed(count);
    fetch_range_packed(g->c.arrays, first, count, g->s.current, packed.data());
    if (mode == GL_QUADS) {
      // The browser's GL takes QUADS from its own immediate mode only: drawn through indices.
      std::vector<uint32_t> corners(count);
      // The corners are simply 0, 1, 2 and so on; quads_as_triangles turns that list into triangle
      // indices.
      for (GLsizei i = 0; i < count; ++i) corners[i] = static_cast<uint32_t>(i);
      std::vector<uint16_t> triangles;
      quads_as_triangles(corners, &triangles);
      return draw_indexed(GL_TRIANGLES, packed, triangles);
    }
    // False means a strip, fan or loop too large for one draw. It falls through to the general
    // path, where draw_batch splits it.
    if (draw_packed(mode, packed.data(), packed.size())) return;
  }
  std::vector<Vertex> vertices;
  fetch_range(g->c.arrays, first, count, g->s.current, &vertices);
  draw_array_vertices(mode, std::move(vertices));
}

void DrawElements(GLenum mode, GLsizei count, GLenum type, const void *indices) {
  if (refused_in_begin()) return;
  if (!is_primitive_mode(mode)) return set_error(GL_INVALID_ENUM);
  if (count < 0) return set_error(GL_INVALID_VALUE);
  std::vector<uint32_t> read;
  // Indices of every accepted type are widened to 32 bits, so the code below deals with one kind.
  // A bad type is reported even when no vertex array is enabled.
  if (!read_indices(type, indices, count, &read)) return set_error(GL_INVALID_ENUM);
  if (!g->c.arrays.arrays[kVertexArray].enabled || count == 0) return;
  // read cannot be empty here, since a count of 0 has already returned, so both iterators may be
  // dereferenced.
  const auto range = std::minmax_element(read.begin(), read.end());
  const uint32_t low = *range.first, high = *range.second;
  // Only the spread must fit in 16 bits, not the indices themselves: 100000, 100002, 100001 fetch
  // 3 vertices and become 0, 2, 1.
  if (lower_draws_as_is(mode) && high - low <= 0xffff) {
    // The elements the indices reach, once each, and the indices narrowed to them.
    std::vector<PackedVertex> vertices(high - low + 1);
    fetch_range_packed(g->c.arrays, static_cast<GLint>(low), static_cast<GLsizei>(high - low + 1), g->s.current,
                       vertices.data());
    for (uint32_t &i : read) i -= low;
    std::vector<uint16_t> narrow;
    if (mode == GL_QUADS) {
      quads_as_triangles(read, &narrow);
      return draw_indexed(GL_TRIANGLES, vertices, narrow);
    }
    narrow_indices(read, &narrow);
    return draw_indexed(mode, vertices, narrow);
  }
  std::vector<Vertex> vertices;
  vertices.reserve(read.size());
  // One fetch for each index, repeats included, which leaves plain vertices in drawing order for
  // lighting and for lists.
  for (uint32_t i : read) vertices.push_back(fetch_element(g->c.arrays, static_cast<GLint>(i), g->s.current));
  draw_array_vertices(mode, std::move(vertices));
}

// =======================================================================================
// Evaluators

template <typename T>
static void map1(GLenum target, T u1, T u2, GLint stride, GLint order, const T *points) {
  if (refused_in_begin()) return;
  const int k = map_components(target);
  if (!is_map1_target(target)) return set_error(GL_INVALID_ENUM);
  Map1 map;
  // The arguments are checked and the points copied into a local map at the call. A refused call
  // therefore leaves the context's map as it was, and a list owns its points.
  const GLenum error = define_map1(map, target, u1, u2, stride, order, points);
  if (error) return set_error(error);
  (void)k;
  listable([=] { g->map1[map_index(target)] = map; });
}

template <typename T>
static void map2(GLenum target, T u1, T u2, GLint ustride, GLint uorder, T v1, T v2, GLint vstride, GLint vorder,
                 const T *points) {
  if (refused_in_begin()) return;
  if (!is_map2_target(target)) return set_error(GL_INVALID_ENUM);
  Map2 map;
  // Strides count values, not bytes: for a packed 4 by 4 grid of 3-component points with v running
  // fastest, vstride is 3 and ustride is 12.
  const GLenum error = define_map2(map, target, u1, u2, ustride, uorder, v1, v2, vstride, vorder, points);
  if (error) return set_error(error);
  listable([=] { g->map2[map_index(target)] = map; });
}

void Map1d(GLenum target, GLdouble u1, GLdouble u2, GLint stride, GLint order, const GLdouble *points) {
  map1(target, u1, u2, stride, order, points);
}
void Map1f(GLenum target, GLfloat u1, GLfloat u2, GLint stride, GLint order, const GLfloat *points) {
  map1(target, u1, u2, stride, order, points);
}
void Map2d(GLenum target, GLdouble u1, GLdouble u2, GLint ustride, GLint uorder, GLdouble v1, GLdouble v2,
           GLint vstride, GLint vorder, const GLdouble *points) {
  map2(target, u1, u2, ustride, uorder, v1, v2, vstride, vorder, points);
}
void Map2f(GLenum target, GLfloat u1, GLfloat u2, GLint ustride, GLint uorder, GLfloat v1, GLfloat v2,
           GLint vstride, GLint vorder, const GLfloat *points) {
  map2(target, u1, u2, ustride, uorder, v1, v2, vstride, vorder, points);
}

// Evaluation happens when the command runs, with the maps and enables of that moment, so a list
// can be replayed over a map that was defined later.
void EvalCoord1d(GLdouble u) { listable([=] { eval_coord1(static_cast<float>(u)); }); }
void EvalCoord1f(GLfloat u) { listable([=] { eval_coord1(u); }); }
void EvalCoord2d(GLdouble u, GLdouble v) {
  listable([=] { eval_coord2(static_cast<float>(u), static_cast<float>(v)); });
}
void EvalCoord2f(GLfloat u, GLfloat v) { listable([=] { eval_coord2(u, v); }); }

void MapGrid1d(GLint un, GLdouble u1, GLdouble u2) { MapGrid1f(un, static_cast<GLfloat>(u1), static_cast<GLfloat>(u2)); }
void MapGrid1f(GLint un, GLfloat u1, GLfloat u2) {
  if (refused_in_begin()) return;
  // grid_value divides by this count, so it has to be at least 1.
  if (un < 1) return set_error(GL_INVALID_VALUE);
  listable([=] {
    g->s.grid1_n = un;
    g->s.grid1[0] = u1;
    g->s.grid1[1] = u2;
  });
}
void MapGrid2d(GLint un, GLdouble u1, GLdouble u2, GLint vn, GLdouble v1, GLdouble v2) {
  MapGrid2f(un, static_cast<GLfloat>(u1), static_cast<GLfloat>(u2), vn, static_cast<GLfloat>(v1),
            static_cast<GLfloat>(v2));
}
void MapGrid2f(GLint un, GLfloat u1, GLfloat u2, GLint vn, GLfloat v1, GLfloat v2) {
  if (refused_in_begin()) return;
  if (un < 1 || vn < 1) return set_error(GL_INVALID_VALUE);
  listable([=] {
    g->s.grid2_n[0] = un;
    g->s.grid2_n[1] = vn;
    g->s.grid2[0] = u1;
    g->s.grid2[1] = u2;
    g->s.grid2[2] = v1;
    g->s.grid2[3] = v2;
  });
}

void EvalPoint1(GLint i) {
  // The grid is read on each run, so a replayed list follows later MapGrid calls.
  listable([=] { eval_coord1(grid_value(g->s.grid1[0], g->s.grid1[1], g->s.grid1_n, i)); });
}
void EvalPoint2(GLint i, GLint j) {
  listable([=] {
    const Server &s = g->s;
    eval_coord2(grid_value(s.grid2[0], s.grid2[1], s.grid2_n[0], i), grid_value(s.grid2[2], s.grid2[3], s.grid2_n[1], j));
  });
}

void EvalMesh1(GLenum mode, GLint i1, GLint i2) {
  if (refused_in_begin()) return;
  if (mode != GL_POINT && mode != GL_LINE) return set_error(GL_INVALID_ENUM);
  listable([=] {
    const Server &s = g->s;
    // The command is already running, so Begin and End act at once, and eval_coord1 emits into the
    // vertices they gather. Both ends of the range are included; i1 > i2 draws nothing.
    Begin(mode == GL_POINT ? GL_POINTS : GL_LINE_STRIP);
    for (GLint i = i1; i <= i2; ++i) eval_coord1(grid_value(s.grid1[0], s.grid1[1], s.grid1_n, i));
    End();
  });
}

void EvalMesh2(GLenum mode, GLint i1, GLint i2, GLint j1, GLint j2) {
  if (refused_in_begin()) return;
  if (mode != GL_POINT && mode != GL_LINE && mode != GL_FILL) return set_error(GL_INVALID_ENUM);
  listable([=] {
    const Server &s = g->s;
    auto u = [&](GLint i) { return grid_value(s.grid2[0], s.grid2[1], s.grid2_n[0], i); };
    auto v = [&](GLint j) { return grid_value(s.grid2[2], s.grid2[3], s.grid2_n[1], j); };
    if (mode == GL_POINT) {
      Begin(GL_POINTS);
      for (GLint j = j1; j <= j2; ++j)
        for (GLint i = i1; i <= i2; ++i) eval_coord2(u(i), v(j));
      End();
    } else if (mode == GL_LINE) {
      // The wire mesh is one strip for each row and then one for each column: 5 by 3 points give 3
      // + 5 = 8 strips.
      for (GLint j = j1; j <= j2; ++j) {
        Begin(GL_LINE_STRIP);
        for (GLint i = i1; i <= i2; ++i) eval_coord2(u(i), v(j));
        End();
      }
      for (GLint i = i1; i <= i2; ++i) {
        Begin(GL_LINE_STRIP);
        for (GLint j = j1; j <= j2; ++j) eval_coord2(u(i), v(j));
        End();
      }
    } else {
      // One quad strip for each pair of neighbouring rows, hence j < j2. With i from 0 to 4 and j
      // from 0 to 2 this makes 2 strips of 10 vertices, 4 quads in each.
      for (GLint j = j1; j < j2; ++j) {
        Begin(GL_QUAD_STRIP);
        for (GLint i = i1; i <= i2; ++i) {
          eval_coord2(u(i), v(j));
          eval_coord2(u(i), v(j + 1));
        }
        End();
      }
    }
  });
}

// =======================================================================================
// Pixels and textures

void PixelZoom(GLfloat xfactor, GLfloat yfactor) {
  if (refused_in_begin()) return;
  listable([=] {
    g->s.zoom[0] = xfactor;
    g->s.zoom[1] = yfactor;
  });
}

void PixelStoref(GLenum pname, GLfloat param) { PixelStorei(pname, static_cast<GLint>(std::lround(param))); }

void PixelStorei(GLenum pname, GLint param) {
  if (refused_in_begin()) return;
  Answer known;
  if (!layer_query(pname, &known) || pname == GL_PACK_SWAP_BYTES + 0x1000) return set_error(GL_INVALID_ENUM);
  if (pname == GL_PACK_ALIGNMENT || pname == GL_UNPACK_ALIGNMENT) {
    if (param != 1 && param != 2 && param != 4 && param != 8) return set_error(GL_INVALID_VALUE);
    // Only the alignments go down. Row length and skips stay in pixel_store, where ReadPixels
    // picks up the pack values.
    LOWER(PixelStorei)(pname, param);
  } else if (param < 0) {
    return set_error(GL_INVALID_VALUE);
  }
  g->c.pixel_store[pname] = param;
}

void CopyPixels(GLint x, GLint y, GLsizei width, GLsizei height, GLenum type) {
  if (refused_in_begin()) return;
  // Refused at the call and outside the listed command, because a handler may raise and never
  // return.
  if (type == GL_DEPTH || type == GL_STENCIL)
    return unavailable("CopyPixels", "WebGL cannot copy depth or stencil pixels");
  if (type != GL_COLOR) return set_error(GL_INVALID_ENUM);
  if (width < 0 || height < 0) return set_error(GL_INVALID_VALUE);
  listable([=] {
    const Server &s = g->s;
    // With an invalid raster position the call draws nothing, as OpenGL has it.
    if (!s.raster_valid || width == 0 || height == 0) return;
    if (!g->scratch_texture) LOWER(GenTextures)(1, &g->scratch_texture);
    // From here on the lower GL is driven directly and not through the layer's own functions. g->s
    // therefore keeps the script's values, and the closing lines put the lower GL back from it.
    LOWER(BindTexture)(GL_TEXTURE_2D, g->scratch_texture);
    // WebGL copies RGBA only from a framebuffer with alpha (the browser engine's canvas has none).
    GLint alpha_bits = 0;
    LOWER(GetIntegerv)(GL_ALPHA_BITS, &alpha_bits);
    LOWER(CopyTexImage2D)(GL_TEXTURE_2D, 0, alpha_bits > 0 ? GL_RGBA : GL_RGB, x, y, width, height, 0);
    // The texture has a single level and may have any size. A filter that wants mipmaps would
    // leave it incomplete, and WebGL 1 needs clamping for sizes that are not powers of two.
    LOWER(TexParameteri)(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    LOWER(TexParameteri)(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    LOWER(TexParameteri)(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    LOWER(TexParameteri)(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    LOWER(TexEnvi)(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
    LOWER(Enable)(GL_TEXTURE_2D);
    // A window-coordinate quad at the raster position, `zoom` times the copied size.
    GLint vp[4];
    LOWER(GetIntegerv)(GL_VIEWPORT, vp);
    LOWER(MatrixMode)(GL_PROJECTION);
    LOWER(PushMatrix)();
    LOWER(LoadIdentity)();
    // Makes one unit one pixel of the viewport, so that the quad can be given in window
    // coordinates.
    LOWER(Ortho)(vp[0], vp[0] + vp[2], vp[1], vp[1] + vp[3], -1, 1);
    LOWER(MatrixMode)(GL_MODELVIEW);
    LOWER(PushMatrix)();
    LOWER(LoadIdentity)();
    const float x0 = s.raster_pos[0], y0 = s.raster_pos[1];
    // At raster position (10, 20), a 64 by 32 copy with zoom 2 reaches x = 138 and y = 84. A
    // negative zoom puts the far corner on the other side and mirrors the image.
    const float x1 = x0 + width * s.zoom[0], y1 = y0 + height * s.zoom[1];
    // This projection negates z, so a depth d needs z = 1 - 2d: 0.25 gives 0.5, which projects to
    // -0.5 and comes out as depth 0.25 again in the default range.
    const float z = 1 - 2 * s.raster_pos[2];
    Batch quad;
    quad.mode = GL_TRIANGLE_FAN;
    const float corners[4][4] = {{x0, y0, 0, 0}, {x1, y0, 1, 0}, {x1, y1, 1, 1}, {x0, y1, 0, 1}};
    for (const auto &c : corners) {
      Vertex v;
      v.pos[0] = c[0];
      v.pos[1] = c[1];
      v.pos[2] = z;
      v.tex[0] = c[2];
      v.tex[1] = c[3];
      quad.vertices.push_back(v);
    }
    // Goes straight to draw_batch, so that lighting, flat shading and PolygonMode do not touch the
    // quad.
    draw_batch(quad);
    // Modelview is still the selected matrix, so it is popped first. The projection has to be
    // selected before its own pop, and the script's mode comes back last.
    LOWER(PopMatrix)();
    LOWER(MatrixMode)(GL_PROJECTION);
    LOWER(PopMatrix)();
    LOWER(MatrixMode)(s.matrix_mode);
    if (!cap_on(GL_TEXTURE_2D)) LOWER(Disable)(GL_TEXTURE_2D);
    LOWER(TexEnvi)(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, s.tex_env_mode);
    LOWER(BindTexture)(GL_TEXTURE_2D, s.texture_2d);
  });
}

void ReadPixels(GLint x, GLint y, GLsizei width, GLsizei height, GLenum format, GLenum type, void *pixels) {
  if (refused_in_begin()) return;
  if (format == GL_DEPTH_COMPONENT || format == GL_STENCIL_INDEX)
    return unavailable("ReadPixels", "WebGL cannot read depth or stencil values back");
  if (width < 0 || height < 0) return set_error(GL_INVALID_VALUE);
  // Formats that convert_rgba_rows cannot produce, and empty reads, go to the lower GL unchanged.
  if (!can_convert_rgba(format, type) || width == 0 || height == 0)
    return LOWER(ReadPixels)(x, y, width, height, format, type, pixels);
  // WebGL reads RGBA bytes with its own row rules only: read those, then lay them out as asked.
  std::vector<uint8_t> rgba(static_cast<size_t>(width) * height * 4);
  // The buffer is sized for rows that follow each other without padding. The script's alignment is
  // put back after the read.
  LOWER(PixelStorei)(GL_PACK_ALIGNMENT, 1);
  LOWER(ReadPixels)(x, y, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
  auto store = [](GLenum pname, GLint fallback) {
    auto found = g->c.pixel_store.find(pname);
    return found == g->c.pixel_store.end() ? fallback : found->second;
  };
  PackLayout pack;
  pack.alignment = store(GL_PACK_ALIGNMENT, 4);
  pack.row_length = store(GL_PACK_ROW_LENGTH, 0);
  pack.skip_rows = store(GL_PACK_SKIP_ROWS, 0);
  pack.skip_pixels = store(GL_PACK_SKIP_PIXELS, 0);
  LOWER(PixelStorei)(GL_PACK_ALIGNMENT, pack.alignment);
  convert_rgba_rows(rgba.data(), width, height, format, type, pack, pixels);
}

void TexImage2D(GLenum target, GLint level, GLint internalFormat, GLsizei width, GLsizei height, GLint border,
                GLenum format, GLenum type, const void *pixels) {
  if (refused_in_begin()) return;
  LOWER(TexImage2D)(target, level, internalFormat, width, height, border, format, type, pixels);
  track_texture_level(target, level, internalFormat, width, height, border);
}

void TexSubImage2D(GLenum target, GLint level, GLint xoffset, GLint yoffset, GLsizei width, GLsizei height,
                   GLenum format, GLenum type, const void *pixels) {
  if (refused_in_begin()) return;
  LOWER(TexSubImage2D)(target, level, xoffset, yoffset, width, height, format, type, pixels);
}

void CopyTexImage2D(GLenum target, GLint level, GLenum internalformat, GLint x, GLint y, GLsizei width,
                    GLsizei height, GLint border) {
  if (refused_in_begin()) return;
  listable([=] {
    LOWER(CopyTexImage2D)(target, level, internalformat, x, y, width, height, border);
    // Tracked inside the command, so a replay files the size under the texture bound at that time.
    track_texture_level(target, level, internalformat, width, height, border);
  });
}

void CopyTexSubImage2D(GLenum target, GLint level, GLint xoffset, GLint yoffset, GLint x, GLint y, GLsizei width,
                       GLsizei height) {
  if (refused_in_begin()) return;
  listable([=] { LOWER(CopyTexSubImage2D)(target, level, xoffset, yoffset, x, y, width, height); });
}

void GetTexLevelParameteriv(GLenum target, GLint level, GLenum pname, GLint *params) {
  if (refused_in_begin()) return;
  if (target != GL_TEXTURE_2D) return set_error(GL_INVALID_ENUM);
  // Keeps its initial values when the texture or the level was never defined, so width and height
  // are answered as 0.
  TexLevel t;
  auto texture = g->textures.find(g->s.texture_2d);
  if (texture != g->textures.end()) {
    auto found = texture->second.find(level);
    if (found != texture->second.end()) t = found->second;
  }
  switch (pname) {
    case GL_TEXTURE_WIDTH: *params = t.width; return;
    case GL_TEXTURE_HEIGHT: *params = t.height; return;
    // A two-dimensional level has depth 1; a width of 0 stands for a level that does not exist.
    case 0x8071 /* TEXTURE_DEPTH */: *params = t.width ? 1 : 0; return;
    case GL_TEXTURE_INTERNAL_FORMAT: *params = t.internal_format; return;
    case GL_TEXTURE_BORDER: *params = t.border; return;
    default: set_error(GL_INVALID_ENUM);
  }
}

void GenTextures(GLsizei n, GLuint *textures) {
  if (refused_in_begin()) return;
  // Acts at once even while a list is open, since the caller needs the names now.
  LOWER(GenTextures)(n, textures);
}

void DeleteTextures(GLsizei n, const GLuint *textures) {
  if (refused_in_begin()) return;
  for (GLsizei i = 0; i < n; ++i) {
    // The level records go too, so that a name handed out again does not inherit old sizes.
    // Deleting the bound texture returns the binding to 0, as in OpenGL.
    g->textures.erase(textures[i]);
    if (textures[i] == g->s.texture_2d) g->s.texture_2d = 0;
  }
  LOWER(DeleteTextures)(n, textures);
}

GLboolean IsTexture(GLuint texture) {
  if (refused_in_begin()) return GL_FALSE;
  return LOWER(IsTexture)(texture);
}

void BindTexture(GLenum target, GLuint texture) {
  if (refused_in_begin()) return;
  // Raised here, never from a list's replay: a raise leaves the layer's frames unfinished.
  if (target == GL_TEXTURE_1D) return unavailable("BindTexture", "WebGL has no one-dimensional textures");
  listable([=] {
    // The shadow has to follow the lower binding: level records, PopAttrib and CopyPixels all rely
    // on it.
    if (target == GL_TEXTURE_2D) g->s.texture_2d = texture;
    LOWER(BindTexture)(target, texture);
  });
}

namespace {
GLint wrap_for_webgl(GLenum pname, GLint param) {
  // WebGL has no CLAMP (edge texels blended with a border it also lacks); CLAMP_TO_EDGE is what
  // a game without borders sees.
  if ((pname == GL_TEXTURE_WRAP_S || pname == GL_TEXTURE_WRAP_T) && param == GL_CLAMP) return GL_CLAMP_TO_EDGE;
  return param;
}
}  // namespace

void TexParameteri(GLenum target, GLenum pname, GLint param) {
  if (refused_in_begin()) return;
  listable([=] { LOWER(TexParameteri)(target, pname, wrap_for_webgl(pname, param)); });
}

void TexParameterf(GLenum target, GLenum pname, GLfloat param) {
  if (refused_in_begin()) return;
  // A clamp given as a float takes the integer path, where wrap_for_webgl replaces it.
  if ((pname == GL_TEXTURE_WRAP_S || pname == GL_TEXTURE_WRAP_T) && param == GL_CLAMP)
    return TexParameteri(target, pname, GL_CLAMP);
  listable([=] { LOWER(TexParameterf)(target, pname, param); });
}

namespace {
// What the browser's texture environment takes: it generates a shader for each setting and
// stops the page at a draw with one it has no code for, so the rest is refused here.
// GL_NO_ERROR when the value passes, else the error to report; `raise` when OpenGL would take
// the value and only the browser cannot.
GLenum check_tex_env(GLenum target, GLenum pname, double value, bool *raise) {
  *raise = false;
  if (target != GL_TEXTURE_ENV) return GL_INVALID_ENUM;
  const GLenum v = static_cast<GLenum>(value);
  // Accepts whole values only: 8448.5 is cut to 8448, which is GL_MODULATE, but the comparison
  // with the original value then refuses it.
  auto one_of = [&](std::initializer_list<GLenum> values) {
    return std::find(values.begin(), values.end(), v) != values.end() && static_cast<double>(v) == value;
  };
  switch (pname) {
    case GL_TEXTURE_ENV_MODE:
      return one_of({GL_MODULATE, GL_DECAL, GL_BLEND, GL_REPLACE, GL_ADD, 0x8570 /* COMBINE */}) ? GL_NO_ERROR
                                                                                                 : GL_INVALID_ENUM;
    case 0x8571 /* COMBINE_RGB */:
    case 0x8572 /* COMBINE_ALPHA */:
      if (one_of({GL_REPLACE, GL_MODULATE, GL_ADD, 0x84E7 /* SUBTRACT */, 0x8575 /* INTERPOLATE */})) return GL_NO_ERROR;
      *raise = one_of({0x8574 /* ADD_SIGNED */, 0x86AE /* DOT3_RGB */, 0x86AF /* DOT3_RGBA */});
      // Returned in both cases: raise only adds the explanation for a value that OpenGL itself
      // would take.
      return GL_INVALID_ENUM;
    case 0x8580: case 0x8581: case 0x8582: case 0x8588: case 0x8589: case 0x858A:  // SOURCE0..2 RGB, ALPHA
      return one_of({GL_TEXTURE, 0x8576 /* CONSTANT */, 0x8577 /* PRIMARY_COLOR */, 0x8578 /* PREVIOUS */})
                 ? GL_NO_ERROR
                 : GL_INVALID_ENUM;
    case 0x8590: case 0x8591: case 0x8592: case 0x8598: case 0x8599: case 0x859A:  // OPERAND0..2 RGB, ALPHA
      return one_of({GL_SRC_COLOR, GL_ONE_MINUS_SRC_COLOR, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA}) ? GL_NO_ERROR
                                                                                                : GL_INVALID_ENUM;
    case 0x8573 /* RGB_SCALE */:
    case GL_ALPHA_SCALE:
      // The scale is a number and not a name, hence the other error code.
      return value == 1 || value == 2 || value == 4 ? GL_NO_ERROR : GL_INVALID_VALUE;
    default:
      return GL_INVALID_ENUM;
  }
}

bool tex_env_refused(GLenum target, GLenum pname, double value) {
  bool raise = false;
  const GLenum error = check_tex_env(target, pname, value, &raise);
  // May not return when the handler raises. If it does return, it has already noted an error, and
  // the set_error below then changes nothing.
  if (raise) unavailable("TexEnv", "the browser's GL has no ADD_SIGNED or DOT3 texture combiner");
  if (error) set_error(error);
  return error != GL_NO_ERROR;
}
}  // namespace

void TexEnvi(GLenum target, GLenum pname, GLint param) {
  if (refused_in_begin() || tex_env_refused(target, pname, param)) return;
  listable([=] {
    // Remembered for PopAttrib and for CopyPixels, which changes the mode for its own quad.
    if (pname == GL_TEXTURE_ENV_MODE) g->s.tex_env_mode = param;
    LOWER(TexEnvi)(target, pname, param);
  });
}

void TexEnvf(GLenum target, GLenum pname, GLfloat param) {
  if (refused_in_begin() || tex_env_refused(target, pname, param)) return;
  listable([=] {
    if (pname == GL_TEXTURE_ENV_MODE) g->s.tex_env_mode = static_cast<GLint>(param);
    LOWER(TexEnvf)(target, pname, param);
  });
}

void TexEnvfv(GLenum target, GLenum pname, const GLfloat *params) {
  if (refused_in_begin()) return;
  // check_tex_env knows only names with a single value, so the colour goes round it and the rest
  // are judged by params[0].
  if (!(target == GL_TEXTURE_ENV && pname == GL_TEXTURE_ENV_COLOR) && tex_env_refused(target, pname, params[0])) return;
  std::array<float, 4> p{};
  std::copy(params, params + (pname == GL_TEXTURE_ENV_COLOR ? 4 : 1), p.begin());
  listable([=] {
    if (pname == GL_TEXTURE_ENV_COLOR) std::copy(p.begin(), p.end(), g->s.tex_env_color);
    if (pname == GL_TEXTURE_ENV_MODE) g->s.tex_env_mode = static_cast<GLint>(p[0]);
    LOWER(TexEnvfv)(target, pname, p.data());
  });
}

// =======================================================================================
// Framebuffer, fragment and transformation state passed on (remembered for PopAttrib)

#define NBGL_PASS(name, params, args, remember) \
  void name params {                            \
    if (refused_in_begin()) return;             \
    listable([=] {                              \
      remember;                                 \
      LOWER(name) args;                         \
    });                                         \
  }

// Each NBGL_PASS function checks for Begin, then runs or records a command that updates the shadow
// state and calls the lower GL with the same arguments. The last macro argument is that update.
// (void)0 means nothing is remembered: Clear and the matrix operations have no shadow here, and
// the viewport and scissor are read back by PushAttrib.
NBGL_PASS(AlphaFunc, (GLenum func, GLclampf ref), (func, ref), (g->s.alpha_func = func, g->s.alpha_ref = ref))
NBGL_PASS(BlendFunc, (GLenum sfactor, GLenum dfactor), (sfactor, dfactor), (g->s.blend_src = sfactor, g->s.blend_dst = dfactor))
NBGL_PASS(Clear, (GLbitfield mask), (mask), (void)0)
NBGL_PASS(ClearColor, (GLclampf r, GLclampf gr, GLclampf b, GLclampf a), (r, gr, b, a),
          (g->s.clear_color[0] = r, g->s.clear_color[1] = gr, g->s.clear_color[2] = b, g->s.clear_color[3] = a))
NBGL_PASS(ClearDepth, (GLclampd depth), (depth), g->s.clear_depth = depth)
NBGL_PASS(ClearStencil, (GLint s), (s), g->s.clear_stencil = s)
NBGL_PASS(ColorMask, (GLboolean r, GLboolean gr, GLboolean b, GLboolean a), (r, gr, b, a),
          (g->s.color_mask[0] = r, g->s.color_mask[1] = gr, g->s.color_mask[2] = b, g->s.color_mask[3] = a))
NBGL_PASS(CullFace, (GLenum mode), (mode), g->s.cull_face = mode)
NBGL_PASS(FrontFace, (GLenum mode), (mode), g->s.front_face = mode)
NBGL_PASS(DepthFunc, (GLenum func), (func), g->s.depth_func = func)
NBGL_PASS(DepthMask, (GLboolean flag), (flag), g->s.depth_mask = flag)
NBGL_PASS(DepthRange, (GLclampd n, GLclampd f), (n, f), (g->s.depth_range[0] = n, g->s.depth_range[1] = f))
NBGL_PASS(LineWidth, (GLfloat width), (width), g->s.line_width = width)
NBGL_PASS(PointSize, (GLfloat size), (size), g->s.point_size = size)
NBGL_PASS(PolygonOffset, (GLfloat factor, GLfloat units), (factor, units),
          (g->s.offset_factor = factor, g->s.offset_units = units))
NBGL_PASS(Scissor, (GLint x, GLint y, GLsizei width, GLsizei height), (x, y, width, height), (void)0)
NBGL_PASS(Viewport, (GLint x, GLint y, GLsizei width, GLsizei height), (x, y, width, height), (void)0)
NBGL_PASS(StencilFunc, (GLenum func, GLint ref, GLuint mask), (func, ref, mask),
          (g->s.stencil_func = func, g->s.stencil_ref = ref, g->s.stencil_value_mask = mask))
NBGL_PASS(StencilMask, (GLuint mask), (mask), g->s.stencil_writemask = mask)
NBGL_PASS(StencilOp, (GLenum fail, GLenum zfail, GLenum zpass), (fail, zfail, zpass),
          (g->s.stencil_fail = fail, g->s.stencil_zfail = zfail, g->s.stencil_zpass = zpass))
NBGL_PASS(LoadIdentity, (), (), (void)0)
NBGL_PASS(PushMatrix, (), (), (void)0)
NBGL_PASS(PopMatrix, (), (), (void)0)
NBGL_PASS(Ortho, (GLdouble l, GLdouble r, GLdouble b, GLdouble t, GLdouble n, GLdouble f), (l, r, b, t, n, f), (void)0)
NBGL_PASS(Frustum, (GLdouble l, GLdouble r, GLdouble b, GLdouble t, GLdouble n, GLdouble f), (l, r, b, t, n, f), (void)0)
NBGL_PASS(Rotated, (GLdouble angle, GLdouble x, GLdouble y, GLdouble z), (angle, x, y, z), (void)0)
NBGL_PASS(Scaled, (GLdouble x, GLdouble y, GLdouble z), (x, y, z), (void)0)
NBGL_PASS(Scalef, (GLfloat x, GLfloat y, GLfloat z), (x, y, z), (void)0)
NBGL_PASS(Translated, (GLdouble x, GLdouble y, GLdouble z), (x, y, z), (void)0)
NBGL_PASS(Translatef, (GLfloat x, GLfloat y, GLfloat z), (x, y, z), (void)0)
NBGL_PASS(Fogf, (GLenum pname, GLfloat param), (pname, param),
          (pname == GL_FOG_DENSITY ? g->s.fog_density = param
           : pname == GL_FOG_START ? g->s.fog_start = param
           : pname == GL_FOG_END   ? g->s.fog_end = param
           : pname == GL_FOG_MODE  ? g->s.fog_mode = static_cast<GLint>(param)
                                   : 0))
NBGL_PASS(Fogi, (GLenum pname, GLint param), (pname, param),
          (pname == GL_FOG_MODE ? g->s.fog_mode = param : 0))
#undef NBGL_PASS

namespace {
template <size_t N, typename T>
std::array<T, N> copy_of(const T *p) {
  // Copies N values from the caller's pointer, so that a listed command owns them. The caller has
  // to supply at least N.
  std::array<T, N> a{};
  std::copy(p, p + N, a.begin());
  return a;
}
}  // namespace

// The browser's GL throws on a mode it does not know, which would end the page.
void MatrixMode(GLenum mode) {
  if (refused_in_begin()) return;
  if (mode != GL_MODELVIEW && mode != GL_PROJECTION && mode != GL_TEXTURE) return set_error(GL_INVALID_ENUM);
  listable([=] {
    g->s.matrix_mode = mode;
    LOWER(MatrixMode)(mode);
  });
}

void LoadMatrixd(const GLdouble *m) {
  if (refused_in_begin()) return;
  const auto a = copy_of<16>(m);
  listable([=] { LOWER(LoadMatrixd)(a.data()); });
}
void MultMatrixd(const GLdouble *m) {
  if (refused_in_begin()) return;
  const auto a = copy_of<16>(m);
  listable([=] { LOWER(MultMatrixd)(a.data()); });
}
void MultMatrixf(const GLfloat *m) {
  if (refused_in_begin()) return;
  const auto a = copy_of<16>(m);
  listable([=] { LOWER(MultMatrixf)(a.data()); });
}
void ClipPlane(GLenum plane, const GLdouble *equation) {
  if (refused_in_begin()) return;
  const auto a = copy_of<4>(equation);
  listable([=] { LOWER(ClipPlane)(plane, a.data()); });
}
void Fogfv(GLenum pname, const GLfloat *params) {
  if (refused_in_begin()) return;
  // Only the colour has four values. For the other names, reading past params[0] could leave the
  // caller's array.
  const auto a = pname == GL_FOG_COLOR ? copy_of<4>(params) : std::array<GLfloat, 4>{params[0], 0, 0, 0};
  listable([=] {
    if (pname == GL_FOG_COLOR) std::copy(a.begin(), a.end(), g->s.fog_color);
    if (pname == GL_FOG_DENSITY) g->s.fog_density = a[0];
    if (pname == GL_FOG_START) g->s.fog_start = a[0];
    if (pname == GL_FOG_END) g->s.fog_end = a[0];
    if (pname == GL_FOG_MODE) g->s.fog_mode = static_cast<GLint>(a[0]);
    LOWER(Fogfv)(pname, a.data());
  });
}

void Hint(GLenum target, GLenum mode) {
  if (refused_in_begin()) return;
  if (mode != GL_FASTEST && mode != GL_NICEST && mode != GL_DONT_CARE) return set_error(GL_INVALID_ENUM);
  listable([=] {
    // The mipmap hint is the only one passed down; the rest are kept for queries and PopAttrib.
    if (target == 0x8192 /* GENERATE_MIPMAP_HINT */)
      LOWER(Hint)(target, mode);
    else
      g->s.hints[target] = mode;
  });
}

// Finish and Flush run at once and are never recorded, even while a list is open.
void Finish() { LOWER(Finish)(); }
void Flush() { LOWER(Flush)(); }

void DrawBuffer(GLenum mode) {
  if (refused_in_begin()) return;
  if (mode != GL_BACK && mode != GL_FRONT && mode != GL_FRONT_AND_BACK && mode != GL_BACK_LEFT &&
      mode != GL_FRONT_LEFT && mode != GL_LEFT && mode != GL_NONE)
    return set_error(GL_INVALID_OPERATION);
  listable([=] { g->s.draw_buffer = mode; });
}

void ReadBuffer(GLenum mode) {
  if (refused_in_begin()) return;
  if (mode != GL_BACK && mode != GL_FRONT && mode != GL_BACK_LEFT && mode != GL_FRONT_LEFT && mode != GL_LEFT)
    return set_error(GL_INVALID_OPERATION);
  g->s.read_buffer = mode;
}

void PolygonMode(GLenum face, GLenum mode) {
  if (refused_in_begin()) return;
  if ((mode != GL_FILL && mode != GL_LINE && mode != GL_POINT) ||
      (face != GL_FRONT && face != GL_BACK && face != GL_FRONT_AND_BACK))
    return set_error(GL_INVALID_ENUM);
  listable([=] {
    // GL_FRONT_AND_BACK passes both tests and sets both sides. The lower GL is not told, as
    // draw_vertices applies the modes itself.
    if (face != GL_BACK) g->s.polygon_mode[0] = mode;
    if (face != GL_FRONT) g->s.polygon_mode[1] = mode;
  });
}

GLint RenderMode(GLenum mode) {
  if (refused_in_begin()) return 0;
  if (mode == GL_SELECT || mode == GL_FEEDBACK) {
    // The handler may raise here. If it returns, the layer stays in GL_RENDER and the result is 0.
    unavailable("RenderMode", "WebGL has no selection or feedback mode");
    return 0;
  }
  if (mode != GL_RENDER) set_error(GL_INVALID_ENUM);
  return 0;
}

// =======================================================================================
// What a browser cannot do

namespace {
// Takes any arguments and does nothing, so that the functions generated below use their
// parameters.
template <typename... T>
void unused(const T &...) {}
}  // namespace

// Pastes the row's support word onto the macro name, so each kind of row picks its own expansion.
// Rows marked native or ours expand to nothing, because those functions are defined above; only
// raises rows produce code.
#define NBGL_ROW(result, name, params, args, support, note) NBGL_ROW_##support(result, name, params, args)
#define NBGL_ROW_native(result, name, params, args)
#define NBGL_ROW_ours(result, name, params, args)
// result() gives the zero value of the return type and is valid for void as well. It is reached
// only when no handler is installed or the handler returns.
#define NBGL_ROW_raises(result, name, params, args) \
  result name params {                              \
    unused args;                                    \
    unavailable(#name);                             \
    return result();                                \
  }
#include "gl_functions.def"
#undef NBGL_ROW
#undef NBGL_ROW_native
#undef NBGL_ROW_ours
#undef NBGL_ROW_raises

}  // namespace nbgl
