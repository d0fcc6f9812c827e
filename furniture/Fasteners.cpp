#include "furniture/Fasteners.h"
