// Streamed music and whole-file decoding.
#include "NB.h"

void Init_NBmusic() {}
