// The dialog "Выбор базы": the corner of a panel from which the dimensions to
// fastener holes are measured on panel drawings, and how the base is applied.
#pragma once

#include "core/ui/Forms.h"

#include <array>

class QButtonGroup;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPixmap;
class QPushButton;
class QRadioButton;
class QToolButton;

namespace drawings {
class TCreateDrawingsParamsDrawing;
enum TBaseType : uint8_t;
}

class TFormSelectBase : public TForm
{
    Q_OBJECT
public:
    // Edits the drawing data AData (the active set's) on OK only.
    explicit TFormSelectBase(drawings::TCreateDrawingsParamsDrawing &AData, QWidget *AParent = nullptr);

    // Shows the dialog modally on Data; true when it was closed with "ОК".
    static bool Execute(drawings::TCreateDrawingsParamsDrawing &Data, QWidget *Parent = nullptr);

    // The picture of base CurrentBase from the program's resources (type
    // "DrawingBase", "DrawingBase1" for base 0 and so on); without such a
    // picture Glyph is left empty. A picture that can't be read raises.
    static void LoadBaseType(QPixmap &Glyph, drawings::TBaseType CurrentBase);

    // "База" and its edit are enabled only for the symmetric base.
    void UpdateEnabled();
    // OK: the chosen base, the kind and the value into the drawing data.
    void StoreValues();

    int Nomer = 0;   // the base chosen so far

    QLabel *LabelTitle = nullptr;
    std::array<QToolButton *, 12> SpeedButtons{};   // SpeedButton1..12, tags 0..11
    QGroupBox *RadioGroupBaseType = nullptr;
    std::array<QRadioButton *, 3> RadioBaseType{};
    QLabel *LabelBase = nullptr;
    QLineEdit *Edit1 = nullptr;
    QPushButton *ButtonOK = nullptr;
    QPushButton *ButtonCancel = nullptr;
    QPushButton *ButtonHelp = nullptr;

public slots:
    void done(int Result) override;

private:
    int BaseTypeIndex() const;

    drawings::TCreateDrawingsParamsDrawing *FData;   // not owned
    QButtonGroup *FBases = nullptr;
    QButtonGroup *FKinds = nullptr;
};
