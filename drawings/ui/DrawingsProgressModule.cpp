#include "DrawingsProgressModule.h"

#include "core/ui/VorProgress.h"
#include "drawings/DrawingsProgress.h"

#include <memory>

namespace {

// The modeless progress window, closed when freed.
class TFormDrawingProgress final : public drawings::IDrawingProgress
{
public:
    TFormDrawingProgress(const QString &Caption, int Count) : FForm(std::make_unique<TFormProgress>(Caption, Count)) {}

    void DoProgress(double Progress, bool &Cancel, const QString &Info) override
    {
        FForm->DoProgress(Progress, Cancel, Info);
    }
    void NextProgress() override { FForm->NextProgress(); }
    bool Cancel() const override { return FForm->Cancel(); }

private:
    std::unique_ptr<TFormProgress> FForm;
};

} // namespace

void RegisterDrawingProgressModule()
{
    drawings::SetDrawingProgressFactory([](const QString &Caption, int Count) {
        return std::unique_ptr<drawings::IDrawingProgress>(std::make_unique<TFormDrawingProgress>(Caption, Count));
    });
}
