#include "drawings/DrawingsProgress.h"

namespace drawings {

IDrawingProgress::~IDrawingProgress() = default;

namespace {

class TSilentProgress final : public IDrawingProgress
{
public:
    void DoProgress(double, bool &, const QString &) override {}
    void NextProgress() override {}
    bool Cancel() const override { return false; }
};

// Installed once at start-up on the main thread, only read afterwards.
TDrawingProgressFactory &Installed()
{
    static TDrawingProgressFactory f;
    return f;
}

std::unique_ptr<IDrawingProgress> Silent(const QString &, int)
{
    return std::make_unique<TSilentProgress>();
}

} // namespace

TDrawingProgressFactory DrawingProgressFactory()
{
    if (Installed())
        return Installed();
    return Silent;
}

void SetDrawingProgressFactory(TDrawingProgressFactory Value)
{
    Installed() = std::move(Value);
}

std::unique_ptr<IDrawingProgress> OpenDrawingProgress(const TDrawingProgressFactory &Factory, const QString &Caption,
                                                      int Count)
{
    std::unique_ptr<IDrawingProgress> p = Factory ? Factory(Caption, Count) : DrawingProgressFactory()(Caption, Count);
    return p ? std::move(p) : Silent(Caption, Count);
}

} // namespace drawings
