#include "kit_path.h"

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <string>
#include <unistd.h>

#include "shipped_layout.h"

// Last: the interpreter's header renames printf-family functions.
#include <ruby.h>

namespace {

// Resolves `dir` and copies it into `out` when it holds nimbrel.rb.
bool take_if_kit(const char *dir, char *out, std::size_t size) {
  char resolved[PATH_MAX];
  if (!realpath(dir, resolved)) return false;
  char script[PATH_MAX + 16];
  snprintf(script, sizeof script, "%s/nimbrel.rb", resolved);
  if (access(script, R_OK) != 0 || std::strlen(resolved) >= size) return false;
  std::strcpy(out, resolved);
  return true;
}

}  // namespace

bool nb_find_kit_dir(char *out, std::size_t size) {
  if (size > 0) out[0] = '\0';
  std::string exe = nb_shipped::executable_dir();
  if (!exe.empty()) {
    for (const char *relative : {"/lib", "/../lib"}) {
      if (take_if_kit((exe + relative).c_str(), out, size)) return true;
    }
  }
#ifdef NIMBREL_KIT_DIR
  if (take_if_kit(NIMBREL_KIT_DIR, out, size)) return true;
#endif
  return false;
}

void nb_add_kit_to_load_path() {
  // A plain buffer: the interpreter calls below may raise, which must not skip a destructor.
  static char dir[PATH_MAX];
  if (!nb_find_kit_dir(dir, sizeof dir)) return;
  rb_ary_push(rb_gv_get("$:"), rb_str_new_cstr(dir));
}
