/*
 * Builds a dialog from a list of field descriptions and checks what was typed when the user
 * accepts. The constructor makes one editor per field in the same order, so an index into FFields
 * is also an index into Editors. On OK, accept() copies the editors back into FFields, runs
 * CheckEntryFields and only then hands the fields to the callback. CheckEntryFields touches no
 * widgets: it reports the index of the faulty field, which accept() turns into keyboard focus.
 */
#include "app/FormMaterialChooserEntry.h"

#include "core/Localization.h"
#include "core/MessageDialogs.h"
#include "core/VorParamsLibs.h"
#include "platform/SysUtils.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <cmath>

namespace {

bool IsColorText(const QString &Text)
{
    QString s = Text.trimmed();
    if (s.startsWith(QLatin1Char('#')))
        s.remove(0, 1);
    bool ok = false;
    s.toUInt(&ok, 16);
    // The length counts beside the parse: "FFF" is valid hexadecimal but has three characters, so
    // it is refused.
    return ok && s.size() == 6;
}

} // namespace

double TEntryField::Number() const
{
    double v = 0;
    // Text that does not parse gives 0 too, so a caller cannot tell it from a typed 0.
    return TryTextToFloat(Value.trimmed(), v) ? v : 0;
}

QString CheckEntryFields(const std::vector<TEntryField> &Fields, int &BadField)
{
    for (size_t i = 0; i < Fields.size(); ++i) {
        const TEntryField &f = Fields[i];
        const QString text = f.Value.trimmed();
        // Set before the checks, so that each return below leaves the faulty index; a full pass
        // resets it to -1.
        BadField = int(i);
        if (f.Required && text.isEmpty())
            return TranslateFormat("Заполните поле \"%s\".", f.Caption);
        if (text.isEmpty())
            continue;
        if (f.Kind == TEntryField::efNumber) {
            double v = 0;
            // NaN must stop here: comparisons with it are false, so it would slip past the bounds
            // below.
            if (!TryTextToFloat(text, v) || !std::isfinite(v))
                return TranslateFormat("Поле \"%s\": введите число.", f.Caption);
            if (f.Rule == TEntryField::nrPositive && v <= 0)
                return TranslateFormat("Поле \"%s\": значение должно быть больше нуля.", f.Caption);
            if (f.Rule == TEntryField::nrNotNegative && v < 0)
                return TranslateFormat("Поле \"%s\": значение не может быть отрицательным.", f.Caption);
            // Compares the magnitude: with Max 100 and nrAny, both 150 and -150 are refused.
            if (f.Max > 0 && std::abs(v) > f.Max)
                return TranslateFormat("Поле \"%s\": значение не может быть больше %s.", f.Caption,
                                       FloatToStr(f.Max, FormatSettings));
        } else if (f.Kind == TEntryField::efColor && !IsColorText(text)) {
            return TranslateFormat("Поле \"%s\": введите цвет шестью шестнадцатеричными цифрами RRGGBB.", f.Caption);
        }
    }
    BadField = -1;
    return QString();
}

TFormMaterialEntry::TFormMaterialEntry(const QString &Caption, std::vector<TEntryField> Fields, TApply Apply,
                                       QWidget *Parent)
    : QDialog(Parent), FFields(std::move(Fields)), FApply(std::move(Apply))
{
    setObjectName(QStringLiteral("FormMaterialEntry"));
    setWindowTitle(Caption);
    auto *form = new QFormLayout;
    // Reads the member, because the parameter was moved from above.
    for (const TEntryField &f : FFields) {
        QWidget *editor = nullptr;
        if (f.Kind == TEntryField::efChoice) {
            auto *combo = new QComboBox(this);
            combo->addItems(f.Choices);
            // An empty or non-numeric Value converts to 0 and selects the first choice.
            combo->setCurrentIndex(f.ChoiceIndex());
            editor = combo;
        } else {
            auto *edit = new QLineEdit(f.Value, this);
            edit->setMinimumWidth(f.Kind == TEntryField::efText ? 260 : 90);
            editor = edit;
        }
        form->addRow(f.Caption + QLatin1Char(':'), editor);
        Editors.push_back(editor);
    }
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setText(TranslateText("ОК"));
    buttons->button(QDialogButtonBox::Cancel)->setText(TranslateText("Отмена"));
    connect(buttons, &QDialogButtonBox::accepted, this, &TFormMaterialEntry::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons);
    if (!Editors.empty())
        Editors.front()->setFocus();
}

bool TFormMaterialEntry::Run(QWidget *Parent, const QString &Caption, std::vector<TEntryField> Fields, TApply Apply)
{
    TFormMaterialEntry form(Caption, std::move(Fields), std::move(Apply), Parent);
    // True means Apply, if given, has already accepted the fields.
    return form.exec() == QDialog::Accepted;
}

void TFormMaterialEntry::accept()
{
    for (size_t i = 0; i < FFields.size(); ++i) {
        if (auto *combo = qobject_cast<QComboBox *>(Editors[i]))
            FFields[i].Value = QString::number(combo->currentIndex());
        else
            FFields[i].Value = static_cast<QLineEdit *>(Editors[i])->text();
    }
    int bad = -1;
    const QString error = CheckEntryFields(FFields, bad);
    if (!error.isEmpty()) {
        TDialogs::ErrBox(error);
        // A non-empty error comes only from inside the checking loop, so bad is a valid index
        // here.
        Editors[size_t(bad)]->setFocus();
        if (auto *edit = qobject_cast<QLineEdit *>(Editors[size_t(bad)]))
            edit->selectAll();
        return;
    }
    // Without a callback, passing the check is enough. After a refusal, the next OK reads the
    // editors afresh.
    if (FApply && !FApply(FFields))
        return;
    QDialog::accept();
}
