// The drawing run on a small model: the questions it asks, the sheets it
// makes into a library or into windows, its closing steps on every exit and
// the sheet class of each kind of object.
#include "FakeDrawingSource.h"
#include "FakeSheetWindows.h"
#include "PanelDrawersTestSupport.h"

#include "core/LibManager.h"
#include "core/XBSFormat.h"
#include "draft2d/model/RWFiles.h"
#include "draft2d/model/TypebufOkn.h"
#include "drawings/DrawingsAssembly.h"
#include "drawings/DrawingsAssemblyOnBlock.h"
#include "drawings/DrawingsLinks.h"
#include "drawings/DrawingsMaker.h"
#include "drawings/DrawingsObjects3D.h"
#include "drawings/DrawingsPanel.h"
#include "drawings/DrawingsProgress.h"
#include "core/VorParamsLibs.h"
#include "core/VorParamsPaths.h"
#include "drawings/DrawingsParams.h"
#include "furniture/FurnArticles.h"
#include "furniture/FurnBlocks.h"
#include "furniture/SamePartTest.h"
#include "kernel3d/BodyOnTrajectory.h"
#include "kernel3d/Meshes3D.h"
#include "kernel3d/Pyramid3D.h"

#include <QDir>
#include <QFile>
#include <QVariantList>

using namespace drawings;

namespace {

// Records what the run tells the host and answers the questions as set.
class TMkHost : public IDrawingMakerHost
{
public:
    QStringList Calls;
    int DraftAnswer = 500;
    bool HiddenAnswer = true;
    std::function<void()> OnSettings;

    void BeforeGeneration() override { Calls << QStringLiteral("BeforeGeneration"); }
    void AfterGeneration() override { Calls << QStringLiteral("AfterGeneration"); }
    void AfterGenerationRefresh() override { Calls << QStringLiteral("AfterGenerationRefresh"); }
    void OpenDocument(const QString &FileName, bool Activate) override
    {
        Calls << QStringLiteral("OpenDocument ") + FileName + (Activate ? QStringLiteral(" true") : QString());
    }
    void EnableMainWindow(bool Enable) override
    {
        Calls << (Enable ? QStringLiteral("Enable") : QStringLiteral("Disable"));
    }
    int AskButtons(const QString &Text, const QStringList &Buttons) override
    {
        Calls << Text + QStringLiteral(" [") + Buttons.join(QLatin1Char('|')) + QLatin1Char(']');
        return DraftAnswer;
    }
    bool AskYesNo(const QString &Text) override
    {
        Calls << Text;
        return HiddenAnswer;
    }
    bool ShowSettings(TDrawingMaker &Maker) override
    {
        if (OnSettings)
            OnSettings();
        return IDrawingMakerHost::ShowSettings(Maker);
    }
};

class MakerTest : public PanelDrawersTest
{
protected:
    MakerTest()
    {
        FArticle->SetName(QStringLiteral("Тумба"));
        SetDrawingMakerHost(&FHost);
        SetDrawingWindows(&FWindows);
        Params().ShowParams = false;
        TCreateDrawingsParamsSet &set = *Params().ActiveSet();
        set.SaveToLibrary = false;
        set.TitlePage->Make = false;
        set.Assembly->AssemblyCreate = false;
        set.Specif->FileFormats = 0;
    }
    ~MakerTest() override
    {
        FreeDrawingMaker();
        SetDrawingMakerHost(nullptr);
        SetDrawingWindows(nullptr);
        SetDraftBlocksAsBlocks(false);
    }
    TFurnPanel *AddPanel(const QString &Name, const QString &Pos, double W = 600, double H = 400)
    {
        TFurnPanel *p = Panel(W, H);
        p->SetName(Name);
        p->SetArtPos(Pos);
        p->Build();
        return p;
    }
    TDrawingMaker &Run(bool Window = false)
    {
        TDrawingMaker &m = DrawingMaker();
        FSource.Window = Window;
        m.SetSource(&FSource);
        m.MakeDrawings(true);
        return m;
    }
    QStringList NonRunCalls() const
    {
        QStringList r;
        for (const QString &c : FHost.Calls)
            if (c.startsWith(QStringLiteral("В модели")))
                r << c;
        return r;
    }

    T3DPtr<TFurnArticle> FArticle = TObject3D::Create<TFurnArticle>(&FDesigner);
    TMkHost FHost;
    TFakeSheetWindows FWindows;
    TFakeDrawingSource FSource{FDesigner.Model(), FArticle.get(), 77, false};
};

} // namespace

// A plain model asks nothing, makes one window per distinct part and runs
// the closing steps in order; a run without a library opens nothing.
TEST_F(MakerTest, PlainModelMakesAWindowPerPart)
{
    AddPanel(QStringLiteral("Бок"), QStringLiteral("1"));
    AddPanel(QStringLiteral("Бок"), QStringLiteral("1"));
    AddPanel(QStringLiteral("Полка"), QStringLiteral("2"), 500, 300);
    Run();
    EXPECT_EQ(FHost.Calls, (QStringList{QStringLiteral("BeforeGeneration"), QStringLiteral("Disable"),
                                        QStringLiteral("Enable"), QStringLiteral("AfterGeneration"),
                                        QStringLiteral("AfterGenerationRefresh")}));
    EXPECT_EQ(FWindows.Captions(), (QStringList{QStringLiteral("Тумба.001 (Бок)"), QStringLiteral("Тумба.002 (Полка)")}));
    EXPECT_EQ(DrawingMaker().DrawingObjects().Items(0)->Count, 2);
    EXPECT_FALSE(DrawingMaker().DrawingObjects().Items(0)->HasCopy());
}

TEST_F(MakerTest, SheetClassByObject)
{
    TModel3D *m = FDesigner.Model();
    struct Case
    {
        TObject3D *Obj;
        const char *Expected;
    } cases[] = {
        {m, "asm"},
        {TObject3D::CreateOwned<TFurnBlock>(m), "block"},
        {TObject3D::CreateOwned<TDraftBlock>(m), "block"},
        {AddPanel(QStringLiteral("Бок"), QStringLiteral("1")), "panel"},
        {TObject3D::CreateOwned<TSphere3D>(m), "sphere"},
        {TObject3D::CreateOwned<TPyramid3D>(m), "custom"},
        {TObject3D::CreateOwned<TTriMesh>(m), "none"},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case &c = cases[i];
        TDrawingObj e(c.Obj);
        e.MakeCopy();
        std::unique_ptr<TCustomDrawing> sheet = TDrawingMaker::GetDrawingObjClass(e.Obj(), &e);
        const char *got = !sheet                                               ? "none"
                          : dynamic_cast<TDrawingAssemblyOnBlock *>(sheet.get()) ? "block"
                          : dynamic_cast<TDrawingAssembly *>(sheet.get())        ? "asm"
                          : dynamic_cast<TDrawingPanel *>(sheet.get())           ? "panel"
                          : dynamic_cast<TDrawingSphere *>(sheet.get())          ? "sphere"
                          : dynamic_cast<TDrawingCustomObj *>(sheet.get())       ? "custom"
                                                                                 : "other";
        EXPECT_STREQ(got, c.Expected) << "case " << i;
    }
}

// The semi-finished products question only with a draft block in the model
// (its third button ends the run before the host hears of it); the hidden
// elements question only for a hidden object other than the size box.
TEST_F(MakerTest, QuestionsOnlyWhenTheModelHasWhatTheyAsk)
{
    const QString draftQ = QStringLiteral("В модели есть полуфабрикаты. Как их считывать? [Как блоки|Как сборки|Отмена]");
    const QString hiddenQ = QStringLiteral("В модели есть скрытые элементы, делать на них чертежи и спецификации?");
    AddPanel(QStringLiteral("Бок"), QStringLiteral("1"));
    auto *limits = TObject3D::CreateOwned<TModelLimits>(FDesigner.Model());
    limits->SetVisible(false);
    Run();
    EXPECT_EQ(NonRunCalls(), QStringList());

    FHost.Calls.clear();
    AddPanel(QStringLiteral("Полка"), QStringLiteral("2"))->SetVisible(false);
    FHost.HiddenAnswer = false;
    Run();
    EXPECT_EQ(NonRunCalls(), QStringList{hiddenQ});
    EXPECT_FALSE(Params().ActiveSet()->AddHiddenObjects);

    FHost.Calls.clear();
    TObject3D::CreateOwned<TDraftBlock>(FDesigner.Model());
    FHost.DraftAnswer = 501;
    Run();
    EXPECT_EQ(NonRunCalls(), (QStringList{draftQ, hiddenQ}));
    EXPECT_FALSE(DraftBlocksAsBlocks());

    FHost.Calls.clear();
    FHost.DraftAnswer = 502;
    Run();
    EXPECT_EQ(FHost.Calls, QStringList{draftQ});
}

// Into a library: the model copy, the title page, the model's assembly
// sheet and one sheet per part in the article's folder, the library saved and handed to the host after the notifications.
TEST_F(MakerTest, LibraryHoldsTheModelAndTheSheets)
{
    AddPanel(QStringLiteral("Бок"), QStringLiteral("1"));
    AddPanel(QStringLiteral("Полка"), QStringLiteral("2"), 500, 300);
    const QString lib = FSettings.Dir("drawings.qyn");
    Params().LibPath = lib;
    Params().ActiveSet()->SaveToLibrary = true;
    Params().ActiveSet()->TitlePage->Make = true;
    // The title page is the user's fragment: a frame line will do.
    const QString title = FSettings.Dir("title.frw");
    {
        TOblBufer b(TempLayerNumber);
        AddLin(&b, TPColor{}, 1, 0, 0, 0, LIN{Pnt{0, 0}, Pnt{210, 0}});
        TRWFiles::WriteFrgToFile(b, title);
    }
    Params().ActiveSet()->TitlePage->FragmentFileName = title;
    Params().ActiveSet()->Assembly->AssemblyCreate = true;
    Run();
    EXPECT_EQ(FSource.Saved, QStringList{lib + QStringLiteral("\\\\Тумба\\Тумба.q3d")});
    ASSERT_FALSE(FHost.Calls.isEmpty());
    EXPECT_EQ(FHost.Calls.last(), QStringLiteral("OpenDocument ") + lib + QStringLiteral(" true"));
    EXPECT_TRUE(FWindows.Items.empty());

    ILibraryPtr back = GetLibManager().OpenLibrary(lib, true);
    ASSERT_TRUE(back);
    QStringList files;
    back->GetFiles(QStringLiteral("Тумба\\"), files);
    files.sort();
    EXPECT_EQ(files, (QStringList{QStringLiteral("Титульный лист Тумба.ldw"), QStringLiteral("Тумба.000_СБ.ldw"),
                                  QStringLiteral("Тумба.001 (Бок).ldw"), QStringLiteral("Тумба.002 (Полка).ldw")}));
}

// Each door, box and block gets an assembly sheet of its own beside the
// model's, also when none of them has a position to tell them apart.
TEST_F(MakerTest, AssemblySheetPerBlock)
{
    const auto block = [&](const QString &Name, TLumetAnimType Type, const QString &Pos) {
        auto *b = TObject3D::CreateOwned<TFurnBlock>(FDesigner.Model());
        b->SetName(Name);
        b->SetLumetType(Type);
        auto *p = TObject3D::CreateOwned<TFurnPanel>(b);
        p->MakeRectangleContour(400, 300);
        p->SetThickness(16);
        p->SetName(Name);
        p->SetArtPos(Pos);
        p->Build();
    };
    block(QStringLiteral("Дверь 1"), latDoorLeft, QStringLiteral("1"));
    block(QStringLiteral("Дверь 2"), latDoorRight, QStringLiteral("1"));
    block(QStringLiteral("Ящик"), latBox, QStringLiteral("2"));
    block(QStringLiteral("Цоколь"), latNone, QStringLiteral("3"));
    // A second block of the same name keeps its own sheet.
    block(QStringLiteral("Ящик"), latBox, QStringLiteral("4"));
    const QString lib = FSettings.Dir("drawings.qyn");
    Params().LibPath = lib;
    TCreateDrawingsParamsSet &set = *Params().ActiveSet();
    set.SaveToLibrary = true;
    for (TCrDrawingParAssembly *a : {set.Assembly.get(), static_cast<TCrDrawingParAssembly *>(set.AssemblyOnDoors.get()),
                                     static_cast<TCrDrawingParAssembly *>(set.AssemblyOnBoxes.get()),
                                     static_cast<TCrDrawingParAssembly *>(set.AssemblyOnBlocks.get())})
        a->AssemblyCreate = true;
    Run();
    ILibraryPtr back = GetLibManager().OpenLibrary(lib, true);
    ASSERT_TRUE(back);
    QStringList files;
    back->GetFiles(QStringLiteral("Тумба\\"), files);
    files = files.filter(QStringLiteral("_СБ"));
    files.sort();
    EXPECT_EQ(files, (QStringList{QStringLiteral("Тумба.000_СБ на Дверь 1.ldw"), QStringLiteral("Тумба.000_СБ на Дверь 2.ldw"),
                                  QStringLiteral("Тумба.000_СБ на Цоколь.ldw"), QStringLiteral("Тумба.000_СБ на Ящик (2).ldw"),
                                  QStringLiteral("Тумба.000_СБ на Ящик.ldw"), QStringLiteral("Тумба.000_СБ.ldw")}));
}

namespace {

struct TMkEstimate : IEstimate
{
    QStringList *Log;
    explicit TMkEstimate(QStringList *ALog) : Log(ALog) {}
    void Release() override { *Log << QStringLiteral("Release"); }
};

class TMkFailingProgress : public IDrawingProgress
{
public:
    explicit TMkFailingProgress(QStringList *ALog) : FLog(ALog) {}
    ~TMkFailingProgress() override { *FLog << QStringLiteral("ProgressFreed"); }
    void DoProgress(double, bool &, const QString &Info) override
    {
        if (Info.startsWith(QStringLiteral("Создано: 1 из 2 чертежей")))
            throw std::runtime_error("sheet failed");
    }
    void NextProgress() override {}
    bool Cancel() const override { return false; }

private:
    QStringList *FLog;
};

class TMkLinkHost : public TMkHost
{
public:
    std::shared_ptr<IEstimate> ConnectEstimate() override { return std::make_shared<TMkEstimate>(&Calls); }
};

} // namespace

// A failure while the part sheets are made: the copies are gone, the
// progress freed and the costing link released before the host window is
// enabled and told, the library is neither saved nor opened, and the error
// reaches the caller.
TEST_F(MakerTest, FailureInASheetStillRunsTheClosingSteps)
{
    TMkLinkHost host;
    SetDrawingMakerHost(&host);
    SetDrawingProgressFactory([&](const QString &, int) { return std::make_unique<TMkFailingProgress>(&host.Calls); });
    AddPanel(QStringLiteral("Бок"), QStringLiteral("1"));
    AddPanel(QStringLiteral("Полка"), QStringLiteral("2"), 500, 300);
    Params().LibPath = FSettings.Dir("drawings.qyn");
    Params().ActiveSet()->SaveToLibrary = true;
    Params().ActiveSet()->Drawing->AdvParams->TableOperCreate = true;
    TDrawingMaker &m = DrawingMaker();
    m.SetSource(&FSource);
    EXPECT_THROW(m.MakeDrawings(true), std::runtime_error);
    SetDrawingProgressFactory({});
    EXPECT_EQ(host.Calls, (QStringList{QStringLiteral("BeforeGeneration"), QStringLiteral("Disable"),
                                       QStringLiteral("ProgressFreed"), QStringLiteral("Release"),
                                       QStringLiteral("Enable"), QStringLiteral("AfterGeneration"),
                                       QStringLiteral("AfterGenerationRefresh")}));
    for (int i = 0; i < m.DrawingObjects().Count(); ++i)
        EXPECT_FALSE(m.DrawingObjects().Items(i)->HasCopy());
    EXPECT_FALSE(m.InProgress());
}

// Sheets of the model already open: an unchanged part keeps its window and
// gets no new one, a changed part's window is closed and made again.
TEST_F(MakerTest, OpenSheetsLeftOrReplaced)
{
    // Panels of one thickness are the same part here.
    struct TSameThickness : ISamePartTest
    {
        bool IsEqual(TObject3D *A, TObject3D *B) override
        {
            auto *a = dynamic_cast<TFurnPanel *>(A), *b = dynamic_cast<TFurnPanel *>(B);
            return a && b && a->Thickness() == b->Thickness();
        }
    };
    RegisterSamePartTest([](THoleDrilling *, const TFurnPositionOptions &) -> std::unique_ptr<ISamePartTest> {
        return std::make_unique<TSameThickness>();
    });
    struct TUnregister
    {
        ~TUnregister() { RegisterSamePartTest(nullptr); }
    } unregister;
    AddPanel(QStringLiteral("Бок"), QStringLiteral("1"));
    TFurnPanel *shelf = AddPanel(QStringLiteral("Полка"), QStringLiteral("2"), 500, 300);
    Run(true);
    ASSERT_EQ(FWindows.Items.size(), 2u);
    TFakeSheetWindow *side = FWindows.Items[0].get();

    shelf->SetThickness(22);
    shelf->Build();
    Run(true);
    EXPECT_EQ(FWindows.Closed, QStringList{QStringLiteral("Тумба.002 (Полка)")});
    ASSERT_EQ(FWindows.Items.size(), 2u);
    EXPECT_EQ(FWindows.Items[0].get(), side);
    EXPECT_EQ(FWindows.Items[1]->Caption, QStringLiteral("Тумба.002 (Полка)"));
}

// The published methods by name; a call while a run is in progress (from
// a modal window of the run) returns at once.
TEST_F(MakerTest, CalledByNameAndNotReentered)
{
    AddPanel(QStringLiteral("Бок"), QStringLiteral("1"));
    Params().ShowParams = true;
    FHost.OnSettings = [] { EXPECT_TRUE(CallDrawingMakerMethod(QStringLiteral("TDrawingMaker.MakeDrawings"), {true})); };
    DrawingMaker().SetSource(&FSource);
    EXPECT_TRUE(CallDrawingMakerMethod(QStringLiteral("TDrawingMaker.MakeDrawings"), {true}));
    EXPECT_EQ(FHost.Calls.count(QStringLiteral("BeforeGeneration")), 1);
    EXPECT_EQ(FWindows.Items.size(), 1u);
    EXPECT_FALSE(CallDrawingMakerMethod(QStringLiteral("TDrawingMaker.Unknown")));
}

// The object list the costing link reads: the article with its code, one
// entry per drawn body with its name, identifier, count in the order and
// drilled holes.
TEST_F(MakerTest, ObjectListNodes)
{
    FArticle->SetCode(QStringLiteral("Т-1"));
    TFurnPanel *side = AddPanel(QStringLiteral("Бок"), QStringLiteral("1"));
    AddPanel(QStringLiteral("Бок"), QStringLiteral("1"));
    TFurnPanel *shelf = AddPanel(QStringLiteral("Полка"), QStringLiteral("2"), 500, 300);
    Params().CountInZakaz = 3;
    TDrawingMaker &m = Run();
    TMemoryStream stream;
    m.WriteObjectList(stream);
    stream.SetPosition(0);
    TXBSDoc doc;
    doc.LoadFromStream(stream);
    const TXBSNode *info = doc.FindNode("ModelInfo");
    ASSERT_TRUE(info);
    EXPECT_EQ(info->ReadString("FurnInfoName"), QStringLiteral("Тумба\rТ-1"));
    struct Row
    {
        QString Name;
        int UID, Count;
    };
    std::vector<Row> rows;
    for (int i = 0; i < info->Count(); ++i) {
        const TXBSNode *n = info->Nodes(i);
        if (n->Name() != "ObjectInfo")
            continue;
        EXPECT_TRUE(n->FindNode("DrilledHoleList"));
        rows.push_back({n->ReadString("ObjectFullName"), n->ReadInteger("ObjectUID"), n->ReadInteger("PositionCount")});
    }
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].Name, QStringLiteral("Тумба.001 (Бок)"));
    EXPECT_EQ(rows[0].UID, side->UID());
    EXPECT_EQ(rows[0].Count, 6);
    EXPECT_EQ(rows[1].Name, QStringLiteral("Тумба.002 (Полка)"));
    EXPECT_EQ(rows[1].UID, shelf->UID());
    EXPECT_EQ(rows[1].Count, 3);
}

namespace {

class TMkCancelProgress : public IDrawingProgress
{
public:
    void DoProgress(double, bool &Cancel, const QString &Info) override
    {
        if (Info.startsWith(QStringLiteral("Создано: 1 из")))
            Cancel = true;
    }
    void NextProgress() override {}
    bool Cancel() const override { return false; }
};

class TMkChooseHost : public TMkLinkHost
{
public:
    QString Choice;
    QString ChooseLibrary(const QString &) override
    {
        Calls << QStringLiteral("Choose");
        return Choice;
    }
};

} // namespace

// Project mode: with the settings window the chosen library is only
// recorded and the run makes nothing; a cancelled choice leaves project mode and the
// run makes windows (a cancelled choice of a library to write into ends the
// run); without a library the run ends early and releases the
// costing link it connected.
TEST_F(MakerTest, ProjectMode)
{
    TMkChooseHost host;
    SetDrawingMakerHost(&host);
    AddPanel(QStringLiteral("Бок"), QStringLiteral("1"));
    Params().ShowParams = true;
    Params().ProjectDrawings = true;
    host.Choice = FSettings.Dir("project.qyn");
    Run();
    EXPECT_EQ(Params().LibPath, host.Choice);
    EXPECT_EQ(host.Calls.count(QStringLiteral("Choose")), 1);
    EXPECT_EQ(host.Calls.last(), QStringLiteral("AfterGenerationRefresh"));
    EXPECT_TRUE(FWindows.Items.empty());

    host.Calls.clear();
    host.Choice.clear();
    Run();
    EXPECT_FALSE(Params().ProjectDrawings);
    EXPECT_EQ(FWindows.Items.size(), 1u);

    // Out of project mode, "Отмена" in the library choice ends the run:
    // nothing made, the output still the library.
    host.Calls.clear();
    FWindows.Items.clear();
    Params().ActiveSet()->SaveToLibrary = true;
    Run();
    EXPECT_EQ(host.Calls.count(QStringLiteral("Choose")), 1);
    EXPECT_TRUE(FWindows.Items.empty());
    EXPECT_TRUE(Params().ActiveSet()->SaveToLibrary);
    EXPECT_TRUE(host.Calls.filter(QStringLiteral("OpenDocument")).isEmpty()) << host.Calls.join(" | ").toStdString();
    Params().ActiveSet()->SaveToLibrary = false;

    host.Calls.clear();
    FWindows.Items.clear();
    Params().ShowParams = false;
    Params().ProjectDrawings = true;
    Params().ActiveSet()->Drawing->AdvParams->TableOperCreate = true;
    Run();
    EXPECT_EQ(host.Calls, (QStringList{QStringLiteral("BeforeGeneration"), QStringLiteral("Disable"),
                                       QStringLiteral("Release"), QStringLiteral("Enable"),
                                       QStringLiteral("AfterGeneration"), QStringLiteral("AfterGenerationRefresh")}));
    EXPECT_TRUE(FWindows.Items.empty());
}

// Cancel in the progress window stops the part sheets after the current
// one; what was made is saved with the library.
TEST_F(MakerTest, CancelKeepsTheSavedSheets)
{
    SetDrawingProgressFactory([](const QString &, int) { return std::make_unique<TMkCancelProgress>(); });
    AddPanel(QStringLiteral("Бок"), QStringLiteral("1"));
    AddPanel(QStringLiteral("Полка"), QStringLiteral("2"), 500, 300);
    const QString lib = FSettings.Dir("drawings.qyn");
    Params().LibPath = lib;
    Params().ActiveSet()->SaveToLibrary = true;
    Run();
    SetDrawingProgressFactory({});
    EXPECT_EQ(FHost.Calls.last(), QStringLiteral("OpenDocument ") + lib + QStringLiteral(" true"));
    ILibraryPtr back = GetLibManager().OpenLibrary(lib, true);
    ASSERT_TRUE(back);
    QStringList files;
    back->GetFiles(QStringLiteral("Тумба\\"), files);
    EXPECT_EQ(files, QStringList{QStringLiteral("Тумба.001 (Бок).ldw")});
}

// With MakeForSelected only the selected parts are made and the windows of
// the other parts stay open.
TEST_F(MakerTest, SelectedPartsLeaveOtherWindows)
{
    AddPanel(QStringLiteral("Бок"), QStringLiteral("1"));
    TFurnPanel *shelf = AddPanel(QStringLiteral("Полка"), QStringLiteral("2"), 500, 300);
    Run(true);
    ASSERT_EQ(FWindows.Items.size(), 2u);
    shelf->SetSelected(true);
    Run(true);
    EXPECT_TRUE(Params().MakeForSelected);
    EXPECT_EQ(FWindows.Closed, QStringList{QStringLiteral("Тумба.002 (Полка)")});
    EXPECT_EQ(FWindows.Captions(), (QStringList{QStringLiteral("Тумба.001 (Бок)"), QStringLiteral("Тумба.002 (Полка)")}));
}

// A library that already had unsaved changes is not saved by the run, and
// the host is not asked to open it.
TEST_F(MakerTest, ChangedLibraryIsNotSaved)
{
    AddPanel(QStringLiteral("Бок"), QStringLiteral("1"));
    const QString lib = FSettings.Dir("drawings.qyn");
    ILibraryPtr held = GetLibManager().CreateLibrary(lib);
    held->Save();
    held->CreateDirectory(QStringLiteral("Старое\\"));
    ASSERT_TRUE(held->IsChanged());
    Params().LibPath = lib;
    Params().ActiveSet()->SaveToLibrary = true;
    Run();
    EXPECT_EQ(FHost.Calls.last(), QStringLiteral("AfterGenerationRefresh"));
    EXPECT_TRUE(held->IsChanged());
    QStringList files;
    held->GetFiles(QStringLiteral("Тумба\\"), files);
    EXPECT_EQ(files, QStringList{QStringLiteral("Тумба.001 (Бок).ldw")});
}

// The materials' switches are kept with the article under "Drawings" /
// "Materials"; a window records the undo step first.
TEST_F(MakerTest, MaterialSwitchesKeptWithTheArticle)
{
    AddPanel(QStringLiteral("Бок"), QStringLiteral("1"))->SetMaterialName(QStringLiteral("ЛДСП"));
    TDrawingMaker &m = DrawingMaker();
    FSource.Window = true;
    m.SetSource(&FSource);
    m.BeforeMake();
    TDrawingMaterial *mat = m.Materials().MaterialList().FindMat(QStringLiteral("ЛДСП"));
    ASSERT_TRUE(mat);
    mat->Drawing = false;
    m.SaveParams();
    EXPECT_TRUE(FSource.Saved.isEmpty());
    EXPECT_EQ(FSource.Undo, QStringList{QStringLiteral("Редактирование параметров")});
    ASSERT_TRUE(FArticle->ExtraInfo()->SearchPath("Drawings/Materials"));

    m.BeforeMake();
    EXPECT_TRUE(m.Materials().MaterialList().FindMat(QStringLiteral("ЛДСП"))->Drawing);
    m.LoadParams();
    EXPECT_FALSE(m.Materials().MaterialList().FindMat(QStringLiteral("ЛДСП"))->Drawing);
}

namespace {

struct TMkOpsEstimate : IEstimate, IEstimateOperations
{
    QStringList *Log;
    explicit TMkOpsEstimate(QStringList *ALog) : Log(ALog) {}
    ISpecificSheetPtr OperationsSheet(const QString &ArtPos) override
    {
        *Log << QStringLiteral("Operations ") + ArtPos;
        return nullptr;
    }
    void Release() override { *Log << QStringLiteral("Release"); }
};

class TMkOpsHost : public TMkHost
{
public:
    std::shared_ptr<IEstimate> ConnectEstimate() override { return std::make_shared<TMkOpsEstimate>(&Calls); }
};

} // namespace

// With the operations tables on, each part sheet asks the costing link for
// the table of its position; the link is released before the host is told.
TEST_F(MakerTest, OperationsTablesByPosition)
{
    TMkOpsHost host;
    SetDrawingMakerHost(&host);
    AddPanel(QStringLiteral("Бок"), QStringLiteral("1"));
    AddPanel(QStringLiteral("Полка"), QStringLiteral("2"), 500, 300);
    Params().ActiveSet()->Drawing->AdvParams->TableOperCreate = true;
    Run();
    EXPECT_EQ(host.Calls, (QStringList{QStringLiteral("BeforeGeneration"), QStringLiteral("Disable"),
                                       QStringLiteral("Operations 1"), QStringLiteral("Operations 2"),
                                       QStringLiteral("Release"), QStringLiteral("Enable"),
                                       QStringLiteral("AfterGeneration"), QStringLiteral("AfterGenerationRefresh")}));
}

// A run's panel specification carries the bands the panels hold: each banded
// side shows its band's designation under "Обозначение[L1]" ... "[W2]" (L
// the first size, W the second) in the text file as on the sheet: the band's
// sign, or for a band given only its material the number of its line in the
// band legend below the table.
TEST_F(MakerTest, SpecificationShowsTheBandsOfEachSide)
{
    const QString txt = FSettings.Dir("txt") + QLatin1Char('/');
    FSettings.Params()->Paths()->TXT.SetPath(txt);
    Params().ActiveSet()->Specif->FileFormats = uint8_t(1u << ffTXT);
    struct Case
    {
        bool Signs;
        QStringList Bands;    // L1, L2, W1, W2
        QStringList Legend;   // the lines after the table
    };
    const Case cases[] = {
        {true, {"К2", "К04", "К04", ""}, {}},
        {false, {"2", "1", "1", ""}, {"1 - Кромка ПВХ 0,4(0.4мм)", "2 - Кромка ПВХ 2(2мм)"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Signs);
        FreeDrawingMaker();
        FDesigner.Model()->Clear();
        QDir(txt).removeRecursively();
        // Rectangle 600 x 400: element 0 bottom, 1 right, 2 top, 3 left.
        const auto band = [&c](TFurnPanel *P, int Elem, const char *Sign, double Thickness) {
            TFurnButt *b = P->Butts().Add();
            b->SetElemIndex(Elem);
            b->SetMaterial(Thickness > 1 ? QStringLiteral("Кромка ПВХ 2") : QStringLiteral("Кромка ПВХ 0,4"));
            if (c.Signs)
                b->SetSign(QString::fromUtf8(Sign));
            b->SetThickness(Thickness);
        };
        TFurnPanel *shelf = Panel(600, 400);
        shelf->SetName(QStringLiteral("Полка"));
        shelf->SetArtPos(QStringLiteral("1"));
        shelf->SetMaterialName(QStringLiteral("ЛДСП"));
        band(shelf, 0, "К2", 2);
        band(shelf, 2, "К04", 0.4);
        band(shelf, 3, "К04", 0.4);
        shelf->Build();
        Run();

        const QString name = txt + QStringLiteral("Тумба.000_Спецификация на панели и профили.txt");
        QFile f(name);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << QDir(txt).entryList(QDir::Files).join(" | ").toStdString();
        const QStringList lines = QString::fromUtf8(f.readAll()).split(QStringLiteral("\r\n"));
        const QString all = lines.join(QLatin1Char('\n'));
        // The column of each band caption, then the row of the panel.
        QStringList captions, row;
        qsizetype rowAt = -1;
        for (qsizetype i = 0; i < lines.size(); ++i) {
            const QStringList cells = lines[i].split(QLatin1Char('\t'));
            if (cells.contains(QStringLiteral("Обозначение[L1]")))
                captions = cells;
            else if (cells[0] == QStringLiteral("1")) {
                row = cells;
                rowAt = i;
            }
        }
        ASSERT_FALSE(captions.isEmpty()) << all.toStdString();
        ASSERT_EQ(row.size(), captions.size()) << all.toStdString();
        QStringList bands;
        for (const char *col : {"Обозначение[L1]", "Обозначение[L2]", "Обозначение[W1]", "Обозначение[W2]"})
            bands << row[captions.indexOf(QString::fromUtf8(col))];
        // The min-y edge is the drawing's top (L1) as the panel is seen.
        EXPECT_EQ(bands, c.Bands) << all.toStdString();
        // An empty line, the legend, an empty line.
        EXPECT_EQ(lines.mid(rowAt + 2, c.Legend.size()), c.Legend) << all.toStdString();
        EXPECT_EQ(lines.value(rowAt + 2 + c.Legend.size()), QString()) << all.toStdString();
    }
}
