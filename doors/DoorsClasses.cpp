#include "doors/DoorsClasses.h"
