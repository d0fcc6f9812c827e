// Whether two model objects are the same part, as position numbering decides
// it. The drawing objects ask it whether a stored object still equals a model
// object; the model tools install the real test at start-up. Until then the
// stand-in answers "not the same part", so a drawing is made again rather
// than kept stale.
#pragma once

#include "core/Options3D.h"

#include <memory>

class THoleDrilling;
class TObject3D;

class ISamePartTest
{
public:
    virtual ~ISamePartTest();
    // False when no decision can be made.
    virtual bool IsEqual(TObject3D *Obj1, TObject3D *Obj2) = 0;
};

// Holes (may be null) gives the drilled holes of the bodies; not owned.
using TSamePartTestFactory = std::unique_ptr<ISamePartTest> (*)(THoleDrilling *Holes,
                                                                 const TFurnPositionOptions &Options);

// Start-up only (the factory is then only read, from any thread).
void RegisterSamePartTest(TSamePartTestFactory Factory) noexcept;
// The registered test, or the stand-in.
std::unique_ptr<ISamePartTest> CreateSamePartTest(THoleDrilling *Holes, const TFurnPositionOptions &Options);
