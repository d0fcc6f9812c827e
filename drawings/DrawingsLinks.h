// What the drawing generator needs of the layers above it, as small
// interfaces the program installs at start-up (main thread, before use):
// the fastener library of the model tools, the host's 2D drafting windows
// and the host's start of companion programs. Until one is installed a
// stand-in answers: no fasteners in the library, no windows, and nothing is
// started. (The same-part test of the model tools is reached
// through furniture/SamePartTest.h.)
#pragma once

#include <QString>

#include <functional>
#include <vector>

class TFastener;
class TOblOkn;
class TXBSNode;

namespace drawings {

class IFastenerLibrary
{
public:
    virtual ~IFastenerLibrary();
    // Calls Take with every fastener of the program's fastener library (the
    // fitting files and the parametric fasteners), each built in a temporary
    // model context that lives for the call; files that cannot be read are
    // passed over.
    virtual void ForEachFastener(const std::function<void(const TFastener &)> &Take) = 0;
};

// A 2D drafting window of the host.
class IDrawingWindow
{
public:
    virtual ~IDrawingWindow();
    // The window's own drafting document.
    virtual TOblOkn &Sheet() = 0;
    // The drawing information the generator keeps with the window (the node
    // lives as long as the window).
    virtual TXBSNode &DrawingInfo() = 0;
    virtual QString FileName() const = 0;
    // Brings the window to the front and shows the whole sheet.
    virtual void Activate() = 0;
};

class IDrawingWindows
{
public:
    virtual ~IDrawingWindows();
    // A new 2D window over the main window with that caption, or null when
    // the host has none.
    virtual IDrawingWindow *CreateWindow(const QString &Caption) = 0;
    // The open 2D windows, in the main window's order.
    virtual std::vector<IDrawingWindow *> Windows() = 0;
    // Closes a window of Windows(); the window is gone afterwards.
    virtual void CloseWindow(IDrawingWindow *Window);
    // Whether a window of Windows() that the user may have changed may be
    // closed: the host's own question before closing a changed window (which
    // saves it when the user says so); false when the user keeps it open.
    // The window stays open either way. The stand-in agrees.
    virtual bool QueryCloseWindow(IDrawingWindow *Window);
};

// The host's start of a companion program of the suite.
class ICompanionRunner
{
public:
    virtual ~ICompanionRunner();
    // Starts AProgram (a file name, with or without a folder) with one
    // argument, AFileName.
    virtual void RunCompanion(const QString &AProgram, const QString &AFileName) = 0;
};

// The installed links (null puts the stand-in back); the caller keeps ownership.
IFastenerLibrary &FastenerLibrary();
void SetFastenerLibrary(IFastenerLibrary *Value) noexcept;
IDrawingWindows &DrawingWindows();
void SetDrawingWindows(IDrawingWindows *Value) noexcept;
ICompanionRunner &CompanionRunner();
void SetCompanionRunner(ICompanionRunner *Value) noexcept;

} // namespace drawings
