// The layout preview of a panel sheet page: the samples the build writes and
// which of them are read, a missing resource library, the drafting state
// given back, and the hidden editors: docking, alignment and gap, moving
// into groups, deleting groups, reordering and going back to the defaults.
#include "NullDialogs.h"
#include "TempSettings.h"

#include "core/VortaResource.h"
#include "core/ui/PaintBoxWMF.h"
#include "draft2d/model/DraftHooks.h"
#include "draft2d/model/TypebufOkn.h"
#include "draft2d/model/gprdat.h"
#include "draft2d/model/typeStruct.h"
#include "drawings/DrawingsAlignViews.h"
#include "drawings/ui/FormDrawingDesigner.h"
#include "platform/Classes.h"
#include "platform/NativeXml.h"

#include <gtest/gtest.h>

#include <array>

#include <QApplication>
#include <QLineEdit>
#include <QTabBar>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>

// Directory given to TVortaResource::GetStream as UTF-8 text. A form built without a sample source
// does not get it, which is how the missing-library test works.
extern const char ResourceDir[];

// Named one by one: the suite is compiled in batches, and a using-directive
// would reach the files after this one.
using drawings::TAlign;
using drawings::TAlignment;
using drawings::TAlignObject;
using drawings::TAlignObjectListParams;
using drawings::TAlignObjectParams;
using drawings::TAlignObjectType;
using drawings::TAlignViewsModel;
using drawings::TAlignViewsModelParams;
using drawings::TCustomAlignObject;
using drawings::TVerticalAlignment;
namespace TAlignViewsTemplate1 = drawings::TAlignViewsTemplate1;

namespace {

using O = TAlignObjectType;

// The samples of the build, with the names asked for recorded.
struct TRecordingSource
{
    // Names in the order of asking, repeats included. The list grows until a test clears it, so a
    // count taken after a second load covers both loads.
    QStringList Asked;
    // The returned function captures this, so the recorder has to outlive the form holding it. The
    // tests declare the source before the form, and locals are destroyed in reverse order.
    TDesignerSampleSource Source()
    {
        return [this](const QString &Name, const QString &Type) {
            EXPECT_EQ(Type, QStringLiteral("DrawingDesigner"));
            Asked << Name;
            return TVortaResource::GetStream(QString::fromUtf8(ResourceDir), Name, Type);
        };
    }
};

// Serialises a layout so that two states can be compared in one step. The comparison covers
// whatever SaveTo writes, so a stray change anywhere in the stored layout fails the test.
QByteArray Stored(const TAlignViewsModelParams &Params)
{
    TNativeXml xml;
    Params.SaveTo(xml.Root());
    return xml.SaveToBytes();
}

// The tree's captions, depth first, indented by level.
QStringList TreeCaptions(const QTreeWidget &Tree)
{
    QStringList out;
    // A std::function rather than auto, because the lambda calls itself by name.
    std::function<void(const QTreeWidgetItem *, int)> walk = [&](const QTreeWidgetItem *Node, int Level) {
        // Two spaces a level: a group at level 2 reads as four spaces and its caption, and the
        // expected lists below are written the same way.
        out << QString(Level * 2, QLatin1Char(' ')) + Node->text(0);
        for (int i = 0; i < Node->childCount(); ++i)
            walk(Node->child(i), Level + 1);
    };
    for (int i = 0; i < Tree.topLevelItemCount(); ++i)
        walk(Tree.topLevelItem(i), 0);
    return out;
}

// Tells the frames of the preview from the drawn samples: a frame is a block named "Rect". A null
// pointer or an element of another class fails the cast and counts as no frame.
bool IsFrame(const TElement *E)
{
    const auto *b = dynamic_cast<const TBlock *>(E);
    return b && b->BlockName() == QStringLiteral("Rect");
}

class DrawingDesignerTest : public ::testing::Test
{
protected:
    TTempSettings FSettings;
    // Collects the message texts of one test. They add up during the test, so a size that stays
    // the same means nothing more was told.
    TBoxRecorder FBoxes;
};

} // namespace

TEST_F(DrawingDesignerTest, SamplesOfTheBuildFillEveryElementInReadingOrder)
{
    TAlignViewsTemplate1::TPage1 params;
    TAlignViewsModel model(&params);
    TAlignViewsTemplate1::TPage2 params2;
    // Differs from the gap of 10 on the first page, so the edit field shows which page it was
    // filled from.
    params2.ViewsOffset = 4;
    TAlignViewsModel model2(&params2);
    TRecordingSource source;
    TFrmDrawingDesigner form(source.Source());
    form.AddModel(model);
    form.ShowModel(0);

    // An exact list: a sample asked for twice or in another order fails too. The order is not that
    // of the tree, where the title block comes only after the three hole and section tables.
    EXPECT_EQ(source.Asked, (QStringList{"resTShtampDrawer", "resTContourDrawers", "resTPanelBentViewDrawer",
                                         "resTTableFGRDrawer", "resTTableHolesCoordDrawer", "resTCutsViewDrawer",
                                         "resTTableButtsListDrawer", "resTTablePlasticsListDrawer",
                                         "resTSpecificSheetDrawer"}));
    std::vector<TCustomAlignObject *> leaves;
    form.ActiveModel()->GetAllItems(leaves);
    ASSERT_EQ(leaves.size(), 9u);
    // The static_cast is unchecked and relies on GetAllItems returning elements and no groups.
    for (TCustomAlignObject *c : leaves)
        EXPECT_TRUE(c->Show()) << DesignerSampleName(static_cast<TAlignObject *>(c)->ObjectType()).toStdString();
    EXPECT_DOUBLE_EQ(form.DesignMstb(), 1);
    EXPECT_TRUE(FBoxes.Texts.isEmpty());

    // Fourteen rows: the root, four groups below it and the nine elements. The root is a row of
    // its own at level 0.
    EXPECT_EQ(TreeCaptions(*form.TreeViewModel),
              (QStringList{"Группа", "  Группа", "    Группа", "      Таблица фрагментов отверстий",
                           "      Таблица координат отверстий", "      Сечения пазов", "    Мебельный штамп",
                           "  Группа", "    Чертеж панели", "    Группа", "      Вид с торца для гнутой панели",
                           "      Таблица облицовки кромки", "      Таблица облицовки пластиком",
                           "      Таблица операций"}));
    EXPECT_EQ(form.LastItem(), form.ActiveModel());
    EXPECT_EQ(form.TreeViewModel->currentItem(), form.TreeViewModel->topLevelItem(0));

    // The preview holds the samples besides the frames, and a picture.
    TOblOkn sheet(QStringLiteral("Проверка"), 1);
    form.DrawPreviewSheet(sheet);
    // Each comparison adds 0 or 1, so this counts the entities that are not frames.
    int samples = 0;
    for (int i = 0; i < sheet.TekBufer()->Count(); ++i)
        samples += !IsFrame(sheet.TekBufer()->Items(i));
    // The bound lies far above the nine elements, so a single entity for each of them would not be
    // enough.
    EXPECT_GT(samples, 50);
    form.RedrawPreview();
    EXPECT_FALSE(form.FPaintBoxWMF->PictureSize().isEmpty());

    // One page: no tab strip; a second page brings it with its own gap.
    EXPECT_FALSE(form.TabPages->isVisibleTo(&form));
    // The second model arrives after ShowModel, so the tab strip has to appear on an open page.
    // isVisibleTo judges it relative to the form and does not need the form on the screen.
    form.AddModel(model2);
    EXPECT_TRUE(form.TabPages->isVisibleTo(&form));
    EXPECT_EQ(form.TabPages->tabText(1), QStringLiteral("Лист 2"));
    form.TabPages->setCurrentIndex(1);
    EXPECT_EQ(form.ActivePage(), 1);
    EXPECT_EQ(form.EditOffset->text(), QStringLiteral("4"));
}

TEST_F(DrawingDesignerTest, OnlyTheElementsOfTheLayoutAskForSamples)
{
    // The second page without its hole-coordinates table.
    TAlignViewsTemplate1::TPage2 params;
    // The layout is cut before the model is built on it. The table sits inside a group, so only
    // the top-level items that are lists are searched.
    for (auto &item : params.Items)
        if (item->List()) {
            TAlignObjectListParams &tables = item->AsList();
            tables.Remove(tables.FindItem(O::oTTableHolesCoordDrawer));
        }
    // Checks the setup itself; otherwise a wrong list of names below could come from a failed
    // removal as well as from the form.
    ASSERT_EQ(params.FindItem(O::oTTableHolesCoordDrawer), nullptr);
    TAlignViewsModel model(&params);
    TRecordingSource source;
    TFrmDrawingDesigner form(source.Source());
    form.AddModel(model);
    form.ShowModel(0);
    // Seven names: the nine of the first page without the removed table and without the contour,
    // which this page does not ask for either.
    EXPECT_EQ(source.Asked, (QStringList{"resTShtampDrawer", "resTPanelBentViewDrawer", "resTTableFGRDrawer",
                                         "resTCutsViewDrawer", "resTTableButtsListDrawer",
                                         "resTTablePlasticsListDrawer", "resTSpecificSheetDrawer"}));
    EXPECT_FALSE(TreeCaptions(*form.TreeViewModel).join('\n').contains(QStringLiteral("координат")));
}

TEST_F(DrawingDesignerTest, MissingResourceLibraryIsToldOnceAndLeavesOnlyFrames)
{
    // The test program has no resources beside it.
    TAlignViewsTemplate1::TPage1 params;
    TAlignViewsModel model(&params);
    // Number of messages after the first opening: 1 if this test is the first in the process to
    // miss the library, 0 if another test was told before.
    int firstOpening = 0;
    for (int opening = 0; opening < 2; ++opening) {
        // Built without a source, so the form looks for the samples by its own means.
        TFrmDrawingDesigner form;
        form.AddModel(model);
        form.ShowModel(0);
        if (opening == 0)
            firstOpening = int(FBoxes.Texts.size());

        std::vector<TCustomAlignObject *> leaves;
        form.ActiveModel()->GetAllItems(leaves);
        for (TCustomAlignObject *c : leaves)
            EXPECT_FALSE(c->Show());
        // With no element to show, the groups that hold them drop out of the tree too and only the
        // root is left.
        EXPECT_EQ(TreeCaptions(*form.TreeViewModel), QStringList{"Группа"});
        TOblOkn sheet(QStringLiteral("Проверка"), 1);
        form.DrawPreviewSheet(sheet);
        // Without this check an empty sheet would pass the loop below unnoticed.
        ASSERT_GT(sheet.TekBufer()->Count(), 0);
        for (int i = 0; i < sheet.TekBufer()->Count(); ++i)
            EXPECT_TRUE(IsFrame(sheet.TekBufer()->Items(i)));
    }
    // Told at the first call of the run, whichever test made it.
    EXPECT_LE(firstOpening, 1);
    // The second opening must add nothing: 1 stays 1, and 0 stays 0.
    EXPECT_EQ(FBoxes.Texts.size(), firstOpening);
    for (const QString &t : FBoxes.Texts)
        EXPECT_EQ(t, QStringLiteral("Библиотека VortaResource.dll не найдена"));
}

TEST_F(DrawingDesignerTest, DraftingStateAndElementScalesAreGivenBackAtClosing)
{
    TDraftState &st = DraftState();
    // The scale, the base point and the view are set to values unlike those of the preview, whose
    // scale is 1, so whatever the form fails to give back shows up after closing.
    TDraftValueScope<double> scale(st.mstb, 0.5);
    TDraftValueScope<Pnt> base(st.KomPoints[3], Pnt{7, 8});
    TOblOkn editor(QStringLiteral("Чертеж"), 0.5);
    TParCanvas canvas;
    editor.AdrParamCanvas = &canvas;
    {
        TDraftValueScope<bool> off(st.DrawOff, true);
        // Makes the editor the current window; the form has to leave CurrentOblOkn pointing at it
        // again.
        editor.Activate();
    }
    // The editor's window looks at a zoomed part of its sheet.
    TDraftValueScope<double> x(st.Xokno, -7), y(st.Yokno, -3), k(st.KFokno, 2.5);
    canvas.SaveParamCanvas();
    // Read back from the canvas after saving instead of written as numbers, so the final check
    // compares with what the canvas really held.
    const std::array<double, 3> keptView{canvas.XoknoF, canvas.YoknoF, canvas.KFoknoF};
    TAlignViewsTemplate1::TPage1 params;
    TAlignViewsModel model(&params);
    TAlignObjectParams *cuts = params.FindItem(O::oTCutsViewDrawer);
    // The starting value for the trace of this scale: 1 before opening, 0 while the form is open,
    // 1 again after closing.
    ASSERT_DOUBLE_EQ(cuts->MstbItem, 1);
    {
        // The inner block ends the life of the form, so the checks after it see what closing left
        // behind.
        TRecordingSource source;
        TFrmDrawingDesigner form(source.Source());
        form.AddModel(model);
        form.ShowModel(0);
        // The samples are placed at the sheet's scale, which is theirs.
        EXPECT_DOUBLE_EQ(cuts->MstbItem, 0);
        EXPECT_DOUBLE_EQ(form.DesignMstb(), 1);
        // Draws once before closing, so that the state is checked after real use and not only
        // after opening.
        form.RedrawPreview();
    }
    EXPECT_DOUBLE_EQ(st.mstb, 0.5);
    EXPECT_EQ(st.CurrentOblOkn, &editor);
    EXPECT_EQ(st.KomPoints[3], (Pnt{7, 8}));
    EXPECT_DOUBLE_EQ(cuts->MstbItem, 1);
    EXPECT_EQ((std::array<double, 3>{st.Xokno, st.Yokno, st.KFokno}), (std::array<double, 3>{-7, -3, 2.5}));
    EXPECT_EQ((std::array<double, 3>{canvas.XoknoF, canvas.YoknoF, canvas.KFoknoF}), keptView);
    // The editor is a local object about to be destroyed, and the shared drafting state must not
    // keep its address.
    st.CurrentOblOkn = nullptr;
}

TEST_F(DrawingDesignerTest, DockingAlignmentAndGapAreApplied)
{
    TAlignViewsTemplate1::TPage1 params;
    TAlignViewsModel model(&params);
    TRecordingSource source;
    TFrmDrawingDesigner form(source.Source());
    form.AddModel(model);
    form.ShowModel(0);

    // The root takes nothing.
    for (QToolButton *b : {form.BtnAlignTop, form.BtnAlignmentCenter})
        EXPECT_FALSE(b->isEnabled());
    EXPECT_FALSE(form.BtnUp->isEnabled());

    TAlignObject *stamp = form.ActiveModel()->FindItem(O::oTShtampDrawer);
    form.SelectItem(stamp);
    EXPECT_TRUE(form.BtnAlignBottom->isChecked());   // docked at the bottom, right-justified
    EXPECT_TRUE(form.BtnAlignmentRight->isChecked());
    // The alignment runs along the docking edge: docked at the bottom the stamp can go left or
    // right but not to the top. Docked at the left it is the other way round, as checked further
    // down.
    EXPECT_TRUE(form.BtnAlignmentLeft->isEnabled());
    EXPECT_FALSE(form.BtnAlignmentTop->isEnabled());
    EXPECT_TRUE(form.ComboPage->isEnabled());

    struct TCase
    {
        QToolButton *Dock, *Side;
        TAlign Align;
        TAlignment Horiz;
        TVerticalAlignment Vert;
    };
    using H = TAlignment;
    using V = TVerticalAlignment;
    // One side button sets both fields, in fixed pairs: left with top, right with bottom, centre
    // with centre. So top docking with the left button also gives taAlignTop, although only the
    // horizontal half matters to the user there.
    const TCase cases[] = {
        {form.BtnAlignTop, form.BtnAlignmentLeft, TAlign::alTop, H::taLeftJustify, V::taAlignTop},
        {form.BtnAlignBottom, form.BtnAlignmentRight, TAlign::alBottom, H::taRightJustify, V::taAlignBottom},
        {form.BtnAlignLeft, form.BtnAlignmentTop, TAlign::alLeft, H::taLeftJustify, V::taAlignTop},
        {form.BtnAlignRight, form.BtnAlignmentBottom, TAlign::alRight, H::taRightJustify, V::taAlignBottom},
        {form.BtnAlignTop, form.BtnAlignmentCenter, TAlign::alTop, H::taCenter, V::taVerticalCenter},
        {form.BtnAlignClient, form.BtnAlignmentCenter, TAlign::alClient, H::taCenter, V::taVerticalCenter},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Dock->text().toStdString() + " / " + c.Side->text().toStdString());
        // setChecked does not emit clicked, so the loop has to call ApplyParams itself.
        c.Dock->setChecked(true);
        c.Side->setChecked(true);
        form.ApplyParams();
        // Looked up anew in each pass instead of using the stamp pointer from above, so the check
        // does not depend on that object surviving ApplyParams.
        const TAlignObjectParams &p = form.ActiveModel()->FindItem(O::oTShtampDrawer)->Params();
        EXPECT_EQ(p.Align(), c.Align);
        EXPECT_EQ(p.HorizAlign, c.Horiz);
        EXPECT_EQ(p.VertAlign, c.Vert);
        EXPECT_TRUE(c.Dock->isChecked());
    }
    // A click applies at once; a group has no page.
    form.BtnAlignLeft->click();
    EXPECT_EQ(params.FindItem(O::oTShtampDrawer)->Align(), TAlign::alLeft);
    EXPECT_TRUE(form.BtnAlignmentTop->isEnabled());
    form.SelectItem(form.ActiveModel()->GetItem(0));
    EXPECT_FALSE(form.ComboPage->isEnabled());

    // The gap: Enter applies it and does not close the window.
    const struct
    {
        // An empty or unreadable text gives the default of 10, not 0 and not the gap before it:
        // the empty text follows 2.5 and still yields 10.
        const char *Text;
        double Gap;
    } gaps[] = {{"15", 15}, {"2,5", 2.5}, {"2.5", 2.5}, {"", 10}, {"abc", 10}};
    for (const auto &g : gaps) {
        form.EditOffset->setText(QString::fromUtf8(g.Text));
        QTest::keyClick(form.EditOffset, Qt::Key_Return);
        EXPECT_DOUBLE_EQ(params.ViewsOffset, g.Gap) << g.Text;
    }
    // QDialog reports 1 when accepted; 0 also stands for a dialog not finished yet, so this rules
    // out that Enter accepted the window.
    EXPECT_EQ(form.result(), 0);

    // Typed: digits and one decimal mark, a point or a comma.
    form.EditOffset->clear();
    // The comma becomes the system's decimal mark, the point after the 2 is refused as a second
    // mark, and the x and the minus are dropped, which leaves 1, the mark and 23.
    QTest::keyClicks(form.EditOffset, QStringLiteral("1,2.3x-"));
    EXPECT_EQ(form.EditOffset->text(), QStringLiteral("1") + FormatSettings.DecimalSeparator + QStringLiteral("23"));
}

TEST_F(DrawingDesignerTest, DraggingIsRefusedIntoItselfAndItsOwner)
{
    TAlignViewsTemplate1::TPage1 params;
    TAlignViewsModel model(&params);
    TRecordingSource source;
    TFrmDrawingDesigner form(source.Source());
    form.AddModel(model);
    form.ShowModel(0);

    TAlignViewsModel *root = form.ActiveModel();
    TCustomAlignObject *right = root->GetItem(0);             // tables and title block
    TCustomAlignObject *tables = right->AsList().GetItem(0);  // hole tables, sections
    TCustomAlignObject *views = root->GetItem(1);
    TCustomAlignObject *contour = root->FindItem(O::oTContourDrawers);
    TCustomAlignObject *stamp = root->FindItem(O::oTShtampDrawer);
    // A drop needs a group as its target, and one that is neither the source, nor inside it, nor
    // its present owner. The root itself cannot be moved.
    const struct
    {
        const char *Name;
        TCustomAlignObject *Src, *Dest;
        bool Allowed;
    } cases[] = {
        {"group into its sub-group", right, tables, false},
        {"group into itself", right, right, false},
        {"the root", root, views, false},
        {"into its own group", tables, right, false},
        {"onto an element", contour, stamp, false},
        {"element into another group", contour, tables, true},
        {"group into another group", tables, views, true},
        {"element to the root", stamp, root, true},
    };
    for (const auto &c : cases)
        EXPECT_EQ(form.CanDrop(c.Src, c.Dest), c.Allowed) << c.Name;

    // Dropping a group into its own sub-group would cut the branch off the root, so DropItem has
    // to refuse it by itself and leave the stored layout byte for byte the same.
    const QByteArray before = Stored(params);
    form.DropItem(right, tables);
    EXPECT_EQ(Stored(params), before);

    // The dropped element goes to the end of the group: three tables before, so the contour
    // becomes item 3 of 4.
    form.DropItem(contour, tables);
    const TAlignObjectListParams &tablesParams = params.Items[0]->AsList().Items[0]->AsList();
    ASSERT_EQ(tablesParams.Count(), 4);
    // Comparing addresses shows that the contour found from the top of the layout is the one in
    // the new group and not one left in the old group.
    EXPECT_EQ(&tablesParams.Item(3)->AsObject(), params.FindItem(O::oTContourDrawers));
    EXPECT_EQ(form.LastItem()->Params(), params.FindItem(O::oTContourDrawers));
    // Skips the root and the right-hand group and takes five rows: the group of tables and its
    // four elements.
    EXPECT_EQ(TreeCaptions(*form.TreeViewModel).mid(2, 5),
              (QStringList{"    Группа", "      Таблица фрагментов отверстий", "      Таблица координат отверстий",
                           "      Сечения пазов", "      Чертеж панели"}));
}

TEST_F(DrawingDesignerTest, GroupsAreDeletedOnlyEmpty)
{
    // A layout built by hand, with one group that holds an element and one that is empty, since
    // the two must be treated differently.
    TAlignViewsModelParams params;
    TAlignObjectListParams *full = params.AddGroup();
    full->AddObject(O::oTShtampDrawer);
    TAlignObjectListParams *empty = params.AddGroup();
    TAlignViewsModel model(&params);
    TRecordingSource source;
    TFrmDrawingDesigner form(source.Source());
    form.AddModel(model);
    form.ShowModel(0);

    form.SelectItem(form.ActiveModel()->GetItem(0));
    form.BtnDelGroup->click();
    EXPECT_EQ(FBoxes.Texts, QStringList{"Нельзя удалить группу с элементами"});
    EXPECT_EQ(params.Count(), 2);

    form.SelectItem(form.ActiveModel()->GetItem(1));
    // Makes sure the empty group is the selected one, because DeleteGroup works on the selection.
    // The pointer is not used after the deletion.
    ASSERT_EQ(form.LastItem()->Params(), empty);
    form.DeleteGroup();
    EXPECT_EQ(params.Count(), 1);
    EXPECT_EQ(params.Item(0), full);
    EXPECT_EQ(form.LastItem(), form.ActiveModel());
    // Still the one message from the refused attempt, so deleting an empty group tells the user
    // nothing.
    EXPECT_EQ(FBoxes.Texts.size(), 1);

    // Adding a group does nothing.
    form.AddGroup();
    EXPECT_EQ(params.Count(), 1);
}

TEST_F(DrawingDesignerTest, ReorderingAndResetToTheDefaults)
{
    TAlignViewsTemplate1::TPage1 params;
    TAlignViewsModel model(&params);
    // Taken before the form opens, with the elements' own scales. The copy named shown is taken
    // while it is open, when those scales are set to 0, so each copy serves for one of the two
    // checks at the end.
    const QByteArray defaults = Stored(params);
    TRecordingSource source;
    {
        TFrmDrawingDesigner form(source.Source());
        form.AddModel(model);
        form.ShowModel(0);
        const QByteArray shown = Stored(params);

        form.SelectItem(form.ActiveModel()->FindItem(O::oTTableFGRDrawer));
        EXPECT_FALSE(form.BtnUp->isEnabled());
        EXPECT_TRUE(form.BtnDown->isEnabled());
        form.BtnDown->click();
        // Refers into the layout and is read only up to the last move, before ResetPage replaces
        // the elements.
        const TAlignObjectListParams &tables = params.Items[0]->AsList().Items[0]->AsList();
        EXPECT_EQ(tables.Item(0)->AsObject().ObjectType, O::oTTableHolesCoordDrawer);
        EXPECT_EQ(tables.Item(1)->AsObject().ObjectType, O::oTTableFGRDrawer);
        QTreeWidgetItem *current = form.TreeViewModel->currentItem();
        ASSERT_NE(current, nullptr);
        EXPECT_EQ(current->text(0), QStringLiteral("Таблица фрагментов отверстий"));
        EXPECT_EQ(current->parent()->indexOfChild(current), 1);
        EXPECT_TRUE(form.BtnUp->isEnabled());
        // The table goes from place 0 to 1 by the click and to 2 here, the last of three, so Down
        // is switched off. Two moves up bring it back to 0.
        form.MoveDown();
        EXPECT_FALSE(form.BtnDown->isEnabled());
        form.MoveUp();
        form.MoveUp();
        EXPECT_EQ(tables.Item(0)->AsObject().ObjectType, O::oTTableFGRDrawer);

        // Changes the docking of an element and the gap of the page, so the reset has both kinds
        // of value to undo.
        form.BtnAlignLeft->click();
        form.EditOffset->setText(QStringLiteral("25"));
        form.ApplyParams();
        ASSERT_NE(Stored(params), shown);

        // Cleared so that the nine names counted below come from the reset alone.
        source.Asked.clear();
        form.ResetPage();
        // Compared with the state shown at opening and not with the defaults, because the form is
        // still open and holds the element scales back.
        EXPECT_EQ(Stored(params), shown);
        EXPECT_DOUBLE_EQ(params.ViewsOffset, 10);
        EXPECT_EQ(form.EditOffset->text(), QStringLiteral("10"));
        EXPECT_EQ(form.LastItem(), form.ActiveModel());
        EXPECT_EQ(source.Asked.size(), 9);
        std::vector<TCustomAlignObject *> leaves;
        form.ActiveModel()->GetAllItems(leaves);
        for (TCustomAlignObject *c : leaves)
            EXPECT_TRUE(c->Show());
    }
    // With the scales of the new elements given back.
    EXPECT_EQ(Stored(params), defaults);
}

TEST_F(DrawingDesignerTest, ShowEditorAnswersEnterAndEscape)
{
    for (const auto &[key, accepted] : {std::pair{Qt::Key_Return, true}, std::pair{Qt::Key_Escape, false}}) {
        TAlignViewsTemplate1::TPage2 params;
        TAlignViewsModel model(&params);
        QString caption;
        // Queued before ShowEditor blocks, so it runs inside the event loop of the dialog. The key
        // is copied by name because C++17 does not let a lambda capture a structured binding
        // directly.
        QTimer::singleShot(0, [&, key = key] {
            QWidget *w = QApplication::activeModalWidget();
            ASSERT_NE(w, nullptr);
            // Copied out here, while the window is still open, and checked once ShowEditor has
            // returned.
            caption = w->windowTitle();
            QTest::keyClick(w, key);
        });
        EXPECT_EQ(TFrmDrawingDesigner::ShowEditor(model), accepted);
        EXPECT_EQ(caption, QStringLiteral("Расположение элементов на чертеже"));
    }
}
