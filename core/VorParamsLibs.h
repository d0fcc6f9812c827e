// The companion libraries the settings reach for materials and costing, and
// the value conversions every input window uses with the settings' number of
// decimals.
//
// The companion libraries lie outside the program: "Orlane" (the materials
// database window and names), "Tessick" (fittings and materials set-up) and
// "Calvex" (costing). Each is an interface; by default it is bound to a shared
// library of that name beside the program, each function looked up on its
// call, and a library or function that is not there fails that call with
// ECompanionLibError telling the user so. Main thread only.
#pragma once

#include "platform/SysUtils.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>

class IButtMaterialBase;
class IFurnMaterialBase;
class TStream;
class Variant;

TV_DECLARE_EXCEPTION(ECompanionLibError, Exception);

// The main window's interface that the host offers the companion libraries.
// The program only hands it on; what the libraries call on it is theirs.
class IHostMainWindow
{
public:
    virtual ~IHostMainWindow();
};

// The estimate the costing library gives back. The costing operations answer
// with a "PSDataExchange" text (the materials, operations and price of what
// was asked); an estimate without them answers with an empty text, which reads
// as nothing known.
class IEstimate
{
public:
    virtual ~IEstimate();
    // Hands the costing the host's main window.
    virtual void AttachHost(IHostMainWindow *Host);
    // A part, or a container (its direct children), described by a request
    // document (a native model document "ObjectList") read from Request.
    virtual QString CostPart(TStream &Request);
    virtual QString CostContainer(TStream &Request);
    // The materials and operations added by hand to a model, from its
    // estimate data.
    virtual QString CostHandAdded(const QString &EstimateData);
    // The drawing run's object list (a native model document "ObjectList").
    virtual void LoadObjectList(TStream &Stream);
    // Whether the costing can answer for the loaded list; false here.
    virtual bool IsReady();
    // Ends the costing; called once when the caller is done with it.
    virtual void Release();
};

// The fittings and materials library once initialised.
class ITessickDll
{
public:
    virtual ~ITessickDll();
    virtual std::shared_ptr<IFurnMaterialBase> GetMaterialIntf() = 0;
    virtual std::shared_ptr<IButtMaterialBase> GetButtIntf() = 0;
};

// The calls into the companion libraries. AppWindow is the program's main
// window (its native handle; 0 without one).
class ICalvexLibrary
{
public:
    virtual ~ICalvexLibrary();
    virtual std::shared_ptr<IEstimate> RunEstimate(const QString &SettingsFolder, const QString &TexturesFolder,
                                                   const QString &Language, uintptr_t AppWindow) = 0;
};

class ITessickLibrary
{
public:
    virtual ~ITessickLibrary();
    virtual std::shared_ptr<ITessickDll> InitTessickDll(const QString &SettingsFolder,
                                                        const QString &TexturesFolder, const QString &Language,
                                                        uintptr_t AppWindow) = 0;
    // The library's own start and stop, once per run (the program's start-up
    // and exit). A stand-in without a library of its own has nothing to do.
    virtual void dxInitializeFurn() {}
    virtual void dxFinalizeFurn() {}
};

class IOrlaneLibrary
{
public:
    virtual ~IOrlaneLibrary();
    // The database chooser starting from BasePath; true when the user chose
    // one, BasePath then being its path.
    virtual bool ShowFormOpenBase(const QString &SettingsFolder, const QString &Language, uintptr_t AppWindow,
                                  QString &BasePath) = 0;
    // The name of a groove (cut) or a pocket the user chose; empty: none.
    virtual QString GetCutName(const QString &SettingsFolder, const QString &Language, uintptr_t AppWindow) = 0;
    virtual QString GetPocketName(const QString &SettingsFolder, const QString &Language,
                                  uintptr_t AppWindow) = 0;
    // The library's own start and stop, as ITessickLibrary's.
    virtual void dxInitializeBase() {}
    virtual void dxFinalizeBase() {}
};

// The bindings in use. The program leaves them as they are (the libraries
// beside the program); tests install fakes. Set at start-up only.
struct TCompanionLibraries
{
    static ICalvexLibrary &Calvex();
    static ITessickLibrary &Tessick();
    static IOrlaneLibrary &Orlane();
    // Null puts back the library beside the program. The caller keeps ownership.
    static void SetCalvex(ICalvexLibrary *Lib);
    static void SetTessick(ITessickLibrary *Lib);
    static void SetOrlane(IOrlaneLibrary *Lib);
    // The program's main window handed to the libraries.
    static void SetAppWindow(uintptr_t Handle);
    static uintptr_t AppWindow();
};

// The bindings to the shared libraries of those names in Folder (an empty
// folder: the program folder). The exports, C linkage:
//   void RunEstimate(std::shared_ptr<IEstimate> *Estimate, const QString *SettingsFolder,
//                    const QString *TexturesFolder, const QString *Language, uintptr_t AppWindow);
//   void InitTessickDll(std::shared_ptr<ITessickDll> *Library, <the same four>);
//   bool ShowFormOpenBase(const QString *SettingsFolder, const QString *Language, uintptr_t AppWindow,
//                         QString *BasePath);
//   void GetCutName(QString *Name, const QString *SettingsFolder, const QString *Language, uintptr_t AppWindow);
//   void GetPocketName(<as GetCutName>);
//   void dxInitializeFurn(), dxFinalizeFurn() (Tessick), dxInitializeBase(), dxFinalizeBase() (Orlane).
std::unique_ptr<ICalvexLibrary> MakeCalvexBinding(const QString &Folder = QString());
std::unique_ptr<ITessickLibrary> MakeTessickBinding(const QString &Folder = QString());
std::unique_ptr<IOrlaneLibrary> MakeOrlaneBinding(const QString &Folder = QString());

// ---------------------------------------------------------------------------
// Calls with the settings' folders and language: the settings folder, the
// textures folder (TEXTUR) and the interface language of "Main".

std::shared_ptr<IEstimate> RunEstimateLib();
// The library's interface, initialised on the first call that succeeds and
// kept; a failed initialisation keeps nothing, the next call tries again.
std::shared_ptr<ITessickDll> GetTessickIntf();
// Drops the kept interface (at shut-down).
void ReleaseTessickIntf();
std::shared_ptr<IFurnMaterialBase> GetTessickMaterialIntf();
std::shared_ptr<IButtMaterialBase> GetTessickButtIntf();
bool ShowMaterialBaseDialog(QString &BasePath);
QString GetCutNameLib();
QString GetPocketNameLib();

// ---------------------------------------------------------------------------
// Value conversions with the settings' DigitsCount ("Main"; 3 without
// settings) and the program's decimal separator.

// Value rounded to Digits decimals (halves to even) in the general form:
// 2.00049 -> "2", 1.23456 -> "1.235". Any Digits the settings take (0 to
// 255) gives a text.
QString FloatToTextDigits(double Value, int Digits);
QString FloatToTextDigits(double Value);
// Every "." and "," is taken as the decimal separator; on success Value is
// rounded to DigitsCount decimals.
bool TryTextToFloat(const QString &Text, double &Value);
double TextToFloatDef(const QString &Text, double Default);
// Empty for null; integers in decimal; floats by FloatToTextDigits; "Да" and
// "Нет" (translated) for Booleans; anything else as the variant's text.
QString VariantToText(const Variant &Value);
// A combined material name shown with its article or without, as the settings
// say (MaterialNameWithArticul).
QString MaterialCaption(const QString &Material);
// True when an argument is "/" followed by Name, case ignored. The first form
// looks at the program's arguments after its name.
bool HasCommandLineSwitch(const QString &Name);
bool HasCommandLineSwitch(const QString &Name, const QStringList &Arguments);
