/*
 * Supplies the model window's view control, tool options, keyboard switches, script option values
 * and content summary. The control first gets plain options from its base constructor, then
 * rebuilds them as window-aware ones, from which tools reach the window and, through it, the host
 * form and settings. The same options object creates the script options, which format numbers and
 * take materials from the host's library, and these in turn create fitting values that wrap a
 * furniture description. A window without a host form is tolerated: lookups then fall back to
 * defaults or give null.
 */
#include "render/window/Child3DOptions.h"

#include "render/window/Child3D.h"

#include "core/Localization.h"
#include "core/MaterialDB.h"
#include "core/MessageDialogs.h"
#include "core/VorParams.h"
#include "core/VorParamsSections.h"
#include "core/XBSFormat.h"
#include "furniture/FurnArticles.h"
#include "furniture/FurnBlocks.h"
#include "furniture/FurnClasses.h"
#include "furniture/FurnPanel.h"
#include "furniture/Fasteners.h"
#include "furniture/ParamFasteners.h"
#include "kernel3d/Designer3D.h"
#include "kernel3d/Enumerators3D.h"
#include "kernel3d/Layers3D.h"
#include "kernel3d/Light3D.h"
#include "kernel3d/Meshes3D.h"
#include "kernel3d/Model3D.h"
#include "kernel3d/Plane3D.h"
#include "platform/NativeXml.h"
#include "platform/SysUtils.h"

#include <QFileInfo>

// ---------------------------------------------------------------------------

TChildControl3D::TChildControl3D(TCustomChild3D *AOwner, TGLContextGroup *Group)
    : TControl3D(AOwner, Group), FChild(AOwner)
{
    // The base class is already built here, but nothing has used the owner through this class yet;
    // the options made below dereference it without a check.
    if (!FChild)
        throw E3DError(QStringLiteral("Invalid owner"));
    DS()->SetCoordinateSystemVisible(true);
    // The base constructor could only make its own options.
    RecreateActionOptions();
}

// While the base constructor runs, virtual calls do not reach this override, so it takes effect
// with the RecreateActionOptions call in the constructor. The null test matters because
// T3DActionOptions reads its window in its own initialiser list.
std::unique_ptr<TActionOptions> TChildControl3D::CreateActionOptions()
{
    if (!FChild)
        return TControl3D::CreateActionOptions();
    return std::make_unique<T3DActionOptions>(DS(), FChild);
}

void TChildControl3D::SetDefaultAction()
{
    // The window's tool class is used only once the options are of the window's kind, because such
    // a tool finds its window through them. With plain options the base picks the tool.
    if (FChild && dynamic_cast<T3DActionOptions *>(ActionOptions()))
        SetActionClass(FChild->DefaultActionClass());
    else
        TControl3D::SetDefaultAction();
}

// ---------------------------------------------------------------------------

T3DActionOptions::T3DActionOptions(TDesigner3D *ADS, TCustomChild3D *AChild)
    : TActionOptions(ADS, AChild->DataStorage(), AChild->GetMaterialsBase()), FChild(AChild)
{
    // AChild must not be null: the base initialiser has already read its storage and materials.
    // The error checker belongs to this object, while the base receives just a bare pointer to it
    // as the notify window.
    FErrorChecking = std::make_unique<TVtErrorChecking>(AChild);
    SetNotifyWindow(FErrorChecking.get());
    PropertiesWindow = AChild->MainForm() ? AChild->MainForm()->GetPropertiesWindow() : nullptr;
    // Updates reported by the checker come back through NotifyUpdate, which hands them to the tool
    // that is current at that moment.
    FErrorChecking->SetOnUpdate(TNotifyEvent(this, &T3DActionOptions::NotifyUpdate));
}

T3DActionOptions::~T3DActionOptions()
{
    // Members are destroyed before the base class, so the base must let go of the checker here or
    // it would keep a dangling pointer during its own destruction.
    SetNotifyWindow(nullptr);
}

void T3DActionOptions::NotifyUpdate(TObject *)
{
    if (FChild && FChild->CurAction())
        FChild->CurAction()->UpdateNotifyWnd();
}

std::unique_ptr<TScriptOptions> T3DActionOptions::CreateScriptOptions()
{
    return std::make_unique<TVortaScriptOptions>(DS(), FChild ? FChild->MainForm() : nullptr);
}

TProjection3d T3DActionOptions::GetProjection3d()
{
    // The contour editor has no 3D projection. It reports p3dNone, and DoSetProjection3d refuses
    // that same value, so p3dNone can be read but never set.
    if (FChild && FChild->Is2DEditor())
        return p3dNone;
    return TActionOptions::GetProjection3d();
}

void T3DActionOptions::DoSetProjection3d(TProjection3d Value)
{
    if ((FChild && FChild->Is2DEditor()) || Value == p3dNone)
        throw E3DError(QStringLiteral("Can not change projection"));
    TActionOptions::DoSetProjection3d(Value);
}

// Turns the object that was hit into the one to select, or null when nothing may be selected. In
// top-level mode it climbs the owners until the next one is a layer or the model: a panel in a
// block that lies in a layer gives the block. Otherwise the hit object itself is kept, and its
// owners are searched only for a layer that forbids selection.
TObject3D *T3DActionOptions::GetSelectObj(TObject3D *Obj)
{
    if (!Obj)
        return nullptr;
    const auto isExactly = [](const TObject3D *O, const T3DObjectClass *C) { return O->ClassType() == C; };
    for (;;) {
        // Layers, limits and the model itself are no selection targets. The test is repeated after
        // every climb, so reaching a model of a derived class, which the exact test further down
        // does not stop at, also ends in null.
        if (isExactly(Obj, TLayer3D::StaticClass()) || isExactly(Obj, TModelLimits::StaticClass()) ||
            dynamic_cast<TModel3D *>(Obj))
            return nullptr;
        if (!FSelectTopLevelObjects) {
            for (T3DObjectList *o = Obj->Owner(); o; o = o->Owner())
                if (auto *layer = dynamic_cast<TLayer3D *>(o); layer && !layer->Selectable())
                    return nullptr;
            break;
        }
        T3DObjectList *owner = Obj->Owner();
        if (!owner)
            return nullptr;
        // One hidden group or layer on the way up rules out everything inside it. This comes
        // before the layer test so that it covers layers too.
        if (!owner->Visible())
            return nullptr;
        if (isExactly(owner, TLayer3D::StaticClass())) {
            if (!static_cast<TLayer3D *>(owner)->Selectable())
                return nullptr;
            break;
        }
        if (isExactly(owner, TModel3D::StaticClass()))
            break;
        Obj = owner;
    }
    // Applied to the final object, not the one hit: after a climb it is the outer group that must
    // be visible and not an auxiliary line.
    if (!SelectAuxObjects && (!Obj->Visible() || dynamic_cast<TAuxLine3D *>(Obj)))
        return nullptr;
    return Obj;
}

bool T3DActionOptions::SelectFurniture(TFurnitureInfo *Furniture)
{
    IMainForm *form = FChild ? FChild->MainForm() : nullptr;
    QString file, code;
    const TParamFastener *param = nullptr;
    if (Furniture && form && form->ChooseFastener(file, code, param, true)) {
        Furniture->SetFileName(file);
        Furniture->SetParams(param);
    }
    return false;
}

void T3DActionOptions::UpdateContent()
{
    TActionOptions::UpdateContent();
    if (FChild)
        FChild->UpdateContent();
}

int T3DActionOptions::GetLayersList(std::vector<TLayer3D *> *List)
{
    // List is appended to and not cleared, so the result counts just the layers found by this
    // call. With a null List the method is a plain count. Layers nested in groups and classes
    // derived from TLayer3D are passed over.
    int n = 0;
    TModel3D *m = DS()->Model();
    for (int i = 0; i < m->Count(); ++i) {
        TObject3D *o = m->GetObjectByIndex(i);
        if (o->ClassType() != TLayer3D::StaticClass())
            continue;
        ++n;
        if (List)
            List->push_back(static_cast<TLayer3D *>(o));
    }
    return n;
}

// ---------------------------------------------------------------------------

namespace window {

TCustomChild3D *TDefaultAction::Child() const
{
    // Options of another kind give null, so KeyDown has to cope with having neither window nor
    // settings.
    auto *o = dynamic_cast<T3DActionOptions *>(Options());
    return o ? o->Child() : nullptr;
}

void TDefaultAction::Created()
{
    // The base goes first so that the three switches below have the last word.
    TMoveLightAction::Created();
    SetSelectObjects(true);
    SetShowPoints(true);
    SetShowEdges(false);
}

namespace {

// Tells the host, then shows the hint once more in a box the user may turn off.
void Announce(TBaseAction *Action, TCustomChild3D *Child, const char *Key, const QString &Hint)
{
    if (Child && Child->MainForm())
        Child->MainForm()->SettingsChanged();
    Action->SetHint(Hint);
    // MessageID is shared by all message boxes, so it is set directly before the box that it
    // belongs to.
    TDialogs::MessageID = QString::fromLatin1(Key);
    TDialogs::MsgBoxCheck(Hint);
}

} // namespace

// Handles Esc, Space and Tab, then passes the key on to the base in every case. A key used up here
// is set to 0 first, so the base does not act on it a second time.
void TDefaultAction::KeyDown(uint16_t &Key, TShiftState Shift)
{
    TCustomChild3D *child = Child();
    TVtParams *settings = child ? child->Settings() : nullptr;
    switch (Key) {
    case 27:
        // Esc clears the selection only while no child action is running; otherwise the key goes
        // to the base unchanged.
        if (!ChildAction()) {
            bool picked = false;
            // The loop only asks whether anything is picked, hence the break on the first object.
            // With nothing picked, Esc stays unconsumed.
            for (TObject3D *o : Model()->PickedObjects()) {
                (void)o;
                picked = true;
                break;
            }
            if (picked) {
                Key = 0;
                Model()->UnSelectAll();
                Model()->UnHighlightAll();
            }
        }
        break;
    case 32:
        if (settings) {
            // A reference into the settings, so flipping it changes the stored setting itself;
            // Announce then informs the host.
            bool &v = settings->GLPar()->SelectFasteners;
            v = !v;
            Announce(this, child, "SelectFasteners",
                     v ? TranslateText("Крепеж подсвечивается вместе с панелью")
                       : TranslateText("Крепеж не подсвечивается автоматически"));
        }
        // Space is consumed even when there are no settings to switch.
        Key = 0;
        break;
    case 9: {
        if (!settings)
            break;
        bool &inside = settings->GLPar()->SelectObjectsInsideBlocks;
        TObject3D *obj = ObjUnderCursor();
        T3DObjectList *owner = obj ? obj->Owner() : nullptr;
        // With selection inside blocks on, Tab moves the selection from the object under the
        // cursor to the group that owns it. The group then becomes the object under the cursor, so
        // another Tab climbs from there: a panel in block A inside block B gives A, then B. A
        // layer or the model as owner ends the climb.
        if (inside && obj && obj->Selected() && owner && !dynamic_cast<TModel3D *>(owner) &&
            !dynamic_cast<TLayer3D *>(owner)) {
            obj->SetSelected(false);
            owner->SetSelected(true);
            SetObjUnderCursor(owner);
            // When the climb has ended and something is still selected, neither branch applies:
            // the mode stays as it is and Tab reaches the base unconsumed.
            Key = 0;
        } else if (!Model()->HasSelection()) {
            inside = !inside;
            Announce(this, child, "SelectBlocks",
                     inside ? TranslateText("Выделяются панели в блоках") : TranslateText("Выделяются блоки"));
            Key = 0;
        }
        break;
    }
    default:
        break;
    }
    TMoveLightAction::KeyDown(Key, Shift);
}

} // namespace window

// ---------------------------------------------------------------------------

TVortaScriptOptions::TVortaScriptOptions(TDesigner3D *ADS, IMainForm *AForm)
    : TScriptOptions(QString()), FDS(ADS), FForm(AForm)
{
}

QString TVortaScriptOptions::FloatToStr(double Value)
{
    TVtParams *p = VtParams;
    // RoundTo takes a power of ten, hence the minus sign: with 3 decimals, 12.34567 is rounded at
    // 10^-3 and gives 12.346. Three decimals also serve when no settings are loaded.
    const int digits = p ? p->Main()->DigitsCount : 3;
    return ::FloatToStr(RoundTo(Value, -digits), FormatSettings);
}

QString TVortaScriptOptions::FormatVariant(const Variant &Value)
{
    switch (Value.VarType()) {
    case varNull:
        return QString();
    case varSmallint:
    case varInteger:
    case varShortInt:
    case varByte:
    case varWord:
    case varLongWord:
    case varInt64:
        return QString::number(Value.AsInt64());
    case varUInt64:
        // The value travels as a signed number, and the cast restores the upper half of the
        // unsigned range: -1 becomes 18446744073709551615.
        return QString::number(uint64_t(Value.AsInt64()));
    case varSingle:
    case varDouble:
        return FloatToStr(Value.AsDouble());
    case varBoolean:
        return Value.AsInt64() ? TranslateText("Да") : TranslateText("Нет");
    default:
        return Value.AsString();
    }
}

// The default getters never bother the user: without a form, library or service they fall back to
// the base class. GetFurnMaterial and GetButtMaterial below open a selector instead and report a
// missing service in an error box.
std::shared_ptr<IFurnMaterial> TVortaScriptOptions::GetDefaultFurnMaterial()
{
    IVtLibrary *lib = FForm ? FForm->GetLibrary() : nullptr;
    if (lib && lib->HasMaterialService())
        return lib->ActiveMaterial();
    return TScriptOptions::GetDefaultFurnMaterial();
}

std::shared_ptr<IButtMaterial> TVortaScriptOptions::GetDefaultButtMaterial()
{
    IVtLibrary *lib = FForm ? FForm->GetLibrary() : nullptr;
    if (lib && lib->HasButtService())
        return lib->ActiveButt();
    return TScriptOptions::GetDefaultButtMaterial();
}

std::shared_ptr<IFurnMaterial> TVortaScriptOptions::GetFurnMaterial(TScriptOption *)
{
    IVtLibrary *lib = FForm ? FForm->GetLibrary() : nullptr;
    // Null may mean either a cancelled choice or, after the error box, no service; callers cannot
    // tell the two apart from the result.
    if (lib && lib->HasMaterialService())
        return lib->ChooseMaterial(0);
    TDialogs::ErrBox(TranslateText("Нет доступа к базе материалов"));
    return nullptr;
}

std::shared_ptr<IButtMaterial> TVortaScriptOptions::GetButtMaterial(TScriptOption *)
{
    IVtLibrary *lib = FForm ? FForm->GetLibrary() : nullptr;
    if (lib && lib->HasButtService()) {
        TButtSelectOptions opts;
        InitButtSelectOptions(opts, true, false);
        return lib->ChooseButt(opts);
    }
    TDialogs::ErrBox(TranslateText("Нет доступа к базе материалов"));
    return nullptr;
}

std::unique_ptr<TScriptFurnitureValue> TVortaScriptOptions::NewFurnitureValue()
{
    // Each call makes a fresh description owned by the adapter. The form goes along because the
    // adapter needs it to open the fitting selector.
    return std::make_unique<TFurnitureInfoAdapter>(std::make_unique<TFurnitureInfo>(FDS), FForm);
}

// ---------------------------------------------------------------------------

TFurnitureInfoAdapter::TFurnitureInfoAdapter(std::unique_ptr<TFurnitureInfo> AInfo, IMainForm *AForm)
    : FInfo(std::move(AInfo)), FForm(AForm)
{
}

TFurnitureInfoAdapter::~TFurnitureInfoAdapter() = default;

QString TFurnitureInfoAdapter::GetName() const
{
    return FInfo->GetName();
}

void TFurnitureInfoAdapter::SetName(const QString &AValue)
{
    FInfo->SetName(AValue);
}

QString TFurnitureInfoAdapter::GetFileName() const
{
    return FInfo->FileName();
}

void TFurnitureInfoAdapter::SetFileName(const QString &AValue)
{
    FInfo->SetFileName(AValue);
}

// Lets the user pick a fitting, starting from the current file name. Without a form, or when the
// choice is cancelled, it returns false and the description stays untouched.
bool TFurnitureInfoAdapter::Choose()
{
    QString file = FInfo->FileName(), code;
    const TParamFastener *param = nullptr;
    if (!FForm || !FForm->ChooseFastener(file, code, param, false))
        return false;
    FInfo->SetFileName(file);
    // A choice that brings no parametric fitting leaves SetParams uncalled.
    if (param)
        FInfo->SetParams(param);
    // The fitting is named after its file, without the folder but with the extension:
    // "lib/hinge.xml" gives "hinge.xml". Any name set earlier is replaced.
    FInfo->SetName(QFileInfo(file).fileName());
    return true;
}

void TFurnitureInfoAdapter::SaveTo(const TXmlNode &Node) const
{
    FInfo->SaveTo(Node);
}

void TFurnitureInfoAdapter::LoadFrom(const TXmlNode &Node)
{
    // An empty node leaves the current description as it was; it does not clear it. The XBS
    // variants treat a null node in the same way.
    if (Node.Handle())
        FInfo->LoadFrom(Node);
}

void TFurnitureInfoAdapter::SaveToXBS(TXBSNode *Node) const
{
    if (Node)
        FInfo->SaveToXBS(Node);
}

void TFurnitureInfoAdapter::LoadFromXBS(const TXBSNode *Node)
{
    if (Node)
        FInfo->LoadFromXBS(Node);
}

bool TFurnitureInfoAdapter::Empty() const
{
    return FInfo->Empty();
}

void TFurnitureInfoAdapter::Clear()
{
    FInfo->Clear();
}

void TFurnitureInfoAdapter::LoadFromFurnInfo(const TFurnitureInfo *Value)
{
    // Null is ignored, and so is the adapter's own description, as returned by GetInfo. Otherwise
    // the old description is destroyed, so pointers obtained from GetInfo before this call are no
    // longer valid.
    if (Value && Value != FInfo.get())
        FInfo = Value->MakeCopy();
}

// Copies by way of a temporary XBS document, so the target may be any implementation of
// TScriptFurnitureValue, not just this adapter.
void TFurnitureInfoAdapter::SaveToCopy(TScriptFurnitureValue &CopyFurn) const
{
    TXBSDoc doc;
    SaveToXBS(&doc);
    CopyFurn.LoadFromXBS(&doc);
}

// ---------------------------------------------------------------------------

void TModelState::Update(const T3DObjectList *Root)
{
    // The assignment below resets every field to its default, so the two flags that this walk does
    // not work out are saved and put back. A null Root therefore leaves an empty summary, and
    // Valid remains the caller's to set.
    const bool valid = Valid, drawing = IsDrawing;
    *this = TModelState();
    Valid = valid;
    IsDrawing = drawing;
    if (!Root)
        return;
    for (TObject3D *o : Root->GetEnumerator()) {
        const bool isLimits = dynamic_cast<TModelLimits *>(o) != nullptr;
        // Limits and layers are exempt: hiding one of them does not count as having invisible
        // objects.
        if (!o->Visible() && !isLimits && !dynamic_cast<TLayer3D *>(o))
            InvisibleObjects = true;
        // Groups are sorted by kind and then skipped, since the tests below are for single
        // objects. Their contents are visited by the same walk as objects of their own.
        if (o->List()) {
            if (dynamic_cast<TAsmKit *>(o)) {
                AsmKitExists = ElemsExists = true;
            } else if (auto *b = dynamic_cast<TFurnBlock *>(o)) {
                BlockExists = ElemsExists = true;
                // A block with a datum mode counts as furniture as well, even if it holds no
                // fastener.
                if (b->DatumMode() != fdmNone)
                    FurnitureExists = true;
            } else if (dynamic_cast<TFurnAsm *>(o)) {
                AssemblyExists = ElemsExists = true;
            } else if (dynamic_cast<TDraftBlock *>(o)) {
                DraftExists = ElemsExists = true;
            }
            continue;
        }
        // The first matching kind wins in this chain. The solid body and panel tests after it
        // stand apart, so one object can count in both places.
        if (dynamic_cast<TAuxLine3D *>(o)) {
            AuxExists = ElemsExists = true;
        } else if (dynamic_cast<TPlane3DObject *>(o)) {
            Elem2DExists = ElemsExists = true;
        } else if (dynamic_cast<TFastener *>(o)) {
            FurnitureExists = ElemsExists = true;
        } else if (dynamic_cast<TTriMesh *>(o)) {
            // Limits that are meshes are counted here too: two ordinary meshes and one limits
            // object give TriMeshCount 3 and ModelLimitsCount 1. They do not set ElemsExists, so
            // limits alone do not make a model count as having elements.
            ++TriMeshCount;
            if (isLimits)
                ++ModelLimitsCount;
            else
                ElemsExists = true;
        }
        if (dynamic_cast<TSolidBody *>(o))
            SolidBodyExists = true;
        if (auto *p = dynamic_cast<TFurnPanel *>(o)) {
            ++PanelCount;
            PanelExists = true;
            if (p->Plastics().Count() > 0)
                PlasticExists = true;
            if (p->Butts().Count() > 0)
                ButtExists = true;
            if (p->Cuts().Count() > 0)
                CutExists = true;
        }
    }
}
