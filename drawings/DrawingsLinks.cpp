/*
 * Keeps the three links to the upper layers as bare pointers and hands them out as references.
 * Each getter falls back to a do-nothing object while its pointer is null, so callers go without a
 * null test. Nothing here locks or deletes: an installed object must stay alive until another one,
 * or null, takes its place.
 */
#include "drawings/DrawingsLinks.h"

namespace drawings {

IFastenerLibrary::~IFastenerLibrary() = default;
IDrawingWindow::~IDrawingWindow() = default;
IDrawingWindows::~IDrawingWindows() = default;
void IDrawingWindows::CloseWindow(IDrawingWindow *) {}

// Agreeing by default lets an implementation with nothing to ask leave this out; a false answer
// stops the drawing run.
bool IDrawingWindows::QueryCloseWindow(IDrawingWindow *)
{
    return true;
}
ICompanionRunner::~ICompanionRunner() = default;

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

class TNoCompanionRunner : public ICompanionRunner
{
public:
    void RunCompanion(const QString &, const QString &) override {}
};

// Installed once at start-up, then only read.
IFastenerLibrary *GFastenerLibrary = nullptr;
IDrawingWindows *GDrawingWindows = nullptr;
ICompanionRunner *GCompanionRunner = nullptr;

} // namespace

IFastenerLibrary &FastenerLibrary()
{
    // Built on first use, so the getter answers before anything is installed.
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

ICompanionRunner &CompanionRunner()
{
    static TNoCompanionRunner none;
    return GCompanionRunner ? *GCompanionRunner : none;
}

void SetCompanionRunner(ICompanionRunner *Value) noexcept { GCompanionRunner = Value; }

} // namespace drawings
