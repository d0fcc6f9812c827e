// The group editor of the parametric fastener base and its kinds, offscreen.
#include "tools/FormParamFastEditors.h"

#include "core/VorParams.h"
#include "editing/Control3D.h"
#include "furniture/FurnArticles.h"
#include "furniture/Fasteners.h"
#include "furniture/ParamFastenerKinds.h"
#include "furniture/ParamFasteners.h"
#include "kernel3d/ContourExtrusion.h"
#include "kernel3d/Designer3D.h"
#include "kernel3d/Model3D.h"
#include "platform/NativeXml.h"
#include "tools/HelperControls.h"

#include <gtest/gtest.h>

#include "NullDialogs.h"
#include "TempSettings.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QHeaderView>
#include <QLabel>
#include <QTest>
#include <QTimer>

#include <memory>
#include <string_view>

namespace {

// Each field column a value of its own, so that a column writing into
// another property shows.
void FillDistinct(TFormParamFastEditor &E, TParamFastener *F)
{
    // Column 1 gets 4.5, column 2 gets 5.5 and so on. Columns without a field, which carry no
    // property of the fastener, are passed over.
    for (size_t c = 0; c < E.Columns().size(); ++c)
        if (!E.Columns()[c].Field.isEmpty())
            F->setProperty(E.Columns()[c].Field.toLatin1(), 3.5 + double(c));
}

class ParamFastEditorTest : public ::testing::Test
{
protected:
    // Runs before every test, so the registration is repeated whenever several tests share a
    // process and has to stand that.
    void SetUp() override { RegisterParamFastenerKinds(); }
};

} // namespace

TEST_F(ParamFastEditorTest, EveryKindRoundTripsItsColumns)
{
    const TParamFastType kinds[] = {pftScrew,   pftMiniFix,    pftPin,        pftHinge,     pftHole,
                                    pftBlindHole, pftLCorner,  pftShelfPin,   pftDblMiniFix, pftKnobHandle,
                                    pftCabHandle, pftHinge180};
    QList<int> checked;
    for (TParamFastType kind : kinds) {
        SCOPED_TRACE(int(kind));
        std::unique_ptr<TFormParamFastEditor> e = CreateParamFastEditor(kind);
        ASSERT_NE(e, nullptr);
        TParamFastGroup group(kind);
        group.SetName("Группа");
        // Columns must be read once to know them.
        e->Load(group);
        // Added after the first Load, so the editor does not know this fastener until it is loaded
        // again below.
        TParamFastener *f = group.AddNew();
        // The carriage return splits the name into two parts, and the parts list below adds a 0x0B
        // between its entries. Both separators must survive the way through the table cells.
        f->SetName("Крепеж 1\rK-1");
        f->SetColor(0x123456);
        f->SetElements(QStringLiteral("Планка\rP-1") + QChar(0x0B) + "Винт");
        FillDistinct(*e, f);
        for (const TFastParamColumn &c : e->Columns()) {
            // setProperty on an unknown name does not fail loudly: Qt adds a dynamic property to
            // the object. A misspelt field would then pass unnoticed, hence the look into the
            // meta-object.
            if (!c.Field.isEmpty()) {
                EXPECT_GE(f->metaObject()->indexOfProperty(c.Field.toLatin1()), 0) << c.Field.toStdString();
            }
        }
        if (!f->IsValid())
            continue;   // a kind whose defaults need more than the columns give
        e->Load(group);
        EXPECT_EQ(e->Grid()->Cell(0, 0), "1");
        // Store reads the table back into the editor's own group. The comparison below is
        // therefore between what went through the cells and the untouched original.
        ASSERT_TRUE(e->Store());
        ASSERT_EQ(e->Group().Count(), 1);
        EXPECT_TRUE(TParamFastener::FastenerEqual(e->Group().Items(0), f));
        checked << kind;
    }
    // Only the corner's validity needs more than its columns (its holes).
    EXPECT_EQ(checked.size(), 11);
    for (int k : checked)
        EXPECT_NE(k, pftLCorner);
    EXPECT_EQ(CreateParamFastEditor(pftJoint), nullptr);
}

TEST_F(ParamFastEditorTest, NamesRequiredExceptForHoles)
{
    TBoxRecorder boxes;
    TScrewParamEditor screws;
    TParamFastGroup g(pftScrew);
    screws.Load(g);
    // An empty group: one empty row numbered 1 without colour; OK gives an empty group.
    ASSERT_EQ(screws.Grid()->rowCount(), 1);
    EXPECT_EQ(screws.Grid()->Cell(0, 0), "1");
    EXPECT_EQ(screws.Grid()->RowColor(0), ParamGridNoColor);
    EXPECT_TRUE(screws.Store());
    EXPECT_EQ(screws.Group().Count(), 0);
    // The name column shows its heading whole.
    EXPECT_GE(screws.Grid()->columnWidth(screws.NameColumn()),
              screws.Grid()->horizontalHeader()->sectionSizeHint(screws.NameColumn()));
    // Sizes without a name are refused, saying that the name is missing; the
    // row's cells are selected.
    screws.Grid()->SetCell(0, 1, "5");
    screws.Grid()->SetCell(0, 2, "7");
    screws.Grid()->SetCell(0, 3, "50");
    EXPECT_FALSE(screws.Store());
    EXPECT_EQ(boxes.Texts, QStringList({"Не задано наименование крепежа"}));
    EXPECT_TRUE(screws.Grid()->item(0, 1)->isSelected());
    // "Добавить" waits for the last row's name.
    screws.AddRowCommand();
    // The command was refused and no row was added, although the sizes are filled in.
    EXPECT_EQ(screws.Grid()->rowCount(), 1);
    screws.Grid()->SetCell(0, screws.NameColumn(), "Евровинт\rE-1");
    EXPECT_TRUE(screws.Store());
    screws.AddRowCommand();
    EXPECT_EQ(screws.Grid()->rowCount(), 2);
    EXPECT_EQ(screws.Grid()->Cell(1, 0), "2");

    THoleEditor holes;
    TParamFastGroup h(pftHole);
    holes.Load(h);
    holes.Grid()->SetCell(0, 1, "8");
    // The same step that failed for the screw: a hole with a size and no name is stored.
    EXPECT_TRUE(holes.Store());
    ASSERT_EQ(holes.Group().Count(), 1);
    EXPECT_EQ(static_cast<THoleFastener *>(holes.Group().Items(0))->d, 8);
    // Comma decimals read like points.
    holes.Grid()->SetCell(0, 1, "4,5");
    EXPECT_TRUE(holes.Store());
    // 4.5 has an exact binary value, so comparing for equality is sound here.
    EXPECT_EQ(static_cast<THoleFastener *>(holes.Group().Items(0))->d, 4.5);
    holes.AddRowCommand();   // no name needed for the next row
    EXPECT_EQ(holes.Grid()->rowCount(), 2);
}

TEST_F(ParamFastEditorTest, SortAlternatesAndNumberRestores)
{
    TBlindHoleEditor e;
    TParamFastGroup g(pftBlindHole);
    // The order 5, 8, 3 is neither ascending nor descending, so either sort and the return to the
    // numbering can be told apart.
    for (double d : {5.0, 8.0, 3.0}) {
        auto *f = static_cast<THoleFastener *>(g.AddNew());
        f->d = d;
    }
    e.Load(g);
    const auto column = [&](int C) {
        QStringList r;
        for (int i = 0; i < e.Grid()->rowCount(); ++i)
            r << e.Grid()->Cell(i, C);
        return r;
    };
    // Clicks on one heading alternate: ascending, descending, ascending again.
    e.HeaderClicked(1);
    EXPECT_EQ(column(1), QStringList({"3", "5", "8"}));
    e.HeaderClicked(1);
    EXPECT_EQ(column(1), QStringList({"8", "5", "3"}));
    e.HeaderClicked(1);
    EXPECT_EQ(column(1), QStringList({"3", "5", "8"}));
    // The number column brings back the loading order. A second click on it does not reverse the
    // rows, unlike the other columns.
    e.HeaderClicked(0);
    EXPECT_EQ(column(1), QStringList({"5", "8", "3"}));
    e.HeaderClicked(0);
    EXPECT_EQ(column(1), QStringList({"5", "8", "3"}));
}

TEST_F(ParamFastEditorTest, KeysByColumn)
{
    THingeParamEditor e;
    TParamFastGroup g(pftHinge);
    e.Load(g);
    int d = -1, y1 = -1;
    for (int c = 0; c < int(e.Columns().size()); ++c) {
        if (e.Columns()[c].Caption == "D")
            d = c;
        if (e.Columns()[c].Caption == "Y1")
            y1 = c;
    }
    // Above 0 covers two cases: the caption was not found and the index is still -1, or it was
    // found on column 0, which holds the row number.
    ASSERT_GT(d, 0);
    ASSERT_GT(y1, 0);
    // A coordinate may be negative while a diameter may not, so the minus sign depends on the
    // column. The decimal comma is accepted and letters are refused.
    EXPECT_TRUE(e.KeyAccepted(0, y1, u'-'));
    EXPECT_FALSE(e.KeyAccepted(0, d, u'-'));
    EXPECT_TRUE(e.KeyAccepted(0, d, u','));
    EXPECT_FALSE(e.KeyAccepted(0, d, u'x'));
    // The name takes keys only on a row with parts; the parts never.
    EXPECT_FALSE(e.KeyAccepted(0, e.NameColumn(), u'a'));
    EXPECT_FALSE(e.KeyAccepted(0, e.PartsColumn(), u'a'));
    // A name typed there is not silently lost: the hint line says where a
    // name comes from.
    e.Grid()->setCurrentCell(0, e.NameColumn());
    // The keys go through the grid itself, not through KeyAccepted, so this shows that the grid
    // really asks for permission.
    QTest::keyClicks(e.Grid(), QStringLiteral("Screw"));
    EXPECT_TRUE(e.Grid()->Cell(0, e.NameColumn()).isEmpty());
    EXPECT_EQ(e.HintBar()->text(), "Наименование крепежа выбирается из базы материалов кнопкой \"...\"");
    // Filling the parts cell is enough to open the name of the same row for typing.
    e.Grid()->SetCell(0, e.PartsColumn(), "Планка");
    EXPECT_TRUE(e.KeyAccepted(0, e.NameColumn(), u'a'));
    // The hints of the column kinds.
    EXPECT_EQ(e.Columns()[d].Hint, "При D = 0 соответствующие отверстия не формируются");
}

TEST_F(ParamFastEditorTest, CornerHoleGroupsTravelWithTheRow)
{
    TParamFastGroup g(pftLCorner);
    auto *corner = static_cast<TLCornerFastener *>(g.AddNew());
    corner->SetName("Уголок\rU-1");
    // The hole belongs to the corner's own group for the first face, and its place and size have
    // no column of their own in the corner's table.
    auto *hole = static_cast<THoleFastener *>(corner->Plane1Holes().AddNew());
    hole->x = -12;
    hole->d = 4;
    TLCornerParamEditor e;
    e.Load(g);
    ASSERT_TRUE(e.Store());
    ASSERT_EQ(e.Group().Count(), 1);
    const auto *stored = static_cast<const TLCornerFastener *>(e.Group().Items(0));
    ASSERT_EQ(stored->Plane1Holes().Count(), 1);
    EXPECT_EQ(static_cast<THoleFastener *>(stored->Plane1Holes().Items(0))->x, -12);
    EXPECT_EQ(stored->Plane2Holes().Count(), 0);

    // The face's "..." opens the hole table; its answer replaces the cell's group.
    e.Grid()->setCurrentCell(0, 2);
    // Queued first because EditCellCommand blocks until the hole table closes. The lambda captures
    // nothing and finds the dialog as the active modal widget. A failed ASSERT inside leaves only
    // the lambda, so the dialog would then stay open.
    QTimer::singleShot(0, [] {
        auto *holes = dynamic_cast<TLCornerHolesEditor *>(QApplication::activeModalWidget());
        ASSERT_NE(holes, nullptr);
        // Width 0 hides the name column, since these holes carry no name.
        EXPECT_EQ(holes->Grid()->columnWidth(holes->NameColumn()), 0);
        holes->Grid()->SetCell(0, 1, "-7");
        holes->Grid()->SetCell(0, 3, "5");
        holes->Grid()->SetCell(0, 4, "-1");
        ASSERT_TRUE(holes->Store());
        holes->accept();
    });
    e.EditCellCommand();
    ASSERT_TRUE(e.Store());
    // Fetched again after the second Store, because the earlier pointer belongs to the result of
    // the first one.
    stored = static_cast<const TLCornerFastener *>(e.Group().Items(0));
    ASSERT_EQ(stored->Plane2Holes().Count(), 1);
    EXPECT_EQ(static_cast<THoleFastener *>(stored->Plane2Holes().Items(0))->x, -7);
}

TEST_F(ParamFastEditorTest, PreviewFollowsTheRowAndTellsInvalidOnes)
{
    TScrewParamEditor e;
    TParamFastGroup g(pftScrew);
    auto *f = static_cast<TScrewFastener *>(g.AddNew());
    f->SetName("Винт");
    f->d1 = 7;
    f->d2 = 5;
    f->h = 50;
    e.Load(g);
    ASSERT_NE(e.PreviewFastener(), nullptr);
    // The editor is never shown, so isVisible would be false in every case. isVisibleTo tells
    // whether the message would appear once the editor is.
    EXPECT_FALSE(e.PreviewMessage()->isVisibleTo(&e));
    const TParamFastener *shown = e.PreviewFastener();
    // The same fastener again: nothing is rebuilt.
    e.RefreshPreview();
    // The same pointer proves that the fastener was kept and not replaced by an equal one.
    EXPECT_EQ(e.PreviewFastener(), shown);
    // The columns between the row number and the name hold the sizes. All at zero make the screw
    // invalid, so the message takes the place of the preview.
    for (int c = 1; c < e.NameColumn(); ++c)
        e.Grid()->SetCell(0, c, "0");
    EXPECT_TRUE(e.PreviewMessage()->isVisibleTo(&e));
    EXPECT_EQ(e.PreviewMessage()->text(), "Не заданы параметры");
    // A change the table did not report is shown when the window is activated.
    {
        // Silences the grid's signals while the cells change, so that the preview still shows the
        // old state when the window event arrives.
        const QSignalBlocker quiet(e.Grid());
        for (int c = 1; c < e.NameColumn(); ++c)
            e.Grid()->SetCell(0, c, "9");
    }
    // Sent by hand, since a window that is never shown does not get activated.
    QEvent activate(QEvent::WindowActivate);
    QApplication::sendEvent(&e, &activate);
    EXPECT_FALSE(e.PreviewMessage()->isVisibleTo(&e));
    EXPECT_EQ(static_cast<const TScrewFastener *>(e.PreviewFastener())->h, 9);
    // The working copy holds only what Store puts there.
    EXPECT_EQ(e.Group().Count(), 1);
}

TEST_F(ParamFastEditorTest, PreviewShowsHoleCylindersAndTheLimitsBox)
{
    struct Case {
        TParamFastType Kind;
        bool Limits;   // holes and handles are shown without one
    };
    for (const Case c : {Case{pftScrew, true}, Case{pftBlindHole, false}}) {
        SCOPED_TRACE(int(c.Kind));
        std::unique_ptr<TFormParamFastEditor> e = CreateParamFastEditor(c.Kind);
        TParamFastGroup g(c.Kind);
        TParamFastener *f = g.AddNew();
        f->SetName("Крепеж");
        f->SetColor(0x123456);
        // The kinds differ in their size properties, so only those that exist are set: 30 for h
        // and 8 for the others. The string_view compares the text, whereas two plain char pointers
        // would compare addresses.
        for (const char *p : {"d", "d1", "d2", "h"})
            if (f->metaObject()->indexOfProperty(p) >= 0)
                f->setProperty(p, std::string_view(p) == "h" ? 30.0 : 8.0);
        ASSERT_TRUE(f->IsValid());
        e->Load(g);
        T3DObjectList *model = e->Preview()->Model();
        // The preview model is sorted by class into the fitting, the cylinders drawn for its holes
        // and the limits box.
        TList3D fasteners, cylinders, limits;
        model->GetObjectsList(TFastener::StaticClass(), &fasteners);
        model->GetObjectsList(TExtrusionBody::StaticClass(), &cylinders);
        model->GetObjectsList(TModelLimits::StaticClass(), &limits);
        ASSERT_EQ(fasteners.Count(), 1);
        const auto *fast = static_cast<TFastener *>(fasteners[0]);
        // Without this check a fitting that has no holes would pass the loop below without
        // comparing anything.
        ASSERT_GT(fast->Holes().Count(), 0);
        ASSERT_EQ(cylinders.Count(), fast->Holes().Count());
        for (int i = 0; i < cylinders.Count(); ++i) {
            const auto *body = static_cast<TExtrusionBody *>(cylinders[i]);
            EXPECT_EQ(body->MaterialName(), "Test");
            EXPECT_EQ(body->Color(), 0x123456u);
            EXPECT_DOUBLE_EQ(body->Thickness(), fast->Holes()[i]->Depth);
            // The cylinder's axis runs along its hole.
            const TVector3d axis = body->NObjectToGlobal(TVector3d(0, 0, 1));
            const TVector3d dir = fast->NObjectToGlobal(fast->Holes()[i]->Direction);
            // The length of the difference also catches a reversed cylinder: opposite unit vectors
            // would give 2, not 0.
            EXPECT_NEAR((axis - dir).Length(), 0, 1e-9);
        }
        ASSERT_EQ(limits.Count(), c.Limits ? 1 : 0);
        if (c.Limits) {
            const auto *box = static_cast<TModelLimits *>(limits[0]);
            EXPECT_EQ(box->ParamType(), c.Kind);
            EXPECT_EQ(box->DatumMode(), fast->DatumMode());
        }
    }
}

TEST_F(ParamFastEditorTest, PreviewModeAndCameraRememberedForTheRun)
{
    // The remembered view is shared by all editors of the process, so it is cleared before and
    // after. Otherwise the result would depend on which tests ran earlier, and later ones would
    // open in this test's view.
    TFormParamFastEditor::ResetRemembered();
    {
        // The block ends the life of the first editor before the second one is made, so the view
        // has to be carried over by the shared state.
        TScrewParamEditor e;
        EXPECT_DOUBLE_EQ(e.Preview()->DS()->AngleX(), 20);
        EXPECT_DOUBLE_EQ(e.Preview()->DS()->AngleY(), 20);
        EXPECT_EQ(e.Preview()->DS()->DrawMode(), dmShadeAndLines);
        EXPECT_TRUE(e.FilledAction()->isChecked());
        EXPECT_EQ(e.Preview()->PopupMenu()->actions(), QList<QAction *>({e.WireAction(), e.FilledAction()}));
        e.WireAction()->trigger();
        EXPECT_EQ(e.Preview()->DS()->DrawMode(), dmLines);
        // Line smoothing goes with the draw mode: off for the wire view, and on again when the
        // filled view is chosen below.
        EXPECT_FALSE(e.Preview()->DS()->LineSmooth());
        e.Preview()->DS()->SetAngleX(35);
        e.Preview()->DS()->SetAngleY(-10);
    }
    // The next editor, of another kind, opens as the last one was left.
    THoleEditor h;
    EXPECT_NEAR(h.Preview()->DS()->AngleX(), 35, 1e-9);
    EXPECT_NEAR(h.Preview()->DS()->AngleY(), -10, 1e-9);
    EXPECT_EQ(h.Preview()->DS()->DrawMode(), dmLines);
    EXPECT_TRUE(h.WireAction()->isChecked());
    h.FilledAction()->trigger();
    EXPECT_EQ(h.Preview()->DS()->DrawMode(), dmShadeAndLines);
    EXPECT_TRUE(h.Preview()->DS()->LineSmooth());
    TFormParamFastEditor::ResetRemembered();
}

TEST_F(ParamFastEditorTest, PlacementStoredButNotRestored)
{
    TTempSettings temp;
    // Kept outside the block, because the size of the second editor is compared with it after the
    // first is gone.
    QSize opened;
    {
        TScrewParamEditor e;
        opened = e.size();
        e.resize(opened + QSize(80, 40));
    }
    // Read only after the editor is destroyed. The entry carries the name of the base class
    // although a screw editor wrote it.
    const TXmlNode node = VtParams->FormData().FindNode("TFormParamFastEditor");
    ASSERT_TRUE(node);
    EXPECT_EQ(node.ReadInteger("Width"), opened.width() + 80);
    EXPECT_EQ(node.ReadInteger("Height"), opened.height() + 40);
    TScrewParamEditor again;
    // The stored size is 80 by 40 larger, so an editor that restored its placement would fail
    // here.
    EXPECT_EQ(again.size(), opened);
}
