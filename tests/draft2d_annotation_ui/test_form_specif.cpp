// The specification editor offscreen: files, the grid keys, sections and
// positions with their questions, the repeated-position check on both ways
// out, and the sheets opened as drafting windows through the recording host.
#include "../draft2d_editor/Child2DHarness.h"
#include "OneFileDialog.h"
#include "TestFiles.h"

#include "draft2d/annotation/KomTT.h"
#include "draft2d/annotation/ui/FormShtamp.h"
#include "draft2d/annotation/ui/FormSpecif.h"
#include "draft2d/editor/GetMaterial.h"
#include "core/VorParams.h"
#include "core/VorParamsPaths.h"
#include "draft2d/model/Lstamp.h"
#include "draft2d/model/typeStamp.h"
#include "draft2d/model/typeText.h"

#include <QApplication>
#include <QDoubleSpinBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QListWidget>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <optional>

namespace {

// Runs Fn on the dialog of type T once it is the modal one (a dialog that
// closes and the next that opens pass through the event loop in between).
template <class T>
void SpecifOnModal(std::function<void(T &)> Fn, int Tries = 500)
{
    QTimer::singleShot(0, [Fn, Tries] {
        auto *d = dynamic_cast<T *>(QApplication::activeModalWidget());
        if (d && d->isVisible()) {
            Fn(*d);
            return;
        }
        ASSERT_GT(Tries, 0) << "no modal dialog came";
        SpecifOnModal<T>(Fn, Tries - 1);
    });
}

void SpecifSet(TFormSpecif &F, int Row, int Column, const QString &Text)
{
    F.Grid->setItem(Row - 1, Column, new QTableWidgetItem(Text));
}

QString SpecifGet(TFormSpecif &F, int Row, int Column)
{
    const QTableWidgetItem *i = F.Grid->item(Row - 1, Column);
    return i ? i->text() : QString();
}

// An input kept beside the tests: 2,000 random bytes named as a specification.
QString DamagedInput(const char *Name)
{
    return QFileInfo(QString::fromUtf8(__FILE__)).absolutePath() + QStringLiteral("/data/") + QString::fromUtf8(Name);
}

struct FormSpecif : ::testing::Test, TChild2DFixture
{
    QTemporaryDir Dir;
};

} // namespace

TEST_F(FormSpecif, SaveAndOpen)
{
    TFormSpecif f;
    EXPECT_EQ(f.Grid->rowCount(), 500);
    EXPECT_EQ(f.Grid->horizontalHeaderItem(3)->text(), QStringLiteral("Обозначение"));
    SpecifSet(f, 1, 4, QStringLiteral("Корпус"));
    SpecifSet(f, 2, 3, QStringLiteral("АБВ"));
    SpecifSet(f, 4, 6, QStringLiteral("прим"));
    const QString name = Dir.filePath(QStringLiteral("спец.spc"));
    ASSERT_TRUE(f.SaveToFile(name));
    QFile file(name);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QStringList lines = DecodeTextLines(file.readAll());
    ASSERT_EQ(lines.size(), 5);
    EXPECT_EQ(lines[3], QString(7, QLatin1Char('\t')));

    TFormSpecif g;
    SpecifSet(g, 9, 0, QStringLiteral("старое"));
    g.OpenNewFile(name);
    EXPECT_EQ(g.VersTabl, 60);
    EXPECT_EQ(SpecifGet(g, 1, 4), QStringLiteral("Корпус"));
    EXPECT_EQ(SpecifGet(g, 4, 6), QStringLiteral("прим"));
    EXPECT_TRUE(SpecifGet(g, 9, 0).isEmpty());

    // Another first line, or bytes that are no text at all, leave the grid as
    // it was, and the message names the file; the rows are not taken for the
    // file's, so nothing is asked about on the way out.
    const QString other = Dir.filePath(QStringLiteral("другое.spc"));
    WriteTextLines(other, {QStringLiteral("Не таблица"), QStringLiteral("x\ty")});
    const QString random = Dir.filePath(QStringLiteral("мусор.spc"));
    ASSERT_TRUE(QFile::copy(DamagedInput("specification-random-bytes.spc"), random));
    for (const QString &file : {other, random}) {
        SCOPED_TRACE(file.toStdString());
        Boxes.Texts.clear();
        TOneFileRunner runner(file);
        g.ActOpen->trigger();
        EXPECT_EQ(runner.Titles(), QStringList{QStringLiteral("Открыть спецификацию")});
        EXPECT_EQ(Boxes.Texts,
                  QStringList{QStringLiteral("Не удалось прочитать файл %1: файл не является спецификацией").arg(file)});
        EXPECT_EQ(SpecifGet(g, 1, 4), QStringLiteral("Корпус"));
        EXPECT_EQ(SpecifGet(g, 4, 6), QStringLiteral("прим"));
        EXPECT_FALSE(g.RowsChanged());
    }
    // The save dialog is titled too and proposes the file last read.
    {
        TOneFileRunner runner(name);
        g.ActSave->trigger();
        ASSERT_EQ(runner.Setups.size(), 1u);
        EXPECT_EQ(runner.Setups[0].Title, QStringLiteral("Сохранить спецификацию"));
        EXPECT_EQ(runner.Setups[0].FileName, name);
    }
}

// Rows typed and not saved are asked about before they go, by every way out
// of the editor and by a new table or another file: "Отмена" keeps the editor
// and the rows, "Сохранить" writes them through the save dialog first (a
// cancelled dialog keeps them), "Нет" lets them go. Nothing typed, or the
// rows as last read or saved, go unasked.
TEST_F(FormSpecif, TypedRowsAreAskedAboutBeforeTheyGo)
{
    const QString question = QStringLiteral("Сохранить изменения в спецификации?");
    const QString saved = Dir.filePath(QStringLiteral("спец.spc"));
    const QString other = Dir.filePath(QStringLiteral("другая.spc"));
    WriteTextLines(other, {QStringLiteral("*Таблица Vorta v60*"), QStringLiteral("\t\t\t\tШкаф\t\t\t")});
    enum TWay { wTitleBar, wEsc, wCancel, wNew, wOpen };
    for (const TWay way : {wTitleBar, wEsc, wCancel, wNew, wOpen}) {
        SCOPED_TRACE(int(way));
        const bool closes = way == wTitleBar || way == wEsc || way == wCancel;
        // Goes that way, the save dialog answered with SaveAs; true when the
        // rows went (the editor closed, or took a new table or the other file).
        const auto go = [&](TFormSpecif &F, const std::optional<QString> &SaveAs) {
            TOneFileRunner runner(other);
            runner.SaveFile = SaveAs;
            F.show();
            if (way == wTitleBar) {
                F.close();
            } else if (way == wEsc) {
                QTest::keyClick(F.Grid, Qt::Key_Escape);
            } else if (way == wCancel) {
                for (QPushButton *b : F.findChildren<QPushButton *>())
                    if (b->text() == QStringLiteral("Отмена"))
                        b->click();
            } else {
                (way == wNew ? F.ActNew : F.ActOpen)->trigger();
            }
            QCoreApplication::processEvents();
            return closes ? !F.isVisible() : SpecifGet(F, 1, 4) != QStringLiteral("Корпус");
        };
        {
            TFormSpecif f;
            Boxes.Texts.clear();
            EXPECT_TRUE(go(f, {}));
            EXPECT_TRUE(Boxes.Texts.isEmpty());
        }
        TFormSpecif f;
        f.show();
        QApplication::setActiveWindow(&f);
        // Typed as a user does: F4 and the text into the name cell; the title
        // bar's button with the cell still open, the other ways after Enter
        // (Esc in an open cell takes back that cell's typing alone).
        f.Grid->setCurrentCell(0, SpecNameColumn);
        QTest::keyClick(f.Grid, Qt::Key_F4);
        ASSERT_TRUE(f.Editing());
        // One key press carrying the whole text opens the cell with it.
        QTest::sendKeyEvent(QTest::Press, f.Grid, Qt::Key_unknown, QStringLiteral("Корпус"), Qt::NoModifier);
        QWidget *cell = QApplication::focusWidget();
        ASSERT_TRUE(cell && cell != f.Grid);
        if (way != wTitleBar) {
            QTest::keyClick(cell, Qt::Key_Return);
            QCoreApplication::processEvents();   // the cell commits after its key
        }
        if (!closes)
            QTest::keyClick(f.Grid, Qt::Key_F4);
        struct TRound
        {
            int Answer;
            std::optional<QString> SaveAs;   // an empty name cancels the dialog
            bool Gone;
        };
        for (const TRound &r : {TRound{mrCancel, {}, false}, TRound{mrSave, QString(), false},
                                TRound{mrSave, saved, true}}) {
            SCOPED_TRACE(::testing::Message() << r.Answer << " " << r.SaveAs.value_or(QString()).toStdString());
            Boxes.Texts.clear();
            Boxes.Answer = r.Answer;
            EXPECT_EQ(go(f, r.SaveAs), r.Gone);
            EXPECT_EQ(Boxes.Texts, QStringList{question});
            if (!r.Gone)
                EXPECT_EQ(SpecifGet(f, 1, 4), QStringLiteral("Корпус"));
        }
        EXPECT_EQ(DecodeTextLines(FileBytes(saved)).value(1), QStringLiteral("\t\t\t\tКорпус\t\t\t"));
        // Nothing changed since: unasked.
        Boxes.Texts.clear();
        EXPECT_TRUE(go(f, {}));
        EXPECT_TRUE(Boxes.Texts.isEmpty());
        // "Нет" lets typed rows go.
        SpecifSet(f, 1, 4, QStringLiteral("Корпус"));
        SpecifSet(f, 2, 4, QStringLiteral("Полка"));
        Boxes.Answer = mrNo;
        EXPECT_TRUE(go(f, {}));
        EXPECT_EQ(Boxes.Texts, QStringList{question});
        EXPECT_EQ(FileBytes(saved).count("Полка"), 0);
    }
}

namespace {
// A specification of 40 parts: two sheets.
QString WriteFortyParts(const QDir &Dir)
{
    const QString name = Dir.filePath(QStringLiteral("Шкаф.spc"));
    QStringList lines{QStringLiteral("*Таблица Vorta v60*")};
    for (int i = 1; i <= 40; ++i)
        lines << QStringLiteral("\t\t%1\tАБВ.%1\tДеталь %1\t1\t\t").arg(i);
    WriteTextLines(name, lines);
    return name;
}
} // namespace

// OK draws the table onto one window per sheet through the host: form 3 then
// form 4 in the sheet view, the rows in view 1, the caption from the title
// block and the sheet count on the first sheet.
TEST_F(FormSpecif, SheetsOpenAsWindows)
{
    const QString name = WriteFortyParts(QDir(Dir.path()));
    for (const bool named : {true, false}) {
        SCOPED_TRACE(named);
        Host.Log.clear();
        SpecifOnModal<TFormSpecif>([named](TFormSpecif &f) {
            EXPECT_EQ(f.Grid->item(40 - 1, 4)->text(), QStringLiteral("Деталь 40"));
            SpecifOnModal<TFormShtamp>([named](TFormShtamp &s) {
                EXPECT_TRUE(s.OformSpecif());
                if (named) {
                    TListStamp &l = *s.List();
                    for (int i = 0; i < l.Count(); ++i)
                        if (!l.Items(i).fics && l.Items(i).fics_txt == QStringLiteral("Номер детали"))
                            l.Items(i).s[0] = QStringLiteral("АБВ.000 СП");
                }
                s.ButtonOk->click();
            });
            f.done(QDialog::Accepted);
        });
        std::vector<TChild2D *> windows;
        ASSERT_TRUE(RunSpecificationForm(name, &windows));
        ASSERT_EQ(windows.size(), 2u);
        EXPECT_EQ(Host.Only({"ChildCreated"}).size(), 2);
        for (size_t k = 0; k < windows.size(); ++k) {
            TChild2D *w = windows[k];
            EXPECT_EQ(w->windowTitle(), named ? QStringLiteral("АБВ.000 СП") : QStringLiteral("Шкаф"));
            TOblOkn &doc = *w->OknObl();
            EXPECT_EQ(doc.ListStampOkn->NomerStamp, k == 0 ? 3 : 4);
            const TOblBufer &sheet = *doc.Items(0)->Items(1);
            ASSERT_EQ(sheet.Count(), 1);
            const auto *stamp = static_cast<const TStamp *>(sheet.Items(0));
            EXPECT_EQ(stamp->Width, 210);
            EXPECT_EQ(stamp->Height, 297);
            if (k == 0) {
                bool count = false;
                for (int i = 0; i < stamp->Structur.Count(); ++i)
                    if (stamp->Structur.Items(i)->nom == ekText)
                        count = count || static_cast<const TText *>(stamp->Structur.Items(i))->Tte.txt == "2";
                EXPECT_TRUE(count);
            }
            int rows = 0;
            const TOblWid &view = *doc.Items(1);
            for (int l = 0; l < view.Count(); ++l)
                for (int i = 0; i < view.Items(l)->Count(); ++i) {
                    const TElement *e = view.Items(l)->Items(i);
                    rows += e->nom == ekText &&
                            static_cast<const TText *>(e)->Tte.txt.startsWith(QStringLiteral("Деталь"));
                }
            EXPECT_EQ(rows, k == 0 ? 27 : 13);
        }
        for (TChild2D *w : windows)
            delete w;
    }
}

// A caller that gives the windows (a drawing run) gets the sheets in them,
// asked for by number, their captions left as it set them; the title block's
// editor opens with the product's name, code and designation the caller
// gives, and the first sheet's title block carries them.
TEST_F(FormSpecif, SheetsGoIntoTheCallersWindows)
{
    const QString name = WriteFortyParts(QDir(Dir.path()));
    const auto cell = [](const TListStamp &L, const char *Title, int Line) {
        const int i = SpecStampCell(L, QString::fromUtf8(Title));
        return i >= 0 ? L.Items(i).s[size_t(Line)] : QStringLiteral("<no cell>");
    };
    QStringList opened;
    SpecifOnModal<TFormSpecif>([&](TFormSpecif &f) {
        SpecifOnModal<TFormShtamp>([&](TFormShtamp &s) {
            opened << cell(*s.List(), "Наименование детали", 0) << cell(*s.List(), "Наименование детали", 1)
                   << cell(*s.List(), "Номер детали", 0);
            s.ButtonOk->click();
        });
        f.done(QDialog::Accepted);
    });
    std::vector<int> asked;
    std::vector<std::unique_ptr<TChild2D>> given;
    ASSERT_TRUE(RunSpecificationForm(
        name, nullptr,
        [&](int Index) {
            asked.push_back(Index);
            given.push_back(std::make_unique<TChild2D>(&Host));
            given.back()->AfterConstruction();
            given.back()->setWindowTitle(QStringLiteral("Шкаф Лист_%1").arg(Index));
            return given.back().get();
        },
        TSpecStampTexts{{QStringLiteral("Шкаф ШК-1"), QStringLiteral("Спецификация")}, QStringLiteral("ШК-1.000")}));
    EXPECT_EQ(opened, (QStringList{"Шкаф ШК-1", "Спецификация", "ШК-1.000"}));
    EXPECT_EQ(asked, (std::vector<int>{1, 2}));
    for (size_t k = 0; k < given.size(); ++k) {
        EXPECT_EQ(given[k]->windowTitle(), QStringLiteral("Шкаф Лист_%1").arg(k + 1));
        EXPECT_EQ(given[k]->OknObl()->ListStampOkn->NomerStamp, k == 0 ? 3 : 4);
    }
    ASSERT_FALSE(given.empty());
    EXPECT_EQ(cell(*given[0]->OknObl()->ListStampOkn, "Наименование детали", 0), QStringLiteral("Шкаф ШК-1"));
}

TEST_F(FormSpecif, CancelledTitleBlockDrawsNothing)
{
    SpecifOnModal<TFormSpecif>([](TFormSpecif &f) {
        SpecifSet(f, 1, 4, QStringLiteral("Деталь"));
        SpecifOnModal<TFormShtamp>([](TFormShtamp &s) { s.ButtonCancel->click(); });
        f.done(QDialog::Accepted);
    });
    std::vector<TChild2D *> windows;
    EXPECT_TRUE(RunSpecificationForm(QString(), &windows));
    EXPECT_TRUE(windows.empty());
    EXPECT_TRUE(Host.Only({"ChildCreated"}).isEmpty());
}

// Ctrl+Ins: the value list of the column under the mouse; its first line
// goes into the current row.
TEST_F(FormSpecif, TextFromTheColumnsValueList)
{
    const QString folder = Settings.Params()->Paths()->TXT.Path();
    QDir().mkpath(folder);
    {
        QFile file(QDir(folder).filePath(QStringLiteral("Обозначение.spt")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("\xC0\xC1\xC2.001|x\r\n");
    }
    TFormSpecif f;
    f.show();
    f.MouseColumn = 3;
    f.SetCurrentRow(2);
    SpecifOnModal<TFormGetMaterial>([](TFormGetMaterial &d) {
        EXPECT_EQ(d.windowTitle(), QStringLiteral("Обозначение"));
        d.ListBox->setCurrentRow(0);
        d.ButtonOk->click();
    });
    QTest::keyClick(f.Grid, Qt::Key_Insert, Qt::ControlModifier);
    EXPECT_EQ(SpecifGet(f, 2, 3), QStringLiteral("АБВ.001"));
    // Cancel leaves the cell.
    SpecifOnModal<TFormGetMaterial>([](TFormGetMaterial &d) { d.ButtonCancel->click(); });
    f.InsertText();
    EXPECT_EQ(SpecifGet(f, 2, 3), QStringLiteral("АБВ.001"));
    f.reject();
}
