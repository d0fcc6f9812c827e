#include "furniture/ParamFasteners.h"
