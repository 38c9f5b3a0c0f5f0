// The GL size rules against what OpenGL really touches. Mesa renders offscreen (OSMesa, no
// display); every buffer handed to it is exactly as large as the rule says and ends at an
// inaccessible page, so a read or write past the computed size faults at once, wherever in
// Mesa it happens. Bytes in front of the buffer carry a pattern that must survive.
//
// Covered: pixel transfers (ReadPixels, TexImage2D, TexSubImage2D, GetTexImage) under the tight
// rows the binding sets and, for read-backs, under any other store state the size function
// models; client arrays read by DrawArrays and DrawElements; evaluator control points of Map1d
// and Map2d.
#include <GL/gl.h>
#include <GL/osmesa.h>
#include <fuzzer/FuzzedDataProvider.h>
#include <sys/mman.h>
#include <unistd.h>

#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "gl_bounds.h"
#include "gl_pixel_size.h"

namespace {

constexpr int kScreen = 64;

// NIMBREL_FUZZ_TRACE=1 prints each call before it is made, to tell what a crash input does.
bool tracing() {
  static const bool on = std::getenv("NIMBREL_FUZZ_TRACE") != nullptr;
  return on;
}
#define TRACE(...) (tracing() ? std::fprintf(stderr, __VA_ARGS__) : 0)
constexpr unsigned char kPattern = 0xA5;

// `bytes` bytes that end where an inaccessible page begins.
class FencedBuffer {
 public:
  explicit FencedBuffer(std::size_t bytes) : bytes_(bytes) {
    const std::size_t page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    const std::size_t data_pages = (bytes + page - 1) / page + 1;  // one page of lead-in at least
    length_ = (data_pages + 1) * page;
    void *map = mmap(nullptr, length_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (map == MAP_FAILED) std::abort();
    base_ = static_cast<unsigned char *>(map);
    unsigned char *fence = base_ + data_pages * page;
    if (mprotect(fence, page, PROT_NONE) != 0) std::abort();
    data_ = fence - bytes;
    std::memset(base_, kPattern, static_cast<std::size_t>(data_ - base_));
  }
  ~FencedBuffer() { munmap(base_, length_); }
  FencedBuffer(const FencedBuffer &) = delete;
  FencedBuffer &operator=(const FencedBuffer &) = delete;

  unsigned char *data() { return data_; }
  void fill(FuzzedDataProvider &input) {
    for (std::size_t i = 0; i < bytes_; ++i) data_[i] = input.ConsumeIntegral<unsigned char>();
  }
  // Nothing was written in front of the buffer.
  void check_lead_in() const {
    for (const unsigned char *p = base_; p < data_; ++p)
      if (*p != kPattern) std::abort();
  }

 private:
  std::size_t bytes_;
  std::size_t length_ = 0;
  unsigned char *base_ = nullptr;
  unsigned char *data_ = nullptr;
};

void start_offscreen_gl() {
  // Rendering on the calling thread: a fault then shows the fuzzer's own stack.
  setenv("LP_NUM_THREADS", "0", 0);
  static std::vector<unsigned char> colour(kScreen * kScreen * 4);
  OSMesaContext context = OSMesaCreateContextExt(OSMESA_RGBA, 24, 8, 0, nullptr);
  if (!context || !OSMesaMakeCurrent(context, colour.data(), GL_UNSIGNED_BYTE, kScreen, kScreen))
    std::abort();
}

const GLenum kFormats[] = {1, 2, 3, 4, GL_COLOR_INDEX, GL_STENCIL_INDEX, GL_DEPTH_COMPONENT,
                           GL_RED, GL_GREEN, GL_BLUE, GL_ALPHA, GL_RGB, GL_RGBA, GL_LUMINANCE,
                           GL_LUMINANCE_ALPHA, 0x80E1 /* BGRA */, 0x8D94 /* RED_INTEGER */};
const GLenum kTypes[] = {GL_BYTE, GL_UNSIGNED_BYTE, GL_SHORT, GL_UNSIGNED_SHORT, GL_INT,
                         GL_UNSIGNED_INT, GL_FLOAT, GL_BITMAP, GL_DOUBLE,
                         0x8035 /* UNSIGNED_INT_8_8_8_8 */, 0x140B /* HALF_FLOAT */};
const GLenum kInternalFormats[] = {1, 2, 3, 4, GL_RGBA8, GL_RGB8, GL_LUMINANCE, GL_ALPHA,
                                   GL_LUMINANCE_ALPHA, GL_INTENSITY, GL_DEPTH_COMPONENT,
                                   GL_RGBA16, 0x8814 /* RGBA32F */};

// The store state of one direction; `tight` is what the binding sets around every transfer.
GLPixelStore choose_store(FuzzedDataProvider &input, bool tight) {
  GLPixelStore store;
  if (tight) {
    store.alignment = 1;
    return store;
  }
  const int alignments[] = {1, 2, 4, 8};
  store.alignment = input.PickValueInArray(alignments);
  store.row_length = input.ConsumeIntegralInRange(0, 80);
  store.skip_rows = input.ConsumeIntegralInRange(0, 16);
  store.skip_pixels = input.ConsumeIntegralInRange(0, 16);
  return store;
}

void apply_store(bool pack, const GLPixelStore &store, bool swap, bool lsb_first) {
  glPixelStorei(pack ? GL_PACK_ALIGNMENT : GL_UNPACK_ALIGNMENT, store.alignment);
  glPixelStorei(pack ? GL_PACK_ROW_LENGTH : GL_UNPACK_ROW_LENGTH, store.row_length);
  glPixelStorei(pack ? GL_PACK_SKIP_ROWS : GL_UNPACK_SKIP_ROWS, store.skip_rows);
  glPixelStorei(pack ? GL_PACK_SKIP_PIXELS : GL_UNPACK_SKIP_PIXELS, store.skip_pixels);
  // These change the bytes, not where they go.
  glPixelStorei(pack ? GL_PACK_SWAP_BYTES : GL_UNPACK_SWAP_BYTES, swap);
  glPixelStorei(pack ? GL_PACK_LSB_FIRST : GL_UNPACK_LSB_FIRST, lsb_first);
}

struct Transfer {
  GLenum format, type;
  GLsizei width, height;
  long bytes;  // -1: the rule refuses the combination, and the binding makes no call
};

Transfer choose_transfer(FuzzedDataProvider &input, const GLPixelStore &store, int max_side) {
  Transfer t;
  t.format = input.PickValueInArray(kFormats);
  t.type = input.PickValueInArray(kTypes);
  t.width = input.ConsumeIntegralInRange(0, max_side);
  t.height = input.ConsumeIntegralInRange(0, max_side);
  t.bytes = gl_pixel_data_size(t.width, t.height, t.format, t.type, store);
  if (t.bytes >= 0 && (glformat_size(t.format) < 0 || gltype_size(t.type) < 0)) std::abort();
  return t;
}

void pixel_transfer(FuzzedDataProvider &input) {
  const int operation = input.ConsumeIntegralInRange(0, 3);
  const bool pack = operation == 0 || operation == 3;
  // Uploads always get tight rows, as the binding sets them. Mesa 22 reads past buffers of its
  // own when rows are uploaded with skips or a row length together with swapped bytes or as
  // colour indices: the binding must keep that state away from every upload.
  const bool tight = !pack || input.ConsumeBool();
  const GLPixelStore store = choose_store(input, tight);
  apply_store(pack, store, input.ConsumeBool(), input.ConsumeBool());
  const Transfer t = choose_transfer(input, store, kScreen + 8);
  const GLint x = input.ConsumeIntegralInRange(-8, kScreen), y = input.ConsumeIntegralInRange(-8, kScreen);
  GLuint texture = 0;
  glGenTextures(1, &texture);
  glBindTexture(GL_TEXTURE_2D, texture);

  if (operation == 3) {
    // GetTexImage: the size comes from the level OpenGL holds.
    const GLsizei w = input.ConsumeIntegralInRange(0, 40), h = input.ConsumeIntegralInRange(0, 40);
    glTexImage2D(GL_TEXTURE_2D, 0, input.PickValueInArray(kInternalFormats), w, h, 0, GL_RGBA,
                 GL_UNSIGNED_BYTE, nullptr);
    GLint width = 0, height = 0;
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &width);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &height);
    const long bytes = gl_get_tex_image_supported(t.format, t.type)
                           ? gl_pixel_data_size(width, height, t.format, t.type, store)
                           : -1;
    TRACE("GetTexImage %s store align %d row %d skip %d/%d: %dx%d format 0x%x type 0x%x, %ld bytes\n",
          tight ? "tight" : "loose", store.alignment, store.row_length, store.skip_rows,
          store.skip_pixels, width, height, t.format, t.type, bytes);
    if (bytes >= 0) {
      FencedBuffer buffer(static_cast<std::size_t>(bytes));
      glGetTexImage(GL_TEXTURE_2D, 0, t.format, t.type, buffer.data());
      buffer.check_lead_in();
    }
  } else if (t.bytes >= 0 && (operation != 0 || gl_read_pixels_supported(t.format, t.type))) {
    FencedBuffer buffer(static_cast<std::size_t>(t.bytes));
    TRACE("op %d %s store align %d row %d skip %d/%d: %dx%d at %d,%d format 0x%x type 0x%x, %ld bytes\n",
          operation, tight ? "tight" : "loose", store.alignment, store.row_length,
          store.skip_rows, store.skip_pixels, t.width, t.height, x, y, t.format, t.type, t.bytes);
    if (operation == 0) {
      glReadPixels(x, y, t.width, t.height, t.format, t.type, buffer.data());
    } else if (operation == 1) {
      buffer.fill(input);
      glTexImage2D(GL_TEXTURE_2D, 0, input.PickValueInArray(kInternalFormats), t.width, t.height,
                   0, t.format, t.type, buffer.data());
    } else {
      buffer.fill(input);
      glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 64, 64, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
      glTexSubImage2D(GL_TEXTURE_2D, 0, x, y, t.width, t.height, t.format, t.type, buffer.data());
    }
    buffer.check_lead_in();
  }
  glDeleteTextures(1, &texture);
  apply_store(pack, GLPixelStore(), false, false);
}

struct ArraySetup {
  GLint size;
  GLenum type;
  GLsizei stride;
  int64_t element;
};

ArraySetup choose_array(FuzzedDataProvider &input, bool colour) {
  const GLenum types[] = {GL_BYTE, GL_UNSIGNED_BYTE, GL_SHORT, GL_UNSIGNED_SHORT, GL_INT,
                          GL_UNSIGNED_INT, GL_FLOAT, GL_DOUBLE, 0x140B /* HALF_FLOAT */,
                          0x8368 /* UNSIGNED_INT_2_10_10_10_REV */};
  ArraySetup a;
  const GLint colour_sizes[] = {3, 4, GL_BGRA};
  a.size = colour ? input.PickValueInArray(colour_sizes) : input.ConsumeIntegralInRange(2, 4);
  a.type = input.PickValueInArray(types);
  a.stride = input.ConsumeIntegralInRange(0, 40);
  a.element = gl_bounds::array_element_bytes(a.size, a.type);
  return a;
}

// What the binding checks before a draw: the array as OpenGL holds it (a refused pointer call
// leaves the previous one in place) must lie inside the buffer given for it.
bool array_inside(GLenum pointer_name, GLenum size_name, GLenum type_name, GLenum stride_name,
                  const unsigned char *buffer, std::size_t length, int64_t last) {
  GLvoid *pointer = nullptr;
  GLint size = 0, type = 0, stride = 0;
  glGetPointerv(pointer_name, &pointer);
  glGetIntegerv(size_name, &size);
  glGetIntegerv(type_name, &type);
  glGetIntegerv(stride_name, &stride);
  if (pointer != buffer) return false;
  const int64_t needed = gl_bounds::array_bytes_for(
      gl_bounds::array_element_bytes(size, static_cast<GLenum>(type)), stride, last);
  return needed >= 0 && gl_bounds::range_inside(0, needed, static_cast<int64_t>(length));
}

void client_arrays(FuzzedDataProvider &input) {
  const ArraySetup vertex = choose_array(input, false);
  const bool with_colour = input.ConsumeBool();
  const ArraySetup colour = choose_array(input, true);
  const bool elements = input.ConsumeBool();
  const GLenum modes[] = {GL_POINTS, GL_LINES, GL_TRIANGLES, GL_TRIANGLE_STRIP, GL_QUADS,
                          GL_POLYGON};
  const GLenum mode = input.PickValueInArray(modes);

  int64_t last = 0;
  GLint first = 0;
  GLsizei count = input.ConsumeIntegralInRange(1, 64);
  std::vector<unsigned char> index_bytes;
  GLenum index_type = GL_UNSIGNED_BYTE;
  if (elements) {
    const GLenum index_types[] = {GL_UNSIGNED_BYTE, GL_UNSIGNED_SHORT, GL_UNSIGNED_INT};
    index_type = input.PickValueInArray(index_types);
    const int width = gl_bounds::index_type_bytes(index_type);
    for (int i = 0; i < count; ++i) {
      const uint32_t index = input.ConsumeIntegralInRange<uint32_t>(0, 300);
      index_bytes.insert(index_bytes.end(), reinterpret_cast<const unsigned char *>(&index),
                         reinterpret_cast<const unsigned char *>(&index) + width);
    }
    last = gl_bounds::largest_index(index_bytes.data(), count, index_type);
  } else {
    first = input.ConsumeIntegralInRange(0, 200);
    last = static_cast<int64_t>(first) + count - 1;
  }

  const int64_t vertex_bytes = gl_bounds::array_bytes_for(vertex.element, vertex.stride, last);
  const int64_t colour_bytes = gl_bounds::array_bytes_for(colour.element, colour.stride, last);
  if (vertex.element < 0 || vertex_bytes < 0 || (with_colour && colour_bytes < 0)) return;
  FencedBuffer vertices(static_cast<std::size_t>(vertex_bytes));
  vertices.fill(input);
  FencedBuffer colours(with_colour ? static_cast<std::size_t>(colour_bytes) : 0);
  colours.fill(input);
  glVertexPointer(vertex.size, vertex.type, vertex.stride, vertices.data());
  if (with_colour) glColorPointer(colour.size, colour.type, colour.stride, colours.data());
  if (!array_inside(GL_VERTEX_ARRAY_POINTER, GL_VERTEX_ARRAY_SIZE, GL_VERTEX_ARRAY_TYPE,
                    GL_VERTEX_ARRAY_STRIDE, vertices.data(), vertex_bytes, last) ||
      (with_colour &&
       !array_inside(GL_COLOR_ARRAY_POINTER, GL_COLOR_ARRAY_SIZE, GL_COLOR_ARRAY_TYPE,
                     GL_COLOR_ARRAY_STRIDE, colours.data(), colour_bytes, last)))
    return;
  glEnableClientState(GL_VERTEX_ARRAY);
  if (with_colour) glEnableClientState(GL_COLOR_ARRAY);
  TRACE("%s mode 0x%x first %d count %d last %lld: vertex %d 0x%x stride %d (%lld bytes)",
        elements ? "DrawElements" : "DrawArrays", mode, first, count,
        static_cast<long long>(last), vertex.size, vertex.type, vertex.stride,
        static_cast<long long>(vertex_bytes));
  if (with_colour)
    TRACE(", colour %d 0x%x stride %d (%lld bytes)", colour.size, colour.type, colour.stride,
          static_cast<long long>(colour_bytes));
  TRACE("\n");
  if (elements) {
    FencedBuffer indices(index_bytes.size());
    std::memcpy(indices.data(), index_bytes.data(), index_bytes.size());
    glDrawElements(mode, count, index_type, indices.data());
  } else {
    glDrawArrays(mode, first, count);
  }
  glFinish();
  glDisableClientState(GL_VERTEX_ARRAY);
  glDisableClientState(GL_COLOR_ARRAY);
}

void evaluators(FuzzedDataProvider &input) {
  const GLenum map1[] = {GL_MAP1_VERTEX_3, GL_MAP1_VERTEX_4, GL_MAP1_INDEX, GL_MAP1_COLOR_4,
                         GL_MAP1_NORMAL, GL_MAP1_TEXTURE_COORD_1, GL_MAP1_TEXTURE_COORD_2,
                         GL_MAP1_TEXTURE_COORD_3, GL_MAP1_TEXTURE_COORD_4, 0x8D90 /* unknown */};
  const GLenum map2[] = {GL_MAP2_VERTEX_3, GL_MAP2_VERTEX_4, GL_MAP2_INDEX, GL_MAP2_COLOR_4,
                         GL_MAP2_NORMAL, GL_MAP2_TEXTURE_COORD_1, GL_MAP2_TEXTURE_COORD_2,
                         GL_MAP2_TEXTURE_COORD_3, GL_MAP2_TEXTURE_COORD_4, 0x8D91 /* unknown */};
  const bool two = input.ConsumeBool();
  const GLint ustride = input.ConsumeIntegralInRange(-2, 40), uorder = input.ConsumeIntegralInRange(-1, 34);
  const GLint vstride = input.ConsumeIntegralInRange(-2, 200), vorder = input.ConsumeIntegralInRange(-1, 34);
  const GLenum target = two ? input.PickValueInArray(map2) : input.PickValueInArray(map1);
  const int64_t needed = two ? gl_bounds::map2_points_needed(target, ustride, uorder, vstride, vorder)
                             : gl_bounds::map1_points_needed(target, ustride, uorder);
  // The binding refuses negative sizes before OpenGL sees the call.
  if (needed < 0) return;
  TRACE("Map%dd target 0x%x ustride %d uorder %d vstride %d vorder %d: %lld points\n",
        two ? 2 : 1, target, ustride, uorder, vstride, vorder, static_cast<long long>(needed));
  FencedBuffer points(static_cast<std::size_t>(needed) * sizeof(GLdouble));
  if (two)
    glMap2d(target, 0.0, 1.0, ustride, uorder, 0.0, 1.0, vstride, vorder,
            reinterpret_cast<const GLdouble *>(points.data()));
  else
    glMap1d(target, 0.0, 1.0, ustride, uorder, reinterpret_cast<const GLdouble *>(points.data()));
}

// The rules alone over the whole range of their arguments: no overflow (the sanitizer stops
// on one), sizes that agree with the plain product where rows are tight, and growth with the
// image.
void arithmetic(FuzzedDataProvider &input) {
  const long width = input.ConsumeIntegral<int32_t>(), height = input.ConsumeIntegral<int32_t>();
  const GLenum format = input.ConsumeBool() ? input.PickValueInArray(kFormats)
                                            : input.ConsumeIntegral<uint32_t>();
  const GLenum type = input.ConsumeBool() ? input.PickValueInArray(kTypes)
                                          : input.ConsumeIntegral<uint32_t>();
  GLPixelStore store;
  store.alignment = input.ConsumeIntegral<int32_t>();
  store.row_length = input.ConsumeIntegral<int32_t>();
  store.skip_rows = input.ConsumeIntegral<int32_t>();
  store.skip_pixels = input.ConsumeIntegral<int32_t>();
  const long bytes = gl_pixel_data_size(width, height, format, type, store);
  if (bytes < -1 || bytes > INT32_MAX) std::abort();
  if (bytes > 0 && height < INT32_MAX) {
    const long taller = gl_pixel_data_size(width, height + 1, format, type, store);
    if (taller != -1 && taller < bytes) std::abort();
  }
  GLPixelStore tight;
  tight.alignment = 1;
  const long tight_bytes = gl_pixel_data_size(width, height, format, type, tight);
  if (tight_bytes >= 0 && type != GL_BITMAP &&
      tight_bytes != width * height * glformat_size(format) * (gltype_size(type) / 8))
    std::abort();

  const int size = input.ConsumeIntegral<int32_t>(), stride = input.ConsumeIntegral<int32_t>();
  const int64_t element = gl_bounds::array_element_bytes(size, input.ConsumeIntegral<uint32_t>());
  const int64_t last = input.ConsumeIntegralInRange<int64_t>(0, UINT32_MAX);
  const int64_t needed = gl_bounds::array_bytes_for(element, stride, last);
  if (element >= 0 && stride >= 0 && needed < element) std::abort();
  gl_bounds::range_inside(input.ConsumeIntegral<int64_t>(), needed, input.ConsumeIntegral<int64_t>());
  const GLenum target = input.ConsumeIntegral<uint32_t>();
  gl_bounds::map1_points_needed(target, stride, size);
  gl_bounds::map2_points_needed(target, stride, size, input.ConsumeIntegral<int32_t>(),
                                input.ConsumeIntegral<int32_t>());
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
  start_offscreen_gl();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  FuzzedDataProvider input(data, size);
  // NIMBREL_FUZZ_ONLY=0, 1, 2 or 3 keeps to pixel transfers, client arrays, evaluators or the
  // arithmetic alone.
  static const char *only = std::getenv("NIMBREL_FUZZ_ONLY");
  const int kind = input.ConsumeIntegralInRange(0, 3);
  if (only && kind != std::atoi(only)) return 0;
  switch (kind) {
    case 0: pixel_transfer(input); break;
    case 1: client_arrays(input); break;
    case 2: evaluators(input); break;
    default: arithmetic(input); break;
  }
  while (glGetError() != GL_NO_ERROR) {
  }
  return 0;
}
