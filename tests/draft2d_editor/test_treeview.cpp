// The blocks window's tree: the indented text list read and written back
// (levels by blanks or TABs, a wrong level refused with the tree left
// consistent), the sort mode sorting every level once, bold items.
#include "draft2d/editor/HETreeViev.h"

#include "platform/SysUtils.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Each node as "<depth><text>" in depth-first order.
QStringList TreeShape(const THETreeView &T)
{
    QStringList r;
    std::vector<std::pair<const QTreeWidgetItem *, int>> pending;
    for (int i = T.topLevelItemCount() - 1; i >= 0; --i)
        pending.emplace_back(T.topLevelItem(i), 0);
    while (!pending.empty()) {
        auto [item, depth] = pending.back();
        pending.pop_back();
        r << QString::number(depth) + item->text(0);
        for (int i = item->childCount() - 1; i >= 0; --i)
            pending.emplace_back(item->child(i), depth + 1);
    }
    return r;
}

} // namespace

TEST(HETreeView, IndentedListsReadAndWriteBack)
{
    struct Case
    {
        const char *Name;
        QStringList Lines;
        QStringList Shape;     // empty: refused
        QStringList Written;   // GetItemList afterwards
    };
    const QString eof(QChar(26));
    const Case cases[] = {
        {"children and a second root", {"A", " B", " C", "D"}, {"0A", "1B", "1C", "0D"}, {"A", " B", " C", "D"}},
        {"TABs count as blanks", {"A", "\tB", "\t\tC", " D"}, {"0A", "1B", "2C", "1D"}, {"A", " B", "  C", " D"}},
        {"climbing two levels at once", {"A", " B", "  C", "D"}, {"0A", "1B", "2C", "0D"}, {"A", " B", "  C", "D"}},
        {"the end-of-file mark ends the list", {"A", eof, "B"}, {"0A"}, {"A"}},
        {"two levels below the previous line", {"A", "  B"}, {}, {}},
        {"the first line two levels deep", {"  A"}, {}, {}},
        {"climbing above the root", {" A", "B"}, {}, {}},
    };
    for (const Case &c : cases) {
        THETreeView tree;
        if (c.Shape.isEmpty()) {
            try {
                tree.SetItemList(c.Lines);
                ADD_FAILURE() << c.Name << ": accepted";
            } catch (const EConvertError &e) {
                EXPECT_EQ(e.Message(), QStringLiteral("Неверный уровень TreeNode")) << c.Name;
            }
            continue;
        }
        tree.SetItemList(c.Lines);
        EXPECT_EQ(TreeShape(tree), c.Shape) << c.Name;
        EXPECT_EQ(tree.GetItemList(), c.Written) << c.Name;
    }
}

TEST(HETreeView, FilesRoundTripAndARefusedListKeepsTheSortMode)
{
    QTemporaryDir dir;
    THETreeView tree;
    tree.SetItemList({"Слой-1", " Блок 1", "  Вложенный", " Блок 2", "Слой-2"});
    const QString name = dir.filePath(QStringLiteral("tree.txt"));
    tree.SaveToFile(name);
    QFile f(name);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // One blank a level, lines ended by CR LF, Windows-1251 text.
    EXPECT_TRUE(f.readAll().startsWith(QByteArray("\xD1\xEB\xEE\xE9-1\r\n \xC1\xEB\xEE\xEA 1\r\n  ")));
    THETreeView back;
    back.LoadFromFile(name);
    EXPECT_EQ(TreeShape(back), TreeShape(tree));
    EXPECT_THROW(back.LoadFromFile(dir.filePath(QStringLiteral("missing.txt"))), EStreamError);

    // A list that fails midway still gives the sort mode back.
    back.SetSortType(THETreeView::TSortType::stText);
    EXPECT_THROW(back.SetItemList({"A", "   B"}), EConvertError);
    EXPECT_EQ(back.SortType(), THETreeView::TSortType::stText);
}

TEST(HETreeView, SortModeSortsEveryLevelOnce)
{
    THETreeView tree;
    tree.SetItemList({"в", " я", " б", "а", " ю", "  2", "  1", " а"});
    tree.topLevelItem(1)->setExpanded(true);
    tree.SetSortType(THETreeView::TSortType::stText);
    EXPECT_EQ(TreeShape(tree), (QStringList{"0а", "1а", "1ю", "21", "22", "0в", "1б", "1я"}));
    // Expanded nodes stay expanded.
    EXPECT_TRUE(tree.topLevelItem(0)->isExpanded());
    // The same mode again sorts nothing: an item added out of order stays put.
    tree.addTopLevelItem(new QTreeWidgetItem(QStringList{"Б"}));
    tree.SetSortType(THETreeView::TSortType::stText);
    EXPECT_EQ(tree.topLevelItem(2)->text(0), QStringLiteral("Б"));
    // "data" without a compare handler sorts nothing; with one it does.
    THETreeView data;
    data.SetItemList({"b", "c", "a"});
    data.SetSortType(THETreeView::TSortType::stData);
    EXPECT_EQ(data.GetItemList(), (QStringList{"b", "c", "a"}));
    data.SetSortType(THETreeView::TSortType::stNone);
    data.SetOnCompare([](const QTreeWidgetItem *A, const QTreeWidgetItem *B) {
        return B->text(0).compare(A->text(0));   // descending
    });
    data.SetSortType(THETreeView::TSortType::stData);
    EXPECT_EQ(data.GetItemList(), (QStringList{"c", "b", "a"}));
}

TEST(HETreeView, BoldItems)
{
    THETreeView tree;
    tree.SetItemList({"A", " B"});
    QTreeWidgetItem *b = tree.topLevelItem(0)->child(0);
    EXPECT_FALSE(tree.IsItemBold(b));
    tree.SetItemBold(b, true);
    EXPECT_TRUE(tree.IsItemBold(b));
    EXPECT_FALSE(tree.IsItemBold(tree.topLevelItem(0)));
    tree.SetItemBold(b, false);
    EXPECT_FALSE(tree.IsItemBold(b));
    tree.SetItemBold(nullptr, true);
    EXPECT_FALSE(tree.IsItemBold(nullptr));
}
