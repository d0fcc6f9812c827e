// The specification editor offscreen: files, the grid keys, sections and
// positions with their questions, the repeated-position check on both ways
// out, and the sheets opened as drafting windows through the recording host.
#include "../draft2d_editor/Child2DHarness.h"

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

    // Another first line leaves the grid as it was.
    const QString other = Dir.filePath(QStringLiteral("другое.spc"));
    WriteTextLines(other, {QStringLiteral("Не таблица"), QStringLiteral("x\ty")});
    g.OpenNewFile(other);
    EXPECT_EQ(SpecifGet(g, 1, 4), QStringLiteral("Корпус"));
}

TEST_F(FormSpecif, GridKeys)
{
    TFormSpecif f;
    f.show();
    QApplication::setActiveWindow(&f);
    for (int r = 1; r <= 3; ++r)
        SpecifSet(f, r, 4, QString::number(r));
    f.SetCurrentRow(2);
    QTest::keyClick(f.Grid, Qt::Key_U, Qt::ControlModifier);
    EXPECT_EQ(SpecifGet(f, 1, 4), QStringLiteral("2"));
    EXPECT_EQ(f.CurrentRow(), 1);
    QTest::keyClick(f.Grid, Qt::Key_D, Qt::ControlModifier);
    EXPECT_EQ(SpecifGet(f, 2, 4), QStringLiteral("2"));
    EXPECT_EQ(f.CurrentRow(), 2);
    QTest::keyClick(f.Grid, Qt::Key_Insert);
    EXPECT_EQ(f.Grid->rowCount(), 501);
    EXPECT_TRUE(SpecifGet(f, 2, 4).isEmpty());
    EXPECT_EQ(SpecifGet(f, 3, 4), QStringLiteral("2"));
    QTest::keyClick(f.Grid, Qt::Key_Delete);
    EXPECT_EQ(f.Grid->rowCount(), 500);
    EXPECT_EQ(SpecifGet(f, 2, 4), QStringLiteral("2"));
    // F4: editing on, the other commands off, and back.
    QTest::keyClick(f.Grid, Qt::Key_F4);
    EXPECT_TRUE(f.Editing());
    EXPECT_FALSE(f.ActSort->isEnabled());
    QTest::keyClick(f.Grid, Qt::Key_F4);
    EXPECT_FALSE(f.Editing());
    EXPECT_TRUE(f.ActSort->isEnabled());
    // The text height reads a decimal comma.
    f.EditHeight->selectAll();
    QTest::keyClicks(f.EditHeight, QStringLiteral("4,5"));
    f.EditHeight->interpretText();
    EXPECT_EQ(f.TextHeight(), 4.5);
    // Ctrl+S sorts the sections.
    SpecifSet(f, 5, 4, QStringLiteral("Материалы"));
    SpecifSet(f, 6, 4, QStringLiteral("Шпон"));
    SpecifSet(f, 7, 4, QStringLiteral("Клей"));
    QTest::keyClick(f.Grid, Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(SpecifGet(f, 6, 4), QStringLiteral("Клей"));
    f.reject();
}

TEST_F(FormSpecif, SectionAskedForTheSecondTime)
{
    TFormSpecif f;
    f.SetCurrentRow(1);
    f.InsertSection(4);
    EXPECT_EQ(SpecifGet(f, 1, 4), QStringLiteral("Детали"));
    EXPECT_EQ(f.CurrentRow(), 2);
    EXPECT_TRUE(Boxes.Texts.isEmpty());
    Boxes.Answer = mrNo;
    f.InsertSection(4);
    EXPECT_EQ(Boxes.Texts, QStringList{QStringLiteral("Раздел уже существует. Вставить еще один?")});
    EXPECT_TRUE(SpecifGet(f, 2, 4).isEmpty());
    Boxes.Answer = mrYes;
    f.InsertSection(4);
    EXPECT_EQ(SpecifGet(f, 2, 4), QStringLiteral("Детали"));
}

TEST_F(FormSpecif, PositionsFromTheCurrentRow)
{
    TFormSpecif f;
    SpecifSet(f, 1, 4, QStringLiteral("Детали"));
    SpecifSet(f, 2, 4, QStringLiteral("а"));
    SpecifSet(f, 3, 4, QStringLiteral("б"));
    SpecifSet(f, 4, 4, QStringLiteral("Материалы"));
    SpecifSet(f, 5, 4, QStringLiteral("в"));
    f.SetCurrentRow(2);
    SpecifOnModal<TFormSetPos>([](TFormSetPos &d) {
        EXPECT_EQ(d.SpinStart->value(), 1);
        // "1,6" and "2.4" alike, rounded.
        d.SpinStart->selectAll();
        QTest::keyClicks(d.SpinStart, QStringLiteral("1,6"));
        d.SpinStep->selectAll();
        QTest::keyClicks(d.SpinStep, QStringLiteral("2.4"));
        d.accept();
    });
    QTest::keyClick(f.Grid, Qt::Key_P, Qt::ControlModifier);
    EXPECT_EQ(SpecifGet(f, 2, 2), QStringLiteral("2"));
    EXPECT_EQ(SpecifGet(f, 3, 2), QStringLiteral("4"));
    EXPECT_TRUE(SpecifGet(f, 5, 2).isEmpty());
    // A position that is no whole number: the conversion error, then 1.
    SpecifSet(f, 3, 2, QStringLiteral("2а"));
    f.SetCurrentRow(3);
    SpecifOnModal<TFormSetPos>([](TFormSetPos &d) {
        EXPECT_EQ(d.SpinStart->value(), 1);
        d.reject();
    });
    f.SetPositions();
    EXPECT_EQ(Boxes.Texts.size(), 1);
}

TEST_F(FormSpecif, RepeatedPositionsAskedOnBothWaysOut)
{
    for (const bool ok : {true, false}) {
        SCOPED_TRACE(ok);
        Boxes.Texts.clear();
        TFormSpecif f;
        f.show();
        SpecifSet(f, 1, 2, QStringLiteral("1"));
        SpecifSet(f, 2, 2, QStringLiteral("2"));
        SpecifSet(f, 3, 2, QStringLiteral("1"));
        Boxes.Answer = mrYes;
        ok ? f.done(QDialog::Accepted) : f.reject();
        EXPECT_EQ(Boxes.Texts, QStringList{QStringLiteral("Есть одинаковые позиции! Исправить?")});
        EXPECT_TRUE(f.isVisible());
        EXPECT_EQ(f.CurrentRow(), 3);
        Boxes.Answer = mrNo;
        ok ? f.done(QDialog::Accepted) : f.reject();
        EXPECT_FALSE(f.isVisible());
        EXPECT_EQ(f.result(), ok ? QDialog::Accepted : QDialog::Rejected);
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
