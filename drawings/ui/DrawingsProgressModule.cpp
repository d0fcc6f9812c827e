#include "DrawingsProgressModule.h"

#include "core/ui/VorProgress.h"
#include "drawings/DrawingsProgress.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <exception>
#include <memory>
#include <utility>

namespace {

// The progress window, closed when freed. The views report every line they
// draw and the run every sheet: each report shown repaints the bars at once
// and runs the event loop, so they are shown a few times a second, with the
// latest text. The window is application-modal and the main window is
// disabled meanwhile: a click, a key or a drag meant for anything but the
// window is dropped by the event processing while the window stands, never
// kept for later (as leaving the user's input out of the processing would
// do), so none reaches a sheet window when the run ends.
class TFormDrawingProgress final : public drawings::IDrawingProgress
{
public:
    TFormDrawingProgress(const QString &Caption, int Count, int Interval)
        : FForm(std::make_unique<TFormProgress>(Caption, Count, Qt::ApplicationModal)), FInterval(Interval)
    {
    }
    ~TFormDrawingProgress() override
    {
        // What the user did since the last report shown is dropped while the
        // modal window still stands (not while a failure unwinds the run).
        if (std::uncaught_exceptions() == 0)
            QCoreApplication::processEvents();
    }

    void DoProgress(double Progress, bool &Cancel, const QString &Info) override
    {
        if (!Info.isEmpty())
            FInfo = Info;
        if (FShown.isValid() && FShown.elapsed() < FInterval) {
            if (FForm->Cancel())
                Cancel = true;
            return;
        }
        FShown.start();
        const QString info = std::exchange(FInfo, QString());
        FForm->DoProgress(Progress, Cancel, info);
    }
    void NextProgress() override { FForm->NextProgress(); }
    bool Cancel() const override { return FForm->Cancel(); }
    void Settle() override { QCoreApplication::processEvents(); }

private:
    std::unique_ptr<TFormProgress> FForm;
    qint64 FInterval;
    QElapsedTimer FShown;
    QString FInfo;   // the latest text not yet shown
};

} // namespace

void RegisterDrawingProgressModule(int ShowInterval)
{
    const int interval = std::max(ShowInterval, 0);
    drawings::SetDrawingProgressFactory([interval](const QString &Caption, int Count) {
        return std::unique_ptr<drawings::IDrawingProgress>(
            std::make_unique<TFormDrawingProgress>(Caption, Count, interval));
    });
}
