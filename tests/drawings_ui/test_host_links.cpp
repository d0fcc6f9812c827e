// A drawing run inside the drafting host: its sheets become drafting windows
// of the host keeping their drawing information, a second run finds them and
// replaces the changed part's window, and the host hears of the run.
#include "FakeDrawingSource.h"
#include "NullDialogs.h"
#include "PanelDrawersTestSupport.h"
#include "RecordingHost.h"

#include "core/XBSFormat.h"
#include "draft2d/editor/Child2DForm.h"
#include "draft2d/model/TypebufOkn.h"
#include "drawings/DrawingsMaker.h"
#include "drawings/DrawingsParams.h"
#include "drawings/DrawingsReplaceWindows.h"
#include "drawings/ui/DrawingsHostLinks.h"
#include "furniture/FurnArticles.h"
#include "furniture/SamePartTest.h"

#include <QApplication>
#include <QMdiArea>
#include <QMdiSubWindow>

using drawings::DrawingMaker;
using drawings::FreeDrawingMaker;
using drawings::IDrawingSource;
using drawings::SetReplaceWindowsDialog;
using drawings::TCreateDrawingsParamsSet;
using drawings::TReplaceWindowsData;
using drawings::rwtReplace;

namespace {

// Two panels are one part when their contours agree (the model tools' test
// is not linked here).
class TSameSize : public ISamePartTest
{
public:
    bool IsEqual(TObject3D *A, TObject3D *B) override
    {
        auto *a = dynamic_cast<TFurnPanel *>(A);
        auto *b = dynamic_cast<TFurnPanel *>(B);
        return a && b && a->ContourWidth() == b->ContourWidth() && a->ContourHeight() == b->ContourHeight();
    }
};

class HostLinksTest : public PanelDrawersTest
{
protected:
    HostLinksTest()
    {
        FArticle->SetName(QStringLiteral("Тумба"));
        TDrawingHostServices services;
        services.NewWindow = [this] {
            auto *w = new TChild2D(&FHost);
            w->AfterConstruction();
            ++FMade;
            return w;
        };
        services.MainWindow = &FMain;
        RegisterDrawingHostLinks(services);
        // The re-creation question answered as the dialog opens: every mark
        // as the run proposed it.
        SetReplaceWindowsDialog([this](TReplaceWindowsData &) {
            ++FAsked;
            return true;
        });
        RegisterSamePartTest([](THoleDrilling *, const TFurnPositionOptions &) -> std::unique_ptr<ISamePartTest> {
            return std::make_unique<TSameSize>();
        });
        Params().ShowParams = false;
        TCreateDrawingsParamsSet &set = *Params().ActiveSet();
        set.SaveToLibrary = false;
        set.TitlePage->Make = false;
        set.Assembly->AssemblyCreate = false;
        set.Specif->FileFormats = 0;
    }
    ~HostLinksTest() override
    {
        FreeDrawingMaker();
        RegisterSamePartTest(nullptr);
        SetReplaceWindowsDialog({});
        UnregisterDrawingHostLinks();
        for (TCustomChild *c : std::vector<TCustomChild *>(FHost.Children))
            delete c;
    }
    void Run()
    {
        DrawingMaker().SetSource(&FSource);
        DrawingMaker().MakeDrawings(true);
    }
    QStringList Captions() const
    {
        QStringList r;
        for (TCustomChild *c : FHost.Children)
            r << c->windowTitle();
        return r;
    }
    TFurnPanel *AddPanel(const QString &Name, const QString &Pos, double W = 600)
    {
        TFurnPanel *p = Panel(W, 400);
        p->SetName(Name);
        p->SetArtPos(Pos);
        p->Build();
        return p;
    }

    TRecordingHost FHost;
    QWidget FMain;
    T3DPtr<TFurnArticle> FArticle = TObject3D::Create<TFurnArticle>(&FDesigner);
    TFakeDrawingSource FSource{FDesigner.Model(), FArticle.get(), 41, true};
    int FMade = 0;
    int FAsked = 0;
};

} // namespace

TEST_F(HostLinksTest, RunOpensSheetsAsHostWindowsAndReplacesOnlyTheChanged)
{
    AddPanel(QStringLiteral("Бок"), QStringLiteral("1"));
    TFurnPanel *shelf = AddPanel(QStringLiteral("Полка"), QStringLiteral("2"), 500);
    Run();
    EXPECT_EQ(Captions(), (QStringList{QStringLiteral("Тумба.001 (Бок)"), QStringLiteral("Тумба.002 (Полка)")}));
    EXPECT_EQ(FHost.Only({QStringLiteral("BeforeGeneration"), QStringLiteral("AfterGeneration"),
                          QStringLiteral("AfterGenerationRefresh")}),
              (QStringList{QStringLiteral("BeforeGeneration"), QStringLiteral("AfterGeneration"),
                           QStringLiteral("AfterGenerationRefresh")}));
    EXPECT_TRUE(FMain.isEnabled());
    for (TCustomChild *c : FHost.Children) {
        auto *w = static_cast<TChild2D *>(c);
        EXPECT_GT(w->DrawingInfo().Count(), 0) << w->windowTitle().toStdString();
        EXPECT_GT(w->OknObl()->Count(), 0) << w->windowTitle().toStdString();
    }
    ASSERT_EQ(FMade, 2);
    EXPECT_EQ(FAsked, 0);

    // The shelf changes: its window goes and a new one comes; the side's stays.
    TCustomChild *side = FHost.Children[0];
    shelf->MakeRectangleContour(450, 400);
    shelf->Build();
    Run();
    EXPECT_EQ(FAsked, 1);
    EXPECT_EQ(FMade, 3);
    ASSERT_EQ(FHost.Children.size(), 2u);
    EXPECT_EQ(FHost.Children[0], side);
    EXPECT_EQ(Captions(), (QStringList{QStringLiteral("Тумба.001 (Бок)"), QStringLiteral("Тумба.002 (Полка)")}));
}

// A later run makes every part again. A sheet the user changed, even one
// emptied, goes only after the host's own question: Cancel keeps it, closes
// nothing and makes nothing; "No" lets it go with the unchanged one and both
// are made again. Sheets left as made are replaced unasked.
TEST_F(HostLinksTest, ChangedSheetAskedBeforeItIsReplaced)
{
    AddPanel(QStringLiteral("Бок"), QStringLiteral("1"));
    AddPanel(QStringLiteral("Полка"), QStringLiteral("2"), 500);
    Run();
    ASSERT_EQ(FMade, 2);
    for (TCustomChild *c : FHost.Children)
        EXPECT_FALSE(static_cast<TChild2D *>(c)->SheetEdited()) << c->windowTitle().toStdString();
    SetReplaceWindowsDialog([](TReplaceWindowsData &Data) {
        for (int i = 0; i < Data.ObjectsDrawing->Count(); ++i)
            Data.ObjectsDrawing->Items(i)->ReplaceType = rwtReplace;
        return true;
    });
    // Emptied as the deletion of everything selected does it: one undo step
    // holding every element.
    auto *shelf = static_cast<TChild2D *>(FHost.Children[1]);
    {
        TOblOkn &sheet = *shelf->OknObl();
        TDraftViewKeeper keeper;
        keeper.Keep(&sheet);
        shelf->MakeSheetCurrent();
        TDraftValueScope<bool> off(DraftState().DrawOff, true);
        sheet.OblOtkat->Open();
        for (int v = 0; v < sheet.Count(); ++v)
            for (int l = 0; l < sheet.Items(v)->Count(); ++l)
                for (int i = sheet.Items(v)->Items(l)->Count() - 1; i >= 0; --i)
                    sheet.Items(v)->Items(l)->Delete(i);
        sheet.OblOtkat->es = false;
        ASSERT_TRUE(sheet.Pusto());
    }
    const QString question = QStringLiteral("Сохранить изменения в файле \"Тумба.002 (Полка)\"?");
    {
        TBoxRecorder boxes(mrCancel);
        Run();
        EXPECT_EQ(boxes.Texts.filter(QStringLiteral("Сохранить")), QStringList{question});
    }
    EXPECT_EQ(FMade, 2);
    ASSERT_EQ(FHost.Children.size(), 2u);
    EXPECT_EQ(FHost.Children[1], shelf);
    {
        TBoxRecorder boxes(mrNo);
        Run();
        EXPECT_EQ(boxes.Texts.filter(QStringLiteral("Сохранить")), QStringList{question});
    }
    EXPECT_EQ(FMade, 4);
    EXPECT_EQ(Captions(), (QStringList{QStringLiteral("Тумба.001 (Бок)"), QStringLiteral("Тумба.002 (Полка)")}));
}


// The run's sheets come in front of the windows open before it, its first
// sheet active, although the main window (and the document area in it) is
// disabled while they are made and activates nothing then.
TEST_F(HostLinksTest, NewSheetsComeToTheFront)
{
    FMain.resize(800, 600);
    auto *area = new QMdiArea(&FMain);
    area->resize(800, 600);
    FMain.show();
    TDrawingHostServices services;
    services.NewWindow = [this, area] {
        // As the host opens a window: shown and made the active one.
        auto *w = new TChild2D(&FHost);
        w->AfterConstruction();
        QMdiSubWindow *sub = area->addSubWindow(w);
        w->show();
        area->setActiveSubWindow(sub);
        ++FMade;
        return w;
    };
    services.MainWindow = &FMain;
    RegisterDrawingHostLinks(services);
    // A sheet of another model open and active before the run.
    TChild2D *old = services.NewWindow();
    old->setWindowTitle(QStringLiteral("Шкаф.000_СБ"));
    auto *before = qobject_cast<QMdiSubWindow *>(old->parentWidget());
    ASSERT_TRUE(before);
    area->setActiveSubWindow(before);
    ASSERT_EQ(area->activeSubWindow(), before);

    AddPanel(QStringLiteral("Бок"), QStringLiteral("1"));
    AddPanel(QStringLiteral("Полка"), QStringLiteral("2"), 500);
    Run();
    ASSERT_EQ(FMade, 3);
    ASSERT_TRUE(area->activeSubWindow());
    EXPECT_EQ(area->activeSubWindow()->widget()->windowTitle(), QStringLiteral("Тумба.001 (Бок)"));
    // On top of the stack, above the window open before.
    const QList<QMdiSubWindow *> stack = area->subWindowList(QMdiArea::StackingOrder);
    ASSERT_FALSE(stack.isEmpty());
    EXPECT_EQ(stack.last()->widget()->windowTitle(), QStringLiteral("Тумба.001 (Бок)"));
    EXPECT_LT(stack.indexOf(before), stack.size() - 1);
    delete area;
}
