#include "DrawingsProgressModule.h"

#include "core/ui/VorProgress.h"
#include "drawings/DrawingsProgress.h"

#include <QElapsedTimer>

#include <memory>

namespace {

// The progress window, closed when freed. The views report every line they
// draw; each report shown repaints the bar at once and runs the event loop,
// which paints the sheet windows opened meanwhile, so the window is shown a
// new stage at once and a mere new value a few times a second. The window is
// application-modal: while the run goes on, a click or a drag meant for it
// never reaches a sheet window that opens beneath it, nor the main window.
class TFormDrawingProgress final : public drawings::IDrawingProgress
{
public:
    TFormDrawingProgress(const QString &Caption, int Count)
        : FForm(std::make_unique<TFormProgress>(Caption, Count, Qt::ApplicationModal))
    {
    }

    void DoProgress(double Progress, bool &Cancel, const QString &Info) override
    {
        if (FShown.isValid() && Info == FInfo && FShown.elapsed() < ShowInterval) {
            if (FForm->Cancel())
                Cancel = true;
            return;
        }
        FInfo = Info;
        FShown.start();
        FForm->DoProgress(Progress, Cancel, Info);
    }
    void NextProgress() override { FForm->NextProgress(); }
    bool Cancel() const override { return FForm->Cancel(); }

private:
    static constexpr qint64 ShowInterval = 100; // ms
    std::unique_ptr<TFormProgress> FForm;
    QElapsedTimer FShown;
    QString FInfo;
};

} // namespace

void RegisterDrawingProgressModule()
{
    drawings::SetDrawingProgressFactory([](const QString &Caption, int Count) {
        return std::unique_ptr<drawings::IDrawingProgress>(std::make_unique<TFormDrawingProgress>(Caption, Count));
    });
}
