// Clearing the screen.
#include "NB.h"

void Init_NBgl() {}
