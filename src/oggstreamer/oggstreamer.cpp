#include "oggstreamer.h"
