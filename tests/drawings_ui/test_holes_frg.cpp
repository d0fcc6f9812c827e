// The hole symbols dialog: which fasteners and holes each page lists, the
// short label, the fragment boxes with their choices and previews, copy and
// paste, the pop-up menu of all symbols with the fastener library read from a
// folder, the fastener mode, and OK against Cancel.
#include "../drawings/DrawingsTestSupport.h"

#include "core/VorFileDialog.h"
#include "core/XBSFormat.h"
#include "core/ui/PaintBoxWMF.h"
#include "draft2d/model/RWFiles.h"
#include "draft2d/model/TypebufOkn.h"
#include "draft2d/model/typePrim.h"
#include "drawings/DrawingsLinks.h"
#include "drawings/DrawingsSymbols.h"
#include "drawings/ui/VorHolesFRG.h"
#include "furniture/FurnArticles.h"
#include "furniture/FurnPanel.h"
#include "furniture/Fasteners.h"
#include "furniture/XBS3DFileLoaders.h"
#include "geometry/Geometry2DElemList.h"
#include "kernel3d/Designer3D.h"
#include "kernel3d/XBS3DFile.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>

using drawings::IFastenerLibrary;
using drawings::SetFastenerLibrary;
using drawings::TVtFastSymbol;
using drawings::TVtFastSymbols;
using drawings::TVtHoleSymbol;

namespace {

TVtHoleSymbol *HfAddHole(TVtFastSymbol *F, double D, double Depth, bool Blind, bool InModel = false)
{
    TVtHoleSymbol *h = F->Add();
    h->Diameter = D;
    h->Depth = Depth;
    h->Blind = Blind;
    h->InModel = InModel;
    return h;
}

TVtFastSymbol *HfAddFast(TVtFastSymbols &L, const QString &Name, bool InModel)
{
    TVtFastSymbol *f = L.Add();
    f->Name = Name;
    f->InModel = InModel;
    return f;
}

QStringList HfTexts(const QListWidget *List)
{
    QStringList r;
    for (int i = 0; i < List->count(); ++i)
        r << List->item(i)->text();
    return r;
}

QStringList HfComboItems(const QComboBox *Combo)
{
    QStringList r;
    for (int i = 0; i < Combo->count(); ++i)
        r << Combo->itemText(i);
    return r;
}

// Types Text into W key by key (any alphabet).
void HfTypeText(QWidget *W, const QString &Text)
{
    for (QChar c : Text)
        QTest::sendKeyEvent(QTest::Click, W, Qt::Key_unknown, QString(c), Qt::NoModifier);
}

QByteArray HfSaved(const TVtFastSymbols &L)
{
    TNativeXml xml;
    L.SaveTo(xml.Root());
    return xml.SaveToBytes();
}

// The open dialog answered by the test: the files offered, and the answer.
class THolesDialogRunner : public IFileDialogRunner
{
public:
    THolesDialogRunner() { FOld = SetFileDialogRunner(this); }
    ~THolesDialogRunner() override { SetFileDialogRunner(FOld); }
    bool Execute(const TFileDialogSetup &Setup, QStringList &Files, int &) override
    {
        Shown << Setup.FileName;
        Files = Answer;
        return !Answer.isEmpty();
    }
    QStringList Answer, Shown;

private:
    IFileDialogRunner *FOld = nullptr;
};

// The fastener library of one folder of fitting files.
class TFolderFastenerLibrary : public IFastenerLibrary
{
public:
    explicit TFolderFastenerLibrary(const QString &AFolder) : FFolder(AFolder) { SetFastenerLibrary(this); }
    ~TFolderFastenerLibrary() override { SetFastenerLibrary(nullptr); }
    void ForEachFastener(const std::function<void(const TFastener &)> &Take) override
    {
        const QDir dir(FFolder);
        for (const QString &name : dir.entryList({QStringLiteral("*.f3d")}, QDir::Files, QDir::Name)) {
            TDesigner3D temp;
            if (T3DPtr<TFastener> f = LoadFastener(dir.filePath(name), &temp))
                Take(*f);
        }
    }

private:
    QString FFolder;
};

// A fitting file of one fastener with one hole.
void HfWriteFittingFile(const QString &File, const QString &FastName, double D, double Depth, bool Blind)
{
    TDesigner3D ds;
    TXBS3DFile doc(&ds);
    doc.WriteHeader();
    auto article = TObject3D::CreateTemp<TFurnArticle>(&ds);
    article->SetName(FastName);
    article->SetFileType(fftFurniture);
    article->SetFurniture(true);
    article->SaveToXBS(doc.ArticleNode());
    TXBSNode *furn = doc.FurnListNode()->NodeNew("F3");
    furn->WriteString("Name", FastName);
    THole hole;
    hole.Direction = TVector3d(0, 0, -1);
    hole.SetDiameter(D);
    hole.Depth = Depth;
    hole.DrillMode = Blind ? hdmBlind : hdmThrough;
    hole.SaveToXBS(furn->FindOrCreate("Holes")->NodeNew("Hole"));
    doc.SaveToFile(File);
}

// A fragment of two lines.
QString HfWriteFragment(const QTemporaryDir &Dir, const QString &Name)
{
    const QString file = Dir.filePath(Name);
    TOblBufer buf(TempLayerNumber);
    EXPECT_TRUE(AddLin(&buf, TPColor{0x0000FF, false}, 1, 0, 0, 0, LIN{{0, 0}, {40, 0}}));
    EXPECT_TRUE(AddLin(&buf, TPColor{0x0000FF, false}, 1, 0, 0, 0, LIN{{40, 0}, {40, 20}}));
    TRWFiles::WriteFrgToFile(buf, file);
    return file;
}

class HolesFRG : public DrawingsTest
{
protected:
    // "Евровинт" of the model, with two holes of the model and one outside;
    // "Шкант" of the model with its only hole outside; "Конфирмат" and
    // "Анкер" not in the model, the latter with nothing set.
    HolesFRG()
    {
        Euro = HfAddFast(Symbols, QStringLiteral("Евровинт"), true);
        EuroBlind = HfAddHole(Euro, 8, 12, true, true);
        HfAddHole(Euro, 5, 16, false, true);
        HfAddHole(Euro, 10, 30, true);
        TVtFastSymbol *dowel = HfAddFast(Symbols, QStringLiteral("Шкант"), true);
        HfAddHole(dowel, 8, 30, true);
        TVtFastSymbol *confirmat = HfAddFast(Symbols, QStringLiteral("Конфирмат"), false);
        HfAddHole(confirmat, 8, 12, true)->FrontFragment = QStringLiteral("conf.frw");
        HfAddFast(Symbols, QStringLiteral("Анкер"), false);
        HfAddHole(Symbols.Items(3), 6, 10, true);
    }

    TVtFastSymbols Symbols;
    TVtFastSymbol *Euro;
    TVtHoleSymbol *EuroBlind;
};

} // namespace

// The model page lists the model's fasteners and their holes of the model;
// the page of all symbols every fastener with every hole.
TEST_F(HolesFRG, PagesListFastenersAndHoles)
{
    TFormHolesFRG form(&Symbols, false);
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Условные обозначения отверстий крепежа"));
    EXPECT_EQ(form.LabelFast->text(), QStringLiteral("Крепеж:"));
    EXPECT_EQ(form.PageControlRight->currentWidget(), form.PageHoles);
    EXPECT_EQ(HfTexts(form.ListModel), (QStringList{"Евровинт", "Шкант"}));
    EXPECT_EQ(HfTexts(form.ListAll), (QStringList{"Анкер", "Евровинт", "Конфирмат", "Шкант"}));

    // The first fastener of the model, its holes of the model only.
    EXPECT_EQ(form.CurFastSymbol()->Name, QStringLiteral("Евровинт"));
    EXPECT_EQ(form.LabelFastName->text(), QStringLiteral("Евровинт"));
    EXPECT_EQ(HfTexts(form.ListHoles), (QStringList{"D=5", "D=8x12"}));
    ASSERT_NE(form.CurHoleSymbol(), nullptr);
    EXPECT_EQ(form.CurHoleSymbol()->Diameter, 5);
    // A through hole: no depth.
    EXPECT_EQ(form.EditDiameter->text(), QStringLiteral("5"));
    EXPECT_FALSE(form.EditDepth->isEnabled());
    EXPECT_TRUE(form.EditDepth->text().isEmpty());
    form.ListHoles->setCurrentRow(1);
    EXPECT_EQ(form.ItemHole(form.ListHoles->currentItem())->Depth, 12);
    EXPECT_TRUE(form.EditDepth->isEnabled());
    EXPECT_EQ(form.EditDepth->text(), QStringLiteral("12"));

    // A fastener of the model whose holes all lie outside it: nothing on the
    // model page, every hole on the page of all symbols.
    form.ListModel->setCurrentRow(1);
    EXPECT_EQ(form.CurFastSymbol()->Name, QStringLiteral("Шкант"));
    EXPECT_EQ(form.ListHoles->count(), 0);
    EXPECT_EQ(form.CurHoleSymbol(), nullptr);
    EXPECT_FALSE(form.EditShortName->isEnabled());
    EXPECT_FALSE(form.ComboFragment[hfsFront]->isEnabled());
    form.PageControlFast->setCurrentWidget(form.TabAll);
    EXPECT_TRUE(form.HolesInAll());
    EXPECT_EQ(form.CurFastSymbol()->Name, QStringLiteral("Анкер"));
    form.ListAll->setCurrentRow(3);
    EXPECT_EQ(form.CurFastSymbol()->Name, QStringLiteral("Шкант"));
    EXPECT_EQ(HfTexts(form.ListHoles), (QStringList{"D=8x30"}));
    EXPECT_TRUE(form.EditShortName->isEnabled());
    form.ListAll->setCurrentRow(1);
    EXPECT_EQ(HfTexts(form.ListHoles), (QStringList{"D=10x30", "D=5", "D=8x12"}));
}

// Nothing in the model: no fastener shown until the page of all symbols.
TEST_F(HolesFRG, EmptyModelPageShowsNothing)
{
    TVtFastSymbols none;
    HfAddHole(HfAddFast(none, QStringLiteral("Петля"), false), 35, 12, true);
    TFormHolesFRG form(&none, false);
    EXPECT_EQ(form.ListModel->count(), 0);
    EXPECT_EQ(form.CurFastSymbol(), nullptr);
    EXPECT_TRUE(form.LabelFastName->text().isEmpty());
    EXPECT_EQ(form.ListHoles->count(), 0);
    form.PageControlFast->setCurrentWidget(form.TabAll);
    ASSERT_NE(form.CurFastSymbol(), nullptr);
    EXPECT_EQ(HfTexts(form.ListHoles), (QStringList{"D=35x12"}));
}

// Typing the automatic label (the name cut to three characters with a full
// stop) empties the stored one; anything else is stored.
TEST_F(HolesFRG, ShortNameTyped)
{
    TFormHolesFRG form(&Symbols, false);
    ASSERT_NE(form.CurHoleSymbol(), nullptr);
    TVtHoleSymbol *hole = form.CurHoleSymbol();
    EXPECT_EQ(form.EditShortName->text(), QStringLiteral("Евр"));
    for (const auto &[typed, stored] : std::initializer_list<std::pair<const char *, const char *>>{
             {"Е8", "Е8"}, {"Евр.", ""}, {"Евр", "Евр"}, {"", ""}}) {
        form.EditShortName->setText(QStringLiteral("old"));
        form.EditShortName->selectAll();
        hole->ShortName = QStringLiteral("old");
        if (*typed)
            HfTypeText(form.EditShortName, QString::fromUtf8(typed));
        else
            QTest::keyClick(form.EditShortName, Qt::Key_Backspace);
        EXPECT_EQ(hole->ShortName, QString::fromUtf8(stored)) << typed;
    }
}

// The choices of a fragment box: the same side of the same hole kind of the
// other fasteners, each once, never empty nor the current file.
TEST_F(HolesFRG, FragmentChoicesArePure)
{
    TVtFastSymbols l;
    TVtFastSymbol *own = HfAddFast(l, QStringLiteral("Свой"), true);
    TVtHoleSymbol *hole = HfAddHole(own, 8, 12, true, true);
    hole->FrontFragment = QStringLiteral("mine.frw");
    // The fastener's own holes are not offered even of the same kind.
    HfAddHole(own, 8, 12, true)->FrontFragment = QStringLiteral("own.frw");
    struct Case
    {
        double D, Depth;
        bool Blind;
        const char *Front, *Back;
    };
    const Case cases[] = {
        {8, 12, true, "a.frw", "back.frw"},
        {8.0004, 12.0004, true, "b.frw", ""},   // within the accuracy
        {8, 12, true, "a.frw", "back.frw"},      // offered once
        {8, 12, true, "", ""},                   // nothing to offer
        {8, 12, true, "mine.frw", ""},           // the current file
        {8, 12, false, "through.frw", ""},       // another blind flag
        {10, 12, true, "wide.frw", ""},          // another diameter
        {8, 20, true, "deep.frw", ""},           // another depth
    };
    for (const Case &c : cases) {
        TVtHoleSymbol *h = HfAddHole(HfAddFast(l, QStringLiteral("F"), false), c.D, c.Depth, c.Blind);
        h->FrontFragment = QString::fromUtf8(c.Front);
        h->BackFragment = QString::fromUtf8(c.Back);
    }
    const QByteArray before = HfSaved(l);
    EXPECT_EQ(HoleFragmentChoices(l, *hole, hfsFront), (QStringList{"a.frw", "b.frw"}));
    EXPECT_EQ(HoleFragmentChoices(l, *hole, hfsBack), (QStringList{"back.frw"}));
    EXPECT_TRUE(HoleFragmentChoices(l, *hole, hfsTorec).isEmpty());
    // Asked again, the same answer, and the list untouched.
    EXPECT_EQ(HoleFragmentChoices(l, *hole, hfsFront), (QStringList{"a.frw", "b.frw"}));
    EXPECT_EQ(HfSaved(l), before);

    // The dialog's boxes offer exactly these; choosing one stores it.
    TFormHolesFRG form(&l, false);
    form.ListHoles->setCurrentRow(0);
    TVtHoleSymbol *shown = form.CurHoleSymbol();
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(HfComboItems(form.ComboFragment[hfsFront]), HoleFragmentChoices(form.WorkSymbols(), *shown, hfsFront));
    EXPECT_EQ(form.ComboFragment[hfsFront]->currentText(), QStringLiteral("mine.frw"));
    EXPECT_EQ(form.ComboFragment[hfsTorec]->count(), 0);
    form.ComboFragment[hfsFront]->setCurrentIndex(1);
    emit form.ComboFragment[hfsFront]->activated(1);
    EXPECT_EQ(shown->FrontFragment, QStringLiteral("b.frw"));
    // Now the other fastener's "mine.frw" is offered, the own one's never.
    EXPECT_EQ(HfComboItems(form.ComboFragment[hfsFront]), (QStringList{"a.frw", "mine.frw"}));
}

// Enter in a fragment box takes its text and leaves the dialog open; "X"
// clears; the file button starts from the current file and stores the
// chosen one; the previews show the files that read.
TEST_F(HolesFRG, FragmentEditingAndPreviews)
{
    QTemporaryDir dir;
    const QString frw = HfWriteFragment(dir, QStringLiteral("Евро.frw"));
    THolesDialogRunner runner;
    TFormHolesFRG form(&Symbols, false);
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    TVtHoleSymbol *hole = form.CurHoleSymbol();
    ASSERT_NE(hole, nullptr);
    for (THoleFragmentSide s : {hfsFront, hfsBack, hfsTorec})
        EXPECT_TRUE(form.Picture[s]->pixmap().isNull());

    QLineEdit *edit = form.ComboFragment[hfsBack]->lineEdit();
    edit->setFocus();
    edit->setText(frw);
    QTest::keyClick(edit, Qt::Key_Return);
    EXPECT_EQ(hole->BackFragment, frw);
    EXPECT_TRUE(form.isVisible());
    EXPECT_FALSE(form.Picture[hfsBack]->pixmap().isNull());
    EXPECT_TRUE(form.Picture[hfsFront]->pixmap().isNull());

    // A file that does not read clears the picture again.
    edit->setText(dir.filePath(QStringLiteral("нет.frw")));
    QTest::keyClick(edit, Qt::Key_Enter);
    EXPECT_TRUE(form.Picture[hfsBack]->pixmap().isNull());

    runner.Answer = QStringList{frw};
    QTest::mouseClick(form.ButtonFile[hfsTorec], Qt::LeftButton);
    EXPECT_EQ(hole->TorecFragment, frw);
    EXPECT_FALSE(form.Picture[hfsTorec]->pixmap().isNull());
    runner.Answer.clear();
    QTest::mouseClick(form.ButtonFile[hfsTorec], Qt::LeftButton);   // cancelled
    EXPECT_EQ(runner.Shown, (QStringList{QString(), frw}));
    EXPECT_EQ(hole->TorecFragment, frw);
    QTest::mouseClick(form.ButtonClear[hfsTorec], Qt::LeftButton);
    EXPECT_TRUE(hole->TorecFragment.isEmpty());
    EXPECT_TRUE(form.Picture[hfsTorec]->pixmap().isNull());
    form.reject();
}

// "Копировать параметры" keeps the label and the three files of a hole;
// "Вставить параметры" gives them to another, which keeps its size.
TEST_F(HolesFRG, CopyAndPasteParameters)
{
    EuroBlind->ShortName = QStringLiteral("Э");
    EuroBlind->FrontFragment = QStringLiteral("f.frw");
    EuroBlind->BackFragment = QStringLiteral("b.frw");
    EuroBlind->TorecFragment = QStringLiteral("t.frw");
    TFormHolesFRG form(&Symbols, false);
    QTest::mouseClick(form.ButtonPaste, Qt::LeftButton);   // nothing copied yet
    form.ListHoles->setCurrentRow(1);
    TVtHoleSymbol *from = form.CurHoleSymbol();
    ASSERT_EQ(from->Diameter, 8);
    QTest::mouseClick(form.ButtonCopy, Qt::LeftButton);
    ASSERT_NE(form.ClipHoleSymbol(), nullptr);
    from->FrontFragment = QStringLiteral("later.frw");   // the copy was taken before
    form.ListAll->setCurrentRow(3);
    form.ListHoles->setCurrentRow(0);
    TVtHoleSymbol *to = form.CurHoleSymbol();
    ASSERT_EQ(to->Parent->Name, QStringLiteral("Шкант"));
    QTest::mouseClick(form.ButtonPaste, Qt::LeftButton);
    EXPECT_EQ(to->ShortName, QStringLiteral("Э"));
    EXPECT_EQ(to->FrontFragment, QStringLiteral("f.frw"));
    EXPECT_EQ(to->BackFragment, QStringLiteral("b.frw"));
    EXPECT_EQ(to->TorecFragment, QStringLiteral("t.frw"));
    EXPECT_EQ(to->Depth, 30);
    EXPECT_EQ(form.EditShortName->text(), QStringLiteral("Э"));
    EXPECT_EQ(form.ComboFragment[hfsBack]->currentText(), QStringLiteral("b.frw"));
}

// The pop-up menu of all symbols: "Удалить" spares fasteners of the model,
// "Удалить не назначенные" removes those with nothing set, and "Считать с
// базы крепежа" takes in a fastener folder.
TEST_F(HolesFRG, PopupMenuOfAllSymbols)
{
    TFormHolesFRG form(&Symbols, false);
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    form.PageControlFast->setCurrentWidget(form.TabAll);
    // A right press acts on the item under the pointer.
    form.ListAll->item(0)->setSelected(true);
    QTest::mousePress(form.ListAll->viewport(), Qt::RightButton, {},
                      form.ListAll->visualItemRect(form.ListAll->item(2)).center());
    EXPECT_EQ(form.ListAll->selectedItems(), QList<QListWidgetItem *>{form.ListAll->item(2)});
    QTest::mouseRelease(form.ListAll->viewport(), Qt::RightButton, {},
                        form.ListAll->visualItemRect(form.ListAll->item(2)).center());
    auto select = [&](std::initializer_list<const char *> Names) {
        form.ListAll->clearSelection();
        for (const char *n : Names)
            for (QListWidgetItem *i : form.ListAll->findItems(QString::fromUtf8(n), Qt::MatchExactly))
                i->setSelected(true);
    };
    select({"Евровинт"});
    form.ActionDelete->trigger();
    EXPECT_EQ(form.ListAll->count(), 4);
    // The model's fastener stays, the other one of the selection goes.
    select({"Шкант", "Конфирмат"});
    form.ActionDelete->trigger();
    EXPECT_EQ(HfTexts(form.ListAll), (QStringList{"Анкер", "Евровинт", "Шкант"}));
    EXPECT_EQ(form.WorkSymbols().Count(), 3);
    EXPECT_EQ(form.CurFastSymbol(), form.ItemFast(form.ListAll->item(0)));

    // "Анкер" has nothing set; a label of its own would keep it.
    form.ActionDeleteUnassigned->trigger();
    EXPECT_EQ(HfTexts(form.ListAll), (QStringList{"Евровинт", "Шкант"}));
    EXPECT_EQ(Symbols.Count(), 4);   // the caller's list is untouched

    QTemporaryDir dir;
    HfWriteFittingFile(dir.filePath(QStringLiteral("a.f3d")), QStringLiteral("Стяжка"), 15, 13, true);
    HfWriteFittingFile(dir.filePath(QStringLiteral("b.f3d")), QStringLiteral("Шкант"), 8, 30, true);
    {
        RegisterFurnitureClasses();
        TFolderFastenerLibrary library(dir.path());
        form.ActionImport->trigger();
    }
    EXPECT_EQ(HfTexts(form.ListAll), (QStringList{"Евровинт", "Стяжка", "Шкант"}));
    EXPECT_EQ(HfTexts(form.ListModel), (QStringList{"Евровинт", "Шкант"}));
    TVtFastSymbol *tie = form.WorkSymbols().FindFast(QStringLiteral("Стяжка"));
    ASSERT_NE(tie, nullptr);
    EXPECT_FALSE(tie->InModel);
    ASSERT_EQ(tie->Count(), 1);
    EXPECT_EQ(HoleSymbolCaption(*tie->Items(0)), QStringLiteral("D=15x13"));
    // A fastener already listed gets no second entry nor a second hole.
    EXPECT_EQ(form.WorkSymbols().FindFast(QStringLiteral("Шкант"))->Count(), 1);
}

// The fastener mode: its own caption and page, the fastener's fragment with
// its picture; text typed into the box is not stored.
TEST_F(HolesFRG, FastenerMode)
{
    QTemporaryDir dir;
    const QString frw = HfWriteFragment(dir, QStringLiteral("Стол.frw"));
    Euro->FragmentFileName = frw;
    THolesDialogRunner runner;
    TFormHolesFRG form(&Symbols, true);
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Условные обозначения крепежа"));
    EXPECT_EQ(form.PageControlRight->currentWidget(), form.PageFast);
    EXPECT_EQ(form.ComboFastFragment->currentText(), frw);
    EXPECT_FALSE(form.Preview->PictureSize().isEmpty());

    form.ComboFastFragment->setEditText(QStringLiteral("typed.frw"));
    QTest::keyClick(form.ComboFastFragment->lineEdit(), Qt::Key_Return);
    EXPECT_EQ(form.CurFastSymbol()->FragmentFileName, frw);

    form.ListModel->setCurrentRow(1);
    EXPECT_TRUE(form.ComboFastFragment->currentText().isEmpty());
    EXPECT_TRUE(form.Preview->PictureSize().isEmpty());
    runner.Answer = QStringList{frw};
    QTest::mouseClick(form.ButtonFastFile, Qt::LeftButton);
    EXPECT_EQ(form.CurFastSymbol()->FragmentFileName, frw);
    EXPECT_FALSE(form.Preview->PictureSize().isEmpty());
    QTest::mouseClick(form.ButtonFastClear, Qt::LeftButton);
    EXPECT_TRUE(form.CurFastSymbol()->FragmentFileName.isEmpty());
    EXPECT_TRUE(form.Preview->PictureSize().isEmpty());
}

// "Отмена" after edits leaves the list as it was; "ОК" (also by Enter) gives
// it the edits.
TEST_F(HolesFRG, CancelKeepsAndOkWrites)
{
    const QByteArray before = HfSaved(Symbols);
    for (bool ok : {false, true}) {
        bool shown = false;
        QTimer::singleShot(0, [&] {
            auto *form = qobject_cast<TFormHolesFRG *>(QApplication::activeModalWidget());
            ASSERT_NE(form, nullptr);
            shown = true;
            form->CurHoleSymbol()->FrontFragment = QStringLiteral("new.frw");
            form->PageControlFast->setCurrentWidget(form->TabAll);
            form->ListAll->item(0)->setSelected(true);
            form->ActionDelete->trigger();
            if (ok)
                QTest::keyClick(form->ListHoles, Qt::Key_Return);
            else
                QTest::mouseClick(form->ButtonCancel, Qt::LeftButton);
        });
        EXPECT_EQ(TFormHolesFRG::GetHolesFRG(&Symbols), ok);
        EXPECT_TRUE(shown);
        if (!ok)
            EXPECT_EQ(HfSaved(Symbols), before);
    }
    EXPECT_EQ(Symbols.Count(), 3);
    EXPECT_EQ(Symbols.FindFast(QStringLiteral("Анкер")), nullptr);
    EXPECT_EQ(Symbols.FindHole(QStringLiteral("Евровинт"), false, 16, 5)->FrontFragment, QStringLiteral("new.frw"));
    EXPECT_TRUE(Symbols.FindFast(QStringLiteral("Евровинт"))->Items(0)->InModel);
}
