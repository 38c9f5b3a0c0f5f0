// The one way bindings reach a script object's native record (native_object.h): the class checked
// in argument order, the record fetched and checked live only after every conversion, whatever the
// conversions did to it; and no binding reaching records another way.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "native_object.h"
#include "ruby_eval.h"

namespace {

// A record whose native part is an int on the heap: released, it is null.
struct Counter {
  int *value = nullptr;
};

void counter_free(void *data) {
  auto *counter = static_cast<Counter *>(data);
  delete counter->value;
  delete counter;
}

const rb_data_type_t counter_type = {"NativeTest::Counter", {nullptr, counter_free, nullptr, nullptr, {nullptr}},
                                     nullptr, nullptr, RUBY_TYPED_FREE_IMMEDIATELY};
const rb_data_type_t other_type = {"NativeTest::Other", {nullptr, RUBY_TYPED_DEFAULT_FREE, nullptr, nullptr, {nullptr}},
                                   nullptr, nullptr, RUBY_TYPED_FREE_IMMEDIATELY};
const NativeKind<Counter> counter_kind{
    &counter_type, [](const Counter &c) { return c.value != nullptr; }, "NativeTest::Counter was released"};

VALUE counter_alloc(VALUE klass) {
  auto *counter = new Counter;
  counter->value = new int(40);
  return TypedData_Wrap_Struct(klass, &counter_type, counter);
}

// counter.read(offset): the value plus the offset, converted first.
VALUE counter_read(VALUE self, VALUE offset) {
  const NativeArg<Counter> counter(self, counter_kind);
  const int add = NUM2INT(offset);
  return INT2NUM(*counter.get().value + add);
}

VALUE counter_release(VALUE self) {
  Counter &counter = NativeArg<Counter>(self, counter_kind).get();
  delete counter.value;
  counter.value = nullptr;
  return Qnil;
}

VALUE counter_reopen(VALUE self, VALUE value) {
  const NativeArg<Counter> counter(self, counter_kind, NativeCheck::any);
  const int fresh = NUM2INT(value);
  Counter &record = counter.any();
  delete record.value;
  record.value = new int(fresh);
  return self;
}

// NativeTest.read(counter, offset): the object as an argument rather than the receiver.
VALUE module_read(VALUE, VALUE counter, VALUE offset) { return counter_read(counter, offset); }

VALUE other_new(VALUE klass) { return TypedData_Wrap_Struct(klass, &other_type, ruby_xmalloc(8)); }

void define_test_classes() {
  static bool defined = false;
  if (defined) return;
  defined = true;
  VALUE module = rb_define_module("NativeTest");
  VALUE counter = rb_define_class_under(module, "Counter", rb_cObject);
  rb_define_alloc_func(counter, counter_alloc);
  rb_define_method(counter, "read", RUBY_METHOD_FUNC(counter_read), 1);
  rb_define_method(counter, "release", RUBY_METHOD_FUNC(counter_release), 0);
  rb_define_method(counter, "reopen", RUBY_METHOD_FUNC(counter_reopen), 1);
  rb_define_module_function(module, "read", RUBY_METHOD_FUNC(module_read), 2);
  VALUE other = rb_define_class_under(module, "Other", rb_cObject);
  rb_define_alloc_func(other, other_new);
  ASSERT_EQ(ruby_error_of(R"(
    module NativeTest
      # An offset whose conversion runs the block first.
      Offset = Struct.new(:action) do
        def to_int
          action.call
          2
        end
      end
    end)"),
            "");
}

TEST(NativeArg, TheRecordIsFetchedAfterTheConversionsWhateverTheyDid) {
  define_test_classes();
  struct Case {
    const char *code;
    const char *result;
  };
  const Case cases[] = {
      {"NativeTest::Counter.new.read(2)", "42"},
      // A conversion that releases the object: refused, never read from freed memory.
      {"c = NativeTest::Counter.new; c.read(NativeTest::Offset.new(-> { c.release }))",
       "<RuntimeError: NativeTest::Counter was released>"},
      // One that opens it again: the new record is the one read.
      {"c = NativeTest::Counter.new; c.read(NativeTest::Offset.new(-> { c.release; c.reopen(100) }))", "102"},
      {"c = NativeTest::Counter.new; c.release; c.reopen(5).read(NativeTest::Offset.new(-> { c.reopen(9) }))", "11"},
      // Released before the call: reported before any conversion runs.
      {"c = NativeTest::Counter.new; c.release; ran = false; "
       "begin; c.read(NativeTest::Offset.new(-> { ran = true })); rescue RuntimeError; end; ran",
       "false"},
      {"c = NativeTest::Counter.new; c.release; c.read(:not_a_number)",
       "<RuntimeError: NativeTest::Counter was released>"},
      // Another class, checked in argument order: before the offset's conversion.
      {"NativeTest.read(NativeTest::Other.new, NativeTest::Offset.new(-> { raise 'converted' }))",
       "<TypeError: wrong argument type NativeTest::Other (expected NativeTest::Counter)>"},
      {"NativeTest.read(Object.new, 1)", "<TypeError: wrong argument type Object (expected NativeTest::Counter)>"},
      {"NativeTest.read(NativeTest::Counter.new, 3)", "43"},
  };
  for (const Case &c : cases) EXPECT_EQ(ruby_inspect_of(c.code), c.result) << c.code;
}

// Every binding reaches records through native_object.h: no other file fetches one itself, and
// every file that declares a kind of record declares its NativeKind.
TEST(NativeArg, NoBindingFetchesARecordAnotherWay) {
  const std::filesystem::path src = std::filesystem::path(NIMBREL_SOURCE_DIR) / "src";
  const char *const direct[] = {"rb_check_typeddata", "RTYPEDDATA_DATA", "DATA_PTR", "Data_Get_Struct",
                                "TypedData_Get_Struct", "rb_data_object_get"};
  std::vector<std::string> offences;
  int kinds = 0;
  for (const auto &entry : std::filesystem::recursive_directory_iterator(src)) {
    const std::string ext = entry.path().extension().string();
    if (!entry.is_regular_file() || (ext != ".cpp" && ext != ".h") || entry.path().filename() == "native_object.h")
      continue;
    std::ifstream in(entry.path());
    std::stringstream text;
    text << in.rdbuf();
    const std::string source = text.str();
    const std::string name = std::filesystem::relative(entry.path(), src).string();
    for (const char *call : direct)
      if (source.find(call) != std::string::npos) offences.push_back(name + " uses " + call);
    if (source.find("rb_data_type_t ") != std::string::npos) {
      ++kinds;
      if (source.find("NativeKind<") == std::string::npos) offences.push_back(name + " declares no NativeKind");
    }
  }
  EXPECT_GE(kinds, 5);  // GLU, ALC, the kit, the fonts, the music
  EXPECT_TRUE(offences.empty()) << [&] {
    std::string all;
    for (const std::string &o : offences) all += "\n  " + o;
    return all;
  }();
}

}  // namespace
