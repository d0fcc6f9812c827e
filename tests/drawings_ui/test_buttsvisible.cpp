// The edge-band visibility frame on band lists read from a model file: the
// ticks of loading, masks that only untick, and a save that writes only the
// user's changes.
#include "VisibilityFixture.h"

#include "drawings/ui/VorButtsVisible.h"
#include "drawings/ui/VorMaskList.h"

#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>

using drawings::TButtItem;
using drawings::TCreateDrawingsParamsObjFilter;
using drawings::TFrameButtsVisible;

namespace {

class ButtsVisible : public VisibilityTest
{
protected:
    // Loads the frame on the bands of the model with the filter.
    void Load()
    {
        ReadModel(&FFilter, nullptr);
        FFrame.AddButts(&FButts, &FFilter);
        FFrame.show();
    }
    QTreeWidgetItem *Node(const QString &Name)
    {
        const auto found = FFrame.VTFastTree()->findItems(Name, Qt::MatchExactly);
        EXPECT_EQ(found.size(), 1) << Name.toStdString();
        return found.value(0);
    }
    QStringList Ticked()
    {
        QStringList r;
        QTreeWidget *t = FFrame.VTFastTree();
        for (int i = 0; i < t->topLevelItemCount(); ++i)
            if (t->topLevelItem(i)->checkState(0) == Qt::Checked)
                r << t->topLevelItem(i)->text(0);
        return r;
    }
    void AddMask(const QString &Mask)
    {
        FFrame.MaskList()->EditMask()->setText(Mask);
        FFrame.MaskList()->ButtonMaskAdd()->click();
    }
    void ChooseMask(int Row)
    {
        FFrame.MaskList()->ListBoxMask()->setCurrentRow(Row);
        FFrame.MaskList()->ListBoxMaskClick();
    }

    TCreateDrawingsParamsObjFilter FFilter{"ButtFilter", QString()};
    TFrameButtsVisible FFrame;
};

} // namespace

// The bands come sorted, once each, ticked unless the filter leaves them out;
// the masks of the filter are shown and not applied.
TEST_F(ButtsVisible, LoadsTicksAsTheFilterSays)
{
    Panel({QStringLiteral("ПВХ 2"), QStringLiteral("ABS 1"), QStringLiteral("ПВХ 2")});
    Panel({QStringLiteral("Кромка"), QStringLiteral("ПВХ 0,4")});
    FFilter.Exceptions = {QStringLiteral("пвх*")};
    FFilter.UserChecked = {QStringLiteral("ПВХ 0,4")};
    FFilter.UserUnChecked = {QStringLiteral("Кромка")};
    Load();

    QTreeWidget *t = FFrame.VTFastTree();
    ASSERT_EQ(t->topLevelItemCount(), 4);
    EXPECT_EQ(Texts(t->invisibleRootItem()), (QStringList{QStringLiteral("ABS 1"), QStringLiteral("Кромка"),
                                                          QStringLiteral("ПВХ 0,4"), QStringLiteral("ПВХ 2")}));
    EXPECT_EQ(Ticked(), (QStringList{QStringLiteral("ABS 1"), QStringLiteral("ПВХ 0,4")}));
    EXPECT_EQ(FFrame.MaskList()->Masks(), QStringList{QStringLiteral("пвх*")});
    const TButtItem *item = TFrameButtsVisible::ButtItem(Node(QStringLiteral("Кромка")));
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->Name, QStringLiteral("Кромка"));
    EXPECT_FALSE(item->Checked);

    // Nothing changed: the user lists stay as they were.
    FFrame.SaveButts();
    EXPECT_EQ(FFilter.UserChecked, QStringList{QStringLiteral("ПВХ 0,4")});
    EXPECT_EQ(FFilter.UserUnChecked, QStringList{QStringLiteral("Кромка")});

    // Ticking a band the filter left out moves it from one list to the other.
    Node(QStringLiteral("Кромка"))->setCheckState(0, Qt::Checked);
    FFrame.SaveButts();
    EXPECT_EQ(FFilter.UserChecked, (QStringList{QStringLiteral("ПВХ 0,4"), QStringLiteral("Кромка")}));
    EXPECT_TRUE(FFilter.UserUnChecked.isEmpty());
}

// No bands: an empty list, and saving writes the masks alone.
TEST_F(ButtsVisible, EmptyModelSavesOnlyTheMasks)
{
    FFilter.Exceptions = {QStringLiteral("a*")};
    FFilter.UserChecked = {QStringLiteral("X")};
    FFilter.UserUnChecked = {QStringLiteral("Y")};
    Load();
    EXPECT_EQ(FFrame.VTFastTree()->topLevelItemCount(), 0);
    AddMask(QStringLiteral("b?"));
    FFrame.SaveButts();
    EXPECT_EQ(FFilter.Exceptions, (QStringList{QStringLiteral("a*"), QStringLiteral("b?")}));
    EXPECT_EQ(FFilter.UserChecked, QStringList{QStringLiteral("X")});
    EXPECT_EQ(FFilter.UserUnChecked, QStringList{QStringLiteral("Y")});
}

// A new mask unticks at once, in any letter case; a case variant of a listed
// mask is not added; deleting a mask ticks nothing again; a band unticked by
// a mask is saved as the user's change.
TEST_F(ButtsVisible, MasksOnlyUntick)
{
    Panel({QStringLiteral("ПВХ 2"), QStringLiteral("ABS 1"), QStringLiteral("ПВХ 0,4")});
    Load();
    ASSERT_EQ(Ticked().size(), 3);

    AddMask(QStringLiteral("пвх 2*"));
    EXPECT_EQ(Ticked(), (QStringList{QStringLiteral("ABS 1"), QStringLiteral("ПВХ 0,4")}));
    EXPECT_TRUE(FFrame.MaskList()->EditMask()->text().isEmpty());

    AddMask(QStringLiteral("ПВХ 2*"));
    EXPECT_EQ(FFrame.MaskList()->Masks(), QStringList{QStringLiteral("пвх 2*")});

    // Enter on a new mask adds and applies it as "+" does.
    FFrame.MaskList()->EditMask()->setText(QStringLiteral("abs?1"));
    QTest::keyClick(FFrame.MaskList()->EditMask(), Qt::Key_Return);
    EXPECT_EQ(Ticked(), QStringList{QStringLiteral("ПВХ 0,4")});

    ChooseMask(0);
    FFrame.MaskList()->ButtonMaskDel()->click();
    EXPECT_EQ(FFrame.MaskList()->Masks(), QStringList{QStringLiteral("abs?1")});
    EXPECT_EQ(Ticked(), QStringList{QStringLiteral("ПВХ 0,4")});

    FFrame.SaveButts();
    EXPECT_TRUE(FFilter.UserChecked.isEmpty());
    EXPECT_EQ(FFilter.UserUnChecked, (QStringList{QStringLiteral("ABS 1"), QStringLiteral("ПВХ 2")}));
    EXPECT_EQ(FFilter.Exceptions, QStringList{QStringLiteral("abs?1")});
}

// A band switched off and on again is no change; a change saved twice is
// appended twice.
TEST_F(ButtsVisible, SwitchingBackWritesNothing)
{
    Panel({QStringLiteral("ПВХ 2"), QStringLiteral("ABS 1")});
    FFilter.UserChecked = {QStringLiteral("ABS 1")};
    Load();
    QTreeWidgetItem *pvc = Node(QStringLiteral("ПВХ 2"));
    pvc->setCheckState(0, Qt::Unchecked);
    pvc->setCheckState(0, Qt::Checked);
    FFrame.SaveButts();
    EXPECT_EQ(FFilter.UserChecked, QStringList{QStringLiteral("ABS 1")});
    EXPECT_TRUE(FFilter.UserUnChecked.isEmpty());

    pvc->setCheckState(0, Qt::Unchecked);
    FFrame.SaveButts();
    FFrame.SaveButts();
    EXPECT_EQ(FFilter.UserChecked, QStringList{QStringLiteral("ABS 1")});
    EXPECT_EQ(FFilter.UserUnChecked, (QStringList{QStringLiteral("ПВХ 2"), QStringLiteral("ПВХ 2")}));
}

// Enter on a mask taken from the list replaces it and applies the masks; an
// empty text replaces it too and is stored as an empty mask.
TEST_F(ButtsVisible, EnterReplacesAnEditedMask)
{
    Panel({QStringLiteral("ПВХ 2"), QStringLiteral("ABS 1")});
    FFilter.Exceptions = {QStringLiteral("дсп*"), QStringLiteral("лдсп*")};
    Load();
    QLineEdit *edit = FFrame.MaskList()->EditMask();

    ChooseMask(1);
    EXPECT_EQ(edit->text(), QStringLiteral("лдсп*"));
    edit->setText(QStringLiteral("abs*"));
    QTest::keyClick(edit, Qt::Key_Return);
    EXPECT_EQ(FFrame.MaskList()->Masks(), (QStringList{QStringLiteral("дсп*"), QStringLiteral("abs*")}));
    EXPECT_EQ(Ticked(), QStringList{QStringLiteral("ПВХ 2")});

    ChooseMask(0);
    edit->clear();
    QTest::keyClick(edit, Qt::Key_Return);
    EXPECT_EQ(Ticked(), QStringList{QStringLiteral("ПВХ 2")});
    FFrame.SaveButts();
    EXPECT_EQ(FFilter.Exceptions, (QStringList{QString(), QStringLiteral("abs*")}));
}
