/*
 * Collects the parts of a model that get drawings, gathers their materials and carries finished
 * sheets to windows, files and libraries. A walk over the model's object lists turns bodies into
 * entries, merged through a hash from position text to entry, and a similar walk fills the
 * material lists whose switches decide what is drawn. An entry can write its description into a
 * window's information node, and a later run reads that node back to find the window again and to
 * test whether the part has changed. Sheets are built while the shared drafting state points at
 * their own document, and that state is put back even when building throws. Objects, windows and
 * links are plain pointers that are not owned, so they must outlive the entries that hold them.
 */
#include "drawings/DrawingsKernel.h"

#include "drawings/DrawingsClasses.h"
#include "drawings/DrawingsDrawersSizes.h"
#include "drawings/DrawingsLinks.h"
#include "drawings/DrawingsParams.h"

#include "core/DraftModule.h"
#include "core/LibManager.h"
#include "core/VorParams.h"
#include "core/Localization.h"
#include "core/VtReaderWriter.h"
#include "core/XBSFormat.h"
#include "draft2d/model/RWFiles.h"
#include "draft2d/model/TypebufOkn.h"
#include "draft2d/model/gprdat.h"
#include "furniture/FurnArticles.h"
#include "furniture/FurnBlocks.h"
#include "furniture/FurnPanel.h"
#include "furniture/FurnParts.h"
#include "furniture/Fasteners.h"
#include "furniture/SamePartTest.h"
#include "kernel3d/CSG_Operations.h"
#include "kernel3d/Designer3D.h"
#include "kernel3d/Layers3D.h"
#include "kernel3d/Meshes3D.h"
#include "kernel3d/Model3D.h"
#include "kernel3d/ObjectList3D.h"
#include "kernel3d/Streaming3D.h"
#include "platform/Classes.h"

#include <algorithm>

namespace drawings {

namespace {

// Null gives false, so callers can test an object before checking the pointer; derived classes
// count as a match.
bool Is(const TObject3D *Obj, const T3DObjectClass *Cls)
{
    return Obj && Obj->InheritsFrom(Cls);
}

// SaveTo writes the matrix as raw bytes and Compare reads it back with the same size, so another
// layout would break the stored information.
static_assert(sizeof(TMatrix4) == 128, "the stored world matrix is 16 doubles");

} // namespace

// ---------------------------------------------------------------------------
// TDrawingObj

TDrawingObj::TDrawingObj(TObject3D *AObj) : FObj(AObj)
{
    // The object is its own first link, in step with Count starting at 1: AddObject then
    // recognises it and does not count it a second time.
    if (AObj)
        LinkObjects.push_back(AObj);
}

TDrawingObj::~TDrawingObj() = default;

int TDrawingObj::ObjUID() const noexcept
{
    // The original's UID is used even while a working copy is drawn, so the number matches the one
    // SaveTo stores. An entry without an object gives 0.
    return OriginalObj() ? OriginalObj()->UID() : 0;
}

QString TDrawingObj::Position() const
{
    return FObj ? TDrawingCalc::GetObjArtPosFormat(*FObj) : QString();
}

void TDrawingObj::MakeCopy()
{
    // A second call stops here because the original is already remembered; a null object stops
    // here too, since Is gives false for it.
    if (FOrigObj || !Is(FObj, TFurnPanel::StaticClass()))
        return;
    T3DPtr<TFurnPanelCrop> copy = TObject3D::CreateTemp<TFurnPanelCrop>(FObj->DS());
    copy->Assign(FObj);
    // The world matrix goes in as the local one, so the copy stands where the panel stands without
    // needing the panel's parents.
    copy->SetLocalMatrix(FObj->GlobalMatrix());
    // The drawing mode has to be set before Build, which makes the geometry from it.
    copy->SetForDrawing(fcmDrawing);
    copy->Build();
    // The entry changes only after Build has succeeded. If a step above throws, the local pointer
    // releases the copy and the entry still shows the original.
    FOrigObj = FObj;
    FObj = copy.get();
    FCopy = std::move(copy);
}

void TDrawingObj::DeleteCopy()
{
    if (!FOrigObj)
        return;
    // The original comes back before the copy is released, so FObj is not left pointing at a
    // destroyed object.
    FObj = FOrigObj;
    FOrigObj = nullptr;
    FCopy.reset();
}

QStringList TDrawingObj::FastNames() const
{
    QStringList names;
    // Holes without a fastener are skipped and repeated names dropped: holes of B, A, B give A, B
    // after the sort.
    for (int i = 0; i < HoleList.Count(); ++i)
        if (const TFastener *f = HoleList[i]->Fastener)
            if (!names.contains(f->Name()))
                names.append(f->Name());
    names.sort();
    return names;
}

bool TDrawingObj::IsMakeDrawing(const TMaterialList &Materials) const
{
    const auto *mesh = dynamic_cast<const TTriMesh *>(FObj);
    // The lookup goes to the active list, all materials or those of selected bodies. A material
    // missing from it means no drawing, the same as one whose Drawing switch is off.
    const TDrawingMaterial *m = Materials.MaterialList().FindMat(mesh ? mesh->MaterialName() : QString());
    return m && m->Drawing;
}

void TDrawingObj::SaveTo(TXBSNode *Node) const
{
    Node->WriteInteger("ChildUID", Child3D_UID, 0);
    Node->WriteInteger("DrawingObjType", DrawingObjType, 0);
    Node->WriteInteger("Count", Count, 0);
    // The original is described, not the cropped working copy, so Compare can later set the stored
    // part against the model's part. Without an object just the counters and the holes are
    // written.
    if (const TObject3D *obj = OriginalObj()) {
        Node->WriteString("ObjName", obj->Name(), QString());
        Node->WriteString("ObjArtPos", obj->ArtPos(), QString());
        Node->WriteInteger("ObjUID", obj->UID(), 0);
        const TMatrix4 m = obj->GlobalMatrix();
        Node->WriteData("GlobalMatrix", &m, int(sizeof m));
        TXBS3D writer(nullptr);
        // The whole part is stored, not just its identity: Compare rebuilds it from this node to
        // find changes in shape.
        writer.SaveObj(obj, Node->FindOrCreate("Obj"));
    }
    HoleList.SaveToXBS(Node->FindOrCreate("Holes"));
}

bool TDrawingObj::Compare(const TXBSNode *Node)
{
    // The test runs from cheap to costly: identity and count first, then the number of holes, and
    // the part is rebuilt just when those agree. A failure at any stage skips the later ones.
    const TObject3D *orig = OriginalObj();
    bool same = orig && Node->ReadInteger("ObjUID", -1) == orig->UID()
                && Node->ReadString("ObjName") == orig->Name() && Node->ReadString("ObjArtPos") == orig->ArtPos()
                && Node->ReadInteger("Count", 0) == Count;
    if (same) {
        TDrillHoleList stored;
        if (const TXBSNode *holes = Node->FindNode("Holes"))
            stored.LoadFromXBS(holes);
        same = stored.Count() == HoleList.Count();
        const TXBSNode *objNode = Node->FindNode("Obj");
        if (same && objNode) {
            // The stored part is made again apart from the model and compared
            // with the model's part, holes included, as position numbering does.
            TDesigner3D temp;
            // The temporary designer is declared before the reader and the drilling, so it is
            // destroyed after them; they work with a part loaded into its model.
            TXBS3D reader(&temp);
            TObject3D *storedObj = reader.LoadObj(objNode, temp.Model());
            TMatrix4 m;
            // The stored matrix is the world placement and becomes the local one, as the rebuilt
            // part has none of the original's parents. Without that data the part keeps the
            // placement it was loaded with.
            if (Node->ReadData("GlobalMatrix", &m, int(sizeof m)))
                storedObj->SetLocalMatrix(m);
            THoleDrilling drilling;
            drilling.AddBody(storedObj);
            drilling.AddBody(const_cast<TObject3D *>(orig));
            drilling.DrillHoles();
            TBodyDrillInfo *storedInfo = drilling.Bodies.FindBodyInfo(storedObj);
            TBodyDrillInfo *origInfo = drilling.Bodies.FindBodyInfo(orig);
            // The recorded holes are added as copies, leaving both hole lists untouched. Loaded
            // holes must be pointed at the rebuilt part, while the entry's own holes keep the body
            // they already have.
            for (int i = 0; i < stored.Count(); ++i)
                storedInfo->Holes.Add(stored[i]->MakeCopy())->Body = storedObj;
            for (int i = 0; i < HoleList.Count(); ++i)
                origInfo->Holes.Add(HoleList[i]->MakeCopy());
            const TFurnPositionOptions options = VtParams ? VtParams->FurnPositions() : TFurnPositionOptions{};
            same = CreateSamePartTest(&drilling, options)->IsEqual(storedObj, const_cast<TObject3D *>(orig));
        } else if (same) {
            same = false;   // nothing stored to compare the part with
        }
    }
    // The flag is set on every normal return, so it reflects the latest comparison.
    IsChanged = !same;
    return same;
}

// ---------------------------------------------------------------------------
// TDrawingObjects

void TDrawingObjects::Clear() noexcept
{
    // The hash holds plain pointers into the entries, so the two must be emptied together.
    FItems.clear();
    FByArtPos.clear();
}

void TDrawingObjects::AddObjects(const T3DObjectList &Model, bool ADraftBlocksAsBlocks, bool)
{
    const bool selected = CreateDrawingsParams().MakeForSelected;
    AddObjectList(Model, ADraftBlocksAsBlocks, selected, false, true, false);
    // The second pass adds unselected parts lying directly in the model's list to entries the
    // first pass made: one selected and two unselected bodies of one position give one entry with
    // Count 3. It must come second, because a call with CreateNew false can join an entry but not
    // make one. Selected bodies met again are recognised by their links.
    if (selected)
        AddObjectList(Model, ADraftBlocksAsBlocks, selected, false, true, true);
    SortList();
}

void TDrawingObjects::AddObjectList(const T3DObjectList &List, bool ADraftBlocksAsBlocks, bool ASelected,
                                    bool IgnoreLayers, bool Recursive, bool AddUnSelected)
{
    const bool hidden = CreateDrawingsParams().ActiveSet()->AddHiddenObjects;
    for (int i = 0; i < List.Count(); ++i) {
        TObject3D *obj = List.GetObjectByIndex(i);
        if (!obj || Is(obj, TModelLimits::StaticClass()) || Is(obj, TFastener::StaticClass())
            || Is(obj, TFastenerHole::StaticClass()))
            continue;
        if (IgnoreLayers && (Is(obj, TLayer3D::StaticClass()) || Is(obj, TFurnBlock::StaticClass())))
            continue;
        // Visibility is tested on the listed object itself, before a clone is replaced by its
        // original.
        if (!obj->Visible() && !hidden)
            continue;
        if (Is(obj, T3DObjectClone::StaticClass())) {
            // From here on the original stands for the clone, in the type and selection tests as
            // well as in the entry.
            obj = static_cast<T3DObjectClone *>(obj)->Original();
            if (!obj)
                continue;
        }
        // A body or a CSG operation is taken as one part and its own list is not entered. With
        // AddUnSelected it may just join an existing entry; otherwise it is added when no
        // selection is asked for or when it is selected.
        if (Is(obj, TSolidBody::StaticClass()) || Is(obj, TCSGOperation::StaticClass())) {
            if (AddUnSelected)
                AddObject(obj, false);
            else if (!ASelected || obj->IsSelected())
                AddObject(obj, true);
        } else if (Recursive && obj->List()
                   && (Is(obj, TLayer3D::StaticClass()) || Is(obj, TFurnBlock::StaticClass())
                       || (ADraftBlocksAsBlocks && Is(obj, TDraftBlock::StaticClass())))) {
            AddObjectList(static_cast<const T3DObjectList &>(*obj), ADraftBlocksAsBlocks, ASelected, false, true,
                          false);
        }
    }
}

TDrawingObj *TDrawingObjects::AddObject(TObject3D *Obj, bool CreateNew)
{
    const QString &pos = Obj->ArtPos();
    TDrawingObj *entry = nullptr;
    // In this mode objects without a position skip the lookup, so they stay separate entries.
    // Otherwise the empty text is a key like any other and such objects are merged.
    if (!ModeForPartnerSoft || !pos.isEmpty())
        entry = FByArtPos.value(pos, nullptr);
    // A CSG operation gets an entry of its own even when its position is taken. With CreateNew
    // false nothing is added or counted here, and the result is the entry found by position, or
    // null.
    if (!entry || Is(Obj, TCSGOperation::StaticClass())) {
        if (!CreateNew)
            return entry;
        auto item = std::make_unique<TDrawingObj>(Obj);
        item->DrawingObjType = dotDrawing;
        FItems.push_back(std::move(item));
        TDrawingObj *added = FItems.back().get();
        // The first entry of a position keeps the key, so a later entry with the same position
        // does not displace it in lookups.
        if (!FByArtPos.contains(pos))
            FByArtPos.insert(pos, added);
        return added;
    }
    // The same object can be reached more than once, for example in both passes of AddObjects; the
    // link check keeps it from raising Count again.
    if (std::find(entry->LinkObjects.begin(), entry->LinkObjects.end(), Obj) == entry->LinkObjects.end()) {
        ++entry->Count;
        entry->LinkObjects.push_back(Obj);
    }
    return entry;
}

TDrawingObj *TDrawingObjects::AddOwnObject(TObject3D *Obj)
{
    auto item = std::make_unique<TDrawingObj>(Obj);
    item->DrawingObjType = dotDrawing;
    FItems.push_back(std::move(item));
    TDrawingObj *added = FItems.back().get();
    // The position is registered just when it is still free, so ObjectByArtPos goes on giving the
    // earlier entry.
    if (!FByArtPos.contains(Obj->ArtPos()))
        FByArtPos.insert(Obj->ArtPos(), added);
    return added;
}

TDrawingObj *TDrawingObjects::ObjectByArtPos(const QString &ArtPos) const
{
    return FByArtPos.value(ArtPos, nullptr);
}

void TDrawingObjects::SortList()
{
    // Each entry's position text made once; stable, so the first entry of a
    // position stays the first.
    std::vector<std::pair<QString, std::unique_ptr<TDrawingObj>>> keyed;
    keyed.reserve(FItems.size());
    for (auto &item : FItems) {
        QString key = item->Position();
        keyed.emplace_back(std::move(key), std::move(item));
    }
    // Texts are compared character by character, not as numbers, so position "10" comes before
    // "2".
    std::stable_sort(keyed.begin(), keyed.end(),
                     [](const auto &a, const auto &b) { return a.first.compare(b.first, Qt::CaseSensitive) < 0; });
    // The loop above left empty pointers in FItems, and they are filled here in sorted order. The
    // entries themselves do not move in memory, so the pointers in the hash stay valid.
    for (size_t i = 0; i < keyed.size(); ++i)
        FItems[i] = std::move(keyed[i].second);
}

void TDrawingObjects::MakeObjsCopy()
{
    for (auto &item : FItems)
        item->MakeCopy();
}

void TDrawingObjects::DeleteObjsCopy()
{
    for (auto &item : FItems)
        item->DeleteCopy();
}

void TDrawingObjects::RemoveIf(const std::function<bool(TDrawingObj &)> &Pred)
{
    // Going from the end keeps the indices still to be tested unchanged when an entry is erased.
    for (size_t i = FItems.size(); i-- > 0;) {
        if (!Pred(*FItems[i]))
            continue;
        // The hash must drop its pointer before the entry is destroyed. The search goes by
        // pointer, not by position text, so it leaves alone a key that belongs to another entry.
        for (auto it = FByArtPos.begin(); it != FByArtPos.end();)
            it = it.value() == FItems[i].get() ? FByArtPos.erase(it) : std::next(it);
        FItems.erase(FItems.begin() + std::ptrdiff_t(i));
    }
}

int TDrawingObjects::GetCountReplaceObjects() const noexcept
{
    return int(std::count_if(FItems.begin(), FItems.end(), [](const auto &i) { return !i->ExistWindows.empty(); }));
}

// ---------------------------------------------------------------------------
// Materials

void TDrawingMaterial::LoadFrom(const TXBSNode *Node)
{
    Name = Node->ReadString("Name");
    // A switch missing from the node counts as on, matching the default that SaveTo passes.
    Drawing = Node->ReadBool("Drawing", true);
    Specific = Node->ReadBool("Specific", true);
}

void TDrawingMaterial::SaveTo(TXBSNode *Node) const
{
    Node->WriteString("Name", Name, QString());
    Node->WriteBool("Drawing", Drawing, true);
    Node->WriteBool("Specific", Specific, true);
}

TDrawingMaterial *TMaterials::Add(const QString &AName)
{
    // Duplicates are not checked here. Callers that need unique names ask Find first, as AddName
    // does; with duplicates FindMat gives the first.
    FItems.push_back(std::make_unique<TDrawingMaterial>(AName));
    return FItems.back().get();
}

TDrawingMaterial *TMaterials::FindMat(const QString &AName) const noexcept
{
    for (const auto &m : FItems)
        if (m->Name == AName)
            return m.get();
    return nullptr;
}

void TMaterials::AddList(const TMaterials &Source)
{
    for (const auto &m : Source.FItems)
        FItems.push_back(m->CreateCopy());
}

void TMaterials::Synchronize(const TMaterials &Source)
{
    // Just the materials present in both lists change; nothing is added or removed, and the order
    // stays.
    for (const auto &m : Source.FItems)
        if (TDrawingMaterial *own = FindMat(m->Name))
            own->Assign(*m);
}

int TMaterials::SpecificCount() const noexcept
{
    return int(std::count_if(FItems.begin(), FItems.end(), [](const auto &m) { return m->Specific; }));
}

void TMaterials::LoadFrom(const TXBSNode *Node)
{
    // With no stored list the model's materials keep their present switches.
    if (!Node || Node->Count() == 0)
        return;
    // For a model with A, B, C and stored C, X, A, the stored entries come in first as C, X, A,
    // then the missing B is added with its present switches, and X is dropped because the model
    // lacks it. The result is C, A, B.
    std::vector<std::unique_ptr<TDrawingMaterial>> model = std::move(FItems);
    FItems.clear();
    for (int i = 0; i < Node->Count(); ++i)
        Add(QString())->LoadFrom(Node->GetNode(i));
    for (const auto &m : model)
        if (!FindMat(m->Name))
            FItems.push_back(m->CreateCopy());
    const auto inModel = [&](const QString &Name) {
        return std::any_of(model.begin(), model.end(), [&](const auto &m) { return m->Name == Name; });
    };
    // Erasing from the end leaves the positions still to be checked in place.
    for (int i = Count() - 1; i >= 0; --i)
        if (!inModel(FItems[size_t(i)]->Name))
            FItems.erase(FItems.begin() + i);
}

void TMaterials::SaveTo(TXBSNode *Node) const
{
    // The old nodes go first, so saving again into the same node does not pile up entries.
    Node->NodesClear();
    for (const auto &m : FItems)
        m->SaveTo(Node->NodeNew(""));
}

void TMaterialList::Clear() noexcept
{
    FAllMaterialList.Clear();
    FSelectedMaterialList.Clear();
    FOnlySelected = false;
}

void TMaterialList::AddName(const QString &AName, bool ASelected)
{
    if (!FAllMaterialList.Find(AName))
        FAllMaterialList.Add(AName);
    // A material of a selected body stands in both lists as two separate objects with their own
    // switches, which is why SetOnlySelected has to carry the switches across.
    if (ASelected && !FSelectedMaterialList.Find(AName))
        FSelectedMaterialList.Add(AName);
}

void TMaterialList::AddMaterials(const T3DObjectList &Model, bool ADraftBlocksAsBlocks)
{
    AddFrom(Model, ADraftBlocksAsBlocks);
}

void TMaterialList::AddFrom(const T3DObjectList &List, bool ADraftBlocksAsBlocks)
{
    for (int i = 0; i < List.Count(); ++i) {
        TObject3D *obj = List.GetObjectByIndex(i);
        if (!obj || Is(obj, TModelLimits::StaticClass()) || Is(obj, TFastener::StaticClass()))
            continue;
        if (Is(obj, T3DObjectClone::StaticClass())) {
            // A clone contributes its original's materials, and the original's selection decides
            // whether they count as selected.
            obj = static_cast<T3DObjectClone *>(obj)->Original();
            if (!obj)
                continue;
        }
        if (Is(obj, TSolidBody::StaticClass())) {
            const bool selected = obj->IsSelected();
            // The cast relies on TSolidBody being derived from TTriMesh; a body class outside that
            // line must not reach it.
            AddName(static_cast<TTriMesh *>(obj)->MaterialName(), selected);
            if (Is(obj, TFurnPanel::StaticClass())) {
                const auto &panel = static_cast<const TFurnPanel &>(*obj);
                for (int k = 0; k < panel.Plastics().Count(); ++k)
                    AddName(panel.Plastics()[k]->Material(), selected);
                for (int k = 0; k < panel.Butts().Count(); ++k)
                    if (panel.Butts()[k]->ButtType() == fbtSheet)
                        AddName(panel.Butts()[k]->Material(), selected);
            } else if (Is(obj, TObsoleteBentPanel::StaticClass())) {
                const auto &bent = static_cast<const TObsoleteBentPanel &>(*obj);
                for (int k = 0; k < bent.BentMaterials().Count(); ++k)
                    AddName(bent.BentMaterials()[k]->Material(), selected);
            }
        } else if (obj->List()
                   && (Is(obj, TLayer3D::StaticClass()) || Is(obj, TFurnBlock::StaticClass())
                       || (ADraftBlocksAsBlocks && Is(obj, TDraftBlock::StaticClass())))) {
            AddFrom(static_cast<const T3DObjectList &>(*obj), ADraftBlocksAsBlocks);
        }
    }
}

void TMaterialList::SetOnlySelected(bool Value)
{
    // Setting the same value again must do nothing, because a copy from the inactive list would
    // overwrite switches changed in the active one.
    if (Value == FOnlySelected)
        return;
    // If A was switched off in the full list, it is off in the selected list after this call. A
    // material that the other list lacks keeps its own switches.
    if (Value)
        FSelectedMaterialList.Synchronize(FAllMaterialList);
    else
        FAllMaterialList.Synchronize(FSelectedMaterialList);
    FOnlySelected = Value;
}

// ---------------------------------------------------------------------------
// Sheets

TCustomDrawingForm::~TCustomDrawingForm() = default;

TCustomDrawing2DForm::TCustomDrawing2DForm(TDrawingObj *ADrawingObj)
    : TCustomDrawingForm(ADrawingObj), FOblOkn(std::make_unique<TOblOkn>(QString(), 1.0))
{
}

TCustomDrawing2DForm::~TCustomDrawing2DForm()
{
    // This runs while the document still exists, since members are destroyed after the
    // destructor's body. The shared state must then let go of the document, or it would keep a
    // dangling pointer.
    FOblOkn->AllClear();
    TDraftState &state = DraftState();
    if (state.CurrentOblOkn == FOblOkn.get())
        state.CurrentOblOkn = nullptr;
}

void TCustomDrawing2DForm::DrawAction()
{
    // The three values are read before anything is changed, as they are the caller's state to
    // return to. BuildSheet may change the scale freely.
    TDraftState &state = DraftState();
    const bool drawOff = state.DrawOff;
    const double mstb = state.mstb;
    TOblOkn *current = state.CurrentOblOkn;
    // The hole rows may change the dimension style for the sheet (a chain
    // link's arrow kind): the user's style comes back with the scale.
    const TSizeStyleScope style;
    state.DrawOff = true;
    state.CurrentOblOkn = FOblOkn.get();
    try {
        BuildSheet();
    } catch (...) {
        // The state is shared by all drafting code, so it is restored before the exception goes
        // on; otherwise later drawing would land in this sheet.
        state.DrawOff = drawOff;
        state.mstb = mstb;
        state.CurrentOblOkn = current;
        throw;
    }
    state.DrawOff = drawOff;
    state.mstb = mstb;
    state.CurrentOblOkn = current;
}

void TCustomDrawing2DForm::CreateWindow(const QString &AName)
{
    IDrawingWindow *window = DrawingWindows().CreateWindow(MakeValidFileName(AName, false));
    // If the host gives no window, nothing is shown and the Window pointer keeps its earlier
    // value.
    if (!window)
        return;
    Window = window;
    window->Sheet().Assign(*FOblOkn);
    // A sheet just made holds no edit of the user's: a run that makes it
    // again replaces it unasked.
    window->Sheet().SetEditOkn(false);
    // This node is what TDrawingForms reads to find the window again and what Compare checks on a
    // later run.
    if (DrawingObj)
        DrawingObj->SaveTo(&window->DrawingInfo());
    ActivateWindow();
}

void TCustomDrawing2DForm::ActivateWindow()
{
    if (Window)
        Window->Activate();
}

void TCustomDrawing2DForm::WriteSheet(TStream &Stream)
{
    TVtStreamWrapper wrapper(&Stream);
    TRWFiles::WriteOblToStream(*FOblOkn, wrapper);
}

void TCustomDrawing2DForm::SaveToFile(const QString &FileName)
{
    TDraftState &state = DraftState();
    TOblOkn *current = state.CurrentOblOkn;
    // The sheet is the current document while it is written, and the previous one returns on
    // success and on failure alike.
    state.CurrentOblOkn = FOblOkn.get();
    try {
        TRWFiles::WriteOblToFile(*FOblOkn, FileName);
    } catch (...) {
        state.CurrentOblOkn = current;
        throw;
    }
    state.CurrentOblOkn = current;
}

void TCustomDrawing2DForm::SaveToLibrary(ILibrary &Library, const QString &AName)
{
    TMemoryStream stream;
    WriteSheet(stream);
    // Writing leaves the position at the end of the data, so it is set back for the library to
    // read the sheet from its start.
    stream.SetPosition(0);
    // Adding under an existing name replaces that entry once the new data is
    // written, so a failed write keeps the old sheet.
    QString folder = Library.GetActivePath();
    // Folder "A" and name "B" give "A\B.ldw"; a folder already ending in a backslash gets no
    // second one, and an empty path leaves just the file name.
    if (!folder.isEmpty() && !folder.endsWith(QLatin1Char('\\')))
        folder += QLatin1Char('\\');
    Library.AddFromStream(folder + MakeValidFileName(AName, false) + QStringLiteral(".ldw"), stream);
}

// ---------------------------------------------------------------------------
// TDrawingForms

int TDrawingForms::GetChildDrawingObjType(IDrawingWindow &Window)
{
    // A window without drawing information reads as 0, which is dotNone.
    return Window.DrawingInfo().ReadInteger("DrawingObjType", 0);
}

int TDrawingForms::GetChildModelID(IDrawingWindow &Window)
{
    return Window.DrawingInfo().ReadInteger("ChildUID", -1);
}

int TDrawingForms::GetChildObjectID(IDrawingWindow &Window)
{
    // The default is -1 and not 0, because ObjUID gives 0 for an entry without an object and a
    // window without information must not match it.
    return Window.DrawingInfo().ReadInteger("ObjUID", -1);
}

void TDrawingForms::GetChildListByModelID(std::vector<IDrawingWindow *> &List, int ModelID)
{
    List.clear();
    for (IDrawingWindow *w : DrawingWindows().Windows())
        if (GetChildModelID(*w) == ModelID)
            List.push_back(w);
}

namespace {

// Moves the windows of Source that pass Test to the front of List, in their order.
template <class F>
void MoveToFront(std::vector<IDrawingWindow *> &Source, std::vector<IDrawingWindow *> &List, F Test)
{
    // With 1, 2, 3, 4 in Source, 9 in List and a test passed by 2 and 4, List becomes 2, 4, 9 and
    // Source keeps 1, 3. Windows taken by one call are therefore not offered to the next.
    std::vector<IDrawingWindow *> moved, kept;
    for (IDrawingWindow *w : Source)
        (Test(*w) ? moved : kept).push_back(w);
    List.insert(List.begin(), moved.begin(), moved.end());
    Source = std::move(kept);
}

} // namespace

void TDrawingForms::GetChildListByDrawingType(std::vector<IDrawingWindow *> &Source,
                                              std::vector<IDrawingWindow *> &List, int DrawingType, bool ClearList)
{
    // Without clearing, successive calls gather several types in one list, and the type asked for
    // last stands first.
    if (ClearList)
        List.clear();
    MoveToFront(Source, List, [&](IDrawingWindow &w) { return GetChildDrawingObjType(w) == DrawingType; });
}

void TDrawingForms::GetChildListByObjUID(std::vector<IDrawingWindow *> &Source, std::vector<IDrawingWindow *> &List,
                                         int ObjUID)
{
    // Source and List must be different vectors, since clearing List would otherwise empty Source
    // before the search.
    List.clear();
    MoveToFront(Source, List, [&](IDrawingWindow &w) { return GetChildObjectID(w) == ObjUID; });
}

QString GetLibraryOverwriteWarning()
{
    // The promise about equal names rests on SaveToLibrary, which adds under the existing name and
    // so replaces that entry; the two must change together.
    return TranslateText("При выборе существующей библиотеки, она НЕ будет перезаписана.") + QStringLiteral("\n")
           + TranslateText("Новые документы будут добавлены в библиотеку.") + QStringLiteral("\n")
           + TranslateText("При совпадении имен, существующие документы будут перезаписаны!");
}

} // namespace drawings
