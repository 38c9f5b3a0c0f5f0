// The AL module.
#include "rboal.h"

void Init_al() {}
