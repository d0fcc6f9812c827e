/*
 * Edits the active set of drawing parameters in one large dialog and prepares the maker for
 * output. The Build methods create the pages and, beside them, lists of bindings that tie a
 * control to a field of the set; RunBindings walks such a list to load or to save. LoadAll fills
 * the whole window from the active set and SaveAll writes it back, so whatever changes the active
 * set has to save before the change and load after it. Two flags keep signals fired during loading
 * from writing into the set or clearing options. Closing goes through done, which checks and saves
 * on OK and puts the list of sets back on Cancel.
 */
#include "drawings/ui/VorDrawingsMain.h"

#include "core/MessageDialogs.h"
#include "core/VorFileDialog.h"
#include "core/VorParams.h"
#include "core/VorParamsPaths.h"
#include "core/VorParamsSections.h"
#include "drawings/DrawingsClasses.h"
#include "drawings/DrawingsMaker.h"
#include "drawings/DrawingsParams.h"
#include "drawings/ui/VorAssemblyParams.h"
#include "drawings/ui/VorBlockSpecific.h"
#include "drawings/ui/VorButtsVisible.h"
#include "drawings/ui/VorColumnsOrder.h"
#include "drawings/ui/VorDecimalKeys.h"
#include "drawings/ui/VorFastHolesVisible.h"
#include "drawings/ui/VorOutputInfo.h"
#include "drawings/ui/VorShtampOptions.h"
#include "drawings/ui/VorCutsFRG.h"
#include "drawings/ui/VorHolesFRG.h"
#include "drawings/ui/VorListMSTB.h"
#include "drawings/ui/VorSelectBase.h"
#include "drawings/ui/FormDrawingDesigner.h"
#include "drawings/DrawingsAlignViews.h"
#include "draft2d/ui/FormParRazm.h"
#include "draft2d/commands/ui/EditStepsLineType.h"
#include "furniture/FurnArticles.h"
#include "kernel3d/Model3D.h"
#include "platform/NativeXml.h"
#include "platform/SysUtils.h"
#include "tools/EstimateDataHelper.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QFontMetrics>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QLocale>
#include <QMenu>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QStyledItemDelegate>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <memory>
#include <cmath>

using namespace drawings;

// ---------------------------------------------------------------------------
// Radio group

TRadioGroupBox::TRadioGroupBox(const QString &Caption, const QStringList &Items, QWidget *AParent)
    : QGroupBox(Caption, AParent), FGroup(new QButtonGroup(this))
{
    auto *lay = new QVBoxLayout(this);
    for (int i = 0; i < Items.size(); ++i) {
        auto *b = new QRadioButton(Items[i], this);
        // The button id is the item's position, which lets ItemIndex and SetItemIndex use the
        // group's ids directly.
        FGroup->addButton(b, i);
        lay->addWidget(b);
    }
    // idClicked comes from a user's click, not from setChecked. Code that calls SetItemIndex has
    // to run the dependent updates itself, as LoadAll does for RadioGroupPanel.
    connect(FGroup, &QButtonGroup::idClicked, this, &TRadioGroupBox::Clicked);
}

// Gives -1 while no button is checked; the bindings turn that into a valid value when saving.
int TRadioGroupBox::ItemIndex() const
{
    return FGroup->checkedId();
}

// An index without a button leaves the present choice as it is.
void TRadioGroupBox::SetItemIndex(int Index)
{
    if (QAbstractButton *b = FGroup->button(Index))
        b->setChecked(true);
}

int TRadioGroupBox::Count() const
{
    return int(FGroup->buttons().size());
}

QWidget *TRadioGroupBox::Item(int Index) const
{
    return FGroup->button(Index);
}

// ---------------------------------------------------------------------------
// Values of controls

QVariant DrawingsControlValue(const QObject *Control)
{
    // The value's type follows the control: bool for a check box, an int index for a radio group
    // or combo, text for an edit and an int for a spin box.
    if (auto *c = qobject_cast<const QCheckBox *>(Control))
        return c->isChecked();
    if (auto *r = qobject_cast<const TRadioGroupBox *>(Control))
        return r->ItemIndex();
    if (auto *e = qobject_cast<const QLineEdit *>(Control))
        return e->text();
    if (auto *s = qobject_cast<const QSpinBox *>(Control))
        return s->value();
    if (auto *b = qobject_cast<const QComboBox *>(Control))
        return b->currentIndex();
    // A null pointer or a control of another class ends here with an invalid QVariant.
    return {};
}

void SetDrawingsControlValue(QObject *Control, const QVariant &Value)
{
    // Mirror of DrawingsControlValue, and a new control class needs a branch in both. Setting a
    // value fires the control's change signals, which is why LoadAll raises its flags before it
    // runs the bindings.
    if (auto *c = qobject_cast<QCheckBox *>(Control))
        c->setChecked(Value.toBool());
    else if (auto *r = qobject_cast<TRadioGroupBox *>(Control))
        r->SetItemIndex(Value.toInt());
    else if (auto *e = qobject_cast<QLineEdit *>(Control))
        e->setText(Value.toString());
    else if (auto *s = qobject_cast<QSpinBox *>(Control))
        s->setValue(Value.toInt());
    else if (auto *b = qobject_cast<QComboBox *>(Control))
        b->setCurrentIndex(Value.toInt());
}

// Prints eight decimals and strips what carries no information: 2.5 goes from "2.50000000" to
// "2.5", and 10 goes from "10.00000000" through "10." to "10". The mark is always a point,
// whatever the locale.
QString CompactNumberText(double Value)
{
    QString s = QString::number(Value, 'f', 8);
    if (s.contains(QLatin1Char('.'))) {
        while (s.endsWith(QLatin1Char('0')))
            s.chop(1);
        if (s.endsWith(QLatin1Char('.')))
            s.chop(1);
    }
    // A tiny negative value such as -0.000000001 rounds to "-0.00000000" and is cut down to "-0",
    // which would look odd in a field.
    if (s == QLatin1String("-0") || s.isEmpty())
        s = QStringLiteral("0");
    return s;
}

// Accepts a comma as well as a point, so "2,5" gives 2.5. Empty or malformed text, for example
// "1,234.5" with its two marks, gives 0 and sets Ok to false; callers that need another fallback
// must test Ok.
double ParseNumberText(const QString &Text, bool *Ok)
{
    QString s = Text.trimmed();
    s.replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    const double v = s.toDouble(&ok);
    ok = ok && std::isfinite(v);
    if (Ok)
        *Ok = ok;
    return ok ? v : 0;
}

namespace {

using TMainSet = TCreateDrawingsParamsSet;

// Ref returns a reference to the field, so one accessor serves both reading and writing. It takes
// the set as an argument instead of capturing it, and the binding therefore stays valid when
// another set becomes active.
template <typename G>
TDrawingsMainBinding BindBool(QObject *Control, G Ref, bool Default)
{
    return {Control, [Ref](TMainSet &s) { return QVariant(bool(Ref(s))); },
            [Ref](TMainSet &s, const QVariant &v) { Ref(s) = v.toBool(); }, Default};
}

// An enumeration or integer shown as an item index.
template <typename G>
TDrawingsMainBinding BindIndex(QObject *Control, G Ref, int Default)
{
    return {Control, [Ref](TMainSet &s) { return QVariant(int(Ref(s))); },
            [Ref](TMainSet &s, const QVariant &v) {
                using T = std::remove_reference_t<decltype(Ref(s))>;
                // A radio group or combo without a choice reports -1. It is stored as 0, the first
                // item, so the field does not get a negative enumeration value.
                Ref(s) = T(std::max(0, v.toInt()));
            },
            Default};
}

// With Trim the spaces around the text are dropped on saving; the text is shown as it is stored.
template <typename G>
TDrawingsMainBinding BindText(QObject *Control, G Ref, const QString &Default, bool Trim = false)
{
    return {Control, [Ref](TMainSet &s) { return QVariant(Ref(s)); },
            [Ref, Trim](TMainSet &s, const QVariant &v) { Ref(s) = Trim ? v.toString().trimmed() : v.toString(); },
            Default};
}

TDrawingsMainBinding BindFormat(QCheckBox *Box, TSpecifFileFormat F, bool Default)
{
    return {Box, [F](TMainSet &s) { return QVariant(s.Specif->HasFileFormat(F)); },
            [F](TMainSet &s, const QVariant &v) {
                // The seven boxes cover every format: the set is rebuilt.
                uint8_t bits = s.Specif->FileFormats & 0x7F;
                // Changes the one bit of this format and keeps the others: for F equal to 2,
                // ticking turns 0x01 into 0x05 and unticking turns it back. The boxes are saved
                // one after another and together build up the value.
                bits = v.toBool() ? uint8_t(bits | (1u << F)) : uint8_t(bits & ~(1u << F));
                s.Specif->FileFormats = bits;
            },
            Default};
}

// A page that scrolls when the window is lower than the page: the window
// opens at the page's own size where the screen allows, and can be made
// smaller on small screens.
class TDmScrollPage final : public QScrollArea
{
public:
    explicit TDmScrollPage(QWidget *Page)
    {
        setFrameShape(QFrame::NoFrame);
        setFocusPolicy(Qt::NoFocus);   // Tab goes through the page's controls
        // The page widens with the window, and scroll bars appear once the window is smaller than
        // the page needs.
        setWidgetResizable(true);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        setWidget(Page);
        // The tab's own face shows through, as on a page without scrolling.
        viewport()->setAutoFillBackground(false);
        Page->setAutoFillBackground(false);
    }
    QSize sizeHint() const override
    {
        // QScrollArea limits its own hint to a size based on the font, which would open the window
        // too small. This one asks for the page's full size plus room for a vertical bar: a 500 by
        // 400 page with a 16-pixel bar gives 516 by 400.
        const QSize bar(verticalScrollBar()->sizeHint().width(), 0);
        return widget()->sizeHint() + bar + QSize(2 * frameWidth(), 2 * frameWidth());
    }
};

// The page of a scrolled or plain tab or stack page: what its controls go into.
QWidget *DmPageBody(QWidget *Page)
{
    // A scrolled page sits inside a scroll area, and layout calls must go to the inner widget, not
    // to the area.
    if (auto *area = qobject_cast<QScrollArea *>(Page))
        return area->widget();
    return Page;
}

// Returns the inner widget with its vertical layout even when the tab itself holds a scroll area,
// so callers add controls the same way in both cases.
QWidget *DmAddPage(QTabWidget *Tabs, const QString &Caption, bool Scrolled = false)
{
    auto *w = new QWidget;
    new QVBoxLayout(w);
    Tabs->addTab(Scrolled ? static_cast<QWidget *>(new TDmScrollPage(w)) : w, Caption);
    return w;
}

QWidget *DmAddStackPage(QStackedWidget *Pages, const QString &Caption)
{
    auto *w = new QWidget;
    new QVBoxLayout(w);
    auto *area = new TDmScrollPage(w);
    // The title is never seen as a window title: BuildNavigation reads it as the caption of the
    // page's row in the list at the left.
    area->setWindowTitle(Caption);
    Pages->addWidget(area);
    return w;
}

// The pictures of the set bar's file and rename buttons.
QIcon DmRenameIcon()
{
    QPixmap pix(16, 16);
    pix.fill(Qt::transparent);
    QPainter p(&pix);
    p.setRenderHint(QPainter::Antialiasing);
    // A pencil over a text line.
    p.setPen(QPen(QColor(60, 60, 60), 1));
    p.drawLine(QPointF(1.5, 14.5), QPointF(14.5, 14.5));
    p.setPen(QPen(QColor(200, 140, 40), 3, Qt::SolidLine, Qt::FlatCap));
    p.drawLine(QPointF(5, 11), QPointF(13, 3));
    p.setPen(QPen(QColor(60, 60, 60), 1));
    p.drawLine(QPointF(3, 13), QPointF(5, 11));
    return QIcon(pix);
}

// Page must already have a box layout, because the cast below is unchecked. Group boxes used as a
// Page therefore get their layout before the first control goes in. The widget is returned with
// its own type, which allows creating and storing it in one expression.
template <typename W>
W *DmPut(QWidget *Page, W *Widget)
{
    Widget->setParent(Page);
    static_cast<QBoxLayout *>(Page->layout())->addWidget(Widget);
    return Widget;
}

QCheckBox *DmCheck(QWidget *Page, const char *Caption)
{
    return DmPut(Page, new QCheckBox(QString::fromUtf8(Caption)));
}

TRadioGroupBox *DmRadio(QWidget *Page, const char *Caption, std::initializer_list<const char *> Items)
{
    QStringList l;
    for (const char *i : Items)
        l << QString::fromUtf8(i);
    return DmPut(Page, new TRadioGroupBox(QString::fromUtf8(Caption), l));
}

// Paints each item as the sample of its drafting line type.
class TLineTypeDelegate final : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter *Painter, const QStyleOptionViewItem &Option, const QModelIndex &Index) const override
    {
        // The base class draws the background and selection first; drawn the other way round they
        // would cover the sample.
        QStyledItemDelegate::paint(Painter, Option, Index);
        Painter->save();
        // The row number alone selects the sample, so the items must stay in line type order. The
        // 4-pixel margins keep the line off the cell's edges.
        PaintLineTypeSample(*Painter, Option.rect.adjusted(4, 0, -4, 0), Index.row(), 0);
        Painter->restore();
    }
};

// The combo's closed face: the sample of the chosen type.
class TLineTypeCombo final : public QComboBox
{
public:
    using QComboBox::QComboBox;

protected:
    void paintEvent(QPaintEvent *Event) override
    {
        QComboBox::paintEvent(Event);
        // With nothing chosen there is no type to draw, and the closed face stays empty.
        if (currentIndex() < 0)
            return;
        QPainter p(this);
        QStyleOptionComboBox opt;
        initStyleOption(&opt);
        // The style reports the area left of the arrow button, which keeps the sample from running
        // under the arrow.
        const QRect r = style()->subControlRect(QStyle::CC_ComboBox, &opt, QStyle::SC_ComboBoxEditField, this);
        PaintLineTypeSample(p, r.adjusted(4, 0, -4, 0), currentIndex(), 0);
    }
};

QComboBox *LineTypeCombo(QWidget *Page)
{
    // The cast makes DmPut return a plain QComboBox pointer, the type this function hands back.
    auto *c = DmPut(Page, static_cast<QComboBox *>(new TLineTypeCombo));
    // Ten empty items: the drafting line types 1..10.
    for (int i = 1; i <= 10; ++i)
        c->addItem(QString());
    // The delegate draws the opened list and TLineTypeCombo the closed face; both are needed
    // because the items have no text. The combo owns the delegate.
    c->setItemDelegate(new TLineTypeDelegate(c));
    c->setMinimumWidth(120);
    return c;
}

// One item per layout: "Расположение" and its number from 1.
void FillLayouts(QComboBox *Combo, const TAlignViewsModelsParams &Items)
{
    // The old items go first, so the list matches the set being loaded when the sets have
    // different numbers of layouts.
    Combo->clear();
    for (int i = 0; i < Items.Count(); ++i)
        Combo->addItem(QStringLiteral("Расположение %1").arg(i + 1));
}

// Null when the program parameters or their main section are not there. Callers then use defaults
// or store nothing.
TVtDrawingsInterface *DmInterface()
{
    return VtParams && VtParams->Main() ? VtParams->Main()->DrawingsInterface.get() : nullptr;
}

// The order is fixed: BuildSpecifPages creates its pages from this array and then addresses them
// by number, 0 for the first.
const char *const SpecPageNames[] = {"Главная", "Настройка колонок", "Сортировка", "Видимость облицовки",
                                     "Слои и блоки", "Дополнительно"};

} // namespace

// ---------------------------------------------------------------------------
// The window

TFormDrawingsMain::TFormDrawingsMain(TDrawingMaker &AMaker, QWidget *AParent) : QDialog(AParent), FDrawings(AMaker)
{
    setWindowTitle(QStringLiteral("Создание чертежей и таблиц"));
    auto *root = new QVBoxLayout(this);
    PageControlMain = new QTabWidget(this);
    root->addWidget(PageControlMain);

    // The main page is built first. The naming page shows previews made from the captions of this
    // page's labels.
    BuildMainPage(DmAddPage(PageControlMain, QStringLiteral("Главная"), true));
    auto *drawing = DmAddPage(PageControlMain, QStringLiteral("Чертеж"));
    {
        auto *h = new QHBoxLayout;
        static_cast<QBoxLayout *>(drawing->layout())->addLayout(h);
        ListBoxDrawing = new QListWidget(drawing);
        PageControlAdv = new QStackedWidget(drawing);
        h->addWidget(ListBoxDrawing);
        h->addWidget(PageControlAdv, 1);
    }
    // PageControlAdv must exist before this call, since the pages are added straight into it. The
    // same holds for PageControlSpecif and BuildSpecifPages below.
    BuildDrawingPages();
    BuildAssemblyPages(DmAddPage(PageControlMain, QStringLiteral("Сборочный чертеж"), true));
    auto *specif = DmAddPage(PageControlMain, QStringLiteral("Спецификация"));
    {
        auto *h = new QHBoxLayout;
        static_cast<QBoxLayout *>(specif->layout())->addLayout(h);
        ListBoxSpecif = new QListWidget(specif);
        PageControlSpecif = new QStackedWidget(specif);
        h->addWidget(ListBoxSpecif);
        h->addWidget(PageControlSpecif, 1);
    }
    BuildSpecifPages();
    BuildTitlePage(DmAddPage(PageControlMain, QStringLiteral("Титульный лист"), true));
    BuildShtampPage(DmAddPage(PageControlMain, QStringLiteral("Штамп"), true));

    auto *bar = new QHBoxLayout;
    root->addLayout(bar);
    bar->addWidget(new QLabel(QStringLiteral("Настройка"), this));
    ComboSetList = new QComboBox(this);
    ComboSetList->setMinimumWidth(160);
    bar->addWidget(ComboSetList);
    auto tool = [&](const char *Text, const char *Hint, const QIcon &Icon = QIcon()) {
        auto *b = new QToolButton(this);
        b->setText(QString::fromUtf8(Text));
        b->setToolTip(QString::fromUtf8(Hint));
        // The icon buttons have an empty text, so the hint is also given as the name that screen
        // readers announce.
        b->setAccessibleName(b->toolTip());
        if (!Icon.isNull())
            b->setIcon(Icon);
        bar->addWidget(b);
        return b;
    };
    BitBtnRenameSet = tool("", "Переименовать настройку", DmRenameIcon());
    BitBtnSaveSet = tool("", "Сохранить настройку", style()->standardIcon(QStyle::SP_DialogSaveButton));
    BitBtnLoadSet = tool("", "Загрузить настройку", style()->standardIcon(QStyle::SP_DialogOpenButton));
    BitBtnAddSet = tool("+", "Добавить настройку");
    BitBtnDeleteSet = tool("-", "Удалить настройку");
    // activated is emitted for a user's choice only, so RefreshSetList can set the index without
    // starting a change of set.
    connect(ComboSetList, &QComboBox::activated, this, &TFormDrawingsMain::ComboSetListChange);
    connect(BitBtnRenameSet, &QToolButton::clicked, this, &TFormDrawingsMain::RenameSet);
    connect(BitBtnSaveSet, &QToolButton::clicked, this, &TFormDrawingsMain::SaveSetFile);
    connect(BitBtnLoadSet, &QToolButton::clicked, this, &TFormDrawingsMain::LoadSetFile);
    connect(BitBtnAddSet, &QToolButton::clicked, this, &TFormDrawingsMain::AddSet);
    connect(BitBtnDeleteSet, &QToolButton::clicked, this, &TFormDrawingsMain::DeleteSet);
    bar->addStretch();
    ButtonOK = new QPushButton(QStringLiteral("ОК"), this);
    ButtonCancel = new QPushButton(QStringLiteral("Отмена"), this);
    ButtonOK->setDefault(true);
    ButtonOK->setAutoDefault(true);
    bar->addWidget(ButtonOK);
    bar->addWidget(ButtonCancel);
    connect(ButtonOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(ButtonCancel, &QPushButton::clicked, this, &QDialog::reject);

    // Outside project mode the block frame gets the maker's model before LoadAll below calls the
    // frame's Load.
    if (!CreateDrawingsParams().ProjectDrawings && FDrawings.Model())
        FrameBlockSpecific->AddModel(*FDrawings.Model());
    FIsLoadParams = false;
    {
        TCreateDrawingsParamsSetList &sets = CreateDrawingsParams().ParamsSetList;
        // Remembers the sets by address along with the active index. RestoreSets compares these
        // pointers on Cancel; they own nothing.
        for (const auto &set : sets.Items)
            FSetsAtOpen.push_back(set.get());
        FActiveSetAtOpen = sets.ActiveSetIndex;
    }
    // The stacks get their stored page first, because BuildNavigation below takes each stack's
    // current index as the row to select.
    RestorePageIndexes();
    RefreshSetList();
    RadioGroupPanel->setEnabled(CreateDrawingsParams().MakeForSelected);
    BuildNavigation(ListBoxDrawing, PageControlAdv, PageControlAdv->currentIndex());
    BuildNavigation(ListBoxSpecif, PageControlSpecif, PageControlSpecif->currentIndex());
    // Runs when all pages, lists and connections are in place, as it touches controls on every
    // page.
    LoadAll();
    // The pages' own size where the screen allows, else nine tenths of the
    // screen (the pages scroll); left to itself the window would take two
    // thirds of the screen at most.
    if (QScreen *s = screen()) {
        // On a free area of 1920 by 1080 the limit is 1728 by 972. The minimum size is applied
        // last and wins over the limit on a very small screen.
        const QSize room = s->availableGeometry().size() * 0.9;
        resize(sizeHint().boundedTo(room).expandedTo(minimumSizeHint()));
    }
}

TFormDrawingsMain::~TFormDrawingsMain() = default;

void TFormDrawingsMain::BuildMainPage(QWidget *Page)
{
    RadioGroupPanel = DmRadio(Page, "Создавать чертежи", {"на все панели", "только на выделенные"});
    RadioGroupMakeType = DmRadio(Page, "Записать", {"Листами", "Библиотекой"});
    auto *grid = new QGridLayout;
    static_cast<QBoxLayout *>(Page->layout())->addLayout(grid);
    LabelZakaz = new QLabel(QStringLiteral("Заказ"), Page);
    LabelIzdelie = new QLabel(QStringLiteral("Изделие"), Page);
    LabelKodIzd = new QLabel(QStringLiteral("Артикул изделия"), Page);
    LabelCopyCount = new QLabel(QStringLiteral("Количество\nизделий"), Page);
    EditZakaz = new QLineEdit(Page);
    EditIzdelie = new QLineEdit(Page);
    EditKodIzd = new QLineEdit(Page);
    CopyCount = new QSpinBox(Page);
    // The lower bound of 1 also matters in done, where hasAcceptableInput refuses a typed 0 or an
    // empty field.
    CopyCount->setRange(1, 10000);
    grid->addWidget(LabelZakaz, 0, 0);
    grid->addWidget(EditZakaz, 0, 1);
    grid->addWidget(LabelIzdelie, 1, 0);
    grid->addWidget(EditIzdelie, 1, 1);
    grid->addWidget(LabelKodIzd, 2, 0);
    grid->addWidget(EditKodIzd, 2, 1);
    grid->addWidget(LabelCopyCount, 3, 0);
    grid->addWidget(CopyCount, 3, 1);
    static_cast<QBoxLayout *>(Page->layout())->addStretch();

    FBindMain = {
        BindBool(RadioGroupMakeType, [](TMainSet &s) -> bool & { return s.SaveToLibrary; }, false),
    };
    // Bool as an index for the radio group.
    FBindMain[0].Get = [](TMainSet &s) { return QVariant(s.SaveToLibrary ? 1 : 0); };
    // The comparison with 1 replaces toBool from BindBool: a group without a choice gives -1,
    // which toBool would read as true.
    FBindMain[0].Set = [](TMainSet &s, const QVariant &v) { s.SaveToLibrary = v.toInt() == 1; };
    FBindMain[0].Default = 0;
}

void TFormDrawingsMain::BuildNamingPage(QWidget *Page)
{
    // The order is shared by the LabelFormat, EditFormat, SpeedTemplates and SpeedAdd arrays and
    // by FBindNaming below. SampleText, the menus and InsertPlaceholder use the same order counted
    // from 1, so the group at index 1 here is group 2 there.
    static const char *const captions[6] = {
        "Формат наименования чертежей",          "Формат наименования спецификации",
        "Формат наименования сборочного чертежа", "Формат кода детали в штампе",
        "Формат наименования библиотеки",         "Формат кода детали в спецификации"};
    for (int i = 0; i < 6; ++i) {
        auto *g = DmPut(Page, new QGroupBox(QString::fromUtf8(captions[i])));
        auto *gl = new QGridLayout(g);
        LabelFormat[i] = new QLabel(g);
        EditFormat[i] = new QLineEdit(g);
        SpeedTemplates[i] = new QToolButton(g);
        SpeedTemplates[i]->setText(QStringLiteral("Шаблоны"));
        SpeedAdd[i] = new QToolButton(g);
        SpeedAdd[i]->setText(QStringLiteral("Добавить..."));
        gl->addWidget(LabelFormat[i], 0, 0, 1, 3);
        gl->addWidget(EditFormat[i], 1, 0);
        gl->addWidget(SpeedTemplates[i], 1, 1);
        gl->addWidget(SpeedAdd[i], 1, 2);
        connect(EditFormat[i], &QLineEdit::textChanged, this, [this] { RefreshPreviews(); });
        // The specification group opens the placeholder menu from both buttons.
        const bool templates = i != 1;
        // i is captured by value because the click comes long after the loop has ended. The group
        // number passed on counts from 1.
        connect(SpeedTemplates[i], &QToolButton::clicked, this, [this, i, templates] { ShowFormatMenu(i + 1, templates); });
        connect(SpeedAdd[i], &QToolButton::clicked, this, [this, i] { ShowFormatMenu(i + 1, false); });
    }
    cbTransLiter = DmCheck(Page, "Транслитерация кириллицы в латиницу");
    auto *lengths = DmPut(Page, new QGroupBox(QStringLiteral("Количество символов")));
    auto *ll = new QGridLayout(lengths);
    auto spin = [&](const char *Caption, int Row) {
        auto *s = new QSpinBox(lengths);
        s->setRange(TCreateDrawingsParamsDrawing::MinFormatLength, TCreateDrawingsParamsDrawing::MaxFormatLength);
        LengthLabels[Row] = new QLabel(QString::fromUtf8(Caption), lengths);
        ll->addWidget(LengthLabels[Row], Row, 0);
        ll->addWidget(s, Row, 1);
        // Connected after setRange, which may itself move the value. WriteLengths reads all the
        // length controls, and at that moment the later ones have not been created yet.
        connect(s, &QSpinBox::valueChanged, this, [this] { WriteLengths(); });
        return s;
    };
    spLengthIzdelie = spin("Изделие", 0);
    spLengthZakaz = spin("Заказ", 1);
    spLengthPosition = spin("Позиция", 2);
    spLengthArtikul = spin("Артикул изделия", 3);
    cbUseLength = new QCheckBox(QStringLiteral("Применять"), lengths);
    ll->addWidget(cbUseLength, 4, 0, 1, 2);
    EdSpaceSymbol = new QLineEdit(Page);
    DmPut(Page, new QLabel(QStringLiteral("Заменять пробелы на символ")));
    DmPut(Page, EdSpaceSymbol);
    auto *mstb = DmPut(Page, new QGroupBox(QStringLiteral("Масштаб")));
    auto *ml = new QHBoxLayout(mstb);
    CheckBoxAutoMstb = new QCheckBox(QStringLiteral("Автоподбор масштаба"), mstb);
    SpeedButtonMS = new QToolButton(mstb);
    SpeedButtonMS->setText(QStringLiteral("Настройка"));
    LabelMstb = new QLabel(QStringLiteral("Масштаб"), mstb);
    DrawingMstb = new QLineEdit(mstb);
    // setText is cut to this length as well, so a scale loaded from the set also shows six
    // characters at most.
    DrawingMstb->setMaxLength(6);
    InstallDecimalKeyFilter(DrawingMstb);
    ml->addWidget(CheckBoxAutoMstb);
    ml->addWidget(SpeedButtonMS);
    ml->addWidget(LabelMstb);
    ml->addWidget(DrawingMstb);

    // Connected once all controls WriteLengths reads exist.
    connect(cbTransLiter, &QCheckBox::toggled, this, [this] { WriteLengths(); });
    connect(cbUseLength, &QCheckBox::toggled, this, [this] { WriteLengths(); });
    connect(EdSpaceSymbol, &QLineEdit::textChanged, this, [this] { RefreshPreviews(); });
    connect(CheckBoxAutoMstb, &QCheckBox::toggled, this, [this] { UpdateAutoMstb(); });
    connect(SpeedButtonMS, &QToolButton::clicked, this,
            [this] { TFormListMSTB::Execute(CreateDrawingsParams().ActiveSet()->Drawing->MstbList, this); });

    PopupMenuFormat = new QMenu(this);
    for (const char *t : {"%I.%P (%N)", "%I.%P", "%Z.%A.%P", "%Z.%I.%A.%P", "%Z.%I.%A.%P.(%N)"}) {
        QAction *a = PopupMenuFormat->addAction(QString::fromUtf8(t));
        a->setToolTip(QString::fromUtf8(t));
        // The raw template is kept in the action's data, because the visible text is rewritten
        // each time the menu opens.
        a->setData(QString::fromUtf8(t));
        // One menu serves the six groups. FMenuGroup, set by ShowFormatMenu just before the menu
        // opens, tells which edit receives the template.
        connect(a, &QAction::triggered, this, [this, a] { ApplyTemplate(FMenuGroup, a->data().toString()); });
    }
    connect(PopupMenuFormat, &QMenu::aboutToShow, this, [this] {
        for (QAction *a : PopupMenuFormat->actions()) {
            const QString t = a->data().toString();
            // Built from the stored template and not from the present text, or the bracketed
            // sample would grow with each opening. The sample is made here so that it reflects the
            // naming options at the time of opening.
            a->setText(t + QStringLiteral(" [") +
                       TDrawingCalc::FormatName(t, LabelZakaz->text(), LabelIzdelie->text(), LabelKodIzd->text(),
                                                QStringLiteral("Позиция"), QStringLiteral("Наименование")) +
                       QLatin1Char(']'));
        }
    });
    PopupMenuFormatAdd = new QMenu(this);
    for (const char *t : {"%Z [Заказ]", "%I [Изделие]", "%A [Артикул изделия]", "%P [Позиция]", "%N [Наименование]"}) {
        const QString text = QString::fromUtf8(t);
        QAction *a = PopupMenuFormatAdd->addAction(text);
        // The first two characters are the placeholder itself: "%Z [Заказ]" gives "%Z", which is
        // what InsertPlaceholder puts into the format.
        a->setToolTip(text.left(2));
        a->setData(text.left(2));
        connect(a, &QAction::triggered, this, [this, a] { InsertPlaceholder(FMenuGroup, a->data().toString()); });
    }

    // Order matters while loading: each control set here fires its signal when the later ones
    // still show the previous set. WriteLengths does not write while FIsLoadParams is false, which
    // keeps those stale values out of the new set.
    FBindNaming = {
        BindText(EditFormat[0], [](TMainSet &s) -> QString & { return s.Drawing->FormatNameDrawing; }, QStringLiteral("%I.%P (%N)")),
        BindText(EditFormat[1], [](TMainSet &s) -> QString & { return s.Drawing->FormatNameSpecif; }, QStringLiteral("%I.%P_%N")),
        BindText(EditFormat[2], [](TMainSet &s) -> QString & { return s.Drawing->FormatNameAssembly; }, QStringLiteral("%I.%P_%N")),
        BindText(EditFormat[3], [](TMainSet &s) -> QString & { return s.Drawing->FormatNameStamp; }, QStringLiteral("%I.%P")),
        BindText(EditFormat[4], [](TMainSet &s) -> QString & { return s.Drawing->FormatNameLibrary; }, QStringLiteral("%I")),
        BindText(EditFormat[5], [](TMainSet &s) -> QString & { return s.Drawing->FormatCodeNameSpecif; }, QStringLiteral("%I.%P")),
        BindBool(cbTransLiter, [](TMainSet &s) -> bool & { return s.Drawing->FormatTransLiter; }, false),
        BindIndex(spLengthIzdelie, [](TMainSet &s) -> int & { return s.Drawing->FormatLengthIzdelie; }, 10),
        BindIndex(spLengthZakaz, [](TMainSet &s) -> int & { return s.Drawing->FormatLengthZakaz; }, 10),
        BindIndex(spLengthPosition, [](TMainSet &s) -> int & { return s.Drawing->FormatLengthPosition; }, 3),
        BindIndex(spLengthArtikul, [](TMainSet &s) -> int & { return s.Drawing->FormatLengthArtikul; }, 5),
        BindBool(cbUseLength, [](TMainSet &s) -> bool & { return s.Drawing->FormatUseLength; }, false),
        BindText(EdSpaceSymbol, [](TMainSet &s) -> QString & { return s.Drawing->SpaceSymbol; }, QStringLiteral(" ")),
        BindBool(CheckBoxAutoMstb, [](TMainSet &s) -> bool & { return s.Drawing->AutoMstbDraw; }, true),
        {DrawingMstb, [](TMainSet &s) { return QVariant(CompactNumberText(s.Drawing->MstbDrawing)); },
         [](TMainSet &s, const QVariant &v) {
             // "0,5" is stored as 0.5, while text that is no number is stored as a scale of 1.
             bool ok = false;
             const double m = ParseNumberText(v.toString(), &ok);
             s.Drawing->MstbDrawing = ok ? m : 1;
         },
         QStringLiteral("1")},
    };
}

void TFormDrawingsMain::BuildDrawingPages()
{
    // The order of these calls fixes the page numbers, which are also what StorePageIndexes keeps.
    // Moving a page makes a stored number open a different one.
    BuildNamingPage(DmAddStackPage(PageControlAdv, QStringLiteral("Общие")));
    auto *drawing = DmAddStackPage(PageControlAdv, QStringLiteral("Чертеж"));
    PageControlDrawing = DmPut(drawing, new QTabWidget);
    auto *general = DmAddPage(PageControlDrawing, QStringLiteral("Общее"));
    RadioGroupSecondView = DmRadio(general, "Делать два изображения панели", {"нет", "да, если глухие отверстия с обеих сторон"});
    RadioGroupSecondViewPosition = DmRadio(general, "Второе изображение располагается", {"автоматически", "справа", "снизу"});
    RBGroupMirror = DmRadio(general, "Что считать лицевой стороной панели",
                          {"по умолчанию с модели", "с которой больше глухих отверстий",
                           "с которой сверлится больше сквозных отверстий", "с которой больше пазов",
                           "с которой меньше глухих отверстий"});
    auto *note = new QLabel(QStringLiteral("ВНИМАНИЕ! Данная настройка распространяется только на панели, в свойствах "
                                           "которых не задана лицевая сторона. Для панелей с заданной лицевой стороной "
                                           "данная настройка игнорируется."),
                            RBGroupMirror);
    note->setWordWrap(true);
    RBGroupMirror->layout()->addWidget(note);
    RadioGroupRotate = DmRadio(general, "Ориентация панели",
                             {"автоматически", "с модели", "длинной стороной вдоль оси X", "длинной стороной вдоль оси Y",
                              "по направлению текстуры по оси X", "по направлению текстуры по оси Y"});
    RadioGroupBlank = DmRadio(general, "Создавать контур заготовки", {"нет", "в первом слое", "во втором слое"});
    CheckBoxTextur = DmCheck(general, "Указывать направление текстуры");
    DmPut(general, new QLabel(QStringLiteral("Тип линии заготовки")));
    ComboContourLineType = LineTypeCombo(general);
    auto *views = DmAddPage(PageControlDrawing, QStringLiteral("Дополнительные виды"));
    CheckBoxTopViewBentPanel = DmCheck(views, "Вид с торца для гнутой панели");
    CheckBoxTorecViews = DmCheck(views, "Виды с торца, если есть торцевые отверстия");
    CheckBoxDrawTorecViewsForHolesNotCenterOnly = DmCheck(views, "Не отображать, если отверстия на середине торца");
    RadioGroupDrawTorecViewsProjection = DmRadio(views, "Располагать виды с торцев",
                                               {"рядом с соответствующим торцем", "по проекционным связям"});

    auto *sizes = DmAddStackPage(PageControlAdv, QStringLiteral("Размеры"));
    RadioGroupGabR = DmRadio(sizes, "Габаритные размеры", {"не ставить", "заготовки", "детали"});
    {
        auto *base = DmPut(sizes, new QGroupBox(QStringLiteral("База размеров")));
        auto *bl = new QHBoxLayout(base);
        Image1 = new QLabel(base);
        SpeedButtonBaza = new QToolButton(base);
        SpeedButtonBaza->setText(QStringLiteral("..."));
        SpeedButtonParR = new QToolButton(base);
        SpeedButtonParR->setText(QStringLiteral("..."));
        SpeedButtonParR->setToolTip(QStringLiteral("Параметры размеров"));
        bl->addWidget(Image1);
        bl->addWidget(SpeedButtonBaza);
        bl->addWidget(SpeedButtonParR);
        bl->addStretch();
        // The chosen base is written straight into the active set and has no binding, so the
        // picture is reloaded right after the dialog.
        connect(SpeedButtonBaza, &QToolButton::clicked, this, [this] {
            TFormSelectBase::Execute(*CreateDrawingsParams().ActiveSet()->Drawing, this);
            LoadBasePicture();
        });
        connect(SpeedButtonParR, &QToolButton::clicked, this, [] { ShowParRazmDialog(false); });
    }
    cbBaseCloneForPanelSecondView = DmCheck(sizes, "На втором изображении панели (если есть) брать базу размеров как на первом изображении");
    CheckBoxFastSizes = DmCheck(sizes, "Ставить размеры до отверстий");
    RadioGroupTR = DmRadio(sizes, "Тип размеров", {"с общей размерной линией", "цепной"});
    CheckBoxR1 = DmCheck(sizes, "Если несколько отверстий на одной линии, то до ближайшего");
    CheckBoxSizeOtKromki = DmCheck(sizes, "Размеры от облицовки");
    CheckBoxAutoArrange = DmCheck(sizes, "Равномерное заполнение чертежа размерами");
    RadioGroupCepi = DmRadio(sizes, "Строить цепочки",
                           {"одна для всех отверстий", "до всех одинаковых отверстий каждого типа крепежа",
                            "до всех одинаковых отверстий в любых типах крепежа"});
    CheckBoxRsprawka = DmCheck(sizes, "Ставить размеры для справок");
    CheckBoxRsprawkaZv = DmCheck(sizes, "ставить * в размерах для справок");

    auto *holes = DmAddStackPage(PageControlAdv, QStringLiteral("Отверстия"));
    CheckBoxUslO = DmCheck(holes, "Использовать условные обозначения для отверстий");
    CheckBoxTablUslO = DmCheck(holes, "Выводить таблицу условных обозначений на чертеж");
    SpeedButton1 = DmPut(holes, new QToolButton);
    SpeedButton1->setText(QStringLiteral("Настройка условных обозначений отверстий"));
    connect(SpeedButton1, &QToolButton::clicked, this, [] { TFormHolesFRG::GetHolesFRG(&CreateDrawingsParams().FastSymbols); });
    auto *dupl = DmPut(holes, new QGroupBox(QStringLiteral("Наложение соосных отверстий")));
    CheckBoxHolesDeleteDupl = new QCheckBox(QStringLiteral("Отображается большее отверстие"), dupl);
    (new QVBoxLayout(dupl))->addWidget(CheckBoxHolesDeleteDupl);
    CheckBoxListO = DmRadio(holes, "Обозначения отверстий многострелочным спецзнаком",
                          {"Не ставить", "Ставить обозначения глухих  отверстий", "Ставить обозначения сквозных отверстий",
                           "Ставить обозначения всех отверстий"});
    CheckBoxOsi = DmCheck(holes, "Рисовать у отверстий под крепеж осевые линии");
    DmPut(holes, new QLabel(QStringLiteral("Выход осевых линий за границы отверстий")));
    EditOsi = DmPut(holes, new QLineEdit);
    InstallDecimalKeyFilter(EditOsi);
    CheckBoxSizesDrawInfo = DmCheck(holes, "Выводить информацию об отверстиях возле размерной цепочки");
    DmPut(holes, new QLabel(QStringLiteral("Количество символов в имени крепежа")));
    EditCountSymbols = DmPut(holes, new QLineEdit);
    InstallDecimalKeyFilter(EditCountSymbols);

    auto *fast = DmAddStackPage(PageControlAdv, QStringLiteral("Размеры до отверстий"));
    FrameFastHolesVisible = DmPut(fast, new TFrameFastHolesVisible);
    CheckBoxFastenersDrawUnChecked = DmCheck(fast, "Отображать отверстия, до которых не ставится размер");

    auto *coord = DmAddStackPage(PageControlAdv, QStringLiteral("Таблица отверстий"));
    CheckHolesCoord = DmCheck(coord, "Выводить таблицу координат отверстий на чертеж");
    CheckHolesCoordGroup = DmCheck(coord, "Группировать отверстия в таблице");
    CheckHolesCoordHolesWithNumbers = DmCheck(coord, "Нумеровать отверстия на чертеже (в соответствии с таблицей)");
    CheckHolesCoordSortType = DmCheck(coord, "Сортировать таблицу по типу отверстия");

    auto *cuts = DmAddStackPage(PageControlAdv, QStringLiteral("Пазы"));
    CheckBoxPaz = DmCheck(cuts, "Ставить обозначение пазов");
    CheckBoxUseFRGCut = DmCheck(cuts, "Использовать условные обозначения для сечений пазов");
    CheckBoxDrawCutView = DmCheck(cuts, "Выводить сечения пазов на чертеж");
    SpeedButtonCutSym = DmPut(cuts, new QToolButton);
    SpeedButtonCutSym->setText(QStringLiteral("Настройка условных обозначений сечений пазов"));
    connect(SpeedButtonCutSym, &QToolButton::clicked, this, [] { GetCutsFRG(&CreateDrawingsParams().CutSymbols); });

    auto *butts = DmAddStackPage(PageControlAdv, QStringLiteral("Облицовка"));
    RadioGroupButtsType = DmRadio(butts, "Обозначения облицовки кромки",
                                {"Не ставить", "Спецзнаки с обозначениями кромок",
                                 "Спецзнаки с номерами и расшифровкой под чертежом"});
    DmPut(butts, new QLabel(QStringLiteral("Тип линии облицованной кромки")));
    ComboButtLineType = LineTypeCombo(butts);
    ButtonButtsFormat = DmPut(butts, new QPushButton(QStringLiteral("Настройка колонок таблицы")));
    // The active set is looked up at the time of the click. A reference taken while the page is
    // built would point to the wrong set after a switch.
    connect(ButtonButtsFormat, &QPushButton::clicked, this, [this] {
        ShowColumnsOrder(&CreateDrawingsParams().ActiveSet()->Drawing->AdvParams->OutInfoFormatButts, this);
    });
    auto *plastics = DmPut(butts, new QGroupBox(QStringLiteral("Облицовка пласти")));
    // DmCheck and DmPut add to the layout of the widget they are given, so the group needs one
    // before its first control.
    new QVBoxLayout(plastics);
    CheckTablePlastics = DmCheck(plastics, "Выводить таблицу облицовки пласти на чертеж");
    ButtonPlasticsFormat = DmPut(plastics, new QPushButton(QStringLiteral("Настройка колонок таблицы")));
    connect(ButtonPlasticsFormat, &QPushButton::clicked, this, [this] {
        ShowColumnsOrder(&CreateDrawingsParams().ActiveSet()->Drawing->AdvParams->OutInfoFormatPlastics, this);
    });
    CheckBoxButtsShowNumber = DmCheck(butts, "Выводить на чертеж порядок облицовывания кромок");

    auto *buttsVis = DmAddStackPage(PageControlAdv, QStringLiteral("Видимость облицовки"));
    FrameButtsVisibleDrawings = DmPut(buttsVis, new TFrameButtsVisible);

    auto *oper = DmAddStackPage(PageControlAdv, QStringLiteral("Таблицы операций"));
    CheckBoxTablO = DmCheck(oper, "Создавать таблицы операций");
    DmPut(oper, new QLabel(QStringLiteral("Параметры текста в таблицах берутся из параметров размеров")));

    auto *elems = DmAddStackPage(PageControlAdv, QStringLiteral("Разметка"));
    auto *eg = DmPut(elems, new QGroupBox(QStringLiteral("Переносить на второй лист чертежа следующие элементы")));
    new QVBoxLayout(eg);
    CheckHolesFRGTableNextList = DmCheck(eg, "Таблица условных обозначений отверстий");
    CheckHolesCoordNextList = DmCheck(eg, "Таблица координат отверстий");
    CheckCutsNextList = DmCheck(eg, "Сечения пазов");
    CheckButtsNextList = DmCheck(eg, "Таблица облицовки кромки");
    CheckTableOperNextList = DmCheck(eg, "Таблица операций");
    CheckPlasticsNextList = DmCheck(eg, "Таблица облицовки пласти");
    CheckBentPanelNextList = DmCheck(eg, "Вид с торца для гнутой панели");
    PanelDesign = DmPut(elems, new QWidget);
    {
        auto *dl = new QGridLayout(PanelDesign);
        cbDesignPage1 = new QComboBox(PanelDesign);
        cbDesignPage2 = new QComboBox(PanelDesign);
        btnDesignPreviewPage1 = new QPushButton(QStringLiteral("Просмотр"), PanelDesign);
        btnDesignPreviewPage2 = new QPushButton(QStringLiteral("Просмотр"), PanelDesign);
        dl->addWidget(new QLabel(QStringLiteral("Первый лист"), PanelDesign), 0, 0);
        dl->addWidget(cbDesignPage1, 0, 1);
        dl->addWidget(btnDesignPreviewPage1, 0, 2);
        dl->addWidget(new QLabel(QStringLiteral("Второй лист"), PanelDesign), 1, 0);
        dl->addWidget(cbDesignPage2, 1, 1);
        dl->addWidget(btnDesignPreviewPage2, 1, 2);
        connect(btnDesignPreviewPage1, &QPushButton::clicked, this, [this] { DesignPreview(1); });
        connect(btnDesignPreviewPage2, &QPushButton::clicked, this, [this] { DesignPreview(2); });
    }
    PanelDesign->hide();

    // The stretch goes in after all controls and pushes them to the top of a page taller than its
    // contents.
    for (int i = 0; i < PageControlAdv->count(); ++i)
        static_cast<QBoxLayout *>(DmPageBody(PageControlAdv->widget(i))->layout())->addStretch();

// These accessors return auto &, which keeps the field's own type. The Bind templates can then
// assign through them and cast to that type.
#define ADV(field) [](TMainSet &s) -> auto & { return s.Drawing->AdvParams->field; }
#define DRW(field) [](TMainSet &s) -> auto & { return s.Drawing->field; }
    // Radio groups bound with BindIndex store the item number as the enumeration value. Their
    // captions must therefore stay in the order of the enumeration, and a caption inserted in the
    // middle changes the meaning of stored settings.
    FBindSizes = {
        BindIndex(RadioGroupGabR, DRW(GabaritSize), gsBlank),
        BindBool(cbBaseCloneForPanelSecondView, DRW(BaseCloneForPanelSecondView), false),
        BindBool(CheckBoxFastSizes, DRW(DrawFastSizes), true),
        BindIndex(RadioGroupTR, DRW(FastSizeType), fstCepnoy),
        BindBool(CheckBoxR1, DRW(DrawFastImmediate), true),
        BindBool(CheckBoxSizeOtKromki, DRW(DrawFastOtKromki), true),
        BindBool(CheckBoxAutoArrange, DRW(AutoArrageSizes), true),
        BindIndex(RadioGroupCepi, DRW(HoleGroupStyle), hgsFastener),
    };
    // The line type combos need bindings of their own because the types count from 1 and the rows
    // from 0: type 5 shows as row 4 and is saved as 4 + 1. A combo without a choice gives row -1,
    // which is raised to 0 and saved as type 1.
    FBindAdv = {
        BindIndex(RadioGroupSecondView, ADV(SecondViewDraw), svdHolesFrontAndBack),
        BindIndex(RadioGroupSecondViewPosition, ADV(SecondViewPosition), svpAuto),
        BindIndex(RBGroupMirror, ADV(FirstViewMirror), fvmMaxBackHoles),
        BindIndex(RadioGroupRotate, ADV(RotatePanel), rpAuto),
        BindIndex(RadioGroupBlank, ADV(ContourBlankType), cbtDraw),
        BindBool(CheckBoxTextur, ADV(DrawTexturDirection), true),
        {ComboContourLineType, [](TMainSet &s) { return QVariant(int(s.Drawing->AdvParams->ContourLineType) - 1); },
         [](TMainSet &s, const QVariant &v) { s.Drawing->AdvParams->ContourLineType = uint8_t(std::max(0, v.toInt()) + 1); },
         0},
        BindBool(CheckBoxTopViewBentPanel, ADV(PanelBentAddTopView), true),
        BindBool(CheckBoxTorecViews, ADV(DrawTorecViews), false),
        BindBool(CheckBoxDrawTorecViewsForHolesNotCenterOnly, ADV(DrawTorecViewsForHolesNotCenterOnly), true),
        {RadioGroupDrawTorecViewsProjection,
         [](TMainSet &s) { return QVariant(s.Drawing->AdvParams->DrawTorecViewsProjection ? 1 : 0); },
         [](TMainSet &s, const QVariant &v) { s.Drawing->AdvParams->DrawTorecViewsProjection = v.toInt() == 1; }, 0},
        BindBool(CheckBoxRsprawka, ADV(SizesHelpSizeDraw), true),
        BindBool(CheckBoxRsprawkaZv, ADV(SizesHelpSizeStar), true),
        BindBool(CheckBoxUslO, ADV(HolesFRGDraw), true),
        BindBool(CheckBoxTablUslO, ADV(HolesFRGTableDraw), true),
        BindBool(CheckBoxHolesDeleteDupl, ADV(HoleDeleteDuplicates), true),
        BindIndex(CheckBoxListO, ADV(HoleSpecznaksDraw), hsdNone),
        BindBool(CheckBoxOsi, ADV(HoleAxisDraw), true),
        {EditOsi, [](TMainSet &s) { return QVariant(QLocale().toString(s.Drawing->AdvParams->HoleAxisLength)); },
         [](TMainSet &s, const QVariant &v) {
             // Text that is not a finite number stores 2, the same length the binding has as its
             // default.
             bool ok = false;
             const double d = ParseNumberText(v.toString(), &ok);
             s.Drawing->AdvParams->HoleAxisLength = ok ? d : 2;
         },
         QLocale().toString(2.0)},
        BindBool(CheckBoxSizesDrawInfo, ADV(SizesHolesInfoDraw), true),
        {EditCountSymbols, [](TMainSet &s) { return QVariant(QString::number(s.Drawing->AdvParams->SizesHolesInfoCountSym)); },
         [](TMainSet &s, const QVariant &v) {
             bool ok = false;
             const int n = v.toString().trimmed().toInt(&ok);
             s.Drawing->AdvParams->SizesHolesInfoCountSym = ok ? n : 5;
         },
         QStringLiteral("3")},
        {CheckBoxFastenersDrawUnChecked, [](TMainSet &s) { return QVariant(s.Drawing->AdvParams->FastFilter.DrawUnChecked); },
         [](TMainSet &s, const QVariant &v) { s.Drawing->AdvParams->FastFilter.DrawUnChecked = v.toBool(); }, true},
        BindBool(CheckHolesCoord, ADV(TableHolesCoordDraw), true),
        BindBool(CheckHolesCoordGroup, ADV(TableHolesCoordGroup), true),
        BindBool(CheckHolesCoordHolesWithNumbers, ADV(TableHolesCoordDrawHoleNumbers), true),
        BindBool(CheckHolesCoordSortType, ADV(TableHolesCoordSortByType), false),
        BindBool(CheckBoxPaz, ADV(CutsDrawSpecznak), true),
        BindBool(CheckBoxUseFRGCut, ADV(CutsUseFragmets), true),
        BindBool(CheckBoxDrawCutView, ADV(CutsViewDraw), true),
        BindIndex(RadioGroupButtsType, ADV(ButtsDrawType), bdNone),
        {ComboButtLineType, [](TMainSet &s) { return QVariant(int(s.Drawing->AdvParams->ButtsLineType) - 1); },
         [](TMainSet &s, const QVariant &v) { s.Drawing->AdvParams->ButtsLineType = uint8_t(std::max(0, v.toInt()) + 1); },
         4},
        BindBool(CheckTablePlastics, ADV(PlasticsTableDraw), true),
        BindBool(CheckBoxButtsShowNumber, ADV(ButtsShowNumber), false),
        BindBool(CheckBoxTablO, ADV(TableOperCreate), false),
    };
#define ELM(field) [](TMainSet &s) -> auto & { return s.Drawing->ElemsPage->field; }
    // Most of these are plain flags. The two layout combos differ: their item lists belong to the
    // set and change with it, so they are refilled on loading.
    FBindElems = {
        BindBool(CheckHolesFRGTableNextList, ELM(HolesFRGTableNextList), false),
        BindBool(CheckHolesCoordNextList, ELM(TableHolesCoordNextList), false),
        BindBool(CheckCutsNextList, ELM(CutsNextList), false),
        BindBool(CheckButtsNextList, ELM(ButtsNextList), false),
        BindBool(CheckTableOperNextList, ELM(TableOperNextList), true),
        BindBool(CheckPlasticsNextList, ELM(PlasticsTableNextList), false),
        BindBool(CheckBentPanelNextList, ELM(PanelBentNextList), false),
        {cbDesignPage1,
         [this](TMainSet &s) {
             // Reading also fills the combo. RunBindings evaluates this getter before it sets the
             // control, so the items are there when the index is selected.
             FillLayouts(cbDesignPage1, s.Drawing->AlignViews->Page1Items);
             return QVariant(s.Drawing->AlignViews->Page1Index);
         },
         [](TMainSet &s, const QVariant &v) { s.Drawing->AlignViews->Page1Index = std::max(0, v.toInt()); }, 0},
        {cbDesignPage2,
         [this](TMainSet &s) {
             FillLayouts(cbDesignPage2, s.Drawing->AlignViews->Page2Items);
             return QVariant(s.Drawing->AlignViews->Page2Index);
         },
         [](TMainSet &s, const QVariant &v) { s.Drawing->AlignViews->Page2Index = std::max(0, v.toInt()); }, 0},
    };
#undef ELM
#undef ADV
#undef DRW

    // toggled also fires when loading changes the box, while the Clicked signal of the radio
    // groups does not. LoadAll therefore calls UpdateDependent once itself after the bindings have
    // run.
    connect(CheckBoxFastSizes, &QCheckBox::toggled, this, [this] { UpdateDependent(); });
    connect(cbBaseCloneForPanelSecondView, &QCheckBox::clicked, this, [this] { UpdateDependent(); });
    connect(RadioGroupBlank, &TRadioGroupBox::Clicked, this, [this] { UpdateDependent(); });
    connect(CheckBoxRsprawka, &QCheckBox::toggled, this, [this] { UpdateDependent(); });
    connect(CheckBoxUslO, &QCheckBox::toggled, this, [this] { UpdateDependent(); });
    connect(RadioGroupSecondView, &TRadioGroupBox::Clicked, this, [this] { UpdateDependent(); });
}

void TFormDrawingsMain::BuildAssemblyPages(QWidget *Page)
{
    // The three on-block tabs use the same frame class, each loaded from and saved to its own part
    // of the set in LoadAll and SaveAll.
    PageControlAssembly = DmPut(Page, new QTabWidget);
    FrameAssembly = DmPut(DmAddPage(PageControlAssembly, QStringLiteral("На модель")), new TFrameAssemblyParams);
    FrameAssemblyOnDoors = DmPut(DmAddPage(PageControlAssembly, QStringLiteral("На двери")), new TFrameAssemblyOnBlockParams);
    FrameAssemblyOnBoxes = DmPut(DmAddPage(PageControlAssembly, QStringLiteral("На ящики")), new TFrameAssemblyOnBlockParams);
    FrameAssemblyOnBlocks = DmPut(DmAddPage(PageControlAssembly, QStringLiteral("На блоки")), new TFrameAssemblyOnBlockParams);
}

void TFormDrawingsMain::BuildSpecifPages()
{
    QWidget *pages[6];
    // All pages are created before any control, in the order of SpecPageNames; the numbers used
    // below follow that order.
    for (int i = 0; i < 6; ++i)
        pages[i] = DmAddStackPage(PageControlSpecif, QString::fromUtf8(SpecPageNames[i]));
    QWidget *p = pages[0];
    SpcFileFormatLDW = DmCheck(p, "новый лист (LDW)");
    SpcOneFileLDW = DmCheck(p, "одним файлом");
    CheckBoxSpecifInBlocks = DmCheck(p, "записывать таблицы блоками");
    SpcFileFormatTXT = DmCheck(p, "в файл TXT");
    SpcOneFileTXT = DmCheck(p, "одним файлом");
    SpcFileFormatDBF = DmCheck(p, "в файл DBF");
    SpcFileFormatGOST = DmCheck(p, "машиностроительная спецификация");
    SpcFileFormatGOSTMater = DmCheck(p, "добавлять разделы с материалами");
    SpcFileFormatXML = DmCheck(p, "в файл XML");
    SpcFileFormatXLS = DmCheck(p, "в файл XLS");
    SpcOneSheetXLS = DmCheck(p, "одним листом");
    SpcFileFormatExtXLS = DmCheck(p, "в файл расширенный XLS");
    auto *txt = DmPut(p, new QGroupBox(QStringLiteral("Сохранение текстовой спецификации")));
    new QHBoxLayout(txt);
    cbTXTtoDisk = DmCheck(txt, "на диск");
    cbTXTtoLib = DmCheck(txt, "в библиотеку");
    CheckBoxSbork = DmCheck(p, "Создавать спецификацию сборок");
    CheckBoxSpecFast = DmCheck(p, "Создавать спецификацию крепежа, фурнитуры");
    CheckBoxSpecGroupFastAsm = DmCheck(p, "Создавать спецификацию сборок, крепежа и фурнитуры");
    CheckisSplitMaterial = DmCheck(p, "Разбивать по материалам");
    RadioGroupSpecifForAll = DmRadio(p, "Создавать спецификацию", {"на все объекты", "только на выделенные объекты, если есть"});
    GroupDeliveryList = DmPut(p, new QGroupBox(QStringLiteral("Комплектовочная ведомость")));
    new QVBoxLayout(GroupDeliveryList);
    cbDeliveryList = DmCheck(GroupDeliveryList, "Формировать комплектовочную ведомость");
    cbWriteMaterial = DmCheck(GroupDeliveryList, "Писать материал каждой панели");
    cbStructureProject = DmCheck(GroupDeliveryList, "Формировать структуру проекта");

    Button1 = DmPut(pages[1], new QPushButton(QStringLiteral("Настройка колонок таблицы для объектов")));
    Button2 = DmPut(pages[1], new QPushButton(QStringLiteral("Настройка колонок таблицы для сборок и крепежа")));
    Button3 = DmPut(pages[1], new QPushButton(QStringLiteral("Настройка колонок таблицы облицовки кромок в режиме \"Лист\"")));
    connect(Button1, &QPushButton::clicked, this,
            [this] { ShowColumnsOrder(&CreateDrawingsParams().ActiveSet()->Specif->OutInfoFormatPanel, this); });
    connect(Button2, &QPushButton::clicked, this,
            [this] { ShowColumnsOrder(&CreateDrawingsParams().ActiveSet()->Specif->OutInfoFormatAssembly, this); });
    connect(Button3, &QPushButton::clicked, this,
            [this] { ShowColumnsOrder(&CreateDrawingsParams().ActiveSet()->Specif->OutInfoFormatSpecifButts, this); });
    RadioGroupSpcSort = DmRadio(pages[2], "Сортировка объектов",
                              {"не сортировать", "по позиции", "по имени панели", "по длине", "по ширине",
                               "по количеству", "по материалу"});
    RadioGroupAssemblySort = DmRadio(pages[2], "Сортировка сборок, крепежа и фурнитуры",
                                   {"не сортировать", "по позиции", "по имени", "по количеству"});
    FrameButtsVisibleSpecif = DmPut(pages[3], new TFrameButtsVisible);
    FrameBlockSpecific = DmPut(pages[4], new TFrameBlockSpecific);
    // The frame keeps a pointer to the maker, which the dialog itself holds by reference. The
    // maker has to outlive the window.
    FrameBlockSpecific->SetMaker(&FDrawings);
    RadioGroupSpecisPlastic = DmRadio(pages[5], "Размеры облицовки пласти с незаданной текстурой",
                                    {"Длина - по большему размеру, ширина - по меньшему размеру",
                                     "Длина и ширина - в соответствии с основной панелью"});
    for (QWidget *w : pages)
        static_cast<QBoxLayout *>(w->layout())->addStretch();

#define SPC(field) [](TMainSet &s) -> auto & { return s.Specif->field; }
    // The bindings are saved from top to bottom, and the format boxes share one field, each
    // changing its own bit of it.
    FBindSpecif = {
        BindFormat(SpcFileFormatLDW, ffLDW, true),
        BindBool(SpcOneFileLDW, SPC(OutPutLDWinOneFile), false),
        BindBool(CheckBoxSpecifInBlocks, SPC(TablesInBlocks), false),
        BindFormat(SpcFileFormatTXT, ffTXT, false),
        BindBool(SpcOneFileTXT, SPC(OutPutTXTinOneFile), false),
        BindFormat(SpcFileFormatDBF, ffDBF, false),
        BindFormat(SpcFileFormatGOST, ffGOST, false),
        BindBool(SpcFileFormatGOSTMater, SPC(AddGOSTMater), true),
        BindFormat(SpcFileFormatXML, ffXML, false),
        BindFormat(SpcFileFormatXLS, ffXLS, false),
        BindBool(SpcOneSheetXLS, SPC(OutPutXLSinOneSheet), false),
        BindFormat(SpcFileFormatExtXLS, ffExtXLS, false),
        {cbTXTtoDisk, [](TMainSet &s) { return QVariant(s.TxtSaveMode != txtsmToLibrary); }, [](TMainSet &, const QVariant &) {},
         true},
        {cbTXTtoLib, [](TMainSet &s) { return QVariant(s.TxtSaveMode != txtsmToDisk); },
         [this](TMainSet &s, const QVariant &v) {
             // Two boxes stand for one field. The disk box has an empty setter and this one reads
             // both: both ticked gives txtsmToAll, the library box alone txtsmToLibrary, and
             // anything else txtsmToDisk.
             const bool disk = cbTXTtoDisk->isChecked(), lib = v.toBool();
             s.TxtSaveMode = disk && lib ? txtsmToAll : lib ? txtsmToLibrary : txtsmToDisk;
         },
         false},
        BindBool(CheckBoxSbork, SPC(ForAssembly), true),
        BindBool(CheckBoxSpecFast, SPC(ForFastener), true),
        BindBool(CheckBoxSpecGroupFastAsm, SPC(ForAsmFast), false),
        BindBool(CheckisSplitMaterial, SPC(IsTableSplitMaterial), false),
        {RadioGroupSpecifForAll, [](TMainSet &s) { return QVariant(s.Specif->SpecificForAllObjects ? 0 : 1); },
         [](TMainSet &s, const QVariant &v) { s.Specif->SpecificForAllObjects = v.toInt() == 0; }, 0},
        BindBool(cbDeliveryList, SPC(DeliveryList), true),
        BindBool(cbWriteMaterial, SPC(WriteMaterial), false),
        BindBool(cbStructureProject, SPC(StructureProject), false),
        BindIndex(RadioGroupSpcSort, SPC(SortType), sstPosit),
        {RadioGroupAssemblySort, [](TMainSet &s) { return QVariant(std::min(int(s.Specif->SortAssemblyType), 3)); },
         [](TMainSet &s, const QVariant &v) {
             // The four items do not follow the enumeration's numbers, hence the table: item 3 is
             // stored as sstCount. In the other direction the getter shows any value of 3 or more
             // as item 3. The clamp turns a missing choice, -1, into item 0.
             static const TSpecifSortType map[4] = {sstNone, sstPosit, sstName, sstCount};
             s.Specif->SortAssemblyType = map[std::clamp(v.toInt(), 0, 3)];
         },
         int(sstPosit)},
        BindIndex(RadioGroupSpecisPlastic, SPC(PlasticAutoRotate), prFromPanel),
    };
#undef SPC

    // One of the two text-save boxes stays checked.
    for (QCheckBox *b : {cbTXTtoDisk, cbTXTtoLib})
        connect(b, &QCheckBox::clicked, this, [this, b] {
            // When the user unticks the last ticked box, that same box is ticked again. The
            // handler uses clicked, not toggled, because loading sets the boxes one by one and may
            // pass through a state with both empty.
            if (!cbTXTtoDisk->isChecked() && !cbTXTtoLib->isChecked())
                b->setChecked(true);
        });
    // These are the boxes whose state enables other controls in UpdateDependent. A new dependency
    // there needs its master connected here or below.
    for (QCheckBox *b : {CheckBoxSpecGroupFastAsm, SpcFileFormatGOST, SpcFileFormatLDW, SpcFileFormatTXT,
                         SpcFileFormatXLS, SpcFileFormatExtXLS, cbDeliveryList})
        connect(b, &QCheckBox::toggled, this, [this] { UpdateDependent(); });
    connect(RadioGroupMakeType, &TRadioGroupBox::Clicked, this, [this] { UpdateDependent(); });
    connect(RadioGroupPanel, &TRadioGroupBox::Clicked, this, [this](int Index) {
        // The choice goes to the maker's materials at once, not on OK, and then to the four
        // assembly frames. LoadAll emits this signal by hand to bring them all in line with the
        // group.
        FDrawings.Materials().SetOnlySelected(Index == 1);
        FrameAssembly->UpdateSelected(Index == 1);
        for (auto *f : {FrameAssemblyOnDoors, FrameAssemblyOnBoxes, FrameAssemblyOnBlocks})
            f->UpdateSelected(Index == 1);
    });
}

void TFormDrawingsMain::BuildTitlePage(QWidget *Page)
{
    cbMakeTitlePage = DmCheck(Page, "Создавать титульный лист");
    auto *g = DmPut(Page, new QGroupBox(QStringLiteral("Имя фрагмента титульного листа")));
    auto *h = new QHBoxLayout(g);
    EditTitleFrgFileName = new QLineEdit(g);
    SpeedButton4 = new QToolButton(g);
    SpeedButton4->setText(QStringLiteral("..."));
    h->addWidget(EditTitleFrgFileName);
    h->addWidget(SpeedButton4);
    connect(SpeedButton4, &QToolButton::clicked, this, [this] {
        QString file = EditTitleFrgFileName->text();
        // The edit changes only when a file was chosen, so cancelling the file dialog keeps the
        // name.
        if (OpenFileDialog(OFRW, file, false))
            EditTitleFrgFileName->setText(file);
    });
    DmPut(Page, new QLabel(QStringLiteral("* Параметры во фрагмент будут подставляться такие же, как для "
                                        "пользовательского штампа на чертеже")));
    static_cast<QBoxLayout *>(Page->layout())->addStretch();
    // Both values are kept in the controls until SaveAll; the file button does not touch the set.
    FBindTitle = {
        BindBool(cbMakeTitlePage, [](TMainSet &s) -> bool & { return s.TitlePage->Make; }, false),
        BindText(EditTitleFrgFileName, [](TMainSet &s) -> QString & { return s.TitlePage->FragmentFileName; }, QString()),
    };
}

void TFormDrawingsMain::BuildShtampPage(QWidget *Page)
{
    RadioGroupShtamp = DmRadio(Page, "", {"Не рисовать", "Мебельный штамп", "Вписать в формат по ГОСТ", "Пользовательский формат"});
    // The buttons are addressed by position here, and the position is also the stored stamp type,
    // compared below with values such as shtA4. The captions must keep this order.
    ShtampNotDraw = RadioGroupShtamp->Item(0);
    ShtampMebel = RadioGroupShtamp->Item(1);
    ShtampA4 = RadioGroupShtamp->Item(2);
    ShtampUsers = RadioGroupShtamp->Item(3);
    FShtampMebelHint = QStringLiteral("Мебельный штамп");
    FShtampUsersHint = QStringLiteral("Пользовательский формат");
    GroupShtampParams = DmPut(Page, new QGroupBox(QStringLiteral("Настройки штампа")));
    auto *grid = new QGridLayout(GroupShtampParams);
    int row = 0;
    auto edit = [&](const char *Caption) {
        auto *e = new QLineEdit(GroupShtampParams);
        grid->addWidget(new QLabel(QString::fromUtf8(Caption), GroupShtampParams), row, 0);
        // row is shared by reference and advances with each call, so the order of the calls below
        // is the order of the lines. The settings button then takes the next free row.
        grid->addWidget(e, row++, 1);
        return e;
    };
    EditRazrab = edit("Разраб");
    EditProveril = edit("Пров.");
    EditT_Kontr = edit("Т.контр");
    EditN_Kontr = edit("Н.контр");
    EditUtv = edit("Утв.");
    EditFirm = edit("Фирма");
    ButtonParamShtamp = new QPushButton(QStringLiteral("Настройка штампа"), GroupShtampParams);
    grid->addWidget(ButtonParamShtamp, row, 0, 1, 2);
    static_cast<QBoxLayout *>(Page->layout())->addStretch();
    connect(RadioGroupShtamp, &TRadioGroupBox::Clicked, this, [this] { UpdateShtampControls(); });
    connect(ButtonParamShtamp, &QPushButton::clicked, this, [this] {
        // Both dialogs work on the active set's stamp directly. The stamp type is taken from the
        // group and not from the set, because the click has not been saved yet.
        TCrDrawingShtamp &sh = *CreateDrawingsParams().ActiveSet()->Shtamp;
        if (RadioGroupShtamp->ItemIndex() == shtA4)
            TFormShtampOptions::Execute(sh, this);
        else {
            TFormUserShtamp::Execute(sh, this);
            ShtampUsers->setToolTip(FShtampUsersHint + QStringLiteral("\nФайл: ") + sh.UserFileName);
            // The user stamp's WriteToGabarits decides whether the scale controls are usable, and
            // the dialog may have changed it.
            UpdateShtampControls();
        }
    });

#define SHT(field) [](TMainSet &s) -> QString & { return s.Shtamp->field; }
    // The stamp type comes first in the list; the signatures after it are trimmed on saving, so a
    // field of blanks is stored as empty.
    FBindShtamp = {
        BindIndex(RadioGroupShtamp, [](TMainSet &s) -> auto & { return s.Shtamp->ShtampType; }, shtMebShtamp),
        // Filled from the set only while empty: a developer name typed in
        // survives a change of set.
        {EditRazrab,
         [this](TMainSet &s) { return QVariant(EditRazrab->text().isEmpty() ? s.Shtamp->ValRazrab : EditRazrab->text()); },
         [](TMainSet &s, const QVariant &v) { s.Shtamp->ValRazrab = v.toString().trimmed(); }, QString()},
        BindText(EditProveril, SHT(ValProveril), QString(), true),
        BindText(EditT_Kontr, SHT(ValT_Kontr), QString(), true),
        BindText(EditN_Kontr, SHT(ValN_Kontr), QString(), true),
        BindText(EditUtv, SHT(ValUtv), QString(), true),
        BindText(EditFirm, SHT(ValFirm), QString(), true),
    };
#undef SHT
}

// ---------------------------------------------------------------------------
// Navigation and page indexes

void TFormDrawingsMain::BuildNavigation(QListWidget *List, QStackedWidget *Pages, int Active)
{
    // Called once per list, from the constructor. A second call would connect currentRowChanged
    // again and handle each change twice.
    List->clear();
    int widest = 0;
    const QFontMetrics fm(List->font());
    for (int i = 0; i < Pages->count(); ++i) {
        const QString caption = Pages->widget(i)->windowTitle();
        List->addItem(caption);
        widest = std::max(widest, fm.horizontalAdvance(caption));
    }
    // Wide enough for the longest caption plus 40 pixels, and fixed, so resizing the window gives
    // the space to the pages.
    List->setFixedWidth(widest + 40);
    const int n = std::max(1, List->count());
    // Shares the list's height among its rows with a limit of 30 pixels: 240 pixels for 11 rows
    // give 22 each, and for 6 rows 40, cut to 30. The text height is the lower limit, so a very
    // low list scrolls instead of clipping its captions. n is at least 1, which avoids a division
    // by zero.
    const int h = std::min(30, int(std::lround(double(List->viewport()->height()) / n)));
    for (int i = 0; i < List->count(); ++i)
        List->item(i)->setSizeHint(QSize(widest, std::max(h, fm.height())));
    connect(List, &QListWidget::currentRowChanged, this, [this, List, Pages](int Row) { SelectNavPage(List, Pages, Row); });
    SelectNavPage(List, Pages, Active);
}

void TFormDrawingsMain::SelectNavPage(QListWidget *List, QStackedWidget *Pages, int Index)
{
    // An index outside the list falls back to the first page. The -1 that a list reports when it
    // loses its current row is covered by this too.
    if (Index < 0 || Index >= List->count())
        Index = 0;
    // setCurrentRow emits currentRowChanged, which calls this method again with the same index.
    // The comparison ends that second call without another change.
    if (List->currentRow() != Index)
        List->setCurrentRow(Index);
    Pages->setCurrentIndex(Index);
}

void TFormDrawingsMain::RestorePageIndexes()
{
    const TVtDrawingsInterface *di = DmInterface();
    // A default-constructed object supplies the page numbers when there are no program parameters.
    const TVtDrawingsInterface def;
    if (!di)
        di = &def;
    // A stored number may come from a time with more pages, so one outside the present count
    // becomes 0: with 6 pages, 5 is kept and 6 opens the first.
    auto pick = [](int Stored, int Count) { return Stored >= 0 && Stored < Count ? Stored : 0; };
    PageControlMain->setCurrentIndex(pick(di->PageIndexMain, PageControlMain->count()));
    PageControlAdv->setCurrentIndex(pick(di->PageIndexAdv, PageControlAdv->count()));
    PageControlDrawing->setCurrentIndex(pick(di->PageIndexDrawing, PageControlDrawing->count()));
    PageControlAssembly->setCurrentIndex(pick(di->PageIndexAssembly, PageControlAssembly->count()));
    PageControlSpecif->setCurrentIndex(pick(di->PageIndexSpecif, PageControlSpecif->count()));
}

// Called from done on acceptance, so Cancel leaves the remembered pages as they were.
void TFormDrawingsMain::StorePageIndexes()
{
    if (TVtDrawingsInterface *di = DmInterface()) {
        di->PageIndexMain = PageControlMain->currentIndex();
        di->PageIndexAdv = PageControlAdv->currentIndex();
        di->PageIndexDrawing = PageControlDrawing->currentIndex();
        di->PageIndexAssembly = PageControlAssembly->currentIndex();
        di->PageIndexSpecif = PageControlSpecif->currentIndex();
    }
}

// ---------------------------------------------------------------------------
// Loading and saving

std::vector<const TDrawingsMainBinding *> TFormDrawingsMain::Bindings() const
{
    // The result points into the binding vectors of this window and is valid only as long as they
    // are neither refilled nor destroyed. A new binding list must be added here, too.
    std::vector<const TDrawingsMainBinding *> r;
    for (const TDrawingsMainBindings *page :
         {&FBindMain, &FBindNaming, &FBindSizes, &FBindAdv, &FBindElems, &FBindSpecif, &FBindTitle, &FBindShtamp})
        for (const TDrawingsMainBinding &b : *page)
            r.push_back(&b);
    return r;
}

void TFormDrawingsMain::RunBindings(const TDrawingsMainBindings &Page, bool Load)
{
    // The set is looked up on each run. The same bindings then serve whichever set is active, and
    // saving has to happen before the active index changes.
    TMainSet &set = *CreateDrawingsParams().ActiveSet();
    // Bindings run in list order in both directions. Loading calls Get and then sets the control,
    // whose signals fire at once, before the next binding has been handled.
    for (const TDrawingsMainBinding &b : Page) {
        if (Load)
            SetDrawingsControlValue(b.Control, b.Get(set));
        else
            b.Set(set, DrawingsControlValue(b.Control));
    }
}

void TFormDrawingsMain::LoadMainPage()
{
    TCreateDrawingsParams &params = CreateDrawingsParams();
    IDrawingSource *src = FDrawings.Source();
    // The product fields come from a source window. Without one there is no article and no
    // estimate to read, and the count stays at 1.
    const bool window = src && src->IsWindow();
    TEstimateDataHelper helper(false);
    QByteArray *estimate = window ? src->EstimateData() : nullptr;
    int count = 1;
    // An empty estimate is not parsed. The count then starts at 1 instead of what a freshly made
    // helper would report.
    if (estimate && !estimate->isEmpty()) {
        helper.LoadFromString(*estimate);
        count = helper.OrderCount();
    }
    CopyCount->setValue(std::max(1, count));
    // Each load starts with "all panels" chosen. SetItemIndex emits no Clicked, so LoadAll sends
    // it later.
    RadioGroupPanel->SetItemIndex(0);
    const bool project = params.ProjectDrawings;
    if (window && src->Article()) {
        TFurnArticle *a = src->Article();
        EditIzdelie->setText(a->Name());
        EditKodIzd->setText(a->Code());
        EditZakaz->setText(a->OrderName());
    } else if (project) {
        EditZakaz->setText(params.ProjectOrderName);
    }
    // A project without a source window has no single product, so the product's name, code and
    // count are hidden along with the choice of output form.
    for (QWidget *w : std::initializer_list<QWidget *>{EditKodIzd, EditIzdelie, CopyCount, LabelIzdelie, LabelKodIzd,
                                                       LabelCopyCount, RadioGroupMakeType})
        w->setVisible(!(project && !window));
    GroupDeliveryList->setVisible(project);
    RunBindings(FBindMain, true);
}

bool TFormDrawingsMain::SaveMainPage()
{
    TCreateDrawingsParams &params = CreateDrawingsParams();
    IDrawingSource *src = FDrawings.Source();
    const bool window = src && src->IsWindow();
    RunBindings(FBindMain, false);
    // Overrides what the binding above has just stored; project drawings go to a library whatever
    // the radio group says. The order of these two steps matters.
    if (params.ProjectDrawings)
        params.ActiveSet()->SaveToLibrary = true;
    bool ok = true;
    if (QByteArray *estimate = window ? src->EstimateData() : nullptr) {
        TEstimateDataHelper helper(false);
        // The present estimate is loaded first, so the three values set below are changed in it
        // and the rest of its data is kept.
        if (!estimate->isEmpty())
            helper.LoadFromString(*estimate);
        helper.SetOrderName(EditZakaz->text());
        helper.SetOrderCount(CopyCount->value());
        // The creator's name comes from the stamp page and not from the set, since the stamp
        // bindings are saved later than this page.
        helper.SetCreatorName(EditRazrab->text().trimmed());
        bool written = true;
        const QByteArray result = helper.SaveToString(*estimate, &written);
        // The source's data is replaced only after the helper reports success. On failure the old
        // bytes stay and the user is told.
        if (written)
            *estimate = result;
        else {
            ok = false;
            TDialogs::ErrBox(QStringLiteral("Данные сметы изделия не удалось прочитать целиком: они не изменены."));
        }
    }
    if (window && src->Article()) {
        TFurnArticle *a = src->Article();
        a->SetName(EditIzdelie->text());
        a->SetCode(EditKodIzd->text());
        a->SetOrderName(EditZakaz->text());
    } else {
        // Used whenever there is no article to hold the order name, in project mode or not.
        params.ProjectOrderName = EditZakaz->text();
    }
    // In project mode the stored count is left alone, as the box does not describe the project as
    // a whole.
    if (!params.ProjectDrawings)
        params.CountInZakaz = CopyCount->value();
    return ok;
}

void TFormDrawingsMain::LoadFrames()
{
    TMainSet &set = *CreateDrawingsParams().ActiveSet();
    const bool project = CreateDrawingsParams().ProjectDrawings;
    // In project mode the frame gets null in place of the maker's list and has just the filter to
    // work with. The filter belongs to the active set, so this must run again after each change of
    // set.
    FrameFastHolesVisible->AddFasteners(project ? nullptr : &FDrawings.Fasteners(), &set.Drawing->AdvParams->FastFilter);
    FrameButtsVisibleDrawings->AddButts(project ? nullptr : &FDrawings.ButtsDrawing(), &set.Drawing->AdvParams->ButtFilter);
    FrameButtsVisibleSpecif->AddButts(project ? nullptr : &FDrawings.ButtsSpecif(), &set.Specif->ButtFilter);
}

void TFormDrawingsMain::SaveFrames()
{
    TMainSet &set = *CreateDrawingsParams().ActiveSet();
    // Skipped in project mode, where LoadFrames passed no fastener list to the frame.
    if (!CreateDrawingsParams().ProjectDrawings)
        FrameFastHolesVisible->SaveFasteners(&FDrawings.Fasteners(), &set.Drawing->AdvParams->FastFilter);
    FrameButtsVisibleDrawings->SaveButts();
    FrameButtsVisibleSpecif->SaveButts();
}

void TFormDrawingsMain::LoadAll()
{
    // Everything below reads this one set, so the caller must have made the right set active
    // first.
    TMainSet &set = *CreateDrawingsParams().ActiveSet();
    RefreshSetList();
    FIsLoadParams = false;   // the naming controls do not write back while filled
    // Tells UpdateDependent that the changes come from loading: dependent options are greyed out
    // but keep their ticks. Without it a master box loaded as unticked would wipe options that the
    // set still holds.
    FLoading = true;
    LoadMainPage();
    RunBindings(FBindNaming, true);
    RunBindings(FBindSizes, true);
    RunBindings(FBindAdv, true);
    // Gives the frames the maker's lists, which must already follow the active set. That is why
    // callers run FDrawings.SetActiveParams before LoadAll.
    LoadFrames();
    RunBindings(FBindElems, true);
    FrameAssembly->LoadParams(*set.Assembly);
    FrameAssemblyOnDoors->LoadParams(*set.AssemblyOnDoors);
    FrameAssemblyOnBoxes->LoadParams(*set.AssemblyOnBoxes);
    FrameAssemblyOnBlocks->LoadParams(*set.AssemblyOnBlocks);
    // SetItemIndex in LoadMainPage emits nothing, so the signal is sent by hand. It has to follow
    // LoadParams of the assembly frames, because its handler calls their UpdateSelected.
    emit RadioGroupPanel->Clicked(RadioGroupPanel->ItemIndex());
    RunBindings(FBindSpecif, true);
    FrameBlockSpecific->Load();
    RunBindings(FBindTitle, true);
    RunBindings(FBindShtamp, true);
    ShtampMebel->setToolTip(FShtampMebelHint + QStringLiteral("\nФайл: MebStamp.frw"));
    ShtampUsers->setToolTip(FShtampUsersHint + QStringLiteral("\nФайл: ") + set.Shtamp->UserFileName);
    // From here on changes in the naming controls are written to the set by WriteLengths; true
    // means that loading is over.
    FIsLoadParams = true;
    for (QWidget *w : std::initializer_list<QWidget *>{spLengthIzdelie, spLengthZakaz, spLengthPosition, spLengthArtikul,
                                                       LengthLabels[0], LengthLabels[1], LengthLabels[2], LengthLabels[3]})
        w->setEnabled(cbUseLength->isChecked());
    // The folder the text formats are written to.
    {
        QString descr = QStringLiteral("Текстовые документы"), folder;
        // Without program parameters the tooltips show the general description and an empty path.
        if (VtParams && VtParams->Paths()) {
            descr = VtParams->Paths()->TXT.Descr;
            folder = VtParams->Paths()->TXT.Path();
        }
        const QString lines = QStringLiteral("Тип пути: ") + descr + QStringLiteral("\nПуть: ") + folder;
        SpcFileFormatDBF->setToolTip(SpcFileFormatDBF->text() + QLatin1Char('\n') + lines);
        SpcFileFormatTXT->setToolTip(SpcFileFormatTXT->text() + QLatin1Char('\n') + lines);
        SpcFileFormatXML->setToolTip(SpcFileFormatXML->text() + QLatin1Char('\n') + lines);
        SpcFileFormatXLS->setToolTip(lines);
    }
    // Runs while FLoading is still true, so it greys out dependent controls without clearing them.
    UpdateDependent();
    // Remembers a materials option that is on while its GOST format is off. The box is then shown
    // unticked, SaveAll writes the option back as true, and UpdateDependent ticks the box again
    // when the user turns the format on.
    FGOSTMaterKept = !SpcFileFormatGOST->isChecked() && SpcFileFormatGOSTMater->isChecked();
    if (FGOSTMaterKept)
        SpcFileFormatGOSTMater->setChecked(false);
    FLoading = false;
    // Comes after the stamp bindings, since the stamp type decides whether the scale controls can
    // be used. It calls UpdateAutoMstb when they can.
    UpdateShtampControls();
    RefreshPreviews();
    LoadBasePicture();
}

// Shows the picture of the set's current size base; called after loading and after the base
// dialog.
void TFormDrawingsMain::LoadBasePicture()
{
    QPixmap glyph;
    TFormSelectBase::LoadBaseType(glyph, CreateDrawingsParams().ActiveSet()->Drawing->CurrentBase);
    Image1->setPixmap(glyph);
}

bool TFormDrawingsMain::SaveAll()
{
    bool result = true;
    TMainSet &set = *CreateDrawingsParams().ActiveSet();
    // Writes the order and product data as well as the set, so a change of set also stores those.
    SaveMainPage();
    RunBindings(FBindNaming, false);
    RunBindings(FBindSizes, false);
    RunBindings(FBindAdv, false);
    SaveFrames();
    RunBindings(FBindElems, false);
    // Overall sizes of the blank need its contour to be drawn. The test looks at the set, so it
    // must follow the size and drawing bindings above. A conflict is reported and makes the result
    // false, but the remaining pages are still saved.
    if (set.Drawing->GabaritSize == gsBlank && set.Drawing->AdvParams->ContourBlankType == cbtNotDraw) {
        result = false;
        TDialogs::ErrBox(QStringLiteral("Отрисовка контура заготовки отключена.\nИзмените настройку \"Габаритные размеры\""));
    }
    FrameAssembly->SaveParams(*set.Assembly);
    FrameAssemblyOnDoors->SaveParams(*set.AssemblyOnDoors);
    FrameAssemblyOnBoxes->SaveParams(*set.AssemblyOnBoxes);
    FrameAssemblyOnBlocks->SaveParams(*set.AssemblyOnBlocks);
    RunBindings(FBindSpecif, false);
    // The hidden tick was saved as false by the bindings just above, so the remembered value has
    // to be written after them.
    if (FGOSTMaterKept && !SpcFileFormatGOST->isChecked())
        set.Specif->AddGOSTMater = true;
    FrameBlockSpecific->Save();
    RunBindings(FBindTitle, false);
    RunBindings(FBindShtamp, false);
    return result;
}

// ---------------------------------------------------------------------------
// Dependent controls

void TFormDrawingsMain::UpdateDependent()
{
    // May be called at any time and as often as needed: it derives the state of the dependent
    // controls from the controls themselves and not from the set.
    const bool fast = CheckBoxFastSizes->isChecked();
    for (QWidget *w : std::initializer_list<QWidget *>{RadioGroupCepi, CheckBoxR1, CheckBoxAutoArrange,
                                                       CheckBoxSizeOtKromki, RadioGroupTR})
        w->setEnabled(fast);
    // The blank contour decides last: sizes from the band need a contour.
    if (RadioGroupBlank->ItemIndex() == 0) {
        // Without a blank contour the sizes are measured from the edge band, so the box is forced
        // on and locked. This must follow the loop above, which may just have enabled it.
        CheckBoxSizeOtKromki->setEnabled(false);
        CheckBoxSizeOtKromki->setChecked(true);
    }
    CheckBoxRsprawkaZv->setEnabled(CheckBoxRsprawka->isChecked());
    CheckBoxTablUslO->setEnabled(CheckBoxUslO->isChecked());
    // A position for the second picture makes sense only with item 1, the choice that draws one.
    RadioGroupSecondViewPosition->setEnabled(RadioGroupSecondView->ItemIndex() == 1);
    // The combined table of assemblies and fasteners replaces the two separate ones, so their
    // boxes are locked while it is chosen. Their ticks are kept.
    CheckBoxSpecFast->setEnabled(!CheckBoxSpecGroupFastAsm->isChecked());
    CheckBoxSbork->setEnabled(!CheckBoxSpecGroupFastAsm->isChecked());
    // Unchecking a format unchecks its options; loading only greys them.
    auto follow = [this](QCheckBox *Master, std::initializer_list<QCheckBox *> Slaves) {
        for (QCheckBox *s : Slaves) {
            s->setEnabled(Master->isChecked());
            if (!Master->isChecked() && !FLoading)
                s->setChecked(false);
        }
    };
    // Without the GOST format its materials box shows unticked; the set
    // keeps its value until the user ticks the format again.
    if (SpcFileFormatGOST->isChecked() && !FLoading && FGOSTMaterKept) {
        FGOSTMaterKept = false;
        SpcFileFormatGOSTMater->setChecked(true);
    }
    // Must come after the block above. By then the remembered tick is back in the box, and with
    // the format on follow just enables it.
    follow(SpcFileFormatGOST, {SpcFileFormatGOSTMater});
    follow(SpcFileFormatLDW, {SpcOneFileLDW, CheckBoxSpecifInBlocks});
    follow(SpcFileFormatTXT, {SpcOneFileTXT});
    follow(SpcFileFormatXLS, {SpcOneSheetXLS});
    cbWriteMaterial->setEnabled(cbDeliveryList->isChecked());
    cbStructureProject->setEnabled(cbDeliveryList->isChecked());
    // The text-save choice applies to library output, item 1 of the radio group. With sheets
    // chosen both boxes are greyed out but keep their state.
    const bool library = RadioGroupMakeType->ItemIndex() == 1;
    cbTXTtoDisk->setEnabled(library);
    cbTXTtoLib->setEnabled(library);
}

void TFormDrawingsMain::UpdateAutoMstb()
{
    // Automatic and manual scale exclude each other: with the box ticked the list of scales can be
    // edited, without it the single scale value.
    const bool autoMstb = CheckBoxAutoMstb->isChecked();
    SpeedButtonMS->setEnabled(autoMstb);
    LabelMstb->setEnabled(!autoMstb);
    DrawingMstb->setEnabled(!autoMstb);
}

void TFormDrawingsMain::UpdateShtampControls()
{
    // The type comes from the radio group, so the page follows a click before anything is saved.
    // WriteToGabarits below is read from the set, where the stamp dialog put it.
    const int type = RadioGroupShtamp->ItemIndex();
    GroupShtampParams->setVisible(type != shtNone);
    ButtonParamShtamp->setVisible(type == shtA4 || type == shtUser);
    const bool gabarits = CreateDrawingsParams().ActiveSet()->Shtamp->WriteToGabarits;
    // The scale stays free without a stamp, with the furniture stamp, and with a user stamp that
    // does not write to the overall size. The GOST format, or a user stamp with WriteToGabarits
    // on, locks all four controls.
    const bool scale = type == shtNone || type == shtMebShtamp || (type == shtUser && !gabarits);
    for (QWidget *w : std::initializer_list<QWidget *>{DrawingMstb, LabelMstb, SpeedButtonMS, CheckBoxAutoMstb})
        w->setEnabled(scale);
    // The loop has enabled both the automatic and the manual controls; this call switches off the
    // half that does not apply.
    if (scale)
        UpdateAutoMstb();
}

// ---------------------------------------------------------------------------
// Naming previews and menus

QString TFormDrawingsMain::SampleText(int Group, const QString &Format) const
{
    // Group counts from 1 in the order of the naming page. Groups 1, 4 and 6 keep this sample
    // position and panel name; the others replace them.
    QString pos = QStringLiteral("001"), name = QStringLiteral("Горизонтальная");
    if (Group == 2) {
        pos = QStringLiteral("000");
        name = QStringLiteral("Спецификации");
    } else if (Group == 3) {
        pos = QStringLiteral("000");
        name = QStringLiteral("СБ");
    } else if (Group == 5) {
        // The library's name stands for the whole output, so its sample has no position and no
        // part name.
        pos.clear();
        name.clear();
    }
    // The field captions stand in for the order, product and code, so the preview shows the
    // structure of the name and not real data.
    return TDrawingCalc::FormatName(Format, LabelZakaz->text(), LabelIzdelie->text(), LabelKodIzd->text(), pos, name);
}

void TFormDrawingsMain::RefreshPreviews()
{
    // The labels belong to the main page. Nothing can be previewed before that page has been
    // built.
    if (!LabelZakaz)
        return;
    for (int i = 0; i < 6; ++i) {
        // All six samples are made again on each change, since the lengths and the other naming
        // options are not tied to one group.
        const QString s = SampleText(i + 1, EditFormat[i]->text());
        LabelFormat[i]->setText(s);
        LabelFormat[i]->setToolTip(s);
    }
}

void TFormDrawingsMain::WriteLengths()
{
    // The limits can be edited only while they are applied; this part runs during loading, too.
    for (QWidget *w : std::initializer_list<QWidget *>{spLengthIzdelie, spLengthZakaz, spLengthPosition, spLengthArtikul,
                                                       LengthLabels[0], LengthLabels[1], LengthLabels[2], LengthLabels[3]})
        w->setEnabled(cbUseLength->isChecked());
    // While the window is being filled the flag is false. Setting the first length would otherwise
    // copy the other three, which still show the previous set, into the newly active one.
    if (FIsLoadParams) {
        TCreateDrawingsParamsDrawing &d = *CreateDrawingsParams().ActiveSet()->Drawing;
        d.FormatLengthIzdelie = spLengthIzdelie->value();
        d.FormatLengthZakaz = spLengthZakaz->value();
        d.FormatLengthPosition = spLengthPosition->value();
        d.FormatLengthArtikul = spLengthArtikul->value();
        d.FormatTransLiter = cbTransLiter->isChecked();
        d.FormatUseLength = cbUseLength->isChecked();
        d.SpaceSymbol = EdSpaceSymbol->text();
    }
    // The previews are refreshed after the set has the new values, because the samples must be
    // made with the current options.
    RefreshPreviews();
}

void TFormDrawingsMain::ShowFormatMenu(int Group, bool Templates)
{
    // popup returns at once, before the user has chosen anything, so the group is kept in a member
    // for the handlers of the two shared menus.
    FMenuGroup = Group;
    QMenu *menu = Templates ? PopupMenuFormat : PopupMenuFormatAdd;
    // The menu opens below the button that belongs to it. For the specification group, where both
    // buttons ask for the placeholders, that is the "Добавить..." button each time.
    QToolButton *b = Templates ? SpeedTemplates[Group - 1] : SpeedAdd[Group - 1];
    menu->popup(b->mapToGlobal(QPoint(0, b->height())));
}

void TFormDrawingsMain::ApplyTemplate(int Group, const QString &Template)
{
    // Replaces the whole format. setText fires textChanged, which refreshes the previews; the set
    // gets the new text in SaveAll.
    if (Group >= 1 && Group <= 6)
        EditFormat[Group - 1]->setText(Template);
}

void TFormDrawingsMain::InsertPlaceholder(int Group, const QString &Placeholder)
{
    if (Group >= 1 && Group <= 6) {
        QLineEdit *e = EditFormat[Group - 1];
        e->insert(Placeholder);   // replaces the selection, caret after the text
        // Gives the focus back to the edit, so the user can go on typing after the placeholder.
        e->setFocus();
    }
}

// ---------------------------------------------------------------------------
// OK and Cancel

void TFormDrawingsMain::done(int Result)
{
    // The Cancel button, Escape and the window's close button all arrive here through reject,
    // which makes this the one place where the sets are restored.
    if (Result != QDialog::Accepted) {
        RestoreSets();
        QDialog::done(Result);
        return;
    }
    TCreateDrawingsParams &params = CreateDrawingsParams();
    // A product needs a name, but a project hides the field and must not be stopped by it. Each
    // check opens the first page, so the field that takes the focus is visible.
    if (!params.ProjectDrawings && EditIzdelie->text().isEmpty()) {
        TDialogs::MessageDlg(QStringLiteral("Введите название изделия"), mtError, {mbOK});
        PageControlMain->setCurrentIndex(0);
        EditIzdelie->setFocus();
        return;
    }
    // A count the box can not take (0, empty, too large) would be dropped
    // for the last one it held without a word: the user is told and the
    // field keeps the focus.
    if (!params.ProjectDrawings && !CopyCount->hasAcceptableInput()) {
        TDialogs::MessageDlg(QStringLiteral("Количество изделий: введите целое число от %1 до %2")
                                 .arg(CopyCount->minimum())
                                 .arg(CopyCount->maximum()),
                             mtError, {mbOK});
        PageControlMain->setCurrentIndex(0);
        CopyCount->setFocus();
        CopyCount->selectAll();
        return;
    }
    // Stored before SaveAll and before the output window, so both see the present choice.
    params.MakeForSelected = RadioGroupPanel->ItemIndex() == 1;
    // SaveAll has already told the user what is wrong. Returning without QDialog::done keeps the
    // window open.
    if (!SaveAll())
        return;
    if (!params.ProjectDrawings) {
        // Done after SaveAll, so the frame's choices are saved before they go into the maker's
        // model list, and before AddAsmObjects runs.
        FrameBlockSpecific->FillModelList(FDrawings.ModelList());
        FDrawings.AddAsmObjects();
    }
    // The output window is skipped in project mode and when there are neither materials nor
    // assembly objects to show in it.
    const bool quiet = params.ProjectDrawings ||
                       (FDrawings.Materials().MaterialList().Count() == 0 && FDrawings.AsmObjects().Count() == 0);
    // Declining the output window returns to this one with its contents intact.
    if (!quiet && !ShowOutputInfo(FDrawings, this))
        return;
    // The last step before closing; an attempt that was stopped above does not change the
    // remembered pages.
    StorePageIndexes();
    QDialog::done(Result);
}

bool ShowDrawingsMainForm(TDrawingMaker &Maker)
{
    // With the window switched off in the parameters the caller gets true at once, the same answer
    // as after OK, and the stored settings are used as they are.
    if (!CreateDrawingsParams().ShowParams)
        return true;
    TFormDrawingsMain form(Maker);
    const bool ok = form.exec() == QDialog::Accepted;
    form.hide();
    return ok;
}

// ---------------------------------------------------------------------------
// Setting sets

void TFormDrawingsMain::RefreshSetList()
{
    TCreateDrawingsParams &params = CreateDrawingsParams();
    params.ActiveSet();   // an index out of the list becomes 0
    QStringList names;
    params.ParamsSetList.GetSetList(names);
    // Refilling the combo changes its index several times; the blocker keeps those passing states
    // from anyone listening.
    const QSignalBlocker block(ComboSetList);
    ComboSetList->clear();
    ComboSetList->addItems(names);
    ComboSetList->setCurrentIndex(params.ParamsSetList.ActiveSetIndex);
    ComboSetList->setToolTip(ComboSetList->currentText());
    // The title is composed from its fixed part each time, so set names do not pile up in it.
    setWindowTitle(QStringLiteral("Создание чертежей и таблиц") + QStringLiteral(" - [") + ComboSetList->currentText() +
                   QLatin1Char(']'));
}

void TFormDrawingsMain::ComboSetListChange(int Index)
{
    TCreateDrawingsParams &params = CreateDrawingsParams();
    // Choosing the set that is already active does nothing. Sets are compared by name, and
    // AskSetName refuses a name that is already in the list.
    if (Index < 0 || ComboSetList->itemText(Index) == params.ActiveSet()->Name)
        return;
    // Must run before the index changes: SaveAll writes the window into whichever set is active,
    // and after the change that would be the wrong one.
    SaveAll();
    params.ParamsSetList.ActiveSetIndex = Index;
    // The maker's fastener and band lists filter by the set now active.
    FDrawings.SetActiveParams();
    RefreshSetList();
    // Comes last, when both the index and the maker's lists belong to the new set.
    LoadAll();
}

bool TFormDrawingsMain::AskSetName(const QString &Caption, const QString &Prompt, QString &Name)
{
    IDialogsUI *ui = TDialogs::UI();
    // Without a user interface, or when the input is cancelled, the result is false and the caller
    // leaves the sets alone.
    if (!ui || !ui->InputBox(Caption, Prompt, nullptr, Name))
        return false;
    if (Name.isEmpty()) {
        TDialogs::MsgBox(QStringLiteral("Недопустимое наименование настройки, введите новое"));
        return false;
    }
    QStringList names;
    CreateDrawingsParams().ParamsSetList.GetSetList(names);
    // Letter case is ignored and the active set's own name is in the list as well. When renaming,
    // the old name is therefore refused in any spelling of its letters.
    if (names.contains(Name, Qt::CaseInsensitive)) {
        TDialogs::MsgBox(QStringLiteral("Настройка с таким наименованием уже существует, введите новое название"));
        return false;
    }
    return true;
}

void TFormDrawingsMain::AddSet()
{
    QString name;
    if (!AskSetName(QStringLiteral("Новая настройка"), QStringLiteral("Введите название новой настройки"), name))
        return;
    TCreateDrawingsParams &params = CreateDrawingsParams();
    // Saved before the clone is made, so the new set starts from what the window shows and not
    // from the last stored state. The name was asked for earlier, so a cancelled question changes
    // nothing.
    SaveAll();
    params.ParamsSetList.CloneActiveParams();
    // Relies on CloneActiveParams having made the clone the active set; otherwise the old set
    // would be renamed.
    params.ActiveSet()->Name = name;
    FDrawings.SetActiveParams();
    RefreshSetList();
    LoadAll();
}

void TFormDrawingsMain::RenameSet()
{
    TCreateDrawingsParams &params = CreateDrawingsParams();
    // The present name is offered as the start of the input. Only the name changes, so the window
    // needs no LoadAll and unsaved edits stay in the controls.
    QString name = params.ActiveSet()->Name;
    if (!AskSetName(QStringLiteral("Переименование настройки"), QStringLiteral("Введите новое название настройки"), name))
        return;
    params.ActiveSet()->Name = name;
    RefreshSetList();
}

void TFormDrawingsMain::DeleteSet()
{
    // At least one set must remain, because the rest of the window works on ActiveSet() without
    // checking for its absence.
    if (ComboSetList->count() < 2) {
        TDialogs::MsgBox(QStringLiteral("Нельзя удалить единственную настройку"));
        return;
    }
    // Kept until the window closes: Cancel brings it back.
    if (auto set = CreateDrawingsParams().ParamsSetList.TakeActiveParams())
        FDeletedSets.push_back(std::move(set));
    // The maker must let go of the removed set's filters before LoadAll hands its lists to the
    // frames. The window is not saved here, as its contents belong to the set just removed.
    FDrawings.SetActiveParams();
    FDrawings.ButtsDrawing().CheckAll();
    FDrawings.ButtsSpecif().CheckAll();
    RefreshSetList();
    LoadAll();
}

void TFormDrawingsMain::RestoreSets()
{
    // A settings file loaded in the window brought sets of its own.
    if (FParamsReplaced)
        return;
    TCreateDrawingsParamsSetList &sets = CreateDrawingsParams().ParamsSetList;
    std::vector<std::unique_ptr<TCreateDrawingsParamsSet>> restored;
    // Rebuilds the list in its opening order by looking up each remembered pointer, first among
    // the present sets and then among the deleted ones. Moving the owning pointer out keeps the
    // object alive at the same address.
    for (TCreateDrawingsParamsSet *set : FSetsAtOpen)
        for (auto *from : {&sets.Items, &FDeletedSets})
            for (auto &p : *from)
                if (p.get() == set)
                    restored.push_back(std::move(p));
    if (restored.size() != FSetsAtOpen.size())
        return;
    // Sets added in this window are still owned by the old list and are destroyed by this
    // assignment.
    sets.Items = std::move(restored);
    sets.ActiveSetIndex = FActiveSetAtOpen;
    FDeletedSets.clear();
    // The maker's lists filter by the sets now in place.
    FDrawings.SetActiveParams();
}

namespace {

bool AskSettingsFile(TOpenDialogType Type, QString &FileName)
{
    IDialogsUI *ui = TDialogs::UI();
    // Without a user interface there is nobody to ask, and the answer counts as a cancel.
    if (!ui)
        return false;
    TFileDialogRequest r;
    r.DlgType = Type;
    r.Title = QStringLiteral("Введите имя файла настроек");
    r.Filter = QStringLiteral("Файлы настроек выпуска чертежей(*.pdrw)|*.pdrw");
    r.DefaultExt = QStringLiteral("pdrw");
    // True means a file was chosen and its name is not empty, so callers can use FileName without
    // another test.
    return ui->FileDialog(r, FileName) && !FileName.isEmpty();
}

} // namespace

void TFormDrawingsMain::SaveSetFile()
{
    QString file;
    // Writes the parameters as they are stored at this moment; edits still in the controls reach
    // them through SaveAll.
    if (AskSettingsFile(dcSave, file))
        CreateDrawingsParams().SaveToFile(file);
}

void TFormDrawingsMain::LoadSetFile()
{
    QString file;
    if (AskSettingsFile(dcOpen, file))
        LoadParamsFile(file);
}

bool TFormDrawingsMain::LoadParamsFile(const QString &FileName)
{
    TCreateDrawingsParams &old = CreateDrawingsParams();
    // The file is read into a separate object. If reading throws, both handlers return before the
    // replacement and the current settings stay as they were.
    auto fresh = std::make_unique<TCreateDrawingsParams>();
    try {
        QFile file(FileName);
        if (!file.open(QIODevice::ReadOnly)) {
            fresh->LoadFromFile(FileName);   // unreadable: every value at its default
        } else {
            // A damaged document is an error here, not a reason for defaults.
            TNativeXml xml("Vorta_Create_Drawings");
            // The root name given above is the one expected of a settings document. Errors found
            // in the bytes come out as exceptions and end in the handlers below.
            xml.LoadFromBytes(file.readAll());
            fresh->LoadFrom(xml.Root());
        }
    } catch (const Exception &e) {
        TDialogs::ErrBox(e.Message());
        return false;
    } catch (const std::exception &e) {
        TDialogs::ErrBox(QString::fromUtf8(e.what()));
        return false;
    }
    // In project mode these four values belong to the running project and not to the settings
    // file, so they are carried over. This has to happen before the replacement, while the old
    // object can still be read.
    if (old.ProjectDrawings) {
        fresh->ProjectDrawings = old.ProjectDrawings;
        fresh->ShowParams = old.ShowParams;
        fresh->ProjectOrderName = old.ProjectOrderName;
        fresh->SpecificXML = old.SpecificXML;
    }
    ReplaceCreateDrawingsParams(std::move(fresh));
    // The sets remembered at opening belonged to the replaced object. The flag stops RestoreSets
    // from using those pointers, so a loaded file stays in force after Cancel as well.
    FParamsReplaced = true;
    FDeletedSets.clear();
    // The maker is switched to the new sets first, then the window is filled from them; LoadFrames
    // passes the maker's lists to the frames.
    FDrawings.SetActiveParams();
    FDrawings.ButtsDrawing().CheckAll();
    FDrawings.ButtsSpecif().CheckAll();
    RefreshSetList();
    LoadAll();
    return true;
}

void TFormDrawingsMain::DesignPreview(int Page)
{
    TCreateDrawingsParamsDrawingAlignViews &av = *CreateDrawingsParams().ActiveSet()->Drawing->AlignViews;
    QComboBox *combo = Page == 1 ? cbDesignPage1 : cbDesignPage2;
    // Uses the row chosen in the combo, because the index in the set is not updated until SaveAll.
    // With no layout chosen there is nothing to show and the method returns.
    TAlignViewsModelParams *params = (Page == 1 ? av.Page1Items : av.Page2Items).Item(combo->currentIndex());
    if (!params)
        return;
    // The model is built around the set's own layout object, which must stay in place until the
    // editor closes.
    TAlignViewsModel model(params);
    TFrmDrawingDesigner::ShowEditor(model);
}
