// The cutting-door page as its user works it without dragging materials:
// fields given the chosen material from the view's menu and with Enter on
// the material grid, the design saved and read back; Cancel asking before it
// throws drawn cuts away; cuts dragged between the layers of the tree; every
// tool reachable on the bars at the window's first size; the default texture
// orientation kept as one value.
#include "app/CuttingContourEditor.h"
#include "editing/DynTBXParameters.h"
#include "app/FormTalvenors.h"
#include "app/FrameDoorParams.h"
#include "app/FrameDoorParamsCutting.h"
#include "core/AppEnvironment.h"
#include "core/XBSFormat.h"
#include "doors/DoorsLibrary.h"
#include "editing/ActionOptions.h"
#include "editing/Control3D.h"
#include "furniture/FurnBlocks.h"
#include "kernel3d/Designer3D.h"
#include "kernel3d/Viewport3D.h"

#include "AppTestSupport.h"
#include "FrameTestSupport.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QDropEvent>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QScopeGuard>
#include <QStyleHints>
#include <QSpinBox>
#include <QTableWidget>
#include <QTest>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>

#include <gtest/gtest.h>

namespace {

void Settle()
{
    for (int i = 0; i < 3; ++i)
        QApplication::processEvents();
}

// The view's point of (X, Y) of a door in millimetres.
QPoint ViewPoint(TFrmDoorParamsCutting *F, int Door, double X, double Y)
{
    const double w = F->FAdapter->Params()->Doors()->Width();
    const T2DPoint s = F->Control()->DS()->ActiveViewport()->ModelToScreen(
        F->Block(Door)->ObjectToGlobal(TVector3d(w * Door + X, Y, 0)));
    return QPoint(int(std::lround(s.x)), int(std::lround(s.y)));
}

TDoorsFrameAdapterCutting *CuttingAdapter(TFrmTalvenors &W)
{
    return dynamic_cast<TDoorsFrameAdapterCutting *>(W.FrameDoorsParams()->ActiveAdapter());
}

// The toolbar shows every item of its own: the "»" button of the items
// that did not fit is hidden.
bool AllItemsShown(QToolBar *Bar)
{
    for (QToolButton *b : Bar->findChildren<QToolButton *>(QStringLiteral("qt_toolbar_ext_button")))
        if (b->isVisible())
            return false;
    return true;
}

// The main window with a new cutting design open in it, the dialogs and
// the material choosers scripted.
struct TNewCuttingDesign
{
    TNewCuttingDesign()
    {
        w.resize(1400, 900);
        w.show();
        w.TabControlDoorType->setCurrentIndex(2);
        w.aAddNew->trigger();
    }

    bool Registered = (RegisterFrameTestClasses(), true);
    TTempSettings settings;
    TScriptedDialogs boxes;
    TScriptedFileDialogs files;
    TFakeMaterialChoosers choosers;
    TFrmTalvenors w{QStringList()};
};

// The cutting page, editable, on a door of 500 × 1000 with three cuts on the
// shared layout: x = 0.25 and y = 0.5 on layer 0, x = 0.75 on layer 1.
struct TPageWithCuts
{
    TPageWithCuts()
    {
        frame.resize(1200, 800);
        frame.InitDoors();
        for (const auto &a : frame.Adapters())
            if (auto *c = dynamic_cast<TDoorsFrameAdapterCutting *>(a.get()))
                adapter = c;
        design.Doors()->SetSize(1);
        design.Doors()->SetWidth(500);
        design.Doors()->SetHeight(1000);
        for (auto [x1, y1, x2, y2, layer] : {std::tuple(0.25, 0.0, 0.25, 1.0, 0), std::tuple(0.0, 0.5, 1.0, 0.5, 0),
                                             std::tuple(0.75, 0.0, 0.75, 1.0, 1)}) {
            auto cut = std::make_unique<TDoorParamsCuttingDoorCut>();
            cut->X1 = x1;
            cut->Y1 = y1;
            cut->X2 = x2;
            cut->Y2 = y2;
            cut->LayerInd = layer;
            design.Doors()->DoorAll()->Cuts().push_back(std::move(cut));
        }
        if (adapter)
            frame.LoadDoorParams(&design, false);
        frame.show();
        Settle();
    }

    bool Registered = (RegisterFrameTestClasses(), true);
    TRecordingDialogs dialogs;
    TFrmDoorParams frame;
    TDoorsFrameAdapterCutting *adapter = nullptr;
    TDoorParamsCutting design;
};

QTreeWidgetItem *NodeOfCut(QTreeWidget *Tree, const TDoorParamsCuttingDoorCut *Cut)
{
    for (int i = 0; i < Tree->topLevelItemCount(); ++i)
        for (int k = 0; k < Tree->topLevelItem(i)->childCount(); ++k) {
            QTreeWidgetItem *n = Tree->topLevelItem(i)->child(k);
            auto *line = static_cast<T2DElement *>(n->data(0, Qt::UserRole).value<void *>());
            if (line && GetElemDoorCut(line) == Cut)
                return n;
        }
    return nullptr;
}

} // namespace

// A door of three fields (two cuts) and two materials, every field given
// its material by the view's menu or by Enter on the grid: the design
// applies, saves and reads back from the library file.
TEST(CuttingWorkflow, FieldsTakeTheChosenMaterialByMenuAndEnterAndTheDesignSaves)
{
    TNewCuttingDesign d;
    TTempSettings &settings = d.settings;
    TScriptedDialogs &boxes = d.boxes;
    TScriptedFileDialogs &files = d.files;
    TFakeMaterialChoosers &choosers = d.choosers;
    TFrmTalvenors &w = d.w;
    ASSERT_TRUE(w.Editing());
    TDoorsFrameAdapterCutting *adapter = CuttingAdapter(w);
    ASSERT_NE(adapter, nullptr);
    TFrmDoorParamsCutting *f = adapter->Frame();
    f->ComboBoxKolDoors->setCurrentIndex(0);
    f->ComboBoxKolDoorsChange();
    f->EditDoorWidth->setValue(500);
    f->EditDoorHeight->setValue(900);
    Settle();
    for (const char *name : {"Стекло\rS-1", "Зеркало\rZ-2"}) {
        choosers.Sheet = std::make_shared<TTempFurnMaterial>(QString::fromUtf8(name), 4, -1);
        f->nMaterialAddClick();
    }
    f->EditorAction()->AddCut(T2DPoint{0, 300}, T2DPoint{500, 300});
    f->EditorAction()->AddCut(T2DPoint{0, 600}, T2DPoint{500, 600});
    f->EditorAction()->ContourChangedEx();
    Settle();
    f->DoorButtons()[0]->click();
    Settle();
    ASSERT_EQ(f->FieldCount(0), 3);

    // Nothing is given while no field is chosen.
    f->SGMaterials->setCurrentCell(0, 0);
    f->SGMaterials->setFocus();
    QTest::keyClick(f->SGMaterials, Qt::Key_Return);
    Settle();
    ASSERT_TRUE(w.Editing());

    // The lower field: a right click chooses it and its menu gives it the
    // current material.
    const QPoint lower = ViewPoint(f, 0, 250, 150), middle = ViewPoint(f, 0, 250, 450),
                 upper = ViewPoint(f, 0, 250, 750);
    QTest::mouseClick(f->Control(), Qt::RightButton, Qt::NoModifier, lower);
    Settle();
    EXPECT_TRUE(f->SelectedField() == f->FieldAt(lower));
    ASSERT_TRUE(f->PopupMenuView->isVisible());
    EXPECT_TRUE(f->nFieldMaterial->isEnabled());
    EXPECT_TRUE(f->nFieldMaterial->text().contains(QStringLiteral("Стекло"))) << f->nFieldMaterial->text().toStdString();
    f->nFieldMaterial->trigger();
    f->PopupMenuView->hide();
    Settle();
    EXPECT_EQ(f->FieldColour(0, f->FieldAt(lower).Field), f->GetMaterialColor(0));

    // The middle field: a click chooses it, Enter on the grid gives it the
    // second material (and does not apply the design).
    QTest::mouseClick(f->Control(), Qt::LeftButton, Qt::NoModifier, middle);
    Settle();
    EXPECT_TRUE(f->SelectedField() == f->FieldAt(middle));
    EXPECT_TRUE(f->HighlightedField() == f->FieldAt(middle));
    f->SGMaterials->setCurrentCell(1, 0);
    f->SGMaterials->setFocus();
    QTest::keyClick(f->SGMaterials, Qt::Key_Return);
    Settle();
    ASSERT_TRUE(w.Editing());
    EXPECT_EQ(f->FieldColour(0, f->FieldAt(middle).Field), f->GetMaterialColor(1));
    // The choice stays through the rebuild.
    EXPECT_TRUE(f->SelectedField() == f->FieldAt(middle));

    // The upper field by the menu again, with the first material.
    QStringList errors;
    EXPECT_FALSE(w.FrameDoorsParams()->ApplyDoorParams(&errors));
    EXPECT_TRUE(errors.contains(QStringLiteral("Не для всех вставок назначен материал")));
    f->SGMaterials->setCurrentCell(0, 0);
    QTest::mouseClick(f->Control(), Qt::RightButton, Qt::NoModifier, upper);
    Settle();
    ASSERT_TRUE(f->PopupMenuView->isVisible());
    f->nFieldMaterial->trigger();
    f->PopupMenuView->hide();
    Settle();

    w.EditDoorName->setText(QStringLiteral("Три поля"));
    w.aEditSave->trigger();
    ASSERT_FALSE(w.Editing()) << boxes.Texts(mtError).join('\n').toStdString();
    const QString lib = settings.Dir(QStringLiteral("fields.qdl"));
    files.Queue = {lib};
    w.aSaveLib->trigger();
    if (qEnvironmentVariableIsSet("TV_CUTTING_LIB_COPY"))
        QFile::copy(lib, qEnvironmentVariable("TV_CUTTING_LIB_COPY"));

    TDoorsLibrary back;
    ASSERT_TRUE(back.LoadFromFile(lib));
    ASSERT_EQ(back.Count(), 1);
    const auto *read = dynamic_cast<const TDoorParamsCutting *>(back.Items(0));
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->Name(), QStringLiteral("Три поля"));
    ASSERT_EQ(read->Materials()->Count(), 2);
    EXPECT_EQ(read->Doors()->DoorAll()->Cuts().size(), 2u);
    const TDoorParamsCuttingDoor *door = read->Doors()->GetDoor(0);
    EXPECT_EQ(door->Material(25, 10), 0);
    EXPECT_EQ(door->Material(25, 50), 1);
    EXPECT_EQ(door->Material(25, 90), 0);

    // Read back, the design edits and applies as it was left.
    TFrmTalvenors again({lib});
    again.resize(1400, 900);
    again.show();
    again.TabControlDoorType->setCurrentIndex(2);
    again.aEdit->trigger();
    ASSERT_TRUE(again.Editing());
    Settle();
    errors.clear();
    EXPECT_TRUE(again.FrameDoorsParams()->ApplyDoorParams(&errors)) << errors.join('\n').toStdString();
    again.aEditCancel->trigger();
    EXPECT_FALSE(again.Editing());
}

// Enter on the material list is the list's key: with only its empty row, or
// with no field chosen, it gives nothing and neither applies nor reports.
TEST(CuttingWorkflow, EnterOnTheMaterialListNeverApplies)
{
    TNewCuttingDesign d;
    TScriptedDialogs &boxes = d.boxes;
    TFakeMaterialChoosers &choosers = d.choosers;
    TFrmTalvenors &w = d.w;
    ASSERT_TRUE(w.Editing());
    TFrmDoorParamsCutting *f = CuttingAdapter(w)->Frame();
    Settle();
    for (bool withMaterial : {false, true}) {
        SCOPED_TRACE(withMaterial ? "a material, no field chosen" : "only the empty row");
        if (withMaterial) {
            choosers.Sheet = std::make_shared<TTempFurnMaterial>(QStringLiteral("Стекло\rS-1"), 4, -1);
            f->nMaterialAddClick();
        }
        ASSERT_EQ(f->FAdapter->Params()->Materials()->Count(), withMaterial ? 1 : 0);
        f->SGMaterials->setCurrentCell(0, 1);
        f->SGMaterials->setFocus();
        QTest::keyClick(f->SGMaterials, Qt::Key_Return);
        Settle();
        EXPECT_TRUE(w.Editing());
        EXPECT_TRUE(boxes.Boxes.empty()) << boxes.Texts(mtError).join('\n').toStdString();
        EXPECT_FALSE(f->SelectedField().Valid());
    }
}

// Cancel (or Escape) on a design with a drawn cut asks first: Yes saves it,
// No drops it, Cancel goes on editing; without changes it cancels at once.
TEST(CuttingWorkflow, CancelAsksBeforeItThrowsDrawnCutsAway)
{
    RegisterFrameTestClasses();
    TTempSettings settings;
    const QString file = settings.Dir(QStringLiteral("cancel.qdl"));
    {
        TDoorsLibrary lib;
        TDoorParamsCutting *d = lib.NewDoorCutting();
        d->SetName(QStringLiteral("Витраж"));
        d->Doors()->SetSize(1);
        d->Materials()->AddMaterial(std::make_shared<TTempFurnMaterial>(QStringLiteral("Стекло"), 4, -1).get());
        for (int c = 0; c < TDoorParamsCuttingDoor::GridColumns; ++c)
            for (int r = 0; r < TDoorParamsCuttingDoor::GridRows; ++r)
                d->Doors()->GetDoor(0)->SetMaterial(c, r, 0);
        lib.SaveToFile(file);
    }
    struct TCase
    {
        const char *Name;
        bool Draw;        // a cut is drawn before the cancel
        bool Escape;      // Escape instead of the button
        int Answer;       // the answer to the question, if one comes
        bool Asked;
        bool StillEditing;
        size_t CutsKept;  // cuts of the library's design afterwards
    };
    const TCase cases[] = {
        {"nothing changed", false, false, mrCancel, false, false, 0},
        {"no", true, false, mrNo, true, false, 0},
        {"cancel", true, false, mrCancel, true, true, 0},
        {"escape, cancel", true, true, mrCancel, true, true, 0},
        {"yes", true, false, mrYes, true, false, 1},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        TScriptedDialogs boxes;
        TFrmTalvenors w({file});
        w.resize(1400, 900);
        w.show();
        w.TabControlDoorType->setCurrentIndex(2);
        w.aEdit->trigger();
        ASSERT_TRUE(w.Editing());
        TFrmDoorParamsCutting *f = CuttingAdapter(w)->Frame();
        Settle();
        if (c.Draw) {
            f->EditorAction()->AddCut(T2DPoint{0, 500}, T2DPoint{1000, 500});
            f->EditorAction()->ContourChangedEx();
            Settle();
        }
        boxes.Answers.push_back(c.Answer);
        if (c.Escape)
            QTest::keyClick(&w, Qt::Key_Escape);
        else
            w.aEditCancel->trigger();
        Settle();
        const QStringList asked = boxes.Texts(mtConfirmation);
        EXPECT_EQ(asked.contains(QStringLiteral("Сохранить изменения?")), c.Asked) << asked.join('\n').toStdString();
        EXPECT_EQ(w.Editing(), c.StillEditing) << boxes.Texts(mtError).join('\n').toStdString();
        const auto *stored = dynamic_cast<const TDoorParamsCutting *>(w.DoorLibrary()->Items(0));
        ASSERT_NE(stored, nullptr);
        EXPECT_EQ(stored->Doors()->DoorAll()->Cuts().size(), c.CutsKept);
        if (w.Editing()) {
            // Still editing: the drawn cut is there.
            EXPECT_EQ(CuttingAdapter(w)->Params()->Doors()->DoorAll()->Cuts().size(), 1u);
            boxes.Answers.push_back(mrNo);
            w.aEditCancel->trigger();
            EXPECT_FALSE(w.Editing());
        }
    }
}

// Dragging a cut's node onto another layer moves that cut, whichever node
// the tree has selected; its own layer does not take it.
TEST(CuttingWorkflow, ACutDraggedInTheTreeMovesThatCut)
{
    TPageWithCuts page;
    TDoorsFrameAdapterCutting *adapter = page.adapter;
    ASSERT_NE(adapter, nullptr);
    TFrmDoorParamsCutting *f = adapter->Frame();
    const auto &cuts = adapter->Params()->Doors()->DoorAll()->Cuts();
    QTreeWidget *tree = f->tvLayers;
    const auto nodeOf = [&](const TDoorParamsCuttingDoorCut *Cut) { return NodeOfCut(tree, Cut); };
    // The first cut is selected (in the tree and the editor).
    tree->setCurrentItem(nodeOf(cuts[0].get()));
    Settle();
    ASSERT_EQ(tree->topLevelItemCount(), 4);   // new, layer 1, layer 2, new
    QTreeWidgetItem *layer1 = tree->topLevelItem(1), *layer2 = tree->topLevelItem(2);
    const auto centre = [&](QTreeWidgetItem *Node) { return tree->visualItemRect(Node).center(); };

    std::unique_ptr<QMimeData> data(f->CutDragData(nodeOf(cuts[1].get())));
    ASSERT_NE(data, nullptr);
    // The drag starts over the cut's own node; its own layer does not take it.
    QDragEnterEvent enter(centre(nodeOf(cuts[1].get())), Qt::MoveAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(tree->viewport(), &enter);
    EXPECT_TRUE(enter.isAccepted());
    QDragMoveEvent own(centre(layer1), Qt::MoveAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(tree->viewport(), &own);
    EXPECT_FALSE(own.isAccepted());
    QDragMoveEvent move(centre(layer2), Qt::MoveAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(tree->viewport(), &move);
    EXPECT_TRUE(move.isAccepted());
    QDropEvent drop(QPointF(centre(layer2)), Qt::MoveAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(tree->viewport(), &drop);
    Settle();
    EXPECT_EQ(cuts[0]->LayerInd, 0);
    EXPECT_EQ(cuts[1]->LayerInd, 1);
    EXPECT_EQ(cuts[2]->LayerInd, 1);
    EXPECT_EQ(tree->topLevelItem(2)->childCount(), 2);

    // A press on a node, where a drag starts, chooses its cut but leaves the
    // tree as it is until the button is let go.
    const QPoint at = centre(nodeOf(cuts[2].get()));
    const int before = f->UpdateCount();
    QTest::mousePress(tree->viewport(), Qt::LeftButton, Qt::NoModifier, at);
    Settle();
    EXPECT_EQ(f->UpdateCount(), before);
    EXPECT_TRUE(f->TreeHeld());
    QTest::mouseRelease(tree->viewport(), Qt::LeftButton, Qt::NoModifier, at);
    Settle();
    EXPECT_FALSE(f->TreeHeld());
    EXPECT_GT(f->UpdateCount(), before);
    ASSERT_NE(f->EditedCut(), nullptr);
    EXPECT_EQ(f->EditedCut(), cuts[2].get());
}

// A chosen cut leaves the page idle: the rebuild that shows it asks for no
// further one, in the tree or in the view. Its ends take typed text, in
// fractions and in millimetres, and the cut moves with one rebuild.
TEST(CuttingWorkflow, AChosenCutLeavesThePageIdleAndTakesTypedEnds)
{
    TPageWithCuts page;
    ASSERT_NE(page.adapter, nullptr);
    TFrmDoorParamsCutting *f = page.adapter->Frame();
    const auto &cuts = page.adapter->Params()->Doors()->DoorAll()->Cuts();
    const auto idle = [&] {
        Settle();
        const int before = f->UpdateCount();
        for (int i = 0; i < 5; ++i)
            QApplication::processEvents();
        return f->UpdateCount() == before;
    };
    f->tvLayers->setCurrentItem(NodeOfCut(f->tvLayers, cuts[0].get()));
    EXPECT_TRUE(idle());
    ASSERT_EQ(f->EditedCut(), cuts[0].get());
    EXPECT_TRUE(AllItemsShown(f->tbParamPanel));

    QLineEdit *x1 = f->EditEnds[TFrmDoorParamsCutting::EndX1];
    ASSERT_TRUE(x1->isVisible());
    EXPECT_EQ(x1->text(), QStringLiteral("0.25"));
    x1->setFocus();
    x1->end(false);
    QTest::keyClick(x1, Qt::Key_Backspace);
    Settle();
    EXPECT_EQ(x1->text(), QStringLiteral("0.2"));
    x1->selectAll();
    QTest::keyClicks(x1, QStringLiteral("0.7"));
    Settle();
    EXPECT_EQ(x1->text(), QStringLiteral("0.7"));
    const int before = f->UpdateCount();
    QTest::keyClick(x1, Qt::Key_Return);
    EXPECT_TRUE(idle());
    EXPECT_EQ(f->UpdateCount(), before + 1);
    EXPECT_DOUBLE_EQ(cuts[0]->X1, 0.7);
    EXPECT_EQ(f->EditedCut(), cuts[0].get());
    EXPECT_EQ(x1->text(), QStringLiteral("0.7"));

    // In millimetres.
    f->cbInMM[TFrmDoorParamsCutting::EndX2]->click();
    EXPECT_TRUE(idle());
    EXPECT_TRUE(cuts[0]->X2_InMM);
    QLineEdit *x2 = f->EditEnds[TFrmDoorParamsCutting::EndX2];
    EXPECT_EQ(x2->text(), QStringLiteral("125"));
    x2->setFocus();
    x2->selectAll();
    QTest::keyClicks(x2, QStringLiteral("300"));
    QTest::keyClick(x2, Qt::Key_Return);
    EXPECT_TRUE(idle());
    EXPECT_DOUBLE_EQ(cuts[0]->X2, 300);
    EXPECT_EQ(f->EditedCut(), cuts[0].get());

    // The third cut chosen by the editor, as a click in the view does.
    T2DElement *line = nullptr;
    for (T2DElement *e : *f->EditorAction()->EditContour())
        if (GetElemDoorCut(e) == cuts[2].get())
            line = e;
    ASSERT_NE(line, nullptr);
    f->EditorAction()->SetCurElem(line);
    EXPECT_TRUE(idle());
    EXPECT_EQ(f->EditedCut(), cuts[2].get());
}

// A value refused when its field is left by a click on the empty part of the
// cut list: the cut end's message comes once the click is over; the split
// count's comes at once, as the press takes the focus, and its box takes the
// press's release, as a real box does. Either way the page goes on showing
// what is drawn. The tree used to wait for the lost release for good, holding
// back every rebuild: a line drawn then showed nowhere, and "Добавить" showed
// the previous design's cuts. A new design starts clean.
TEST(CuttingWorkflow, AValueRefusedByAClickElsewhereLeavesThePageShowingWhatIsDrawn)
{
    struct Case
    {
        const char *Name;
        QString Typed;
        QString Message;
    };
    const Case cases[] = {
        {"cut end", QStringLiteral("99999"),
         QStringLiteral("Значение поля \"Конец реза X\" должно быть в интервале от 0 до 1.")},
        {"split count", QStringLiteral("-5"),
         QStringLiteral("Значение поля \"Количество частей\" должно быть в интервале от 2 до 100.")},
        {"split count, a word", QStringLiteral("abc"),
         QStringLiteral("Значение поля \"Количество частей\" должно быть в интервале от 2 до 100.")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Name);
        const bool end = c.Typed == QStringLiteral("99999");
        TNewCuttingDesign d;
        TFrmTalvenors &w = d.w;
        QApplication::setActiveWindow(&w);
        ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
        // Wide enough for the tools' fields (a small test screen narrows the
        // window's first size).
        w.resize(1000, 760);
        Settle();
        TFrmDoorParamsCutting *f = CuttingAdapter(w)->Frame();
        f->ComboBoxKolDoors->setCurrentIndex(2);
        f->ComboBoxKolDoorsChange();
        Settle();
        const auto &cuts = CuttingAdapter(w)->Params()->Doors()->DoorAll()->Cuts();
        f->EditorAction()->AddCut(T2DPoint{0, 300},
                                  T2DPoint{3 * CuttingAdapter(w)->Params()->Doors()->Width(), 300});
        f->EditorAction()->ContourChangedEx();
        Settle();
        ASSERT_EQ(cuts.size(), 1u);
        QTreeWidget *tree = f->tvLayers;
        // A box up while the button is held takes its release, as a real one
        // does: the widget pressed never gets it, and the button is up.
        QWidget box;
        bool held = false, boxWhileHeld = false;
        d.boxes.WhileUp = [&] {
            if (!held || boxWhileHeld)
                return;
            boxWhileHeld = true;
            QTest::mouseRelease(&box, Qt::LeftButton);
        };
        const auto clickAway = [&](QWidget *Target, const QPoint &At) {
            boxWhileHeld = false;
            held = true;
            QTest::mousePress(Target, Qt::LeftButton, Qt::NoModifier, At);
            Settle();
            held = false;
            if (!boxWhileHeld)
                QTest::mouseRelease(Target, Qt::LeftButton, Qt::NoModifier, At);
            Settle();
        };

        QLineEdit *field = nullptr;
        QString shown;
        if (end) {
            tree->setCurrentItem(NodeOfCut(tree, cuts[0].get()));
            Settle();
            ASSERT_EQ(f->EditedCut(), cuts[0].get());
            field = f->EditEnds[TFrmDoorParamsCutting::EndX2];
        } else {
            f->a1Razbit->trigger();
            Settle();
            for (QLineEdit *e : f->tbParamPanel->findChildren<QLineEdit *>())
                if (e->isVisible())
                    field = e;
        }
        ASSERT_NE(field, nullptr);
        shown = field->text();
        field->setFocus(Qt::MouseFocusReason);
        field->selectAll();
        QTest::keyClicks(field, c.Typed);
        d.boxes.Boxes.clear();
        const QPoint empty(10, tree->viewport()->height() - 5);
        ASSERT_EQ(tree->itemAt(empty), nullptr);
        clickAway(tree->viewport(), empty);
        ASSERT_EQ(d.boxes.Boxes.size(), 1u);
        EXPECT_EQ(d.boxes.Boxes[0].Text, c.Message);
        EXPECT_EQ(boxWhileHeld, !end);
        EXPECT_EQ(field->text(), shown);
        EXPECT_FALSE(f->TreeHeld());
        EXPECT_DOUBLE_EQ(cuts[0]->X2, 1);
        d.boxes.WhileUp = nullptr;

        // A line drawn then with "Отрезок" shows in the list and splits the door.
        QStyleHints *hints = QGuiApplication::styleHints();
        const int interval = hints->mouseDoubleClickInterval();
        hints->setMouseDoubleClickInterval(0);
        const auto restore = qScopeGuard([&] { hints->setMouseDoubleClickInterval(interval); });
        const auto moveMouse = [f](const QPoint &At) {
            QMouseEvent e(QEvent::MouseMove, QPointF(At), f->Control()->mapToGlobal(QPointF(At)), Qt::NoButton,
                          Qt::NoButton, Qt::NoModifier);
            QApplication::sendEvent(f->Control(), &e);
        };
        const int fields = f->FieldCount(1);
        f->a1Line->trigger();
        Settle();
        const double width = CuttingAdapter(w)->Params()->Doors()->Width();
        const double height = CuttingAdapter(w)->Params()->Doors()->Height();
        const QPoint top = ViewPoint(f, 1, width / 2, height), bottom = ViewPoint(f, 1, width / 2, 0);
        for (const QPoint &at : {top, bottom}) {
            moveMouse(at + QPoint(0, 20));
            moveMouse(at);
            QTest::mouseClick(f->Control(), Qt::LeftButton, Qt::NoModifier, at);
        }
        Settle();
        ASSERT_EQ(cuts.size(), 2u);
        int nodes = 0;
        for (int i = 0; i < tree->topLevelItemCount(); ++i)
            nodes += tree->topLevelItem(i)->childCount();
        EXPECT_EQ(nodes, 2);
        EXPECT_EQ(f->FieldCount(1), 2 * fields);   // across the first cut

        // A new design starts clean: no cuts listed, none shown, no cut's ends.
        d.boxes.Answers = {mrNo};
        w.aEditCancel->trigger();
        ASSERT_FALSE(w.Editing());
        w.aAddNew->trigger();
        Settle();
        ASSERT_TRUE(w.Editing());
        nodes = 0;
        for (int i = 0; i < tree->topLevelItemCount(); ++i)
            nodes += tree->topLevelItem(i)->childCount();
        EXPECT_EQ(nodes, 0);
        EXPECT_FALSE(f->GroupBoxEditor->isVisibleTo(f));
        EXPECT_EQ(f->FieldCount(0), 1);
        for (QAction *a : f->tbStroit2D->actions())
            EXPECT_FALSE(a->isChecked()) << a->text().toStdString();
    }
}

// A design only viewed: its door buttons as wide as the panel gives them
// (at most 50), and no mark of the 3D cursor in its view after a Cancel.
TEST(CuttingWorkflow, AViewedDesignHasWideDoorButtonsAndNoCursorMark)
{
    RegisterFrameTestClasses();
    TTempSettings settings;
    TScriptedDialogs boxes;
    TScriptedFileDialogs files;
    QDir().mkpath(settings.Dir("cut"));
    const QString file = settings.Dir("cut") + "/cut.qdl";
    {
        TDoorsLibrary lib;
        lib.NewDoorCutting()->Doors()->SetSize(3);
        lib.SaveToFile(file);
    }
    TFrmTalvenors w{QStringList{file}};
    // The window's first size.
    w.show();
    Settle();
    w.resize(740, 712);
    w.TabControlDoorType->setCurrentIndex(2);
    Settle();
    TFrmDoorParamsCutting *f = CuttingAdapter(w)->Frame();
    const auto widths = [&] {
        std::vector<int> out;
        for (QToolButton *b : f->DoorButtons())
            out.push_back(b->width());
        return out;
    };
    ASSERT_EQ(f->DoorButtons().size(), 3u);
    for (int width : widths()) {
        EXPECT_GE(width, 20);
        EXPECT_LE(width, 50);
    }

    w.aEdit->trigger();
    ASSERT_TRUE(w.Editing());
    Settle();
    TActionOptions *o = f->Control()->ActionOptions();
    o->FPointAvailable = o->FPointAvailableDraw = o->FShowNearPoint = true;
    w.aEditCancel->trigger();
    Settle();
    EXPECT_FALSE(w.Editing());
    EXPECT_FALSE(o->FPointAvailableDraw);
    EXPECT_FALSE(o->FShowNearPoint);
    for (int width : widths())
        EXPECT_GE(width, 20);
}

// At the window's first size, with the most doors a row has, every door
// button shows its caption whole, inside the panel and over no other one.
TEST(CuttingWorkflow, EveryDoorButtonIsReadableWithTwentyDoors)
{
    RegisterFrameTestClasses();
    TTempSettings settings;
    TScriptedDialogs boxes;
    TFrmTalvenors w{QStringList()};
    w.show();
    Settle();
    w.resize(740, 712);
    w.TabControlDoorType->setCurrentIndex(2);
    w.aAddNew->trigger();
    ASSERT_TRUE(w.Editing());
    TFrmDoorParamsCutting *f = CuttingAdapter(w)->Frame();
    Settle();
    for (int count : {20, 3, 20}) {
        SCOPED_TRACE(count);
        f->ComboBoxKolDoors->setCurrentIndex(count - 1);
        f->ComboBoxKolDoorsChange();
        Settle();
        std::vector<QToolButton *> buttons = f->DoorButtons();
        ASSERT_EQ(int(buttons.size()), count);
        buttons.insert(buttons.begin(), f->SpeedButtonAllDoors);
        std::vector<QRect> placed;
        for (QToolButton *b : buttons) {
            SCOPED_TRACE(b->text().toStdString());
            EXPECT_TRUE(b->isVisible());
            // The caption and the style's margins fit.
            EXPECT_GE(b->width(), b->fontMetrics().horizontalAdvance(b->text()) + 6);
            const QRect r(b->mapTo(f, QPoint(0, 0)), b->size());
            EXPECT_TRUE(f->rect().contains(r));
            EXPECT_TRUE(QRect(f->PanelDoors->mapTo(f, QPoint(0, 0)), f->PanelDoors->size()).contains(r));
            for (const QRect &o : placed)
                EXPECT_FALSE(o.intersects(r));
            placed.push_back(r);
        }
    }
    w.aEditCancel->trigger();
}

// At the window's first size every tool of the page is on its bar (none
// behind the bars' "»" buttons) and shows its picture; the split tool's
// count field too.
TEST(CuttingWorkflow, EveryToolIsOnItsBarWithItsPicture)
{
    RegisterFrameTestClasses();
    TTempSettings settings;
    TScriptedDialogs boxes;
    TFrmTalvenors w{QStringList()};
    // The window's first size where the screen has room for it (beside the
    // preview); a small test screen would narrow it.
    w.show();
    Settle();
    w.resize(740, 712);
    w.TabControlDoorType->setCurrentIndex(2);
    w.aAddNew->trigger();
    ASSERT_TRUE(w.Editing());
    TFrmDoorParamsCutting *f = CuttingAdapter(w)->Frame();
    Settle();
    QToolBar *view = f->findChild<QToolBar *>(QStringLiteral("tbView"));
    ASSERT_NE(view, nullptr);
    for (QAction *a : {f->a1Line, f->a1Perpendikular, f->a1VspomPostr, f->a1Rectangle, f->a3CutElemAuto,
                       f->a1CutElemByElem, f->a1CutElemsByElem, f->a1Razbit, f->a1CutElem2Points, f->aSymmetrHoriz,
                       f->aSymmetrVert, f->aViewAll, f->aGrid}) {
        SCOPED_TRACE(a->text().toStdString());
        EXPECT_FALSE(a->icon().isNull());
        EXPECT_FALSE(a->toolTip().isEmpty());
    }
    EXPECT_TRUE(AllItemsShown(f->tbStroit2D));
    EXPECT_TRUE(AllItemsShown(view));
    for (QAction *a : {f->a3CutElemAuto, f->a1Razbit, f->aSymmetrHoriz, f->aSymmetrVert}) {
        QWidget *b = f->tbStroit2D->widgetForAction(a);
        ASSERT_NE(b, nullptr);
        EXPECT_TRUE(b->isVisible()) << a->text().toStdString();
    }
    // The split tool's panel: its two modes and its count.
    f->a1Razbit->trigger();
    Settle();
    EXPECT_TRUE(AllItemsShown(f->tbParamPanel));
    QLabel *count = nullptr;
    for (QLabel *l : f->tbParamPanel->findChildren<QLabel *>())
        if (l->isVisible() && l->text().contains(QStringLiteral("Количество частей")))
            count = l;
    EXPECT_NE(count, nullptr);
    int edits = 0;
    for (QLineEdit *e : f->tbParamPanel->findChildren<QLineEdit *>())
        edits += e->isVisible() ? 1 : 0;
    EXPECT_GE(edits, 1);
    w.aEditCancel->trigger();
}

// The default orientation of new materials is one value, written over:
// back to "not set" too.
TEST(CuttingWorkflow, TheDefaultOrientationIsOneValueWrittenOver)
{
    RegisterFrameTestClasses();
    TTempSettings settings;
    CreateAppEnvironment(QString(), false);
    TRecordingDialogs dialogs;
    TFrmDoorParams frame;
    frame.InitDoors();
    TDoorsFrameAdapterCutting *adapter = nullptr;
    for (const auto &a : frame.Adapters())
        if (auto *c = dynamic_cast<TDoorsFrameAdapterCutting *>(a.get()))
            adapter = c;
    ASSERT_NE(adapter, nullptr);
    TDoorParamsCutting design;
    frame.LoadDoorParams(&design, false);
    TFrmDoorParamsCutting *f = adapter->Frame();
    const auto values = [] {
        std::vector<int> out;
        const TXBSNode *s = GetAppEnvironment()->Section("DoorParamsCutting", false);
        for (int i = 0; s && i < s->Count(); ++i)
            if (s->Nodes(i)->Name() == "DefaultOrientation")
                out.push_back(s->ReadInteger("DefaultOrientation", -1));
        return out;
    };
    f->NTextureDefClick(2);
    f->NTextureDefClick(0);
    EXPECT_EQ(values(), std::vector<int>{0});
    f->PopupMenuMaterialsPopup();
    EXPECT_TRUE(f->nTextureDefItems[0]->isChecked());
    f->NTextureDefClick(1);
    EXPECT_EQ(values(), std::vector<int>{1});
    f->PopupMenuMaterialsPopup();
    EXPECT_TRUE(f->nTextureDefItems[1]->isChecked());
}
