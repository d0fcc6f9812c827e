#include "furniture/FurnParts.h"
