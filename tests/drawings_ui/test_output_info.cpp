// The output information dialog: which tabs it opens with, the materials'
// flags, sorting and moving rows, the "Все" boxes, the assembly items, what
// the maker's lists hold after OK and Cancel, and the keys.
#include "GridClicks.h"
#include "FakeDrawingSource.h"
#include "FakeSheetWindows.h"
#include "PanelDrawersTestSupport.h"

#include "core/VorParams.h"
#include "core/VorParamsSections.h"
#include "core/XBSFormat.h"
#include "draft2d/model/TypebufOkn.h"
#include "drawings/DrawingsKernel.h"
#include "drawings/DrawingsLinks.h"
#include "drawings/DrawingsMaker.h"
#include "drawings/DrawingsSpecifications.h"
#include "drawings/ui/VorOutputInfo.h"
#include "furniture/FurnArticles.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QHeaderView>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>
#include <QTimer>

// Inside the namespace rather than with a using-directive: the tests share a
// translation unit in unity builds.
namespace drawings {
namespace {

class OutputInfoTest : public PanelDrawersTest
{
protected:
    OutputInfoTest() { FAsms.ModeForPartnerSoft = true; }

    void AddMat(const char *Name, bool Drawing = true, bool Specific = true)
    {
        TDrawingMaterial *m = FMats.Add(QString::fromUtf8(Name));
        m->Drawing = Drawing;
        m->Specific = Specific;
    }

    TDrawingObj *AddAsm(const char *Name, const char *Pos, TDrawingObjType Type)
    {
        TObject3D *o = FDesigner.Model();
        if (Type != dotAssembly) {
            auto *p = TObject3D::CreateOwned<TFurnPanel>(FDesigner.Model());
            p->SetName(QString::fromUtf8(Name));
            p->SetArtPos(QString::fromUtf8(Pos));
            o = p;
        }
        TDrawingObj *e = FAsms.AddObject(o, true);
        e->DrawingObjType = Type;
        return e;
    }

    // The grid's rows as "name:DS" with D and S the two flags (+ or -).
    static QStringList Rows(const TFormOutputInfo &Form)
    {
        QStringList r;
        for (int i = 0; i < Form.SGMaterials->rowCount(); ++i) {
            const TDrawingMaterial *m = Form.RowMaterial(i);
            EXPECT_EQ(Form.SGMaterials->item(i, 0)->text(), m->Name);
            r << m->Name + QLatin1Char(':') + QLatin1Char(m->Drawing ? '+' : '-') +
                     QLatin1Char(m->Specific ? '+' : '-');
        }
        return r;
    }

    static QStringList List(const TMaterials &Mats)
    {
        QStringList r;
        for (int i = 0; i < Mats.Count(); ++i)
            r << Mats.Items(i)->Name + QLatin1Char(':') + QLatin1Char(Mats.Items(i)->Drawing ? '+' : '-') +
                     QLatin1Char(Mats.Items(i)->Specific ? '+' : '-');
        return r;
    }

    static QStringList Items(const QListWidget *List)
    {
        QStringList r;
        for (int i = 0; i < List->count(); ++i)
            r << List->item(i)->text();
        return r;
    }

    static QStringList Split(const char *Text) { return QString::fromUtf8(Text).split(QLatin1Char(' ')); }

    TMaterials FMats;
    TDrawingObjects FAsms;
};

} // namespace

TEST_F(OutputInfoTest, TabsFollowTheLists)
{
    struct Case
    {
        bool Mats, Asms;
    };
    for (const Case c : {Case{true, true}, Case{false, true}, Case{true, false}}) {
        SCOPED_TRACE(testing::Message() << c.Mats << c.Asms);
        FMats.Clear();
        FAsms.Clear();
        if (c.Mats)
            AddMat("ЛДСП");
        if (c.Asms)
            AddAsm("", "", dotAssembly);
        TFormOutputInfo form(FMats, c.Asms ? &FAsms : nullptr);
        form.show();
        QTabWidget *pages = form.PageControl;
        EXPECT_EQ(form.windowTitle(), QStringLiteral("Тип выходной информации"));
        EXPECT_EQ(pages->isTabVisible(pages->indexOf(form.TabDrawings)), c.Mats);
        EXPECT_EQ(pages->isTabVisible(pages->indexOf(form.TabAsm)), c.Asms);
        // Without materials the dialog opens on the assembly tab.
        EXPECT_EQ(pages->currentWidget(), c.Mats ? form.TabDrawings : form.TabAsm);
        EXPECT_EQ(pages->tabText(0), QStringLiteral("Чертежи"));
        EXPECT_EQ(pages->tabText(1), QStringLiteral("Сборочные чертежи"));
    }
}

// The titles, the order the title clicks cycle through (ordinal: capitals
// first), and "no sorting" bringing back the initial order with the flags
// changed in a sorted view.
TEST_F(OutputInfoTest, SortingAndBackToTheInitialOrder)
{
    AddMat("b");
    AddMat("C", true, false);
    AddMat("a", false, true);
    TFormOutputInfo form(FMats, nullptr);
    form.show();
    QTableWidget *grid = form.SGMaterials;
    EXPECT_EQ(Rows(form), Split("b:++ C:+- a:-+"));
    EXPECT_EQ(grid->horizontalHeaderItem(1)->text(), QStringLiteral("Чертеж"));
    EXPECT_EQ(grid->horizontalHeaderItem(2)->text(), QStringLiteral("Специф."));
    struct Step
    {
        const char *Rows, *Title;
        int Sort;
    };
    EXPECT_EQ(grid->horizontalHeaderItem(0)->text(), QStringLiteral("Материал"));
    ClickGridTitle(grid, 0);
    EXPECT_EQ(Rows(form), Split("C:+- a:-+ b:++"));
    EXPECT_EQ(grid->horizontalHeaderItem(0)->text(), QStringLiteral("Материал (По возрастанию)"));
    EXPECT_EQ(form.SortType(), 1);
    // "a" gets its drawing flag, "b" loses its specification flag.
    ClickGridCell(grid, 1, 1);
    ClickGridCell(grid, 2, 2);
    // A click in the name column or on a flag title changes no flag.
    ClickGridCell(grid, 0, 0);
    ClickGridTitle(grid, 1);
    EXPECT_EQ(Rows(form), Split("C:+- a:++ b:+-"));
    ClickGridTitle(grid, 0);
    EXPECT_EQ(Rows(form), Split("b:+- a:++ C:+-"));
    EXPECT_EQ(grid->horizontalHeaderItem(0)->text(), QStringLiteral("Материал (По убыванию)"));
    ClickGridTitle(grid, 0);
    EXPECT_EQ(Rows(form), Split("b:+- C:+- a:++"));
    EXPECT_EQ(grid->horizontalHeaderItem(0)->text(), QStringLiteral("Материал"));
    EXPECT_EQ(form.SortType(), 0);
    // A style above 2 counts as none.
    form.FillGrid(7);
    EXPECT_EQ(form.SortType(), 0);
    EXPECT_EQ(Rows(form), Split("b:+- C:+- a:++"));
}

// A material's row shows its article only when the settings say so.
TEST_F(OutputInfoTest, ArticleShownAsTheSettingsSay)
{
    FMats.Add(QStringLiteral("ЛДСП\rA12"));
    for (bool with : {false, true}) {
        SCOPED_TRACE(with);
        TVtParamsMain &main = *VtParams->Main();
        const bool saved = std::exchange(main.MaterialNameWithArticul, with);
        TFormOutputInfo form(FMats, nullptr);
        main.MaterialNameWithArticul = saved;
        const QString text = form.SGMaterials->item(0, 0)->text();
        EXPECT_TRUE(text.startsWith(QStringLiteral("ЛДСП"))) << text.toStdString();
        EXPECT_EQ(text.contains(QStringLiteral("A12")), with) << text.toStdString();
        EXPECT_FALSE(text.contains(QLatin1Char('\r')));
    }
}

// A "Все" box sets its flag on every row whenever its state changes, by a
// click or because a refill sets it from the flags.
TEST_F(OutputInfoTest, AllBoxesSetTheirColumn)
{
    AddMat("ЛДСП", true, false);
    AddMat("МДФ", false, false);
    AddMat("ДВП", true, false);
    TFormOutputInfo form(FMats, nullptr);
    form.show();
    // On opening: the first box ticked (some drawing flag), the second not.
    EXPECT_TRUE(form.CheckBoxDrawing->isChecked());
    EXPECT_FALSE(form.CheckBoxSpecific->isChecked());
    EXPECT_EQ(Rows(form), Split("ЛДСП:+- МДФ:-- ДВП:+-"));
    EXPECT_EQ(form.CheckBoxDrawing->text(), QStringLiteral("Все"));

    QTest::mouseClick(form.CheckBoxDrawing, Qt::LeftButton);
    EXPECT_EQ(Rows(form), Split("ЛДСП:-- МДФ:-- ДВП:--"));
    QTest::mouseClick(form.CheckBoxSpecific, Qt::LeftButton);
    EXPECT_EQ(Rows(form), Split("ЛДСП:-+ МДФ:-+ ДВП:-+"));
    // One drawing flag ticked leaves the box alone ...
    ClickGridCell(form.SGMaterials, 1, 1);
    EXPECT_FALSE(form.CheckBoxDrawing->isChecked());
    EXPECT_EQ(Rows(form), Split("ЛДСП:-+ МДФ:++ ДВП:-+"));
    // ... until sorting refills the grid: the box is ticked again and with it
    // every material's drawing flag.
    ClickGridTitle(form.SGMaterials, 0);
    EXPECT_TRUE(form.CheckBoxDrawing->isChecked());
    EXPECT_EQ(Rows(form), Split("ДВП:++ ЛДСП:++ МДФ:++"));
}

// Dragging a row handle moves the material; closing the dialog, by OK or by
// Cancel, hands the edited order and flags to the maker's list.
TEST_F(OutputInfoTest, MovedRowsAndFlagsReachTheListOnClosing)
{
    for (bool ok : {false, true}) {
        SCOPED_TRACE(ok);
        FMats.Clear();
        AddMat("ЛДСП");
        AddMat("МДФ");
        AddMat("ДВП");
        TFormOutputInfo form(FMats, nullptr);
        form.show();
        QHeaderView *handles = form.SGMaterials->verticalHeader();
        handles->moveSection(2, 0);
        EXPECT_EQ(Rows(form), Split("ДВП:++ ЛДСП:++ МДФ:++"));
        // The handles stay in order: row i is still shown at place i.
        EXPECT_EQ(handles->visualIndex(0), 0);
        EXPECT_EQ(form.SGMaterials->currentRow(), 0);
        handles->moveSection(1, 2);
        ClickGridCell(form.SGMaterials, 0, 2);
        EXPECT_EQ(Rows(form), Split("ДВП:+- МДФ:++ ЛДСП:++"));
        // The list is not touched while the dialog is open.
        EXPECT_EQ(List(FMats), Split("ЛДСП:++ МДФ:++ ДВП:++"));
        QTest::mouseClick(ok ? form.ButtonOK : form.ButtonCancel, Qt::LeftButton);
        EXPECT_EQ(form.result(), ok ? QDialog::Accepted : QDialog::Rejected);
        EXPECT_EQ(List(FMats), Split("ДВП:+- МДФ:++ ЛДСП:++"));
    }
}

TEST_F(OutputInfoTest, AssemblyItemsTickTheirObjects)
{
    TDrawingObj *model = AddAsm("", "", dotAssembly);
    AddAsm("Фасад", "3", dotAssemblyOnDoor)->Checked = false;
    AddAsm("Ящик 1", "", dotAssemblyOnBox);
    AddAsm("Тумба", "5", dotAssemblyOnBlock);
    TFormOutputInfo form(FMats, &FAsms);
    form.show();
    QListWidget *list = form.CheckListBox1;
    EXPECT_EQ(Items(list), (QStringList{QStringLiteral("[Модель] Модель"), QStringLiteral("[Дверь] Фасад (поз.003)"),
                                        QStringLiteral("[Ящик] Ящик 1"), QStringLiteral("[Блок] Тумба (поз.005)")}));
    const auto checked = [&] {
        QString s;
        for (int i = 0; i < FAsms.Count(); ++i) {
            const bool on = FAsms.Items(i)->Checked;
            EXPECT_EQ(list->item(i)->checkState() == Qt::Checked, on);
            s += QLatin1Char(on ? '1' : '0');
        }
        return s;
    };
    // Every item is shown ticked, its object too.
    EXPECT_EQ(checked(), QStringLiteral("1111"));
    list->item(2)->setCheckState(Qt::Unchecked);
    EXPECT_EQ(checked(), QStringLiteral("1101"));
    EXPECT_EQ(form.MenuCheckAll->text(), QStringLiteral("Включить все"));
    EXPECT_EQ(form.MenuUncheckAll->text(), QStringLiteral("Отключить все"));
    form.MenuUncheckAll->trigger();
    EXPECT_EQ(checked(), QStringLiteral("0000"));
    form.MenuCheckAll->trigger();
    EXPECT_EQ(checked(), QStringLiteral("1111"));
    // Space on the current item ticks it like a click.
    list->setFocus();
    list->setCurrentRow(0);
    QTest::keyClick(list, Qt::Key_Space);
    EXPECT_FALSE(model->Checked);
}

// Columns 1 and 2 keep 70 pixels, column 0 takes the rest of the client
// width, the scroll bar left out; the boxes stand over their columns, and
// the flag cells show the check pictures on the window colour.
TEST_F(OutputInfoTest, LayoutAndPictures)
{
    for (int rows : {1, 41}) {
        SCOPED_TRACE(rows);
        FMats.Clear();
        AddMat("ЛДСП", true, false);
        for (int i = 1; i < rows; ++i)
            AddMat(QByteArray::number(i).constData());
        TFormOutputInfo form(FMats, nullptr);
        form.resize(500, 300);
        form.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
        QTableWidget *grid = form.SGMaterials;
        QHeaderView *h = grid->horizontalHeader();
        EXPECT_EQ(grid->verticalScrollBar()->isVisible(), rows > 1);
        EXPECT_EQ(h->sectionSize(1), 70);
        EXPECT_EQ(h->sectionSize(2), 70);
        EXPECT_EQ(h->sectionSize(0), grid->viewport()->width() - 140);
        for (int col : {1, 2}) {
            QCheckBox *box = col == 1 ? form.CheckBoxDrawing : form.CheckBoxSpecific;
            EXPECT_EQ(box->mapTo(&form, QPoint(0, 0)).x(),
                      h->viewport()->mapTo(&form, QPoint(h->sectionViewportPosition(col), 0)).x());
        }
        if (rows > 1)
            continue;
        for (int col : {1, 2}) {
            const QRect cell = grid->visualRect(grid->model()->index(0, col));
            const QImage shown = grid->viewport()->grab(cell).toImage().convertToFormat(QImage::Format_RGB32);
            QImage expected(cell.size(), QImage::Format_RGB32);
            expected.fill(grid->palette().color(QPalette::Base));
            QPainter p(&expected);
            const QPixmap &pix = col == 1 ? form.BmpCheck() : form.BmpUnCheck();
            p.drawPixmap(QRect(QPoint(0, 0), cell.size()).center() - QPoint(pix.width() / 2, pix.height() / 2), pix);
            p.end();
            EXPECT_EQ(shown, expected) << col;
        }
        EXPECT_NE(form.BmpCheck().toImage(), form.BmpUnCheck().toImage());
    }
}

// The placement goes into the settings when the dialog goes and comes back
// with the next one.
TEST_F(OutputInfoTest, PlacementIsKept)
{
    AddMat("ЛДСП");
    {
        TFormOutputInfo form(FMats, nullptr);
        form.show();
        form.resize(611, 433);
    }
    TFormOutputInfo form(FMats, nullptr);
    EXPECT_EQ(form.size(), QSize(611, 433));
}

TEST_F(OutputInfoTest, Keys)
{
    AddMat("ЛДСП");
    AddMat("МДФ");
    for (int key : {Qt::Key_Return, Qt::Key_Escape}) {
        SCOPED_TRACE(key);
        TFormOutputInfo form(FMats, nullptr);
        form.show();
        QApplication::setActiveWindow(&form);
        ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
        form.CheckBoxDrawing->setFocus();
        // Tab in reading order: the boxes, the grid, the buttons.
        for (QWidget *next : std::initializer_list<QWidget *>{form.CheckBoxSpecific, form.SGMaterials, form.ButtonOK,
                                                                form.ButtonCancel}) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            EXPECT_EQ(QApplication::focusWidget(), next);
        }
        // Enter is OK from the grid too; Esc is Cancel.
        form.SGMaterials->setFocus();
        QTest::keyClick(form.SGMaterials, Qt::Key_Down);
        QTest::keyClick(form.SGMaterials, Qt::Key(key));
        EXPECT_FALSE(form.isVisible());
        EXPECT_EQ(form.result(), key == Qt::Key_Return ? QDialog::Accepted : QDialog::Rejected);
    }
}

namespace {

// Edit acts in the next dialog shown.
void WhenShown(const std::function<void(TFormOutputInfo &)> &Edit)
{
    QTimer::singleShot(0, [Edit] {
        auto *form = qobject_cast<TFormOutputInfo *>(QApplication::activeModalWidget());
        ASSERT_NE(form, nullptr);
        Edit(*form);
    });
}

// Confirms the settings as OK does, then shows the output information
// dialog, in which Edit acts, and goes on with the run whatever it answered.
class TOiHost : public IDrawingMakerHost
{
public:
    std::function<void(TFormOutputInfo &)> Edit;
    QList<bool> Answers;

    bool ShowSettings(TDrawingMaker &Maker) override
    {
        IDrawingMakerHost::ShowSettings(Maker);
        WhenShown(Edit);
        Answers << ShowOutputInfo(Maker);
        return true;
    }
};

struct TOiRestore
{
    ~TOiRestore()
    {
        FreeDrawingMaker();
        SetDrawingMakerHost(nullptr);
        SetDrawingWindows(nullptr);
    }
};

} // namespace

// In a run, the flags and assembly ticks of the dialog apply whether it was
// confirmed or cancelled; only OK stores the flags with the article, and the
// next opening shows what was stored.
TEST_F(OutputInfoTest, RunFollowsTheDialogAndOkStoresTheFlags)
{
    for (bool ok : {false, true}) {
        SCOPED_TRACE(ok);
        TDesigner3D ds;
        auto *side = TObject3D::CreateOwned<TFurnPanel>(ds.Model());
        side->MakeRectangleContour(600, 400);
        side->SetName(QStringLiteral("Бок"));
        side->SetArtPos(QStringLiteral("1"));
        side->SetMaterialName(QStringLiteral("ЛДСП"));
        side->Build();
        auto *shelf = TObject3D::CreateOwned<TFurnPanel>(ds.Model());
        shelf->MakeRectangleContour(500, 300);
        shelf->SetName(QStringLiteral("Полка"));
        shelf->SetArtPos(QStringLiteral("2"));
        shelf->SetMaterialName(QStringLiteral("МДФ"));
        shelf->Build();
        T3DPtr<TFurnArticle> article = TObject3D::Create<TFurnArticle>(&ds);
        article->SetName(QStringLiteral("Тумба"));
        TFakeDrawingSource source(ds.Model(), article.get(), 77, true);
        TOiHost host;
        TFakeSheetWindows windows;
        TOiRestore restore;
        SetDrawingMakerHost(&host);
        SetDrawingWindows(&windows);
        Params().ShowParams = true;
        TCreateDrawingsParamsSet &set = *Params().ActiveSet();
        set.SaveToLibrary = false;
        set.TitlePage->Make = false;
        set.Assembly->AssemblyCreate = true;
        set.Specif->FileFormats = 0;

        // What was stored before: no specification for МДФ.
        TDrawingMaker &m = DrawingMaker();
        m.SetSource(&source);
        m.BeforeMake();
        m.Materials().MaterialList().FindMat(QStringLiteral("МДФ"))->Specific = false;
        m.SaveParams();
        source.Undo.clear();

        host.Edit = [&](TFormOutputInfo &Form) {
            EXPECT_EQ(Rows(Form), Split("ЛДСП:++ МДФ:+-"));
            EXPECT_EQ(Items(Form.CheckListBox1), QStringList{QStringLiteral("[Модель] Модель")});
            ClickGridCell(Form.SGMaterials, 0, 1);
            Form.CheckListBox1->item(0)->setCheckState(Qt::Unchecked);
            QTest::mouseClick(ok ? Form.ButtonOK : Form.ButtonCancel, Qt::LeftButton);
        };
        m.MakeDrawings(true);
        EXPECT_EQ(host.Answers, QList<bool>{ok});
        // No sheet for the side's material, no assembly sheet.
        EXPECT_EQ(windows.Captions(), QStringList{QStringLiteral("Тумба.002 (Полка)")});
        EXPECT_EQ(source.Undo, ok ? QStringList{QStringLiteral("Редактирование параметров")} : QStringList{});

        // Opened again on the stored flags.
        m.BeforeMake();
        WhenShown([&](TFormOutputInfo &Form) {
            EXPECT_EQ(Rows(Form), Split(ok ? "ЛДСП:-+ МДФ:+-" : "ЛДСП:++ МДФ:+-"));
            QTest::mouseClick(Form.ButtonCancel, Qt::LeftButton);
        });
        EXPECT_FALSE(ShowOutputInfo(m));
    }
}

// The order the rows are given is the order of the per-material
// specification tables of the run, also after Cancel.
TEST_F(OutputInfoTest, MovedRowsOrderTheMaterialTables)
{
    for (bool ok : {false, true}) {
        SCOPED_TRACE(ok);
        TDesigner3D ds;
        int pos = 0;
        for (const char *mat : {"ЛДСП", "МДФ", "ДВП"}) {
            auto *p = TObject3D::CreateOwned<TFurnPanel>(ds.Model());
            p->MakeRectangleContour(600, 400);
            p->SetName(QStringLiteral("Полка ") + QString::fromUtf8(mat));
            p->SetArtPos(QString::number(++pos));
            p->SetMaterialName(QString::fromUtf8(mat));
            p->Build();
        }
        T3DPtr<TFurnArticle> article = TObject3D::Create<TFurnArticle>(&ds);
        article->SetName(QStringLiteral("Тумба"));
        TFakeDrawingSource source(ds.Model(), article.get(), 77, true);
        TOiRestore restore;
        TCreateDrawingsParamsSet &set = *Params().ActiveSet();
        set.Specif->FileFormats = 0;
        set.Specif->IsTableSplitMaterial = true;
        TDrawingMaker &m = DrawingMaker();
        m.SetSource(&source);
        m.BeforeMake();
        WhenShown([&](TFormOutputInfo &Form) {
            EXPECT_EQ(Rows(Form), Split("ЛДСП:++ МДФ:++ ДВП:++"));
            Form.SGMaterials->verticalHeader()->moveSection(2, 0);
            QTest::mouseClick(ok ? Form.ButtonOK : Form.ButtonCancel, Qt::LeftButton);
        });
        EXPECT_EQ(ShowOutputInfo(m), ok);
        TDrawingObjects objects;
        objects.AddObjects(*ds.Model(), false, false);
        TSpecifTables display, dbase;
        m.MakeSpecifications(objects, display, dbase);
        QStringList order, names;
        for (const TSpecifTableEntry &e : display)
            names << e.Table->TableName;
        for (const TSpecifTableEntry &e : display)
            for (const char *mat : {"ЛДСП", "МДФ", "ДВП"})
                if (e.Table->TableName.contains(QString::fromUtf8(mat)) && !order.contains(QString::fromUtf8(mat)))
                    order << QString::fromUtf8(mat);
        EXPECT_EQ(order, Split("ДВП ЛДСП МДФ")) << names.join(QLatin1Char('|')).toStdString();
    }
}

} // namespace drawings
