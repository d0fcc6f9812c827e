/*
 * Shows one sheet material and its thickness in read-only boxes and lets the user pick another
 * from the library. The frame owns one material object for its whole life, and a separate flag,
 * FShown, tells whether it counts as chosen. Setting a material, picking one and changing the
 * language all end in ShowMaterial, which rebuilds both texts from that state.
 */
#include "app/FrameMaterialSelector.h"

#include "core/Localization.h"
#include "core/VorParamsLibs.h"
#include "doors/DoorsClasses.h"
#include "editing/DoorFrameServices.h"
#include "platform/SysUtils.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QStyle>
#include <QToolButton>

TFrmMaterialSelector::TFrmMaterialSelector(QWidget *parent)
    : TFrame(parent)
    , FMaterial(std::make_unique<TDoorMaterialCustom>())
{
    // Gives Material() default values before a host sets any.
    FMaterial->SetDefaults();
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    LabelMaterial = new QLabel(QStringLiteral("Материал"), this);
    LabelMaterial->setObjectName(QStringLiteral("LabelMaterial"));
    EditMaterial = new QLineEdit(this);
    EditMaterial->setObjectName(QStringLiteral("EditMaterial"));
    EditMaterial->setReadOnly(true);
    LabelMaterial->setBuddy(EditMaterial);
    LabelThickness = new QLabel(QStringLiteral("Толщина"), this);
    LabelThickness->setObjectName(QStringLiteral("LabelThickness"));
    EditThickness = new QLineEdit(this);
    EditThickness->setObjectName(QStringLiteral("EditThickness"));
    EditThickness->setReadOnly(true);
    EditThickness->setMaximumWidth(60);
    LabelThickness->setBuddy(EditThickness);
    BtnSelect = new QToolButton(this);
    BtnSelect->setObjectName(QStringLiteral("BtnSelect"));
    BtnSelect->setText(QStringLiteral("..."));
    BtnSelect->setToolTip(QStringLiteral("Выбор материала"));
    layout->addWidget(LabelMaterial);
    layout->addWidget(EditMaterial, 1);
    layout->addWidget(LabelThickness);
    layout->addWidget(EditThickness);
    layout->addWidget(BtnSelect);
    connect(BtnSelect, &QToolButton::clicked, this, &TFrmMaterialSelector::BtnSelectClick);
    ShowMaterial();
}

TFrmMaterialSelector::~TFrmMaterialSelector() = default;

void TFrmMaterialSelector::SetMaterial(const TDoorMaterialCustom *AValue)
{
    // Null clears the flag alone; the material keeps its last values, though the boxes then show
    // the "not chosen" text and 0.
    FShown = AValue != nullptr;
    if (AValue)
        FMaterial->Assign(AValue);
    ShowMaterial();
}

void TFrmMaterialSelector::ShowMaterial()
{
    // A material without a name counts as not chosen too, even with FShown set.
    const bool none = !FShown || FMaterial->MaterialName().isEmpty();
    const QString caption = none ? TranslateText("(Материал не выбран)") : MaterialCaption(FMaterial->MaterialName());
    EditMaterial->setText(caption);
    // A long name is cut by the box; the hint shows it whole.
    EditMaterial->setToolTip(caption);
    // Setting the text leaves the cursor at its end, which would scroll a long name out of view at
    // the start.
    EditMaterial->setCursorPosition(0);
    EditThickness->setText(none ? QStringLiteral("0") : FloatToStr(FMaterial->Thickness(), FormatSettings));
}

void TFrmMaterialSelector::GTTranslate()
{
    ShowMaterial();
}

void TFrmMaterialSelector::BtnSelectClick()
{
    CallChooser([&] {
        const std::shared_ptr<IFurnMaterial> mt = TDoorFrameServices::Materials().SelectSheetMaterial(1);
        // No material came back, so the flag, the material and the texts stay as they are.
        if (!mt)
            return;
        FMaterial->AssignMat(mt.get());
        FShown = true;
        ShowMaterial();
    });
}
