// Display lists kept by the layer: each list is the sequence of recorded commands, replayed in
// order. No OpenGL calls; the commands are whatever the caller records.
#pragma once

#include <GL/gl.h>

#include <functional>
#include <map>
#include <memory>
#include <vector>

namespace nbgl {

class DisplayLists {
 public:
  using Command = std::function<void()>;
  static constexpr int kMaxNesting = 64;  // GL_MAX_LIST_NESTING
  // Lists one outermost call may run in all. A list that calls itself twice would otherwise run
  // 2^64 times within the nesting limit, and the page would never get its turn again.
  static constexpr long kMaxRunsPerCall = 1 << 16;

  // Each returns GL_NO_ERROR or the error OpenGL reports for the call.
  GLenum new_list(GLuint name, GLenum mode);
  GLenum end_list();
  // The first of `range` consecutive unused names, reserved as empty lists; 0 when none.
  GLuint gen_lists(GLsizei range, GLenum *error);
  GLenum delete_lists(GLuint first, GLsizei range);
  bool is_list(GLuint name) const { return lists_.count(name) != 0; }

  bool compiling() const { return compiling_; }
  bool executes_while_compiling() const { return mode_ == GL_COMPILE_AND_EXECUTE; }
  GLuint compiling_name() const { return compiling_ ? name_ : 0; }
  GLenum compiling_mode() const { return compiling_ ? mode_ : 0; }
  void record(Command command) { pending_.push_back(std::move(command)); }

  // Runs a list; a missing one does nothing, calls nested deeper than kMaxNesting are skipped,
  // and so are those past kMaxRunsPerCall lists run for the outermost call.
  void call(GLuint name);
  int depth() const { return depth_; }

 private:
  std::map<GLuint, std::shared_ptr<const std::vector<Command>>> lists_;
  std::vector<Command> pending_;
  bool compiling_ = false;
  GLuint name_ = 0;
  GLenum mode_ = 0;
  int depth_ = 0;
  long runs_ = 0;  // lists run since the outermost call began
};

}  // namespace nbgl
