/*
 * Passes a document window's requests on to its host form, doing nothing or answering null when
 * there is no form. Key events go to the OnHostKey callback instead, which may be left empty and
 * can change the key.
 */
#include "render/window/CustomChild.h"

TCustomChild::TCustomChild(IMainForm *AForm, QWidget *Parent) : QWidget(Parent), FMainForm(AForm) {}

TCustomChild::~TCustomChild() = default;

IDynParameters *TCustomChild::Params() const
{
    return FMainForm ? FMainForm->GetParams() : nullptr;
}

TActionDataStorage *TCustomChild::DataStorage() const
{
    return FMainForm ? FMainForm->GetActionDataStorage() : nullptr;
}

void TCustomChild::AfterConstruction()
{
    UpdateSettings();
    UpdatePopupItems();
}

void TCustomChild::KeyDown(uint16_t &Key, uint8_t Shift)
{
    if (OnHostKey)
        OnHostKey(Key, Shift, true);
}

void TCustomChild::KeyUp(uint16_t &Key, uint8_t Shift)
{
    if (OnHostKey)
        OnHostKey(Key, Shift, false);
}

void TCustomChild::Progress(int Percent)
{
    if (FMainForm)
        FMainForm->SetProgress(Percent);
}
