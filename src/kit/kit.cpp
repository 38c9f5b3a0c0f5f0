/*
 * Creates the script module before its parts, which register under it.
 */
#include "kit.h"

VALUE rbkit_mNimbrelKit = Qnil;

void Init_kit() {
  rbkit_mNimbrelKit = rb_define_module("NimbrelKit");
  Init_kit_sprites();
  Init_kit_game();
  Init_kit_particles();
}
