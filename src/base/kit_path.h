// Where the game author's kit (lib/nimbrel.rb and lib/nimbrel/) lives: beside the executable
// (its lib/ or ../lib/ folder, as in a build inside the source tree) or, failing that, the
// source tree the program was built from.
#pragma once

#include <cstddef>

// Writes the kit's folder, as an absolute path, into `out` and returns true; false (and `out`
// left empty) when no folder holding nimbrel.rb is found or the path does not fit.
bool nb_find_kit_dir(char *out, std::size_t size);

// Appends the kit's folder to the interpreter's load path, when there is one.
void nb_add_kit_to_load_path();
