#include "editing/DoorFrameServices.h"

#include "core/Localization.h"
#include "core/MessageDialogs.h"
#include "platform/SysUtils.h"

#include <exception>

IMaterialChoosers::~IMaterialChoosers() = default;
IButtConverter::~IButtConverter() = default;
IFastenerChooser::~IFastenerChooser() = default;

bool CallChooser(const std::function<void()> &Work, const QString &LibraryError)
{
    QString message;
    try {
        Work();
        return true;
    } catch (const EAbort &) {
        // This handler stands ahead of the one for Exception so that a cancellation ends without a
        // message.
        return false;
    } catch (const Exception &e) {
        message = e.Message();
    } catch (const std::exception &e) {
        // what() gives narrow text, which is read in the system's local encoding.
        message = TranslateFormat("Непредвиденная ошибка: %s", QString::fromLocal8Bit(e.what()));
    } catch (...) {
        message = TranslateText("Непредвиденная ошибка.");
    }
    // A given LibraryError replaces the message built above, so the details of the exception are
    // not shown then.
    if (LibraryError.isEmpty())
        TDialogs::ErrBox(message);
    else
        TDialogs::ErrBoxCheck(LibraryError);
    return false;
}

void ShowFunctionNotAvailable()
{
    TDialogs::MsgBox(TranslateText("Функция пока недоступна."));
}

namespace {

class TMaterialChoosersStandIn : public IMaterialChoosers
{
public:
    QString SelectFurnMaterial() override
    {
        ShowFunctionNotAvailable();
        return QString();
    }
    std::shared_ptr<IFurnMaterial> SelectSheetMaterial(int) override
    {
        ShowFunctionNotAvailable();
        return nullptr;
    }
    std::shared_ptr<IButtMaterial> SelectButtMaterial(const TButtSelectOptions &) override
    {
        ShowFunctionNotAvailable();
        return nullptr;
    }
};

class TButtConverterStandIn : public IButtConverter
{
public:
    // Butt is left as it was.
    void ConvertButt(TFurnButt &, const IButtMaterial &, TFurnPanel *) override { ShowFunctionNotAvailable(); }
};

class TFastenerChooserStandIn : public IFastenerChooser
{
public:
    bool ChooseFastener(QString &ActiveFile, QString &, const TParamFastFilter &, const TFastFilter &,
                        const TParamFastener *&ParamFast) override
    {
        ShowFunctionNotAvailable();
        // Clearing ActiveFile keeps the interface's rule for a false result; the code argument is
        // not touched.
        ActiveFile.clear();
        ParamFast = nullptr;
        return false;
    }
};

// Installed at start-up and by tests, read on the main thread.
IMaterialChoosers *GMaterials = nullptr;
IButtConverter *GButts = nullptr;
IFastenerChooser *GFasteners = nullptr;

} // namespace

IMaterialChoosers &TDoorFrameServices::Materials()
{
    static TMaterialChoosersStandIn standIn;
    return GMaterials ? *GMaterials : standIn;
}

IButtConverter &TDoorFrameServices::Butts()
{
    static TButtConverterStandIn standIn;
    return GButts ? *GButts : standIn;
}

IFastenerChooser &TDoorFrameServices::Fasteners()
{
    static TFastenerChooserStandIn standIn;
    return GFasteners ? *GFasteners : standIn;
}

void TDoorFrameServices::SetMaterials(IMaterialChoosers *Value)
{
    GMaterials = Value;
}

void TDoorFrameServices::SetButts(IButtConverter *Value)
{
    GButts = Value;
}

void TDoorFrameServices::SetFasteners(IFastenerChooser *Value)
{
    GFasteners = Value;
}
