// The tree of layers and blocks on models read back from files: which
// objects become nodes, where the objects of unchecked blocks go, the
// numbering of equal captions, the block sizes, the top entry's name, the
// page's settings and its handover to the drawing maker.
#include "FakeDrawingSource.h"
#include "../drawings/DrawingsTestSupport.h"

#include "drawings/DrawingsMaker.h"
#include "drawings/DrawingsParams.h"
#include "drawings/DrawingsSpecifications.h"
#include "drawings/ui/VorBlockSpecific.h"
#include "furniture/FurnArticles.h"
#include "furniture/FurnBlocks.h"
#include "furniture/FurnPanel.h"
#include "kernel3d/Designer3D.h"
#include "kernel3d/Layers3D.h"
#include "kernel3d/Model3D.h"
#include "kernel3d/XBS3DFile.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

#include <map>

using namespace drawings;

namespace {

class BlockSpecific : public DrawingsTest
{
protected:
    BlockSpecific()
    {
        RegisterFurnitureClasses();
        Params().ProjectOrderName = QStringLiteral("Заказ 7");
        FFrame.SetMaker(&FMaker);
    }
    ~BlockSpecific() override { SetDraftBlocksAsBlocks(false); }

    T3DObjectList *Root() { return FWrite.Model(); }

    static void Panel(T3DObjectList *Owner, const QString &Name, double W = 600, double H = 400)
    {
        auto *p = TObject3D::CreateOwned<TFurnPanel>(Owner);
        p->MakeRectangleContour(W, H);
        p->SetThickness(16);
        p->SetName(Name);
        p->Build();
    }
    template <class T>
    static T *List(T3DObjectList *Owner, const QString &Name)
    {
        auto *l = TObject3D::CreateOwned<T>(Owner);
        l->SetName(Name);
        return l;
    }

    // Writes the model built in FWrite to a file, reads it into a new FRead
    // and gives it to the frame.
    void AddModelFromFile()
    {
        const QString file = FDir.filePath(QStringLiteral("model.q3d"));
        {
            TXBS3DFile doc(&FWrite);
            doc.WriteHeader();
            doc.SaveList(FWrite.Model(), doc.ModelNode());
            doc.SaveToFile(file);
        }
        // A designer of its own each time; the last one outlives the frame's
        // block models.
        auto read = std::make_unique<TDesigner3D>();
        TXBS3DFile doc(read.get());
        doc.LoadFromFile(file);
        doc.LoadList(doc.ModelNode(), read->Model());
        read->Model()->Build();
        FFrame.AddModel(*read->Model());
        FRead = std::move(read);
    }

    // The node showing that name (the first in display order).
    QTreeWidgetItem *Node(const QString &Name)
    {
        for (QTreeWidgetItemIterator it(FFrame.VTBlockModel); *it; ++it)
            if ((*it)->text(0) == Name)
                return *it;
        ADD_FAILURE() << "no node " << Name.toStdString();
        return nullptr;
    }

    // Entry name -> the names of its objects, sorted; "-" for a dropped list.
    static std::map<QString, QStringList> Contents(const TBlockModelList &L)
    {
        std::map<QString, QStringList> m;
        for (const auto &b : L) {
            QStringList names;
            if (!b->Model())
                names << QStringLiteral("-");
            else
                for (TObject3D *o : *b->Model())
                    names << o->Name();
            names.sort();
            m[b->Name] = names;
        }
        return m;
    }

    QTemporaryDir FDir;
    TDesigner3D FWrite;
    std::unique_ptr<TDesigner3D> FRead;
    TDrawingMaker FMaker;
    TFrameBlockSpecific FFrame;
};

QStringList L(std::initializer_list<const char *> Names)
{
    QStringList l;
    for (const char *n : Names)
        l << QString::fromUtf8(n);
    return l;
}

} // namespace

// Without layers and blocks the tree is empty and the top entry alone goes
// to the maker with every object, named after the article or, without one,
// the order; whatever the maker's list held before is gone.
TEST_F(BlockSpecific, NoBlocksHandsOverTheTopEntry)
{
    Panel(Root(), QStringLiteral("Бок"));
    Panel(Root(), QStringLiteral("Полка"));
    List<TFurnAsm>(Root(), QStringLiteral("Ящик"));
    T3DPtr<TFurnArticle> art = TObject3D::Create<TFurnArticle>(&FWrite);
    art->SetName(QStringLiteral("Шкаф"));
    TFakeDrawingSource source(nullptr, nullptr, 0, false);
    for (bool withArticle : {false, true}) {
        SCOPED_TRACE(withArticle);
        source.ArticlePtr = withArticle ? art.get() : nullptr;
        FMaker.SetSource(&source);
        AddModelFromFile();
        EXPECT_EQ(FFrame.VTBlockModel->topLevelItemCount(), 0);
        TBlockModelList list;
        list.push_back(std::make_unique<TBlockModel>(QStringLiteral("от прошлого окна"), nullptr));
        FFrame.FillModelList(list);
        ASSERT_EQ(list.size(), 1u);
        EXPECT_EQ(list[0]->Name, withArticle ? QStringLiteral("Шкаф") : QStringLiteral("Заказ 7"));
        EXPECT_EQ(list[0]->Parent, nullptr);
        EXPECT_FALSE(list[0]->Checked);
        EXPECT_EQ(Contents(list)[list[0]->Name], L({"Бок", "Полка", "Ящик"}));
        EXPECT_TRUE(FFrame.BlockModels().empty());
    }
    FMaker.SetSource(nullptr);
}

// A chain layer > A > B > C, each with a panel of its own: the objects of
// unchecked entries go to the nearest checked ancestor or to the top entry;
// unchecked entries stay in the list without objects.
TEST_F(BlockSpecific, UncheckedBlocksGiveTheirObjectsUp)
{
    Panel(Root(), QStringLiteral("p0"));
    auto *layer = List<TLayer3D>(Root(), QStringLiteral("L"));
    Panel(layer, QStringLiteral("pL"));
    auto *a = List<TFurnBlock>(layer, QStringLiteral("A"));
    Panel(a, QStringLiteral("pA"));
    auto *b = List<TFurnBlock>(a, QStringLiteral("B"));
    Panel(b, QStringLiteral("pB"));
    auto *c = List<TFurnBlock>(b, QStringLiteral("C"));
    Panel(c, QStringLiteral("pC"));

    struct Case
    {
        QStringList Unchecked;
        std::map<QString, QStringList> Want;
    };
    const QString top = QStringLiteral("Заказ 7");
    const Case cases[] = {
        {{}, {{top, L({"p0"})}, {"L", L({"pL"})}, {"A", L({"pA"})}, {"B", L({"pB"})}, {"C", L({"pC"})}}},
        {L({"B", "C"}), {{top, L({"p0"})}, {"L", L({"pL"})}, {"A", L({"pA", "pB", "pC"})}, {"B", L({"-"})},
                         {"C", L({"-"})}}},
        {L({"A", "B", "C"}), {{top, L({"p0"})}, {"L", L({"pA", "pB", "pC", "pL"})}, {"A", L({"-"})},
                              {"B", L({"-"})}, {"C", L({"-"})}}},
        {L({"L", "A", "B"}), {{top, L({"p0", "pA", "pB", "pL"})}, {"L", L({"-"})}, {"A", L({"-"})},
                              {"B", L({"-"})}, {"C", L({"pC"})}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Unchecked.join(QLatin1Char(',')).toStdString());
        AddModelFromFile();
        ASSERT_EQ(FFrame.VTBlockModel->topLevelItemCount(), 1);
        for (const QString &n : c.Unchecked)
            if (QTreeWidgetItem *node = Node(n))
                node->setCheckState(0, Qt::Unchecked);
        for (const auto &e : FFrame.BlockModels())
            if (e->Parent)
                EXPECT_EQ(e->Checked, !c.Unchecked.contains(e->Name)) << e->Name.toStdString();
        TBlockModelList list;
        FFrame.FillModelList(list);
        ASSERT_EQ(list.size(), 5u);
        EXPECT_EQ(list[0]->Name, top);
        EXPECT_EQ(Contents(list), c.Want);
    }
}

// Of entries with equal captions the first keeps its name and the later ones
// are numbered; a block whose parent was numbered has a caption of its own.
TEST_F(BlockSpecific, EqualCaptionsAreNumbered)
{
    auto *x1 = List<TFurnBlock>(Root(), QStringLiteral("X"));
    List<TFurnBlock>(x1, QStringLiteral("Z"));
    auto *x2 = List<TFurnBlock>(Root(), QStringLiteral("X"));
    List<TFurnBlock>(x2, QStringLiteral("Z"));
    List<TFurnBlock>(Root(), QStringLiteral("Y"));
    List<TFurnBlock>(Root(), QStringLiteral("X"));
    auto *l = List<TLayer3D>(Root(), QStringLiteral("Y"));
    List<TFurnBlock>(l, QStringLiteral("Z"));
    Panel(Root(), QStringLiteral("p"));
    AddModelFromFile();
    TBlockModelList list;
    FFrame.FillModelList(list);
    QStringList names, captions;
    for (const auto &b : list) {
        names << b->Name;
        captions << b->Caption();
    }
    EXPECT_EQ(names, L({"Заказ 7", "X", "Z", "X (2)", "Z", "Y", "X (3)", "Y (2)", "Z"}));
    EXPECT_EQ(captions.removeDuplicates(), 0) << captions.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(captions[4], QStringLiteral("Заказ 7_X (2)_Z"));
}

// Which objects are nodes: layers at the top, furniture blocks at any
// depth, draft blocks only while they are read as blocks; a layer inside a
// block, an assembly and a draft block read as an assembly are objects.
TEST_F(BlockSpecific, WhichObjectsAreNodes)
{
    auto *b = List<TFurnBlock>(Root(), QStringLiteral("Блок"));
    Panel(b, QStringLiteral("pB"));
    auto *inner = List<TLayer3D>(b, QStringLiteral("Слой в блоке"));
    Panel(inner, QStringLiteral("pI"));
    auto *d = List<TDraftBlock>(Root(), QStringLiteral("Полуфабрикат"));
    Panel(d, QStringLiteral("pD"));
    auto *asmb = List<TFurnAsm>(Root(), QStringLiteral("Сборка"));
    List<TFurnBlock>(asmb, QStringLiteral("Блок в сборке"));
    auto *layer = List<TLayer3D>(Root(), QStringLiteral("Слой"));
    auto *d2 = List<TDraftBlock>(layer, QStringLiteral("Полуфабрикат 2"));
    Panel(d2, QStringLiteral("pD2"));

    for (bool draftBlocks : {false, true}) {
        SCOPED_TRACE(draftBlocks);
        SetDraftBlocksAsBlocks(draftBlocks);
        AddModelFromFile();
        QStringList nodes;
        for (QTreeWidgetItemIterator it(FFrame.VTBlockModel); *it; ++it)
            nodes << QString((*it)->parent() ? QStringLiteral("  ") : QString()) + (*it)->text(0);
        TBlockModelList list;
        FFrame.FillModelList(list);
        const auto got = Contents(list);
        if (draftBlocks) {
            EXPECT_EQ(nodes, L({"Блок", "Полуфабрикат", "Слой", "  Полуфабрикат 2"}));
            EXPECT_EQ(got.at(QStringLiteral("Заказ 7")), L({"Сборка"}));
            EXPECT_EQ(got.at(QStringLiteral("Полуфабрикат")), L({"pD"}));
            EXPECT_EQ(got.at(QStringLiteral("Слой")), QStringList());
        } else {
            EXPECT_EQ(nodes, L({"Блок", "Слой"}));
            EXPECT_EQ(got.at(QStringLiteral("Заказ 7")), L({"Полуфабрикат", "Сборка"}));
            EXPECT_EQ(got.at(QStringLiteral("Слой")), L({"Полуфабрикат 2"}));
        }
        EXPECT_EQ(got.at(QStringLiteral("Блок")), L({"pB", "Слой в блоке"}));
    }
}

// Block sizes are the overall sizes with two decimals; the top entry has the
// model's.
TEST_F(BlockSpecific, BlockSizes)
{
    auto *b = List<TFurnBlock>(Root(), QStringLiteral("Блок"));
    Panel(b, QStringLiteral("p1"), 600, 400);
    Panel(Root(), QStringLiteral("p2"), 1200.5, 300);
    AddModelFromFile();
    const TBlockModelList &m = FFrame.BlockModels();
    ASSERT_EQ(m.size(), 2u);
    EXPECT_EQ(m[1]->BlockSize, QStringLiteral("600.00 x 400.00 x 16.00 мм"));
    EXPECT_EQ(m[0]->BlockSize, QStringLiteral("1200.50 x 400.00 x 16.00 мм"));
}

// The page's settings: loaded from the active set (the tree and its
// controls closed while the specification per block is off), saved on the
// handover; closed, the frame still hands its block models over. The two
// buttons check and uncheck every node and block model.
TEST_F(BlockSpecific, SettingsSelectAllAndClosedHandover)
{
    TCrDrawingParSpecif &sp = *Params().ActiveSet()->Specif;
    sp.ModelBlocksValue = false;
    sp.HierarchyBlock = true;
    sp.SeparatorBlocks = QStringLiteral("/");
    auto *b = List<TFurnBlock>(Root(), QStringLiteral("A"));
    Panel(b, QStringLiteral("pA"));
    List<TFurnBlock>(b, QStringLiteral("B"));
    AddModelFromFile();
    EXPECT_FALSE(FFrame.CheckBoxModelBlock->isChecked());
    EXPECT_TRUE(FFrame.CheckBoxHierarchyBlock->isChecked());
    EXPECT_EQ(FFrame.eSeparator->text(), QStringLiteral("/"));
    for (QWidget *w : std::initializer_list<QWidget *>{FFrame.VTBlockModel, FFrame.eSeparator,
                                                       FFrame.LabelSeparator, FFrame.btnCheckAll,
                                                       FFrame.btnUnCheckAll, FFrame.CheckBoxHierarchyBlock})
        EXPECT_FALSE(w->isEnabled()) << w->objectName().toStdString();

    FFrame.CheckBoxModelBlock->setChecked(true);
    EXPECT_TRUE(FFrame.VTBlockModel->isEnabled());
    EXPECT_TRUE(FFrame.btnUnCheckAll->isEnabled());
    QTest::mouseClick(FFrame.btnUnCheckAll, Qt::LeftButton);
    for (QTreeWidgetItemIterator it(FFrame.VTBlockModel); *it; ++it)
        EXPECT_EQ((*it)->checkState(0), Qt::Unchecked);
    for (const auto &e : FFrame.BlockModels())
        EXPECT_FALSE(e->Checked);
    QTest::mouseClick(FFrame.btnCheckAll, Qt::LeftButton);
    for (QTreeWidgetItemIterator it(FFrame.VTBlockModel); *it; ++it)
        EXPECT_EQ((*it)->checkState(0), Qt::Checked);
    for (const auto &e : FFrame.BlockModels())
        EXPECT_TRUE(e->Checked);
    Node(QStringLiteral("B"))->setCheckState(0, Qt::Unchecked);

    FFrame.CheckBoxModelBlock->setChecked(false);
    FFrame.CheckBoxHierarchyBlock->setChecked(false);
    FFrame.eSeparator->setText(QStringLiteral("-"));
    EXPECT_FALSE(FFrame.VTBlockModel->isEnabled());
    TBlockModelList list;
    FFrame.FillModelList(list);
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(Contents(list).at(QStringLiteral("A")), L({"pA"}));
    EXPECT_EQ(list[2]->Model(), nullptr);
    EXPECT_FALSE(sp.ModelBlocksValue);
    EXPECT_FALSE(sp.HierarchyBlock);
    EXPECT_EQ(sp.SeparatorBlocks, QStringLiteral("-"));
}
