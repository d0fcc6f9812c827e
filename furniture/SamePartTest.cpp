/*
 * Holds one process-wide atomic factory pointer that registration replaces and creation loads;
 * while it is null, its initial state, creation returns a local test that answers false for every
 * pair.
 */
#include "furniture/SamePartTest.h"

#include <atomic>

ISamePartTest::~ISamePartTest() = default;

namespace {

class TNotSamePart : public ISamePartTest
{
public:
    bool IsEqual(TObject3D *, TObject3D *) override { return false; }
};

std::atomic<TSamePartTestFactory> GFactory{nullptr};

} // namespace

void RegisterSamePartTest(TSamePartTestFactory Factory) noexcept
{
    GFactory.store(Factory);
}

std::unique_ptr<ISamePartTest> CreateSamePartTest(THoleDrilling *Holes, const TFurnPositionOptions &Options)
{
    // The pointer is loaded once, so the null check and the call use the same factory.
    if (const TSamePartTestFactory f = GFactory.load())
        return f(Holes, Options);
    return std::make_unique<TNotSamePart>();
}
