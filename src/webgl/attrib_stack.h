// A bounded stack of saved state, as PushAttrib and PushClientAttrib keep it.
#pragma once

#include <GL/gl.h>

#include <vector>

namespace nbgl {

template <typename Saved>
class AttribStack {
 public:
  static constexpr int kMaxDepth = 16;  // GL_MAX_ATTRIB_STACK_DEPTH, GL_MAX_CLIENT_ATTRIB_STACK_DEPTH

  // GL_STACK_OVERFLOW when full, the state unsaved.
  GLenum push(GLbitfield mask, const Saved &saved) {
    if (static_cast<int>(entries_.size()) >= kMaxDepth) return GL_STACK_OVERFLOW;
    entries_.push_back({mask, saved});
    return GL_NO_ERROR;
  }
  // GL_STACK_UNDERFLOW when empty.
  GLenum pop(GLbitfield *mask, Saved *saved) {
    if (entries_.empty()) return GL_STACK_UNDERFLOW;
    *mask = entries_.back().mask;
    *saved = entries_.back().saved;
    entries_.pop_back();
    return GL_NO_ERROR;
  }
  int depth() const { return static_cast<int>(entries_.size()); }

 private:
  struct Entry {
    GLbitfield mask;
    Saved saved;
  };
  std::vector<Entry> entries_;
};

}  // namespace nbgl
