// Blocks in a drafting window: a block made from the highlighted elements of
// the current layer (its proposed name, one undo step), blocks broken up one
// by one with the remembered question or together as one undo group, the
// sheet frame left alone, and the blocks window: its tree per layer, marking,
// choosing, the preview highlight, its buttons and keys.
#include "Child2DHarness.h"

#include "draft2d/editor/HETreeViev.h"
#include "draft2d/editor/KomBlocks.h"
#include "draft2d/model/DraftHooks.h"
#include "draft2d/model/typePrim.h"
#include "draft2d/model/typeStruct.h"

#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace {

const TPColor BlocksBlack{};

// Message boxes and input boxes answered as the test says, with the key of
// every remembered box.
class TBlocksDialogs : public TBoxRecorder
{
public:
    QStringList Keys;
    QStringList Inputs;   // "caption|prompt|preset"
    bool InputOk = true;
    QString InputAnswer;
    bool ShowMessageBox(const TMessageBox &Box, int &Result, bool &Checked) override
    {
        Keys << TDialogs::MessageID;
        return TBoxRecorder::ShowMessageBox(Box, Result, Checked);
    }
    bool InputBox(const QString &Caption, const QString &Prompt, const QStringList *, QString &Text) override
    {
        Inputs << Caption + '|' + Prompt + '|' + Text;
        Text = InputAnswer;
        return InputOk;
    }
};

struct Blocks : ::testing::Test, TChild2DFixture
{
    TBlocksDialogs Dialogs;
    TChild2D *W = nullptr;
    TDraftValueScope<bool> Quiet{DraftState().DrawOff, true};

    void SetUp() override { W = NewWindow(); }
    void TearDown() override { FreeBlocksWindow(); }

    TOblWid &View() { return *W->OknObl()->TekView(); }
    TOblBufer &Layer(int N = 1)
    {
        while (View().Count() <= N)
            View().AddS(View().Count(), QString(), true);
        return *View().Items(N);
    }
    static TElement &Line(TOblBufer &B, double x)
    {
        EXPECT_TRUE(AddLin(&B, BlocksBlack, 1, 0, 0, 0, LIN{{x, 0}, {x, 10}}));
        return *B.Items(B.Count() - 1);
    }
    static TBlock &Block(TOblBufer &B, const QString &Name, int Lines)
    {
        TBlock *b = AddBlock(B, Name, false);
        for (int i = 0; i < Lines; ++i)
            AddLin(&b->Structur, BlocksBlack, 1, 0, 0, 0, LIN{{double(i), 20}, {double(i), 30}});
        return *b;
    }
    static QStringList Names(const TOblBufer &B)
    {
        QStringList r;
        for (int i = 0; i < B.Count(); ++i) {
            const TElement *e = B.Items(i);
            r << (e->nom == ekBlock ? e->BlockName() + '[' + QString::number(e->NestedBufer()->Count()) + ']'
                                    : QStringLiteral("line"));
        }
        return r;
    }
};

// The tree as "<depth><text>:<image>" lines.
QStringList Tree(const TFormBlock &F)
{
    QStringList r;
    std::vector<std::pair<const QTreeWidgetItem *, int>> pending;
    const THETreeView &t = *F.TreeEl();
    for (int i = t.topLevelItemCount() - 1; i >= 0; --i)
        pending.emplace_back(t.topLevelItem(i), 0);
    while (!pending.empty()) {
        auto [item, depth] = pending.back();
        pending.pop_back();
        r << QStringLiteral("%1%2:%3").arg(depth).arg(item->text(0)).arg(TFormBlock::NodeImage(item));
        for (int i = item->childCount() - 1; i >= 0; --i)
            pending.emplace_back(item->child(i), depth + 1);
    }
    return r;
}

QTreeWidgetItem *Node(const TFormBlock &F, const QString &Text)
{
    const QList<QTreeWidgetItem *> found =
        F.TreeEl()->findItems(Text, Qt::MatchExactly | Qt::MatchRecursive);
    return found.isEmpty() ? nullptr : found.front();
}

} // namespace

TEST_F(Blocks, ABlockFromTheSelectionTakesTheProposedOrTypedName)
{
    struct Case
    {
        const char *Name;
        bool Ok;
        QString Answer;
        QString Expected;   // empty: nothing made
    };
    const Case cases[] = {
        {"empty answer", true, QString(), QStringLiteral("4")},
        {"typed name", true, QStringLiteral("Петля"), QStringLiteral("Петля")},
        {"cancelled", false, QStringLiteral("x"), QString()},
    };
    for (const Case &c : cases) {
        TOblBufer &l = Layer();
        l.AllClear();
        W->Undo()->ClearO(W->Redo(), true);
        // Three blocks, one of them inside another: counting goes into blocks.
        Block(l, QStringLiteral("a"), 1);
        TBlock &outer = Block(l, QStringLiteral("b"), 0);
        Block(outer.Structur, QStringLiteral("c"), 1);
        Line(l, 1).Zaswet(true);
        Line(l, 2);
        Line(l, 3).Zaswet(true);
        Dialogs.Inputs.clear();
        Dialogs.InputOk = c.Ok;
        Dialogs.InputAnswer = c.Answer;
        CreateBlockFromSelection();
        EXPECT_EQ(Dialogs.Inputs, QStringList{QStringLiteral("Создание блока|Введите имя блока|4")}) << c.Name;
        if (c.Expected.isEmpty()) {
            EXPECT_EQ(Names(l), (QStringList{"a[1]", "b[1]", "line", "line", "line"})) << c.Name;
            EXPECT_EQ(W->Undo()->Count(), 0) << c.Name;
            continue;
        }
        ASSERT_EQ(Names(l), (QStringList{"a[1]", "b[1]", "line", c.Expected + "[2]"})) << c.Name;
        const TOblBufer &inner = *l.Items(3)->NestedBufer();
        // The copies in layer order, not highlighted; the block itself neither.
        EXPECT_DOUBLE_EQ(static_cast<const TLin *>(inner.Items(0))->Tli.xl1(), 1) << c.Name;
        EXPECT_DOUBLE_EQ(static_cast<const TLin *>(inner.Items(1))->Tli.xl1(), 3) << c.Name;
        EXPECT_FALSE(inner.Items(0)->jrk || inner.Items(1)->jrk || l.Items(3)->jrk) << c.Name;
        EXPECT_EQ(TempBufer().Count(), 0) << c.Name;
        // One undo step gives the layer back as it was.
        ASSERT_EQ(W->Undo()->Count(), 1) << c.Name;
        W->Undo()->Get();
        EXPECT_EQ(Names(l), (QStringList{"a[1]", "b[1]", "line", "line", "line"})) << c.Name;
    }
}

TEST_F(Blocks, NothingHighlightedMakesAnEmptyBlock)
{
    TOblBufer &l = Layer();
    Line(l, 1);
    Dialogs.InputAnswer = QStringLiteral("пустой");
    CreateBlockFromSelection();
    EXPECT_EQ(Names(l), (QStringList{"line", "пустой[0]"}));
}

TEST_F(Blocks, BreakingUpOneBlockAsksUnderItsKey)
{
    TOblBufer &l = Layer();
    Block(l, QStringLiteral("Ящик"), 2);
    Line(l, 5);
    // No: the block stays.
    Dialogs.Answer = mrNo;
    EXPECT_FALSE(DestroyBlock(l, 0, true, true));
    EXPECT_EQ(Dialogs.Texts, QStringList{QStringLiteral("Разрушить блок \"Ящик\"?")});
    EXPECT_EQ(Dialogs.Keys, QStringList{QStringLiteral("Destroy_block_2d")});
    EXPECT_EQ(Names(l), (QStringList{"Ящик[2]", "line"}));
    EXPECT_FALSE(l.Items(0)->jrk);
    // Yes: the pieces follow the other elements, one undo step.
    Dialogs.Answer = mrYes;
    EXPECT_TRUE(DestroyBlock(l, 0, true, true));
    EXPECT_EQ(Names(l), (QStringList{"line", "line", "line"}));
    ASSERT_EQ(W->Undo()->Count(), 1);
    W->Undo()->Get();
    EXPECT_EQ(Names(l), (QStringList{"Ящик[2]", "line"}));
    // An empty block stays; the sheet frame is never broken up.
    Block(l, QStringLiteral("пусто"), 0);
    Block(l, QStringLiteral("$$$Ramka"), 2);
    Dialogs.Texts.clear();
    EXPECT_TRUE(DestroyBlock(l, 2, false, true));
    EXPECT_FALSE(DestroyBlock(l, 3, false, true));
    EXPECT_EQ(Names(l), (QStringList{"Ящик[2]", "line", "пусто[0]", "$$$Ramka[2]"}));
    EXPECT_TRUE(Dialogs.Texts.isEmpty());
}

TEST_F(Blocks, HighlightedBlocksBreakUpTogetherAndUndoTogether)
{
    TOblBufer &l = Layer();
    Block(l, QStringLiteral("a"), 2).Zaswet(true);
    Block(l, QStringLiteral("b"), 1).Zaswet(true);
    Block(l, QStringLiteral("пусто"), 0).Zaswet(true);
    TBlock &outer = Block(l, QStringLiteral("outer"), 1);
    Block(outer.Structur, QStringLiteral("inner"), 2).Zaswet(true);
    Line(l, 7);
    const QStringList before = Names(l);
    const int steps = W->Undo()->Count();
    DestroySelectedBlocks(l);
    // The empty block stays; blocks not highlighted are entered.
    EXPECT_EQ(Names(l), (QStringList{"пусто[0]", "outer[3]", "line", "line", "line", "line"}));
    EXPECT_EQ(Names(*l.Items(1)->NestedBufer()), (QStringList{"line", "line", "line"}));
    EXPECT_TRUE(Dialogs.Texts.isEmpty());
    EXPECT_EQ(W->Undo()->Count(), steps + 3);
    // One undo takes the whole group back.
    W->Undo()->Get();
    EXPECT_EQ(Names(l), before);
    EXPECT_EQ(Names(outer.Structur), (QStringList{"line", "inner[2]"}));
    EXPECT_EQ(W->Undo()->Count(), steps);
}

TEST_F(Blocks, TheWindowListsBlocksByLayerAndBreaksUpTheMarkedOnes)
{
    TOblBufer &l1 = Layer(1);
    Block(l1, QStringLiteral("$$$Ramka"), 1);
    TBlock &door = Block(l1, QStringLiteral("Дверь"), 1);
    Block(door.Structur, QStringLiteral("Ручка"), 2);
    Line(l1, 1);
    Line(Layer(2), 2);   // no blocks: not listed
    Block(Layer(3), QStringLiteral("Полка"), 2);
    Layer(1).ImjS = QStringLiteral("Основной");
    Layer(3).ImjS = QStringLiteral("Мебель");
    Line(l1, 9).Zaswet(true);

    ShowBlocksWindow(15);
    TFormBlock *f = BlocksWindow();
    ASSERT_NE(f, nullptr);
    EXPECT_TRUE(f->isVisible());
    EXPECT_TRUE(f->windowFlags().testFlag(Qt::Tool));
    EXPECT_EQ(f->windowTitle(), QStringLiteral("Разрушение блоков"));
    EXPECT_TRUE(f->Button1()->isVisibleTo(f));
    EXPECT_EQ(f->Button2()->text(), QStringLiteral("Отмена"));
    // Opening took every highlight away.
    EXPECT_FALSE(l1.Items(3)->jrk);
    EXPECT_EQ(Tree(*f), (QStringList{"0Слой-Основной:-1", "1Дверь:0", "2Ручка:0", "0Слой-Мебель:-1", "1Полка:0"}));

    // The selected node's element is highlighted as a preview, and no more
    // once another node is selected.
    QTreeWidgetItem *door_ = Node(*f, QStringLiteral("Дверь"));
    QTreeWidgetItem *shelf = Node(*f, QStringLiteral("Полка"));
    f->TreeEl()->setCurrentItem(door_);
    EXPECT_TRUE(door.jrk);
    f->TreeEl()->setCurrentItem(shelf);
    EXPECT_FALSE(door.jrk);
    EXPECT_TRUE(Layer(3).Items(0)->jrk);
    // Marking keeps it highlighted; unmarking takes the highlight off at once.
    f->ChooseNode(shelf);
    EXPECT_EQ(TFormBlock::NodeImage(shelf), TFormBlock::ImgMarked);
    EXPECT_TRUE(Layer(3).Items(0)->jrk);
    f->ChooseNode(shelf);
    EXPECT_EQ(TFormBlock::NodeImage(shelf), TFormBlock::ImgListed);
    EXPECT_FALSE(Layer(3).Items(0)->jrk);
    // Enter chooses the selected node.
    f->TreeEl()->setCurrentItem(door_);
    QTest::keyClick(f->TreeEl(), Qt::Key_Return);
    EXPECT_EQ(TFormBlock::NodeImage(door_), TFormBlock::ImgMarked);
    f->TreeEl()->setCurrentItem(shelf);
    QTest::keyClick(f->TreeEl(), Qt::Key_Enter);
    EXPECT_EQ(TFormBlock::NodeImage(shelf), TFormBlock::ImgMarked);

    // OK breaks up the marked blocks of every layer listed, as one undo group.
    const int steps = W->Undo()->Count();
    f->Button1()->click();
    EXPECT_FALSE(f->isVisible());
    EXPECT_EQ(Names(l1), (QStringList{"$$$Ramka[1]", "line", "line", "Ручка[2]"}));
    EXPECT_EQ(Names(Layer(3)), (QStringList{"line", "line"}));
    EXPECT_GT(W->Undo()->Count(), steps);
    W->Undo()->Get();
    EXPECT_EQ(W->Undo()->Count(), steps);
    EXPECT_EQ(Names(l1), (QStringList{"$$$Ramka[1]", "Дверь[1]", "line", "line"}));
    EXPECT_EQ(Names(Layer(3)), (QStringList{"Полка[2]"}));
}

TEST_F(Blocks, CancelAndEscTakeTheMarksBack)
{
    TOblBufer &l = Layer();
    Block(l, QStringLiteral("a"), 1);
    Block(l, QStringLiteral("b"), 1);
    for (int how = 0; how < 2; ++how) {
        ShowBlocksWindow(15);
        TFormBlock *f = BlocksWindow();
        for (const char *name : {"a", "b"}) {
            QTreeWidgetItem *n = Node(*f, QString::fromUtf8(name));
            f->TreeEl()->setCurrentItem(n);
            f->ChooseNode(n);
        }
        EXPECT_TRUE(l.Items(0)->jrk && l.Items(1)->jrk) << how;
        if (how == 0)
            f->Button2()->click();
        else
            QTest::keyClick(f->TreeEl(), Qt::Key_Escape);
        EXPECT_FALSE(f->isVisible()) << how;
        EXPECT_FALSE(l.Items(0)->jrk || l.Items(1)->jrk) << how;
        EXPECT_EQ(Names(l), (QStringList{"a[1]", "b[1]"})) << how;
    }
}

TEST_F(Blocks, SelectingBlocksByNameKeepsTheChosenSelected)
{
    TOblBufer &l = Layer();
    TBlock &outer = Block(l, QStringLiteral("outer"), 1);
    TBlock &inner = Block(outer.Structur, QStringLiteral("inner"), 1);
    Block(l, QStringLiteral("other"), 1);
    Line(l, 3).Zaswet(true);
    ShowBlocksWindow(151);
    TFormBlock *f = BlocksWindow();
    EXPECT_EQ(f->windowTitle(), QStringLiteral("Выделение блоков"));
    EXPECT_FALSE(f->Button1()->isVisibleTo(f));
    EXPECT_EQ(f->Button2()->text(), QStringLiteral("OK"));
    // Mode 151 keeps what was highlighted before.
    EXPECT_TRUE(l.Items(2)->jrk);
    QTreeWidgetItem *o = Node(*f, QStringLiteral("outer"));
    QTreeWidgetItem *i = Node(*f, QStringLiteral("inner"));
    f->TreeEl()->setCurrentItem(o);
    f->ChooseNode(o);
    EXPECT_EQ(TFormBlock::NodeImage(o), TFormBlock::ImgChosen);
    EXPECT_EQ(TFormBlock::NodeImage(i), TFormBlock::ImgChosen);
    EXPECT_TRUE(outer.jrk);
    // Choosing the inner one again gives it and its parent back their
    // "listed" image and takes its own highlight off.
    f->TreeEl()->setCurrentItem(i);
    f->ChooseNode(i);
    EXPECT_EQ(TFormBlock::NodeImage(i), TFormBlock::ImgListed);
    EXPECT_EQ(TFormBlock::NodeImage(o), TFormBlock::ImgListed);
    EXPECT_FALSE(inner.jrk);
    f->ChooseNode(i);
    EXPECT_TRUE(inner.jrk);
    f->Button2()->click();
    EXPECT_FALSE(f->isVisible());
    EXPECT_TRUE(inner.jrk);
    EXPECT_TRUE(l.Items(2)->jrk);
    EXPECT_EQ(Names(l), (QStringList{"outer[2]", "other[1]", "line"}));
}

TEST_F(Blocks, APickInTheSheetSelectsItsNode)
{
    TOblBufer &l = Layer();
    Block(l, QStringLiteral("a"), 1);
    TBlock &b = Block(l, QStringLiteral("b"), 0);
    AddLin(&b.Structur, BlocksBlack, 1, 0, 0, 0, LIN{{50, 50}, {60, 50}});
    ShowBlocksWindow(151);
    TFormBlock *f = BlocksWindow();
    QTreeWidgetItem *nb = Node(*f, QStringLiteral("b"));
    struct Case
    {
        bool Highlighted;
        int Image;
    };
    // The image tells what the pick is about to do: choose an element that
    // is not highlighted, drop one that is.
    for (const Case c : {Case{false, TFormBlock::ImgChosen}, Case{true, TFormBlock::ImgListed}}) {
        b.jrk = c.Highlighted;
        f->TreeEl()->setCurrentItem(Node(*f, QStringLiteral("a")));
        f->FindEl(&b);
        EXPECT_EQ(f->TreeEl()->currentItem(), nb);
        EXPECT_EQ(TFormBlock::NodeImage(nb), c.Image);
        // Selecting the node was no preview.
        EXPECT_EQ(b.jrk, c.Highlighted);
        EXPECT_FALSE(l.Items(0)->jrk);
    }
    // An element of no node changes nothing.
    f->FindEl(l.Items(0)->NestedBufer()->Items(0));
    EXPECT_EQ(f->TreeEl()->currentItem(), nb);
}

TEST_F(Blocks, TheWindowGoesWithTheDraftingWindowsActivation)
{
    Block(Layer(), QStringLiteral("a"), 1);
    ShowBlocksWindow(15);
    ASSERT_NE(BlocksWindow(), nullptr);
    // Shown again: the same window, set up for the new mode.
    TFormBlock *f = BlocksWindow();
    ShowBlocksWindow(30);
    EXPECT_EQ(BlocksWindow(), f);
    EXPECT_EQ(f->windowTitle(), QStringLiteral("Разрушение сборок"));
    // Assemblies only: the block is searched, nothing listed.
    EXPECT_EQ(f->TreeEl()->topLevelItemCount(), 0);
    W->DoDeactivate();
    EXPECT_EQ(BlocksWindow(), nullptr);
}
