/*
 * Builds two settings frames for assembly drawings and moves values between their controls and a
 * parameter object. The inner frame holds the scope choice, the view buttons, the distance between
 * views and the model view settings; the outer one shows it on its first tab and adds a tab of
 * specification checkboxes with buttons for table columns. Loading and saving on the outer frame
 * handle its own three flags and pass the same object on to the inner frame. LoadParams has to run
 * before the column buttons are of use, because it keeps the pointer they work through.
 */
#include "VorAssemblyParams.h"

#include "VorColumnsOrder.h"
#include "VorModelViewParamsFrame.h"

#include "core/Localization.h"
#include "core/VorParamsSections.h"
#include "draft2d/model/gprdat.h"
#include "drawings/DrawingsParams.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

using namespace drawings;

namespace {

QString ApTr(const char *Text)
{
    return TranslateText(Text);
}

// The distance between views as typed: a point or a comma as the decimal
// mark; anything that is no number gives 10.
double ApViewOffset(const QString &Text)
{
    constexpr double DefaultOffset = 10;
    QString t = Text.trimmed();
    t.replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    const double v = t.toDouble(&ok);
    return ok && std::isfinite(v) ? v : DefaultOffset;
}

} // namespace

// ---------------------------------------------------------------------------
// TFrameAssemblyParams

TFrameAssemblyParams::TFrameAssemblyParams(QWidget *AParent) : QWidget(AParent)
{
    setObjectName(QStringLiteral("FrameAssemblyParams"));
    // The index is the pressed state: 0 for a button that is up, 1 for one that is down.
    // BtnViewClick relies on this order.
    FViewPictures[0] = QPixmap(QStringLiteral(":/AssemblyViews/ViewOff.png"));
    FViewPictures[1] = QPixmap(QStringLiteral(":/AssemblyViews/ViewOn.png"));

    auto *top = new QVBoxLayout(this);
    CheckBoxCreateAssembly = new QCheckBox(ApTr("Создавать сборочный чертеж"), this);
    CheckBoxCreateAssembly->setObjectName(QStringLiteral("CheckBoxCreateAssembly"));
    top->addWidget(CheckBoxCreateAssembly);

    RadioGroupAssemblyForAll = new QGroupBox(ApTr("Создавать сборочный чертеж"), this);
    RadioGroupAssemblyForAll->setObjectName(QStringLiteral("RadioGroupAssemblyForAll"));
    {
        auto *lay = new QVBoxLayout(RadioGroupAssemblyForAll);
        // The ids follow the order of the captions: 0 for all objects, 1 for the selected ones
        // only. LoadParams and SaveParams depend on these numbers, so reordering the captions
        // would swap the stored meaning.
        AssemblyForAllItems = new QButtonGroup(this);
        int id = 0;
        for (const char *t : {"на все объекты", "только на выделенные объекты, если есть"}) {
            auto *r = new QRadioButton(ApTr(t), RadioGroupAssemblyForAll);
            AssemblyForAllItems->addButton(r, id++);
            lay->addWidget(r);
        }
        AssemblyForAllItems->button(0)->setChecked(true);
    }
    top->addWidget(RadioGroupAssemblyForAll);

    auto *row = new QHBoxLayout;
    GroupBoxViews = new QGroupBox(ApTr("Виды"), this);
    GroupBoxViews->setObjectName(QStringLiteral("GroupBoxViews"));
    {
        // Laid out as the views lie around the front one.
        auto *grid = new QGridLayout(GroupBoxViews);
        const auto make = [this](const char *Name, const char *Caption) {
            auto *b = new QToolButton(GroupBoxViews);
            b->setObjectName(QString::fromLatin1(Name));
            b->setText(ApTr(Caption));
            b->setToolTip(ApTr(Caption));
            b->setCheckable(true);
            b->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
            b->setIconSize(QSize(16, 16));
            b->setMinimumWidth(90);
            // toggled rather than clicked, so that setChecked from LoadParams changes the picture
            // as well as a press by the user.
            connect(b, &QToolButton::toggled, this, [this, b] { BtnViewClick(b); });
            return b;
        };
        // Made in reading order, which Tab follows.
        BtnViewTop = make("BtnViewTop", "Сверху");
        BtnViewCustom = make("BtnViewCustom", "Аксоном.");
        BtnViewLeft = make("BtnViewLeft", "Слева");
        BtnViewFront = make("BtnViewFront", "Спереди");
        BtnViewRight = make("BtnViewRight", "Справа");
        BtnViewBack = make("BtnViewBack", "Сзади");
        BtnViewBottom = make("BtnViewBottom", "Снизу");
        grid->addWidget(BtnViewTop, 0, 1);
        grid->addWidget(BtnViewCustom, 0, 3);
        grid->addWidget(BtnViewLeft, 1, 0);
        grid->addWidget(BtnViewFront, 1, 1);
        grid->addWidget(BtnViewRight, 1, 2);
        grid->addWidget(BtnViewBack, 1, 3);
        grid->addWidget(BtnViewBottom, 2, 1);
        // The front view is part of every assembly drawing: its button
        // springs back down.
        BtnViewFront->setChecked(true);
        // This slot is connected after the picture slot made above, so a release first shows the
        // "off" picture; setChecked(true) then emits toggled again and brings the "on" picture
        // back. The nested call arrives with Down true, which ends the recursion.
        connect(BtnViewFront, &QToolButton::toggled, this, [this](bool Down) {
            if (!Down)
                BtnViewFront->setChecked(true);
        });
    }
    row->addWidget(GroupBoxViews);

    auto *offsetBox = new QGroupBox(ApTr("Расстояние между видами"), this);
    offsetBox->setObjectName(QStringLiteral("GroupBoxViewOffset"));
    EditViewOffset = new QLineEdit(offsetBox);
    EditViewOffset->setObjectName(QStringLiteral("EditViewOffset"));
    EditViewOffset->setMaxLength(6);
    EditViewOffset->installEventFilter(this);
    {
        auto *lay = new QVBoxLayout(offsetBox);
        lay->addWidget(EditViewOffset);
        lay->addStretch(1);
    }
    row->addWidget(offsetBox);
    row->addStretch(1);
    top->addLayout(row);

    FrameModelViewParams = new TFrameModelViewParams(this);
    top->addWidget(FrameModelViewParams, 1);

    // toggled is emitted only when the state changes, so buttons that have been up since they were
    // made would have no picture without this pass.
    for (QToolButton *b : ViewButtons())
        BtnViewClick(b);
}

// The position in this array is the bit number in AsmViews: front 0, back 1, left 2, right 3, top
// 4, bottom 5, custom 6. LoadParams and SaveParams both count on it, and on the front button being
// first, as their loops start at 1. The order differs on purpose from the creation order, which
// sets the Tab sequence.
std::array<QToolButton *, 7> TFrameAssemblyParams::ViewButtons() const
{
    return {BtnViewFront, BtnViewBack, BtnViewLeft, BtnViewRight, BtnViewTop, BtnViewBottom, BtnViewCustom};
}

// Sets the picture from the button's current state and never changes that state, so it can be
// called at any time. When the picture could not be loaded the icon is cleared and the caption
// remains.
void TFrameAssemblyParams::BtnViewClick(QToolButton *Sender)
{
    if (!Sender)
        return;
    const QPixmap &p = FViewPictures[Sender->isChecked() ? 1 : 0];
    Sender->setIcon(p.isNull() ? QIcon() : QIcon(p));
}

// Checks each typed character of the distance before the edit field sees it: true swallows the
// key, false lets the field handle it. Pasted text does not come through here as characters, which
// is why ApViewOffset must cope with text that is no number.
bool TFrameAssemblyParams::eventFilter(QObject *Watched, QEvent *Event)
{
    if (Watched == EditViewOffset && Event->type() == QEvent::KeyPress) {
        auto *k = static_cast<QKeyEvent *>(Event);
        const QString text = k->text();
        // Keys that type no single printable character, such as Backspace, the arrows and Ctrl
        // shortcuts, go straight to the field; otherwise editing would be blocked.
        if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter || text.size() != 1 || !text[0].isPrint())
            return false;
        // The selection is replaced by the key: the filter sees what stays.
        QString rest = EditViewOffset->text();
        if (EditViewOffset->hasSelectedText())
            rest.remove(EditViewOffset->selectionStart(), EditViewOffset->selectedText().size());
        // The place of the new character within the remaining text. With ".5" selected in "12.5"
        // the rest is "12" and the place is 2, wherever the cursor stands in the selection.
        // selectionStart is -1 without a selection, so the cursor position is used then.
        const qsizetype at = EditViewOffset->hasSelectedText()
            ? EditViewOffset->selectionStart()
            : EditViewOffset->cursorPosition();
        const QChar c = FilterNumberKeyEx(text[0], false, rest, true, false, at);
        if (c.isNull())
            return true;
        // The filter may answer with another character than the one typed. That one is inserted
        // here, replacing any selection, and the key is swallowed so that the original does not
        // follow it.
        if (c != text[0]) {
            EditViewOffset->insert(QString(c));
            return true;
        }
    }
    return QWidget::eventFilter(Watched, Event);
}

// Params is not const because the model view settings are reset in place: mvp is a reference, so
// the caller's object already carries the values set below after loading, even if SaveParams is
// never called.
void TFrameAssemblyParams::LoadParams(TCrDrawingParAssembly &Params)
{
    CheckBoxCreateAssembly->setChecked(Params.AssemblyCreate);
    AssemblyForAllItems->button(Params.AssemblyForAllObjects ? 0 : 1)->setChecked(true);

    TVtModelViewParams &mvp = Params.ModelViewParams;
    mvp.ClearInterfaceParams();
    mvp.InterWithGagSizes = true;
    mvp.InterWithMstbView = true;
    mvp.InterWithMstbFast = false;
    mvp.InterPositions = true;
    mvp.FastenerScale = 1.0;
    FrameModelViewParams->LoadParams(mvp);

    const auto views = ViewButtons();
    // Each bit drives the button at the same index: AsmViews = 20 (4 + 16) presses left and top
    // and releases the others. Bit 0 is not looked at, since the front view is pressed whatever
    // was stored.
    for (size_t v = 1; v < views.size(); ++v)
        views[v]->setChecked((Params.AsmViews & (1u << v)) != 0);
    BtnViewFront->setChecked(true);

    EditViewOffset->setText(FloatToStrTrim(Params.ViewOffset));
    for (QToolButton *b : views)
        BtnViewClick(b);
}

void TFrameAssemblyParams::SaveParams(TCrDrawingParAssembly &Params) const
{
    Params.AssemblyCreate = CheckBoxCreateAssembly->isChecked();
    Params.AssemblyForAllObjects = AssemblyForAllItems->checkedId() == 0;
    FrameModelViewParams->SaveParams(Params.ModelViewParams);
    // The mask is built anew from the front bit, so bits without a button are not carried over.
    // Left and top pressed add 4 and 16; the highest bit, 1 << 6 = 64, fits in the byte.
    uint8_t views = uint8_t(1u << avFront);
    const auto buttons = ViewButtons();
    for (size_t v = 1; v < buttons.size(); ++v)
        if (buttons[v]->isChecked())
            views |= uint8_t(1u << v);
    Params.AsmViews = views;
    Params.ViewOffset = ApViewOffset(EditViewOffset->text());
}

// Only enables or disables the scope choice. The checked option stays as it was, and SaveParams
// stores it even while the group is disabled.
void TFrameAssemblyParams::UpdateSelected(bool ASelected)
{
    RadioGroupAssemblyForAll->setEnabled(ASelected);
}

// ---------------------------------------------------------------------------
// TFrameAssemblyOnBlockParams

TFrameAssemblyOnBlockParams::TFrameAssemblyOnBlockParams(QWidget *AParent)
    : QWidget(AParent), ShowColumns([](TOutInfoFormat *F, QWidget *P) { return ShowColumnsOrder(F, P); })
{
    setObjectName(QStringLiteral("FrameAssemblyOnBlockParams"));
    auto *top = new QVBoxLayout(this);
    top->setContentsMargins(0, 0, 0, 0);
    PageControl = new QTabWidget(this);
    PageControl->setObjectName(QStringLiteral("PageControl"));
    top->addWidget(PageControl);

    // Made without a parent: addTab hands the page over to the tab widget, which then owns it.
    TabSheetAssembly = new QWidget;
    TabSheetAssembly->setObjectName(QStringLiteral("TabSheetAssembly"));
    FrameAssemblyParams = new TFrameAssemblyParams(TabSheetAssembly);
    (new QVBoxLayout(TabSheetAssembly))->addWidget(FrameAssemblyParams);
    PageControl->addTab(TabSheetAssembly, ApTr("Сборочный чертеж"));

    TabSheetSpecif = new QWidget;
    TabSheetSpecif->setObjectName(QStringLiteral("TabSheetSpecif"));
    {
        auto *grid = new QGridLayout(TabSheetSpecif);
        // Check and Button are references to the member pointers, so each call fills the members
        // that loading, saving and the connections below use.
        const auto row = [this, grid](int Row, QCheckBox *&Check, const char *CheckName, const char *Caption,
                                      QPushButton *&Button, const char *ButtonName, const char *ButtonCaption) {
            Check = new QCheckBox(ApTr(Caption), TabSheetSpecif);
            Check->setObjectName(QString::fromLatin1(CheckName));
            Button = new QPushButton(ApTr(ButtonCaption), TabSheetSpecif);
            Button->setObjectName(QString::fromLatin1(ButtonName));
            // In a dialog a push button is auto-default, and Enter could then open the column
            // settings instead of confirming the dialog.
            Button->setAutoDefault(false);
            grid->addWidget(Check, Row, 0);
            grid->addWidget(Button, Row, 1);
        };
        row(0, CheckBoxAssemblyOnBlocksSpecificPanels, "CheckBoxAssemblyOnBlocksSpecificPanels",
            "Добавлять на лист спецификацию на панели", Button4, "Button4", "Настройка колонок таблицы для панелей");
        row(1, CheckBoxAssemblyOnBlocksSpecificAsmFast, "CheckBoxAssemblyOnBlocksSpecificAsmFast",
            "Добавлять на лист спецификацию на крепеж, фурнитуру, сборки", Button5, "Button5",
            "Настройка колонок таблицы для сборок и крепежа");
        row(2, CheckBoxAssemblyOnBlocksSpecificProfiles, "CheckBoxAssemblyOnBlocksSpecificProfiles",
            "Добавлять на лист спецификацию на профили", Button6, "Button6", "Настройка колонок таблицы для профилей");
        grid->setRowStretch(3, 1);
        grid->setColumnStretch(2, 1);
    }
    PageControl->addTab(TabSheetSpecif, ApTr("Спецификация"));
    PageControl->setCurrentIndex(0);

    connect(Button4, &QPushButton::clicked, this, [this] { Button4Click(); });
    connect(Button5, &QPushButton::clicked, this, [this] { Button5Click(); });
    connect(Button6, &QPushButton::clicked, this, [this] { Button6Click(); });
}

// Keeps the address of Params, not a copy, so the object must live as long as the column buttons
// can be pressed. A later call redirects the buttons to the new object.
void TFrameAssemblyOnBlockParams::LoadParams(TCrDrawingParAssemblyOnBlock &Params)
{
    FParams = &Params;
    CheckBoxAssemblyOnBlocksSpecificPanels->setChecked(Params.SpecificOnPanels);
    CheckBoxAssemblyOnBlocksSpecificAsmFast->setChecked(Params.SpecificOnAsmFast);
    CheckBoxAssemblyOnBlocksSpecificProfiles->setChecked(Params.SpecificOnProfiles);
    FrameAssemblyParams->LoadParams(Params);
}

// Writes the three flags and the inner frame's values. The column formats are not written here, as
// the buttons hand out pointers to those inside the object given to LoadParams; saving into a
// different object leaves its formats untouched.
void TFrameAssemblyOnBlockParams::SaveParams(TCrDrawingParAssemblyOnBlock &Params) const
{
    Params.SpecificOnPanels = CheckBoxAssemblyOnBlocksSpecificPanels->isChecked();
    Params.SpecificOnAsmFast = CheckBoxAssemblyOnBlocksSpecificAsmFast->isChecked();
    Params.SpecificOnProfiles = CheckBoxAssemblyOnBlocksSpecificProfiles->isChecked();
    FrameAssemblyParams->SaveParams(Params);
}

void TFrameAssemblyOnBlockParams::UpdateSelected(bool ASelected)
{
    FrameAssemblyParams->UpdateSelected(ASelected);
}

// ShowColumns is a replaceable callable, set to ShowColumnsOrder by the constructor; an empty one
// makes the buttons do nothing. This frame is passed as the parent widget.
void TFrameAssemblyOnBlockParams::OpenColumns(TOutInfoFormat *Format)
{
    if (FParams && ShowColumns)
        ShowColumns(Format, this);
}

void TFrameAssemblyOnBlockParams::Button4Click()
{
    // The test has to come before the address of a member is taken, which a null FParams would not
    // allow; OpenColumns checks too late for that. The other two buttons follow the same rule.
    if (FParams)
        OpenColumns(&FParams->SpecifFormatPanels);
}

void TFrameAssemblyOnBlockParams::Button5Click()
{
    if (FParams)
        OpenColumns(&FParams->SpecifFormatFurnAsm);
}

void TFrameAssemblyOnBlockParams::Button6Click()
{
    if (FParams)
        OpenColumns(&FParams->SpecifFormatProfiles);
}
