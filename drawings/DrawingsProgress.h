// The progress window the generator's sheets show while they compute their
// views: a caption, a bar per step and a Cancel button the sheet polls
// between steps. The program installs the real window at start-up (main
// thread, before use); until then a stand-in that never cancels answers. A
// sheet may be given a factory of its own instead.
#pragma once

#include <QString>

#include <functional>
#include <memory>

namespace drawings {

class IDrawingProgress
{
public:
    virtual ~IDrawingProgress();
    // The window's own handler: the current step's progress in percent and
    // a new information line (or empty); sets Cancel once the user pressed
    // the button.
    virtual void DoProgress(double Progress, bool &Cancel, const QString &Info) = 0;
    // One step finished.
    virtual void NextProgress() = 0;
    // Set once the user pressed Cancel; never reset.
    virtual bool Cancel() const = 0;
    // Takes in what the user did since the last report shown, so that a
    // Cancel pressed after the last step is seen (Cancel() then tells).
    virtual void Settle() {}
};

// Opens a window with that caption and that many steps; the window closes
// when the result is freed.
using TDrawingProgressFactory = std::function<std::unique_ptr<IDrawingProgress>(const QString &Caption, int Count)>;

// The installed factory, else the stand-in's.
TDrawingProgressFactory DrawingProgressFactory();
// An empty function puts the stand-in back.
void SetDrawingProgressFactory(TDrawingProgressFactory Value);

// A window opened through Factory, or through the installed one when
// Factory is empty.
std::unique_ptr<IDrawingProgress> OpenDrawingProgress(const TDrawingProgressFactory &Factory, const QString &Caption,
                                                      int Count);

// A factory whose windows are Outer itself: a sheet made inside a run reports
// into the run's one window, its progress over its own steps shown as the
// percent of the run's current step (its steps are not the run's), and sees
// the run's Cancel. Outer must outlive the windows opened.
TDrawingProgressFactory InsideDrawingProgress(IDrawingProgress &Outer);

} // namespace drawings
