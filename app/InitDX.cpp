#include "app/InitDX.h"

#include "app/MaterialChoosers.h"
#include "editing/PanelButtConvert.h"

#include "core/Localization.h"
#include "core/MessageDialogs.h"
#include "core/VorParamsLibs.h"

namespace {

// The door pages' bands are converted as the panel editor converts them.
class TPanelButtConverter : public IButtConverter
{
public:
    void ConvertButt(TFurnButt &Butt, const IButtMaterial &Src, TFurnPanel *Panel) override
    {
        ::ConvertButt(Butt, Src, Panel);
    }
};

// A library's entry may fail in any way, its own exceptions included.
template <class F>
void StartLibrary(F &&Call, const char *LibraryName)
{
    try {
        Call();
    } catch (...) {
        TDialogs::MsgBox(TranslateText("Ошибка подключения библиотеки ") + QString::fromLatin1(LibraryName));
    }
}

template <class F>
void StopLibrary(F &&Call) noexcept
{
    try {
        Call();
    } catch (...) {
    }
}

} // namespace

IButtConverter &ProgramButtConverter()
{
    static TPanelButtConverter converter;
    return converter;
}

void InitDX()
{
    // The materials base and its choosers are the program's own.
    TMaterialChoosers &choosers = ProgramMaterialChoosers();
    TDoorFrameServices::SetMaterials(&choosers);
    TDoorFrameServices::SetButts(&ProgramButtConverter());
    // Named as users and support know the libraries.
    StartLibrary([] { TCompanionLibraries::Tessick().dxInitializeFurn(); }, "Tessick.dll");
    StartLibrary([] { TCompanionLibraries::Orlane().dxInitializeBase(); }, "Orlane.dll");
}

void DoneDX()
{
    StopLibrary([] { TCompanionLibraries::Tessick().dxFinalizeFurn(); });
    StopLibrary([] { TCompanionLibraries::Orlane().dxFinalizeBase(); });
}
