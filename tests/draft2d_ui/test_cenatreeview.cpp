// A price base drawn into a QTreeWidget through the tree view adapter.
#include "../draft2d_model/CostingFixtures.h"

#include "draft2d/ui/CenaTreeView.h"

#include <QPixmap>
#include <QStyle>
#include <QTreeWidget>

#include <gtest/gtest.h>

namespace {

// Ten icons, so that image numbers 0 to 9 all have one: 0 is a folder, 9 a warning and the rest
// plain files. The tests below rely on 0 for a group and 9 for a loop.
QList<QIcon> Images(const QWidget &W)
{
    QList<QIcon> r;
    for (int i = 0; i < 10; ++i)
        r << W.style()->standardIcon(i == 9 ? QStyle::SP_MessageBoxWarning
                                            : i == 0 ? QStyle::SP_DirIcon : QStyle::SP_FileIcon);
    return r;
}

} // namespace

TEST(CenaTreeView, DrawTreeFillsTheWidget)
{
    TCostingBases t;
    AddMat(*t.M.Items(0), QStringLiteral("Дуб"), QStringLiteral("м2"), 1);
    QTreeWidget w;
    w.setHeaderHidden(true);
    w.resize(320, 240);
    TCenaTreeWidgetView view(&w, Images(w));
    t.M.DrawTree(view, true);

    ASSERT_EQ(w.topLevelItemCount(), 1);
    QTreeWidgetItem *root = w.topLevelItem(0);
    EXPECT_EQ(root->text(0), QStringLiteral("База материалов"));
    EXPECT_TRUE(root->icon(0).isNull());
    // The top node has no icon but still carries data, the base's NilGruppa.
    EXPECT_EQ(view.Data(root), t.M.NilGruppa.get());
    EXPECT_EQ(w.currentItem(), root);
    EXPECT_TRUE(root->isExpanded());
    QTreeWidgetItem *plity = root->child(0);
    EXPECT_EQ(plity->text(0), QStringLiteral("Плиты"));
    EXPECT_FALSE(plity->isExpanded());
    EXPECT_FALSE(plity->icon(0).isNull());
    EXPECT_EQ(view.Image(plity), 0);
    EXPECT_EQ(view.Data(plity), t.M.Items(0));
    // Sorted at every level.
    QStringList texts;
    for (int i = 0; i < plity->childCount(); ++i)
        texts << plity->child(i)->text(0);
    // The oak was added after the base was set up yet comes first, and its unit is part of the
    // node's text.
    EXPECT_EQ(texts, QStringList({"Дуб   [ м2 ]", "Кромка", "ЛДСП"}));
    EXPECT_EQ(view.Image(plity->child(0)), 2);
    EXPECT_EQ(TreeNodePath(view, plity->child(2)), QStringLiteral("База материалов/Плиты/ЛДСП"));
    // Drawing must leave the widget's repainting switched on.
    EXPECT_TRUE(w.updatesEnabled());

    w.show();
    const QPixmap shot = w.grab();
    EXPECT_FALSE(shot.isNull());
    // A look at it: TV_SCREENSHOT_DIR=/tmp ./test_draft2d_ui
    const QString dir = qEnvironmentVariable("TV_SCREENSHOT_DIR");
    // A picture is written only when the variable names a folder, so a normal run leaves no file
    // behind.
    if (!dir.isEmpty())
        shot.save(dir + QStringLiteral("/cenatree.png"));
}

TEST(CenaTreeView, LoopsAreMarkedAndShown)
{
    TCostingBases t;
    TZapisMaterial *glue = t.M.Find_TowarImj(QStringLiteral("Клей"));
    SoputMat(glue->SoputM, QStringLiteral("Кромка ПВХ"), 1);
    // Called after each change to the list of accompanying materials and before the tree is drawn.
    t.M.UstanowkaPointerM(t.O);
    QTreeWidget w;
    TCenaTreeWidgetView view(&w, Images(w));
    // A loop makes the drawing return false, with the current item left on the node where it was
    // met.
    EXPECT_FALSE(t.M.DrawTreeBM(view));
    QTreeWidgetItem *cur = w.currentItem();
    ASSERT_NE(cur, nullptr);
    EXPECT_EQ(cur->text(0), QStringLiteral("Кромка ПВХ"));
    EXPECT_EQ(view.Image(cur), 9);
    // The loop spans two levels, so both of its ends carry the warning image.
    EXPECT_EQ(view.Image(cur->parent()->parent()), 9);
    EXPECT_TRUE(cur->parent()->isExpanded());
    // Drawn again without the loop, the marks are gone.
    glue->SoputM.AllClear();
    t.M.UstanowkaPointerM(t.O);
    EXPECT_TRUE(t.M.DrawTreeBM(view));
    EXPECT_EQ(w.findItems(QStringLiteral("Кромка ПВХ"), Qt::MatchRecursive).size(), 2);
    // The recursive wildcard visits the nodes at every level, so a mark left over from the first
    // drawing would be found.
    for (QTreeWidgetItem *i : w.findItems(QStringLiteral("*"), Qt::MatchWildcard | Qt::MatchRecursive))
        EXPECT_NE(view.Image(i), 9) << i->text(0).toStdString();
}
