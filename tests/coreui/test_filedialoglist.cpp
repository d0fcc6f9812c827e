// The file list of the program's file dialogs in the program's language: the
// kind of each entry and its date are the language's, not Qt's English words
// and the system's locale.
#include "core/ui/VorFileDialog.h"

#include "core/Localization.h"
#include "core/VorParamsPaths.h"

#include "DialogDriver.h"
#include "TempSettings.h"

#include <QAbstractItemModel>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTreeView>

#include <gtest/gtest.h>

namespace {

// The texts of the row of Name in the list's columns, once the list has it.
QStringList RowOf(QAbstractItemView *View, const QString &Name)
{
    QStringList row;
    const bool found = QTest::qWaitFor(
        [&] {
            const QAbstractItemModel *m = View->model();
            const QModelIndex root = View->rootIndex();
            for (int r = 0; r < m->rowCount(root); ++r)
                if (m->index(r, 0, root).data().toString() == Name) {
                    row.clear();
                    for (int c = 0; c < m->columnCount(root); ++c)
                        row << m->index(r, c, root).data().toString();
                    // The date comes once the entry's details are read.
                    return !row.value(3).isEmpty();
                }
            return false;
        },
        5000);
    return found ? row : QStringList();
}

} // namespace

TEST(FileDialogList, KindsAndDatesAreInTheProgramsLanguage)
{
    TTempSettings settings;
    TLocalization::SetLanguage(QStringLiteral("ru"));
    IFileDialogRunner *old = SetFileDialogRunner(nullptr);
    TQtFileDialogRunner runner;
    SetFileDialogRunner(&runner);

    const QString folder = settings.Params()->Paths()->DOORS.Path();
    QDir().mkpath(folder + "Старые");
    const QDateTime when(QDate(2026, 3, 5), QTime(14, 7));
    {
        QFile f(folder + "Двери.qdl");
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("x");
        f.close();
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.setFileTime(when, QFileDevice::FileModificationTime));
    }

    QStringList dir, file;
    TModalWatcher watcher([&](QDialog *d) {
        auto *view = d->findChild<QTreeView *>(QStringLiteral("treeView"));
        ASSERT_NE(view, nullptr);
        dir = RowOf(view, QStringLiteral("Старые"));
        file = RowOf(view, QStringLiteral("Двери.qdl"));
        d->reject();
    });
    QString name;
    EXPECT_FALSE(OpenFileDialog(ODoors, name, false));
    EXPECT_TRUE(watcher.Fired());
    SetFileDialogRunner(old);

    ASSERT_EQ(dir.size(), 4);
    ASSERT_EQ(file.size(), 4);
    EXPECT_EQ(dir[2], QStringLiteral("Папка"));
    EXPECT_EQ(file[2], QStringLiteral("Файл qdl"));
    EXPECT_EQ(file[3], QLocale(QLocale::Russian, QLocale::Russia).toString(when, QLocale::ShortFormat));
    for (const QString &text : {dir[2], file[1], file[3]})
        EXPECT_FALSE(text.contains(QRegularExpression(QStringLiteral("[A-Za-z]")))) << text.toStdString();
}
