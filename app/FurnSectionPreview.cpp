/*
 * Draws a fragment held in a memory stream into a picture box and builds the controls that choose
 * between a numeric section and a fragment file. Drawing borrows the drafting module's shared
 * state: a scratch sheet and layer are filled from the stream, marked at the base point and
 * recorded into the box, and then the earlier state returns. The controls know nothing of the
 * fitting itself. Opening and saving go through callbacks that the caller supplies, and these
 * answer with true or false.
 */
#include "app/FurnSectionPreview.h"

#include "core/Localization.h"
#include "core/MessageDialogs.h"
#include "core/VorFileDialog.h"
#include "core/ui/PaintBoxWMF.h"
#include "draft2d/model/DraftHooks.h"
#include "draft2d/model/RWFiles.h"
#include "draft2d/model/Typebuf.h"
#include "draft2d/model/TypebufOkn.h"
#include "draft2d/model/gprdat.h"
#include "draft2d/model/typePrim.h"
#include "platform/Classes.h"
#include "platform/SysUtils.h"

#include <QButtonGroup>
#include <QDir>
#include <QFileInfo>
#include <QFrame>
#include <QHBoxLayout>
#include <QRadioButton>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Twenty rings 0.035 apart make a disc that shows at any zoom.
constexpr int kBaseRings = 20;
// The outermost ring has a radius of 20 × 0.035 = 0.7 drawing units.
constexpr double kRingStep = 0.035;
constexpr uint32_t kBaseColour = 255;   // red, the element's own colour

} // namespace

void DrawSectionPreview(TMemoryStream &Stream, TPaintBoxWMF &Box)
{
    Box.ClearImage();
    if (Stream.GetSize() > 0) {
        TDraftState &st = DraftState();
        // The scratch sheet is current only while the section is drawn; the
        // current one and its window's view come back whole after it.
        TDraftViewKeeper keep;
        // The error text belongs to the shared drafting state. It is put back below on success and
        // on failure alike, so a bad fragment leaves no message behind for other code.
        const QString pending = st.PendingError;
        try {
            TOblOkn sheet(QString(), 1.0);
            sheet.Activate();
            TOblBufer layer(TempLayerNumber);
            TPointerStream in(Stream.Memory(), Stream.GetSize());
            if (TRWFiles::ReadFrgFromStream(in, layer)) {
                // Taken only once the fragment has been read; all the rings are centred on this
                // point.
                const Pnt base = st.KomPoints[3];
                TPColor colour;
                SetPColor(kBaseColour, false, colour);
                for (int i = 1; i <= kBaseRings; ++i)
                    AddOkr(&layer, colour, 1, -1, OKR{base, kRingStep * i});
                TRWFiles::DrawOblBuferToWMF(layer, *Box.WMF());
            }
        } catch (const Exception &) {
            // A failure may come after part of the drawing was recorded, so the box is emptied
            // again.
            Box.ClearImage();
        }
        st.PendingError = pending;
    }
    Box.ShowAll();
}

TFurnSectionControls::TFurnSectionControls(QWidget *Owner, QVBoxLayout *ParamPlace, QVBoxLayout *FragmentPlace)
{
    rbParam = new QRadioButton(TranslateText("Параметрический"), Owner);
    rbParam->setObjectName(QStringLiteral("rbParam"));
    rbFragment = new QRadioButton(TranslateText("Фрагмент"), Owner);
    rbFragment->setObjectName(QStringLiteral("rbFragment"));
    // The radios stand apart, but one excludes the other.
    Group = new QButtonGroup(Owner);
    Group->setExclusive(true);
    Group->addButton(rbParam, 0);
    Group->addButton(rbFragment, 1);
    // An exclusive group with one button checked keeps exactly one checked, so FragmentChosen
    // needs to look at a single radio.
    rbParam->setChecked(true);
    ParamPlace->addWidget(rbParam);

    auto *row = new QHBoxLayout;
    row->addWidget(rbFragment);
    BtnSelect = new QToolButton(Owner);
    BtnSelect->setObjectName(QStringLiteral("BtnSelect"));
    BtnSelect->setText(TranslateText("Открыть фрагмент"));
    BtnSelect->setToolTip(TranslateText("Открыть фрагмент"));
    SpeedButtonSave = new QToolButton(Owner);
    SpeedButtonSave->setObjectName(QStringLiteral("SpeedButtonSave"));
    SpeedButtonSave->setIcon(Owner->style()->standardIcon(QStyle::SP_DialogSaveButton));
    SpeedButtonSave->setToolTip(TranslateText("Сохранить параметры установки дверей"));
    row->addWidget(BtnSelect);
    row->addWidget(SpeedButtonSave);
    row->addStretch(1);
    FragmentPlace->addLayout(row);
    PanelFragment = new QFrame(Owner);
    PanelFragment->setObjectName(QStringLiteral("PanelFragment"));
    PanelFragment->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    PanelFragment->setMinimumSize(220, 160);
    auto *inside = new QVBoxLayout(PanelFragment);
    inside->setContentsMargins(1, 1, 1, 1);
    Preview = new TPaintBoxWMF(PanelFragment);
    inside->addWidget(Preview);
    FragmentPlace->addWidget(PanelFragment, 1);
}

bool TFurnSectionControls::FragmentChosen() const
{
    return rbFragment->isChecked();
}

void TFurnSectionControls::SetFragmentChosen(bool Fragment)
{
    (Fragment ? rbFragment : rbParam)->setChecked(true);
}

// The radio moves last, after the dialog, the readability check and Load have all succeeded. A
// cancelled dialog returns false without a message, while the other two failures name the file.
bool TFurnSectionControls::OpenFragment(QWidget *, const std::function<bool(const QString &)> &Load)
{
    QString file;
    if (!OpenFileDialog(OFRW, file, false))
        return false;
    const QString shown = QDir::toNativeSeparators(file);
    if (!QFileInfo(file).isReadable()) {
        TDialogs::ErrBox(TranslateFormat("Не удалось открыть файл \"%s\".", shown));
        return false;
    }
    if (!Load(file)) {
        TDialogs::ErrBox(TranslateFormat("Фрагмент \"%s\" не задаёт сечение: в нём нет замкнутого контура.", shown));
        return false;
    }
    SetFragmentChosen(true);
    return true;
}

// Cancelling the dialog ends quietly; only a false answer from Save is reported.
void TFurnSectionControls::SaveFragment(const std::function<bool(const QString &)> &Save)
{
    QString file;
    if (!SaveFileDialog(SFRW, file, 1))
        return;
    if (!Save(file))
        TDialogs::ErrBox(TranslateFormat("Не удалось сохранить файл \"%s\".", QDir::toNativeSeparators(file)));
}
