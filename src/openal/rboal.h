// Registration entry of the OpenAL binding.
#pragma once

// Standard C++ headers go first: the interpreter's header renames printf-family functions.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <ruby.h>

void Init_openal();
void Init_al();   // al.cpp
void Init_alc();  // alc.cpp
