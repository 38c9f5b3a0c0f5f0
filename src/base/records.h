// Records of the classes the game's scripts define and the engine fills in: NB::Image,
// NB::SoundStruct and the three event records.
#pragma once

#include <ruby.h>

// A new record made by the class's own `new` with +values+ in order. A structure class with
// fewer members than values is refused with an ArgumentError that names it (+name+, the
// constant the scripts defined); members beyond the values stay nil.
VALUE nb_new_record(VALUE record_class, const char *name, int count, const VALUE *values);
