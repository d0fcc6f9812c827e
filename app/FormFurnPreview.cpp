/*
 * Hosts an editor frame in a window that follows its size: LoadFurn titles the window, creates the
 * frame for the fitting's type, fills it through IFrameFurn and then locks it.
 */
#include "app/FormFurnPreview.h"

#include "app/DoorKernel.h"
#include "app/FrameFurnInterface.h"
#include "app/RegistredFurnFrames.h"
#include "core/Localization.h"
#include "doors/ParamFurn.h"

#include <QVBoxLayout>

TFrmFurnPreview::TFrmFurnPreview(QWidget *parent)
    : TForm(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("FrmFurnPreview"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // The dialog takes the frame's size.
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

void TFrmFurnPreview::LoadFurn(TParamFurnCustom *AFurn)
{
    FFurn = AFurn;
    if (!AFurn)
        return;
    // Named even when its kind has no frame to show it in.
    setWindowTitle(TranslateText("Просмотр фурнитуры: ") + AFurn->MaterialFormat());
    TFrame *frame = CreateFurnFrame(AFurn->FurnType(), this);
    if (!frame)
        return;
    FCurrentFrame = frame;
    layout()->addWidget(frame);
    FCurrentFrameInt = FurnFrameInterface(frame);
    if (FCurrentFrameInt) {
        FCurrentFrameInt->LoadParams(AFurn);
        FCurrentFrameInt->UpdateImage();
    }
    // Locking comes last, once LoadParams and UpdateImage have filled the frame. EnableComponents
    // is given the frame itself; EnableControls goes through the interface and is skipped for a
    // frame that has none.
    TDoorKernel::EnableComponents(frame, false);
    if (FCurrentFrameInt)
        FCurrentFrameInt->EnableControls(false);
}
