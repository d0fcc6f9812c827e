/*
 * Runs two editor frames, for supports and for saddles, whose visible rows and drawing follow the
 * number of fixing holes picked in one combo box. Each constructor gives the base frame a static
 * spec, connects the combo box and calls the handler once to set the first state. LoadExtra moves
 * the stored count into the box and WriteExtra moves it back. Rows and drawings are chosen by list
 * index, not by count, and for supports the two differ.
 */
#include "app/FrameFurnSupport.h"

#include "app/FrameDoorParams.h"
#include "doors/ParamFurnHangers.h"
#include "doors/ParamFurnSupports.h"
#include "platform/SysUtils.h"

#include <QComboBox>
#include <QLineEdit>

namespace {
// The last list holds the choices in index order. It has no "1", so from index 1 on the count is
// the index plus one.
const TFurnFrameSpec kSupport{&TParamFurnSupport::staticMetaObject,
                              {},
                              {{"D2"}, {"L1"}, {"L2"}},
                              {{"Hole", "D", nullptr, true}, {"Hole1", "D1", "H1"}},
                              "Support_0_holes",
                              nullptr,
                              "Количество отверстий под крепеж",
                              {"0", "2", "3", "4"}};
const TFurnFrameSpec kSaddle{&TParamFurnSaddle::staticMetaObject,
                             {},
                             {{"Height", "Высота", TFieldRange::Positive}, {"A"}},
                             {{"Hole", "D", "H"}},
                             "Saddle_holes0",
                             nullptr,
                             "Количество отверстий",
                             {"0", "1", "2"}};

} // namespace

TFrmFurnSupport::TFrmFurnSupport(QWidget *parent) : TFrmFurnCustom(kSupport, parent)
{
    connect(ComboBoxHolesCount, &QComboBox::currentIndexChanged, this, &TFrmFurnSupport::HolesCountChange);
    HolesCountChange();
}

void TFrmFurnSupport::HolesCountChange()
{
    // Index 2 means three holes and shows D2; index 3 means four holes and shows L1 and L2.
    const int i = ComboBoxHolesCount->currentIndex();
    SetRowVisible(Edit(QStringLiteral("D1")), i > 0);
    SetRowVisible(Edit(QStringLiteral("H1")), i > 0);
    SetRowVisible(Edit(QStringLiteral("D2")), i == 2);
    SetRowVisible(Edit(QStringLiteral("L1")), i == 1 || i == 3);
    SetRowVisible(Edit(QStringLiteral("L2")), i == 3);
    if (FParams)
        UpdateImage();
}

QString TFrmFurnSupport::PictureName() const
{
    static const char *const names[] = {"Support_0_holes", "Support_2_holes", "Support_3_holes", "Support_4_holes"};
    const int i = ComboBoxHolesCount->currentIndex();
    return i >= 0 && i < 4 ? QString::fromUtf8(names[i]) : QString();
}

void TFrmFurnSupport::LoadExtra()
{
    // The explicit call below does the refresh, also when the index stays the same and no signal
    // would come. Without the blocker a changed index would refresh twice.
    const QSignalBlocker block(ComboBoxHolesCount);
    // A count outside the list, such as 1, gives index -1: the rows switched here are hidden and
    // PictureName is empty.
    ComboBoxHolesCount->setCurrentIndex(
        ComboBoxHolesCount->findText(IntToStr(static_cast<TParamFurnSupport *>(FParams)->HolesCount)));
    HolesCountChange();
}

bool TFrmFurnSupport::CheckExtra()
{
    int32_t count = 0;
    if (!TryStrToInt(ComboBoxHolesCount->currentText(), count))
        return Invalid(ComboBoxHolesCount, FieldCaption(ComboBoxHolesCount));
    // Held here until WriteExtra, so a failed check leaves the parameters as they were.
    FCount = count;
    return true;
}

void TFrmFurnSupport::WriteExtra()
{
    static_cast<TParamFurnSupport *>(FParams)->HolesCount = FCount;
}

TFrmFurnSaddle::TFrmFurnSaddle(QWidget *parent) : TFrmFurnCustom(kSaddle, parent)
{
    connect(ComboBoxHolesCount, &QComboBox::currentIndexChanged, this, &TFrmFurnSaddle::HolesCountChange);
    HolesCountChange();
}

void TFrmFurnSaddle::HolesCountChange()
{
    const int i = ComboBoxHolesCount->currentIndex();
    SetRowVisible(Edit(QStringLiteral("D")), i > 0);
    SetRowVisible(Edit(QStringLiteral("H")), i > 0);
    SetRowVisible(Edit(QStringLiteral("A")), i > 1);
    if (FParams)
        UpdateImage();
}

QString TFrmFurnSaddle::PictureName() const
{
    // Here index and count are equal: two holes give Saddle_holes2.
    const int i = ComboBoxHolesCount->currentIndex();
    return i >= 0 && i < 3 ? QStringLiteral("Saddle_holes%1").arg(i) : QString();
}

void TFrmFurnSaddle::LoadExtra()
{
    const int count = static_cast<TParamFurnSaddle *>(FParams)->HolesCount;
    const QSignalBlocker block(ComboBoxHolesCount);
    ComboBoxHolesCount->setCurrentIndex(count >= 0 && count < 3 ? count : -1);
    HolesCountChange();
}

void TFrmFurnSaddle::WriteExtra()
{
    // A count the list does not hold (a damaged store) is kept.
    if (ComboBoxHolesCount->currentIndex() >= 0)
        static_cast<TParamFurnSaddle *>(FParams)->HolesCount = ComboBoxHolesCount->currentIndex();
}
