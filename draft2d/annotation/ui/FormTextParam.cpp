/*
 * Shows the text settings in a small form and writes them back on OK. The constructor fills the
 * fields from the settings object it was handed, and done checks every number before it stores
 * anything, so cancelling or a bad entry leaves the settings as they were. EditTextParamsDialog
 * runs the form on the program's shared settings.
 */
#include "draft2d/annotation/ui/FormTextParam.h"
#include "draft2d/annotation/ui/NumberKeys.h"

#include "draft2d/annotation/KomTextParam.h"
#include "draft2d/model/gprdat.h"
#include "core/Localization.h"
#include "core/VorParams.h"
#include "core/VorParamsSections.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFontDatabase>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TFormTextParam::TFormTextParam(TVtParamsText &Text, QWidget *Parent) : QDialog(Parent), FText(Text)
{
    setWindowTitle(TranslateText(QStringLiteral("Параметры текста")));
    auto *root = new QVBoxLayout(this);
    auto *form = new QFormLayout;
    ComboFont = new QComboBox(this);
    // Must stay the first entry: index 0 stands for no font name, both when loading and when
    // storing.
    ComboFont->addItem(TranslateText(QStringLiteral("По умолчанию")));
    ComboFont->addItems(QFontDatabase::families());
    EditHeight = new QLineEdit(this);
    EditSuzhenie = new QLineEdit(this);
    EditSlope = new QLineEdit(this);
    CheckItalic = new QCheckBox(TranslateText(QStringLiteral("Курсив")), this);
    form->addRow(TranslateText(QStringLiteral("Шрифт")), ComboFont);
    form->addRow(TranslateText(QStringLiteral("Высота символов")), EditHeight);
    form->addRow(TranslateText(QStringLiteral("Сужение")), EditSuzhenie);
    form->addRow(TranslateText(QStringLiteral("Наклон строки")), EditSlope);
    form->addRow(QString(), CheckItalic);
    root->addLayout(form);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    ButtonOk = new QPushButton(TranslateText(QStringLiteral("ОК")), this);
    ButtonCancel = new QPushButton(TranslateText(QStringLiteral("Отмена")), this);
    ButtonOk->setDefault(true);
    buttons->addWidget(ButtonOk);
    buttons->addWidget(ButtonCancel);
    root->addLayout(buttons);
    connect(ButtonOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(ButtonCancel, &QPushButton::clicked, this, &QDialog::reject);
    for (QLineEdit *e : {EditHeight, EditSuzhenie, EditSlope})
        e->installEventFilter(this);

    const TTextParamValues v = TextParamsFromSettings(Text);
    // An empty name, or one not in the list (findText gives -1), selects entry 0.
    const int font = v.FontName.isEmpty() ? -1 : ComboFont->findText(v.FontName);
    ComboFont->setCurrentIndex(font > 0 ? font : 0);
    EditHeight->setText(FloatToStrTrim(v.Height));
    EditSuzhenie->setText(FloatToStrTrim(v.Suzhenie));
    // Shown in whole degrees, the fraction cut off toward zero: 12.7 appears as 12.
    EditSlope->setText(QString::number(qint64(v.SlopeDegrees)));
    CheckItalic->setChecked(v.Italic);
}

bool TFormTextParam::eventFilter(QObject *Watched, QEvent *Event)
{
    // The casts hold because the filter is installed on the three number fields only. A refused
    // key is consumed and never reaches the field.
    if (Event->type() == QEvent::KeyPress &&
        NumberKeyRefused(*static_cast<QLineEdit *>(Watched), *static_cast<QKeyEvent *>(Event)))
        return true;
    return QDialog::eventFilter(Watched, Event);
}

void TFormTextParam::done(int Result)
{
    if (Result == QDialog::Accepted) {
        double h = 0, k = 0, slope = 0;
        // Ties each field to its variable and its allowed range, so one loop checks them all in
        // this order.
        const struct
        {
            QLineEdit *Edit;
            double *Value;
            double Min, Max;
        } fields[] = {{EditHeight, &h, -1000, 1000}, {EditSuzhenie, &k, -10, 10}, {EditSlope, &slope, -360, 360}};
        for (const auto &f : fields)
            if (!CheckNumberInput(f.Edit->text().trimmed(), *f.Value, f.Min, f.Max)) {
                // The first bad field gets the focus with its text selected, ready to be retyped;
                // returning here keeps the dialog open.
                f.Edit->setFocus();
                f.Edit->selectAll();
                return;
            }
        TTextParamValues v;
        v.FontName = ComboFont->currentIndex() > 0 ? ComboFont->currentText() : QString();
        v.Height = h;
        v.Suzhenie = k;
        v.SlopeDegrees = slope;
        v.Italic = CheckItalic->isChecked();
        // Reached only when all three numbers have passed, so the settings never receive a partly
        // checked set.
        TextParamsToSettings(v, FText);
    }
    QDialog::done(Result);
}

bool EditTextParamsDialog(QWidget *Parent)
{
    // Without loaded settings no dialog appears, and the caller gets the same false as for
    // cancelling.
    if (!VtParams)
        return false;
    TFormTextParam f(*VtParams->Text(), Parent);
    return f.exec() == QDialog::Accepted;
}
