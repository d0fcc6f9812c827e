/*
 * Registers the shared test classes once per process, however many fixtures ask for it;
 * TTestUnregistered gets its class data here but stays out of the registration.
 */
#include "Kernel3DTestUtil.h"

#include <mutex>

TV_3D_CLASS_IMPL(TTestBox, TObject3D);
TV_3D_CLASS_IMPL(TTestGroup, T3DObjectList);
TV_3D_CLASS_IMPL(TTestUnregistered, TTestBox);

void RegisterTestClasses()
{
    static std::once_flag once;
    std::call_once(once, [] {
        TObject3D::RegisterClass(TTestBox::StaticClass(), 90001, "TestBox");
        TObject3D::RegisterClass(TTestGroup::StaticClass(), 90002, "TestGroup");
        // An alias that is only read.
        TObject3D::RegisterClass(TTestBox::StaticClass(), 90003, "OldBox");
    });
}
