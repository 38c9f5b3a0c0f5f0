#include "display_lists.h"

#include <cstdint>

namespace nbgl {

GLenum DisplayLists::new_list(GLuint name, GLenum mode) {
  if (name == 0) return GL_INVALID_VALUE;
  if (mode != GL_COMPILE && mode != GL_COMPILE_AND_EXECUTE) return GL_INVALID_ENUM;
  if (compiling_) return GL_INVALID_OPERATION;
  compiling_ = true;
  name_ = name;
  mode_ = mode;
  pending_.clear();
  return GL_NO_ERROR;
}

GLenum DisplayLists::end_list() {
  if (!compiling_) return GL_INVALID_OPERATION;
  // The old contents stay callable until here: a list may call its own previous version.
  lists_[name_] = std::make_shared<const std::vector<Command>>(std::move(pending_));
  pending_.clear();
  compiling_ = false;
  name_ = 0;
  mode_ = 0;
  return GL_NO_ERROR;
}

GLuint DisplayLists::gen_lists(GLsizei range, GLenum *error) {
  *error = GL_NO_ERROR;
  if (range < 0) {
    *error = GL_INVALID_VALUE;
    return 0;
  }
  if (range == 0) return 0;
  GLuint first = 1;
  for (const auto &entry : lists_) {
    if (entry.first >= first && entry.first - first >= static_cast<GLuint>(range)) break;
    if (entry.first >= first) first = entry.first + 1;
  }
  if (first == 0 || first - 1 > UINT32_MAX - static_cast<GLuint>(range)) return 0;
  for (GLuint i = 0; i < static_cast<GLuint>(range); ++i)
    lists_[first + i] = std::make_shared<const std::vector<Command>>();
  return first;
}

GLenum DisplayLists::delete_lists(GLuint first, GLsizei range) {
  if (range < 0) return GL_INVALID_VALUE;
  // Only the lists that exist in the range, however wide it is; names stop at the last one.
  const uint64_t end = static_cast<uint64_t>(first) + static_cast<uint64_t>(range);
  for (auto it = lists_.lower_bound(first); it != lists_.end() && it->first < end;) it = lists_.erase(it);
  return GL_NO_ERROR;
}

void DisplayLists::call(GLuint name) {
  if (depth_ >= kMaxNesting) return;
  if (depth_ == 0) runs_ = 0;
  auto found = lists_.find(name);
  if (found == lists_.end() || runs_ >= kMaxRunsPerCall) return;
  ++runs_;
  // A command may delete or redefine this very list: hold on to what runs.
  const std::shared_ptr<const std::vector<Command>> commands = found->second;
  ++depth_;
  for (const Command &command : *commands) command();
  --depth_;
}

}  // namespace nbgl
