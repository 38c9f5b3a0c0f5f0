#include "kit_path.h"

#include <initializer_list>
#include <string>

#include "platform.h"
#include "shipped_layout.h"

// Last: the interpreter's header renames printf-family functions.
#include <ruby.h>

namespace {

// Resolves `dir` and copies it into `out` when it holds nimbrel.rb.
bool take_if_kit(const std::string &dir, char *out, std::size_t size) {
  std::string resolved = nb_real_path(dir);
  if (resolved.empty() || !nb_readable(resolved + "/nimbrel.rb") || resolved.size() >= size) {
    return false;
  }
  resolved.copy(out, resolved.size());
  out[resolved.size()] = '\0';
  return true;
}

}  // namespace

bool nb_find_kit_dir(char *out, std::size_t size) {
  if (size > 0) out[0] = '\0';
  std::string exe_dir = nb_shipped::executable_dir();
  if (!exe_dir.empty()) {
    for (const char *relative : {"/lib", "/../lib"}) {
      if (take_if_kit(exe_dir + relative, out, size)) return true;
    }
  }
#ifdef NIMBREL_KIT_DIR
  if (take_if_kit(NIMBREL_KIT_DIR, out, size)) return true;
#endif
  return false;
}

void nb_add_kit_to_load_path() {
  // A plain buffer: the interpreter calls below may raise, which must not skip a destructor.
  static char dir[4096];
  if (!nb_find_kit_dir(dir, sizeof dir)) return;
  rb_ary_push(rb_gv_get("$:"), rb_str_new_cstr(dir));
}
