// The test program's way into the fake kernel library next to it.
#pragma once

#include "FakeSundrel.h"

#include "platform/DynLibs.h"

// The fake in "C3D" next to the test program, where the program's own loader finds it.
inline HMODULE FakeModule()
{
    static HMODULE h = LoadLibrary(ExecutableFolder() + QStringLiteral("C3D/") + QLatin1String(C3DLibraryName));
    return h;
}

inline TFakeC3DStats *FakeStats()
{
    return reinterpret_cast<TFakeC3DStatsProc>(GetProcAddress(FakeModule(), "FakeC3DStats"))();
}

inline ISolid *MakeFakeSolid(int32_t Kind)
{
    return reinterpret_cast<TFakeC3DMakeSolid>(GetProcAddress(FakeModule(), "FakeC3DMakeSolid"))(Kind);
}

inline TFakePanelLog *FakePanelLog()
{
    return reinterpret_cast<TFakeC3DPanelLogProc>(GetProcAddress(FakeModule(), "FakeC3DPanelLog"))();
}
