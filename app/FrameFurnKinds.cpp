/*
 * Describes fitting kinds by tables and gives each table a frame class. A table names the fitting
 * class, its choices, number boxes, hole boxes and drawing; the common frame builds the controls
 * from it and uses it again to load, check and save. Most frames pass their table on and add
 * nothing. The others pick a drawing by class, add a picture to a choice, show a fixed picture,
 * rename the picture label or add a number box outside the table.
 */
#include "app/FrameFurnKinds.h"

#include "app/FurnDBKernel.h"
#include "doors/ParamFurnHangers.h"
#include "doors/ParamFurnProfiles.h"
#include "doors/ParamFurnRails.h"
#include "doors/ParamFurnRods.h"
#include "doors/ParamFurnSupports.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>

namespace {
// The position in the list is the value saved: Универсальный is 0, Левый 1, Правый 2. Reordering
// it would change the meaning of stored fittings. It also has to stand above the tables, which
// copy it while they are initialised in order of definition.
const std::vector<const char *> kSides{"Универсальный", "Левый", "Правый"};
// Shown under the boxes of three rod kinds: the rod is shorter than the niche by Z, so a niche of
// 1000 with a Z of 10 takes a rod of 990.
const char *const kRodNote = "Длина штанги = ширина ниши - Z";
// Sizes of a body or a hole are above 0; other numbers are not negative.
constexpr TFieldRange Pos = TFieldRange::Positive;

TFurnChoiceSpec Construction()
{
    return {"SuspensionType", "Конструктив", kSides};
}

// Naming a drawing keeps the picture panel visible; PictureName below replaces it for the bottom
// block. X1, X2 and Y may be 0, while L, H and B must be above it.
const TFurnFrameSpec kRollerBlock{&TParamFurnRollerBlock::staticMetaObject,
                                  {{"RollerBlockType", "По глубине", {"Универсальный", "Внутренний", "Внешний"}},
                                   {"RollerBlockLeftRightType", "По ширине", kSides}},
                                  {{"L", nullptr, Pos}, {"H", nullptr, Pos}, {"B", nullptr, Pos}, {"X1"}, {"X2"}, {"Y"}},
                                  {},
                                  "RollerBlockTopParams"};
// With a class alone the frame has no boxes and no drawing. Loading still refuses a fitting of
// another class, and saving a bound one succeeds with nothing to write.
const TFurnFrameSpec kPozitioner{&TParamFurnPozitioner::staticMetaObject};
const TFurnFrameSpec kStop{&TParamFurnStop::staticMetaObject};
const TFurnFrameSpec kRodHolder{&TParamFurnRodHolder::staticMetaObject};
// The shape is chosen by pointing at it: two buttons beside the two drawn
// shapes, the arc above, the rectangle below.
const TFurnFrameSpec kHandleBracket{&TParamFurnHandleBracket::staticMetaObject,
                                    {{"HandleType", "Форма скобы", {"", ""}}},
                                    {{"L", nullptr, Pos}, {"D", nullptr, Pos}, {"D1", nullptr, Pos}},
                                    {},
                                    "HandleBracket"};
// No drawing is named, so the common frame hides the picture panel; the constructor below shows it
// again with a fixed image.
const TFurnFrameSpec kHandleButton{&TParamFurnHandleButton::staticMetaObject,
                                   {},
                                   {{"D", nullptr, Pos}, {"D1", nullptr, Pos}}};
// Property G appears under the caption H, yet its box is still named EditG, the name Edit() looks
// for.
const TFurnFrameSpec kHandleSinkRound{&TParamFurnHandleSinkRound::staticMetaObject,
                                      {},
                                      {{"D", nullptr, Pos}, {"G", "H", Pos}},
                                      {},
                                      "HandleSinkRoundParams"};
const TFurnFrameSpec kHandleSinkRectangular{&TParamFurnHandleSinkRectangular::staticMetaObject,
                                            {},
                                            {{"L", nullptr, Pos}, {"H", nullptr, Pos}, {"R"}, {"G", "H", Pos}},
                                            {},
                                            "HandleSinkRectangularParams"};
// Hole is one property seen through two read-only boxes, EditD and EditH. If it has a diameter,
// saving demands a depth above 0 while the depth box is in use.
const TFurnFrameSpec kSuspensionFrontWall{&TParamFurnSuspensionFrontWall::staticMetaObject,
                                          {Construction()},
                                          {{"X1"}, {"X2"}, {"Y1"}, {"Y2"}, {"A"}, {"B"}},
                                          {{"Hole", "D", "H"}},
                                          "SuspensionFrontWallParams"};
// Hole1 gives a diameter box and no depth box, so saving asks no depth of it. Seven numbers and
// three hole boxes make ten rows; D1, the tenth, starts the second column.
const TFurnFrameSpec kSuspensionRearWall{&TParamFurnSuspensionRearWall::staticMetaObject,
                                         {Construction()},
                                         {{"X1"}, {"X2"}, {"Y1"}, {"Y2"}, {"Y3"}, {"Y4"}, {"Y5"}},
                                         {{"Hole", "D", "H"}, {"Hole1", "D1"}},
                                         "SuspensionRearWallParams"};
const TFurnFrameSpec kSuspensionCutOnRear{&TParamFurnSuspensionCutOnRear::staticMetaObject,
                                          {Construction()},
                                          {{"A"}, {"B"}},
                                          {{"Hole", "D", "H"}},
                                          "SuspensionCutOnRearParams"};
const TFurnFrameSpec kSuspensionPlankOnSide{&TParamFurnSuspensionPlankOnSide::staticMetaObject,
                                            {Construction()},
                                            {},
                                            {},
                                            "SuspensionPlankOnSideParams"};
const TFurnFrameSpec kSuspensionCornetOnCover{&TParamFurnSuspensionCornetOnCover::staticMetaObject,
                                              {Construction()},
                                              {{"B"}},
                                              {{"Hole", "D"}},
                                              "SuspensionCornetOnCoverParams"};
const TFurnFrameSpec kSuspensionHingeOnSide{&TParamFurnSuspensionHingeOnSide::staticMetaObject,
                                            {Construction()},
                                            {{"X1"}, {"X2"}, {"Y1"}, {"Y2"}, {"A"}, {"B"}},
                                            {{"Hole1", "D1", "H1"}, {"Hole2", "D2", "H2"}},
                                            "SuspensionHingeOnSideParams"};
const TFurnFrameSpec kRodTubeCircle{&TParamFurnRodTubeCircle::staticMetaObject,
                                    {},
                                    {{"X"}, {"Y1"}, {"Y2"}, {"Z"}},
                                    {{"Hole1", "D1", "H1"}, {"Hole2", "D2", "H2"}},
                                    "RodTubeCircleParams",
                                    kRodNote};
const TFurnFrameSpec kRodTubeEllipseSide{&TParamFurnRodTubeEllipseSide::staticMetaObject,
                                         {},
                                         {{"Y1"}, {"Y2"}, {"Y3"}, {"Z"}},
                                         {{"Hole1", "D1", "H1"}, {"Hole2", "D2", "H2"}, {"Hole3", "D3", "H3"}},
                                         "RodTubeEllipseSideParams",
                                         kRodNote};
const TFurnFrameSpec kRodTubeEllipseTop{&TParamFurnRodTubeEllipseTop::staticMetaObject,
                                        {},
                                        {{"X"}, {"Y1"}, {"Y2"}, {"Z"}},
                                        {{"Hole1", "D1", "H1"}, {"Hole2", "D2", "H2"}, {"Hole3", "D3"}},
                                        "RodTubeEllipseTopParams",
                                        kRodNote};
const TFurnFrameSpec kRodTelescopic{&TParamFurnRodTelescopic::staticMetaObject,
                                    {},
                                    {{"X"}, {"Y1"}, {"Y2"}, {"L", nullptr, Pos}},
                                    {{"Hole", "D", "H"}},
                                    "RodTelescopicParams"};
const TFurnFrameSpec kLight{&TParamFurnLight::staticMetaObject, {}, {}, {{"Hole", "D"}}, "LightParams"};
// CompactorOffset is not in this list: the frame's constructor adds it in a group of its own. X2
// and T may be 0, X1 and Y1 may not.
const TFurnFrameSpec kProfileSeparator{&TParamFurnProfileSeparator::staticMetaObject,
                                       {},
                                       {{"X1", nullptr, Pos}, {"X2"}, {"Y1", nullptr, Pos}, {"T"}},
                                       {},
                                       "ProfileSeparatorParams"};
const TFurnFrameSpec kProfileConnector{&TParamFurnProfileConnector::staticMetaObject,
                                       {},
                                       {{"X1"}, {"X2"}},
                                       {},
                                       "ProfileConnectorParams"};
// Has the same two boxes, S and B, as the dust and mask profiles below; class and drawing set the
// three apart.
const TFurnFrameSpec kProfileAmortized{&TParamFurnProfileAmortized::staticMetaObject,
                                       {},
                                       {{"S", nullptr, Pos}, {"B", nullptr, Pos}},
                                       {},
                                       "ProfileAmortizedParams"};
const TFurnFrameSpec kProfileDust{&TParamFurnProfileDust::staticMetaObject, {}, {{"S", nullptr, Pos}, {"B", nullptr, Pos}}, {},
                                  "ProfileDustParams"};
const TFurnFrameSpec kClip{&TParamFurnClip::staticMetaObject, {}, {{"X"}, {"Y"}}, {{"Hole", "D", "H"}},
                           "ClipParams"};
const TFurnFrameSpec kProfileMask{&TParamFurnProfileMask::staticMetaObject, {}, {{"S", nullptr, Pos}, {"B", nullptr, Pos}}, {},
                                  "ProfileMaskParams"};
} // namespace

TFrmFurnRollerBlock::TFrmFurnRollerBlock(QWidget *parent) : TFrmFurnCustom(kRollerBlock, parent)
{
}

// LoadParams accepts subclasses of the table's class, so one frame can serve both blocks and
// choose the drawing by the bound object. With none bound, the cast gives null and the top drawing
// is named.
QString TFrmFurnRollerBlock::PictureName() const
{
    return qobject_cast<const TParamFurnRollerBlockBottom *>(FParams) ? QStringLiteral("RollerBlockBottomParams")
                                                                      : QStringLiteral("RollerBlockTopParams");
}

TFrmFurnPozitioner::TFrmFurnPozitioner(QWidget *parent) : TFrmFurnCustom(kPozitioner, parent) {}
TFrmFurnStop::TFrmFurnStop(QWidget *parent) : TFrmFurnCustom(kStop, parent) {}
TFrmFurnRodHolder::TFrmFurnRodHolder(QWidget *parent) : TFrmFurnCustom(kRodHolder, parent) {}

TFrmFurnHandleBracket::TFrmFurnHandleBracket(QWidget *parent) : TFrmFurnCustom(kHandleBracket, parent)
{
    // AddChoice built the box during the base constructor and named it after the property; another
    // property name in the table would make this lookup return null.
    auto *box = findChild<QGroupBox *>(QStringLiteral("RadioGroupHandleType"));
    ImageType = new QLabel(box);
    ImageType->setObjectName(QStringLiteral("ImageType"));
    // The cast relies on AddChoice giving the box a grid layout with the buttons in column 0. The
    // image spans rows 0 and 1 of column 1, beside both buttons.
    static_cast<QGridLayout *>(box->layout())->addWidget(ImageType, 0, 1, 2, 1);
}

// LoadParams calls this after construction, so ImageType exists by then. The shape image is the
// same whichever button is checked.
void TFrmFurnHandleBracket::UpdateImage()
{
    TFrmFurnCustom::UpdateImage();
    TFurnDBKernel::LoadImageR(ImageType, QStringLiteral("HandleBracketType"));
}

TFrmFurnHandleButton::TFrmFurnHandleButton(QWidget *parent) : TFrmFurnCustom(kHandleButton, parent)
{
    // Drawn once with the frame: not one of the kinds' drawings.
    ImageParams->parentWidget()->show();
    // Stays for the life of the frame: with no Picture in the table, the common UpdateImage leaves
    // this label alone.
    ImageParams->setPixmap(QPixmap(QStringLiteral(":/FrameFurn/HandleButton.png")));
}

TFrmFurnHandleSinkRound::TFrmFurnHandleSinkRound(QWidget *parent) : TFrmFurnCustom(kHandleSinkRound, parent) {}
TFrmFurnHandleSinkRectangular::TFrmFurnHandleSinkRectangular(QWidget *parent)
    : TFrmFurnCustom(kHandleSinkRectangular, parent)
{
}
TFrmFurnSuspensionFrontWall::TFrmFurnSuspensionFrontWall(QWidget *parent)
    : TFrmFurnCustom(kSuspensionFrontWall, parent)
{
}
TFrmFurnSuspensionRearWall::TFrmFurnSuspensionRearWall(QWidget *parent)
    : TFrmFurnCustom(kSuspensionRearWall, parent)
{
}
TFrmFurnSuspensionCutOnRear::TFrmFurnSuspensionCutOnRear(QWidget *parent)
    : TFrmFurnCustom(kSuspensionCutOnRear, parent)
{
}
TFrmFurnSuspensionPlankOnSide::TFrmFurnSuspensionPlankOnSide(QWidget *parent)
    : TFrmFurnCustom(kSuspensionPlankOnSide, parent)
{
}
TFrmFurnSuspensionCornetOnCover::TFrmFurnSuspensionCornetOnCover(QWidget *parent)
    : TFrmFurnCustom(kSuspensionCornetOnCover, parent)
{
}
TFrmFurnSuspensionHingeOnSide::TFrmFurnSuspensionHingeOnSide(QWidget *parent)
    : TFrmFurnCustom(kSuspensionHingeOnSide, parent)
{
}
TFrmFurnRodTubeCircle::TFrmFurnRodTubeCircle(QWidget *parent) : TFrmFurnCustom(kRodTubeCircle, parent) {}
TFrmFurnRodTubeEllipseSide::TFrmFurnRodTubeEllipseSide(QWidget *parent)
    : TFrmFurnCustom(kRodTubeEllipseSide, parent)
{
}
TFrmFurnRodTubeEllipseTop::TFrmFurnRodTubeEllipseTop(QWidget *parent) : TFrmFurnCustom(kRodTubeEllipseTop, parent)
{
}
TFrmFurnRodTelescopic::TFrmFurnRodTelescopic(QWidget *parent) : TFrmFurnCustom(kRodTelescopic, parent) {}
TFrmFurnLight::TFrmFurnLight(QWidget *parent) : TFrmFurnCustom(kLight, parent) {}

TFrmFurnProfileSeparator::TFrmFurnProfileSeparator(QWidget *parent) : TFrmFurnCustom(kProfileSeparator, parent)
{
    auto *box = new QGroupBox(QStringLiteral("Сдвиг уплотнительного профиля"), this);
    box->setObjectName(QStringLiteral("GroupBoxCompactorOffset"));
    auto *grid = new QGridLayout(box);
    // The sealing profile may be shifted either way.
    AddNumber("CompactorOffset", QStringLiteral("Сдвиг"), grid, 3, TFieldRange::Any);
    // AddNumber has already listed the box, so the common code loads, range-checks and saves it;
    // placing the group is all that remains. Three decimals are shown, so a stored 1.23456 appears
    // as 1.235 and keeps its exact value unless edited.
    FControls->addWidget(box);
}

TFrmFurnProfileConnector::TFrmFurnProfileConnector(QWidget *parent) : TFrmFurnCustom(kProfileConnector, parent) {}
TFrmFurnProfileAmortized::TFrmFurnProfileAmortized(QWidget *parent) : TFrmFurnCustom(kProfileAmortized, parent) {}
TFrmFurnProfileDust::TFrmFurnProfileDust(QWidget *parent) : TFrmFurnCustom(kProfileDust, parent) {}

TFrmFurnClip::TFrmFurnClip(QWidget *parent) : TFrmFurnCustom(kClip, parent)
{
    // Both pointers lead to the same label. The common code draws through ImageParams, so renaming
    // the object does not disturb it, but a lookup by the object name ImageParams finds nothing in
    // this frame.
    ImageClip = ImageParams;
    ImageClip->setObjectName(QStringLiteral("ImageClip"));
}

TFrmFurnProfileMask::TFrmFurnProfileMask(QWidget *parent) : TFrmFurnCustom(kProfileMask, parent) {}
