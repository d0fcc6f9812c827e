// The typed-value field of an action: keys, caret, reading, focus and Tab.
#include "ActionHarness.h"

#include "editing/ActionValueEditor.h"
#include "editing/VirtualKeys.h"

#include <gtest/gtest.h>

namespace {
// Drives an action's value editors through a fake view, then checks their text, caret, value,
// focus and editing state. Keys and presses go through the driver to the action, which hands them
// to the editor that has the focus. GoogleTest builds a new fixture for each test, so editors
// added in one test don't reach the next.
struct ValueEditor : ::testing::Test
{
    TFakeActionView View;
    TActionOptions Options{&View.Designer, nullptr, nullptr};
    TActionPtr Action;
    // Built while Action is still null, as the constructor body fills it later, so the driver must
    // follow the member itself. Keep it declared after View and Action.
    TActionDriver Drive{View, Action};
    ValueEditor()
    {
        TRecordingAction::Reset(nullptr);
        Action = TActionClass::Of<TRecordingAction>().Create(&View, nullptr, &Options, nullptr);
    }
};
} // namespace

TEST_F(ValueEditor, TypingEditsAtTheCaret)
{
    struct Case
    {
        const char *Name;
        std::vector<uint16_t> Keys;
        const char *Text;
        // Counted from 1: after the last character it is the length plus one, so "4" ends at 2.
        int Caret;
    } cases[] = {
        {"left then insert", {'1', '2', VK_LEFT, '5'}, "152", 3},
        {"backspace at start", {'1', VK_LEFT, VK_BACK}, "1", 1},
        {"delete at caret", {'1', '2', VK_LEFT, VK_DELETE}, "1", 2},
        {"keypad and minus", {VK_SUBTRACT, VK_NUMPAD0 + 7, VK_DECIMAL_SEPARATOR, VK_NUMPAD0 + 5}, "-7,5", 5},
        {"right stops after the end", {'4', VK_RIGHT, VK_RIGHT}, "4", 2},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Name);
        TActionValueEditor *e = Action->AddValueEditor();
        // The first typed key replaces this text. In the first case "12" leaves the caret at 3,
        // Left moves it to 2, and 5 goes in there: "152", caret 3.
        e->SetText(QStringLiteral("99"));
        for (uint16_t k : c.Keys)
            EXPECT_EQ(Drive.Key(k), 0);
        EXPECT_EQ(e->Text(), QString::fromUtf8(c.Text));
        EXPECT_EQ(e->CaretPos(), c.Caret);
        // The first editor added keeps the focus, so one left over would take the next case's
        // keys.
        Action->FreeValueEditor(e);
    }
}

TEST_F(ValueEditor, ReadsEitherSeparatorAndIgnoresTinyChanges)
{
    TActionValueEditor *e = Action->AddValueEditor();
    for (const char *t : {"1,5", "1.5", " 1.5 "}) {
        e->SetText(QString::fromLatin1(t));
        EXPECT_DOUBLE_EQ(e->Value(), 1.5) << t;
    }
    e->SetText(QStringLiteral("abc"));
    EXPECT_DOUBLE_EQ(e->Value(), 0);
    e->SetText(QStringLiteral("10"));
    // Only 0.0004 away from the value shown, so the text isn't rewritten; 12 below does replace
    // it.
    e->SetValue(10.0004);
    EXPECT_EQ(e->Text(), QStringLiteral("10"));
    e->SetValue(12);
    EXPECT_DOUBLE_EQ(e->Value(), 12);
}

TEST_F(ValueEditor, EscapeIsLeftToTheActionAndEnterApplies)
{
    struct Apply : TRecordingAction
    {
        using TRecordingAction::TRecordingAction;
        int Applied = 0;
        void ValueEditorApply() override { ++Applied; }
    };
    TActionPtr a = TActionClass::Of<Apply>().Create(&View, nullptr, &Options, nullptr);
    TActionDriver d{View, a};
    TActionValueEditor *e = a->AddValueEditor();
    d.Key('3');
    EXPECT_TRUE(e->Editing());
    EXPECT_EQ(d.Key(VK_RETURN), 0);
    EXPECT_FALSE(e->Editing());
    EXPECT_EQ(static_cast<Apply *>(a.get())->Applied, 1);
    // Enter has already ended the editing here.
    d.Key(VK_ESCAPE);
    EXPECT_TRUE(a->Canceled()) << "Esc cancels the action, not the field";
}

TEST_F(ValueEditor, TabSkipsHiddenEditorsAndPressFocuses)
{
    TActionValueEditor *a = Action->AddValueEditor();
    TActionValueEditor *b = Action->AddValueEditor();
    TActionValueEditor *c = Action->AddValueEditor();
    EXPECT_EQ(Action->ValueEditor(), a);
    b->SetVisible(false);
    EXPECT_EQ(Drive.KeyUp(VK_TAB), 0);
    EXPECT_EQ(Action->ValueEditor(), c);
    Drive.Keys = ssShift;
    Drive.KeyUp(VK_TAB);
    EXPECT_EQ(Action->ValueEditor(), a);
    // The driver keeps its modifier state between calls.
    Drive.Keys = 0;
    c->SetVisible(false);
    Drive.KeyUp(VK_TAB);
    EXPECT_EQ(Action->ValueEditor(), a) << "no other visible editor";

    // Hiding the focused editor moves the focus away; a press on another
    // editor takes it and is not seen by the action.
    c->SetVisible(true);
    a->SetVisible(false);
    // b is still hidden, so c is the only candidate.
    EXPECT_EQ(Action->ValueEditor(), c);
    b->SetVisible(true);
    b->SetPosition(T2DPoint{50, 60});
    b->SetText(QStringLiteral("7"));
    Action->SetFocusedValueEditor(c);
    // Hits b at 2 along X and -5 along Y from its position, so the field extends towards smaller
    // Y.
    Drive.Press(mbLeft, 52, 55);
    EXPECT_EQ(Action->ValueEditor(), b);
    EXPECT_FALSE(Action->LeftBtnDown());
}
