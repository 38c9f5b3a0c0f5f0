// Conventions and conversion helpers shared by the GL and GLU bindings.
#pragma once

// Standard C++ headers go first: the interpreter's header renames printf-family functions.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <ruby.h>

void Init_opengl();
void InitializeGL();   // ogl.cpp
void InitializeGLU();  // glu.cpp
