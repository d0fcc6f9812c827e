#include "drawings/DrawingsLinks.h"

namespace drawings {

IFastenerLibrary::~IFastenerLibrary() = default;
IDrawingWindow::~IDrawingWindow() = default;
IDrawingWindows::~IDrawingWindows() = default;

namespace {

class TNoFastenerLibrary : public IFastenerLibrary
{
public:
    void ForEachFastener(const std::function<void(const TFastener &)> &) override {}
};

class TNoDrawingWindows : public IDrawingWindows
{
public:
    IDrawingWindow *CreateWindow(const QString &) override { return nullptr; }
    std::vector<IDrawingWindow *> Windows() override { return {}; }
};

// Installed once at start-up, then only read.
IFastenerLibrary *GFastenerLibrary = nullptr;
IDrawingWindows *GDrawingWindows = nullptr;

} // namespace

IFastenerLibrary &FastenerLibrary()
{
    static TNoFastenerLibrary none;
    return GFastenerLibrary ? *GFastenerLibrary : none;
}

void SetFastenerLibrary(IFastenerLibrary *Value) noexcept { GFastenerLibrary = Value; }

IDrawingWindows &DrawingWindows()
{
    static TNoDrawingWindows none;
    return GDrawingWindows ? *GDrawingWindows : none;
}

void SetDrawingWindows(IDrawingWindows *Value) noexcept { GDrawingWindows = Value; }

} // namespace drawings
