#include "HostDrawingRuns.h"

#include "Host2D.h"

#include "core/CreateProject.h"
#include "core/LocaleTexts.h"
#include "core/Localization.h"
#include "core/MessageDialogs.h"
#include "core/VorFileDialog.h"
#include "core/VorParams.h"
#include "drawings/DrawingsDeliveryList.h"
#include "drawings/DrawingsMaker.h"
#include "drawings/DrawingsParams.h"
#include "platform/SysUtils.h"

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QScopeGuard>
#include <QVariant>

#include <memory>

namespace {

// A model file standing in for the suite's 3D model window: the settings
// window shows its article, and its sheets carry an identifier of the file,
// so that a later run on the same file finds them open and replaces only
// what changed.
class THostModelSource : public drawings::TModelFileSource
{
public:
    explicit THostModelSource(const QString &FileName)
        : FUID(int(qHash(QFileInfo(FileName).absoluteFilePath()) & 0x3fffffff) | 1)
    {
    }
    int UID() const override { return FUID; }
    bool IsWindow() const override { return true; }

private:
    int FUID;
};

// The drawing run on a model file: its sheets open as windows here or go
// into the drawings library the settings name.
void MakeDrawingsOfModelFile()
{
    QString file;
    if (!OpenFileDialog(OQ3D, file, false))
        return;
    THostModelSource source(file);
    QString error;
    if (!source.Open(file, error)) {
        TDialogs::ErrBox(TranslateText("Не удалось прочитать модель %1: %2")
                             .arg(QDir::toNativeSeparators(file), FileReadFailureText(file, EReadError(error))));
        return;
    }
    // The maker must not outlive the model it was given, however the run ends.
    const auto free = qScopeGuard([] { drawings::FreeDrawingMaker(); });
    drawings::DrawingMaker().SetSource(&source);
    drawings::CallDrawingMakerMethod(QStringLiteral("TDrawingMaker.MakeDrawings"), {true});
}

// The delivery list of a project list, in the project specification mode.
// The list is read here, so that a damaged one is told with its name.
void MakeDeliveryListOfProject()
{
    QString file;
    if (!OpenFileDialog(OPRK, file, false))
        return;
    TProjectFile project(VtParams ? VtParams->PathInterface() : nullptr);
    QString reason;
    bool read = false;
    try {
        read = project.LoadFromFile(file);
    } catch (const std::bad_alloc &) {
        reason = TranslateText("недостаточно памяти");
    } catch (const std::exception &e) {
        reason = FileReadFailureText(file, e);
    }
    if (!read) {
        TDialogs::ErrBox(reason.isEmpty() ? TranslateFormat("Ошибка в структуре файла %s", file)
                                          : TranslateFormat("Ошибка чтения файла %s: %s", file, reason));
        return;
    }
    drawings::TCreateDrawingsParams &params = drawings::CreateDrawingsParams();
    const drawings::TDrawingMode mode = params.Mode();
    params.SetMode(drawings::dmSpecifProject);
    const auto done = qScopeGuard([&params, mode] {
        params.SetMode(mode);
        drawings::FreeDrawingMaker();
    });
    drawings::CallDrawingMakerMethod(QStringLiteral("TDrawingMaker.MakeDeliveryList"),
                                     {QFileInfo(file).completeBaseName(), params.ProjectOrderName,
                                      QVariant::fromValue(&project), true, true});
}

} // namespace

void AddDrawingRunActions(THost2D &Host)
{
    Host.AddFileAction(TranslateText("Чертежи по модели..."), &MakeDrawingsOfModelFile);
    Host.AddFileAction(TranslateText("Комплектовочная ведомость проекта..."), &MakeDeliveryListOfProject);
}
