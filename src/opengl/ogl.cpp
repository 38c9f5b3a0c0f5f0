// The GL module.
#include "rbogl.h"

void InitializeGL() {}
