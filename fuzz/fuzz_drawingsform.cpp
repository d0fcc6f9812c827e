// Arbitrary bytes loaded as a ".pdrw" settings file through the drawing
// settings window: a file that does not read whole leaves the parameters as
// they were; one that does is shown, and its set is written back from the
// controls.
#include "FuzzSupport.h"

#include "core/MessageDialogs.h"
#include "drawings/DrawingsMaker.h"
#include "drawings/DrawingsParams.h"
#include "drawings/ui/VorDrawingsMain.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFile>

namespace {

// Boxes are answered at once: nothing waits for a user.
class TQuietDialogs final : public IDialogsUI
{
public:
    bool ShowMessageBox(const TMessageBox &Box, int &Result, bool &Checked) override
    {
        Result = Box.Buttons.empty() ? 0 : Box.Buttons.front().Result;
        Checked = false;
        return true;
    }
    bool InputBox(const QString &, const QString &, const QStringList *, QString &) override { return false; }
    bool ColorDialog(uint32_t &) override { return false; }
    bool SelectDirectory(const QString &, QString &) override { return false; }
    bool FileDialog(const TFileDialogRequest &, QString &) override { return false; }
    void OpenExplorerOnFile(const QString &) override {}
};

} // namespace

// The font configuration library keeps caches of its own for the process.
extern "C" __attribute__((used)) const char *__lsan_default_suppressions()
{
    return "leak:libfontconfig\n";
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static int argc = 1;
    static char name[] = "fuzz_drawingsform";
    static char *argv[] = {name, nullptr};
    static const bool platform = (qputenv("QT_QPA_PLATFORM", "offscreen"), true);
    // Kept for the process: destroyed at exit it would go after the font
    // caches of the thread.
    static QApplication *app = new QApplication(argc, argv);
    (void)platform;
    (void)app;
    static TQuietDialogs dialogs;
    TDialogs::SetUI(&dialogs);
    drawings::TDrawingMaker maker;
    TFormDrawingsMain form(maker);

    const QString file =
        QDir::temp().filePath(QStringLiteral("fuzz_drawingsform_%1.pdrw").arg(QCoreApplication::applicationPid()));
    FuzzWriteFile(file, data, size);
    drawings::TCreateDrawingsParams *before = &drawings::CreateDrawingsParams();
    const QByteArray beforeBytes = before->SaveToBytes();
    const bool ok = form.LoadParamsFile(file);
    QFile::remove(file);
    drawings::TCreateDrawingsParams &now = drawings::CreateDrawingsParams();
    if (!ok) {
        FuzzCheck(&now == before);
        FuzzCheck(now.SaveToBytes() == beforeBytes);
        return 0;
    }
    FuzzCheck(form.windowTitle().endsWith(QStringLiteral(" - [") + now.ActiveSet()->Name + QLatin1Char(']')));
    form.SaveAll();
    return 0;
}
