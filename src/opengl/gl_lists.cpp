/*
 * Records which display lists call which others, and refuses a call that would make a cycle, reach
 * a missing list, or nest or repeat too much. Between start and finish, calls and primitives
 * collect in pending fields; finish then moves them into the tables of installed lists. Until then
 * the tables describe the list's previous content. add_call measures everything below its target
 * with Walk before it records the call, while the other queries follow the same tables with a
 * plain search.
 */
#include "gl_lists.h"

#include <algorithm>
#include <unordered_set>

namespace gl_lists {

namespace {

bool in_range(ListName name, ListName first, int64_t range) {
  // Comparing the distance from first avoids computing first + range, which could overflow. The
  // first test keeps the subtraction from going below zero.
  return name >= first && static_cast<int64_t>(name - first) < range;
}

// GL_LINE_LOOP, GL_TRIANGLE_STRIP and GL_TRIANGLE_FAN: the modes Mesa rewrites for some
// primitives of a list and not for others.
bool mode_rewritten_per_primitive(uint32_t mode) {
  return mode == 0x0002 || mode == 0x0005 || mode == 0x0006;
}

}  // namespace

void CallGraph::start(ListName list) {
  compiling_ = true;
  compiling_list_ = list;
  pending_calls_.clear();
  pending_call_count_ = 0;
  pending_mixed_ = false;
  pending_first_mode_.reset();
}

void CallGraph::finish() {
  if (!compiling_) return;
  // A list compiled again without calls must lose its old entry, or later walks would follow calls
  // it no longer makes.
  if (pending_calls_.empty())
    calls_.erase(compiling_list_);
  else
    calls_[compiling_list_] = std::move(pending_calls_);
  if (pending_mixed_)
    mixed_.insert(compiling_list_);
  else
    mixed_.erase(compiling_list_);
  // A moved-from vector has unspecified content, so it is cleared explicitly.
  pending_calls_.clear();
  pending_call_count_ = 0;
  pending_mixed_ = false;
  pending_first_mode_.reset();
  compiling_ = false;
}

void CallGraph::note_primitive(uint32_t mode) {
  if (!compiling_) return;
  if (!pending_first_mode_) {
    pending_first_mode_ = mode;
    return;
  }
  // Two primitives of mode 0x0004 leave the list unmixed, but two of mode 0x0005 mark it, as does
  // any change of mode. A single primitive never gets this far.
  if (mode != *pending_first_mode_ || mode_rewritten_per_primitive(mode)) pending_mixed_ = true;
}

void CallGraph::note_mixed_primitives() {
  if (compiling_) pending_mixed_ = true;
}

bool CallGraph::reaches_mixed_primitives(ListName target) const {
  std::unordered_set<ListName> seen;
  std::vector<ListName> todo{target};
  while (!todo.empty()) {
    const ListName list = todo.back();
    todo.pop_back();
    // Lists already seen are skipped, so shared lists are searched once and the loop ends even if
    // the calls form a ring.
    if (!seen.insert(list).second) continue;
    if (mixed_.count(list)) return true;
    if (auto found = calls_.find(list); found != calls_.end())
      todo.insert(todo.end(), found->second.begin(), found->second.end());
  }
  return false;
}

// Depth-first over the lists below a target, as the walk at glEndList goes, with what each
// subtree costs remembered so that a shared list is measured once.
struct CallGraph::Walk {
  struct Measure {
    int depth;      // levels of lists, the list itself included
    int64_t calls;  // calls the walk makes below the list, capped just above kMaxCalls
  };
  const CallGraph &graph;
  const Exists &exists;
  std::unordered_map<ListName, Measure> measured;

  const std::vector<ListName> *callees(ListName list) const {
    auto found = graph.calls_.find(list);
    return found == graph.calls_.end() ? nullptr : &found->second;
  }

  Finding measure(ListName root, Measure *out) {
    struct Frame {
      ListName list;
      size_t next;
      Measure sum;
    };
    std::vector<Frame> stack;
    std::unordered_set<ListName> on_stack;
    auto enter = [&](ListName list) -> Finding {
      if (on_stack.count(list)) return {Problem::cycle, list};
      if (!exists(list)) return {Problem::missing, list};
      // Once installed, the list being compiled would call itself through this one.
      if (list == graph.compiling_list_) return {Problem::cycle, list};
      // The stack holds the lists above this one, so exactly kMaxDepth levels fit and the next is
      // refused.
      if (static_cast<int>(stack.size()) >= kMaxDepth) return {Problem::too_deep, list};
      stack.push_back({list, 0, {1, 0}});
      on_stack.insert(list);
      return {};
    };
    if (auto found = measured.find(root); found != measured.end()) {
      *out = found->second;
      return {};
    }
    if (Finding f = enter(root); f.problem != Problem::none) return f;
    while (true) {
      // Fetched anew on each round, because enter pushes onto the stack and may move its frames.
      Frame &frame = stack.back();
      const std::vector<ListName> *below = callees(frame.list);
      if (below && frame.next < below->size()) {
        // Advanced before descending, so that this frame resumes with its next callee.
        const ListName callee = (*below)[frame.next++];
        if (auto found = measured.find(callee); found != measured.end()) {
          frame.sum.depth = std::max(frame.sum.depth, found->second.depth + 1);
          // If A calls B twice and B calls C once, each call of B adds 1 + 1, so A costs 4 calls
          // at depth 3. The cap keeps sums of repeated sharing from overflowing while still
          // showing that the limit is passed.
          frame.sum.calls = std::min(kMaxCalls + 1, frame.sum.calls + 1 + found->second.calls);
          continue;
        }
        if (Finding f = enter(callee); f.problem != Problem::none) return f;
        continue;
      }
      // Copied because pop_back destroys the frame that the reference names.
      const Frame done = frame;
      stack.pop_back();
      on_stack.erase(done.list);
      measured[done.list] = done.sum;
      if (stack.empty()) {
        *out = done.sum;
        return {};
      }
      // A callee that had to be walked is added to its caller here, by the same sums as a
      // remembered one.
      Measure &parent = stack.back().sum;
      parent.depth = std::max(parent.depth, done.sum.depth + 1);
      parent.calls = std::min(kMaxCalls + 1, parent.calls + 1 + done.sum.calls);
    }
  }
};

Finding CallGraph::add_call(ListName target, const Exists &exists) {
  if (!compiling_) return {};
  Walk walk{*this, exists, {}};
  Walk::Measure measure{};
  if (Finding f = walk.measure(target, &measure); f.problem != Problem::none) return f;
  // The list being compiled is one level more, and calling the target is one call more.
  if (measure.depth + 1 > kMaxDepth) return {Problem::too_deep, target};
  // The same target called twice is counted twice, since each call runs it again.
  const int64_t calls = pending_call_count_ + 1 + measure.calls;
  if (calls > kMaxCalls) return {Problem::too_many_calls, target};
  // Reached only when all checks pass, so a refused call leaves the pending record unchanged.
  pending_calls_.push_back(target);
  pending_call_count_ = calls;
  return {};
}

std::optional<ListName> CallGraph::reached_while_compiling(ListName first, int64_t range) const {
  if (!compiling_ || range <= 0) return std::nullopt;
  std::unordered_set<ListName> seen;
  // Starts from the calls recorded so far, so a direct callee within the range is found as well as
  // a nested one.
  std::vector<ListName> todo(pending_calls_.begin(), pending_calls_.end());
  while (!todo.empty()) {
    const ListName list = todo.back();
    todo.pop_back();
    if (!seen.insert(list).second) continue;
    if (in_range(list, first, range)) return list;
    if (auto found = calls_.find(list); found != calls_.end())
      todo.insert(todo.end(), found->second.begin(), found->second.end());
  }
  return std::nullopt;
}

// Removes what the lists in the range call, but not the calls other lists make to them; a later
// add_call that walks into such a list asks exists about it.
void CallGraph::forget(ListName first, int64_t range) {
  if (range <= 0) return;
  for (auto it = calls_.begin(); it != calls_.end();)
    it = in_range(it->first, first, range) ? calls_.erase(it) : std::next(it);
  for (auto it = mixed_.begin(); it != mixed_.end();)
    it = in_range(*it, first, range) ? mixed_.erase(it) : std::next(it);
}

}  // namespace gl_lists
