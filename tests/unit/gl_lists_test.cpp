// The record of which display lists call which, checked without OpenGL: existence is a set.
#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "gl_lists.h"

using namespace gl_lists;

namespace {

// The list compiled to try a call: a name no test gives another list.
constexpr ListName kScratchList = 4000000000u;

struct Lists {
  std::set<ListName> existing;
  CallGraph graph;

  Exists exists() const {
    return [this](ListName l) { return existing.count(l) != 0; };
  }
  // Compiles `list` calling `callees` (each must be accepted) and installs it.
  void compile(ListName list, const std::vector<ListName> &callees) {
    graph.start(list);
    for (ListName callee : callees)
      ASSERT_EQ(graph.add_call(callee, exists()).problem, Problem::none) << list << " -> " << callee;
    graph.finish();
    existing.insert(list);
  }
  Finding call_from_new_list(ListName target) {
    graph.start(kScratchList);
    Finding f = graph.add_call(target, exists());
    graph.finish();
    return f;
  }
};

}  // namespace

TEST(GlLists, CallsOutsideCompilationAreNotRecorded) {
  Lists lists;
  EXPECT_EQ(lists.graph.add_call(7, lists.exists()).problem, Problem::none);
  EXPECT_FALSE(lists.graph.compiling());
}

TEST(GlLists, WhatAListBeingCompiledMayCall) {
  Lists lists;
  lists.compile(1, {});
  lists.compile(2, {1, 1});
  lists.compile(3, {2});
  struct Case {
    const char *what;
    ListName target;
    Problem problem;
    ListName culprit;
  } cases[] = {
      {"an existing tree", 3, Problem::none, 0},
      {"a list that does not exist", 4, Problem::missing, 4},
      {"list 0, which never exists", 0, Problem::missing, 0},
  };
  for (const Case &c : cases) {
    const Finding f = lists.call_from_new_list(c.target);
    EXPECT_EQ(f.problem, c.problem) << c.what;
    if (c.problem != Problem::none) EXPECT_EQ(f.list, c.culprit) << c.what;
  }

  // Deleting a list deep in the tree makes every list above it unsafe to call.
  lists.existing.erase(1);
  const Finding f = lists.call_from_new_list(3);
  EXPECT_EQ(f.problem, Problem::missing);
  EXPECT_EQ(f.list, 1u);
  // Handed out again as an empty list, it is safe again.
  lists.existing.insert(1);
  lists.graph.forget(1, 1);
  EXPECT_EQ(lists.call_from_new_list(3).problem, Problem::none);
}

TEST(GlLists, NoCycleCanBeCompiled) {
  Lists lists;
  lists.compile(1, {});
  lists.compile(2, {1});
  lists.compile(3, {2});
  lists.graph.start(1);
  for (ListName target : {1u, 2u, 3u}) {
    const Finding f = lists.graph.add_call(target, lists.exists());
    EXPECT_EQ(f.problem, Problem::cycle) << "list 1 calling " << target;
    EXPECT_EQ(f.list, 1u);
  }
  lists.graph.finish();
  EXPECT_EQ(lists.call_from_new_list(3).problem, Problem::none) << "refused calls were not recorded";
}

TEST(GlLists, ReplacingAListReplacesWhatItCalls) {
  Lists lists;
  lists.compile(1, {});
  lists.compile(2, {1});
  lists.existing.erase(1);
  EXPECT_EQ(lists.call_from_new_list(2).problem, Problem::missing);
  lists.compile(2, {});
  EXPECT_EQ(lists.call_from_new_list(2).problem, Problem::none);
}

TEST(GlLists, DepthAndCallCountAreBounded) {
  Lists lists;
  // A chain as deep as allowed: the list being compiled is one level more.
  lists.compile(1, {});
  for (ListName l = 2; l < kMaxDepth; ++l) lists.compile(l, {l - 1});
  EXPECT_EQ(lists.call_from_new_list(kMaxDepth - 1).problem, Problem::none);
  lists.compile(kMaxDepth, {kMaxDepth - 1});
  EXPECT_EQ(lists.call_from_new_list(kMaxDepth).problem, Problem::too_deep);

  // Each list calling the one below twice: the walk doubles with every level although only a
  // few lists exist. List 5001 + k makes 2^(k+1) - 2 calls below it.
  Lists wide;
  wide.compile(5001, {});
  for (ListName l = 5002; l <= 5020; ++l) wide.compile(l, {l - 1, l - 1});
  EXPECT_EQ(wide.call_from_new_list(5020).problem, Problem::none) << "2^20 - 1 calls in all";

  // The calls already compiled into the list count too: each call of 5019 costs 2^19 - 1.
  wide.graph.start(kScratchList);
  int accepted = 0;
  while (wide.graph.add_call(5019, wide.exists()).problem == Problem::none) ++accepted;
  wide.graph.finish();
  EXPECT_EQ(accepted, 2);

  // Replacing a leaf lets a tree grow beyond what any one compilation could see.
  wide.compile(7000, {});
  for (ListName l = 7001; l <= 7019; ++l) wide.compile(l, {l - 1, l - 1});
  wide.compile(7000, {5019});
  EXPECT_EQ(wide.call_from_new_list(7019).problem, Problem::too_many_calls);
}

TEST(GlLists, DeletionWhileCompilingSeesTheWholeTree) {
  Lists lists;
  lists.compile(10, {});
  lists.compile(11, {10});
  lists.compile(12, {});
  lists.graph.start(20);
  ASSERT_EQ(lists.graph.add_call(11, lists.exists()).problem, Problem::none);
  struct Case {
    ListName first;
    int64_t range;
    std::optional<ListName> reached;
  } cases[] = {
      {10, 1, 10}, {11, 1, 11}, {12, 1, std::nullopt}, {1, 9, std::nullopt},
      {0, int64_t{1} << 31, 11}, {10, 0, std::nullopt}, {10, -5, std::nullopt}, {20, 1, std::nullopt},
  };
  for (const Case &c : cases) {
    std::optional<ListName> reached = lists.graph.reached_while_compiling(c.first, c.range);
    EXPECT_EQ(reached.has_value(), c.reached.has_value()) << c.first << "+" << c.range;
    if (reached && c.reached && c.range == 1) EXPECT_EQ(*reached, *c.reached) << c.first;
  }
  lists.graph.finish();
  EXPECT_FALSE(lists.graph.reached_while_compiling(10, 2).has_value()) << "nothing compiles now";
}

TEST(GlLists, PrimitivesMesaMayRunAsSeveralKinds) {
  enum : uint32_t { points = 0, lines = 1, line_loop = 2, line_strip = 3, triangles = 4,
                    triangle_strip = 5, triangle_fan = 6, quads = 7, quad_strip = 8, polygon = 9 };
  struct Case {
    std::vector<uint32_t> modes;
    bool mixed;
  } cases[] = {
      {{}, false},
      {{triangle_strip}, false},
      {{line_loop}, false},
      {{triangles, triangles, triangles}, false},
      {{points, points}, false},
      {{line_strip, line_strip}, false},
      {{quads, quads}, false},
      {{quad_strip, quad_strip}, false},
      {{polygon, polygon}, false},
      {{triangles, quads}, true},
      {{lines, lines, line_strip}, true},
      {{triangle_strip, triangle_strip}, true},
      {{triangle_fan, triangle_fan}, true},
      {{line_loop, line_loop}, true},
  };
  for (const Case &c : cases) {
    Lists lists;
    lists.graph.start(1);
    for (uint32_t mode : c.modes) lists.graph.note_primitive(mode);
    lists.graph.finish();
    lists.existing.insert(1);
    EXPECT_EQ(lists.graph.reaches_mixed_primitives(1), c.mixed) << ::testing::PrintToString(c.modes);
  }
  Lists lists;
  lists.graph.note_primitive(triangles);  // outside compilation: nothing to remember
  lists.graph.start(1);
  lists.graph.note_primitive(quads);
  lists.graph.finish();
  lists.graph.start(2);  // a new list starts with no first mode
  lists.graph.note_primitive(triangles);
  lists.graph.finish();
  lists.existing.insert({1, 2});
  EXPECT_FALSE(lists.graph.reaches_mixed_primitives(1));
  EXPECT_FALSE(lists.graph.reaches_mixed_primitives(2));
}

TEST(GlLists, MixedPrimitivesAreFoundThroughCalls) {
  Lists lists;
  lists.graph.note_mixed_primitives();  // outside compilation: nothing to mark
  lists.compile(1, {});
  lists.graph.start(2);
  lists.graph.note_mixed_primitives();
  lists.graph.finish();
  lists.existing.insert(2);
  lists.compile(3, {1, 2});
  lists.compile(4, {1});
  struct Case {
    ListName target;
    bool mixed;
  } cases[] = {{1, false}, {2, true}, {3, true}, {4, false}, {9, false}};
  for (const Case &c : cases)
    EXPECT_EQ(lists.graph.reaches_mixed_primitives(c.target), c.mixed) << c.target;

  lists.existing.erase(2);  // deleted, or OpenGL cannot tell (between Begin and End)
  EXPECT_TRUE(lists.graph.reaches_mixed_primitives(3));
  lists.compile(2, {});  // replaced by a list of one kind
  EXPECT_FALSE(lists.graph.reaches_mixed_primitives(3));
  lists.graph.start(5);
  lists.graph.note_mixed_primitives();
  lists.graph.finish();
  lists.existing.insert(5);
  lists.graph.forget(5, 1);  // handed out anew, empty
  EXPECT_FALSE(lists.graph.reaches_mixed_primitives(5));
}

