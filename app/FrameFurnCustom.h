// The common body of the fitting editor frames: the kind's drawing on a
// bevelled panel at the left, and beside it one box per dimension, named
// "Edit" + the letter of the drawing and labelled with it, the boxes of the
// fitting's holes (chosen from the fastener library, never typed) and the
// kind's choices. A kind is mostly a table (TFurnFrameSpec); the frames of
// the kinds add only what differs.
#pragma once

#include "app/FrameDoorParams.h"
#include "app/FrameFurnInterface.h"
#include "core/ui/Forms.h"

#include <QByteArray>
#include <QHash>
#include <QString>

#include <memory>
#include <vector>

class QButtonGroup;
class QComboBox;
class QGridLayout;
class QGroupBox;
class QLabel;
class QLineEdit;
class QVBoxLayout;
class TEditHoleSelector;
class THoleFastener;
class TParamFurnCustom;

// A number box: the fitting's property, the caption beside the box (the
// property's name when none) and the values it takes (a size of the fitting
// is never negative unless the kind says so). The box is named "Edit" + the
// property.
struct TFurnNumberSpec
{
    const char *Property;
    const char *Caption = nullptr;
    TFieldRange Range = TFieldRange::NonNegative;
};

// A hole of the fitting (a THoleFastener property) and the names of its
// boxes: the diameter box and, for a blind hole, the depth box.
struct TFurnHoleSpec
{
    const char *Property;
    const char *DiameterBox;
    const char *DepthBox = nullptr;
    bool CanRemove = false;
};

// A radio group whose item index is the ordinal of an enumerated property.
struct TFurnChoiceSpec
{
    const char *Property = nullptr;
    const char *Caption = nullptr;
    std::vector<const char *> Items = {};
};

struct TFurnFrameSpec
{
    // The fitting class the frame edits (subclasses included).
    const QMetaObject *FurnClass = nullptr;
    std::vector<TFurnChoiceSpec> Choices = {};
    std::vector<TFurnNumberSpec> Numbers = {};
    std::vector<TFurnHoleSpec> Holes = {};
    // The drawing; none: the frame shows no picture.
    const char *Picture = nullptr;
    // A line of explanation under the boxes.
    const char *Note = nullptr;
    // A choice of how many fixing holes the fitting has, above the boxes.
    const char *CountCaption = nullptr;
    std::vector<const char *> Counts = {};
};

class TFrmFurnCustom : public TFrame, public IFrameFurn
{
    Q_OBJECT
public:
    TFrmFurnCustom(const TFurnFrameSpec &Spec, QWidget *parent);
    ~TFrmFurnCustom() override;

    void LoadParams(TParamFurnCustom *Params) override;
    // Every value is read before any is written: a box that holds no number
    // is marked, focused and named to the user, and the fitting stays as it
    // was. A box left as it was shown keeps the stored value exactly.
    bool SaveParams() override;
    void EnableControls(bool Enable) override;
    void UpdateImage() override;

    // The bound fitting (not owned), or null.
    TParamFurnCustom *Params() const noexcept { return FParams; }
    // The box "Edit" + Name, or null.
    QLineEdit *Edit(const QString &Name) const;
    TEditHoleSelector &EditHoleSelector() const noexcept { return *FEditHoleSelector; }

    QLabel *ImageParams = nullptr;
    // The kind's hole count, when it has one.
    QComboBox *ComboBoxHolesCount = nullptr;

protected:
    // Adds a number box of Property, labelled Caption, as a row of Grid (the
    // frame's own rows when null).
    QLineEdit *AddNumber(const char *Property, const QString &Caption, QGridLayout *Grid = nullptr,
                         int Decimals = -1, TFieldRange Range = TFieldRange::NonNegative);
    // A row of the frame's own rows, placed where the next number would go.
    void AddRow(QLabel *Label, QWidget *Field);
    // A radio group of Spec's items; a fitting without the property leaves
    // it unchecked and unwritten.
    QButtonGroup *AddChoice(const TFurnChoiceSpec &Spec, QVBoxLayout *Into = nullptr);
    // A combo box of fixed items in a row of Grid under its caption.
    QComboBox *AddCombo(const QString &Name, const QString &Caption, const QStringList &Items, QGridLayout *Grid);
    // Shows or hides a box with its label.
    void SetRowVisible(QWidget *Field, bool Visible);
    // Reports an unreadable value of Field (named Caption) and focuses it;
    // false, for SaveParams to return.
    bool Invalid(QWidget *Field, const QString &Caption);
    // Reports Message about Field (marked and focused); false.
    bool FieldError(QWidget *Field, const QString &Message);
    // The number SaveParams has read from the box of Property (the stored
    // value before SaveParams runs); for CheckExtra's rules between boxes.
    double NumberRead(const char *Property) const;
    // The box of Property is one the user can change now (shown, enabled).
    bool NumberInUse(const char *Property) const;

    // The drawing for the current choices.
    virtual QString PictureName() const;
    // The kind's own controls: filled after the table's, checked before
    // anything is written (false once reported), written after.
    virtual void LoadExtra() {}
    virtual bool CheckExtra() { return true; }
    virtual void WriteExtra() {}

    // The column above the boxes (choices, groups) and the one under the
    // picture.
    QVBoxLayout *FControls = nullptr;
    QVBoxLayout *FPictures = nullptr;
    TParamFurnCustom *FParams = nullptr;

private:
    struct TNumber
    {
        QLineEdit *Edit;
        QByteArray Property;
        int Decimals;
        QString Shown;
        double Loaded;
        TFieldRange Range;
        double Read;
    };
    struct THoleBoxes
    {
        TFurnHoleSpec Spec;
        QLineEdit *Diameter;
        QLineEdit *Depth;
    };
    struct TChoice
    {
        QByteArray Property;
        QButtonGroup *Group;
    };

    QString NumberText(double Value, int Decimals) const;
    void ShowHole(const THoleBoxes &Boxes, const THoleFastener *Hole);

    const TFurnFrameSpec &FSpec;
    std::unique_ptr<TEditHoleSelector> FEditHoleSelector;
    QGridLayout *FRows = nullptr;
    int FRowCount = 0;
    std::vector<TNumber> FNumbers;
    std::vector<THoleBoxes> FHoles;
    std::vector<TChoice> FChoices;
    QHash<QWidget *, QLabel *> FLabels;
};
