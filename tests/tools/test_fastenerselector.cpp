// The fastener selector offscreen, over a library in a temporary folder.
#include "tools/FormFastenerSelector.h"

#include "core/VorParams.h"
#include "editing/Control3D.h"
#include "editing/DoorFrameServices.h"
#include "furniture/Fasteners.h"
#include "furniture/FurnArticles.h"
#include "furniture/ParamFastenerKinds.h"
#include "kernel3d/Designer3D.h"
#include "kernel3d/Materials3D.h"
#include "kernel3d/Model3D.h"
#include "kernel3d/ObjectList3D.h"
#include "tools/FastTreeImages.h"
#include "tools/FormParamFastEditors.h"
#include "tools/HelperControls.h"
#include "furniture/ParamFasteners.h"
#include "platform/NativeXml.h"

#include <gtest/gtest.h>

#include "NullDialogs.h"
#include "TempSettings.h"
#include "ToolsTestSupport.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QPushButton>
#include <QDir>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeView>

using namespace FormFastenerSelector;

namespace {

// Answers input boxes from a queue and message boxes with Yes, recording both.
class TScriptedDialogs : public TBoxRecorder
{
public:
    // Consumed from the front, one entry per input box. With {"", "A"} the first box is cancelled
    // and the second returns "A"; once the queue is empty, further boxes are cancelled too.
    QStringList Answers;   // "" cancels
    QStringList Offered;   // what each input box was opened with
    bool InputBox(const QString &, const QString &, const QStringList *, QString &Text) override
    {
        // Recorded before the answer is looked at, so a cancelled box leaves its proposed text in
        // Offered as well.
        Offered << Text;
        if (Answers.isEmpty() || Answers.front().isEmpty()) {
            // A cancelling "" has to be removed here, or it would stay at the front and cancel
            // every later box. Text keeps its proposed value on this path.
            if (!Answers.isEmpty())
                Answers.pop_front();
            return false;
        }
        Text = Answers.takeFirst();
        return true;
    }
    bool ShowMessageBox(const TMessageBox &Box, int &Result, bool &Checked) override
    {
        TBoxRecorder::ShowMessageBox(Box, Result, Checked);
        // Set after the base call, so the Yes stands whatever the base stored in Result. The
        // delete command in GroupCommands relies on it to get past its question.
        Result = mrYes;
        return true;
    }
};

// Gives each test a small real library: a folder with two fittings, one box fragment, and a base
// holding a screw with an article code and one joint scheme. The windows get the fixture's Cache,
// while tests that go through the program's own cache load the same folders into that one.
class SelectorTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        RegisterParamFastenerKinds();
        // The selector remembers state such as the shown preview from one window to the next in
        // the same run. Without this reset the outcome of a test would depend on the tests run
        // before it.
        TFrmFastenerSelector::ResetRemembered();
        Fast = Dir.path() + "/fast/";
        Frag = Dir.path() + "/frag/";
        // Creates the fast folder itself on the way, as mkpath makes missing parents.
        QDir().mkpath(Fast + "Петли");
        QDir().mkpath(Frag);
        WriteNativeFitting(Fast + "Петли/Петля 110.f3d", "Петля 110\rH-110", fdmFaceFace, true);
        WriteNativeFitting(Fast + "Петли/Петля 9.f3d", "Петля 9", fdmFaceFace, true);
        WriteNativeFitting(Frag + "Ящик.fr3d", "Ящик", fdmBox, true);
        Cache.Load(Fast, Frag);
        // No base file exists yet, so Load has filled in the default groups and this one is among
        // them.
        TParamFastGroup *screws = Cache.ParamDB().FindGroup("Евровинты");
        // The part after \r is the article code: this entry is shown as "Евровинт 7.5x50 (Артикул
        // E-75)" and its code is "E-75". Both forms are used by the tests below.
        screws->AddNew()->SetName("Евровинт 7.5x50\rE-75");
        Cache.ParamDB().AddGroup(pftJoint, "Схемы")->AddNew()->SetName("Схема 1");
        // Puts the added entries into Fasteners.config, so that tests can compare the file's bytes
        // and a second cache loaded from the same folder finds the screw.
        Cache.ParamDB().Flush();
    }

    // The shown texts of the tree's top level.
    static QStringList TopLevel(TFrmFastenerSelector &F)
    {
        // Read from the model in row order and not sorted, so comparing the whole list also checks
        // the order of the tree.
        QStringList r;
        for (int i = 0; i < F.Tree()->model()->rowCount(); ++i)
            r << F.Tree()->model()->index(i, 0).data().toString();
        return r;
    }

    // Declared before Cache, so it is destroyed after it: the folder still exists while the cache
    // goes away.
    QTemporaryDir Dir;
    QString Fast, Frag;
    FormFastenerSelector::TFastenerCache Cache;
};

// A parametric filter for windows that should not hide groups by kind. A kind missing here would
// make its groups vanish from the tree in the tests that use it.
const TParamFastFilter AllKinds{pftScrew, pftMiniFix, pftPin, pftHinge, pftHole, pftBlindHole, pftLCorner,
                                pftShelfPin, pftDblMiniFix, pftKnobHandle, pftCabHandle, pftHinge180, pftJoint};

} // namespace

TEST(SelectorRules, FiltersChooseTheTabs)
{
    // Two ordinary mounting modes, enough to bring up both file tabs. The mode fdmJoint alone does
    // not, as a later row shows.
    const TFastFilter files{fdmFace, fdmFaceFace};
    const struct {
        TFastFilter Filter;
        TParamFastFilter ParamFilter;
        QString ActiveFile;
        TViewGroupType Remembered;
        // Index 0 is the parametric tab and 3 the schemes tab; 1 and 2 are the file and fragment
        // tabs, which appear together.
        std::array<bool, 4> Visible;
        TViewGroupType Active;
    } cases[] = {
        {{}, {}, "", vgtParams, {false, false, false, false}, vgtFiles},   // no tab at all
        {{}, {pftJoint}, "", vgtParams, {false, false, false, true}, vgtSchemes},
        {files, {pftJoint}, "", vgtParams, {false, true, true, true}, vgtFiles},
        {files, {pftJoint}, "/lib/a.fr3d", vgtParams, {false, true, true, true}, vgtFragments},
        {files, {pftScrew}, "/lib/a.F3D", vgtParams, {true, true, true, false}, vgtFiles},
        // A parametric name with a point keeps the remembered tab.
        {files, {pftScrew}, "Евровинты\\7.5x50", vgtParams, {true, true, true, false}, vgtParams},
        {{fdmJoint}, {pftJoint}, "", vgtParams, {false, false, false, true}, vgtSchemes},
        {{}, {pftScrew}, "/lib/a.f3d", vgtFiles, {true, false, false, false}, vgtParams},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.ActiveFile.toStdString() + " " + std::to_string(c.Filter.Bits()) + " " +
                     std::to_string(c.ParamFilter.Bits()));
        // The active file's extension decides first, in either letter case, then the remembered
        // tab, and a hidden tab is passed over. In the last row both "/lib/a.f3d" and the
        // remembered vgtFiles point to a hidden tab, so the only visible one, vgtParams, is taken.
        // With no tab visible the result is still vgtFiles.
        const TSelectorTabs t = SelectorTabs(c.Filter, c.ParamFilter, c.ActiveFile, c.Remembered);
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(t.Visible[i], c.Visible[i]) << i;
        EXPECT_EQ(t.Active, c.Active);
    }
    // Parallel faces and boxes bring each other in, whichever is asked for; other modes pass
    // unchanged. The expected value is in parentheses because the commas inside its braces would
    // otherwise split the macro's arguments.
    EXPECT_EQ(CompleteFastFilter({fdmParallelFaces}), (TFastFilter{fdmParallelFaces, fdmBox}));
    EXPECT_EQ(CompleteFastFilter({fdmBox}), (TFastFilter{fdmParallelFaces, fdmBox}));
    EXPECT_EQ(CompleteFastFilter({fdmFace}), (TFastFilter{fdmFace}));
}

TEST(SelectorRules, NaturalOrderFoldersFirst)
{
    TCacheFastDir dir;
    // By letters alone this name would come after the "Петля" ones, so its first place in the
    // result can only come from being a folder.
    dir.Name = "я папка";
    TCacheFastFile a, b, c;
    a.Name = "Петля 9";
    b.Name = "петля 110";
    c.Name = "Петля 10";
    std::vector<TCacheFast *> v{&b, &dir, &a, &c};
    std::sort(v.begin(), v.end(), FastTreeLess);
    // Digits compare as numbers, giving 9, 10, 110; as plain text 9 would come last of the three.
    // The vectors hold pointers, so the check is on the very nodes and not on equal names.
    EXPECT_EQ(v, (std::vector<TCacheFast *>{&dir, &a, &c, &b}));
    // Leading zeros and letter case do not count: 007 equals 7 and "a" equals "A". Below, 2
    // against 10 settles the order before the "y" is reached, and a name that is the start of
    // another comes first.
    EXPECT_EQ(NaturalCompare("a007", "A7"), 0);
    EXPECT_LT(NaturalCompare("x2y", "x10"), 0);
    EXPECT_LT(NaturalCompare("Петля", "петля 1"), 0);
}

TEST_F(SelectorTest, GroupCommands)
{
    TParamFastDB &db = Cache.ParamDB();
    // Takes the number 1 in another letter case. As "Евровинты" is a default group, the next free
    // proposal is "Евровинты2".
    db.AddGroup(pftScrew, "евровинты1");
    EXPECT_EQ(ProposeGroupName(db, pftScrew), "Евровинты2");
    EXPECT_EQ(ProposeGroupName(db, pftHinge180), "Крепеж");

    // Nothing passes this object to the window: constructing it is enough to receive the boxes. It
    // is declared first so that it outlives the window.
    TScriptedDialogs dialogs;
    TFrmFastenerSelector f(&Cache, {}, AllKinds, "");
    const int groups = db.Count();
    // Names are unique across kinds and without regard to case: the default hinge group blocks a
    // screw group called "петли". The message quotes the name as typed, and the count stays the
    // same.
    dialogs.Answers = {"петли"};   // exists (another kind, other case)
    f.NewGroup(pftScrew);
    EXPECT_EQ(dialogs.Offered.last(), "Евровинты2");
    EXPECT_EQ(dialogs.Texts, QStringList({"Группа петли уже существует"}));
    EXPECT_EQ(db.Count(), groups);

    dialogs.Answers = {"Мои винты"};
    f.NewGroup(pftScrew);
    ASSERT_NE(db.FindGroup("Мои винты", pftScrew), nullptr);
    // Saved at once, and the new group is selected in the tree.
    TParamFastDB saved;
    // Read into a separate base straight from disk, with no Flush by the test, so the group can
    // only be there if the command itself saved it.
    saved.LoadFromFile(Fast + "Fasteners.config");
    EXPECT_NE(saved.FindGroup("Мои винты"), nullptr);
    EXPECT_EQ(f.Tree()->currentIndex().data().toString(), "Мои винты");
    EXPECT_TRUE(f.RenameAction()->isEnabled());

    // Renaming asks through the same input box, so it takes its new name from the queue. It acts
    // on the current tree item, which NewGroup has just set.
    dialogs.Answers = {"Винты"};
    f.RenameAction()->trigger();
    EXPECT_NE(db.FindGroup("Винты"), nullptr);
    EXPECT_EQ(db.FindGroup("Мои винты"), nullptr);
    EXPECT_TRUE(TopLevel(f).contains("Винты"));

    // Asks for confirmation first; the scripted Yes lets it go on. The file is then read again to
    // see that the removal was saved too.
    f.DeleteAction()->trigger();
    EXPECT_EQ(dialogs.Texts.last(), "Удалить группу Винты");
    EXPECT_EQ(db.FindGroup("Винты"), nullptr);
    EXPECT_FALSE(TopLevel(f).contains("Винты"));
    saved.LoadFromFile(Fast + "Fasteners.config");
    EXPECT_EQ(saved.FindGroup("Винты"), nullptr);
}

TEST_F(SelectorTest, TabsTreeAndReselection)
{
    // A path into a subfolder opens the file tab and selects the file there.
    TFrmFastenerSelector f(&Cache, {fdmFaceFace}, AllKinds, Fast + "Петли/Петля 9.f3d");
    EXPECT_EQ(f.ActiveGroupType(), vgtFiles);
    EXPECT_EQ(TopLevel(f), QStringList({"Петли"}));
    EXPECT_EQ(f.Tree()->currentIndex().data().toString(), "Петля 9");
    EXPECT_TRUE(f.OkButton()->isEnabled());
    // Renaming belongs to groups of the base, so the command is hidden, not just disabled, while
    // the file tab is active.
    EXPECT_FALSE(f.RenameAction()->isVisible());
    // Natural order inside the folder.
    const QModelIndex folder = f.Tree()->model()->index(0, 0);
    EXPECT_EQ(f.Tree()->model()->index(0, 0, folder).data().toString(), "Петля 9");
    EXPECT_EQ(f.Tree()->model()->index(1, 0, folder).data().toString(), "Петля 110");

    // The fragment tab shows the box fragment: parallel faces bring boxes.
    TFrmFastenerSelector g(&Cache, {fdmParallelFaces}, {}, "");
    g.SetActiveGroupType(vgtFragments);
    EXPECT_EQ(TopLevel(g), QStringList({"Ящик"}));

    // A parametric entry: the shown path with the article code resolves.
    TFrmFastenerSelector p(&Cache, {}, {pftScrew}, "Евровинты\\Евровинт 7.5x50 (Артикул E-75)");
    // The file filter is empty, so the parametric tab is the only one that can open.
    EXPECT_EQ(p.ActiveGroupType(), vgtParams);
    ASSERT_NE(p.ParamFastener(), nullptr);
    EXPECT_EQ(p.Code(), "E-75");
    // The window's path leads back to the same object in the cache, not to an equal copy. Callers
    // may therefore store the path and look the fastener up later.
    EXPECT_EQ(Cache.FindFastener(p.ActiveFile()), p.ParamFastener());
    EXPECT_TRUE(p.ImportAction()->isVisible());
    // Only the groups of the filter are listed.
    EXPECT_TRUE(TopLevel(p).contains("Евровинты"));
    // The hinge group does exist in the base; it is missing here only because its kind is outside
    // the filter.
    EXPECT_FALSE(TopLevel(p).contains("Петли"));
}

TEST_F(SelectorTest, NestedSelectorSeesBaseChanges)
{
    TScriptedDialogs dialogs;
    TFrmFastenerSelector outer(&Cache, {}, {pftJoint}, "");
    TFrmFastenerSelector inner(&Cache, {}, {pftJoint}, "");
    // Both windows stand on the same cache and neither knows of the other. The outer one must pick
    // up the group added by the inner one without being told by the test.
    EXPECT_EQ(TopLevel(outer), QStringList({"Схемы"}));
    dialogs.Answers = {"Схемы 2"};
    inner.NewGroup(pftJoint);
    EXPECT_EQ(TopLevel(outer), QStringList({"Схемы", "Схемы 2"}));
}

TEST_F(SelectorTest, ChooseAndCancelThroughTheDoorFramesService)
{
    // The service works on the program's own cache and not on the fixture's, so that one has to be
    // loaded as well. It finds the screw because SetUp wrote the base to disk.
    InstallFastenerChooser();
    // The program's cache follows no settings here: point it at the library.
    GetFastenerCache()->Load(Fast, Frag);
    // The path as the tree shows it.
    const QString shown = "Евровинты\\Евровинт 7.5x50 (Артикул E-75)";
    QString file = shown;
    QString code = "old";
    const TParamFastener *param = nullptr;
    // Queued before the blocking call below and run by the dialog's own event loop. Set up
    // afterwards, it would never run, as the call returns only when the dialog closes.
    QTimer::singleShot(0, [] {
        auto *f = qobject_cast<TFrmFastenerSelector *>(QApplication::activeModalWidget());
        ASSERT_NE(f, nullptr);
        EXPECT_TRUE(f->OkButton()->isEnabled());
        f->reject();
    });
    EXPECT_FALSE(TDoorFrameServices::Fasteners().ChooseFastener(file, code, {pftScrew}, {}, param));
    // Cancelling empties the file but leaves the code alone, so a caller that wants to keep its
    // old path has to hold a copy. That is also why file is set again before the second call.
    EXPECT_TRUE(file.isEmpty());
    EXPECT_EQ(code, "old");

    file = shown;
    QTimer::singleShot(0, [] { qobject_cast<QDialog *>(QApplication::activeModalWidget())->accept(); });
    EXPECT_TRUE(TDoorFrameServices::Fasteners().ChooseFastener(file, code, {pftScrew}, {}, param));
    ASSERT_NE(param, nullptr);
    EXPECT_EQ(param->Name(), "Евровинт 7.5x50\rE-75");
    EXPECT_EQ(code, "E-75");
    // The path comes back in the form the tree shows, while the fastener's own name keeps the raw
    // \r form.
    EXPECT_EQ(file, shown);
    // The chooser and the program's cache are shared by the whole process, so both are dropped
    // here to keep them from reaching later tests.
    TDoorFrameServices::SetFasteners(nullptr);
    FreeFastenerCache();
}

namespace {

// Answers the file dialog with a set file.
class TFileAnswer : public TBoxRecorder
{
public:
    // An empty name stands for a cancelled dialog.
    QString File;
    TFileDialogRequest Last;
    bool FileDialog(const TFileDialogRequest &Request, QString &FileName) override
    {
        Last = Request;
        FileName = File;
        return !File.isEmpty();
    }
};

} // namespace

TEST_F(SelectorTest, ImportAndExportRealFiles)
{
    TFileAnswer dialogs;
    TFrmFastenerSelector f(&Cache, {}, AllKinds, "");
    // Export writes the whole base elsewhere; the base keeps its own file.
    dialogs.File = Dir.path() + "/export.config";
    f.ExportAction()->trigger();
    EXPECT_EQ(dialogs.Last.Title, "Сохранение файла");
    EXPECT_EQ(Cache.ParamDB().FileName(), Fast + "Fasteners.config");
    TParamFastDB exported;
    exported.LoadFromFile(dialogs.File);
    // Compared with the live base rather than a fixed number, so the check holds when the default
    // groups change.
    EXPECT_EQ(exported.Count(), Cache.ParamDB().Count());

    // Import merges another base's groups and saves at once.
    TParamFastDB other;
    other.AddGroup(pftHinge, "Чужие петли")->AddNew()->SetName("Петля X");
    other.SaveToFile(Dir.path() + "/other.config");
    dialogs.File = Dir.path() + "/other.config";
    f.ImportAction()->trigger();
    EXPECT_EQ(dialogs.Last.Title, "Открытие файла");
    EXPECT_NE(Cache.ParamDB().FindGroup("Чужие петли"), nullptr);
    TParamFastDB saved;
    saved.LoadFromFile(Fast + "Fasteners.config");
    EXPECT_NE(saved.FindGroup("Чужие петли"), nullptr);
    EXPECT_TRUE(TopLevel(f).contains("Чужие петли"));

    // Cancelled dialogs change nothing.
    const QByteArray before = ReadBytes(Fast + "Fasteners.config");
    dialogs.File.clear();
    f.ImportAction()->trigger();
    f.ExportAction()->trigger();
    EXPECT_EQ(ReadBytes(Fast + "Fasteners.config"), before);
}

TEST(SelectorRules, TreePictures)
{
    // There is no fixture here to register the kinds, and the group below creates fasteners of its
    // kind.
    RegisterParamFastenerKinds();
    TParamFastGroup hinges(pftHinge180);
    TParamFastener *plain = hinges.AddNew();
    TParamFastener *withParts = hinges.AddNew();
    // Parts on a parametric fastener turn the mark on, as ExistItems does for a file node. The
    // nodes below point at this group and its items, so the group must outlive them.
    withParts->SetElements("Планка\rP-1");
    TCacheFastGroup group;
    group.Group = &hinges;
    TCacheFastParam p1, p2;
    p1.Param = plain;
    p2.Param = withParts;
    TCacheFastFile face, joint, odd, empty;
    face.FastSetupType = fdmFace;
    joint.FastSetupType = fdmJoint;
    joint.ExistItems = true;
    // A mode with no picture of its own gets image 0.
    odd.FastSetupType = 0xFF;
    TCacheFastDir folder;
    const struct {
        const TCacheFast *Item;
        int Image;
        bool Ext;
    } cases[] = {
        {&group, 10, false}, {&p1, 10, false}, {&p2, 10, true},  {&face, 13, false},
        {&joint, 15, true},  {&odd, 0, false}, {&folder, 1, false},
    };
    for (const auto &c : cases) {
        // Starts as the opposite of the expected value, so a call that left the flag untouched
        // would fail the check.
        bool ext = !c.Ext;
        EXPECT_EQ(FastTreeImageIndex(c.Item, ext), c.Image);
        EXPECT_EQ(ext, c.Ext) << c.Image;
    }
    // The marked picture differs from the plain one.
    EXPECT_NE(FastTreeIcon(10, true).pixmap(16).toImage(), FastTreeIcon(10, false).pixmap(16).toImage());
}

TEST_F(SelectorTest, PreviewBuildsACopyAndIsRemembered)
{
    // Points at the live entry in the base. Its thickness and the file's bytes are taken before a
    // window opens, to be compared once the preview has been built and gone.
    TParamFastener *screw = Cache.ParamDB().FindGroup("Евровинты")->Items(0);
    const double thickness = screw->Thickness1();
    const QByteArray base = ReadBytes(Fast + "Fasteners.config");
    {
        TFrmFastenerSelector f(&Cache, {fdmFaceFace}, AllKinds, "Евровинты\\Евровинт 7.5x50 (Артикул E-75)");
        EXPECT_EQ(f.Preview(), nullptr);
        f.PreviewBox()->setChecked(true);
        ASSERT_NE(f.Preview(), nullptr);
        TList3D fasteners;
        f.Preview()->Model()->GetObjectsList(TFastener::StaticClass(), &fasteners);
        EXPECT_EQ(fasteners.Count(), 1);
        // A file: opened, without its limits box.
        f.SetActiveGroupType(vgtFiles);
        // Row 0 inside the first folder, which is "Петля 9" since the tree puts 9 before 110.
        f.Tree()->setCurrentIndex(f.Tree()->model()->index(0, 0, f.Tree()->model()->index(0, 0)));
        EXPECT_EQ(f.ActiveFile(), Fast + "Петли/Петля 9.f3d");
        TList3D limits;
        f.Preview()->Model()->GetObjectsList(TModelLimits::StaticClass(), &limits);
        EXPECT_EQ(limits.Count(), 0);
    }
    EXPECT_EQ(screw->Thickness1(), thickness);
    // Would write out a change the preview had made to the base, so equal bytes afterwards show
    // that there was none.
    Cache.ParamDB().Flush();
    EXPECT_EQ(ReadBytes(Fast + "Fasteners.config"), base);
    // Shown again in the next window of the run.
    TFrmFastenerSelector g(&Cache, {}, AllKinds, "");
    EXPECT_NE(g.Preview(), nullptr);
    EXPECT_TRUE(g.PreviewBox()->isChecked());
    // Switching the box off removes the preview at once, not only for the next window.
    g.PreviewBox()->setChecked(false);
    EXPECT_EQ(g.Preview(), nullptr);
}

TEST_F(SelectorTest, ParamsEditsTheGroupAndSavesTheBase)
{
    TFrmFastenerSelector f(&Cache, {}, AllKinds, "Евровинты\\Евровинт 7.5x50 (Артикул E-75)");
    ASSERT_NE(f.ParamFastener(), nullptr);
    // The screw's group opens at the screw's row; its sizes are changed.
    QTimer::singleShot(0, [] {
        // Runs while the trigger below is blocked in the editor, so the pointer is good only
        // inside this function.
        auto *e = dynamic_cast<TScrewParamEditor *>(QApplication::activeModalWidget());
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(e->windowTitle(), "Параметры крепежа - Евровинты");
        const int row = e->Grid()->currentRow();
        ASSERT_GE(row, 0);
        EXPECT_EQ(e->Grid()->Cell(row, e->NameColumn()), "Евровинт 7.5x50\rE-75");
        // Typed with a decimal comma; it must arrive as d1 = 7.5, which is checked both in the
        // saved file and in the live fastener.
        e->Grid()->SetCell(row, 1, "7,5");
        e->Grid()->SetCell(row, 2, "5");
        e->Grid()->SetCell(row, 3, "50");
        // Takes the cells over and reports whether they were accepted; the editor is closed only
        // after that succeeds.
        ASSERT_TRUE(e->Store());
        e->accept();
    });
    f.ParamsAction()->trigger();
    TParamFastDB saved;
    saved.LoadFromFile(Fast + "Fasteners.config");
    const TParamFastGroup *screws = saved.FindGroup("Евровинты");
    ASSERT_NE(screws, nullptr);
    bool found = false;
    // Searched by name, so the check does not depend on the row the screw has in the saved group.
    for (int i = 0; i < screws->Count(); ++i)
        if (screws->Items(i)->Name() == "Евровинт 7.5x50\rE-75") {
            found = true;
            EXPECT_EQ(static_cast<const TScrewFastener *>(screws->Items(i))->d1, 7.5);
        }
    EXPECT_TRUE(found);
    // Still chosen after the refill.
    EXPECT_EQ(f.Code(), "E-75");
    // Fetched from the window again instead of keeping the earlier pointer, because the edit has
    // refilled the tree in between.
    ASSERT_NE(f.ParamFastener(), nullptr);
    EXPECT_EQ(static_cast<const TScrewFastener *>(f.ParamFastener())->d1, 7.5);

    // Cancel changes nothing on disk.
    const QByteArray before = ReadBytes(Fast + "Fasteners.config");
    QTimer::singleShot(0, [] { QApplication::activeModalWidget()->close(); });
    f.ParamsAction()->trigger();
    EXPECT_EQ(ReadBytes(Fast + "Fasteners.config"), before);
}

TEST_F(SelectorTest, CallersMaterialsReachThePreviewOfTheClassFunctionsOnly)
{
    // The class functions called below take no cache and use the program's own, so it needs the
    // test library.
    GetFastenerCache()->Load(Fast, Frag);
    TMaterialList mats;
    mats.AddMaterial("Дуб");
    // Checks the open window: it keeps the list, and its preview has the
    // material exactly when Added.
    const auto expectIn = [&mats](bool Added, bool ShowPreview) {
        // Added and ShowPreview are copied because expectIn has returned by the time the timer
        // fires; mats lives in the test body and may be held by reference. Each expectIn must come
        // before the blocking call it checks.
        QTimer::singleShot(0, [&mats, Added, ShowPreview] {
            auto *f = qobject_cast<TFrmFastenerSelector *>(QApplication::activeModalWidget());
            ASSERT_NE(f, nullptr);
            EXPECT_EQ(f->MtList(), &mats);
            if (ShowPreview)
                f->PreviewBox()->setChecked(true);
            ASSERT_NE(f->Preview(), nullptr);
            // Looks in the preview designer's own material list, which is separate from the
            // caller's: the window can hold the pointer without the preview having the material.
            EXPECT_EQ(f->Preview()->DS()->MtList()->MaterialExists("Дуб"), Added);
            f->reject();
        });
    };
    QString file, code;
    // Preview shown after the list came.
    expectIn(true, true);
    EXPECT_FALSE(TFrmFastenerSelector::ChooseFastenerFile(file, code, {fdmFaceFace}, &mats));
    // Preview shown (remembered) before the list came.
    const TParamFastener *param = nullptr;
    // ShowPreview is false because the first window left the preview switched on, even though it
    // was rejected. The preview therefore exists before the list is handed over.
    expectIn(true, false);
    EXPECT_FALSE(TFrmFastenerSelector::ChooseFastener(file, code, param, {fdmFaceFace}, {pftScrew}, &mats));
    // The nested window only keeps the list.
    TFrmFastenerSelector outer(&Cache, {}, {pftJoint}, "");
    expectIn(false, false);
    EXPECT_FALSE(outer.SelectFastener(file, code, param, {fdmFaceFace}, {pftScrew}, &mats));
    // The caller's list is only read.
    EXPECT_EQ(mats.Count(), 1);
    FreeFastenerCache();
}

TEST_F(SelectorTest, WindowSizeKeptInTheSettings)
{
    // Stands in for the real settings and must exist before the first window, which stores its
    // size when it is destroyed at the end of the inner block.
    TTempSettings temp;
    {
        TFrmFastenerSelector f(&Cache, {}, AllKinds, "");
        EXPECT_EQ(f.size(), QSize(650, 462));
        f.resize(720, 530);
    }
    // The size is filed under the window's class name, so changing that key would lose the sizes
    // users have stored.
    EXPECT_EQ(VtParams->FormData().FindNode("TFrmFastenerSelector").ReadInteger("Height"), 530);
    TFrmFastenerSelector g(&Cache, {}, AllKinds, "");
    EXPECT_EQ(g.size(), QSize(720, 530));
}
