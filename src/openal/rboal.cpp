#include "rboal.h"

void Init_openal() {
  Init_al();
  Init_alc();
}
