// The model window's files: round trips, the order of the written sections,
// the save dialog's names and kinds, damaged files, failed saves, the
// autosave and dropped files; the joint refit and the position property.
#include "Child3DHarness.h"

#include "core/LibManager.h"
#include "core/VorFileDialog.h"
#include "core/VorParamsPaths.h"
#include "core/VorParamsSections.h"
#include "core/XBSFormat.h"
#include "draft2d/legacy/Karkas3D.h"
#include "draft2d/legacy/UnitMebD.h"
#include "draft2d/model/DraftHooks.h"
#include "draft2d/model/RWFiles.h"
#include "draft2d/model/TypebufOkn.h"
#include "draft2d/model/gprdat.h"
#include "furniture/FurnArticles.h"
#include "furniture/FurnBlocks.h"
#include "furniture/FurnPanel.h"
#include "furniture/Fasteners.h"
#include "furniture/FurnitureSchemes.h"
#include "kernel3d/Designer3D.h"
#include "kernel3d/FileFormatX3D.h"
#include "kernel3d/Layers3D.h"
#include "kernel3d/Light3D.h"
#include "kernel3d/Meshes3D.h"
#include "kernel3d/Model3D.h"
#include "kernel3d/UndoRedo3D.h"
#include "kernel3d/XBS3DFile.h"
#include "platform/Classes.h"
#include "render/window/JointUpdater.h"

#include <QFile>
#include <QDir>
#include <QTemporaryDir>

#include <limits>

#include <gtest/gtest.h>

namespace {

// A window whose extra section can fail to write, and whose insertions are recorded.
class TTestChild3D : public TCustomChild3D
{
public:
    using TCustomChild3D::TCustomChild3D;
    // Read on every save of this window, so a test can switch it on for one save and off for the
    // next; AutosaveNamesRetriesAndReplaces does this to see a failed write followed by a good
    // one.
    bool FailWrite = false;
    QStringList Inserted;
    void SaveToXBSData(TXBS3DFile &) override
    {
        // The exception travels up through whichever save called this override, so the tests see
        // what that save does to the file on disk and to the window's flags. With the flag off
        // nothing is written, so this window adds no section of its own to the lists that
        // SectionsInTheirOrderAndTheHistoryOnlyAtVersion13 compares.
        if (FailWrite)
            throw EWriteError(QStringLiteral("disk full"));
    }
    bool InsertFile(const QString &FileName) override
    {
        // Only the name is kept and false is returned, so the file need not exist and the model
        // stays as it was.
        Inserted << FileName;
        return false;
    }
    // A converter of legacy sheets making one body per sheet.
    bool CanConvert = false;
    // CanConvert is read at each call, so a test can switch it on for a window that already
    // exists. While it is false the base class's importer is handed out, and
    // WhatCannotBeImportedLeavesTheWindowAndTheDraftingDocument relies on that one being reported
    // as unavailable.
    std::unique_ptr<ILDWImporter> CreateLDWImporter() const override
    {
        // Ignores the sheet's content and puts one body named "Щит" into the model, which owns it.
        // Whatever else the model holds after an import was therefore added by the window itself.
        struct TOneBody : ILDWImporter
        {
            bool Available() const override { return true; }
            bool Convert(TOblOkn &, TModel3D *Model) override
            {
                TObject3D::CreateOwned<TSolidBody>(Model)->SetName(QStringLiteral("Щит"));
                return true;
            }
            // A fixed text, so the test can tell that the window's estimate came from the
            // converter.
            QByteArray EstimateData() const override { return "<Order/>"; }
        };
        return CanConvert ? std::make_unique<TOneBody>() : TCustomChild3D::CreateLDWImporter();
    }
};

// Answers the save dialog with a name, recording what it proposed.
class TDialogAnswer : public IFileDialogRunner
{
public:
    // The runner is global: the constructor puts this object in and keeps the former one, the
    // destructor puts that one back. Two such objects must therefore be destroyed in reverse order
    // of creation, and this one must outlive the saves it answers.
    TDialogAnswer() { FOld = SetFileDialogRunner(this); }
    ~TDialogAnswer() override { SetFileDialogRunner(FOld); }
    QString Proposed, Answer;
    int Index = 1;
    bool Execute(const TFileDialogSetup &Setup, QStringList &Files, int &FilterIndex) override
    {
        // Recorded before the answer is looked at, so Proposed is also renewed by a dialog that
        // ends up cancelled.
        Proposed = Setup.FileName;
        // An empty Answer plays the user pressing Cancel: false is returned and neither Files nor
        // FilterIndex is touched.
        if (Answer.isEmpty())
            return false;
        Files = QStringList{Answer};
        // Filters are counted from 1, so Index 1 picks the first and 2 the second.
        FilterIndex = Index;
        return true;
    }

private:
    IFileDialogRunner *FOld;
};

// A tool that counts its cancellations.
class TCountingTool : public TBaseAction
{
public:
    using TBaseAction::TBaseAction;
    // Shared by all tools of this class, because the window makes the tool itself from its class.
    // The number outlives a test, so each test that reads it sets it to 0 first.
    static inline int Cancels = 0;
    void DoneAction() override
    {
        // Looked at before the base class finishes the action, while the tool's state is still as
        // its caller left it. An action that ends normally does not change the count.
        if (Canceled())
            ++Cancels;
        TBaseAction::DoneAction();
    }
};

struct ModelFiles : ::testing::Test
{
    // The members are built in this order and destroyed in reverse, so the settings are in place
    // before the context group, the host and the box recorder and go away after them.
    TTempSettings Settings;
    // Handed to Group in a unique_ptr, so it must not be deleted here. It has to stay declared
    // before Group, whose initializer reads it.
    TFakeContextSystem *Sys = new TFakeContextSystem;
    TGLContextGroup Group{std::unique_ptr<IGLContextSystem>(Sys)};
    TRecordingHost Host;
    TKeyedBoxRecorder Boxes;
    QTemporaryDir Dir;

    // Runs once before the first test of a suite. LegacySheets inherits it and the JointUpdater
    // tests call the same function themselves, so the registration has to stand being repeated
    // within one process.
    static void SetUpTestSuite() { RegisterFurnitureClasses(); }
    void SetUp() override
    {
        // Previews are switched off for every test, yet the "Thumbnail" node is still expected in
        // the saved header.
        VtParams->GLPar()->MakePreview = false;
        // Autosaves go to the TEMP path, so pointing it at the test's own directory keeps them
        // apart from real ones and lets them vanish with it. The closing slash matters: the
        // autosave test expects names of the form Dir.path() + "/AutoSave...".
        VtParams->Paths()->TEMP.SetPath(Dir.path() + "/");
    }
    // Each window gets a 400 x 300 view before AfterConstruction runs; PicturesByExtension later
    // checks that width. The windows share Host and Group, so they must be gone before the fixture
    // is, which the local unique_ptrs of the tests see to.
    std::unique_ptr<TTestChild3D> NewWindow()
    {
        auto w = std::make_unique<TTestChild3D>(&Host, nullptr, &Group);
        w->resize(400, 300);
        w->Control3D()->resize(400, 300);
        w->Control3D()->SetViewport(400, 300);
        w->AfterConstruction();
        return w;
    }
    QString Path(const QString &Name) const { return Dir.filePath(Name); }
};

// Lists the direct children only, in stored order and with repeats, so comparing it with a fixed
// list checks the order and the count of the sections at once.
QStringList ChildNames(const TXBSNode *Node)
{
    QStringList r;
    for (int i = 0; i < Node->Count(); ++i)
        r << QString::fromUtf8(Node->GetNode(i)->Name());
    return r;
}

} // namespace

TEST_F(ModelFiles, RoundTripThroughAFile)
{
    auto w = NewWindow();
    auto *body = TObject3D::CreateOwned<TFurnPanel>(w->Model());
    body->SetName(QStringLiteral("Боковина"));
    // Creating the panel records no step; this call does. It is the one step that UCount finds in
    // the second window after the file is loaded.
    w->Undo()->Added(body);
    w->SetEstimateData(QByteArray("<Order/>"));
    w->Article()->SetName(QStringLiteral("Шкаф"));
    ASSERT_TRUE(w->ContentChanged());
    ASSERT_TRUE(w->SaveToFile(false, Path("a.q3d")));
    EXPECT_FALSE(w->ContentChanged());
    EXPECT_EQ(w->Caption(), QStringLiteral("a"));
    EXPECT_EQ(w->FileName(), Path("a.q3d"));
    // A save puts its file at the head of the list of open files. value(0) yields an empty string
    // for an empty list, so a missing entry fails the check instead of reading out of range.
    EXPECT_EQ(VtParams->Main()->ListOpenFiles.value(0), Path("a.q3d"));

    // The file is read into a second window, so nothing checked from here on can be left over from
    // the first one.
    auto r = NewWindow();
    ASSERT_TRUE(r->LoadFromFile(Path("a.q3d"))) << Boxes.Texts.join('\n').toStdString();
    EXPECT_EQ(r->Caption(), QStringLiteral("a"));
    EXPECT_EQ(r->Article()->Name(), QStringLiteral("Шкаф"));
    EXPECT_EQ(r->Article()->FileType(), fftModel);
    EXPECT_EQ(r->EstimateData(), QByteArray("<Order/>"));
    // Must stop the test when it fails, because the next line takes object 0.
    ASSERT_EQ(r->Model()->Count(), 1);
    EXPECT_EQ(r->Model()->GetObjectByIndex(0)->Name(), QStringLiteral("Боковина"));
    EXPECT_FALSE(r->ContentChanged());
    EXPECT_FALSE(r->NeedAutoSave());
    // The history came along (saved at version 13).
    EXPECT_EQ(r->Undo()->UCount(), 1);
    EXPECT_EQ(r->LoadedVersion(), 13);
}

TEST_F(ModelFiles, SectionsInTheirOrderAndTheHistoryOnlyAtVersion13)
{
    auto w = NewWindow();
    w->SetEstimateData(QByteArray("x"));
    // There is a step to save, so the missing "Undo" section at version 11 comes from the version
    // and not from an empty history.
    w->Undo()->Added(TObject3D::CreateOwned<TSolidBody>(w->Model()));
    // "Undo" has to stay last in this list: the version 11 check takes all names but the last,
    // here the first 7 of 8.
    const QStringList v13{"VersionMajor", "VersionMinor", "Estimate", "FurnList", "Model",
                          "ModelParams", "Camera", "Undo"};
    {
        TXBS3DFile doc(w->DS());
        doc.SetVersion(13);
        w->SaveToXBSDoc(doc, false, true, false);
        EXPECT_EQ(ChildNames(&doc), v13);
        // The header is a node apart from the document's own children, so its names are compared
        // separately.
        EXPECT_EQ(ChildNames(&doc.Header()), (QStringList{"Version", "Thumbnail", "Article"}));
    }
    {
        TXBS3DFile doc(w->DS());
        doc.SetVersion(11);
        w->SaveToXBSDoc(doc, false, true, false);
        EXPECT_EQ(ChildNames(&doc), v13.mid(0, v13.size() - 1));
    }
}

TEST_F(ModelFiles, SaveDialogNamesAndKinds)
{
    // Declared before the window, so it is destroyed after it and answers any dialog the window
    // may open.
    TDialogAnswer dialog;
    auto w = NewWindow();
    // An older model file is saved as ".q3d" through the dialog.
    w->SetFileName(Path("old.qsl"));
    dialog.Answer = Path("old.q3d");
    // No new name is asked for (the first argument is false), but the dialog still comes up,
    // because the current name ends in ".qsl". It proposes the bare file name without its folder.
    ASSERT_TRUE(w->SaveToFile(false, QString()));
    EXPECT_EQ(dialog.Proposed, QStringLiteral("old.q3d"));
    EXPECT_EQ(w->FileName(), Path("old.q3d"));

    // A fragment proposed under ".f3d" becomes ".fr3d"; a name without an
    // extension takes the fragment's.
    w->NewFile(fftBlockFurn);
    w->SetFileName(Path("part.f3d"));
    dialog.Answer = Path("part");
    ASSERT_TRUE(w->SaveToFile(true, QString()));
    EXPECT_EQ(dialog.Proposed, QStringLiteral("part.fr3d"));
    EXPECT_EQ(w->FileName(), Path("part.fr3d"));
    EXPECT_TRUE(QFile::exists(Path("part.fr3d")));

    // The second filter writes version 11.
    w->NewFile(fftModel);
    dialog.Answer = Path("v11.q3d");
    // The format version follows the filter picked in the dialog, not the name: the file is still
    // called ".q3d", and the window that loads it reports version 11.
    dialog.Index = 2;
    ASSERT_TRUE(w->SaveToFile(true, QString()));
    dialog.Index = 1;
    auto r = NewWindow();
    ASSERT_TRUE(r->LoadFromFile(Path("v11.q3d")));
    EXPECT_EQ(r->LoadedVersion(), 11);
    // A version-11 file refits its joints as one (here empty) step: nothing changed.
    EXPECT_FALSE(r->ContentChanged());
    EXPECT_EQ(r->Undo()->UCount(), 0);

    // A cancelled dialog changes nothing.
    dialog.Answer.clear();
    const QString before = w->FileName();
    // A step is recorded first, so the window has something unsaved; were the cancelled save to
    // clear that state, the last check would catch it.
    w->Undo()->Added(TObject3D::CreateOwned<TSolidBody>(w->Model()));
    // The window already has a name, yet a true first argument asks the dialog again. With the
    // empty Answer it returns false and the save reports failure.
    EXPECT_FALSE(w->SaveToFile(true, QString()));
    EXPECT_EQ(w->FileName(), before);
    EXPECT_TRUE(w->ContentChanged());
}

TEST_F(ModelFiles, ANativeModelFileOpensAsAModelWhateverItsArticleSays)
{
    auto w = NewWindow();
    w->NewFile(fftBlockFurn);
    w->Model()->ParamSectionNode("Elastic", true)->WriteString("Keep", QStringLiteral("1"));
    // The window holds a fragment (fftBlockFurn) but is written under the model extension. The
    // window that loads the file must then report fftModel, the type that goes with ".q3d".
    ASSERT_TRUE(w->SaveToFile(false, Path("frag.q3d")));
    auto r = NewWindow();
    ASSERT_TRUE(r->LoadFromFile(Path("frag.q3d")));
    EXPECT_EQ(r->Article()->FileType(), fftModel);
    // The elastic data went out and came back as it was.
    const TXBSNode *elastic = r->Model()->ParamSectionNode("Elastic", false);
    ASSERT_NE(elastic, nullptr);
    EXPECT_EQ(elastic->ReadString("Keep"), QStringLiteral("1"));
}

TEST_F(ModelFiles, ADamagedFileLoadsWhatItCan)
{
    auto w = NewWindow();
    // Twenty panels make the file far larger than the 40 bytes that are cut off its end further
    // down, so its beginning stays whole.
    for (int i = 0; i < 20; ++i)
        TObject3D::CreateOwned<TFurnPanel>(w->Model())->SetName(QStringLiteral("Панель%1").arg(i));
    ASSERT_TRUE(w->SaveToFile(false, Path("good.q3d")));
    QFile f(Path("good.q3d"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    f.close();
    QFile d(Path("bad.q3d"));
    ASSERT_TRUE(d.open(QIODevice::WriteOnly));
    // Only the tail is missing. The load is still expected to return true, with a box telling of
    // the damage, whereas the junk file further down makes it return false.
    d.write(bytes.left(bytes.size() - 40));
    d.close();

    auto r = NewWindow();
    // The recorder is shared by all windows of the test, so it is emptied to make Texts[0] the
    // first box of this load.
    Boxes.Texts.clear();
    EXPECT_TRUE(r->LoadFromFile(Path("bad.q3d")));
    ASSERT_FALSE(Boxes.Texts.isEmpty());
    EXPECT_TRUE(Boxes.Texts[0].startsWith(QStringLiteral("Файл ") + Path("bad.q3d") + QStringLiteral(" поврежден.")))
        << Boxes.Texts[0].toStdString();

    // Not a model at all: the read error names the file; the window keeps its model.
    QFile g(Path("junk.q3d"));
    ASSERT_TRUE(g.open(QIODevice::WriteOnly));
    g.write("junk");
    g.close();
    auto j = NewWindow();
    // The window gets one body before the load, so a load that cleared or replaced the model
    // before finding the file unreadable would show up in the count.
    TObject3D::CreateOwned<TSolidBody>(j->Model());
    Boxes.Texts.clear();
    EXPECT_FALSE(j->LoadFromFile(Path("junk.q3d")));
    ASSERT_EQ(Boxes.Texts.size(), 1);
    EXPECT_EQ(j->Model()->Count(), 1);
    EXPECT_TRUE(j->FileName().isEmpty());
}

// What the objects of a model read in place of what the file holds (here a
// panel whose thickness is no number) is told once the model is open, in one
// box naming the file; the model opens all the same.
TEST_F(ModelFiles, WhatObjectsReadAsOthersIsToldWithTheFile)
{
    auto w = NewWindow();
    auto *panel = TObject3D::CreateOwned<TFurnPanel>(w->Model());
    panel->SetName(QStringLiteral("Задняя стенка"));
    TObject3D::CreateOwned<TFurnPanel>(w->Model())->SetName(QStringLiteral("Дно"));
    // The saved file then carries a thickness that is no number. The box must quote it as "NAN"
    // next to the name of this panel, while "Дно", whose thickness was left alone, must not be
    // named.
    panel->SetThickness(std::numeric_limits<double>::quiet_NaN());
    ASSERT_TRUE(w->SaveToFile(false, Path("nan.q3d")));

    auto r = NewWindow();
    Boxes.Texts.clear();
    ASSERT_TRUE(r->LoadFromFile(Path("nan.q3d")));
    EXPECT_EQ(r->Model()->Count(), 2);
    ASSERT_EQ(Boxes.Texts.size(), 1);
    const QString told = Boxes.Texts[0];
    // The message shows the path with the platform's separators, while the test's own paths use
    // forward slashes, so the path is converted before the comparison.
    EXPECT_TRUE(told.contains(QDir::toNativeSeparators(Path("nan.q3d"))) &&
                told.contains(QStringLiteral("\"Задняя стенка\"")) && told.contains(QStringLiteral("\"NAN\"")) &&
                !told.contains(QStringLiteral("Дно")))
        << told.toStdString();

    // A sound file is no news.
    auto s = NewWindow();
    TObject3D::CreateOwned<TFurnPanel>(s->Model());
    ASSERT_TRUE(s->SaveToFile(false, Path("sound.q3d")));
    Boxes.Texts.clear();
    // The window lives only to the end of this statement, which is enough: the boxes are recorded
    // in the fixture and not in the window.
    ASSERT_TRUE(NewWindow()->LoadFromFile(Path("sound.q3d")));
    EXPECT_TRUE(Boxes.Texts.isEmpty()) << Boxes.Texts.join('\n').toStdString();
}

TEST_F(ModelFiles, AFailedSaveKeepsTheFileAndTheWindowState)
{
    auto w = NewWindow();
    // This first save also gives the window its file name, so the later save with an empty name
    // goes to the same file without a dialog.
    ASSERT_TRUE(w->SaveToFile(false, Path("keep.q3d")));
    QFile f(Path("keep.q3d"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray before = f.readAll();
    // Closed before the next save, since on Windows an open handle could keep the file from being
    // replaced and the failure would then have another cause than FailWrite.
    f.close();
    w->Undo()->Added(TObject3D::CreateOwned<TSolidBody>(w->Model()));
    w->FailWrite = true;
    Boxes.Texts.clear();
    EXPECT_FALSE(w->SaveToFile(false, QString()));
    ASSERT_EQ(Boxes.Texts.size(), 1);
    EXPECT_TRUE(Boxes.Texts[0].startsWith(QStringLiteral("Ошибка записи в файл")));
    EXPECT_TRUE(w->ContentChanged());
    // The file is opened anew and compared byte by byte, so even a partly written document in its
    // place would be noticed.
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), before);
}

TEST_F(ModelFiles, AutosaveNamesRetriesAndReplaces)
{
    auto w = NewWindow();
    // Nothing changed: nothing written.
    w->MakeAutosave();
    EXPECT_TRUE(w->AutoSaveFile().isEmpty());

    w->SetActionClass(TActionClass::Of<TCountingTool>());
    // Kept to compare identity later: a tool that was cancelled and made again would have the
    // right class but would not be this object.
    TBaseAction *tool = w->CurAction();
    TCountingTool::Cancels = 0;
    w->Undo()->Added(TObject3D::CreateOwned<TSolidBody>(w->Model()));
    w->MakeAutosave();
    // The name is made of the TEMP path, the window's UID and its caption: UID 3 and caption "New"
    // give "AutoSave3_New.q3d". Only the part before the caption goes through arg(), so a percent
    // sign in the caption is left alone.
    const QString first = Dir.path() + QStringLiteral("/AutoSave%1_").arg(w->UID()) + w->Caption() + ".q3d";
    EXPECT_EQ(w->AutoSaveFile(), first);
    EXPECT_TRUE(QFile::exists(first));
    EXPECT_FALSE(w->NeedAutoSave());
    // The autosave never cancels the running tool; a regular save does.
    EXPECT_EQ(w->CurAction(), tool);
    EXPECT_EQ(TCountingTool::Cancels, 0);

    // A caption with a "3d" extension gets none appended. The write fails:
    // the last autosave stays and the next tick tries again.
    w->setWindowTitle(QStringLiteral("b.q3d"));
    // The good autosave above cleared NeedAutoSave, so a new step is needed for the next call to
    // have something to write.
    w->Undo()->Added(TObject3D::CreateOwned<TSolidBody>(w->Model()));
    w->FailWrite = true;
    w->MakeAutosave();
    EXPECT_TRUE(QFile::exists(first));
    EXPECT_EQ(w->AutoSaveFile(), first);
    EXPECT_TRUE(w->NeedAutoSave());
    const QString second = Dir.path() + QStringLiteral("/AutoSave%1_b.q3d").arg(w->UID());
    EXPECT_FALSE(QFile::exists(second));
    w->FailWrite = false;
    // Nothing was changed since the failed attempt; this call writes because NeedAutoSave stayed
    // true. The caption is now "b.q3d", so the autosave gets a new name, and the file under the
    // old name must be gone once the new one exists.
    w->MakeAutosave();
    EXPECT_TRUE(QFile::exists(second));
    EXPECT_FALSE(QFile::exists(first));
    EXPECT_EQ(w->AutoSaveFile(), second);
    EXPECT_EQ(w->CurAction(), tool);

    ASSERT_TRUE(w->SaveToFile(false, Path("saved.q3d")));
    // One cancellation in total, so it comes from the regular save just made and not from the
    // three autosaves before it.
    EXPECT_EQ(TCountingTool::Cancels, 1);
}

TEST_F(ModelFiles, DroppedFiles)
{
    auto w = NewWindow();
    // Several files at once are all opened as documents in the order given, even the picture among
    // them. Only() leaves just the two named kinds of entries of the host's log, so other calls do
    // not disturb the comparison.
    w->FilesDropped({Path("1.q3d"), Path("2.f3d"), Path("3.png")}, 10, 10);
    EXPECT_EQ(Host.Only({"OpenDocument", "SettingsChanged"}),
              (QStringList{"OpenDocument " + Path("1.q3d"), "OpenDocument " + Path("2.f3d"),
                           "OpenDocument " + Path("3.png")}));
    // The log keeps growing, so it is emptied before the next drop is checked.
    Host.Log.clear();
    // One picture onto empty space becomes the background.
    w->FilesDropped({Path("sky.PNG")}, 10, 10);
    EXPECT_EQ(VtParams->GLPar()->BackGrImage, Path("sky.PNG"));
    EXPECT_EQ(VtParams->GLPar()->BackGrType, 2);
    EXPECT_EQ(Host.Only({"OpenDocument", "SettingsChanged"}), QStringList{"SettingsChanged"});
    // Only whole extensions count as pictures.
    w->FilesDropped({Path("notes.jp")}, 10, 10);
    EXPECT_EQ(w->Inserted, QStringList{Path("notes.jp")});
    EXPECT_EQ(VtParams->GLPar()->BackGrImage, Path("sky.PNG"));
}

TEST(JointUpdater, AModelWithoutJointsLeavesNoStep)
{
    RegisterFurnitureClasses();
    TDesigner3D ds;
    TUndo3D undo(&ds);
    auto *block = TObject3D::CreateOwned<TFurnBlock>(ds.Model());
    // The section is created but left empty. The block is thus marked elastic while neither it nor
    // its panel carries a joint record, which leaves the updater nothing to refit.
    block->ParamSectionNode("Elastic", true);
    TObject3D::CreateOwned<TFurnPanel>(block);
    TJointUpdater::UpdateModelJoints(ds.Model(), &undo);
    EXPECT_EQ(undo.UCount(), 0);
    // An operation that turns out empty must still be closed, or later steps would be gathered
    // into it.
    EXPECT_FALSE(undo.IsOperationInProgress());
    // The updater also has to work without a history; the test passes here simply by returning.
    TJointUpdater::UpdateModelJoints(ds.Model(), nullptr);
}

namespace {

// A fitting file of one fastener with one hole, and a scheme using it.
std::unique_ptr<TInstallationScheme> DowelScheme(TDesigner3D *DS, const QString &Folder)
{
    // The scheme is given the fitting's file name, so the folder must live as long as the scheme
    // is used. The callers keep their temporary directory until the end of the test.
    const QString file = Folder + QStringLiteral("/Стяжка.q3d");
    TXBS3DFile doc(DS);
    doc.WriteHeader();
    auto article = TObject3D::CreateTemp<TFurnArticle>(DS);
    article->SetName(QStringLiteral("Стяжка"));
    article->SetFileType(fftFurniture);
    article->SetFurniture(true);
    article->SetDatumMode(fdmFaceFace);
    article->SaveToXBS(doc.ArticleNode());
    // The fitting belongs to this function and is freed on return; only what SaveObj wrote into
    // the file remains of it.
    auto fitting = TObject3D::Create<TFastener>(DS);
    fitting->SetName(QStringLiteral("Стяжка"));
    fitting->SetDatumMode(fdmFaceFace);
    THole *h = fitting->Holes().NewHole();
    h->Direction = TVector3d(0, 0, -1);
    h->Radius = 4;
    h->Depth = 10;
    doc.SaveObj(fitting.get(), doc.ModelNode()->NodeNew("Obj"));
    doc.SaveToFile(file);
    auto s = std::make_unique<TInstallationScheme>(DS);
    s->SetName(QStringLiteral("Схема"));
    s->SchType = stSymmetric;
    // With the symmetric scheme each end of the joint gets an indent of 50. The joint built by
    // ElasticCorner is 400 long, so the two fittings come at 50 and 350.
    s->StartIndent.Value = 50;
    s->Furn().SetFileName(file);
    s->Furn().SetName(QStringLiteral("Стяжка"));
    return s;
}

// An elastic block of a side and a shelf against it, joined by joint 7 with
// three old fittings where the scheme now asks for two.
TFurnBlock *ElasticCorner(TModel3D *M, TInstallationScheme &S)
{
    // The model owns the block, so the returned pointer holds only as long as the block stays
    // there.
    auto *block = TObject3D::CreateOwned<TFurnBlock>(M);
    block->ParamSectionNode("Elastic", true);
    // Makes a panel 16 thick inside the block. Z is the direction of its thickness and Y that of
    // its height H; the width W runs along the third axis, Y x Z.
    auto panel = [&](double W, double H, const TVector3d &Z, const TVector3d &Y, const TVector3d &At) {
        auto *p = TObject3D::CreateOwned<TFurnPanel>(block);
        p->MakeRectangleContour(W, H);
        p->SetThickness(16);
        p->Orient(Z, Y);
        p->SetPosition(At);
        p->Build();
        // The number 7 ties the joint together: it stands in the "Joints" section of both panels,
        // in the "Joint" section of each fitting and in the block's own record with the scheme.
        // Changing it in one place would break the match.
        p->ParamSectionNode("Joints", true)->NodeNew("J")->SetAsInteger(7);
        return p;
    };
    // The side fills x from 0 to 16 and y from 0 to 600. The shelf starts at x = 16, so it butts
    // against the side's face, and fills y from 300 to 316. Both run from z = 0 to -400, the
    // length of the joint.
    TFurnPanel *side = panel(400, 600, TVector3d(1, 0, 0), TVector3d(0, 1, 0), TVector3d(0, 0, 0));
    TFurnPanel *shelf = panel(500, 400, TVector3d(0, 1, 0), TVector3d(0, 0, -1), TVector3d(16, 300, 0));
    for (double z : {-50.0, -200.0, -350.0}) {
        // The point lies on the contact face at x = 16 and in the middle of the shelf's thickness:
        // 300 + 16 / 2 = 308.
        TObject3DPtr f = S.Furn().Mount(shelf, side, 0, TVector3d(16, 308, z));
        f->ParamSectionNode("Joint", true)->SetAsInteger(7);
        // The block takes over the fitting and f is empty afterwards, so its "Joint" section has
        // to be filled before this line.
        block->Add(std::move(f));
    }
    TXBSNode *record = block->ParamSectionNode("Joints", true)->NodeNew("J");
    record->SetAsInteger(7);
    TXBSNode *scheme = record->NodeNew("Scheme");
    S.SaveTo(scheme);
    scheme->SetAsString(S.Name());
    return block;
}

} // namespace

TEST(JointUpdater, TwoElasticBlocksAreRefittedAsOneStep)
{
    RegisterFurnitureClasses();
    QTemporaryDir dir;
    // Declared before the history that refers to it, so the history is destroyed first.
    TDesigner3D ds;
    TUndo3D undo(&ds);
    auto scheme = DowelScheme(&ds, dir.path());
    // Both blocks use joint number 7. Each is still expected to end up with its own joint, so a
    // number has to be unique within its block only.
    TFurnBlock *blocks[] = {ElasticCorner(ds.Model(), *scheme), ElasticCorner(ds.Model(), *scheme)};
    for (TFurnBlock *b : blocks)
        ASSERT_EQ(b->Count(), 5);   // side, shelf, three fittings

    TJointUpdater::UpdateModelJoints(ds.Model(), &undo);
    EXPECT_EQ(undo.UCount(), 1);
    for (TFurnBlock *b : blocks) {
        // The fittings now sit in one joint block of two; the records are gone.
        EXPECT_EQ(b->Count(), 3);
        EXPECT_EQ(b->ParamSectionNode("Joints", false), nullptr);
    }

    // A single undo has to bring both blocks back, which shows that the two refits were recorded
    // as one step.
    undo.Undo();
    EXPECT_EQ(undo.UCount(), 0);
    ASSERT_EQ(ds.Model()->Count(), 2);
    for (int i = 0; i < 2; ++i) {
        // Taken from the model again instead of from the blocks array, since undoing may put other
        // objects in place of those the old pointers refer to.
        auto *b = dynamic_cast<TFurnBlock *>(ds.Model()->GetObjectByIndex(i));
        ASSERT_TRUE(b);
        EXPECT_EQ(b->Count(), 5);
        EXPECT_NE(b->ParamSectionNode("Joints", false), nullptr);
    }
}

TEST(PositionProperty, FormatsOnlyTheOldPositionAndPercent)
{
    TDesigner3D ds;
    auto *o = TObject3D::CreateOwned<TSolidBody>(ds.Model());
    const TObj3DArtPosProperty &p = TObj3DArtPosProperty::Instance();
    EXPECT_EQ(p.GetName(), QStringLiteral("Позиция"));
    // The old position is "12" in each case. "%s" is replaced by it, so "%s.1" gives "12.1", and
    // "%%" gives one percent sign. "%d" and a lone "%" are copied as they stand. A value that is
    // no string, be it unset, null or the integer 5, gives an empty position.
    struct TCase
    {
        Variant Value;
        const char *Expected;
    } cases[] = {
        {Variant(QStringLiteral("%s.1")), "12.1"},
        {Variant(QStringLiteral("7")), "7"},
        {Variant(QStringLiteral("%s%s")), "1212"},
        {Variant(QStringLiteral("100%% %d %")), "100% %d %"},
        {Variant(), ""},
        {Variant::Null(), ""},
        {Variant(int32_t(5)), ""},
    };
    for (const TCase &c : cases) {
        // Set anew in every round, because the case before has replaced it.
        o->SetArtPos(QStringLiteral("12"));
        p.SetValue(o, c.Value);
        EXPECT_EQ(o->ArtPos(), QString::fromUtf8(c.Expected)) << c.Expected;
    }
    o->SetArtPos(QStringLiteral("3"));
    EXPECT_EQ(p.GetValue(o).AsString(), QStringLiteral("3"));
    EXPECT_TRUE(p.Support(o));
    EXPECT_FALSE(p.Support(TObject3D::CreateOwned<TModelLimits>(ds.Model())));
    EXPECT_FALSE(p.Support(TObject3D::CreateOwned<TLayer3D>(ds.Model())));
    EXPECT_FALSE(p.Support(nullptr));
}

TEST_F(ModelFiles, XmlAndForeignStreamsReadBack)
{
    auto w = NewWindow();
    TObject3D::CreateOwned<TFurnPanel>(w->Model())->SetName(QStringLiteral("Боковина"));
    // Records a step, so the empty history found after loading the foreign stream means that it
    // was left out on purpose.
    w->Undo()->Added(w->Model()->GetObjectByIndex(0));
    w->Article()->SetName(QStringLiteral("Шкаф"));
    w->Article()->SetFurniture(true);
    w->SetEstimateData(QByteArray("<Estimate><Item n=\"2\"/></Estimate>"));
    w->SetActionClass(TActionClass::Of<TCountingTool>());
    TCountingTool::Cancels = 0;

    // Another program's stream: the running tool stays, no history goes along.
    TMemoryStream foreign;
    w->SaveToIStream(foreign);
    EXPECT_EQ(TCountingTool::Cancels, 0);
    // Written to a file so that it can be read back by the ordinary LoadFromFile.
    foreign.SaveToFile(Path("foreign.q3d"));
    auto r = NewWindow();
    ASSERT_TRUE(r->LoadFromFile(Path("foreign.q3d"))) << Boxes.Texts.join('\n').toStdString();
    EXPECT_EQ(r->Model()->Count(), 1);
    EXPECT_EQ(r->Undo()->UCount(), 0);
    // The stream is marked version 13 although it holds no history, so the version alone does not
    // promise that there is one.
    EXPECT_EQ(r->LoadedVersion(), 13);

    // Model XML: a regular save cancels the tool; the fitting's temporary
    // node is gone again and the estimate reads back as it was written.
    w->SaveToXML(Path("m.f3d"), true, true, false);
    EXPECT_EQ(TCountingTool::Cancels, 1);
    auto x = NewWindow();
    ASSERT_TRUE(x->LoadFromFile(Path("m.f3d"))) << Boxes.Texts.join('\n').toStdString();
    EXPECT_EQ(x->LoadedVersion(), 0);
    EXPECT_EQ(x->Article()->FileType(), fftFurniture);
    EXPECT_EQ(x->Article()->Name(), QStringLiteral("Шкаф"));
    ASSERT_EQ(x->Model()->Count(), 1);
    EXPECT_EQ(x->Model()->GetObjectByIndex(0)->Name(), QStringLiteral("Боковина"));
    EXPECT_EQ(x->EstimateData(), QByteArray("<Estimate><Item n=\"2\"/></Estimate>"));
    {
        // The file is parsed directly, since a left-over "temp" node might go unnoticed in a
        // window that loads it.
        FileFormatX3D::TXml3D doc(x->DS());
        TFileStream f(Path("m.f3d"), fmOpenRead);
        doc.LoadFromStream(f);
        EXPECT_FALSE(doc.Root().FindNode("temp"));
    }
    // Estimate text that is no XML is kept, not lost.
    w->SetEstimateData(QByteArray("plain"));
    w->SaveToXML(Path("p.q3d"), false, false, true);
    auto y = NewWindow();
    ASSERT_TRUE(y->LoadFromFile(Path("p.q3d")));
    // Only contained and not equal: text that is no XML may come back with something around it,
    // unlike the XML estimate above, which has to match exactly.
    EXPECT_TRUE(y->EstimateData().contains("plain"));
}

TEST_F(ModelFiles, ModelsInsideALibrary)
{
    const QString lib = Path("lib.qyn");
    // The library is saved empty first, so its file exists before a model is written into it.
    GetLibManager().CreateLibrary(lib)->Save();
    auto w = NewWindow();
    TObject3D::CreateOwned<TFurnPanel>(w->Model())->SetName(QStringLiteral("Полка"));
    for (const QString &inner : {QStringLiteral("Шкаф.q3d"), QStringLiteral("Шкаф-xml.q3d")}) {
        SCOPED_TRACE(inner.toStdString());
        // The C++ literal stands for two backslashes, which part the library's file from the entry
        // inside it: "lib.qyn\\Шкаф.q3d".
        const QString name = lib + QStringLiteral("\\\\") + inner;
        // The "xml" in the name only steers this test. Both entries end in ".q3d", so the loader
        // has to tell the two formats apart by their content.
        if (inner.contains(QLatin1String("xml")))
            w->SaveToXML(name, false, false, false);
        else
            ASSERT_TRUE(w->SaveToFile(false, name));
        auto r = NewWindow();
        ASSERT_TRUE(r->LoadFromFile(name)) << Boxes.Texts.join('\n').toStdString();
        ASSERT_EQ(r->Model()->Count(), 1);
        EXPECT_EQ(r->Model()->GetObjectByIndex(0)->Name(), QStringLiteral("Полка"));
    }
}

TEST_F(ModelFiles, PicturesByExtension)
{
    auto w = NewWindow();
    TObject3D::CreateOwned<TFurnPanel>(w->Model());
    struct TCase
    {
        // ".bmp" in either case gives a bitmap, which starts with "BM". Everything else here,
        // including ".png" and a name without extension, gives JPEG data, which starts with FF D8.
        const char *Name;
        QByteArray Magic;
    } cases[] = {{"a.bmp", "BM"}, {"b.BMP", "BM"}, {"c.jpg", "\xFF\xD8"}, {"d.png", "\xFF\xD8"}, {"e", "\xFF\xD8"}};
    for (const TCase &c : cases) {
        w->SaveToPicture(Path(c.Name));
        QFile f(Path(c.Name));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << c.Name;
        EXPECT_TRUE(f.readAll().startsWith(c.Magic)) << c.Name;
    }
    // The view keeps its size.
    EXPECT_EQ(w->DS()->Width(), 400);
}

struct LegacySheets : ModelFiles
{
    // The user's drafting document, current before and after every import.
    std::unique_ptr<TOblOkn> UserSheet;
    void SetUp() override
    {
        // The base fixture goes first, so the settings and the TEMP path are ready before a sheet
        // is made.
        ModelFiles::SetUp();
        RegisterLegacyPanelModel();
        UserSheet = std::make_unique<TOblOkn>(QStringLiteral("user"), 1.0);
        // Drawing is off while the sheet is made current, as there is no drafting window here to
        // draw in.
        TDraftValueScope<bool> off(DraftState().DrawOff, true);
        UserSheet->Activate();
    }
    // Runs before the members of the base fixture are destroyed, so the sheet is gone while the
    // settings are still there.
    void TearDown() override { UserSheet.reset(); }
    // AConvertedSheetFillsTheWindow finds these values again: the three names in the article's
    // name, code and order name, GabX, GabY and GabZ as the frame's size (600, 720, 450), and GabS
    // as its grid size of 50.
    static void Describe(TOblOkn &Sheet)
    {
        Sheet.SaveNameIzdelie = QStringLiteral("Тумба");
        Sheet.SaveKodIsdelie = QStringLiteral("Т-1");
        Sheet.SaveNameZakaz = QStringLiteral("Заказ 7");
        Sheet.GabX = 600;
        Sheet.GabY = 720;
        Sheet.GabZ = 450;
        Sheet.GabS = 50;
        Sheet.EsRamka = true;
    }
};

TEST_F(LegacySheets, AConvertedSheetFillsTheWindow)
{
    TOblOkn sheet(QString(), 1.0);
    Describe(sheet);
    // The inserted TBlockM is what makes IsModel() true. The plain sheet of the next test has none
    // and is refused as holding no model.
    sheet.Items(1)->Items(1)->Insert(0, std::make_unique<TBlockM>(1, TPColor{5, true}));
    ASSERT_TRUE(sheet.IsModel());
    auto w = NewWindow();
    w->CanConvert = true;
    ASSERT_TRUE(w->ImportFromObl(sheet)) << Boxes.Texts.join('\n').toStdString();
    EXPECT_EQ(w->Article()->Name(), QStringLiteral("Тумба"));
    EXPECT_EQ(w->Article()->Code(), QStringLiteral("Т-1"));
    EXPECT_EQ(w->Article()->OrderName(), QStringLiteral("Заказ 7"));
    EXPECT_EQ(w->Article()->FileType(), fftModel);
    EXPECT_EQ(w->EstimateData(), QByteArray("<Order/>"));
    // An import counts as an unsaved change, unlike loading a ".q3d" file, after which both of
    // these are false.
    EXPECT_TRUE(w->ContentChanged());
    EXPECT_TRUE(w->NeedAutoSave());
    // The window puts the limits frame first; the body made by the converter follows at index 1.
    ASSERT_EQ(w->Model()->Count(), 2);
    auto *limits = dynamic_cast<TModelLimits *>(w->Model()->GetObjectByIndex(0));
    ASSERT_TRUE(limits);
    EXPECT_EQ(limits->Name(), QStringLiteral("Габаритная рамка"));
    EXPECT_EQ(limits->LimitSize(), TVector3d(600, 720, 450));
    EXPECT_EQ(limits->GridSize(), 50);
    EXPECT_TRUE(limits->Visible());
    EXPECT_EQ(w->Model()->GetObjectByIndex(1)->Name(), QStringLiteral("Щит"));
}

TEST_F(LegacySheets, WhatCannotBeImportedLeavesTheWindowAndTheDraftingDocument)
{
    auto w = NewWindow();
    TObject3D::CreateOwned<TFurnPanel>(w->Model());
    // Without a converter nothing is touched.
    TOblOkn model(QString(), 1.0);
    model.Items(1)->Items(1)->Insert(0, std::make_unique<TBlockM>(1, TPColor{5, true}));
    // CanConvert is still false here, so the base class's importer is asked and the sheet itself
    // is not to blame for the refusal.
    EXPECT_FALSE(w->ImportFromObl(model));
    ASSERT_EQ(Boxes.Texts.size(), 1);
    EXPECT_TRUE(Boxes.Texts[0].contains(QStringLiteral("недоступен")));
    EXPECT_EQ(w->Model()->Count(), 1);

    // Sheets that are read for real but hold no model, or cannot be read.
    {
        TOblOkn plain(QString(), 1.0);
        Describe(plain);
        TRWFiles::WriteOblToFile(plain, Path("plain.ldw"));
        TDraftValueScope<bool> off(DraftState().DrawOff, true);
        // Makes the user's sheet current again before the plain one is destroyed at the end of
        // this block. The checks in the loop below need it to be current before each load.
        UserSheet->Activate();
    }
    {
        QFile f(Path("bad.ldw"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // The file is closed, and its data written out, when f leaves this block, before the
        // window tries to read it.
        f.write("not a sheet at all");
    }
    w->CanConvert = true;
    // No such file is made. The name and the caption are set only to show that a failed load does
    // not replace them.
    w->SetFileName(Path("keep.q3d"));
    w->setWindowTitle(QStringLiteral("keep"));
    // Three ways to fail, each with its own message: a readable sheet without a model, a file that
    // is no sheet, and a file that does not exist.
    struct TCase
    {
        const char *File, *Box;
    } cases[] = {
        {"plain.ldw", "нет модели"},
        {"bad.ldw", "Ошибка в структуре файла"},
        {"missing.ldw", "Ошибка чтения файла"},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.File);
        Boxes.Texts.clear();
        EXPECT_FALSE(w->LoadFromFile(Path(c.File)));
        ASSERT_EQ(Boxes.Texts.size(), 1);
        EXPECT_TRUE(Boxes.Texts[0].contains(QString::fromUtf8(c.Box))) << Boxes.Texts[0].toStdString();
        // Reading a sheet needs a drafting document of its own, so the user's one has to be put
        // back on every path, failures included.
        EXPECT_EQ(DraftState().CurrentOblOkn, UserSheet.get());
        EXPECT_EQ(w->Model()->Count(), 1);
        EXPECT_EQ(w->FileName(), Path("keep.q3d"));
        EXPECT_EQ(w->Caption(), QStringLiteral("keep"));
    }
}

TEST_F(ModelFiles, AVersion11FittingRefitsItsJointsOnceAsOneStep)
{
    auto w = NewWindow();
    w->NewFile(fftFurniture);
    auto scheme = DowelScheme(w->DS(), Dir.path());
    ElasticCorner(w->Model(), *scheme);
    ElasticCorner(w->Model(), *scheme);
    // Version 11 is asked for explicitly: the joints are refitted when such a file is loaded.
    w->SaveToXBS(Path("old.f3d"), 11, false, false, false);

    auto r = NewWindow();
    ASSERT_TRUE(r->LoadFromFile(Path("old.f3d"))) << Boxes.Texts.join('\n').toStdString();
    EXPECT_EQ(r->LoadedVersion(), 11);
    EXPECT_EQ(r->Article()->FileType(), fftFurniture);
    // Version 11 files carry no history, so this step can only come from the refit during loading.
    // One step covers both blocks, and it does not mark the window as changed.
    EXPECT_EQ(r->Undo()->UCount(), 1);
    EXPECT_FALSE(r->ContentChanged());
    // The blocks are counted, because the loop would pass without checking anything if the model
    // held none.
    int blocks = 0;
    for (int i = 0; i < r->Model()->Count(); ++i)
        if (auto *b = dynamic_cast<TFurnBlock *>(r->Model()->GetObjectByIndex(i))) {
            ++blocks;
            EXPECT_EQ(b->Count(), 3);
            EXPECT_EQ(b->ParamSectionNode("Joints", false), nullptr);
        }
    EXPECT_EQ(blocks, 2);
}
