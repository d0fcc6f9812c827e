// What the door frames ask of parts of the suite they do not hold: the
// choosers of the fittings and materials library (an item, a sheet material,
// an edge band), the contour editor's conversion of a band material into a
// panel's band, and the fastener chooser of the model tools.
//
// Each is a small interface installed at start-up. Until the part that
// provides it is installed, a stand-in tells the user (in the user's language)
// that the function is not available yet and chooses nothing, so the frames
// work on without it. Main thread only.
#pragma once

#include "core/MaterialDB.h"
#include "furniture/FurnTypes.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>

class TFurnButt;
class TFurnPanel;
class TParamFastener;

// The fittings and materials library's choosers. Each returns nothing when
// the user cancels; errors of the library are raised.
class IMaterialChoosers
{
public:
    virtual ~IMaterialChoosers();
    // An item of the library as a combined material text (name, CR, article).
    virtual QString SelectFurnMaterial() = 0;
    // A sheet material; Flag is 1 from the door pages, 0 from a panel's picker.
    virtual std::shared_ptr<IFurnMaterial> SelectSheetMaterial(int Flag) = 0;
    // An edge band.
    virtual std::shared_ptr<IButtMaterial> SelectButtMaterial(const TButtSelectOptions &Options) = 0;
};

// The contour editor's band conversion.
class IButtConverter
{
public:
    virtual ~IButtConverter();
    // Copies the band material Src (name, thickness and its other band
    // properties) into Butt; Panel may be null.
    virtual void ConvertButt(TFurnButt &Butt, const IButtMaterial &Src, TFurnPanel *Panel) = 0;
};

// The fastener chooser of the model tools.
class IFastenerChooser
{
public:
    virtual ~IFastenerChooser();
    // Modal choice from the fastener library starting at ActiveFile. True with
    // the chosen file, its code and the parametric fastener (owned by the
    // library's cache; the caller copies it); false clears ActiveFile.
    virtual bool ChooseFastener(QString &ActiveFile, QString &Code, const TParamFastFilter &ParamFilter,
                                const TFastFilter &Filter, const TParamFastener *&ParamFast) = 0;
};

// The installed services; null puts the stand-in back. The caller keeps
// ownership of what it installs.
struct TDoorFrameServices
{
    static IMaterialChoosers &Materials();
    static IButtConverter &Butts();
    static IFastenerChooser &Fasteners();
    static void SetMaterials(IMaterialChoosers *Value);
    static void SetButts(IButtConverter *Value);
    static void SetFasteners(IFastenerChooser *Value);
};

// Runs Work, a call into one of the services above, on behalf of a page.
// Whatever it raises is shown and taken as a cancelled choice (false), so that
// a failing library never takes the program down with it:
//   LibraryError empty: the program's errors with their own message, standard
//     ones with "Непредвиденная ошибка: %s" (their text), anything else with
//     "Непредвиденная ошибка.", all in an error box;
//   LibraryError given: that text for every error, in an error box the user
//     may switch off.
// A cancellation (EAbort) is silent.
bool CallChooser(const std::function<void()> &Work, const QString &LibraryError = QString());

// The stand-ins' message: "Функция пока недоступна." (translated).
void ShowFunctionNotAvailable();
