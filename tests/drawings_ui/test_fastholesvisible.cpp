// The fastener holes visibility frame on fastener lists read from a model
// file: fasteners ticked, unticked or mixed by their holes, masks that only
// untick, and a save that writes only the holes the user changed.
#include "VisibilityFixture.h"

#include "core/VorParams.h"
#include "core/VorParamsLibs.h"
#include "core/VorParamsSections.h"
#include "drawings/ui/VorFastHolesVisible.h"
#include "drawings/ui/VorMaskList.h"

#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>

using drawings::TCreateDrawingsParamsObjFilter;
using drawings::TFastItem;
using drawings::TFrameFastHolesVisible;

namespace {

const QString FhvHinge = QStringLiteral("Петля 35\rA-100");
const QString FhvDowel = QStringLiteral("Шкант");

class FastHolesVisible : public VisibilityTest
{
protected:
    // A hinge with two hole kinds and a dowel with one, read from a file.
    void Load()
    {
        Fastener(FhvHinge, {{35, 12}, {8, 10}, {35, 12}});
        Fastener(FhvDowel, {{8, 30}});
        Fastener(FhvDowel, {{8, 30}});
        ReadModel(nullptr, &FFilter);
        FFrame.AddFasteners(&FFasts, &FFilter);
        FFrame.show();
    }
    QTreeWidgetItem *Root(int I) { return FFrame.VTFastTree()->topLevelItem(I); }
    static Qt::CheckState Tick(const QTreeWidgetItem *Node) { return Node->checkState(0); }
    // The ticks of the tree, fasteners followed by their holes.
    std::vector<Qt::CheckState> Ticks()
    {
        std::vector<Qt::CheckState> r;
        for (QTreeWidgetItemIterator it(FFrame.VTFastTree()); *it; ++it)
            r.push_back(Tick(*it));
        return r;
    }
    void AddMask(const QString &Mask)
    {
        FFrame.MaskList()->EditMask()->setText(Mask);
        FFrame.MaskList()->ButtonMaskAdd()->click();
    }

    TCreateDrawingsParamsObjFilter FFilter{"FastFilter", QString()};
    TFrameFastHolesVisible FFrame;
};

constexpr Qt::CheckState On = Qt::Checked, Off = Qt::Unchecked, Mixed = Qt::PartiallyChecked;

} // namespace

// Roots are the fasteners under their material caption, children the hole
// kinds under their short names; a fastener's tick follows its holes.
TEST_F(FastHolesVisible, TreeOfFastenersAndHoleKinds)
{
    FFilter.UserUnChecked = {QStringLiteral("Шкант [D=8x30]")};
    VtParams->Main()->MaterialNameWithArticul = false;
    Load();
    QTreeWidget *t = FFrame.VTFastTree();
    ASSERT_EQ(t->topLevelItemCount(), 2);
    EXPECT_EQ(Root(0)->text(0), QStringLiteral("Петля 35"));
    EXPECT_EQ(Root(1)->text(0), FhvDowel);
    EXPECT_EQ(Texts(Root(0)), (QStringList{QStringLiteral("[D=35x12]"), QStringLiteral("[D=8x10]")}));
    EXPECT_EQ(Ticks(), (std::vector<Qt::CheckState>{On, On, On, Off, Off}));

    TFastItem *hole = TFrameFastHolesVisible::FastItem(Root(1)->child(0));
    ASSERT_NE(hole, nullptr);
    EXPECT_EQ(hole->Hole->FullName, QStringLiteral("Шкант [D=8x30]"));
    EXPECT_EQ(hole->FastHoles, FFasts.FastHoles(FhvDowel));
    EXPECT_EQ(TFrameFastHolesVisible::FastItem(Root(1))->Hole, nullptr);

    VtParams->Main()->MaterialNameWithArticul = true;
    FFrame.AddFasteners(&FFasts, &FFilter);
    EXPECT_EQ(Root(0)->text(0), MaterialCaption(FhvHinge));
    EXPECT_NE(Root(0)->text(0), QStringLiteral("Петля 35"));
}

// Unticking a fastener unticks its holes; ticking one of them makes the
// fastener mixed, the other too ticks it; ticking a mixed fastener ticks all.
TEST_F(FastHolesVisible, FastenerAndHoleTicks)
{
    Load();
    Root(0)->setCheckState(0, Off);
    EXPECT_EQ(Ticks(), (std::vector<Qt::CheckState>{Off, Off, Off, On, On}));
    Root(0)->child(1)->setCheckState(0, On);
    EXPECT_EQ(Ticks(), (std::vector<Qt::CheckState>{Mixed, Off, On, On, On}));
    Root(0)->child(0)->setCheckState(0, On);
    EXPECT_EQ(Tick(Root(0)), On);
    Root(0)->child(0)->setCheckState(0, Off);
    Root(0)->setCheckState(0, On);
    EXPECT_EQ(Ticks(), (std::vector<Qt::CheckState>{On, On, On, On, On}));

    // Back as loaded: nothing is written, the hole entries stay as they were.
    FFrame.SaveFasteners(&FFasts, &FFilter);
    EXPECT_TRUE(FFilter.UserChecked.isEmpty());
    EXPECT_TRUE(FFilter.UserUnChecked.isEmpty());
    EXPECT_TRUE(FFasts.FastHoles(FhvHinge)->Item(0)->Checked);
}

// Only changed holes are written, each save appending again; the name moves
// out of the other list by its first occurrence.
TEST_F(FastHolesVisible, SavesOnlyTheChanges)
{
    FFilter.UserUnChecked = {QStringLiteral("Шкант [D=8x30]"), QStringLiteral("X"),
                             QStringLiteral("Шкант [D=8x30]")};
    Load();
    EXPECT_EQ(Tick(Root(1)), Off);
    Root(1)->setCheckState(0, On);
    Root(0)->child(1)->setCheckState(0, Off);
    FFrame.SaveFasteners(&FFasts, &FFilter);
    FFrame.SaveFasteners(&FFasts, &FFilter);
    const QString hinge8 = FhvHinge + QStringLiteral(" [D=8x10]");
    EXPECT_EQ(FFilter.UserChecked, (QStringList{QStringLiteral("Шкант [D=8x30]"), QStringLiteral("Шкант [D=8x30]")}));
    EXPECT_EQ(FFilter.UserUnChecked, (QStringList{QStringLiteral("X"), hinge8, hinge8}));
    EXPECT_FALSE(FFasts.FastHoles(FhvDowel)->Item(0)->Checked);
}

// The filter's masks are shown, not applied: a hole the user ticked against
// a mask stays ticked and is no change. A mask added later unticks matching
// holes by their full names at once; removing it ticks nothing again; Enter
// on a mask taken from the list applies the replaced one.
TEST_F(FastHolesVisible, MasksOnlyUntickWhenAdded)
{
    FFilter.Exceptions = {QStringLiteral("шкант*")};
    FFilter.UserChecked = {QStringLiteral("Шкант [D=8x30]")};
    Load();
    EXPECT_EQ(Ticks(), (std::vector<Qt::CheckState>{On, On, On, On, On}));
    EXPECT_EQ(FFrame.MaskList()->Masks(), QStringList{QStringLiteral("шкант*")});
    FFrame.SaveFasteners(&FFasts, &FFilter);
    EXPECT_EQ(FFilter.UserChecked, QStringList{QStringLiteral("Шкант [D=8x30]")});
    EXPECT_TRUE(FFilter.UserUnChecked.isEmpty());

    // Adding a mask applies the whole list, the loaded masks too.
    AddMask(QStringLiteral("*8x10]"));
    EXPECT_EQ(Ticks(), (std::vector<Qt::CheckState>{Mixed, On, Off, Off, Off}));
    QListWidget *list = FFrame.MaskList()->ListBoxMask();
    list->setCurrentRow(1);
    FFrame.MaskList()->ButtonMaskDelClick();
    EXPECT_EQ(Ticks(), (std::vector<Qt::CheckState>{Mixed, On, Off, Off, Off}));

    Root(0)->setCheckState(0, On);
    list->setCurrentRow(0);
    FFrame.MaskList()->ListBoxMaskClick();
    FFrame.MaskList()->EditMask()->setText(QStringLiteral("петля*35x12?"));
    QTest::keyClick(FFrame.MaskList()->EditMask(), Qt::Key_Return);
    EXPECT_EQ(FFrame.MaskList()->Masks(), QStringList{QStringLiteral("петля*35x12?")});
    EXPECT_EQ(Ticks(), (std::vector<Qt::CheckState>{Mixed, Off, On, Off, Off}));

    FFrame.SaveFasteners(&FFasts, &FFilter);
    EXPECT_EQ(FFilter.UserUnChecked,
              (QStringList{FhvHinge + QStringLiteral(" [D=35x12]"), QStringLiteral("Шкант [D=8x30]")}));
    EXPECT_TRUE(FFilter.UserChecked.isEmpty());
    EXPECT_EQ(FFilter.Exceptions, QStringList{QStringLiteral("петля*35x12?")});
}

// The incremental search finds a hole of a collapsed fastener.
TEST_F(FastHolesVisible, SearchReachesHoles)
{
    Load();
    QTreeWidget *t = FFrame.VTFastTree();
    EXPECT_FALSE(Root(1)->isExpanded());
    t->setCurrentItem(Root(0));
    t->keyboardSearch(QStringLiteral("[d=8x3"));
    EXPECT_EQ(t->currentItem(), Root(1)->child(0));
    EXPECT_TRUE(Root(1)->isExpanded());
}
