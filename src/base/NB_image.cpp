// PNG images and screen capture.
#include "NB.h"

void Init_NBimage() {}
