// Notification entries: selecting the object an entry concerns, and entries
// freed by their own handler.
#include "editing/ActionNotify.h"

#include "RecordingNotifyWindow.h"

#include "kernel3d/Designer3D.h"
#include "kernel3d/Model3D.h"
#include "kernel3d/Object3D.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Derives from TObject so that TNotifyEvent can bind its method. With ClearWindow set, the handler
// empties the window and so frees the entry that is calling it.
struct TSelectLog : TObject
{
    std::vector<TObject *> Senders;
    TRecordingNotifyWindow *ClearWindow = nullptr;
    void Selected(TObject *Sender)
    {
        // The sender is stored before the window may be cleared. After a clear the stored pointer
        // dangles, so it may be counted but not followed.
        Senders.push_back(Sender);
        if (ClearWindow)
            ClearWindow->Clear();
    }
};

class TCountButton : public TNotifyWindowButton
{
public:
    using TNotifyWindowButton::TNotifyWindowButton;
    void Click() override { ++Clicks; }
    int Clicks = 0;
};

struct ActionNotify : ::testing::Test
{
    // Declared first because the model and both objects come from it. Members are destroyed in
    // reverse order, so the window and its entries go while the designer still exists.
    TDesigner3D DS;
    TModel3D *M = DS.Model();
    TObject3D *A = TObject3D::CreateOwned<T3DObjectList>(M);
    TObject3D *B = TObject3D::CreateOwned<T3DObjectList>(M);
    TSelectLog Log;
    TRecordingNotifyWindow Window;
};

} // namespace

TEST_F(ActionNotify, EntryKeepsItsObjectsAndCallsOnSelect)
{
    TActionNotify *n = Window.Add(std::make_unique<TActionNotify>(QStringLiteral("Контур не замкнут")));
    EXPECT_TRUE(Window.Visible());
    EXPECT_EQ(n->Description(), QStringLiteral("Контур не замкнут"));
    // Objects are recorded by UID, and AddObject returns the index of the new record, counted from
    // 0.
    EXPECT_EQ(n->AddObject(A->UID()), 0);
    EXPECT_EQ(n->AddObject(B->UID()), 1);
    EXPECT_EQ(n->Objects().Count(), 2);
    EXPECT_FALSE(n->CanFix());
    EXPECT_FALSE(n->Fix());
    n->Select();   // no handler: nothing
    n->SetOnSelect(TNotifyEvent(&Log, &TSelectLog::Selected));
    n->Select();
    ASSERT_EQ(Log.Senders.size(), 1u);
    EXPECT_EQ(Log.Senders[0], n);

    auto button = std::make_unique<TCountButton>(QStringLiteral("Исправить"));
    // Taken before the move, as the unique_ptr is empty once the window owns the button.
    TCountButton *b = button.get();
    EXPECT_EQ(b->Caption(), QStringLiteral("Исправить"));
    Window.AddButton(std::move(button));
    b->Click();
    EXPECT_EQ(b->Clicks, 1);
}

TEST_F(ActionNotify, ObjectEntrySelectsOnlyItsObject)
{
    // B starts selected, so the test can tell a replaced selection from one that was merely
    // extended by A.
    B->SetSelected(true);
    TActionNotify *n = Window.Add(std::make_unique<TActionObjectNotify>(QStringLiteral("x"), A));
    n->SetOnSelect(TNotifyEvent(&Log, &TSelectLog::Selected));
    n->Select();
    EXPECT_EQ(Log.Senders.size(), 1u);
    EXPECT_TRUE(A->Selected());
    EXPECT_FALSE(B->Selected());
    EXPECT_EQ(M->SelectionCount(), 1);
}

TEST_F(ActionNotify, ObjectEntryOfADeletedObjectOnlyCallsOnSelect)
{
    B->SetSelected(true);
    TActionNotify *n = Window.Add(std::make_unique<TActionObjectNotify>(QStringLiteral("x"), A));
    n->SetOnSelect(TNotifyEvent(&Log, &TSelectLog::Selected));
    // A is gone before Select runs, so the entry has to find that out without touching the object.
    // B staying selected shows that the old selection is not cleared first.
    A->Free();
    n->Select();
    EXPECT_EQ(Log.Senders.size(), 1u);
    EXPECT_TRUE(B->Selected()) << "the selection is left alone";
}

TEST_F(ActionNotify, HandlerThatClearsTheWindowEndsTheSelection)
{
    B->SetSelected(true);
    TActionNotify *n = Window.Add(std::make_unique<TActionObjectNotify>(QStringLiteral("x"), A));
    n->SetOnSelect(TNotifyEvent(&Log, &TSelectLog::Selected));
    // From here on n must not be used after Select. A stays unselected and B selected, which shows
    // that the handler runs before the selection step and that the step is dropped once the entry
    // is gone.
    Log.ClearWindow = &Window;
    n->Select();   // the entry is freed inside its own handler
    EXPECT_TRUE(Window.Entries.empty());
    EXPECT_FALSE(A->Selected());
    EXPECT_TRUE(B->Selected());
}
