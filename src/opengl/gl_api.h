// OpenGL's header with the constants of the versions after 1.1: Mesa's header brings them
// itself, Windows' declares OpenGL 1.1 only.
#pragma once

#include <GL/gl.h>
#ifdef _WIN32
#include <GL/glext.h>
#endif
