// Layer-level tests of the wheel shape.
#include "wheel_rig.h"
