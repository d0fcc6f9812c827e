/*
 * Builds a fitting's editor from a table and moves values between its boxes and the fitting's
 * properties, addressed by name. The constructor turns the table into number boxes, radio groups
 * and read-only hole boxes, and records them in lists that loading and saving walk. LoadParams
 * binds a fitting and remembers what each number box showed; SaveParams reads and checks
 * everything, then writes. Subclasses join in through LoadExtra, CheckExtra and WriteExtra. Holes
 * differ from numbers: their boxes are handed to the hole selector, and saving checks the hole
 * objects without copying box text into them.
 */
#include "app/FrameFurnCustom.h"

#include "app/DoorKernel.h"
#include "app/EditHoleSelector.h"
#include "app/FrameDoorParams.h"
#include "app/FurnDBKernel.h"
#include "core/Localization.h"
#include "core/MessageDialogs.h"
#include "doors/DoorsClasses.h"
#include "doors/ParamFurn.h"
#include "furniture/ParamFastenerKinds.h"
#include "geometry/GeomConsts.h"
#include "platform/SysUtils.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QVBoxLayout>

#include <cmath>

namespace {
// Rows of boxes before the next column of them starts, so that the frame of
// a kind with many dimensions stays about as tall as its drawing.
constexpr int kRowsPerColumn = 9;
constexpr int kBoxWidth = 72;
} // namespace

// The frame keeps a reference to Spec and reads it again on loading and drawing, so the table must
// outlive the frame; a temporary would not do. The boxes stay empty until LoadParams.
TFrmFurnCustom::TFrmFurnCustom(const TFurnFrameSpec &Spec, QWidget *parent)
    : TFrame(parent), FSpec(Spec), FEditHoleSelector(std::make_unique<TEditHoleSelector>())
{
    auto *main = new QHBoxLayout(this);
    auto *panel = new QFrame(this);
    panel->setObjectName(QStringLiteral("PanelImage"));
    panel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    FPictures = new QVBoxLayout(panel);
    ImageParams = new QLabel(panel);
    ImageParams->setObjectName(QStringLiteral("ImageParams"));
    ImageParams->setMinimumSize(260, 220);
    ImageParams->setAlignment(Qt::AlignCenter);
    FPictures->addWidget(ImageParams);
    main->addWidget(panel, 0, Qt::AlignTop);
    // Without a drawing the panel is hidden but still created, so ImageParams is valid and a
    // subclass can show the panel itself.
    panel->setVisible(Spec.Picture != nullptr);

    FControls = new QVBoxLayout;
    main->addLayout(FControls, 1);
    main->setAlignment(FControls, Qt::AlignTop);
    for (const TFurnChoiceSpec &c : Spec.Choices)
        AddChoice(c);
    if (Spec.CountCaption) {
        // Made before the boxes it shows and hides, so that Tab reaches it first.
        auto *grid = new QGridLayout;
        QStringList items;
        for (const char *i : Spec.Counts)
            items << QString::fromUtf8(i);
        ComboBoxHolesCount = AddCombo(QStringLiteral("HolesCount"), QString::fromUtf8(Spec.CountCaption), items, grid);
        FControls->addLayout(grid);
    }
    FRows = new QGridLayout;
    FRows->setColumnStretch(20, 1);
    FControls->addLayout(FRows);
    for (const TFurnNumberSpec &n : Spec.Numbers)
        AddNumber(n.Property, QString::fromUtf8(n.Caption ? n.Caption : n.Property), nullptr, -1, n.Range);
    for (const TFurnHoleSpec &h : Spec.Holes) {
        THoleBoxes boxes{h, nullptr, nullptr};
        for (const char *name : {h.DiameterBox, h.DepthBox}) {
            if (!name)
                continue;
            auto *edit = new QLineEdit(this);
            edit->setObjectName(QStringLiteral("Edit") + QString::fromUtf8(name));
            edit->setFixedWidth(kBoxWidth);
            // Holes are chosen, never typed, bound or not.
            edit->setReadOnly(true);
            auto *label = new QLabel(QString::fromUtf8(name), this);
            label->setBuddy(edit);
            AddRow(label, edit);
            (name == h.DiameterBox ? boxes.Diameter : boxes.Depth) = edit;
        }
        FHoles.push_back(boxes);
    }
    if (Spec.Note) {
        auto *note = new QLabel(QString::fromUtf8(Spec.Note), this);
        note->setObjectName(QStringLiteral("LabelNote"));
        note->setWordWrap(true);
        FControls->addWidget(note);
    }
}

TFrmFurnCustom::~TFrmFurnCustom() = default;

QLineEdit *TFrmFurnCustom::Edit(const QString &Name) const
{
    return findChild<QLineEdit *>(QStringLiteral("Edit") + Name);
}

void TFrmFurnCustom::AddRow(QLabel *Label, QWidget *Field)
{
    // Each column of rows takes two grid columns, label and box. A row count of 8 gives row 8,
    // column 0; 9 gives row 0, column 2. A row hidden later keeps its place.
    const int column = FRowCount / kRowsPerColumn * 2;
    const int row = FRowCount % kRowsPerColumn;
    Label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    FRows->addWidget(Label, row, column);
    FRows->addWidget(Field, row, column + 1, Qt::AlignLeft);
    FLabels.insert(Field, Label);
    ++FRowCount;
}

QLineEdit *TFrmFurnCustom::AddNumber(const char *Property, const QString &Caption, QGridLayout *Grid, int Decimals,
                                     TFieldRange Range)
{
    auto *edit = new QLineEdit(this);
    edit->setObjectName(QStringLiteral("Edit") + QString::fromUtf8(Property));
    auto *label = new QLabel(Caption, this);
    label->setBuddy(edit);
    if (Grid) {
        // A row of its own under a long caption.
        label->setWordWrap(true);
        const int row = Grid->rowCount();
        Grid->addWidget(label, row, 0);
        Grid->addWidget(edit, row + 1, 0, Qt::AlignLeft);
        FLabels.insert(edit, label);
    } else {
        AddRow(label, edit);
    }
    edit->setFixedWidth(kBoxWidth);
    // A mark may tell of a relation between numbers (one larger than the
    // other): a change of any of them takes every mark of the frame away.
    connect(edit, &QLineEdit::textEdited, this, [this] { ClearInvalidInputMarks(this); });
    // Once listed here, a box is loaded, checked and saved with the table's own, so a subclass may
    // add one in its constructor and needs no further code for it.
    FNumbers.push_back({edit, QByteArray(Property), Decimals, QString(), 0, Range, 0});
    return edit;
}

QButtonGroup *TFrmFurnCustom::AddChoice(const TFurnChoiceSpec &Spec, QVBoxLayout *Into)
{
    auto *box = new QGroupBox(QString::fromUtf8(Spec.Caption), this);
    box->setObjectName(QStringLiteral("RadioGroup") + QString::fromUtf8(Spec.Property));
    // The items in a column; a kind may show a drawing beside them.
    auto *layout = new QGridLayout(box);
    auto *group = new QButtonGroup(box);
    group->setExclusive(true);
    for (int i = 0; i < int(Spec.Items.size()); ++i) {
        auto *b = new QRadioButton(QString::fromUtf8(Spec.Items[size_t(i)]), box);
        // The id is the item's index and is stored as the property's value, so the order of Items
        // must follow the enumeration.
        group->addButton(b, i);
        layout->addWidget(b, i, 0);
    }
    (Into ? Into : FControls)->addWidget(box);
    FChoices.push_back({QByteArray(Spec.Property), group});
    return group;
}

// Left out of FNumbers and FChoices: the frame that adds a combo has to load and save it itself.
QComboBox *TFrmFurnCustom::AddCombo(const QString &Name, const QString &Caption, const QStringList &Items,
                                    QGridLayout *Grid)
{
    auto *combo = new QComboBox(this);
    combo->setObjectName(QStringLiteral("ComboBox") + Name);
    combo->addItems(Items);
    auto *label = new QLabel(Caption, this);
    label->setBuddy(combo);
    label->setWordWrap(true);
    const int row = Grid->rowCount();
    Grid->addWidget(label, row, 0);
    Grid->addWidget(combo, row, 1, Qt::AlignLeft);
    FLabels.insert(combo, label);
    return combo;
}

void TFrmFurnCustom::SetRowVisible(QWidget *Field, bool Visible)
{
    Field->setVisible(Visible);
    if (QLabel *label = FLabels.value(Field))
        label->setVisible(Visible);
}

QString TFrmFurnCustom::NumberText(double Value, int Decimals) const
{
    if (Decimals < 0)
        return FloatToStr(Value, FormatSettings);
    // Fixed decimals without the trailing zeros.
    QString s = FloatToStrF(Value, TFloatFormat::ffFixed, 15, Decimals, FormatSettings);
    // Without a separator the zeros are part of the number: 100 must not become 1. With three
    // decimals 2.500 becomes 2.5, and 4.000 loses its zeros and then the separator.
    if (s.contains(FormatSettings.DecimalSeparator)) {
        while (s.endsWith(QLatin1Char('0')))
            s.chop(1);
        if (s.endsWith(FormatSettings.DecimalSeparator))
            s.chop(1);
    }
    // A small negative such as -0.0001 is rounded to -0.000 and stripped to -0, which is shown as
    // 0.
    return s == QLatin1String("-0") ? QStringLiteral("0") : s;
}

void TFrmFurnCustom::ShowHole(const THoleBoxes &Boxes, const THoleFastener *Hole)
{
    Boxes.Diameter->setText(NumberText(Hole->d, -1));
    if (Boxes.Depth)
        Boxes.Depth->setText(NumberText(Hole->h, -1));
}

void TFrmFurnCustom::LoadParams(TParamFurnCustom *Params)
{
    // Checked before FParams changes, so a refused fitting leaves the former one bound. Subclass
    // code relies on this test when it casts FParams without checking.
    if (!Params || !Params->metaObject()->inherits(FSpec.FurnClass))
        throw EInvalidCast(QStringLiteral("Invalid class typecast"));
    FParams = Params;
    for (TNumber &n : FNumbers) {
        n.Loaded = Params->property(n.Property.constData()).toDouble();
        n.Read = n.Loaded;
        // The text shown is kept beside the exact value; SaveParams compares against it to tell an
        // edited box from an untouched one.
        n.Shown = NumberText(n.Loaded, n.Decimals);
        n.Edit->setText(n.Shown);
        ClearInvalidInput(n.Edit);
    }
    for (const TChoice &c : FChoices) {
        const QVariant v = Params->property(c.Property.constData());
        if (QAbstractButton *b = v.isValid() ? c.Group->button(v.toInt()) : nullptr)
            b->setChecked(true);
    }
    // The boxes are bound to this fitting's holes only.
    FEditHoleSelector->Clear();
    for (const THoleBoxes &boxes : FHoles) {
        auto *hole = qobject_cast<THoleFastener *>(Params->property(boxes.Spec.Property).value<QObject *>());
        // A fitting may lack the hole; its boxes are then hidden and not bound.
        SetRowVisible(boxes.Diameter, hole != nullptr);
        if (boxes.Depth)
            SetRowVisible(boxes.Depth, hole != nullptr);
        if (!hole)
            continue;
        QList<QLineEdit *> edits{boxes.Diameter};
        if (boxes.Depth)
            edits << boxes.Depth;
        FEditHoleSelector->Add(hole, edits, [this, boxes, hole] { ShowHole(boxes, hole); }, boxes.Spec.CanRemove);
        ShowHole(boxes, hole);
    }
    // The extra controls are filled before the drawing is chosen, since an overridden PictureName
    // may depend on the state they set.
    LoadExtra();
    UpdateImage();
}

bool TFrmFurnCustom::Invalid(QWidget *Field, const QString &Caption)
{
    TDoorKernel::SetFocusControl(Field);
    TDialogs::ErrBox(Caption.isEmpty() ? TranslateText("Некорректный ввод параметров.")
                                       : TranslateFormat("Некорректный ввод в поле \"%s\".", Caption));
    return false;
}

bool TFrmFurnCustom::FieldError(QWidget *Field, const QString &Message)
{
    // Only a line edit can carry the mark; another field, such as the hole grid, gets the focus
    // and the message.
    if (auto *edit = qobject_cast<QLineEdit *>(Field))
        MarkInvalidInput(edit);
    TDoorKernel::SetFocusControl(Field);
    TDialogs::ErrBox(Message);
    return false;
}

double TFrmFurnCustom::NumberRead(const char *Property) const
{
    for (const TNumber &n : FNumbers)
        if (n.Property == Property)
            return n.Read;
    return 0;
}

bool TFrmFurnCustom::NumberInUse(const char *Property) const
{
    for (const TNumber &n : FNumbers)
        if (n.Property == Property)
            return FieldInUse(n.Edit, this);
    return false;
}

bool TFrmFurnCustom::SaveParams()
{
    if (!FParams)
        return false;
    for (TNumber &n : FNumbers) {
        // An untouched box is not parsed: with three decimals a stored 2.50049 shows as 2.5, and
        // saving puts 2.50049 back.
        double v = n.Loaded;
        if (n.Edit->text() != n.Shown && !TDoorKernel::TryGetTextValue(n.Edit, v))
            return Invalid(n.Edit, FieldCaption(n.Edit));
        if (n.Edit->text() == n.Shown)
            ClearInvalidInput(n.Edit);
        // Kept even for a box out of use, so CheckExtra can ask NumberRead for it; the range test
        // below is skipped for such a box.
        n.Read = v;
        // Boxes the kind's choices hide or lock keep what they hold.
        if (FieldInUse(n.Edit, this)) {
            const QString error = FieldRangeError(FieldCaption(n.Edit), v, n.Range);
            if (!error.isEmpty())
                return FieldError(n.Edit, error);
        }
    }
    // A hole that is drilled needs a depth.
    for (const THoleBoxes &boxes : FHoles) {
        // Asks the hole, not the box text. A diameter below GeomAccuracy counts as no hole, and a
        // hole without a depth box is not questioned.
        const auto *hole = qobject_cast<THoleFastener *>(FParams->property(boxes.Spec.Property).value<QObject *>());
        if (!hole || !boxes.Depth || !FieldInUse(boxes.Depth, this) || std::abs(hole->d) < GeomAccuracy)
            continue;
        if (!(hole->h > 0))
            return FieldError(boxes.Depth, FieldRangeError(FieldCaption(boxes.Depth), hole->h, TFieldRange::Positive));
    }
    // The last step that can refuse. The number boxes and choices have not been written to the
    // fitting up to here; past it the writes run to the end.
    if (!CheckExtra())
        return false;
    for (const TNumber &n : FNumbers)
        FParams->setProperty(n.Property.constData(), n.Read);
    // Setting an undeclared property on a QObject would create a dynamic one, so the property is
    // looked up first; a checked id of -1 means no button is checked.
    const QMetaObject *mo = FParams->metaObject();
    for (const TChoice &c : FChoices)
        if (c.Group->checkedId() >= 0 && mo->indexOfProperty(c.Property.constData()) >= 0)
            FParams->setProperty(c.Property.constData(), c.Group->checkedId());
    WriteExtra();
    return true;
}

void TFrmFurnCustom::EnableControls(bool)
{
}

QString TFrmFurnCustom::PictureName() const
{
    return QString::fromUtf8(FSpec.Picture);
}

// The test is on the table's Picture, not on PictureName(): a subclass that picks its own drawing
// still needs a Picture in its table for it to load.
void TFrmFurnCustom::UpdateImage()
{
    if (FSpec.Picture)
        TFurnDBKernel::LoadImageR(ImageParams, PictureName());
}
