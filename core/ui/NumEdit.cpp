#include "core/ui/NumEdit.h"

#include "core/Localization.h"
#include "core/MessageDialogs.h"
#include "platform/SysUtils.h"

#include <QKeyEvent>
#include <QScopedValueRollback>

namespace {

// "0.###": at most three decimals, none when they are zeros; a value that
// rounds to zero is "0" (no "-0").
QString FormatUpTo3(double v)
{
    QString s = FloatToStrF(v, TFloatFormat::ffFixed, 15, 3, FormatSettings);
    const QChar sep = FormatSettings.DecimalSeparator;
    const qsizetype at = s.indexOf(sep);
    if (at >= 0) {
        while (s.endsWith(QLatin1Char('0')))
            s.chop(1);
        if (s.endsWith(sep))
            s.chop(1);
    }
    if (s == QLatin1String("-0"))
        s = QStringLiteral("0");
    return s;
}

bool IsDigit(QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); }

} // namespace

TNumEdit::TNumEdit(QWidget *parent)
    : QLineEdit(parent)
{
    setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    SetValue(0);
}

QString TNumEdit::FormatBound(double v)
{
    return FormatUpTo3(v);
}

double TNumEdit::Value() const
{
    double v;
    if (text() == FormatUpTo3(FValue))
        return FValue;   // untouched since set: keep the full precision
    return TryStrToFloat(text(), v, FormatSettings) ? v : FValue;
}

void TNumEdit::SetValue(double v)
{
    FValue = v;
    ValueChanged();
}

void TNumEdit::ValueChanged()
{
    // The decimals follow the value; the text shows it with them.
    const QString s = FormatUpTo3(FValue);
    const qsizetype at = s.indexOf(FormatSettings.DecimalSeparator);
    FDecimalPlaces = at >= 0 ? int(s.size() - at - 1) : 0;
    if (text() != s)
        setText(s);
}

void TNumEdit::keyPressEvent(QKeyEvent *e)
{
    const QString typed = e->text();
    const bool command = e->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
    bool printable = !typed.isEmpty() && !command;
    for (QChar c : typed)
        if (c.unicode() < 32 || c.unicode() == 127)
            printable = false;
    if (printable) {
        // Only the characters of a number reach the box.
        const QChar sep = FormatSettings.DecimalSeparator;
        QString accepted;
        for (QChar c : typed) {
            if (c == QLatin1Char(',') || c == QLatin1Char('.') || c == sep)
                accepted += sep;
            else if (c == QLatin1Char('-') || IsDigit(c))
                accepted += c;
        }
        if (accepted.isEmpty()) {
            e->accept();
            return;
        }
        if (accepted != typed) {
            QKeyEvent replaced(e->type(), e->key(), e->modifiers(), accepted, e->isAutoRepeat(), e->count());
            QLineEdit::keyPressEvent(&replaced);
            e->setAccepted(replaced.isAccepted());
            return;
        }
    }
    QLineEdit::keyPressEvent(e);
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
        double v;
        if (text() != FormatUpTo3(FValue) && TryStrToFloat(text(), v, FormatSettings))
            SetValue(StrToFloat(FormatUpTo3(v), FormatSettings));
        RangeCheck();
    }
}

void TNumEdit::RangeCheck()
{
    FError = false;
    double v;
    if (!TryStrToFloat(text(), v, FormatSettings))
        return;
    v = Value();
    if (v < FMin || !(v <= FMax)) {
        FError = true;
        const QScopedValueRollback<bool> guard(FChecking, true);
        TDialogs::ErrBox(TranslateFormat("Значение должено быть в интервале от %s до %s", FormatBound(FMin),
                                       FormatBound(FMax)));
    }
}

void TNumEdit::DoExit()
{
    // A typed number takes the shown precision, as after Enter.
    double v;
    if (text() != FormatUpTo3(FValue) && TryStrToFloat(text(), v, FormatSettings))
        SetValue(StrToFloat(FormatUpTo3(v), FormatSettings));
    RangeCheck();
    if (text().isEmpty() && FMin <= 0 && FMax >= 0)
        SetValue(0);
}

void TNumEdit::focusOutEvent(QFocusEvent *e)
{
    // Only leaving the box inside its window counts. The window losing
    // activation (another program, a closing window, and the error box itself)
    // or a context menu opening is no exit: checking then would raise box upon
    // box, the focus comes back to the box afterwards.
    const Qt::FocusReason reason = e->reason();
    if (!FChecking && reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason)
        DoExit();
    QLineEdit::focusOutEvent(e);
}

bool TNumEdit::Error()
{
    DoExit();
    return FError;
}
