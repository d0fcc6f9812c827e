// The drawing run: one model turned into its title page, assembly sheets,
// one sheet per drawn part and a copy of the model, written into a drawings
// library or opened as drafting windows. One maker per process; the host
// reaches its published methods by name.
#pragma once

#include "drawings/DrawingSpecif.h"
#include "drawings/DrawingsClasses.h"
#include "drawings/DrawingsKernel.h"
#include "drawings/DrawingsSpecifTables.h"

#include <QByteArray>
#include <QMetaType>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <vector>
#include <memory>

class IEstimate;
class IHostMainWindow;
class ILibrary;
class TFurnArticle;
class TModel3D;
class TObject3D;
class THoleDrilling;
class TProjectFile;
class TStream;
class TUndo3D;

// A project list handed to "TDrawingMaker.MakeDeliveryList" in a QVariant.
Q_DECLARE_OPAQUE_POINTER(TProjectFile *)
Q_DECLARE_METATYPE(TProjectFile *)

namespace drawings {

class IDrawingProgress;
class TCustomDrawing;
class TDrawingMaker;

// The 3D document a run draws: a model window or a windowless control.
class IDrawingSource
{
public:
    virtual ~IDrawingSource();
    virtual TModel3D *Model() = 0;
    virtual TFurnArticle *Article() = 0;
    // The window's identifier kept by its sheets; 0 for a control.
    virtual int UID() const = 0;
    virtual bool IsWindow() const = 0;
    // Writes the model to FileName (a library path may join the library file
    // and the inner name with two backslashes); false when it failed.
    virtual bool SaveModel(const QString &FileName) = 0;
    virtual void Show() {}
    // The model's file, when it has one (empty otherwise).
    virtual QString ModelFileName() const { return {}; }
    // Records an undo step of that name on the article (a window only).
    virtual void UndoStep(const QString &) {}
    // The window's undo history (null for a control).
    virtual TUndo3D *Undo3D() { return nullptr; }
    // The window's estimate data text, rewritten in place (null: none).
    virtual QByteArray *EstimateData() { return nullptr; }
};

// What a costing link offers a drawing run beside the costing itself.
class IEstimateOperations
{
public:
    virtual ~IEstimateOperations();
    // The operations-table sheet of the part at that position, or null.
    virtual ISpecificSheetPtr OperationsSheet(const QString &ArtPos) = 0;
};

// What a run needs of the host's main window and its questions. The program
// installs it at start-up; until then a stand-in answers: the first button,
// yes, the proposed library name, the check passed, the settings confirmed.
class IDrawingMakerHost
{
public:
    virtual ~IDrawingMakerHost();
    virtual void BeforeGeneration() {}
    virtual void AfterGeneration() {}
    virtual void AfterGenerationRefresh() {}
    virtual void OpenDocument(const QString &FileName, bool Activate);
    virtual void EnableMainWindow(bool Enable);
    virtual IHostMainWindow *HostMainWindow() { return nullptr; }
    // The confirmation with three buttons: 500 + the button's index, any
    // other value when the box was closed otherwise.
    virtual int AskButtons(const QString &Text, const QStringList &Buttons);
    virtual bool AskYesNo(const QString &Text);
    // The notice with a "don't show again" check.
    virtual void ShowNotice(const QString &Text);
    // The library file chosen in the save dialog (empty: cancelled).
    virtual QString ChooseLibrary(const QString &Proposed);
    // The position check and hole arrangement window: false when cancelled.
    virtual bool CheckPositions(THoleDrilling &HoleDrilling, TModel3D &Model);
    // The settings window, modal: false when cancelled. The stand-in does
    // what OK does.
    virtual bool ShowSettings(TDrawingMaker &Maker);
    // The costing link (null: none).
    virtual std::shared_ptr<IEstimate> ConnectEstimate() { return nullptr; }
    // A message to the user; the stand-in shows it in a message box.
    virtual void ShowMessage(const QString &Text);
    // A file the run cannot read or write, told as an error; the stand-in
    // shows it in an error box.
    virtual void ShowError(const QString &Text);
    // The 3D document of a model file without a window: null, with the
    // reason in Error, when the file can not be opened or read. The stand-in
    // reads it with the kernel's reader (TModelFileSource).
    virtual std::unique_ptr<IDrawingSource> OpenModelFile(const QString &FileName, QString &Error);
};

IDrawingMakerHost &DrawingMakerHost();
// Null puts the stand-in back; the caller keeps ownership.
void SetDrawingMakerHost(IDrawingMakerHost *Value) noexcept;

class TDrawingMaker
{
public:
    TDrawingMaker();
    ~TDrawingMaker();
    TDrawingMaker(const TDrawingMaker &) = delete;
    TDrawingMaker &operator=(const TDrawingMaker &) = delete;

    IDrawingSource *Source() const noexcept { return FSource; }
    // Takes the source's article and model.
    void SetSource(IDrawingSource *Value);
    TModel3D *Model() const noexcept { return FModel; }
    TFurnArticle *FurnInfo() const noexcept { return FArticle; }
    THoleDrilling &HoleDrilling() noexcept { return *FHoleDrilling; }
    TMaterialList &Materials() noexcept { return FMaterials; }
    TFastenerList &Fasteners() noexcept { return FFasteners; }
    TButtList &ButtsDrawing() noexcept { return FButtsDrawing; }
    TButtList &ButtsSpecif() noexcept { return FButtsSpecif; }
    TDrawingObjects &DrawingObjects() noexcept { return FDrawingObjects; }
    TDrawingObjects &AsmObjects() noexcept { return FAsmObjects; }
    bool InProgress() const noexcept { return FInProgress; }

    void MakeDrawings(bool IsBeforeMake);
    void BeforeMake();
    bool SetupArtPosAndDrill();
    // The sheet made for Obj, or null when the object gets none.
    static std::unique_ptr<TCustomDrawing> GetDrawingObjClass(TObject3D *Obj, TDrawingObj *DrawingObj);
    void SetActiveParams();
    void AddAsmObjects();
    void LoadParams();
    void SaveParams();
    void DoProgress(bool &Cancel, const QString &Text, double Percent);
    void CreateProgress();

    bool AskDraftBlocksMode();
    void AskHiddenObjects();
    // The run's library opened or made; false when its file can not be read
    // (told to the user, the file left as it is) or the user cancelled its
    // choice: the run then ends.
    bool OpenDrawingsLibrary();
    void FillObjectsHoles();
    bool CheckReplaceWindows();
    // A run into a library: everything is made, no window is closed.
    void KeepOpenWindows();
    // The run makes at least one sheet, table or file.
    bool HasSomethingToMake();
    void ConnectEstimate();
    // The object list document "ObjectList" of the drawn bodies.
    void WriteObjectList(TStream &Stream);
    bool SaveModelToLibrary();
    void MakeTitlePage();
    void MakeAssemblyDrawings();
    void MakePanelDrawings();
    void RemoveUncheckedAsmObjects();
    void RemoveNotDrawnObjects();
    // The specification pass of a run: the GOST pass, then the tables of the
    // chosen formats.
    void MakeSpecifications();
    // The XML description and the extended spreadsheet of the model.
    void MakeExports();
    void MakeSpecifications(TDrawingObjects &Objects, TSpecifTables &Display, TSpecifTables &DBase);
    void MakeBlockSpecifications(TSpecifTables &Display, TSpecifTables &DBase);
    // Writes every sheet and file of the tables; a Cancel stops it between
    // two of them.
    void SaveSpecifications(TSpecifTables &Display, TSpecifTables &DBase);
    void MakeGOSTSheets(const QString &FileName);
    // False when cancelled: nothing is then written.
    bool MakeSpecificationXML();
    bool MakeExtendedXLS();
    // The delivery list "Комплектовочная ведомость" of a project: every model
    // file of ProjectFile (nested projects expanded, counts multiplied) gets
    // its tables from a maker of its own, the tables are stamped with the
    // product's data and written out. ProjectOrder is the order shown in the
    // product headers; isDrawMaterial keeps repeated material names;
    // isFormStructureProject puts the project's structure and information
    // tables in front. Returns at once while a run is in progress.
    void MakeDeliveryList(const QString &ProjectName, const QString &ProjectOrder, TProjectFile *ProjectFile,
                          bool isDrawMaterial, bool isFormStructureProject);
    // One product's pass: appends copies of the product's display tables.
    void MakeDeliveryTables(TSpecifTables &Tables);
    // Every node of the block tree, the root first.
    TBlockModelList &ModelList() noexcept { return FModelList; }
    // The line of the run's end message on Sheet, named Name, that its
    // format did not hold as chosen (empty: nothing to tell): the format it
    // moved onto and why, or what was made smaller and the format that
    // would hold it.
    static QString FormatShortageText(const QString &Name, const TCustomDrawing &Sheet);

private:
    bool MaterialDrawing(const TDrawingObj &Obj) const;
    // Saves the sheet into the library or opens it as a window.
    void PutSheet(TCustomDrawing &Sheet, const QString &Name);
    // A step of the run done: the run's window counts it, shows Text and
    // gives the user's Cancel into FCancel.
    void StepDone(const QString &Text);
    // Reports Percent of the current step and reads the user's Cancel into
    // FCancel; true once cancelled.
    bool CancelRead(double Percent);
    // The exchange files a run writes after its part sheets, by name.
    QStringList PlannedExports() const;
    // The sheets and files the tables make, each a step of its own, in the
    // order they are written.
    std::vector<std::function<void()>> SpecificationOutputs(TSpecifTables &Display, TSpecifTables &DBase);
    void Run(bool IsBeforeMake);

    IDrawingSource *FSource = nullptr;
    TModel3D *FModel = nullptr;
    TFurnArticle *FArticle = nullptr;
    std::unique_ptr<THoleDrilling> FHoleDrilling;
    TMaterialList FMaterials;
    TFastenerList FFasteners;
    TButtList FButtsDrawing;
    TButtList FButtsSpecif;
    TDrawingObjects FDrawingObjects;
    TDrawingObjects FAsmObjects;
    std::shared_ptr<IEstimate> FEstimate;
    bool FCancel = false;
    // The drawing run reads the user's Cancel inside its steps; a delivery
    // list makes its tables whole.
    bool FReadCancel = false;
    // What a run made and meant to make, for the report of a cancelled run.
    struct TRunTally
    {
        bool TitlePage = false;
        int Assemblies = 0, AssembliesPlanned = 0;
        int Parts = 0, PartsPlanned = 0;
        bool Specifications = false, SpecificationsPlanned = false;
        // The specification step's sheets and files, once it counted them.
        int Specifs = 0, SpecifsPlanned = 0;
        // The exchange files written after the part sheets.
        QStringList Exports, ExportsPlanned;
    } FTally;
    // The sheets of parts a run makes: drawn objects with a sheet kind.
    int PartSheetCount() const;
    // "Создание чертежей прервано." with what was made and what was not.
    QString CancelReport() const;
    std::shared_ptr<ILibrary> FDrawingsLibrary;
    bool FNewLibrary = false;
    bool FLibIsChanged = false;
    std::unique_ptr<IDrawingProgress> FCreatingProgress;
    bool FReplaceTitlePage = true;
    bool FInProgress = false;
    TBlockModelList FModelList;
    // The sheet names this run put into the library (folded case).
    QSet<QString> FLibrarySheetNames;
    // The sheets of this run that their format holds only below the
    // readable scale, one line each; told once at the end.
    QStringList FFormatShortages;
    // The sheets made on a larger format than the chosen one, with it.
    QStringList FFormatMoves;
    // Sheets no format holds readably with their numbers apart, on the largest.
    QStringList FFormatLargest;
    // The drawing object of the specification sheets.
    TDrawingObj FSpecifDrawingObj{nullptr};
};

// The process's maker, made on first use.
TDrawingMaker &DrawingMaker();
void FreeDrawingMaker();

// Calls a published method by name with its arguments; false for an unknown
// name or arguments that do not fit.
//   "TDrawingMaker.MakeDrawings": IsBeforeMake (bool, default true).
//   "TDrawingMaker.MakeDeliveryList": ProjectName (string), ProjectOrder
//   (string), ProjectFile (a TProjectFile * or the file name of a project
//   list, read with the settings' folders), isDrawMaterial (bool),
//   isFormStructureProject (bool).
bool CallDrawingMakerMethod(const QString &Name, const QVariantList &Args = {});

} // namespace drawings
