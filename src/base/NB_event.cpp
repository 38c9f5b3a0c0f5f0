// Input events.
#include "NB.h"

void Init_NBevents() {}
