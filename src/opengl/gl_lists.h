// Which display lists call which, as far as the binding must know to keep glEndList safe.
//
// When a list being compiled may have to be replayed vertex by vertex (Mesa decides that from
// what the list holds, for example an EvalCoord between Begin and End, or a colour first given
// inside a primitive), Mesa's glEndList walks every list it calls, recursively, with no check:
// a list that does not exist crashes it, a cycle of calls recurses until the stack ends, and a
// deep or wide tree takes as long as it has paths. The binding cannot tell beforehand whether
// the walk will happen, so a list being compiled may only call lists whose whole call tree
// exists, does not lead back to the list itself and stays within the limits below; and while
// it compiles, no list that tree reaches may be deleted. No cycle of calls can then arise, so
// neither the walk nor running a list (which OpenGL nests 64 deep, a cycle that branches
// taking 2^64 steps) goes on for ever.
//
// Plain C++, free of the interpreter and of OpenGL: whether a list exists is asked through the
// function the caller passes (glIsList in the engine).
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace gl_lists {

using ListName = uint32_t;
using Exists = std::function<bool(ListName)>;

// Far beyond what OpenGL executes (it stops nesting at 64 levels), far below what would
// exhaust the stack or take noticeable time at glEndList.
constexpr int kMaxDepth = 1024;
constexpr int64_t kMaxCalls = int64_t{1} << 20;

enum class Problem { none, missing, cycle, too_deep, too_many_calls };

struct Finding {
  Problem problem = Problem::none;
  ListName list = 0;  // the missing list, or the list where the cycle closes
};

class CallGraph {
 public:
  // A list began compiling; it records the calls compiled into it until finish().
  void start(ListName list);
  // The compiled list replaced whatever list had its name.
  void finish();
  bool compiling() const { return compiling_; }

  // Whether the list being compiled may call `target`, given the calls it already holds; if
  // so, the call is recorded. Outside compilation every call is fine and nothing is recorded.
  Finding add_call(ListName target, const Exists &exists);

  // The first of `range` names from `first` that the list being compiled reaches, if any.
  std::optional<ListName> reached_while_compiling(ListName first, int64_t range) const;

  // Names deleted, or handed out anew as empty lists: they call nothing.
  void forget(ListName first, int64_t range);

  // Mesa runs a list's vertices as one draw, of several kinds when its primitives end up in
  // different modes, and that draw crashes in selection and feedback mode (its loop over the
  // kinds overwrites the index buffer it reads). Mesa rewrites some modes one primitive at a
  // time: a triangle strip or fan of three vertices becomes triangles except in the list's first
  // primitive, and only the last of several line loops becomes a line strip. So a list is one
  // of several kinds once it holds two primitives of different modes, or two of those modes.
  // `mode` is OpenGL's number for the primitive just compiled into the list.
  void note_primitive(uint32_t mode);
  // The list being compiled draws primitives of several kinds (GLU's quadrics and NURBS do).
  void note_mixed_primitives();
  // Whether running `target` may run such a list. Asked without OpenGL, which cannot tell
  // between Begin and End (where lists run too) whether a list exists: a deleted list counts
  // as it was until its name is handed out or compiled anew.
  bool reaches_mixed_primitives(ListName target) const;

 private:
  struct Walk;
  bool compiling_ = false;
  ListName compiling_list_ = 0;
  std::vector<ListName> pending_calls_;
  int64_t pending_call_count_ = 0;  // calls the walk at glEndList will make
  bool pending_mixed_ = false;
  std::optional<uint32_t> pending_first_mode_;
  std::unordered_map<ListName, std::vector<ListName>> calls_;
  std::unordered_set<ListName> mixed_;
};

}  // namespace gl_lists
