/*
 * Lets the user type a number into a small field painted over the view. The action hands keys to
 * the focused editor's KeyDown, which changes the text and caret, zeroes a key it took and reports
 * back to the action. Value parses the text on demand, so the text is the only stored form of the
 * number. Focus belongs to the action: showing or hiding an editor changes the action's focused
 * editor, and Editing checks it. Draw and Bounds use the same box, so a press hits what is seen.
 */
#include "editing/ActionValueEditor.h"

#include "editing/ActionOverlay.h"
#include "editing/BaseAction.h"
#include "editing/VirtualKeys.h"
#include "kernel3d/Designer3D.h"
#include "kernel3d/GL2DPaint.h"
#include "kernel3d/Renderer3D.h"

#include <cmath>

namespace {
// The editor's text: 15 pixels high; the stroke font measures and draws
// along its angle, so the width is taken at the angle the field was laid
// out with and the text drawn upright.
constexpr double TextSize = 15;
constexpr double MeasureAngle = 1.31;
constexpr double DrawAngle = 1.5707963267948966;
} // namespace

TActionValueEditor::TActionValueEditor(TBaseAction *AAction) : FAction(AAction) {}

TActionValueEditor::~TActionValueEditor() = default;

bool TActionValueEditor::Editing() const noexcept
{
    // The flag alone is not enough: an editor that lost the focus does not count as editing even
    // while its own flag is still set.
    return FEditing && FAction->ValueEditor() == this;
}

void TActionValueEditor::Repaint() const
{
    FAction->DS()->Repaint();
}

void TActionValueEditor::Changed()
{
    FAction->ValueEditorChanged();
    Repaint();
}

void TActionValueEditor::SetText(const QString &Value)
{
    FText = Value;
    Repaint();
}

void TActionValueEditor::SetPosition(const T2DPoint &Value)
{
    FPosition = Value;
    Repaint();
}

void TActionValueEditor::SetVisible(bool Value)
{
    if (Value == FVisible)
        return;
    FVisible = Value;
    if (!Value) {
        if (FAction->ValueEditor() == this)
            MoveFocusAway();
    } else {
        FAction->SetFocusedValueEditor(this);
        Repaint();
    }
}

void TActionValueEditor::MoveFocusAway()
{
    Repaint();
    TActionValueEditor *next = nullptr;
    // Takes the first visible editor in list order, not the nearest one; with no other visible
    // editor next stays null and the action has no focused editor.
    for (int i = 0; i < FAction->ValueEditorCount() && !next; ++i) {
        TActionValueEditor *e = FAction->ValueEditors(i);
        if (e != this && e->Visible())
            next = e;
    }
    FEditing = false;
    FAction->SetFocusedValueEditor(next);
}

double TActionValueEditor::Value() const
{
    // Typed with a comma (the key of the decimal separator), stored with
    // either: both separators read as the decimal point.
    QString s = FText.trimmed();
    s.replace(QLatin1Char(','), QLatin1Char('.'));
    double v = 0;
    if (!TryStrToFloat(s, v, InvariantFormatSettings()))
        return 0;
    return v;
}

void TActionValueEditor::SetValue(double AValue)
{
    // Compares with the parsed text, so a field reading "1,50" keeps that spelling when 1.5 is set
    // and is not reformatted under the user.
    if (std::abs(AValue - Value()) < 0.001)
        return;
    FText = FAction->DS()->FloatToStr(AValue);
    Repaint();
}

double TActionValueEditor::TextWidth(const QString &S) const
{
    return FAction->DS()->Render()->TextLength(S, TextSize, MeasureAngle);
}

T2DRect TActionValueEditor::Bounds() const
{
    const double x = FPosition.x, y = FPosition.y, w = TextWidth(FText);
    return T2DRect::Create(x - 3, y - TextSize - 3, x + w + 3, y + 3);
}

void TActionValueEditor::KeyDown(uint16_t &Key)
{
    // A read-only editor leaves the key untouched, so the action can still use it.
    if (Key == 0 || FReadOnly)
        return;
    QChar typed;
    if (Key >= VK_0 && Key <= VK_9)
        typed = QChar('0' + (Key - VK_0));
    else if (Key >= VK_NUMPAD0 && Key <= VK_NUMPAD9)
        typed = QChar('0' + (Key - VK_NUMPAD0));
    else if (Key == VK_OEM_MINUS || Key == VK_SUBTRACT)
        typed = QLatin1Char('-');
    else if (Key == VK_DECIMAL_SEPARATOR)
        typed = QLatin1Char(',');
    if (!typed.isNull()) {
        // The first character typed replaces the old text: "12" followed by the key 5 becomes "5",
        // with the caret at 2.
        if (!Editing()) {
            FText.clear();
            FCaretPos = 1;
            FEditing = true;
        }
        // FCaretPos counts from 1 and names the gap before a character, while QString counts from
        // 0, hence the minus one.
        FText.insert(FCaretPos - 1, typed);
        ++FCaretPos;
        Key = 0;
        Changed();
    } else if (Editing()) {
        switch (Key) {
        case VK_LEFT:
            FCaretPos = std::max(1, FCaretPos - 1);
            Key = 0;
            FAction->ValueEditorChanged();
            break;
        case VK_RIGHT:
            // One past the last character is the end position: a text of 3 characters allows caret
            // positions 1 to 4.
            FCaretPos = std::min(int(FText.size()) + 1, FCaretPos + 1);
            Key = 0;
            FAction->ValueEditorChanged();
            break;
        case VK_BACK:
            if (FCaretPos > 1) {
                // With "12" and the caret at 3, index 1 is removed, which leaves "1" and the caret
                // at 2.
                FText.remove(FCaretPos - 2, 1);
                --FCaretPos;
            }
            Key = 0;
            FAction->ValueEditorChanged();
            break;
        case VK_CANCEL:
            FEditing = false;
            Key = 0;
            break;
        case VK_RETURN:
            // Editing ends before the action is told, so ValueEditorApply already finds the field
            // out of typing mode.
            FEditing = false;
            Key = 0;
            FAction->ValueEditorApply();
            break;
        case VK_DELETE:
            if (FCaretPos >= 1 && FCaretPos <= FText.size())
                FText.remove(FCaretPos - 1, 1);
            Key = 0;
            FAction->ValueEditorChanged();
            break;
        default:
            break;
        }
    }
    if (Key == 0)
        Repaint();
}

void TActionValueEditor::KeyUp(uint16_t &) {}

void TActionValueEditor::Draw()
{
    TDesigner3D *ds = FAction->DS();
    TGLCanvas *canvas = ds->Canvas();
    IGLOverlay *gl = canvas->Target();
    if (!gl)
        return;
    const double x = FPosition.x, y = FPosition.y, w = TextWidth(FText);
    const bool focused = FAction->ValueEditor() == this;
    // The focused field is drawn at 0.8 opacity even when it is transparent; the others drop to
    // 0.4 only if transparent.
    GLColor4(*gl, 0xFFFFFF, (!FTransparent || focused) ? 0.8 : 0.4);
    OverlayFillRect(*gl, x - 3, y + 3, x + w + 3, y - 18);
    TRenderer *r = ds->Render();
    r->SetColor(0);
    r->DrawText(x, y, FText, -TextSize, DrawAngle);
    canvas->Pen()->SetColor(0x808080);
    canvas->Pen()->SetWidth(1);
    canvas->MoveTo(x - 3, y + 3);
    canvas->LineTo(x + w + 3, y + 3);
    canvas->LineTo(x + w + 3, y - 18);
    canvas->LineTo(x - 3, y - 18);
    canvas->LineTo(x - 3, y + 3);
    if (Editing()) {
        // Only the text left of the caret is measured, which gives the caret's offset from the
        // start of the field.
        const double d = TextWidth(FText.left(FCaretPos - 1));
        canvas->Pen()->SetColor(0xB3ADAB);
        canvas->MoveTo(x + d + 0.1, y - 18);
        canvas->LineTo(x + d - 5.645161290322581, y + 3);
    }
}
