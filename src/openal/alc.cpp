// The ALC module.
#include "rboal.h"

void Init_alc() {}
