// A typed-value field drawn in the 3D view next to the cursor: the user types
// a number while the mouse keeps driving the action. The action owns its
// editors and gives the focused one every key first.
#pragma once

#include "geometry/Geometry2D.h"

#include <QString>

#include <cstdint>

class TBaseAction;

class TActionValueEditor
{
public:
    // Appended to the action's editors; focused when the action has none.
    // Made by TBaseAction::AddValueEditor, which owns it.
    explicit TActionValueEditor(TBaseAction *AAction);
    ~TActionValueEditor();
    TActionValueEditor(const TActionValueEditor &) = delete;
    TActionValueEditor &operator=(const TActionValueEditor &) = delete;

    TBaseAction *Action() const noexcept { return FAction; }
    const QString &Text() const noexcept { return FText; }
    void SetText(const QString &Value);
    const T2DPoint &Position() const noexcept { return FPosition; }
    void SetPosition(const T2DPoint &Value);
    bool Visible() const noexcept { return FVisible; }
    void SetVisible(bool Value);
    int Tag() const noexcept { return FTag; }
    void SetTag(int Value) noexcept { FTag = Value; }
    bool ReadOnly() const noexcept { return FReadOnly; }
    void SetReadOnly(bool Value) noexcept { FReadOnly = Value; }
    bool Transparent() const noexcept { return FTransparent; }
    void SetTransparent(bool Value) noexcept { FTransparent = Value; }
    int CaretPos() const noexcept { return FCaretPos; }
    // This editor has the focus and the user is typing into it.
    bool Editing() const noexcept;
    void StopEditing() noexcept { FEditing = false; }

    // The text as a number; "1,5" and "1.5" both read 1.5; 0 when the text
    // is no number.
    double Value() const;
    // Ignored when within 0.001 of the current value.
    void SetValue(double AValue);

    // The rectangle hit by a press, in view pixels (y downward; Bottom is
    // the upper edge on screen).
    T2DRect Bounds() const;
    // Width of a text as the editor draws it.
    double TextWidth(const QString &S) const;

    // A key from the action; set to 0 when taken.
    void KeyDown(uint16_t &Key);
    void KeyUp(uint16_t &Key);
    void Draw();
    // Moves the focus to the first other visible editor, or none.
    void MoveFocusAway();

private:
    void Changed();
    void Repaint() const;

    TBaseAction *FAction;
    QString FText;
    T2DPoint FPosition{0, 0};
    bool FEditing = false;
    int FCaretPos = 0;
    bool FVisible = true;
    int FTag = 0;
    bool FReadOnly = false;
    bool FTransparent = true;
};
