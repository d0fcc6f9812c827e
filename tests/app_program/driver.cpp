// The program run whole, as a user runs it, on a real X display (Xvfb): its
// own main block starts it with a library named on the command line (splash,
// companion libraries, instance check, main window, event loop). The driver
// minimises the window and starts the program a second time with another
// library: that copy ends, the window comes back and keeps its library. Then
// it adds a design with the mouse and the keyboard, saves the library and
// quits, and checks the saved file and the program's state file.
//
// Exit code 0 when everything held; the failures are written to stderr.
#include "app/FormTalvenors.h"
#include "app/Talvenors.h"
#include "core/XBSFormat.h"
#include "doors/DoorsDoorPanels.h"
#include "doors/DoorsLibrary.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QProcess>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolBar>

#include <chrono>
#include <cstdio>
#include <thread>

namespace {

int Failures = 0;

void Check(bool Ok, const char *What)
{
    if (!Ok) {
        std::fprintf(stderr, "FAILED: %s\n", What);
        ++Failures;
    }
}

void Click(QToolBar *Bar, QAction *Action)
{
    QWidget *button = Bar->widgetForAction(Action);
    Check(button && button->isVisible() && button->isEnabled(), "the toolbar button can be clicked");
    if (button)
        QTest::mouseClick(button, Qt::LeftButton);
    QTest::qWait(20);
}

// Typed key by key, as a keyboard does (any alphabet).
void Type(QWidget *W, const QString &Text)
{
    for (QChar ch : Text) {
        QKeyEvent press(QEvent::KeyPress, ch == QLatin1Char(' ') ? Qt::Key_Space : Qt::Key_unknown, Qt::NoModifier,
                        QString(ch));
        QApplication::sendEvent(W, &press);
    }
}

void Drive(TFrmTalvenors *W, const QString &Library)
{
    Check(W->isVisible(), "the main window is shown");
    Check(W->DoorLibFileName() == Library, "the library of the command line is open");
    Check(W->DoorLibrary()->Count() == 1, "the library holds its one design");

    W->showMinimized();
    QTest::qWait(50);
    QProcess second;
    second.setProcessChannelMode(QProcess::ForwardedChannels);
    second.start(QCoreApplication::applicationDirPath() + QStringLiteral("/Talvenors"),
                 {QFileInfo(Library).path() + QStringLiteral("/Другая.qdl")});
    Check(second.waitForStarted(5000), "a second copy starts");
    // The event loop runs while the second copy talks to this one.
    for (int i = 0; i < 300 && second.state() != QProcess::NotRunning; ++i)
        QTest::qWait(50);
    Check(second.state() == QProcess::NotRunning && second.exitStatus() == QProcess::NormalExit &&
              second.exitCode() == 0,
          "the second copy ends by itself");
    Check(!W->isMinimized(), "the running copy is restored");
    Check(W->DoorLibFileName() == Library, "the running copy keeps its library");

    Click(W->ToolBarMain, W->aAddNew);
    Check(W->Editing(), "Add starts editing");
    QLineEdit *name = W->EditDoorName;
    QTest::mouseDClick(name, Qt::LeftButton);
    name->selectAll();
    QTest::keyClick(name, Qt::Key_Backspace);
    Type(name, QStringLiteral("Кухонная дверь"));
    Check(name->text() == QStringLiteral("Кухонная дверь"), "the name is typed");
    Click(W->ToolBarEdit, W->aEditSave);
    Check(!W->Editing(), "Save ends editing");
    Check(W->DoorLibrary()->IsChanged(), "the library is changed");

    Click(W->ToolBarMain, W->aSaveLib);
    Check(!W->DoorLibrary()->IsChanged(), "the library is saved");
    W->close();
}

} // namespace

int main(int argc, char **argv)
{
    // A box nobody answers must not keep the tests waiting.
    std::thread([] {
        std::this_thread::sleep_for(std::chrono::seconds(90));
        std::fprintf(stderr, "FAILED: the program did not end\n");
        std::_Exit(3);
    }).detach();

    QTemporaryDir home;
    if (!home.isValid())
        return 2;
    // Nothing is read from or written under the user's own folders.
    for (const char *sub : {"", "/.config", "/.local/share", "/run"})
        QDir().mkpath(home.path() + QString::fromLatin1(sub));
    QFile::setPermissions(home.path() + "/run", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    qputenv("HOME", home.path().toUtf8());
    qputenv("XDG_CONFIG_HOME", (home.path() + "/.config").toUtf8());
    qputenv("XDG_DATA_HOME", (home.path() + "/.local/share").toUtf8());
    qputenv("XDG_RUNTIME_DIR", (home.path() + "/run").toUtf8());

    RegisterDoorClasses();
    const QString library = home.path() + QStringLiteral("/Кухни.qdl");
    {
        TDoorsLibrary lib;
        lib.NewDoorPanels()->SetName(QStringLiteral("Образец"));
        lib.SaveToFile(library);
    }

    QByteArray program = argc > 0 ? QByteArray(argv[0]) : QByteArray("talvenors_driver");
    QByteArray libArg = library.toLocal8Bit();
    char *args[] = {program.data(), libArg.data(), nullptr};
    int count = 2;
    // The program's own instance name: the runtime folder is the driver's.
    TTalvenorsStart start;
    start.MainWindowCreated = [&](TFrmTalvenors *w) {
        QTimer::singleShot(300, w, [w, library] { Drive(w, library); });
    };
    const int code = TalvenorsMain(count, args, start);
    Check(code == 0, "the program ends with 0");

    TDoorsLibrary saved;
    Check(saved.LoadFromFile(library), "the saved library reads back");
    QStringList names;
    for (int i = 0; i < saved.Count(); ++i)
        names << saved.Items(i)->Name();
    names.sort();
    Check(names == QStringList({QStringLiteral("Кухонная дверь"), QStringLiteral("Образец")}),
          "the saved library holds both designs");

    const QString state = home.path() + QStringLiteral("/.config/Vorta10/Talvenor.xml");
    Check(QFileInfo::exists(state), "the state file is written");
    if (QFileInfo::exists(state)) {
        TXBSDoc doc;
        doc.LoadFromFile(state);
        Check(doc.ReadString("RecentFiles") == library + QStringLiteral("\r\n"), "the library is the recent file");
    }
    Check(QFileInfo::exists(home.path() + QStringLiteral("/.config/Vorta10/Settings.xml")),
          "the settings are written");
    if (Failures == 0)
        std::fprintf(stderr, "the program ran, saved the library and ended\n");
    return Failures == 0 ? 0 : 1;
}
