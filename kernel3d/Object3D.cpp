/*
 * Implements the life, tree links, state, bounds and storage of a 3D object. Construct registers
 * the object and measures it, a T3DObjectList then owns it, and BeforeDestruction takes it out of
 * the selection, the highlight list and the owner before its memory goes. Size and placement
 * changes climb the owner chain until the root repaints; between BeginUpdate and EndUpdate they
 * are only marked. Selection, colour and visibility questions are answered by walking the same
 * chain upwards. Rebuilds spread sideways, through the notification list and the model's build
 * requests.
 */
#include "kernel3d/Object3D.h"

#include "core/XBSFormat.h"
#include "geometry/Geometry3DStorage.h"
#include "kernel3d/Designer3D.h"
#include "kernel3d/Edges3D.h"
#include "kernel3d/Model3D.h"
#include "kernel3d/Renderer3D.h"
#include "kernel3d/Streaming3D.h"
#include "platform/NativeXml.h"

#include <algorithm>
#include <cmath>
#include <cstring>

// The factory goes through MakeObject, so an object made from its class record is constructed and
// measured like one made by the templates.
const T3DObjectClass TObject3D::ClassInfo{"TObject3D", nullptr, [](TDesigner3D *DS, int ID) -> TObject3DPtr {
                                              return TObject3D::MakeObject<TObject3D>(DS, ID);
                                          }};

TObject3DPtr T3DObjectClass::CreateID(TDesigner3D *DS, int ID) const
{
    // A class record without a factory function counts as abstract.
    if (!Make)
        throw E3DError(Format("Can not create an object of the abstract class %s", QString::fromLatin1(Name)));
    return Make(DS, ID);
}

TObject3D *T3DObjectClass::CreateOwnedID(T3DObjectList *AOwner, int ID) const
{
    if (!AOwner)
        throw E3DError(QStringLiteral("Can not create 3d object outside DS"));
    // The object is made free and placed afterwards, so unlike CreateOwnedImpl its first measuring
    // does not see the future owner.
    TObject3DPtr obj = CreateID(AOwner->DS(), ID);
    return AOwner->Add(std::move(obj));
}

void TObject3DDelete::operator()(TObject3D *Obj) const noexcept
{
    if (!Obj)
        return;
    // Leaving the model has to happen while the object is still whole. Inside the base destructor
    // the derived parts are already gone, and virtual calls no longer reach them.
    Obj->BeforeDestruction();
    delete Obj;
}

TObject3D::TObject3D() = default;

TObject3D::~TObject3D()
{
    // Does nothing when the deleter has already run it, as FLeft is set by then.
    BeforeDestruction();
    FEdges.reset();
    FNotifications.reset();
    FParams.reset();
    // Temporary objects are made with the ID -1 and have nothing to give back to the generator.
    if (FUID > 0 && FDS)
        FDS->UIDGen()->DeleteUID(this);
}

void TObject3D::Construct(TDesigner3D *DS, int ID, T3DObjectList *AOwner)
{
    // Must come before NewUID, which is handed only the object and finds the requested ID in it.
    FUID = ID;
    // The owner's designer replaces the DS argument, so an object and its owner share one
    // designer.
    if (AOwner)
        DS = AOwner->DS();
    if (DS) {
        DS->UIDGen()->NewUID(this);
        FDS = DS;
        FModel = DS->Model();
    }
    FVisible = true;
    FColor = clNoColor3D;
    FCollisionDetection = true;
    FPosition = TVector3d(0, 0, 0);
    FRotation = IdentityQuaternion;
    FDefaultTransform = true;
    SetFlag(o3fMatrix, false);
    // The future owner is seen while the object is made (a list inside
    // another gets the smaller placeholder box); it does not hold it yet.
    FOwner = AOwner;
    // Both calls are virtual and reach the descendant's versions, because Construct runs after all
    // the C++ constructors. That is why this work is not done in the TObject3D constructor.
    SizeChanged();
    Created();
    FOwner = nullptr;
}

TObject3D *TObject3D::PlaceNew(TObject3DPtr Obj, T3DObjectList *AOwner)
{
    return AOwner->Add(std::move(Obj));
}

void TObject3D::BeforeDestruction() noexcept
{
    if (FLeft)
        return;
    // Set before anything else, so that a call coming back here during the clean-up returns at
    // once.
    FLeft = true;
    SetSelected(false);
    SetHighlighted(false);
    // ExtractChild hands back an owning pointer. Letting it delete the object would free it twice,
    // since the caller is already doing so.
    if (FOwner)
        FOwner->ExtractChild(this).release();   // being freed by the caller
}

void TObject3D::Free() noexcept
{
    if (!FOwner)
        return;   // a free object is freed by whoever holds it
    SetSelected(false);
    SetHighlighted(false);
    TObject3DPtr self = FOwner->ExtractChild(this);
    // Frees the object this method runs on; nothing after this line may touch a member.
    self.reset();
}

// --- ownership ---------------------------------------------------------------

void TObject3D::DoSetOwner(T3DObjectList *Value, TObject3DPtr &Hold)
{
    // Also covers Detach on a free object: both owners are null, and the caller gets an empty
    // pointer.
    if (Value == FOwner)
        return;
    // Refused before the object leaves its owner, so that a refused move
    // never drops it out of the model.
    if (Value && List() && Value->IsOwner(this))
        throw E3DError(QStringLiteral("Circular object reference"));
    // From here until AppendChild, Hold is the only owner of the object. It belongs to the caller,
    // so with a null Value the object outlives this method, and Detach can return it.
    if (FOwner)
        Hold = FOwner->ExtractChild(this);
    if (Value)
        Value->AppendChild(std::move(Hold));
    else
        SetSelected(false);
}

void TObject3D::SetOwner(T3DObjectList *Value)
{
    // Works only from one list to another. A free object is owned by somebody's smart pointer,
    // which this method cannot take over.
    if (!FOwner || !Value)
        throw E3DError(QStringLiteral("Can not change the owner of a free object"));
    TObject3DPtr hold;
    DoSetOwner(Value, hold);
}

TObject3DPtr TObject3D::Detach()
{
    TObject3DPtr hold;
    DoSetOwner(nullptr, hold);
    return hold;
}

int TObject3D::OwnerIndex() const noexcept
{
    return FOwner ? FOwner->IndexOf(this) : -1;
}

void TObject3D::SetOwnerIndex(int Value)
{
    if (FOwner)
        FOwner->ChangeObjectIndex(this, Value);
}

bool TObject3D::IsOwner(const TObject3D *Obj) const noexcept
{
    // The walk starts at the object itself, so an object counts as its own owner. DoSetOwner
    // relies on this to refuse putting a list into itself. A null Obj gives false.
    for (const TObject3D *o = this; o; o = o->FOwner)
        if (o == Obj)
            return true;
    return false;
}

T3DObjectList *TObject3D::FindOwner(const T3DObjectClass *OwnerClass) const noexcept
{
    // Accepts descendants of OwnerClass and returns the nearest; FindOwnerEquals wants exactly
    // that class.
    for (T3DObjectList *o = FOwner; o; o = o->FOwner)
        if (o->InheritsFrom(OwnerClass))
            return o;
    return nullptr;
}

TObject3D *TObject3D::FindOwnerEquals(const T3DObjectClass *OwnerClass) const noexcept
{
    for (T3DObjectList *o = FOwner; o; o = o->FOwner)
        if (o->ClassType() == OwnerClass)
            return o;
    return nullptr;
}

T3DObjectList *TObject3D::FindOwnerByParamSection(QByteArrayView Section) const
{
    // The search starts at the owner, so a section in the object's own parameters is not
    // considered.
    for (T3DObjectList *o = FOwner; o; o = o->FOwner)
        if (o->FParams && o->FParams->FindNode(Section))
            return o;
    return nullptr;
}

T3DObjectList *TObject3D::FindCommonOwner(const TObject3D *Obj) const noexcept
{
    if (!Obj)
        return nullptr;
    // Returns the common list nearest to Obj. Both walks start at the owners, so neither object
    // can be the answer: if this object directly owns Obj, the result is this object's owner or
    // something above it.
    for (T3DObjectList *a = Obj->FOwner; a; a = a->FOwner)
        for (T3DObjectList *b = FOwner; b; b = b->FOwner)
            if (a == b)
                return a;
    return nullptr;
}

T3DObjectList *TObject3D::AsList()
{
    // The flag is what makes the static_cast below valid, so only classes derived from
    // T3DObjectList may carry o3fList.
    if (!List())
        throw E3DError(QStringLiteral("The object is not list"));
    return static_cast<T3DObjectList *>(this);
}

TAppEnvironment *TObject3D::Environment() const
{
    return FDS ? FDS->Environment() : nullptr;
}

// --- state ---------------------------------------------------------------------

void TObject3D::MarkModelChanged() const noexcept
{
    if (FModel)
        FModel->Changed();
}

void TObject3D::SetVisible(bool Value)
{
    if (FVisible == Value)
        return;
    FVisible = Value;
    MarkModelChanged();
}

bool TObject3D::IsVisible() const noexcept
{
    // Every owner must be visible and the chain must end at the model itself. An object in a
    // detached branch is therefore not visible, whatever its own flag says.
    const TObject3D *o = this;
    for (; o->FOwner; o = o->FOwner)
        if (!o->FVisible)
            return false;
    return o->FVisible && o == o->FModel;
}

void TObject3D::SetSelected(bool Value)
{
    if (Selected() == Value)
        return;
    // The flag changes before the model is told, so handlers that ask Selected() see the new
    // value.
    SetFlag(o3fSelected, Value);
    if (FModel)
        FModel->SelectionChanged(this, Value);
    UpdateScene();
}

bool TObject3D::IsSelected() const noexcept
{
    for (const TObject3D *o = this; o; o = o->FOwner)
        if (o->Selected())
            return true;
    return false;
}

void TObject3D::SetHighlighted(bool Value)
{
    if (Highlighted() == Value)
        return;
    SetFlag(o3fHighlighted, Value);
    if (FModel)
        FModel->HighlightChanged(this, Value);
    UpdateScene();
}

bool TObject3D::IsHighlighted() const noexcept
{
    for (const TObject3D *o = this; o; o = o->FOwner)
        if (o->Highlighted())
            return true;
    return false;
}

void TObject3D::SetPicked(bool Value)
{
    if (Value) {
        SetSelected(true);
    } else {
        // Picked means selected or highlighted, so unpicking has to clear both, while picking only
        // selects.
        SetHighlighted(false);
        SetSelected(false);
    }
}

bool TObject3D::IsSelectable() const noexcept
{
    // One owner that refuses, such as a layer switched off, blocks everything below it.
    for (const TObject3D *o = this; o; o = o->FOwner)
        if (!o->SelectableSelf())
            return false;
    return true;
}

bool TObject3D::Animated() const
{
    // There is no flag on the object: being animated means that its UID is in the model's list.
    return FModel && FModel->AnimatedObjects().IndexOf(FUID) >= 0;
}

void TObject3D::SetAnimated(bool Value)
{
    if (!FModel)
        return;
    TUIDList &l = FModel->AnimatedObjects();
    if (Value) {
        if (l.IndexOf(FUID) < 0)
            l.Add(FUID);
        if (FDS)
            FDS->Repaint();
    } else {
        l.Remove(FUID);
    }
}

void TObject3D::SetColor(uint32_t Value)
{
    FColor = Value;
    UpdateScene();
}

void TObject3D::ResetColor()
{
    FColor = clNoColor3D;
    // Writes the field directly in the children instead of calling SetColor, which would ask for a
    // repaint per object; one repaint follows at the end.
    if (List())
        static_cast<T3DObjectList *>(this)->DoAction([](TObject3D *o) { o->FColor = clNoColor3D; });
    UpdateScene();
}

uint32_t TObject3D::DrawColor() const noexcept
{
    const TObject3D *o = this;
    // The nearest level that has something to say wins, and within a level highlight goes before
    // selection and selection before own colour. A child with its own colour thus keeps it under a
    // selected owner, while an uncoloured child takes the selection colour.
    for (;; o = o->FOwner) {
        if (o->Highlighted())
            return o->FDS ? o->FDS->HighlightedColor() : 0;
        if (o->Selected())
            return o->FDS ? o->FDS->SelectionLinesColor() : 0;
        if (o->FColor != clNoColor3D)
            return o->FColor;
        if (!o->FOwner)
            break;
    }
    if (!o->FDS)
        return 0;
    const TRenderer *r = o->FDS->Render();
    return r && r->ForceGreyLinesColor() ? o->FDS->GreyLinesColor() : o->FDS->LinesColor();
}

// --- change protocol -----------------------------------------------------------

void TObject3D::EndUpdate(bool Update)
{
    // Calls nest: only the outermost EndUpdate acts on the marks. With Update false they stay set
    // and wait for a later EndUpdate.
    --FUpdateLevel;
    if (!Update || Updating())
        return;
    // Size goes first, and SizeChanged clears both marks.
    if (HasFlag(o3fSizeUpdate))
        SizeChanged();
    else if (HasFlag(o3fTransformUpdate))
        TransformationChanged();
}

void TObject3D::UpdateScene()
{
    if (!Updating() && FDS)
        FDS->Repaint();
}

void TObject3D::SizeChanged()
{
    if (Updating()) {
        SetFlag(o3fSizeUpdate, true);
        return;
    }
    MarkModelChanged();
    // The identity matrix keeps the box in the object's own coordinates, so moving the object does
    // not change it. GetGlobalGabarits applies the placement later.
    if (CalculateSurroundGabarits(FGMin, FGMax, IdentityMatrix)) {
        FGCenter = VectorMiddle(FGMin, FGMax);
        // Half the box diagonal: a box of 3 x 4 x 12 has a diagonal of 13 and a radius of 6.5.
        FSphereRad = (FGMax - FGMin).Length() / 2;
        SetFlag(o3fSize, true);
    } else {
        FGCenter = TVector3d(0, 0, 0);
        FSphereRad = 0;
        SetFlag(o3fSize, false);
    }
    // Each owner measures itself again in turn, and only an object without owner asks for the
    // repaint.
    if (FOwner)
        FOwner->SizeChanged();
    else
        UpdateScene();
    FObjFlags &= ~(o3fSizeUpdate | o3fTransformUpdate);
}

void TObject3D::TransformationChanged()
{
    // Dropped even inside an update, so that a matrix asked for before EndUpdate is not the old
    // one.
    FObjFlags &= ~o3fMatrix;
    FDefaultTransform = false;
    if (Updating()) {
        SetFlag(o3fTransformUpdate, true);
        return;
    }
    MarkModelChanged();
    if (FModel)
        FModel->SetNeedTransform();
    // The object's own box is unaffected by a move, but the owner's box contains it at its new
    // place, so measuring starts one level up.
    if (FOwner)
        FOwner->SizeChanged();
    else
        UpdateScene();
    FObjFlags &= ~o3fTransformUpdate;
}

void TObject3D::Build()
{
    // An object of this class has no geometry to make. It only asks for the objects that depend on
    // it to be rebuilt.
    NotifyChanges();
    if (FModel)
        FModel->ProgressiveUpdate();
}

double TObject3D::ObjectAccuracy() const noexcept
{
    return FModel ? FModel->ModelBuildAccuracy() : 1;
}

void TObject3D::FullBuild()
{
    TObject3D *o = this;
    // Climbs while the direct owner carries o3fStruct and builds the topmost one reached. With A
    // holding B holding this object, A and B both flagged, A is built. An unflagged owner ends the
    // climb, even if a flagged one lies above it.
    while (o->FOwner && o->FOwner->HasFlag(o3fStruct))
        o = o->FOwner;
    o->Build();
}

void TObject3D::BuildIfCSG()
{
    // Finds the nearest flagged object, this one included, and lets FullBuild climb on from there.
    // Without one nothing is built.
    for (TObject3D *o = this; o; o = o->FOwner)
        if (o->HasFlag(o3fStruct)) {
            o->FullBuild();
            return;
        }
}

bool TObject3D::IsPartOfCSG() const noexcept
{
    for (const TObject3D *o = this; o; o = o->FOwner)
        if (o->HasFlag(o3fStruct))
            return true;
    return false;
}

void TObject3D::AddNotification(TObject3D *Obj)
{
    if (!FNotifications)
        FNotifications = std::make_unique<TList3D>();
    // The same object may be added several times, one entry per request. Equal entries are kept
    // side by side: adding A to [A, B] gives [A, A, B]. NotifyChanges depends on this order to
    // skip repeats.
    const int i = FNotifications->LastIndexOf(Obj);
    if (i >= 0)
        FNotifications->Insert(i + 1, Obj);
    else
        FNotifications->Add(Obj);
}

void TObject3D::RemoveNotification(TObject3D *Obj)
{
    if (!FNotifications)
        return;
    const int i = FNotifications->LastIndexOf(Obj);
    // Takes away one entry only, so an object added twice is still notified after one removal.
    if (i >= 0)
        FNotifications->Delete(i);
}

void TObject3D::NotifyChanges()
{
    // Without a model there is nobody to take the requests.
    if (!FNotifications || !FModel || FModel->ParamBuilding())
        return;
    for (int i = 0; i < FNotifications->Count(); ++i) {
        TObject3D *o = FNotifications->Items(i);
        // Comparing with the previous entry is enough because equal ones are neighbours: [A, A, B]
        // makes two requests.
        if (i == 0 || o != FNotifications->Items(i - 1))
            FModel->BuildRequest(o);
    }
}

// --- bounds --------------------------------------------------------------------

static void BoxCorners(const TVector3d &Min, const TVector3d &Max, const TMatrix4 &M, TVector3d &RMin,
                       TVector3d &RMax, bool First) noexcept
{
    for (int i = 0; i < 8; ++i) {
        // The bits of i choose the corner: i = 5 (binary 101) takes Max.x, Min.y, Max.z. All eight
        // are needed, because after a rotation any of them may be the outermost.
        const TVector3d c(i & 1 ? Max.x : Min.x, i & 2 ? Max.y : Min.y, i & 4 ? Max.z : Min.z);
        const TVector3d p = VectorTransform(c, M);
        if (First && i == 0) {
            RMin = RMax = p;
        } else {
            VectorMin(RMin, p, RMin);
            VectorMax(RMax, p, RMax);
        }
    }
}

void TObject3D::GetGlobalGabarits(TVector3d &Min, TVector3d &Max) const
{
    // This is the box around the turned box, so for a rotated object it can be larger than the
    // geometry needs.
    BoxCorners(FGMin, FGMax, GlobalMatrix(), Min, Max, true);
}

TVector3d TObject3D::GabMin() const
{
    TVector3d a, b;
    // Transforms all eight corners for one result; a caller that needs both ends should use
    // GetGlobalGabarits once.
    GetGlobalGabarits(a, b);
    return a;
}

TVector3d TObject3D::GabMax() const
{
    TVector3d a, b;
    GetGlobalGabarits(a, b);
    return b;
}

double TObject3D::DistanceToPoint(const TVector3d &Pos) const
{
    double s = 0;
    for (int i = 0; i < 3; ++i) {
        // Pos is in the object's own coordinates. An axis adds nothing while Pos lies between the
        // two faces. For a box from 0 to 10 on each axis, the point (13, 14, 5) gives 3, 4 and 0,
        // a distance of 5.
        const double d = std::max({FGMin[i] - Pos[i], 0.0, Pos[i] - FGMax[i]});
        s += d * d;
    }
    return std::sqrt(s);
}

double TObject3D::GetMaxSize() const
{
    return GSize().Max();
}

void TObject3D::PrepareToDraw(const TMatrix4 &M)
{
    zOrder = VectorTransformZ(ObjectToLocal(FGCenter), M);
}

// --- drawing -------------------------------------------------------------------

void TObject3D::DrawInRenderer(TRenderer *Renderer)
{
    // A hidden object is still drawn when the renderer is in its selected state.
    if (!FVisible && Renderer->State() != rosSelected)
        return;
    // Outside rendering no matrix, colour or state is pushed; Draw is called bare.
    if (!Renderer->Rendering()) {
        Draw(Renderer);
        return;
    }
    // The own colour gives way when the object or any owner is selected or highlighted.
    const bool hasColor = FColor != clNoColor3D && !IsSelected() && !IsHighlighted();
    Renderer->BeginObject(GlobalMatrix(), hasColor, FColor);
    Renderer->PushState(Highlighted() ? rosHighlighted : Selected() ? rosSelected : rosNormal);
    try {
        Draw(Renderer);
    } catch (...) {
        // Undone in the reverse order of opening, here and below. Without it an exception in Draw
        // would leave the renderer's state and object open for whatever is drawn next.
        Renderer->PopState();
        Renderer->EndObject(hasColor);
        throw;
    }
    Renderer->PopState();
    Renderer->EndObject(hasColor);
}


// --- own keys --------------------------------------------------------------------

void TObject3D::SaveToXBS(TXBSNode *Node) const
{
    // Only values that differ from the defaults are written, so LoadFromXBS must assume the same
    // defaults: visible, no colour, no placement.
    if (!FName.isEmpty())
        Node->WriteString("Name", FName);
    if (!FArtPos.isEmpty())
        Node->WriteString("ArtPos", FArtPos);
    if (FUID != 0)
        Node->WriteInteger("ID", FUID);
    if (!FVisible)
        Node->WriteBool("Vis", false, true);
    // The cast keeps the bits, so a colour such as 0xFF000000 is stored as -16777216 and comes
    // back unchanged when cast to unsigned again.
    if (FColor != clNoColor3D)
        Node->WriteInteger("Color", int32_t(FColor), int32_t(clNoColor3D));
    if (!FDefaultTransform) {
        TXBSNode *t = Node->NodeNew("Trans");
        t->WriteFloat("X", FPosition.x);
        t->WriteFloat("Y", FPosition.y);
        t->WriteFloat("Z", FPosition.z);
        t->WriteFloat("Rx", FRotation.ImagPart.x);
        t->WriteFloat("Ry", FRotation.ImagPart.y);
        t->WriteFloat("Rz", FRotation.ImagPart.z);
        t->WriteFloat("Rw", FRotation.RealPart);
    }
    if (FParams) {
        TXBSNode *p = Node->NodeNew("Params");
        p->AssignChildren(FParams.get());
    }
}

void TObject3D::LoadFromXBS(const TXBSNode *Node)
{
    FName = Node->ReadString("Name");
    FArtPos = Node->ReadString("ArtPos");
    FVisible = Node->ReadBool("Vis", true);
    FColor = uint32_t(Node->ReadInteger("Color", int32_t(clNoColor3D)));
    if (const TXBSNode *t = Node->FindNode("Trans")) {
        // A damaged placement (no number, a rotation that is not one) would
        // void the box of everything above the object: it reads as none.
        FPosition = StoredFinite(TVector3d(t->ReadFloat("X", 0), t->ReadFloat("Y", 0), t->ReadFloat("Z", 0)),
                                 ZeroVector);
        TQuaternion q;
        q.ImagPart = TVector3d(t->ReadFloat("Rx", 0), t->ReadFloat("Ry", 0), t->ReadFloat("Rz", 0));
        q.RealPart = t->ReadFloat("Rw", 0);
        FRotation = StoredRotation(q);
        // Called even when the numbers read are all zero: it clears FDefaultTransform, so a stored
        // Trans node is written again on the next save.
        TransformationChanged();
    } else {
        // The object may have been placed before it was read, so a missing node has to undo that.
        SetDefaultTransform();
    }
    if (const TXBSNode *p = Node->FindNode("Params"))
        SetParams(p);
    else
        FParams.reset();
}

static QString ColorText(uint32_t C)
{
    // Padded to eight digits: 0xFF becomes $000000FF. The loader needs the leading $ to accept the
    // text.
    return QStringLiteral("$") + QString::number(C, 16).toUpper().rightJustified(8, QLatin1Char('0'));
}

void TObject3D::SaveToXml(TXmlNode Node) const
{
    Node.WriteString("Name", FName);
    Node.WriteString("ArtPos", FArtPos);
    Node.WriteInteger("ID", FUID, 0);
    Node.WriteBool("Vis", FVisible, true);
    if (FColor != clNoColor3D || (Node.Document() && Node.Document()->WriteOnDefault()))
        Node.WriteString("Color", ColorText(FColor));
    if (!FDefaultTransform) {
        TXmlNode t = Node.NodeNew("Trans");
        t.WriteFloat("X", FPosition.x, 0);
        t.WriteFloat("Y", FPosition.y, 0);
        t.WriteFloat("Z", FPosition.z, 0);
        TVector3d axis;
        double angle;
        // XML holds the rotation as an axis and an angle in degrees, where XBS holds the four
        // quaternion numbers. A quarter turn is written as Ang 90.
        QuaternionToAxisAngle(FRotation, axis, angle);
        if (std::fabs(angle) > 1e-10) {
            t.WriteFloat("Rx", axis.x, 0);
            t.WriteFloat("Ry", axis.y, 0);
            t.WriteFloat("Rz", axis.z, 0);
            t.WriteFloat("Ang", angle * 180 / M_PI, 0);
        }
    }
}

void TObject3D::LoadFromXml(TXmlNode Node)
{
    FName = Node.ReadString("Name");
    FArtPos = Node.ReadString("ArtPos");
    FVisible = Node.ReadBool("Vis", true);
    // Set first, so that a missing, malformed or too large number leaves the object without a
    // colour.
    FColor = clNoColor3D;
    const QString c = Node.ReadString("Color");
    if (c.startsWith(QLatin1Char('$'))) {
        bool ok = false;
        const uint32_t v = c.mid(1).toUInt(&ok, 16);
        if (ok)
            FColor = v;
    }
    if (TXmlNode t = Node.FindNode("Trans")) {
        FPosition = StoredFinite(TVector3d(t.ReadFloat("X", 0), t.ReadFloat("Y", 0), t.ReadFloat("Z", 0)),
                                 ZeroVector);
        // No axis is written for a rotation of no angle: it reads as none, not
        // as whatever rotation the object had before it was read.
        TVector3d axis(t.ReadFloat("Rx", 0), t.ReadFloat("Ry", 0), t.ReadFloat("Rz", 0));
        FRotation = IdentityQuaternion;
        // A zero axis has no direction to normalize. Any other length is accepted: (0, 0, 2) reads
        // as (0, 0, 1).
        if (!axis.Empty()) {
            axis.Normalize();
            FRotation = StoredRotation(QuaternionFromAxisAngle(axis, t.ReadFloat("Ang", 0) * M_PI / 180));
        }
        TransformationChanged();
    } else {
        SetDefaultTransform();
    }
}

// --- class registration ------------------------------------------------------------

void TObject3D::RegisterClass(const T3DObjectClass *Cls, int ID, QByteArrayView XmlName)
{
    // Registration and the lookups below share one global registry, so a class must be registered
    // before a reader can find it by ID or XML name.
    T3DRegisteredClasses::Instance().Add(Cls, ID, XmlName);
}

int TObject3D::GetRegisteredID() const
{
    // Asks with ClassType, the object's actual class, even when called through a TObject3D
    // pointer.
    return T3DRegisteredClasses::Instance().GetStreamID(ClassType());
}

QByteArray TObject3D::GetRegisteredXml() const
{
    return T3DRegisteredClasses::Instance().GetXmlName(ClassType());
}

const T3DObjectClass *TObject3D::Find3DClass(int ID)
{
    return T3DRegisteredClasses::Instance().Get3DClass(ID);
}

const T3DObjectClass *TObject3D::Find3DClass(QByteArrayView Xml)
{
    return T3DRegisteredClasses::Instance().Get3DClass(Xml);
}

bool TObject3D::ClassRegistered() const noexcept
{
    return T3DRegisteredClasses::Instance().IsRegistered(ClassType());
}

// --- edges -------------------------------------------------------------------

T3DEdgeList *TObject3D::GetEdges()
{
    if (!FEdges)
        FEdges = std::make_unique<T3DEdgeList>(this);
    return FEdges.get();
}

int TObject3D::EdgesCount() const noexcept
{
    // Does not make the list, unlike Edges(), so counting costs an object without edges nothing.
    return FEdges ? FEdges->Count() : 0;
}

void TObject3D::ClearBindings() noexcept
{
    // Pointers obtained earlier from Edges() are dead after this.
    FEdges.reset();
}

void TObject3D::AddBindings(const TObject3D *Src, bool Transform)
{
    // Tested before Edges() is called, so that a source without edges does not leave an empty list
    // here.
    if (!Src || !Src->FEdges)
        return;
    T3DEdgeList *dest = Edges();
    const TMatrix4 m = Transform ? Src->GlobalMatrix() : IdentityMatrix;
    // Src may be this object: copy by index, the list grows meanwhile.
    const int n = Src->FEdges->Count();
    for (int i = 0; i < n; ++i) {
        // The count was taken before the loop, so adding an object's edges to itself ends: 3 edges
        // become 6. The clone is finished before Add can move the list's storage.
        T3DEdge e = Src->FEdges->Edges(i).Clone();
        if (Transform)
            e.Transform(m);
        dest->Add(std::move(e));
    }
}
