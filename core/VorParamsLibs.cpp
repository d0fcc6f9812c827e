/*
 * Reaches three companion libraries for costing, fittings and materials, and turns values into
 * text and back with the settings' decimals. A call fetches folders and language through LibArgs,
 * takes the installed or default library from TCompanionLibraries, and ends in a TLibraryBinding
 * that looks up the export by name and passes it pointers. The fittings interface is kept between
 * calls under a lock, while an estimate is asked for anew each time. The main window's handle
 * should be set before the first library call, since it is read at that moment. The conversions
 * share RoundToDigits, so text read in and text shown agree on the decimals.
 */
#include "core/VorParamsLibs.h"

#include "core/Localization.h"
#include "core/MaterialDB.h"
#include "core/VorParams.h"
#include "core/VorParamsPaths.h"
#include "core/VorParamsSections.h"
#include "platform/DynLibs.h"
#include "platform/Variants.h"

#include <QCoreApplication>

#include <cmath>
#include <mutex>

IEstimate::~IEstimate() = default;
void IEstimate::AttachHost(IHostMainWindow *) {}
QString IEstimate::CostPart(TStream &) { return {}; }
QString IEstimate::CostContainer(TStream &) { return {}; }
QString IEstimate::CostHandAdded(const QString &) { return {}; }
void IEstimate::LoadObjectList(TStream &) {}
bool IEstimate::IsReady() { return false; }
void IEstimate::Release() {}
IHostMainWindow::~IHostMainWindow() = default;
ITessickDll::~ITessickDll() = default;
ICalvexLibrary::~ICalvexLibrary() = default;
ITessickLibrary::~ITessickLibrary() = default;
IOrlaneLibrary::~IOrlaneLibrary() = default;

namespace {

// A companion library bound function by function on each call.
class TDelayedLibrary
{
public:
    // A given Folder is joined to Name as it stands, so it must end with "/", as ProgramFolder()
    // does.
    TDelayedLibrary(const QString &Folder, const QString &Name)
        : FName(Name), FLib((Folder.isEmpty() ? ProgramFolder() : Folder) + Name)
    {
    }

    // The cast checks nothing: F must match the export's real signature and C linkage exactly, or
    // the call goes wrong without a message.
    template <class F>
    F Bind(const char *Function)
    {
        // Loading is asked for before each lookup, so callers need no set-up step and a missing
        // library shows up as an exception from the call that wanted it.
        if (!FLib.Load())
            throw ECompanionLibError(TranslateFormat("Библиотека %s не найдена", FName));
        if (void *p = FLib.Proc(Function))
            return reinterpret_cast<F>(p);
        throw ECompanionLibError(TranslateFormat("Функция %s не найдена в библиотеке %s", QString::fromLatin1(Function), FName));
    }

private:
    QString FName;
    TDynLibrary FLib;
};

using TStartFn = void (*)(void *Out, const QString *SettingsFolder, const QString *TexturesFolder,
                          const QString *Language, uintptr_t AppWindow);
using TNameFn = void (*)(QString *Name, const QString *SettingsFolder, const QString *Language, uintptr_t AppWindow);
using TProcFn = void (*)();
using TOpenBaseFn = bool (*)(const QString *SettingsFolder, const QString *Language, uintptr_t AppWindow,
                             QString *BasePath);

// One binding serves the three libraries: each call binds its own export, so
// a library answers only the calls it exports.
class TLibraryBinding : public ICalvexLibrary, public ITessickLibrary, public IOrlaneLibrary
{
public:
    TLibraryBinding(const QString &Folder, const QString &Name) : FLib(Folder, Name) {}

    std::shared_ptr<IEstimate> RunEstimate(const QString &SettingsFolder, const QString &TexturesFolder,
                                           const QString &Language, uintptr_t AppWindow) override
    {
        return Start<IEstimate>("RunEstimate", SettingsFolder, TexturesFolder, Language, AppWindow);
    }
    std::shared_ptr<ITessickDll> InitTessickDll(const QString &SettingsFolder, const QString &TexturesFolder,
                                                const QString &Language, uintptr_t AppWindow) override
    {
        return Start<ITessickDll>("InitTessickDll", SettingsFolder, TexturesFolder, Language, AppWindow);
    }
    bool ShowFormOpenBase(const QString &SettingsFolder, const QString &Language, uintptr_t AppWindow,
                          QString &BasePath) override
    {
        // BasePath goes by address, so the library reads the starting path from the caller's own
        // string and writes the choice back into it. Qt objects cross this border as they are, so
        // both sides must be built with a compatible Qt and C++ runtime.
        return FLib.Bind<TOpenBaseFn>("ShowFormOpenBase")(&SettingsFolder, &Language, AppWindow, &BasePath);
    }
    QString GetCutName(const QString &SettingsFolder, const QString &Language, uintptr_t AppWindow) override
    {
        return Name("GetCutName", SettingsFolder, Language, AppWindow);
    }
    QString GetPocketName(const QString &SettingsFolder, const QString &Language, uintptr_t AppWindow) override
    {
        return Name("GetPocketName", SettingsFolder, Language, AppWindow);
    }
    void dxInitializeFurn() override { FLib.Bind<TProcFn>("dxInitializeFurn")(); }
    void dxFinalizeFurn() override { FLib.Bind<TProcFn>("dxFinalizeFurn")(); }
    void dxInitializeBase() override { FLib.Bind<TProcFn>("dxInitializeBase")(); }
    void dxFinalizeBase() override { FLib.Bind<TProcFn>("dxFinalizeBase")(); }

private:
    template <class R>
    std::shared_ptr<R> Start(const char *Function, const QString &SettingsFolder, const QString &TexturesFolder,
                             const QString &Language, uintptr_t AppWindow)
    {
        // Passed on as an untyped pointer, so the export named by Function must fill exactly a
        // shared_ptr<R>; a wrong pairing still compiles. It stays null when the library writes
        // nothing.
        std::shared_ptr<R> result;
        FLib.Bind<TStartFn>(Function)(&result, &SettingsFolder, &TexturesFolder, &Language, AppWindow);
        return result;
    }
    QString Name(const char *Function, const QString &SettingsFolder, const QString &Language, uintptr_t AppWindow)
    {
        QString name;
        FLib.Bind<TNameFn>(Function)(&name, &SettingsFolder, &Language, AppWindow);
        return name;
    }

    // Objects handed out by Start run code from this library, so it has to stay loaded for as long
    // as they are in use.
    TDelayedLibrary FLib;
};

// Filled at start-up, then only read.
ICalvexLibrary *GCalvex = nullptr;
ITessickLibrary *GTessick = nullptr;
IOrlaneLibrary *GOrlane = nullptr;
uintptr_t GAppWindow = 0;

// Each interface type gets its own instantiation and so its own static binding, made at the first
// call without an installed library and kept until exit. If making it throws, the next call tries
// again. The empty folder is passed explicitly because default arguments are lost through a
// function pointer.
template <class I, class Make>
I &Installed(I *Lib, Make make)
{
    if (Lib)
        return *Lib;
    static const std::unique_ptr<I> beside = make(QString());
    return *beside;
}

// The one initialised fittings library, started on first use; the lock keeps
// two first uses from starting it twice.
std::mutex GTessickLock;
std::shared_ptr<ITessickDll> GTessickIntf;

struct TLibArgs
{
    QString Settings, Textures, Language;
};

// Before the settings object exists the libraries still get usable arguments: the default settings
// folder, no textures folder and Russian.
TLibArgs LibArgs()
{
    if (!VtParams)
        return {SettingsFolder(), QString(), QStringLiteral("ru")};
    return {VtParams->Paths()->DocSet(), VtParams->Paths()->TEXTUR.Path(), VtParams->Main()->ActiveLanguage};
}

int DigitsCount()
{
    return VtParams ? VtParams->Main()->DigitsCount : 3;
}

} // namespace

ICalvexLibrary &TCompanionLibraries::Calvex()
{
    return Installed(GCalvex, MakeCalvexBinding);
}

ITessickLibrary &TCompanionLibraries::Tessick()
{
    return Installed(GTessick, MakeTessickBinding);
}

IOrlaneLibrary &TCompanionLibraries::Orlane()
{
    return Installed(GOrlane, MakeOrlaneBinding);
}

void TCompanionLibraries::SetCalvex(ICalvexLibrary *Lib)
{
    GCalvex = Lib;
}

// An interface already kept by GetTessickIntf still comes from the former library;
// ReleaseTessickIntf must run before the new one is asked.
void TCompanionLibraries::SetTessick(ITessickLibrary *Lib)
{
    GTessick = Lib;
}

void TCompanionLibraries::SetOrlane(IOrlaneLibrary *Lib)
{
    GOrlane = Lib;
}

// The fittings library receives the handle only when it is initialised, so a later change does not
// reach an interface already kept.
void TCompanionLibraries::SetAppWindow(uintptr_t Handle)
{
    GAppWindow = Handle;
}

uintptr_t TCompanionLibraries::AppWindow()
{
    return GAppWindow;
}

std::unique_ptr<ICalvexLibrary> MakeCalvexBinding(const QString &Folder)
{
    return std::make_unique<TLibraryBinding>(Folder, QStringLiteral("Calvex"));
}

std::unique_ptr<ITessickLibrary> MakeTessickBinding(const QString &Folder)
{
    return std::make_unique<TLibraryBinding>(Folder, QStringLiteral("Tessick"));
}

std::unique_ptr<IOrlaneLibrary> MakeOrlaneBinding(const QString &Folder)
{
    return std::make_unique<TLibraryBinding>(Folder, QStringLiteral("Orlane"));
}

// ---------------------------------------------------------------------------

std::shared_ptr<IEstimate> RunEstimateLib()
{
    // The exports take pointers to these strings, so the local copy must live until the call
    // returns.
    const TLibArgs a = LibArgs();
    return TCompanionLibraries::Calvex().RunEstimate(a.Settings, a.Textures, a.Language, GAppWindow);
}

std::shared_ptr<ITessickDll> GetTessickIntf()
{
    // The lock is held during the library's initialisation as well, so nothing that runs there may
    // call this function or ReleaseTessickIntf on the same thread: the mutex is not recursive.
    std::lock_guard<std::mutex> lock(GTessickLock);
    if (!GTessickIntf) {
        const TLibArgs a = LibArgs();
        // If this throws or gives null, GTessickIntf stays empty and the next call starts over.
        GTessickIntf = TCompanionLibraries::Tessick().InitTessickDll(a.Settings, a.Textures, a.Language, GAppWindow);
        // Let go while the program and its libraries still stand.
        static const bool released = (qAddPostRoutine(ReleaseTessickIntf), true);
        // The static's initialiser runs once, so starting again after a release does not register
        // the routine twice.
        Q_UNUSED(released);
    }
    return GTessickIntf;
}

void ReleaseTessickIntf()
{
    // Drops just the reference held here; a caller still holding the pointer keeps the object
    // alive.
    std::lock_guard<std::mutex> lock(GTessickLock);
    GTessickIntf.reset();
}

std::shared_ptr<IFurnMaterialBase> GetTessickMaterialIntf()
{
    const auto lib = GetTessickIntf();
    return lib ? lib->GetMaterialIntf() : nullptr;
}

std::shared_ptr<IButtMaterialBase> GetTessickButtIntf()
{
    const auto lib = GetTessickIntf();
    return lib ? lib->GetButtIntf() : nullptr;
}

bool ShowMaterialBaseDialog(QString &BasePath)
{
    const TLibArgs a = LibArgs();
    return TCompanionLibraries::Orlane().ShowFormOpenBase(a.Settings, a.Language, GAppWindow, BasePath);
}

QString GetCutNameLib()
{
    const TLibArgs a = LibArgs();
    return TCompanionLibraries::Orlane().GetCutName(a.Settings, a.Language, GAppWindow);
}

QString GetPocketNameLib()
{
    const TLibArgs a = LibArgs();
    return TCompanionLibraries::Orlane().GetPocketName(a.Settings, a.Language, GAppWindow);
}

// ---------------------------------------------------------------------------

namespace {

// Value to the nearest multiple of 10^-Digits, halves to even. The settings
// allow up to 255 decimals: where the scaled value is a whole number already
// (2^53 and beyond, or not finite) there is nothing to round away, and
// scaling back could only move the last bit.
double RoundToDigits(double Value, int Digits)
{
    // The magnitude is compared so that negative values follow the same limit. With 3 digits
    // 1.23456 scales to 1234.56 and rounds to 1.235; with 255 digits 1.5 scales to 1.5e255 and is
    // returned untouched. An infinite or NaN value also comes back as it is.
    const double scaled = std::fabs(Value) * std::pow(10.0, Digits);
    return std::isfinite(scaled) && scaled < 0x1p53 ? RoundTo(Value, -Digits) : Value;
}

} // namespace

QString FloatToTextDigits(double Value, int Digits)
{
    return FloatToStr(RoundToDigits(Value, Digits), FormatSettings);
}

QString FloatToTextDigits(double Value)
{
    return FloatToTextDigits(Value, DigitsCount());
}

bool TryTextToFloat(const QString &Text, double &Value)
{
    // Works on a copy, leaving the caller's text alone. Thousands marks are not recognised: with a
    // comma as separator "1.234,5" becomes "1,234,5" before conversion.
    QString s = Text;
    for (QChar &c : s)
        if (c == QLatin1Char('.') || c == QLatin1Char(','))
            c = FormatSettings.DecimalSeparator;
    if (!TryStrToFloat(s, Value, FormatSettings))
        return false;
    // Rounds what was typed to the precision that is displayed: with 3 decimals "1.23456" is
    // stored as 1.235.
    Value = RoundToDigits(Value, DigitsCount());
    return true;
}

double TextToFloatDef(const QString &Text, double Default)
{
    double v;
    // v has no initial value and is read only after a successful conversion.
    return TryTextToFloat(Text, v) ? v : Default;
}

QString VariantToText(const Variant &Value)
{
    switch (Value.VarType()) {
    case varNull:
        return QString();
    case varSingle:
    case varDouble:
        // Rounding also hides the noise of single precision: 0.1 held as a single is about
        // 0.1000000015, shown as "0.1" with 3 decimals.
        return FloatToTextDigits(Value.RawDouble());
    case varBoolean:
        return TranslateText(Value.AsBool() ? "Да" : "Нет");
    default:
        return Value.AsString();
    }
}

QString MaterialCaption(const QString &Material)
{
    const bool withArticle = VtParams ? VtParams->Main()->MaterialNameWithArticul : true;
    return withArticle ? MaterialToDisplayName(Material) : ExtractMaterialName(Material);
}

bool HasCommandLineSwitch(const QString &Name, const QStringList &Arguments)
{
    // The length test makes the match exact: for Name "log", "/LOG" matches but "/logs" and "-log"
    // do not.
    for (const QString &arg : Arguments)
        if (arg.size() == Name.size() + 1 && arg.startsWith(QLatin1Char('/')) &&
            QStringView(arg).mid(1).compare(Name, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

bool HasCommandLineSwitch(const QString &Name)
{
    QStringList args = QCoreApplication::arguments();
    // The list is empty when no application object exists, and removeFirst needs at least one
    // element.
    if (!args.isEmpty())
        args.removeFirst();
    return HasCommandLineSwitch(Name, args);
}
