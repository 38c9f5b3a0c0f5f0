#include "rbogl.h"

void Init_opengl() {
  InitializeGL();
  InitializeGLU();
}
