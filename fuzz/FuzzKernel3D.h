// Included by the targets that make 3D objects: the kernel's classes are
// registered once, before the first input, as the program does at start-up.
#pragma once

#include "kernel3d/Kernel3D.h"

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    RegisterKernel3DClasses();
    return 0;
}
