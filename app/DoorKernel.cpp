/*
 * Helps the door frames with their controls: it switches whole groups on or off, reads numbers
 * from edit boxes, opens the tab pages that hide a control, loads pictures and runs the fastener
 * choice. Number reading is layered: GetTextValue calls TryGetTextValue, which parses through
 * TryTextValue and, on failure, marks the box and leads the user to it through SetFocusControl.
 * The class keeps no state, so the calls need no order among themselves.
 */
#include "app/DoorKernel.h"

#include "app/FrameDoorParams.h"

#include "furniture/ParamFasteners.h"
#include "platform/SysUtils.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QStackedWidget>
#include <QTabWidget>

#include <cmath>

namespace {
// Where the wizard's pictures of type "Doors" lie among the program's resources.
const QString kDoorPictures = QStringLiteral(":/Doors/");
} // namespace

void TDoorKernel::EnableComponents(QWidget *Control, bool Value)
{
    // The search stops at direct children because the recursion covers the deeper levels.
    for (QWidget *c : Control->findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
        EnableComponents(c, Value);
        c->setEnabled(Value);
    }
}

void TDoorKernel::EnableComponentsSelf(QWidget *Control, bool Value)
{
    Control->setEnabled(Value);
    EnableComponents(Control, Value);
}

void TDoorKernel::EnableControlAndParent(QWidget *Control)
{
    for (QWidget *w = Control; w; w = w->parentWidget())
        w->setEnabled(true);
}

double TDoorKernel::GetTextValue(QLineEdit *Edit)
{
    double v = 0;
    return TryGetTextValue(Edit, v) ? v : 0;
}

bool TDoorKernel::TryTextValue(const QString &Text, double &Value)
{
    // Read in full precision: a value shown and read back must stay the same.
    QString text = Text;
    // With the comma turned into a point and the invariant settings below, "12,5" and "12.5" both
    // give 12.5 whatever the system locale. Value is left untouched when the text is refused.
    text.replace(QLatin1Char(','), QLatin1Char('.'));
    double v = 0;
    if (!TryStrToFloat(text, v, InvariantFormatSettings()) || !std::isfinite(v))
        return false;
    Value = v;
    return true;
}

bool TDoorKernel::TryGetTextValue(QLineEdit *Edit, double &Value)
{
    double v = 0;
    if (TryTextValue(Edit->text(), v)) {
        ClearInvalidInput(Edit);
        Value = v;
        return true;
    }
    MarkInvalidInput(Edit);
    SetFocusControl(Edit);
    // Unlike TryTextValue, a failure here overwrites Value, so the caller does not go on with an
    // older number.
    Value = 0;
    return false;
}

void TDoorKernel::SetFocusControl(QWidget *Ctrl)
{
    QList<QWidget *> chain;
    for (QWidget *w = Ctrl; w; w = w->parentWidget())
        chain.prepend(w);
    for (QWidget *w : chain) {
        // A tab page sits in the tab control's page stack.
        auto *stack = qobject_cast<QStackedWidget *>(w->parentWidget());
        // Both parents are checked because a QStackedWidget can also stand alone; such a stack
        // keeps its current page.
        auto *tabs = stack ? qobject_cast<QTabWidget *>(stack->parentWidget()) : nullptr;
        if (tabs && tabs->indexOf(w) >= 0)
            tabs->setCurrentWidget(w);
    }
    if (Ctrl->isEnabled() && Ctrl->focusPolicy() != Qt::NoFocus)
        Ctrl->setFocus(Qt::OtherFocusReason);
}

void TDoorKernel::LoadImage(QLabel *Image, const QList<QPixmap> &Images, int Index)
{
    Image->clear();
    if (Index >= 0 && Index < Images.size())
        Image->setPixmap(Images[Index]);
}

void TDoorKernel::LoadImageR(QLabel *Image, const QString &ResName)
{
    // Cleared before loading, so a name without a picture leaves an empty label and not the
    // previous picture.
    Image->clear();
    Image->setAlignment(Qt::AlignCenter);
    Image->setScaledContents(false);
    const QPixmap p = PictureR(ResName);
    if (!p.isNull())
        Image->setPixmap(p);
}

QPixmap TDoorKernel::PictureR(const QString &ResName)
{
    QPixmap p;
    if (ResName.isEmpty())
        return p;
    QFile f(kDoorPictures + ResName);
    if (!f.open(QIODevice::ReadOnly))
        return p;
    // A picture that does not decode gives none.
    if (!p.loadFromData(f.readAll()))
        p = QPixmap();
    return p;
}

QString TDoorKernel::FastEntry(const TParamFastener *Fast)
{
    if (!Fast)
        return QString();
    // The separator is added just when the path is not empty and lacks one: an empty path gives
    // the bare name, not a name with a leading separator.
    QString path = Fast->Path();
    if (!path.isEmpty() && !path.endsWith(QLatin1Char('/')) && !path.endsWith(QLatin1Char('\\')))
        path += QDir::separator();
    return path + Fast->Name();
}

std::unique_ptr<TParamFastener> TDoorKernel::SelectFast(const TParamFastener *Fast, const TParamFastFilter &Filter)
{
    QString file = FastEntry(Fast);
    QString code;
    const TParamFastener *chosen = nullptr;
    std::unique_ptr<TParamFastener> result;
    // The copy is made inside the callback, straight after the choice, so the caller does not
    // depend on how long the chosen object lives. A cancelled choice leaves result null.
    CallChooser([&] {
        if (TDoorFrameServices::Fasteners().ChooseFastener(file, code, Filter, TFastFilter(), chosen) && chosen)
            result = chosen->MakeCopy();
    });
    return result;
}
