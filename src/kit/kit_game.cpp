// The game loop's machinery, kept on the game object where no script name reaches it:
//   NimbrelKit.attach_machinery(game, machinery)  once per game; returns machinery
//   NimbrelKit.machinery(game)                    what was attached, or nil
// The slot is an instance variable whose name has no "@", which Ruby code cannot name:
// instance_variables and inspect skip it, and no ivar or method a game defines meets it. It is
// marked with the game like any instance variable (and, like one, dumped by Marshal).
#include "kit.h"

namespace {

ID machinery_id;

VALUE kit_attach_machinery(VALUE, VALUE game, VALUE machinery) {
  if (!RB_TYPE_P(game, T_OBJECT)) rb_raise(rb_eTypeError, "machinery is attached to a game object");
  if (!NIL_P(rb_attr_get(game, machinery_id))) rb_raise(rb_eArgError, "the game already has its machinery");
  rb_ivar_set(game, machinery_id, machinery);  // raises FrozenError for a frozen game
  return machinery;
}

VALUE kit_machinery(VALUE, VALUE game) {
  if (!RB_TYPE_P(game, T_OBJECT)) return Qnil;
  return rb_attr_get(game, machinery_id);
}

}  // namespace

void Init_kit_game() {
  machinery_id = rb_intern("__nimbrel_machinery__");
  rb_define_module_function(rbkit_mNimbrelKit, "attach_machinery", RUBY_METHOD_FUNC(kit_attach_machinery), 2);
  rb_define_module_function(rbkit_mNimbrelKit, "machinery", RUBY_METHOD_FUNC(kit_machinery), 1);
}
