#include "drawings/DrawingsMaker.h"

#include "core/DraftModule.h"
#include "core/CreateProject.h"
#include "core/LibManager.h"
#include "core/LocaleTexts.h"
#include "core/VorParams.h"
#include "core/Localization.h"
#include "core/VorParamsLibs.h"
#include "drawings/DrawingsAssembly.h"
#include "drawings/DrawingsAssemblyOnBlock.h"
#include "drawings/DrawingsClasses.h"
#include "drawings/DrawingsLinks.h"
#include "drawings/DrawingsObjects3D.h"
#include "drawings/DrawingsPanel.h"
#include "drawings/DrawingsParams.h"
#include "drawings/DrawingsProgress.h"
#include "drawings/DrawingsReplaceWindows.h"
#include "drawings/DrawingsShtamp.h"
#include "drawings/DrawingsTitlePage.h"
#include "furniture/FastenersDrilling.h"
#include "furniture/FurnArticles.h"
#include "furniture/FurnBlocks.h"
#include "furniture/FurnPanel.h"
#include "furniture/Fasteners.h"
#include "kernel3d/BodyOnTrajectory.h"
#include "kernel3d/CSG_Operations.h"
#include "kernel3d/ContourExtrusion.h"
#include "kernel3d/Layers3D.h"
#include "kernel3d/Model3D.h"
#include "kernel3d/ObjectList3D.h"
#include "kernel3d/Pyramid3D.h"
#include "kernel3d/Streaming3D.h"
#include "kernel3d/Meshes3D.h"
#include "core/XBSFormat.h"
#include "platform/Classes.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QVariantList>

#include <algorithm>
#include <cmath>

namespace drawings {

namespace {

// Runs its step when the scope ends, also by an exception.
class TFinally
{
public:
    explicit TFinally(std::function<void()> F) : FStep(std::move(F)) {}
    // Guards of one scope run in reverse order of their declaration, which Run relies on. The step
    // must not throw, since a destructor is noexcept by default and the program would end.
    ~TFinally()
    {
        if (FStep)
            FStep();
    }
    // A copy would run the step a second time.
    TFinally(const TFinally &) = delete;
    TFinally &operator=(const TFinally &) = delete;

private:
    std::function<void()> FStep;
};

IDrawingMakerHost *GHost = nullptr;
IDrawingMakerHost &StandInHost()
{
    static IDrawingMakerHost h;
    return h;
}

std::unique_ptr<TDrawingMaker> GMaker;

TCreateDrawingsParamsSet &ActiveSet()
{
    return *CreateDrawingsParams().ActiveSet();
}

// Calls F on every object of List, walking into every object list.
template <class F>
void WalkAll(const T3DObjectList &List, F &&Fn)
{
    // The object is given to Fn before the walk enters it, so Fn sees a container first and then
    // its contents, at every depth.
    for (int i = 0; i < List.Count(); ++i) {
        TObject3D *o = List[i];
        Fn(o);
        if (auto *l = dynamic_cast<T3DObjectList *>(o))
            WalkAll(*l, Fn);
    }
}

// A block's name without the code kept after it past a line break.
QString BlockTitle(const QString &Name)
{
    // For "Door\r\n12" the first section is "Door"; a name without a line break comes back whole,
    // only trimmed.
    return Name.section(QRegularExpression(QStringLiteral("[\r\n]")), 0, 0).trimmed();
}

QString ArticleName(const TFurnArticle *A)
{
    return A ? A->Name() : QString();
}

// No object to draw: the model's size box alone does not count, nor do
// blocks and layers, which draw only what they hold (a model of one empty
// block made assembly sheets of nothing but its zero sizes).
bool ModelIsEmpty(const T3DObjectList &Model)
{
    bool empty = true;
    WalkAll(Model, [&empty](TObject3D *O) {
        if (!dynamic_cast<TModelLimits *>(O) && !dynamic_cast<TAnimBlock3D *>(O) && !dynamic_cast<TLayer3D *>(O))
            empty = false;
    });
    return empty;
}

} // namespace

IDrawingSource::~IDrawingSource() = default;
IEstimateOperations::~IEstimateOperations() = default;
IDrawingMakerHost::~IDrawingMakerHost() = default;
void IDrawingMakerHost::OpenDocument(const QString &, bool) {}
void IDrawingMakerHost::EnableMainWindow(bool) {}
// 500 stands for the first button in the list, 501 for the second and so on, as AskDraftBlocksMode
// reads it. Without a host, draft blocks are therefore read as blocks.
int IDrawingMakerHost::AskButtons(const QString &, const QStringList &)
{
    return 500;
}
bool IDrawingMakerHost::AskYesNo(const QString &)
{
    return true;
}
void IDrawingMakerHost::ShowNotice(const QString &) {}
// Taking the proposal as it is gives the library the formatted name without a question; an empty
// answer would count as a cancelled choice in OpenDrawingsLibrary.
QString IDrawingMakerHost::ChooseLibrary(const QString &Proposed)
{
    return Proposed;
}
bool IDrawingMakerHost::CheckPositions(THoleDrilling &HoleDrilling, TModel3D &)
{
    // Without the window the holes are arranged as it would leave them.
    HoleDrilling.DrillHoles();
    return true;
}
bool IDrawingMakerHost::ShowSettings(TDrawingMaker &Maker)
{
    // What OK does without controls.
    CreateDrawingsParams().MakeForSelected = Maker.Model() && Maker.Model()->HasSelection();
    // Run fills the assembly list itself only when the settings are not shown, so whoever answers
    // ShowSettings has to fill it.
    Maker.AddAsmObjects();
    return true;
}

// Run holds this reference from its preparations to its last message, so an installed host must
// stay alive, and should not be exchanged, while a run is under way.
IDrawingMakerHost &DrawingMakerHost()
{
    return GHost ? *GHost : StandInHost();
}

void SetDrawingMakerHost(IDrawingMakerHost *Value) noexcept
{
    GHost = Value;
}

// Made on the first call and kept until FreeDrawingMaker; a call after that makes a new one with
// empty lists, and references taken earlier are no longer valid.
TDrawingMaker &DrawingMaker()
{
    if (!GMaker)
        GMaker = std::make_unique<TDrawingMaker>();
    return *GMaker;
}

void FreeDrawingMaker()
{
    GMaker.reset();
}

// Calls a maker method by its text name. False means that nothing was called: the name is unknown,
// arguments are missing or the project could not be had. True says only that the method ran, not
// that the user let it finish.
bool CallDrawingMakerMethod(const QString &Name, const QVariantList &Args)
{
    if (Name == QLatin1String("TDrawingMaker.MakeDrawings")) {
        // Without an argument the lists are filled anew, as if true had been passed.
        DrawingMaker().MakeDrawings(Args.isEmpty() ? true : Args[0].toBool());
        return true;
    }
    if (Name == QLatin1String("TDrawingMaker.MakeDeliveryList")) {
        // All five arguments are needed; the third may be a project already in memory or the name
        // of a project file.
        if (Args.size() < 5)
            return false;
        TProjectFile *project = nullptr;
        std::unique_ptr<TProjectFile> read;
        if (Args[2].canConvert<TProjectFile *>())
            project = Args[2].value<TProjectFile *>();
        else if (Args[2].typeId() == QMetaType::QString) {
            // A project read from a file belongs to this call: it lives in read until the list is
            // made and goes on return, while a passed pointer stays with the caller.
            read = std::make_unique<TProjectFile>(VtParams ? VtParams->PathInterface() : nullptr);
            if (!read->LoadFromFile(Args[2].toString()))
                return false;
            project = read.get();
        }
        // Reached with null when the argument is neither kind, or is a null pointer.
        if (!project)
            return false;
        DrawingMaker().MakeDeliveryList(Args[0].toString(), Args[1].toString(), project, Args[3].toBool(),
                                        Args[4].toBool());
        return true;
    }
    return false;
}

// ---------------------------------------------------------------------------

TDrawingMaker::TDrawingMaker() : FHoleDrilling(std::make_unique<THoleDrilling>()) {}

TDrawingMaker::~TDrawingMaker() = default;

// Article and model are fetched here once and not asked for again, so a source that gets another
// model has to be set again before the next run.
void TDrawingMaker::SetSource(IDrawingSource *Value)
{
    FSource = Value;
    if (Value) {
        FArticle = Value->Article();
        FModel = Value->Model();
    }
}

namespace {

// The sheet class an object gets; None marks objects that have no sheet of their own.
enum class TSheetKind { None, Assembly, AssemblyOnBlock, Panel, Sphere, Custom };

// The tests run from top to bottom and the first match wins, so an object fitting two of them
// takes the earlier kind. Planning and making both use this function, which keeps the number of
// planned part sheets equal to what the part step can draw.
TSheetKind SheetKindOf(TObject3D *Obj)
{
    if (dynamic_cast<TModel3D *>(Obj))
        return TSheetKind::Assembly;
    if (dynamic_cast<TAnimBlock3D *>(Obj))
        return TSheetKind::AssemblyOnBlock;
    if (dynamic_cast<TFurnPanel *>(Obj))
        return TSheetKind::Panel;
    if (dynamic_cast<TSphere3D *>(Obj))
        return TSheetKind::Sphere;
    if (dynamic_cast<TExtrusionBody *>(Obj) || dynamic_cast<T2DRotationBody *>(Obj) ||
        dynamic_cast<T2DTrajectoryBody *>(Obj) || dynamic_cast<TPyramid3D *>(Obj) ||
        dynamic_cast<TCSGOperation *>(Obj))
        return TSheetKind::Custom;
    return TSheetKind::None;
}

} // namespace

// Returns null for an object without a sheet kind; MakePanelDrawings skips such an entry and does
// not count it.
std::unique_ptr<TCustomDrawing> TDrawingMaker::GetDrawingObjClass(TObject3D *Obj, TDrawingObj *DrawingObj)
{
    switch (SheetKindOf(Obj)) {
    case TSheetKind::Assembly: return std::make_unique<TDrawingAssembly>(DrawingObj);
    case TSheetKind::AssemblyOnBlock: return std::make_unique<TDrawingAssemblyOnBlock>(DrawingObj);
    case TSheetKind::Panel: return std::make_unique<TDrawingPanel>(DrawingObj);
    case TSheetKind::Sphere: return std::make_unique<TDrawingSphere>(DrawingObj);
    case TSheetKind::Custom: return std::make_unique<TDrawingCustomObj>(DrawingObj);
    case TSheetKind::None: break;
    }
    return nullptr;
}

// The lists get the addresses of filters inside the active parameter set, not copies. They have to
// be set again when another set becomes active, or the lists would go on filtering by the former
// one.
void TDrawingMaker::SetActiveParams()
{
    TCreateDrawingsParamsSet &set = ActiveSet();
    FFasteners.FastFilter = &set.Drawing->AdvParams->FastFilter;
    FButtsDrawing.ButtFilter = &set.Drawing->AdvParams->ButtFilter;
    FButtsSpecif.ButtFilter = &set.Specif->ButtFilter;
}

// Fills the material, fastener and butt lists from the model. The filters are set before anything
// is added, and the lists are emptied first so that a second run does not add the same objects
// again. Without a model they stay empty.
void TDrawingMaker::BeforeMake()
{
    SetActiveParams();
    CreateDrawingsParams().MakeForSelected = FModel && FModel->HasSelection();
    FMaterials.Clear();
    FFasteners.Clear();
    FButtsDrawing.Clear();
    FButtsSpecif.Clear();
    if (!FModel)
        return;
    FMaterials.AddMaterials(*FModel, DraftBlocksAsBlocks());
    FFasteners.AddFasteners(*FModel);
    FButtsDrawing.AddButts(*FModel);
    FButtsSpecif.AddButts(*FModel);
}

// Gives the drilling its bodies and fasteners and lets the host check the positions. False, from a
// missing model or from the host, ends the run. It has to come after AskDraftBlocksMode, whose
// answer decides which blocks are opened here, and before FillObjectsHoles, which reads the
// drilled holes back.
bool TDrawingMaker::SetupArtPosAndDrill()
{
    FHoleDrilling->Clear();
    if (!FModel)
        return false;
    // Walks by its own rule instead of WalkAll: a body or a clone is added whole and not entered,
    // and only layers, furniture blocks and, in the blocks mode, draft blocks are opened. Other
    // containers are passed over.
    std::function<void(const T3DObjectList &)> addBodies = [&](const T3DObjectList &L) {
        for (int i = 0; i < L.Count(); ++i) {
            TObject3D *o = L[i];
            // Fasteners are kept out because the walk below adds them in their own role; otherwise
            // one could count as a body to be drilled as well.
            if (dynamic_cast<TSolidBody *>(o) && !dynamic_cast<TFastener *>(o))
                FHoleDrilling->AddBody(o);
            else if (dynamic_cast<T3DObjectClone *>(o))
                FHoleDrilling->AddBody(o);
            else if (dynamic_cast<TLayer3D *>(o) || dynamic_cast<TFurnBlock *>(o) ||
                     (DraftBlocksAsBlocks() && dynamic_cast<TDraftBlock *>(o)))
                addBodies(static_cast<T3DObjectList &>(*o));
        }
    };
    addBodies(*FModel);
    // Fasteners are looked for in every list at every depth, also inside containers that were not
    // opened for bodies above.
    WalkAll(*FModel, [&](TObject3D *o) {
        if (auto *f = dynamic_cast<TFastener *>(o))
            FHoleDrilling->AddFastener(f);
    });
    return DrawingMakerHost().CheckPositions(*FHoleDrilling, *FModel);
}

// Rebuilds the list of assembly sheets: the whole model first, if its sheet is switched on, then
// doors, boxes and other blocks. With that sheet on, two doors and one box give four entries, and
// MakeAssemblyDrawings makes them in this order.
void TDrawingMaker::AddAsmObjects()
{
    FAsmObjects.Clear();
    if (!FModel)
        return;
    TCreateDrawingsParamsSet &set = ActiveSet();
    if (set.Assembly && set.Assembly->AssemblyCreate) {
        TDrawingObj *e = FAsmObjects.AddOwnObject(FModel);
        e->DrawingObjType = dotAssembly;
    }
    TList3D doors, boxes, blocks;
    TDrawingAssemblyOnBlock::GetBlockList(FModel, &doors, &boxes, &blocks);
    const std::pair<TList3D *, TDrawingObjType> kinds[] = {
        {&doors, dotAssemblyOnDoor}, {&boxes, dotAssemblyOnBox}, {&blocks, dotAssemblyOnBlock}};
    for (const auto &[list, type] : kinds)
        for (int i = 0; i < list->Count(); ++i) {
            TDrawingObj *e = FAsmObjects.AddOwnObject(list->Items(i));
            e->DrawingObjType = type;
        }
}

// Reads the material marks kept with the article. If either node is missing the list stays as it
// is, and nothing is created just by reading.
void TDrawingMaker::LoadParams()
{
    if (!FArticle || !FArticle->ExtraInfo())
        return;
    if (const TXBSNode *d = FArticle->ExtraInfo()->FindNode("Drawings"))
        if (const TXBSNode *m = d->FindNode("Materials"))
            FMaterials.MaterialList().LoadFrom(m);
}

void TDrawingMaker::SaveParams()
{
    if (!FArticle || !FArticle->ExtraInfo())
        return;
    // The undo step comes before the node is touched, so that it is taken while the former marks
    // are still there.
    if (FSource && FSource->IsWindow())
        FSource->UndoStep(TranslateText("Редактирование параметров"));
    TXBSNode *m = FArticle->ExtraInfo()->FindOrCreate("Drawings")->FindOrCreate("Materials");
    // Emptied before writing, so that materials that have left the list do not linger from the
    // last save.
    m->Clear();
    FMaterials.MaterialList().SaveTo(m);
}

// Passes a step's progress to the run's window; with no window open it does nothing and leaves
// Cancel as it was.
void TDrawingMaker::DoProgress(bool &Cancel, const QString &Text, double Percent)
{
    if (!FCreatingProgress)
        return;
    // A null text with 100 or more means the end of a step and moves to the next one. The same 100
    // with a text is only shown as a percentage.
    if (Text.isNull() && Percent >= 100)
        FCreatingProgress->NextProgress();
    else
        FCreatingProgress->DoProgress(Percent, Cancel, Text);
}

void TDrawingMaker::CreateProgress()
{
    FCreatingProgress = OpenDrawingProgress({}, TranslateText("Сохранение чертежей в библиотеку"), 1);
}

// Ends the current step and opens the next with Text at 0 percent.
void TDrawingMaker::StepDone(const QString &Text)
{
    if (!FCreatingProgress)
        return;
    FCreatingProgress->NextProgress();
    FCreatingProgress->DoProgress(0, FCancel, Text);
    // Cancel is only ever added here, not taken back: once set it holds until the next run clears
    // it, so each later step sees it.
    FCancel = FCancel || FCreatingProgress->Cancel();
}

// Asks how draft blocks are to be read, but only if the model holds one at some depth. False means
// that the user cancelled. Needs a model, which Run has checked.
bool TDrawingMaker::AskDraftBlocksMode()
{
    // A refusal given in an earlier run does not carry over: hidden objects count again until
    // AskHiddenObjects has asked.
    ActiveSet().AddHiddenObjects = true;
    bool has = false;
    WalkAll(*FModel, [&](TObject3D *o) { has = has || dynamic_cast<TDraftBlock *>(o); });
    if (!has)
        return true;
    const int r = DrawingMakerHost().AskButtons(TranslateText("В модели есть полуфабрикаты. Как их считывать?"),
                                                {TranslateText("Как блоки"), TranslateText("Как сборки"), TranslateText("Отмена")});
    // 500 and 501 are the first two buttons and set the mode, 502 is the cancel button. Another
    // answer leaves the mode as it was and the run goes on.
    if (r == 500)
        SetDraftBlocksAsBlocks(true);
    else if (r == 501)
        SetDraftBlocksAsBlocks(false);
    else if (r == 502)
        return false;
    return true;
}

void TDrawingMaker::AskHiddenObjects()
{
    TCreateDrawingsParamsSet &set = ActiveSet();
    set.AddHiddenObjects = true;
    bool hidden = false;
    // The model's size box is left out of the test, as a hidden box alone gives no reason to ask
    // about hidden elements.
    WalkAll(*FModel, [&](TObject3D *o) { hidden = hidden || (!o->Visible() && !dynamic_cast<TModelLimits *>(o)); });
    if (hidden)
        set.AddHiddenObjects =
            DrawingMakerHost().AskYesNo(TranslateText("В модели есть скрытые элементы, делать на них чертежи и спецификации?"));
}

// Settles where the sheets go. False ends the run. True lets it go on, but not always with a
// library open: FDrawingsLibrary stays null when the output falls back to windows or when a
// project run has only its path chosen, so callers have to test it.
bool TDrawingMaker::OpenDrawingsLibrary()
{
    TCreateDrawingsParams &params = CreateDrawingsParams();
    TCreateDrawingsParamsSet &set = ActiveSet();
    QString name;
    if (params.ShowParams) {
        QString proposed;
        if (params.ProjectDrawings)
            proposed = params.ProjectOrderName;
        else {
            // The warning is shown before the choice, while the user can still pick another name.
            DrawingMakerHost().ShowNotice(GetLibraryOverwriteWarning());
            proposed = TDrawingCalc::FormatNameByFormat(FArticle, set.Drawing->FormatNameLibrary, QString(), QString());
        }
        name = DrawingMakerHost().ChooseLibrary(MakeValidFileName(proposed, true));
    } else
        name = params.LibPath;
    // "Отмена" in the library choice ends the run: nothing made, the output
    // as the user set it (it went on into windows and stored "Листами").
    // A project run cancelled there still leaves the project mode for windows.
    if (name.isEmpty() && params.ShowParams && !params.ProjectDrawings)
        return false;
    // Reached with an empty path and no settings shown, or after a cancelled project choice: both
    // switch the library output off and go on into windows.
    if (name.isEmpty()) {
        set.SaveToLibrary = false;
        params.ProjectDrawings = false;
        return true;
    }
    // With the settings shown, a project run only remembers the chosen path here and opens
    // nothing.
    if (params.ShowParams && params.ProjectDrawings) {
        params.LibPath = name;
        return true;
    }
    // Kept for the end of the run as well: a library that was created now is always saved there,
    // an existing one only under a condition.
    FNewLibrary = !QFileInfo::exists(name);
    try {
        FDrawingsLibrary = FNewLibrary ? GetLibManager().CreateLibrary(name) : GetLibManager().OpenLibrary(name, false);
    } catch (const std::exception &e) {
        // A damaged library is neither written over nor replaced by the
        // sheets: the run ends before it makes anything.
        FDrawingsLibrary.reset();
        const QString native = QDir::toNativeSeparators(name);
        const QString reason = FNewLibrary ? FileWriteFailureText(name, e) : FileReadFailureText(name, e);
        // The library's own words name the file already ("Не удалось открыть библиотеку …").
        DrawingMakerHost().ShowError(reason.contains(native) ? reason
                                                             : TranslateFormat("Не удалось открыть библиотеку чертежей %s: %s", native, reason));
        return false;
    }
    // Having no library without an exception is not taken as a failure here; Run then goes on into
    // windows, or stops if it is a project run.
    if (!FDrawingsLibrary)
        return true;
    // An article named Cabinet gets the folder "Cabinet\"; in a project run whose active path is
    // "Order\" it becomes "Order\Cabinet\".
    QString folder = MakeValidFileName(ArticleName(FArticle), true) + QLatin1Char('\\');
    if (params.ProjectDrawings)
        folder = params.ActivePath + folder;
    FDrawingsLibrary->SetActivePath(folder);
    // Read before the first sheet is written, so it tells of changes that were pending before this
    // run and not of the run's own.
    FLibIsChanged = FDrawingsLibrary->IsChanged();
    return true;
}

bool TDrawingMaker::MaterialDrawing(const TDrawingObj &Obj) const
{
    // The original's material: a working copy may carry none.
    const auto *mesh = dynamic_cast<const TTriMesh *>(Obj.OriginalObj());
    const TDrawingMaterial *m = FMaterials.MaterialList().FindMat(mesh ? mesh->MaterialName() : QString());
    // A material that is not in the list counts as one not marked for drawing.
    return m && m->Drawing;
}

// Copies the holes found by the drilling to the objects that get a sheet. Results of solid
// operations and objects of unmarked materials are passed over.
void TDrawingMaker::FillObjectsHoles()
{
    for (int i = 0; i < FDrawingObjects.Count(); ++i) {
        TDrawingObj *e = FDrawingObjects.Items(i);
        if (dynamic_cast<TCSGOperation *>(e->OriginalObj()) || !MaterialDrawing(*e))
            continue;
        // Looked up by the original, because SetupArtPosAndDrill registered the model's own
        // objects; a body unknown to the drilling keeps its hole list as it is.
        TBodyDrillInfo *info = FHoleDrilling->Bodies.FindBodyInfo(e->OriginalObj());
        if (!info)
            continue;
        e->HoleList.AddList(info->Holes, true);
    }
}

// Finds the open windows that show sheets of this model, asks which are to be made again and
// closes those. It works on a shrinking list: each object takes its windows out, and what is left
// is searched for title pages and specifications. It leaves a ReplaceType on the entries to be
// made, which the later filters read. False leaves every window open and ends the run.
bool TDrawingMaker::CheckReplaceWindows()
{
    FReplaceTitlePage = true;
    std::vector<IDrawingWindow *> windows;
    if (FSource && FSource->IsWindow())
        TDrawingForms::GetChildListByModelID(windows, FSource->UID());
    // Windows of these three kinds are taken out first, so that no object can claim them and they
    // are not closed by this run.
    std::erase_if(windows, [](IDrawingWindow *w) {
        const int t = TDrawingForms::GetChildDrawingObjType(*w);
        return t == dotFastTable || t == dotSchemeAssembly || t == dotSchemeAssemblyInLines;
    });
    // Moves the windows of one object from the common list to its entry. A moved window cannot be
    // found again, so two entries with the same object do not both get it: the first one takes it.
    auto takeWindows = [&](TDrawingObj &e) {
        const int uid = e.OriginalObj() ? e.OriginalObj()->UID() : 0;
        for (auto it = windows.begin(); it != windows.end();)
            if (TDrawingForms::GetChildObjectID(**it) == uid) {
                e.ExistWindows.push_back(*it);
                it = windows.erase(it);
            } else
                ++it;
    };
    bool exist = false;
    for (int i = 0; i < FDrawingObjects.Count(); ++i) {
        TDrawingObj &e = *FDrawingObjects.Items(i);
        if (!MaterialDrawing(e))
            continue;
        takeWindows(e);
        if (e.ExistWindows.empty())
            e.ReplaceType = rwtReplace;
        else {
            // Only the first window is compared with the object. If it still matches, leaving it
            // is proposed, otherwise replacing it; the user can change either in the question
            // below.
            e.ReplaceType = e.Compare(&e.ExistWindows.front()->DrawingInfo()) ? rwtLeave : rwtReplace;
            exist = true;
        }
    }
    for (int i = 0; i < FAsmObjects.Count(); ++i) {
        TDrawingObj &e = *FAsmObjects.Items(i);
        if (!e.Checked)
            continue;
        takeWindows(e);
        exist = exist || !e.ExistWindows.empty();
        // Assembly sheets are not compared with their windows: making them again is the proposal
        // each time.
        e.ReplaceType = rwtReplace;
    }
    std::vector<IDrawingWindow *> titles, specs;
    TDrawingForms::GetChildListByDrawingType(windows, titles, dotTitlePage, true);
    const bool titleExists = !titles.empty() && ActiveSet().TitlePage->Make;
    // Specification windows are gathered only if this run writes specifications and some material
    // is marked for them.
    if (ActiveSet().Specif->FileFormats != 0 && FMaterials.MaterialList().SpecificCount() > 0)
        TDrawingForms::GetChildListByDrawingType(windows, specs, dotSpecific, true);
    // Windows of sheets this run makes again go only once the user has kept
    // or dropped their changes; a window the user keeps open stops the run
    // before any window is closed. Sheets the run does not make stay open.
    std::vector<IDrawingWindow *> replaced;
    // The question comes only if a part, an assembly or the title page already has a window. If
    // specification windows alone are open, they go on to the closing check without it.
    if (exist || titleExists) {
        TReplaceWindowsData data;
        data.ObjectsDrawing = &FDrawingObjects;
        data.ObjectsAsm = &FAsmObjects;
        data.ModelId = FSource ? FSource->UID() : 0;
        data.TitlePageExist = titleExists;
        data.TitlePageReplace = true;
        if (!AskReplaceWindows(data))
            return false;
        for (TDrawingObjects *list : {&FDrawingObjects, &FAsmObjects})
            for (int i = 0; i < list->Count(); ++i) {
                TDrawingObj &e = *list->Items(i);
                if (e.ReplaceType == rwtReplace)
                    replaced.insert(replaced.end(), e.ExistWindows.begin(), e.ExistWindows.end());
                // The entries give up their window pointers here, because some of these windows
                // are closed below and the pointers would outlive them.
                e.ExistWindows.clear();
            }
        FReplaceTitlePage = data.TitlePageReplace;
        if (titleExists && FReplaceTitlePage)
            replaced.insert(replaced.end(), titles.begin(), titles.end());
    }
    replaced.insert(replaced.end(), specs.begin(), specs.end());
    // Two loops on purpose: all windows are asked about first, so a refusal at the last one still
    // finds the earlier ones open.
    for (IDrawingWindow *w : replaced)
        if (!DrawingWindows().QueryCloseWindow(w))
            return false;
    for (IDrawingWindow *w : replaced)
        DrawingWindows().CloseWindow(w);
    return true;
}

// The library counterpart of CheckReplaceWindows: the later steps read ReplaceType in both cases,
// so a mark to leave a sheet out, set by an earlier run into windows, must not remain.
void TDrawingMaker::KeepOpenWindows()
{
    // Every sheet is made for the library, the title page too; the windows
    // of earlier runs stay open as they are.
    FReplaceTitlePage = true;
    for (TDrawingObjects *list : {&FDrawingObjects, &FAsmObjects})
        for (int i = 0; i < list->Count(); ++i) {
            TDrawingObj &e = *list->Items(i);
            e.ReplaceType = rwtReplace;
            e.ExistWindows.clear();
        }
}

// Tells whether the choices lead to any output. It runs before the question about open windows, so
// it looks only at what is marked; a run that passes here may still have no part sheet to make if
// the user leaves all windows as they are.
bool TDrawingMaker::HasSomethingToMake()
{
    const TCreateDrawingsParamsSet &set = ActiveSet();
    if (set.TitlePage->Make)
        return true;
    // Specifications list the materials marked for them and the fittings.
    if (set.Specif->FileFormats != 0 && (FMaterials.MaterialList().SpecificCount() > 0 || FFasteners.Count() > 0))
        return true;
    for (int i = 0; i < FAsmObjects.Count(); ++i)
        if (FAsmObjects.Items(i)->Checked)
            return true;
    for (int i = 0; i < FDrawingObjects.Count(); ++i) {
        TDrawingObj &e = *FDrawingObjects.Items(i);
        // A result of a solid operation needs no material mark, the others do, and both need a
        // sheet kind.
        if ((dynamic_cast<TCSGOperation *>(e.OriginalObj()) || MaterialDrawing(e)) &&
            SheetKindOf(e.Obj()) != TSheetKind::None)
            return true;
    }
    return false;
}

// Opens the link to the estimate and hands it the parts, so that the part sheets can get their
// operation tables. It needs the drawing objects and their holes filled in beforehand, as both go
// into the list that is sent.
void TDrawingMaker::ConnectEstimate()
{
    FEstimate = DrawingMakerHost().ConnectEstimate();
    IHostMainWindow *host = DrawingMakerHost().HostMainWindow();
    if (!FEstimate || !host)
        return;
    FEstimate->AttachHost(host);
    TMemoryStream stream;
    WriteObjectList(stream);
    // Writing leaves the position at the end of the stream; without going back the estimate would
    // find nothing to read.
    stream.SetPosition(0);
    FEstimate->LoadObjectList(stream);
    // A link that is not ready after loading is let go at once. FEstimate is then null, and the
    // part sheets are made without operation tables.
    if (!FEstimate->IsReady()) {
        FEstimate->Release();
        FEstimate.reset();
    }
}

// Writes the solid parts marked for drawing as a compressed document: one information node per
// part, with its name, count and holes, and then the bodies themselves. The UID ties a node to its
// body.
void TDrawingMaker::WriteObjectList(TStream &Stream)
{
    TXBS3D doc(FModel ? FModel->DS() : nullptr, "ObjectList");
    doc.SetCompress(true);
    TXBSNode *info = doc.NodeNew("ModelInfo");
    info->WriteString("FurnInfoName", FArticle ? FArticle->NameWithCode() : QString());
    TList3D objects;
    for (int i = 0; i < FDrawingObjects.Count(); ++i) {
        TDrawingObj &e = *FDrawingObjects.Items(i);
        if (!dynamic_cast<TSolidBody *>(e.Obj()) || !MaterialDrawing(e))
            continue;
        objects.Add(e.Obj());
        TXBSNode *oi = info->NodeNew("ObjectInfo");
        oi->WriteString("ObjectFullName",
                        TDrawingCalc::FormatDrawingName(FArticle, e.Position(), e.OriginalObj()->Name()));
        oi->WriteInteger("ObjectUID", e.Obj()->UID());
        // Counts the whole order: 4 equal parts in an article ordered 3 times are written as 12.
        oi->WriteInteger("PositionCount", CreateDrawingsParams().CountInZakaz * e.Count);
        e.HoleList.SaveToXBS(oi->NodeNew("DrilledHoleList"));
    }
    doc.SaveListGCS(&objects, doc.ModelNode());
    doc.SaveToStream(Stream);
}

// Puts the model itself beside its sheets, replacing a model of the same name. Without an open
// library or a source nothing is saved.
bool TDrawingMaker::SaveModelToLibrary()
{
    if (!FDrawingsLibrary || !FSource)
        return false;
    // With the active path "Cabinet\" and the article Cabinet this gives "Cabinet\Cabinet.q3d".
    const QString inner =
        FDrawingsLibrary->ActivePath() + MakeValidFileName(ArticleName(FArticle), true) + QStringLiteral(".q3d");
    if (FDrawingsLibrary->FileExists(inner))
        FDrawingsLibrary->DeleteFile(inner);
    // Two backslashes part the library's own name from the path inside it.
    return FSource->SaveModel(FDrawingsLibrary->Name() + QStringLiteral("\\\\") + inner);
}

// Builds the line that tells why a sheet did not come out on the chosen format at a readable
// scale, or an empty text if there is nothing to tell. The cases are tested in a fixed order:
// largest format, moved to a larger format with nothing reduced, made smaller. PutSheet sorts the
// lines by the same conditions, so the two have to be changed together.
QString TDrawingMaker::FormatShortageText(const QString &Name, const TCustomDrawing &Sheet)
{
    using TShortage = TCustomDrawing::TFormatShortage;
    const TShortage &f = Sheet.FormatShortage();
    // The scale is a factor, turned round for reading: 0.05 gives 1 / 0.05 = 20 and the text
    // "1:20".
    const auto scaleText = [](double S) { return QStringLiteral("1:") + QString::number(1 / S, 'g', 6); };
    const QString readable = scaleText(TCustomDrawing::ReadableScale);
    // The format the sheet was made on, with its paper size.
    const TShtampDrawer::TSheetFormat made = Sheet.ShtampDrawer().FrameFormat();
    const QString format = TranslateFormat("формат %s (%s)", TShtampDrawer::FormatName(made),
                                           TShtampDrawer::FormatSizeText(made));
    if (f.OnLargest) {
        // One sentence: the format, its size, the scale and why.
        QString line = TranslateFormat("«%s»: %s, масштаб %s — ни один формат до %s не вмещает его в масштабе до %s "
                                       "с номерами позиций врозь, поэтому он сделан на наибольшем формате в "
                                       "наибольшем масштабе, в котором помещаются его виды",
                                       Name, format, scaleText(f.Scale), f.Largest, readable);
        if (f.Crowded)
            line += TranslateText(", и номера его позиций местами налезают друг на друга");
        return line + QLatin1Char('.');
    }
    // Only for a sheet whose views and tables kept their size. A moved sheet that was reduced as
    // well goes on to the case below.
    if (f.Moved && !f.ViewsShrunk && f.TablesReduced >= 1) {
        // The format and scale the sheet was made at, and in the same line
        // why the chosen format did not do.
        QString line = TranslateFormat("«%s»: %s, масштаб %s", Name, format, scaleText(f.Scale));
        switch (f.Reason) {
        case TShortage::rsTables:
            line += TranslateFormat(" — на %s не помещаются его таблицы", f.Chosen);
            break;
        case TShortage::rsSize:
            line += TranslateFormat(" — на %s его виды не помещаются и в масштабе %s", f.Chosen, readable);
            break;
        case TShortage::rsCrowded:
            line += TranslateFormat(" — на %s номера его позиций налезают друг на друга в любом масштабе до %s",
                                    f.Chosen, readable);
            break;
        case TShortage::rsNone: break;
        }
        return line;
    }
    if (f.Short) {
        // What was made smaller, then the format that would hold the sheet.
        QString made = TranslateFormat("«%s» сделан в масштабе %s", Name, scaleText(f.Scale));
        if (f.ViewsShrunk)
            made += TranslateText(" с уменьшенными надписями");
        // Rounded down, so that the text does not promise more than was kept: 0.756 gives 75
        // percent, and 0.999 gives 99 rather than 100.
        if (f.TablesReduced < 1)
            made += TranslateFormat(", его таблицы уменьшены до %s %%",
                                    QString::number(std::floor(f.TablesReduced * 100)));
        // A sheet no format holds is told with the scale the search went
        // down to and the largest format tried.
        const QString scale = scaleText(f.FormatScale > 0 ? f.FormatScale : TCustomDrawing::ReadableScale);
        // Names what would have to fit: the tables alone if the sheet has no views, tables and
        // views if the tables were reduced, otherwise only the scale.
        QString holds = f.NoViews ? TranslateText("с таблицами в натуральную величину")
                        : f.TablesReduced < 1
                            ? TranslateFormat("с таблицами в натуральную величину и видами в масштабе %s", scale)
                            : TranslateFormat("в масштабе %s", scale);
        // The sentence ends with the format that would hold the sheet, or, if none was found, with
        // the largest one tried.
        if (!f.Format.isEmpty())
            holds += TranslateFormat(" его вмещает формат %s.", f.Format);
        else if (f.NoViews)
            holds += TranslateFormat(" его не вмещает ни один формат до %s.", f.Largest);
        else
            holds += TranslateFormat(" с номерами позиций врозь его не вмещает ни один формат до %s.", f.Largest);
        return made + QStringLiteral("; ") + holds;
    }
    return {};
}

// The one way out for finished sheets: notes a format shortage for the messages at the end of the
// run, then writes the sheet to the open library or makes a window of it.
void TDrawingMaker::PutSheet(TCustomDrawing &Sheet, const QString &Name)
{
    const QString told = FormatShortageText(Name, Sheet);
    if (!told.isEmpty()) {
        // Each line goes to one of three lists, because Run shows each list under a heading of its
        // own. The order of the tests is that of FormatShortageText.
        const TCustomDrawing::TFormatShortage &f = Sheet.FormatShortage();
        (f.OnLargest                                           ? FFormatLargest
         : f.Moved && !f.ViewsShrunk && f.TablesReduced >= 1 ? FFormatMoves
                                                               : FFormatShortages)
            << told;
    }
    if (FDrawingsLibrary) {
        // Two sheets of one name (two blocks named alike) would leave only the
        // later in the library: the later takes a number.
        QString name = Name;
        // Names are compared as valid file names in lower case, so "Box" and "BOX" count as the
        // same. Three sheets called Box become "Box", "Box (2)" and "Box (3)". The set is emptied
        // at the start of a run, so only sheets of the same run get numbers.
        for (int k = 2; FLibrarySheetNames.contains(MakeValidFileName(name, false).toLower()); ++k)
            name = Name + QStringLiteral(" (%1)").arg(k);
        FLibrarySheetNames.insert(MakeValidFileName(name, false).toLower());
        Sheet.SaveToLibrary(*FDrawingsLibrary, name);
    } else
        Sheet.CreateWindow(MakeValidFileName(Name, false));
}

// Draws the title page from the user's fragment, or tells why there is none. The text for the
// second case is prepared first and tells a name that was not given from a file that could not be
// used.
void TDrawingMaker::MakeTitlePage()
{
    // The page is the user's fragment and nothing else: without one it would
    // come out empty, so the user is told what is missing instead.
    const QString fragment = ActiveSet().TitlePage->FragmentFileName;
    const QString missing =
        fragment.trimmed().isEmpty()
            ? TranslateText("Включено «Создавать титульный лист», но не задано «Имя фрагмента титульного листа»: "
                            "титульный лист не создан.")
            : TranslateFormat("Файл фрагмента титульного листа %s не найден или не читается: титульный лист не создан.",
                              QDir::toNativeSeparators(TShtampDrawer::FragmentPath(fragment)));
    // Declared outside the inner block, so that it outlives the sheet that works on it.
    TDrawingObj obj(FModel);
    obj.DrawingObjType = dotTitlePage;
    obj.Child3D_UID = FSource ? FSource->UID() : 0;
    obj.FurnInfo = FArticle;
    {
        TDrawingTitlePage sheet(&obj);
        if (!fragment.trimmed().isEmpty())
            sheet.DrawAction();
        if (sheet.Drawn()) {
            PutSheet(sheet, TranslateText("Титульный лист") + QLatin1Char(' ') + ArticleName(FArticle));
            FTally.TitlePage = true;
        } else
            DrawingMakerHost().ShowMessage(missing);
    }
    // Done also when no page came out, because the progress window was opened with a step for it.
    StepDone(TranslateText("Создание сборочных чертежей..."));
}

// Makes one sheet for each entry left in the assembly list. A sheet broken off inside its views is
// dropped without being counted; one finished before the Cancel was seen is stored, and the loop
// ends after it.
void TDrawingMaker::MakeAssemblyDrawings()
{
    TCreateDrawingsParamsSet &set = ActiveSet();
    const int count = FAsmObjects.Count();
    for (int i = 0; i < count; ++i) {
        TDrawingObj &e = *FAsmObjects.Items(i);
        // Zero if the model is not in a window of its own, so that the sheet is tied to no model
        // window.
        e.Child3D_UID = FSource && FSource->IsWindow() ? FSource->UID() : 0;
        e.FurnInfo = FArticle;
        std::unique_ptr<TCustomDrawing> sheet;
        // The class follows the type given by AddAsmObjects and not the object's own class, as
        // doors, boxes and blocks share one sheet class and differ in the parameters passed to it.
        if (e.DrawingObjType == dotAssembly)
            sheet = std::make_unique<TDrawingAssembly>(&e);
        else {
            auto b = std::make_unique<TDrawingAssemblyOnBlock>(&e);
            b->SetParams(e.DrawingObjType == dotAssemblyOnDoor  ? set.AssemblyOnDoors.get()
                         : e.DrawingObjType == dotAssemblyOnBox ? set.AssemblyOnBoxes.get()
                                                                : set.AssemblyOnBlocks.get());
            b->SetHoleDrilling(FHoleDrilling.get());
            sheet = std::move(b);
        }
        // The sheet's views report into the run's window and stop at its Cancel.
        auto *views = dynamic_cast<TAssemblyViews *>(sheet.get());
        if (views && FCreatingProgress)
            views->SetProgressFactory(InsideDrawingProgress(*FCreatingProgress));
        sheet->DrawAction();
        // A Cancel pressed while the views were drawn is known to the views, so it is carried over
        // to the run before the sheet is stored.
        if (views)
            FCancel = FCancel || views->Cancel();
        if (FCancel)
            break;
        ++FTally.Assemblies;
        const QString name = e.DrawingObjType == dotAssembly
                                 ? TDrawingCalc::FormatAssemblyName(FArticle, QStringLiteral("000"), TranslateText("СБ"))
                                 : TDrawingCalc::FormatAssemblyName(FArticle, QStringLiteral("000"),
                                                                    TranslateText("СБ на ") +
                                                                        BlockTitle(e.OriginalObj()->Name()));
        PutSheet(*sheet, name);
        StepDone(TranslateFormat("Создано: %s из %s сборочных чертежей", QString::number(i + 1), QString::number(count)));
        if (FCancel)
            break;
    }
}

// Makes the part sheets from the entries that RemoveNotDrawnObjects has left. The sheet is drawn
// from the working copy, while its name and article position come from the original.
void TDrawingMaker::MakePanelDrawings()
{
    FButtsDrawing.UnCheckAllButts();
    const int count = FDrawingObjects.Count();
    for (int i = 0; i < count; ++i) {
        TDrawingObj &e = *FDrawingObjects.Items(i);
        std::unique_ptr<TCustomDrawing> sheet = GetDrawingObjClass(e.Obj(), &e);
        if (!sheet)
            continue;
        e.Child3D_UID = FSource && FSource->IsWindow() ? FSource->UID() : 0;
        e.FurnInfo = FArticle;
        // A cast of a null link gives null, so without an estimate, or with one that offers no
        // operations, the sheet simply gets no operation table.
        if (auto *ops = dynamic_cast<IEstimateOperations *>(FEstimate.get()))
            sheet->SetTableOperSheetInterface(ops->OperationsSheet(e.OriginalObj()->ArtPos()));
        sheet->DrawAction();
        PutSheet(*sheet, TDrawingCalc::FormatDrawingName(FArticle, e.Position(), e.OriginalObj()->Name()));
        // Counted by sheets and not by the loop index, since entries without a sheet kind are
        // skipped: if the third of ten entries has none, the fourth is reported as 3 of 9.
        ++FTally.Parts;
        sheet.reset();
        StepDone(TranslateFormat("Создано: %s из %s чертежей", QString::number(FTally.Parts),
                                 QString::number(FTally.PartsPlanned)));
        if (FCancel)
            break;
    }
}

// Foretells how many sheets MakePanelDrawings will make, for the progress steps and the tally. Its
// condition joins the filter of RemoveNotDrawnObjects with the sheet kind; if one of them changes,
// the other must follow.
int TDrawingMaker::PartSheetCount() const
{
    int n = 0;
    for (int i = 0; i < FDrawingObjects.Count(); ++i) {
        const TDrawingObj &e = *FDrawingObjects.Items(i);
        if (SheetKindOf(e.Obj()) != TSheetKind::None &&
            (dynamic_cast<TCSGOperation *>(e.OriginalObj()) || (MaterialDrawing(e) && e.ReplaceType != rwtLeave)))
            ++n;
    }
    return n;
}

// Sorts everything planned into made and not made by comparing the tally with the plan. With 5
// part sheets planned and 2 made, the first line says 2 of 5 and the second 3 of 5. A kind that
// was not planned appears in neither.
QString TDrawingMaker::CancelReport() const
{
    const auto of = [](const QString &What, int Made, int Planned) {
        return TranslateFormat("%s: %s из %s", What, QString::number(Made), QString::number(Planned));
    };
    QStringList made, notMade;
    if (FTally.TitlePage)
        made << TranslateText("титульный лист");
    if (FTally.Assemblies > 0)
        made << of(TranslateText("сборочные чертежи"), FTally.Assemblies, FTally.AssembliesPlanned);
    if (FTally.Assemblies < FTally.AssembliesPlanned)
        notMade << of(TranslateText("сборочные чертежи"), FTally.AssembliesPlanned - FTally.Assemblies,
                      FTally.AssembliesPlanned);
    // A specification step stopped part-way names how many of its sheets
    // and files it wrote.
    if (FTally.Specifications)
        made << TranslateText("спецификации");
    else if (FTally.Specifs > 0) {
        made << of(TranslateText("спецификации"), FTally.Specifs, FTally.SpecifsPlanned);
        notMade << of(TranslateText("спецификации"), FTally.SpecifsPlanned - FTally.Specifs, FTally.SpecifsPlanned);
    } else if (FTally.SpecificationsPlanned)
        notMade << TranslateText("спецификации");
    if (FTally.Parts > 0)
        made << of(TranslateText("чертежи деталей"), FTally.Parts, FTally.PartsPlanned);
    if (FTally.Parts < FTally.PartsPlanned)
        notMade << of(TranslateText("чертежи деталей"), FTally.PartsPlanned - FTally.Parts, FTally.PartsPlanned);
    // An exchange file has no partial state: its name stands either in the list of written files
    // or among the missing ones.
    for (const QString &e : FTally.ExportsPlanned)
        (FTally.Exports.contains(e) ? made : notMade) << e;
    QStringList lines{TranslateText("Создание чертежей прервано.")};
    lines << TranslateText("Создано: ") + (made.isEmpty() ? TranslateText("ничего") : made.join(QStringLiteral("; "))) +
                 QLatin1Char('.');
    if (!notMade.isEmpty())
        lines << TranslateText("Не создано: ") + notMade.join(QStringLiteral("; ")) + QLatin1Char('.');
    return lines.join(QLatin1Char('\n'));
}

// Has to run before the assembly sheets are counted for the plan, otherwise the report would miss
// sheets that nobody asked for.
void TDrawingMaker::RemoveUncheckedAsmObjects()
{
    FAsmObjects.RemoveIf([](TDrawingObj &e) { return !e.Checked || e.ReplaceType == rwtLeave; });
}

// Takes out the parts that get no sheet: unmarked materials and sheets the user left as they are.
// Results of solid operations stay in any case.
void TDrawingMaker::RemoveNotDrawnObjects()
{
    FDrawingObjects.RemoveIf([&](TDrawingObj &e) {
        if (dynamic_cast<TCSGOperation *>(e.OriginalObj()) || (MaterialDrawing(e) && e.ReplaceType != rwtLeave))
            return false;
        // The butt lists are cleared of the entry's object before and after its copy is deleted,
        // as Obj() may give another object once the copy is gone. The first removal has to come
        // while the copy still exists.
        FButtsDrawing.RemoveObj(e.Obj());
        FButtsSpecif.RemoveObj(e.Obj());
        e.DeleteCopy();
        FButtsDrawing.RemoveObj(e.Obj());
        FButtsSpecif.RemoveObj(e.Obj());
        return true;
    });
}

// Lets one run through at a time: a call that arrives while another run is under way returns at
// once and makes nothing. The guard takes the flag back even if the run ends by an exception. With
// IsBeforeMake false the lists of materials, fasteners and butts are used as they stand.
void TDrawingMaker::MakeDrawings(bool IsBeforeMake)
{
    if (FInProgress)
        return;
    FInProgress = true;
    TFinally done([this] { FInProgress = false; });
    Run(IsBeforeMake);
}

// One whole run in a fixed order: questions and settings, object lists, output, plan, sheets,
// messages, saving. Up to the plan a refusal simply returns. After it a Cancel skips the remaining
// steps but still reaches the messages and the saving, so finished sheets are kept; an exception
// leaves the library unsaved.
void TDrawingMaker::Run(bool IsBeforeMake)
{
    TCreateDrawingsParams &params = CreateDrawingsParams();
    FCancel = false;
    FLibrarySheetNames.clear();
    FFormatShortages.clear();
    FFormatMoves.clear();
    FFormatLargest.clear();
    const bool withSource = FSource != nullptr && FModel != nullptr;
    if (withSource && ModelIsEmpty(*FModel)) {
        // Every sheet would be an empty frame: the user is told instead.
        const QString name = ArticleName(FArticle).section(QLatin1Char('\r'), 0, 0).trimmed();
        const QString file = QDir::toNativeSeparators(FSource->ModelFileName());
        QString model = name.isEmpty() ? QString() : QStringLiteral("«") + name + QStringLiteral("»");
        if (!file.isEmpty())
            model += (model.isEmpty() ? QString() : QStringLiteral(" ")) + QStringLiteral("(") + file +
                     QStringLiteral(")");
        DrawingMakerHost().ShowMessage(
            model.isEmpty() ? TranslateText("В модели нет ни одного объекта: чертить нечего, чертежи не созданы.")
                            : TranslateFormat("В модели %s нет ни одного объекта: чертить нечего, чертежи не созданы.",
                                              model));
        return;
    }
    if (withSource) {
        if (!AskDraftBlocksMode())
            return;
        if (!SetupArtPosAndDrill())
            return;
        // Comes after the question about draft blocks, because the material list is filled
        // according to its answer.
        if (IsBeforeMake)
            BeforeMake();
    }
    if (params.ShowParams) {
        if (!DrawingMakerHost().ShowSettings(*this)) {
            params.ProjectDrawings = false;
            return;
        }
    } else if (withSource)
        AddAsmObjects();
    params.SaveToFile();
    // Only for a project run with the settings shown, where the call stores the chosen path; other
    // runs open their library further down.
    if (params.ShowParams && params.ProjectDrawings && !OpenDrawingsLibrary())
        return;
    // Without a source the run served only to set and save the parameters, and it ends here.
    if (!withSource)
        return;
    AskHiddenObjects();

    IDrawingMakerHost &host = DrawingMakerHost();
    QString savedLibrary;
    bool saved = false;
    host.BeforeGeneration();
    host.EnableMainWindow(false);
    // Declared before the progress guard and therefore run after it: the progress window is gone
    // and the library released before the main window takes input again and the saved library is
    // opened. It reads saved and savedLibrary at that moment, so both may be set later.
    TFinally closing([&] {
        host.EnableMainWindow(true);
        host.AfterGeneration();
        host.AfterGenerationRefresh();
        if (saved && ActiveSet().SaveToLibrary && !savedLibrary.isEmpty())
            host.OpenDocument(savedLibrary, true);
        if (FSource)
            FSource->Show();
    });
    // May be called more than once: the first call empties FEstimate and a later one finds nothing
    // to release.
    auto releaseLink = [this] {
        if (FEstimate) {
            FEstimate->Release();
            FEstimate.reset();
        }
    };

    FFasteners.UnCheckAllHoles();
    FMaterials.SetOnlySelected(params.MakeForSelected);
    FDrawingObjects.Clear();
    FDrawingObjects.AddObjects(*FModel, DraftBlocksAsBlocks(), params.MakeForSelected);
    // The order is needed: holes can only be handed to entries that exist, and the estimate below
    // is sent both.
    FillObjectsHoles();
    if (!HasSomethingToMake()) {
        host.ShowMessage(TranslateText("Ничего не выбрано для создания: ни титульный лист, ни сборочные чертежи, "
                                       "ни чертежи деталей, ни спецификации. Открытые чертежи оставлены как есть."));
        return;
    }
    if (ActiveSet().Drawing->AdvParams->TableOperCreate)
        ConnectEstimate();
    // The output is settled before any open sheet is touched: a library
    // that cannot be opened, or a project run left without one, ends the
    // run with every window as it was. Sheets written to a library replace
    // no window, so only a run into windows asks about the open ones.
    if ((ActiveSet().SaveToLibrary && !OpenDrawingsLibrary()) || (!FDrawingsLibrary && params.ProjectDrawings)) {
        releaseLink();
        return;
    }
    if (FDrawingsLibrary)
        KeepOpenWindows();
    else if (!CheckReplaceWindows()) {
        releaseLink();
        return;
    }
    if (FDrawingsLibrary)
        SaveModelToLibrary();
    RemoveUncheckedAsmObjects();
    // The plan is counted only now, when sheets switched off or left in their windows are known.
    // CancelReport compares the tally with it.
    FTally = {};
    FTally.AssembliesPlanned = FAsmObjects.Count();
    FTally.PartsPlanned = PartSheetCount();
    // The exchange files are written after the part sheets, the other
    // formats in the specification step.
    FTally.SpecificationsPlanned =
        (ActiveSet().Specif->FileFormats & ~((1u << ffXML) | (1u << ffExtXLS))) != 0;
    FTally.ExportsPlanned = PlannedExports();
    // Needs the user's answer about an existing title page as well as the setting; a run into a
    // library has that answer set to yes.
    const bool titlePage = ActiveSet().TitlePage->Make && FReplaceTitlePage;
    // One window for the whole run, a step for every sheet and one for the
    // specifications: it stays on the screen from the first sheet to the
    // last, takes the user's input alone, and its Cancel is read after every
    // step and inside the assembly sheets' views.
    FCreatingProgress = OpenDrawingProgress({},
                                            FDrawingsLibrary ? TranslateText("Сохранение чертежей в библиотеку")
                                                             : TranslateText("Создание чертежей"),
                                            std::max(1, int(titlePage) + FTally.AssembliesPlanned + FTally.PartsPlanned +
                                                            int(FTally.SpecificationsPlanned)));
    // Stays true until the last line, so leaving by an exception lets the guard below drop the
    // library without saving.
    bool failed = true;
    FReadCancel = true;
    TFinally progress([&] {
        FReadCancel = false;
        FCreatingProgress.reset();
        releaseLink();
        if (failed)
            FDrawingsLibrary.reset();   // left unsaved
    });

    // A title block that can not be drawn is told once for the whole run;
    // the sheets are made all the same.
    const QString shtamp = TShtampDrawer::CheckFragments(*ActiveSet().Shtamp);
    if (!shtamp.isEmpty())
        host.ShowMessage(shtamp);
    // The first text names the step that really comes first, which is the assembly step when no
    // title page is made.
    DoProgress(FCancel, titlePage ? TranslateText("Создание титульного листа...")
                                  : TranslateText("Создание сборочных чертежей..."), 0);
    if (titlePage && !FCancel)
        MakeTitlePage();
    if (!FCancel)
        MakeAssemblyDrawings();

    // The working copies are made after the assembly sheets and serve the specifications, the part
    // sheets and the exports.
    FDrawingObjects.MakeObjsCopy();
    {
        // Cleans up at the end of the block in any case. The copies leave both butt lists before
        // they are deleted, so that the lists do not keep pointers to objects that are gone.
        TFinally copies([this] {
            for (int i = 0; i < FDrawingObjects.Count(); ++i) {
                TDrawingObj &e = *FDrawingObjects.Items(i);
                FButtsDrawing.RemoveObj(e.Obj());
                FButtsSpecif.RemoveObj(e.Obj());
                e.DeleteCopy();
            }
        });
        for (int i = 0; i < FDrawingObjects.Count(); ++i) {
            TObject3D *copy = FDrawingObjects.Items(i)->Obj();
            // Only panels among the copies are entered into the butt lists.
            if (dynamic_cast<TFurnPanel *>(copy)) {
                FButtsDrawing.AddObj(copy);
                FButtsSpecif.AddObj(copy);
            }
        }
        // Cancel stops the run where it is: nothing after it is made, and
        // the user is told what was made and what not.
        if (!FCancel && FTally.SpecificationsPlanned) {
            DoProgress(FCancel, TranslateText("Создание спецификаций..."), 0);
            if (!FCancel)
                MakeSpecifications();
            if (!FCancel) {
                // Set only when the step was not cancelled; otherwise CancelReport names the part
                // that was finished.
                FTally.Specifications = true;
                StepDone(TranslateText("Создание чертежей деталей..."));
            }
        }
        if (!FCancel) {
            // Done after the specifications, which still see the parts that get no sheet, and
            // before the part sheets, which must not.
            RemoveNotDrawnObjects();
            MakePanelDrawings();
        }
        if (!FCancel)
            MakeExports();
    }
    // A Cancel pressed after the last sheet, while the window still stood,
    // stops nothing: the user is told that everything was made.
    bool lateCancel = false;
    // Only a run that was not cancelled is asked this; a Cancel found here changes the message and
    // nothing else.
    if (!FCancel && FCreatingProgress) {
        FCreatingProgress->Settle();
        lateCancel = FCreatingProgress->Cancel();
    }
    if (FCancel)
        host.ShowMessage(CancelReport());
    else if (lateCancel)
        host.ShowMessage(TranslateText("«Отмена» нажата, когда все чертежи были уже созданы: создание чертежей "
                                       "завершено полностью."));
    // The three lists of format notes follow, each in one message for the whole run instead of one
    // per sheet. They are shown after a Cancel too, for the sheets made until then.
    if (!FFormatMoves.isEmpty())
        host.ShowMessage(TranslateText("Выбранный в «Настройка штампа» формат не вмещает эти чертежи в читаемом масштабе "
                                       "с надписями и таблицами в натуральную величину, они сделаны на большем формате:") +
                         QLatin1Char('\n') + FFormatMoves.join(QLatin1Char('\n')));
    if (!FFormatLargest.isEmpty())
        host.ShowMessage(TranslateText("Ни один формат не вмещает эти чертежи в читаемом масштабе с номерами позиций "
                                       "врозь:") +
                         QLatin1Char('\n') + FFormatLargest.join(QLatin1Char('\n')));
    if (!FFormatShortages.isEmpty())
        host.ShowMessage(TranslateText("Выбранный в «Настройка штампа» формат мал для этих чертежей, они сделаны "
                                       "мельче, чем читаются:") +
                         QLatin1Char('\n') + FFormatShortages.join(QLatin1Char('\n')));
    if (FDrawingsLibrary) {
        // A new library is saved in any case, an existing one only if it had no pending changes
        // when it was opened. Otherwise saved stays false, and the library is not opened for the
        // user either.
        if (FNewLibrary || !FLibIsChanged) {
            savedLibrary = FDrawingsLibrary->Name();
            FDrawingsLibrary->Save();
            saved = true;
        }
        FDrawingsLibrary.reset();
    }
    // From here on the progress guard has no library left to drop: it has been released above.
    failed = false;
}

} // namespace drawings
