// The panel contour and banding editor: banding data carried by contour
// elements through splits and the history, band removal by cut group,
// the write-back as one model step with its caption, cancel, the stored
// bytes of banded panels, material replacement and the panel checks.
#include "PanelEditorFixture.h"
#include "RecordingNotifyWindow.h"
#include "TestFiles.h"

#include "editing/ActionNotify.h"
#include "kernel3d/UndoRedo3D.h"

#include <QDir>

#include <functional>

// The folder of the stored fixtures (a generated unit).
extern const char EditingDataDir[];

namespace {

// Helpers shared by the tests below. Band() writes straight into the banding record of a contour
// side, Changed() tells the editor about it, and Materials() reads the result back over the whole
// contour. A test starts the editor with StartPanel(), edits sides or bands, announces the edit
// with Changed() or ContourChanged(), and then ends with Finish() or Cancel() or looks at the
// editor's state directly.
struct PanelEditorTest : PanelEditorFixture
{
    // Adds a band of that material on side Index as the editor's tools do.
    TFurnButt *Band(int Index, const QString &Mat, int Cut = -1)
    {
        TFurnButt *b = Data(Index)->Butts().Add();
        b->SetMaterial(Mat);
        b->SetThickness(2);
        // -1 puts the band in no cut group. Bands sharing another number are pieces of one cut,
        // which are removed together and share a tag.
        b->SetCutIndex(Cut);
        // A tag far from the real ones, so a band that the editor failed to renumber would stand
        // out: RenumberingGivesACutGroupOneTag expects 0, 1, 2, 1.
        b->SetTag(999999);
        return b;
    }
    void Changed()
    {
        // The element data is refreshed first and the contour change announced after it. The
        // history tests count this pair as a single step.
        PEd()->UpdateElemData(true);
        PEd()->ContourChanged();
    }
    QStringList Materials() const
    {
        QStringList r;
        // The bands come in contour order, not in the order they were added: B put on side 0 after
        // A on side 1 gives B, A.
        for (const TFurnButt *b : PEd()->AllButts())
            r << b->Material();
        return r;
    }
};

QString GoldenPath(const char *Name)
{
    return QString::fromUtf8(EditingDataDir) + QLatin1String("/panel_editor/") + QLatin1String(Name);
}

// The golden file, written anew when TV_WRITE_GOLDEN is set.
void ExpectGolden(const char *Name, const QByteArray &Bytes)
{
    // An unset or non-numeric variable reads as 0 here, so TV_WRITE_GOLDEN=1 writes the file while
    // TV_WRITE_GOLDEN=yes does not.
    if (qEnvironmentVariableIntValue("TV_WRITE_GOLDEN"))
        PutFile(GoldenPath(Name), Bytes);
    // The comparison also runs after writing, and then shows that the bytes reached the disk. Hex
    // text keeps a mismatch readable in the test output.
    EXPECT_EQ(Bytes.toHex(), FileBytes(GoldenPath(Name)).toHex()) << Name;
}


} // namespace

TEST_F(PanelEditorTest, LoadsBandsPerSideInPanelOrder)
{
    // The bands are added out of side order, and index 9 names a side that the four-sided contour
    // does not have, so that band is dropped on loading.
    FurnAddButt(Panel, 2, "B");
    FurnAddButt(Panel, 0, "A");
    FurnAddButt(Panel, 9, "lost");
    StartPanel();
    EXPECT_EQ(BandsOn(0), 1);
    EXPECT_EQ(BandsOn(2), 1);
    EXPECT_EQ(BandsOn(1) + BandsOn(3), 0);
    // Band numbers follow the contour; tags keep the panel's order.
    EXPECT_EQ(Materials(), QStringList({"A", "B"}));
    // B was added to the panel first and keeps tag 0, though it comes second along the contour.
    EXPECT_EQ(Data(2)->Butts()[0]->Tag(), 0);
    EXPECT_EQ(Data(0)->Butts()[0]->Tag(), 1);
    // Every side has a record of its own, and nothing is changed yet.
    EXPECT_NE(Data(0), Data(1));
    // Dropping the band of side 9 while loading does not count as an edit.
    EXPECT_FALSE(PEd()->ButtsChanged());
}

TEST_F(PanelEditorTest, SplitPiecesOwnCopiesOfTheBanding)
{
    StartPanel();
    Band(0, "A");
    Changed();
    // The first side cut in two, both pieces carrying its record (as a cut
    // tool's copies do).
    T2DElement *side = Side(0);
    // Parameters 0 and 1 give the two ends of the side, so m is its middle.
    T2DPoint a, b;
    side->PointOn(0, a);
    side->PointOn(1, b);
    const T2DPoint m = (a + b) * 0.5;
    auto second = side->MakeCopy();
    // The original keeps the first half and the copy takes the second. Inserted at index 1, right
    // behind the original, the copy keeps the contour closed and in order.
    side->AsLine().Pos2 = m;
    second->AsLine().Pos1 = m;
    PEd()->EditContour()->Insert(1, second.release());
    // Both pieces come in with the first side's banding. Afterwards each must have a record of its
    // own, or the material set on side 1 below would show on side 0 as well.
    PEd()->ContourChanged();
    ASSERT_EQ(PEd()->EditContour()->Count(), 5);
    ASSERT_NE(Data(0), Data(1));
    EXPECT_EQ(BandsOn(0), 1);
    EXPECT_EQ(BandsOn(1), 1);
    Data(1)->Butts()[0]->SetMaterial("changed");
    EXPECT_EQ(Data(0)->Butts()[0]->Material(), "A");
}

TEST_F(PanelEditorTest, UndoAndRedoRestoreBandingWithTheContour)
{
    StartPanel();
    Band(1, "A");
    Changed();
    PEd()->DeleteElem(Side(3));
    PEd()->ContourChanged();
    Band(0, "B");
    Changed();
    ASSERT_EQ(Materials(), QStringList({"B", "A"}));
    // The history holds four states: no bands, A on four sides, A on three sides, and B with A on
    // three sides. Each undo steps back by one of them, and three redos lead to the last again.
    PEd()->UndoLast();
    EXPECT_EQ(Materials(), QStringList({"A"}));
    EXPECT_EQ(PEd()->EditContour()->Count(), 3);
    PEd()->UndoLast();
    EXPECT_EQ(PEd()->EditContour()->Count(), 4);
    EXPECT_EQ(BandsOn(1), 1);
    PEd()->UndoLast();
    EXPECT_EQ(Materials(), QStringList());
    PEd()->RedoLast();
    PEd()->RedoLast();
    PEd()->RedoLast();
    EXPECT_EQ(Materials(), QStringList({"B", "A"}));
    // A change after undos keeps every state reachable, banding included.
    PEd()->UndoLast();
    Band(2, "C");
    Changed();
    EXPECT_EQ(Materials(), QStringList({"A", "C"}));
    PEd()->UndoLast();
    // Two undos from A, C reach B, A, a state that had already been undone when C was added. The
    // new change does not drop it.
    PEd()->UndoLast();
    EXPECT_EQ(Materials(), QStringList({"B", "A"}));
}

TEST_F(PanelEditorTest, RemovingABandTakesItsWholeCutGroup)
{
    StartPanel();
    // Cut 4 runs over sides 0, 1 and 2, cut 5 has a single piece, and the second band of side 1
    // belongs to no cut.
    Band(0, "one piece", 4);
    Band(1, "one piece", 4);
    Band(1, "single");
    Band(2, "one piece", 4);
    Band(3, "other piece", 5);
    Changed();
    // Removing the piece on side 1 takes those on sides 0 and 2 with it, but leaves the other band
    // of side 1 alone.
    PEd()->RemoveButts({Data(1)->Butts()[0]});
    EXPECT_EQ(Materials(), QStringList({"single", "other piece"}));
    // Numbers are positions in band order. Of the two bands left, 1 is the other piece; 7 lies
    // past the end and is ignored.
    PEd()->RemoveButtsByNumbers({1, 7});
    EXPECT_EQ(Materials(), QStringList({"single"}));
    PEd()->ClearAllButts();
    EXPECT_TRUE(PEd()->AllButts().empty());
}

// The signs come from the drawing generator: one per band in band order,
// each on its own side, the bands of one side spread along it. Drawing mode
// shows the panel drawing instead;
// leaving it brings the signs back (its holes: test_panelbuttspecznaks).
TEST_F(PanelEditorTest, SignsOnTheirSidesAndDrawingModeShowsThePanel)
{
    FurnAddButt(Panel, 0, "A");
    FurnAddButt(Panel, 2, "C");
    FurnAddButt(Panel, 0, "B");
    StartPanel();

    const T2DElemList &signs = PEd()->ButtData();
    // The panel got A, C, B, but the signs follow the contour: A and B on side 0, then C on side
    // 2.
    ASSERT_EQ(signs.Count(), 3);
    EXPECT_EQ(PEd()->InfoData().Count(), 0);
    T2DPoint at[3];
    for (int n = 0; n < 3; ++n) {
        ASSERT_TRUE(signs.Objects(n)->IsList()) << n;
        // The start of a sign's first element is the point that must lie on the band's side.
        ASSERT_TRUE(signs.Objects(n)->AsList().Objects(0)->PointOn(0, at[n]));
    }
    // Bands 0 and 1 are the first side's, band 2 the third's.
    for (int n = 0; n < 3; ++n)
        EXPECT_NEAR(Side(n < 2 ? 0 : 2)->DistanceToPoint(at[n]), 0, 1e-6) << n;
    EXPECT_GT(Distance2D(at[0], at[1]), 100);

    // The static cast relies on the fixture handing out fake buttons; the null check below would
    // not notice another type.
    auto *full = static_cast<TFakeDynButton *>(PEd()->BtnFullInfo());
    ASSERT_TRUE(full);
    full->Click();
    ASSERT_TRUE(PEd()->ShowFullInfo());
    EXPECT_EQ(PEd()->ButtData().Count(), 0);
    EXPECT_GT(PEd()->InfoData().Count(), 0);
    // The drawing (outline, sizes and signs) lies around the edited contour,
    // its outline on it: a line of the drawing ends at each corner.
    T2DPoint lo, hi, clo, chi;
    PEd()->InfoData().Gabarits(lo, hi);
    PEd()->EditContour()->Gabarits(clo, chi);
    EXPECT_LE(lo.x, clo.x + 1e-6);
    EXPECT_LE(lo.y, clo.y + 1e-6);
    EXPECT_GE(hi.x, chi.x - 1e-6);
    EXPECT_GE(hi.y, chi.y - 1e-6);
    // Searches for a line ending at P and goes down into nested lists; it is held in a
    // std::function so that it can call itself. Elements that are neither lists nor lines are
    // passed over.
    std::function<bool(const T2DElemList &, const T2DPoint &)> endsAt = [&](const T2DElemList &L,
                                                                            const T2DPoint &P) {
        for (const T2DElement *e : L)
            if (e->IsList() ? endsAt(e->AsList(), P)
                            : e->IsLine() && (Distance2D(e->AsLine().Pos1, P) < 1e-6 ||
                                              Distance2D(e->AsLine().Pos2, P) < 1e-6))
                return true;
        return false;
    };
    // clo and chi are opposite corners of the rectangular contour, and mixing their coordinates
    // gives the other two.
    for (const T2DPoint &corner : {clo, chi, T2DPoint{clo.x, chi.y}, T2DPoint{chi.x, clo.y}})
        EXPECT_TRUE(endsAt(PEd()->InfoData(), corner)) << corner.x << " " << corner.y;

    full->Click();
    EXPECT_EQ(PEd()->ButtData().Count(), 3);
    EXPECT_EQ(PEd()->InfoData().Count(), 0);
}

TEST_F(PanelEditorTest, RenumberingGivesACutGroupOneTag)
{
    StartPanel();
    // Group 3 gets its first piece before the other bands, so tags given in order of adding would
    // start with it. Counted along the contour, b on side 0 gets 0.
    Band(2, "a", 3);
    Band(0, "b");
    Band(1, "a", 3);
    Band(1, "c");
    Changed();
    std::vector<int> tags;
    for (const TFurnButt *b : PEd()->AllButts())
        tags.push_back(b->Tag());
    // Walking order b, a, c, a: the two pieces of group 3 share tag 1.
    EXPECT_EQ(tags, std::vector<int>({0, 1, 2, 1}));
}

TEST_F(PanelEditorTest, FinishIsOneStepUnderTheRightCaption)
{
    struct Case
    {
        bool Contour, Bands;
        const char *Caption;
    };
    for (const Case &c : {Case{true, false, "Редактирование контура панели"},
                          Case{false, true, "Редактирование облицовки панели"},
                          Case{true, true, "Редактирование контура и облицовки панели"}}) {
        SCOPED_TRACE(c.Caption);
        // Clearing the undo list lets each case expect exactly one operation. The panel itself is
        // reused, since the undo at the end of a case has restored it.
        Undo.Clear();
        StartPanel();
        if (c.Contour) {
            // Sides 0 and 3 meet in this corner, so both ends move by the same 10. Moving one
            // alone would open the contour, and an open contour keeps the editor from finishing.
            Side(0)->AsLine().Pos1.x -= 10;
            Side(3)->AsLine().Pos2.x -= 10;
            PEd()->ContourChanged();
        }
        if (c.Bands) {
            Band(1, "A");
            Changed();
        }
        Finish();
        // A successful finish ends the action; with a fault it would still be there.
        ASSERT_FALSE(Host.Action);
        ASSERT_EQ(Undo.OpCount(), 1);
        EXPECT_EQ(Undo.UndoOp(0)->Name(), QString::fromUtf8(c.Caption));
        EXPECT_EQ(Panel->Butts().Count(), c.Bands ? 1 : 0);
        Undo.UndoLast();
        EXPECT_EQ(Panel->Butts().Count(), 0);
        EXPECT_NEAR(Panel->ContourWidth(), 600, 1e-9);
    }
}

TEST_F(PanelEditorTest, NothingChangedOrCancelledWritesNothing)
{
    FurnAddButt(Panel, 1, "kept");
    // Comparing the stored bytes catches a change to any stored detail of the panel, not just to
    // its bands.
    const QByteArray before = Stored(Panel);
    StartPanel();
    Finish();
    EXPECT_EQ(Undo.OpCount(), 0);
    EXPECT_EQ(Stored(Panel), before);

    StartPanel();
    Band(0, "A");
    Changed();
    // One end of the corner moves without the other, so the contour is open here. Cancelling does
    // not ask for a closed one.
    Side(0)->AsLine().Pos1.x -= 10;
    PEd()->ContourChanged();
    Host.Action->Cancel();
    EXPECT_FALSE(Host.Action);
    EXPECT_EQ(Undo.OpCount(), 0);
    EXPECT_EQ(Stored(Panel), before);
}

TEST_F(PanelEditorTest, SingleCutBandOnFourSidesStoredBytes)
{
    const QByteArray before = Stored(Panel);
    StartPanel();
    PEd()->RevetSide(Material("ПВХ 2", 2, true), {});
    auto *tool = Tool<TRevetSide2DAction>();
    ASSERT_TRUE(tool);
    for (int i = 0; i < 4; ++i)
        tool->AddButtToElem(Side(i));
    // The sides are taken in turn around the contour. With the fourth the chain comes back to its
    // start and closes, and the four pieces share cut 0.
    EXPECT_FALSE(tool->ChainOpen());
    Finish();
    ASSERT_EQ(Panel->Butts().Count(), 4);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(Panel->Butts()[i]->ElemIndex(), i);
        EXPECT_EQ(Panel->Butts()[i]->CutIndex(), 0);
    }
    ExpectGolden("single_cut_four_sides.xbs", Stored(Panel));
    Undo.UndoLast();
    EXPECT_EQ(Stored(Panel), before);
}

TEST_F(PanelEditorTest, ProfiledGroovedBandStoredBytes)
{
    const QByteArray before = Stored(Panel);
    StartPanel();
    TFurnButt *b = Band(2, "Кант");
    auto profile = std::make_unique<T2DElemList>();
    profile->AddRectangle(-3, 0, 2, 16);
    b->SetProfile(std::move(profile));
    b->Cut()->SetName("Паз");
    b->Cut()->SetSign("П");
    // The cut is filled in place through the band. CutAssigned() below shows that it reached the
    // panel's own band with the write-back.
    b->Cut()->Contour().AddRectangle(0, 4, 3, 8);
    Changed();
    Finish();
    ASSERT_EQ(Panel->Butts().Count(), 1);
    EXPECT_TRUE(Panel->Butts()[0]->Profile());
    EXPECT_TRUE(Panel->Butts()[0]->CutAssigned());
    ExpectGolden("profiled_grooved_band.xbs", Stored(Panel));
    Undo.UndoLast();
    EXPECT_EQ(Stored(Panel), before);
}

TEST_F(PanelEditorTest, ParametricPanelLosesItsAnchors)
{
    auto *p = MakePanel<TParamFurnPanel>();
    TObject3D *wall = MakePanel<TFurnPanel>();
    // One anchor belongs to an edge and the other to the position. With both on the wall, the
    // result shows which of them the write-back lets go.
    p->AnchorLeft().SetObj(wall);
    p->AnchorPosition().SetObj(wall);
    StartPanel(p);
    Band(0, "A");
    Changed();
    Finish();
    // The band alone was enough to release the edge: the contour was not touched.
    EXPECT_FALSE(p->AnchorLeft().Obj());
    // The position anchor is not one of the edges.
    EXPECT_EQ(p->AnchorPosition().Obj(), wall);
}

TEST_F(PanelEditorTest, ReplaceButtKeepsWhatTheMaterialLeavesOpen)
{
    // A material allowance of 0 keeps the band's 1.5, 0.5 replaces it, -0.5 turns it into 0, and
    // 0.0005 does not come through. bcmNone keeps the band's clip flag, while bcmNotClip and
    // bcmClip set it to false and true.
    struct Case
    {
        double OldAllowance, NewAllowance;
        bool OldClip;
        TButtClipMode NewClip;
        double Allowance;
        bool Clip;
    };
    for (const Case &c : {Case{1.5, 0, false, bcmNone, 1.5, false}, Case{1.5, 0.5, true, bcmNone, 0.5, true},
                          Case{1.5, -0.5, true, bcmNotClip, 0, false}, Case{0, 0.0005, false, bcmClip, 0, true}}) {
        TFurnButt band;
        band.SetAllowance(c.OldAllowance);
        band.SetClipPanel(c.OldClip);
        auto mt = Material("New", 1);
        mt->SetAllowance(c.NewAllowance);
        mt->SetClipPanel(c.NewClip);
        TFurnPanelCustomEditor::ReplaceButt(*mt, band, nullptr);
        EXPECT_EQ(band.Material(), "New");
        EXPECT_DOUBLE_EQ(band.Allowance(), c.Allowance);
        EXPECT_EQ(band.ClipPanel(), c.Clip);
    }
    // A profile material is not put on a band without profile.
    TFurnButt plain;
    plain.SetMaterial("Old");
    auto edging = Material("Profile", 1);
    // The edging is what makes this a profile material. The refusal is complete: even the name
    // stays Old.
    edging->SetEdging("kant.frw");
    TFurnPanelCustomEditor::ReplaceButt(*edging, plain, nullptr);
    EXPECT_EQ(plain.Material(), "Old");
}

TEST_F(PanelEditorTest, ReplaceButtMaterialsIsOneEditorStep)
{
    StartPanel();
    Band(0, "A");
    Band(1, "B");
    Band(2, "A");
    Changed();
    const auto used = PEd()->GetButtMaterials(false);
    // Three bands give two entries, because the two A bands share one.
    ASSERT_EQ(used->MtCount(), 2);
    TTempButtMaterials olds, news;
    olds.Add("A", 2);
    news.Add("C", 1);
    const int steps = PEd()->EditContour()->HistoryCount();
    PEd()->ReplaceButtMaterials(olds, news, false);
    EXPECT_EQ(Materials(), QStringList({"C", "B", "C"}));
    // Two bands change but the history grows by one, so one undo takes back the whole replacement.
    EXPECT_EQ(PEd()->EditContour()->HistoryCount(), steps + 1);
}

TEST_F(PanelEditorTest, PanelContourChecks)
{
    // A width or length that is 0 or negative leaves its check out, and so does the tiny width
    // 0.001. The horizontal texture compares the width with the height 400, ftoNone with the 600
    // along x. A shortfall of 0.0005 is tolerated, one of 0.002 is a fault.
    struct Case
    {
        const char *Name;
        TFurnTextureOrientation Orient;
        double MtWidth, PlasticWidth, PathLength;
        int Faults;
    };
    // The contour is 600 wide and 400 high.
    for (const Case &c : {Case{"fits", ftoHorizontal, 400, -1, 0, 0},
                          Case{"within tolerance", ftoHorizontal, 399.9995, -1, 0, 0},
                          Case{"too narrow", ftoHorizontal, 399.998, -1, 0, 1},
                          Case{"along x", ftoNone, 599.998, -1, 0, 1},
                          Case{"no width", ftoNone, 0.001, -1, 0, 0},
                          Case{"covering", ftoNone, 0, 300, 0, 1},
                          Case{"bend long enough", ftoNone, 0, -1, 599.9995, 0},
                          Case{"bend too short", ftoNone, 0, -1, 599.9, 1}}) {
        SCOPED_TRACE(c.Name);
        auto *p = MakePanel<TFurnPanel>();
        p->SetTextureOrientation(c.Orient);
        p->SetMaterialWidth(c.MtWidth);
        if (c.PlasticWidth > 0)
            p->Plastics().Add()->SetMaterialWidth(c.PlasticWidth);
        if (c.PathLength > 0) {
            // The path is one straight line, so its length is PathLength itself, to be compared
            // with the 600 of the contour.
            T2DElemList path;
            path.AddLine(0, 0, c.PathLength, 0);
            p->SetBentContour(&path);
            p->SetBent(true);
        }
        TRecordingNotifyWindow wnd;
        EXPECT_EQ(TFurnPanelCustomEditor::CheckPanelContour(p, p->Contour(), nullptr, &wnd), c.Faults == 0);
        EXPECT_EQ(wnd.Texts().size(), c.Faults);
        if (c.Faults) {
            EXPECT_EQ(wnd.Caption, "Ошибки контура");
            EXPECT_EQ(static_cast<TActionObjectNotify *>(wnd.Entries[0].get())->Obj(), p);
        }
        // Without a window the answer is the same.
        EXPECT_EQ(TFurnPanelCustomEditor::CheckPanelContour(p, p->Contour(), nullptr, nullptr), c.Faults == 0);
    }
    auto *p = MakePanel<TFurnPanel>();
    p->SetMaterialWidth(250.5);
    TRecordingNotifyWindow wnd;
    TFurnPanelCustomEditor::CheckPanelContour(p, p->Contour(), nullptr, &wnd);
    EXPECT_EQ(wnd.Texts(), QStringList({"Ширина контура превышает ширину погонного материала (250.5 мм)"}));
}

TEST_F(PanelEditorTest, FaultyContourBlocksFinishing)
{
    // 590 falls short of the contour's 600, which gives exactly one fault.
    Panel->SetMaterialWidth(590);
    TRecordingNotifyWindow wnd;
    Options.SetNotifyWindow(&wnd);
    StartPanel();
    Band(0, "A");
    Changed();
    Finish();
    // A refused finish leaves the editor running and the panel without the new band, so editing
    // can go on.
    ASSERT_TRUE(Host.Action);
    EXPECT_EQ(wnd.Texts().size(), 1);
    EXPECT_EQ(Panel->Butts().Count(), 0);
    // A contour that does not close is a fault of its own, naming the editor's elements.
    Panel->SetMaterialWidth(0);
    // With the width limit lifted, the gap left by side 1 is what stops the editor now.
    PEd()->DeleteElem(Side(1));
    PEd()->ContourChanged();
    Finish();
    ASSERT_TRUE(Host.Action);
    ASSERT_FALSE(wnd.Entries.empty());
    // The contour error stands first, so the width message of the earlier attempt is no longer at
    // the head of the window.
    EXPECT_TRUE(dynamic_cast<TFurnContourError *>(wnd.Entries[0].get()));
    // The window is a local object, so the options must let go of it before the test ends.
    Options.SetNotifyWindow(nullptr);
    Host.Action->Cancel();
}
