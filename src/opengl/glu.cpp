// The GLU module.
#include "rbogl.h"

void InitializeGLU() {}
