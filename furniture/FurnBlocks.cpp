// Blocks and their opening animation: the animation's steps and stored form,
// the roles' default axes, the block classes' stored forms.
#include "furniture/FurnBlocks.h"

#include "core/Localization.h"
#include "core/XBSFormat.h"
#include "furniture/FurnStored.h"
#include "geometry/Geometry3DQueries.h"
#include "geometry/Geometry3DStorage.h"
#include "kernel3d/Designer3D.h"
#include "kernel3d/Edges3D.h"
#include "kernel3d/Enumerators3D.h"
#include "platform/NativeXml.h"
#include "platform/Threads.h"

#include <cmath>
#include <numbers>

// Gives blocks of furniture an opening movement and stores it with them. A block's role picks a
// turn or a straight shift and an axis derived from the block's box, and the animation object then
// places the block anywhere between closed and open. Setting a target puts the block on the
// animated list. Each timer step then moves the position towards the target, and the block leaves
// the list on arrival. Block and animation share the closed placement, captured before the first
// movement and given back on closing. Saving and moving a block therefore close it first, and
// loading sets the role before the stored axes.
TV_3D_CLASS_IMPL(TAnimBlock3D, T3DObjectList);
TV_3D_CLASS_IMPL(TFurnAsm, TAnimBlock3D);
TV_3D_CLASS_IMPL(TAsmKit, TFurnAsm);
TV_3D_CLASS_IMPL(TDraftBlock, TAnimBlock3D);
TV_3D_CLASS_IMPL(TFurnBlock, TAnimBlock3D);
TV_3D_CLASS_IMPL(TParamBlock3D, TFurnBlock);

namespace {

// Tolerance on the 0 to 1 position, also used for the door shift: positions nearer to each other
// than this count as equal, and those nearer to 0 as closed.
constexpr double kPosAccuracy = 0.001;

// Documents of versions 1 to Below-1; a document without a version is a
// copy made in memory, which always takes the current form.
bool OlderDocument(const TXBSNode *Node, int Below) noexcept
{
    // With Below 12, version 11 is older, while version 12 and version 0 are not.
    const TXBSDoc *doc = Node->Doc();
    return doc && doc->Version() > 0 && doc->Version() < Below;
}

// Tests a range of ordinals, so the four hinged roles must stay adjacent in the enum, from
// latDoorLeft to latDoorLift.
bool IsDoorRole(TLumetAnimType T) noexcept
{
    return T >= latDoorLeft && T <= latDoorLift;
}

// Covers the two sliding doors and the drawer box. Like the door test, it relies on the enum's
// order.
bool IsSlideRole(TLumetAnimType T) noexcept
{
    return T >= latSDoorLeft && T <= latBox;
}

// Both tables are indexed by enum ordinal, so a new animation type or role needs its text at the
// same position.
const char *const kAnimTypeTexts[] = {"Нет", "Поворот", "Сдвиг"};
const char *const kLumetTypeTexts[] = {"Нет",          "По умолчанию",      "Дверь левая",      "Дверь правая",
                                       "Дверь откидная", "Дверь подъемная", "Дверь купе левая", "Дверь купе правая",
                                       "Ящик",          "Опора",             "Ручка",            "Фасад"};

// A block that belongs to no designer falls back on the system tick count, also in milliseconds.
uint32_t TickOf(const TObject3D *Obj)
{
    return Obj->DS() ? Obj->DS()->TickCount() : GetTickCount();
}

} // namespace

// --- TFurnAnimation -----------------------------------------------------------------------------

TFurnAnimation::TFurnAnimation(TAnimBlock3D *AObj) : FObj(AObj) {}

TFurnAnimation::~TFurnAnimation()
{
    // The owning block clears this pointer when it is itself being destroyed; touching the block
    // then would reach a half-destroyed object.
    if (!FObj)
        return;
    FObj->SetAnimated(false);
    if (FOrigTransformAssigned)
        FObj->SetTransformation(FOrigTransform);
}

void TFurnAnimation::SetDuration(double AValue) noexcept
{
    // NaN fails the comparison and infinity the finite test, so both become 0.1, as do zero and
    // negative values. AnimateObject can then divide by the duration.
    FDuration = AValue >= 0.1 && std::isfinite(AValue) ? AValue : 0.1;
}

void TFurnAnimation::SetAnimPos(double AValue)
{
    FObj->SetAnimated(false);
    // The target is set along with the position, so that no earlier target remains to be moved to.
    FDestAnimPos = AValue;
    ApplyAnimPos(AValue);
}

void TFurnAnimation::SetDistance(double AValue)
{
    // Closes the block before the axis changes, which also puts the duration back to 1.
    ResetAnimation();
    TVector3d dir = FAxisEnd - FAxisStart;
    // Coinciding axis points give no direction, so the shift then runs along z. With a start of
    // (0,0,0) and a distance of 300 the end becomes (0,0,300).
    dir = dir.Length() > 0 ? dir.NormalizeVec() : TVector3d(0, 0, 1);
    FAxisEnd = FAxisStart + dir * AValue;
}

void TFurnAnimation::AnimateTo(double Pos)
{
    if (std::abs(FAnimPos - Pos) < kPosAccuracy)
        return;
    FDestAnimPos = Pos;
    // A block already moving only gets the new target. It turns round from where it is, and its
    // step time and closed placement stay as they were.
    if (FObj->Animated())
        return;
    // The clock starts here, so the first step measures only the time since this call and not
    // since the last movement.
    FLastAnimTime = TickOf(FObj);
    if (!FOrigTransformAssigned) {
        FOrigTransform = FObj->Transformation();
        FOrigTransformAssigned = true;
    }
    FObj->SetAnimated(true);
}

void TFurnAnimation::AnimateObject(uint32_t Time)
{
    // Unsigned difference: right across the counter's wrap.
    const double dt = double(uint32_t(Time - FLastAnimTime));
    FLastAnimTime = Time;
    // The share of a full opening that passed in dt: 500 ms at a duration of 2 s gives 0.25. A
    // late timer tick makes a larger step, so the total time holds.
    const double step = dt / (FDuration * 1000);
    // The min and max stop the step at the target, so a long pause between ticks cannot carry the
    // block past it.
    double pos = FDestAnimPos > FAnimPos ? std::min(FDestAnimPos, FAnimPos + step)
                                         : std::max(FDestAnimPos, FAnimPos - step);
    ApplyAnimPos(pos);
    if (std::abs(FAnimPos - FDestAnimPos) < kPosAccuracy)
        FObj->SetAnimated(false);
}

// Places the block for position X, measured from the closed placement and not from the current
// one. Repeated steps therefore add up no rounding errors, and the same X gives the same
// placement.
void TFurnAnimation::ApplyAnimPos(double X)
{
    if (!FOrigTransformAssigned) {
        FOrigTransform = FObj->Transformation();
        FOrigTransformAssigned = true;
    }
    FObj->SetTransformation(FOrigTransform);
    if (std::abs(X) < kPosAccuracy) {
        // Once closed, the kept placement is let go. The block may be moved now, and the next
        // opening must capture its new placement.
        FOrigTransformAssigned = false;
        FAnimPos = X;
        return;
    }
    TVector3d axis = FAxisEnd - FAxisStart;
    switch (FAnimType) {
    case fatRotation: {
        // A hinge line without length turns about the y axis.
        axis = axis.Length() > 0 ? axis.NormalizeVec() : TVector3d(0, 1, 0);
        if (std::abs(FDoorShift) >= kPosAccuracy) {
            const TVector3d c = FObj->GCenter();
            TVector3d onLine{};
            ProjectPointOnLine(c, FAxisStart, axis, onLine);
            const TVector3d away = c - onLine;
            // Pushes the door from the hinge line towards its own centre, quickly at first and
            // then more slowly. A shift of 18 at X = 0.5 gives about 11.5, and the full 18 at X =
            // 1. Negative X counts as 0, since a fractional power of a negative number is NaN. A
            // centre lying on the hinge line has no outward direction and gets no shift.
            if (away.Length() > GeomAccuracy)
                FObj->TranslateLCS(away.NormalizeVec() * (FDoorShift * std::pow(X > 0 ? X : 0, 0.65)));
        }
        // The angle grows evenly with X: a door angle of 75 at X = 0.5 turns the door by 37.5
        // degrees, passed on in radians.
        FObj->Rotate(FObj->ObjectToGlobal(FAxisStart), FObj->NObjectToLocal(axis),
                     X * FDoorAngle * std::numbers::pi / 180);
        break;
    }
    case fatTranslation:
        // The axis is not normalised here: its length is the full travel, so X = 0.5 moves the
        // block half of it.
        FObj->TranslateLCS(axis * X);
        break;
    case fatNone:
        break;
    }
    FAnimPos = X;
}

// Closes the block but keeps its duration, unlike ResetAnimation, so that saving can still write
// the duration that was set. It does not take the block off the animated list; the caller does
// that.
void TFurnAnimation::ResetToOrigin()
{
    if (FOrigTransformAssigned) {
        FObj->SetTransformation(FOrigTransform);
        FOrigTransformAssigned = false;
    }
    FAnimPos = 0;
    FDestAnimPos = 0;
}

void TFurnAnimation::ResetAnimation()
{
    FObj->SetAnimated(false);
    if (std::abs(FAnimPos) >= kPosAccuracy && FOrigTransformAssigned) {
        FObj->SetTransformation(FOrigTransform);
        FOrigTransformAssigned = false;
    }
    FAnimPos = 0;
    FDestAnimPos = 0;
    FDuration = 1;
}

void TFurnAnimation::ToggleAnimatePos()
{
    // Decides by the position reached, not by the target: a door at 0.3 opens, even if it was just
    // closing.
    AnimateTo(FAnimPos >= 0.5 ? 0 : 1);
}

void TFurnAnimation::Transform(const TMatrix4 &Mt) noexcept
{
    FAxisStart = VectorTransform(FAxisStart, Mt);
    FAxisEnd = VectorTransform(FAxisEnd, Mt);
}

void TFurnAnimation::SaveToXBS(TXBSNode *Node) const
{
    // Files before version 12 keep the block's role in place of the type.
    const int type = OlderDocument(Node, 12) ? int(FObj->LumetType()) : int(FAnimType);
    Node->WriteInteger("AnimType", type);
    WriteVectorXBS(Node, "AxisStart", FAxisStart);
    WriteVectorXBS(Node, "AxisEnd", FAxisEnd);
    // The last arguments here and below equal the fallbacks used when loading; change them on both
    // sides together.
    Node->WriteFloat("Limit", FDoorAngle, 75);
    Node->WriteFloat("Duration", FDuration, 1);
    Node->WriteFloat("Shift", FDoorShift, 18);
}

void TFurnAnimation::LoadFromXBS(const TXBSNode *Node)
{
    const int32_t type = Node->ReadInteger("AnimType", 0);
    if (OlderDocument(Node, 12))
        FAnimType = LumetToAnimType(StoredEnum(type, latFacade, latNone));
    else
        FAnimType = StoredEnum(type, fatTranslation, fatNone);
    ReadVectorXBS(Node, "AxisStart", FAxisStart);
    ReadVectorXBS(Node, "AxisEnd", FAxisEnd);
    // One bad coordinate clears the whole point. If both points end up equal, a turn still has its
    // y axis to fall back on.
    for (TVector3d *v : {&FAxisStart, &FAxisEnd})
        if (!std::isfinite(v->x) || !std::isfinite(v->y) || !std::isfinite(v->z))
            *v = ZeroVector;
    FDoorAngle = StoredFinite(Node->ReadFloat("Limit", 75), 75);
    // Goes through the setter, so a stored duration of 0 becomes 0.1.
    SetDuration(Node->ReadFloat("Duration", 1));
    FDoorShift = StoredFinite(Node->ReadFloat("Shift", 18), 18);
}

TFurnAnimationType TFurnAnimation::LumetToAnimType(TLumetAnimType LumetType) noexcept
{
    if (IsDoorRole(LumetType))
        return fatRotation;
    if (IsSlideRole(LumetType))
        return fatTranslation;
    // Custom, support, handle and facade roles have no movement of their own.
    return fatNone;
}

void TFurnAnimation::FillAnimationTypeItems(QStringList &Items)
{
    for (const char *t : kAnimTypeTexts)
        Items.append(TranslateText(t));
}

void TFurnAnimation::FillLumetTypeItems(QStringList &Items)
{
    for (const char *t : kLumetTypeTexts)
        Items.append(TranslateText(t));
}

QString TFurnAnimation::GetAnimationTypeText(int Type)
{
    return Type >= 0 && Type < int(std::size(kAnimTypeTexts)) ? TranslateText(kAnimTypeTexts[Type]) : QString();
}

QString TFurnAnimation::GetLumetTypeText(int Type)
{
    return Type >= 0 && Type < int(std::size(kLumetTypeTexts)) ? TranslateText(kLumetTypeTexts[Type]) : QString();
}

// --- TAnimBlock3D -------------------------------------------------------------------------------

TAnimBlock3D::TAnimBlock3D() = default;

TAnimBlock3D::~TAnimBlock3D()
{
    // The block is going: its placement needs no restoring.
    if (FAnimation) {
        // Must come before the pointer is cleared. The animation is destroyed only after this
        // body, and with no block to refer to it leaves the placement alone.
        SetAnimated(false);
        FAnimation->FObj = nullptr;
    }
}

TFurnAnimation *TAnimBlock3D::Animation()
{
    if (!FAnimation)
        FAnimation = std::make_unique<TFurnAnimation>(this);
    return FAnimation.get();
}

void TAnimBlock3D::SetLumetType(TLumetAnimType Value)
{
    // Setting the same role again keeps axes that were adjusted by hand; ApplyDefaultAnimation
    // brings the defaults back.
    if (Value == FLumetType)
        return;
    FLumetType = Value;
    if (IsDoorRole(Value))
        Animation()->SetAnimType(fatRotation);
    else if (IsSlideRole(Value))
        Animation()->SetAnimType(fatTranslation);
    if (Value != latNone)
        ApplyDefaultAnimation(FLumetType);
    else
        FAnimation.reset();
}

void TAnimBlock3D::SetAnimationType(TFurnAnimationType Value)
{
    if (Value == fatNone) {
        FAnimation.reset();
        return;
    }
    Animation()->SetAnimType(Value);
    // Borrows the axes of a left door or a drawer box without changing the block's own role.
    ApplyDefaultAnimation(Value == fatRotation ? latDoorLeft : latBox);
}

void TAnimBlock3D::SetDoorAngle(double Value)
{
    if (!FAnimation)
        return;
    FAnimation->SetDoorAngle(Value);
    // Applies the current position again, so a door standing open shows the new angle at once.
    FAnimation->ApplyAnimPos(FAnimation->AnimPos());
}

void TAnimBlock3D::SetDoorShift(double Value)
{
    if (!FAnimation)
        return;
    FAnimation->SetDoorShift(Value);
    FAnimation->ApplyAnimPos(FAnimation->AnimPos());
}

void TAnimBlock3D::AnimateTo(double Pos)
{
    if (FAnimation)
        FAnimation->AnimateTo(Pos);
}

void TAnimBlock3D::ToggleAnimatePos()
{
    if (FAnimation)
        FAnimation->ToggleAnimatePos();
}

void TAnimBlock3D::ResetAnimation()
{
    if (FAnimation)
        FAnimation->ResetAnimation();
}

namespace {

// The default axes of a role on a box; the hinged doors take their hinge
// x and z from Left and Right.
void DefaultAxes(TFurnAnimation &A, TLumetAnimType Role, const TVector3d &Min, const TVector3d &Max,
                 const TVector3d &Left, const TVector3d &Right)
{
    // The order of the two points sets the sense of the turn. Left and right doors run along y in
    // opposite directions, so the same positive angle swings them opposite ways. Sliding doors and
    // drawers travel three quarters of the box: a door 600 wide moves 450, a drawer 500 deep moves
    // 375 along z. Other roles leave the axes as they are.
    const TVector3d c = (Min + Max) / 2;
    const TVector3d g = Max - Min;
    TVector3d s, e;
    switch (Role) {
    case latDoorLeft:
        s = {Left.x, Max.y, Left.z};
        e = {Left.x, Min.y, Left.z};
        break;
    case latDoorRight:
        s = {Right.x, Min.y, Right.z};
        e = {Right.x, Max.y, Right.z};
        break;
    case latDoorFlap:
        s = {Min.x, Min.y, Min.z};
        e = {Max.x, Min.y, Min.z};
        break;
    case latDoorLift:
        s = {Max.x, Max.y, Min.z};
        e = {Min.x, Max.y, Min.z};
        break;
    case latSDoorLeft:
        s = {Min.x, c.y, c.z};
        e = {Min.x + 0.75 * g.x, c.y, c.z};
        break;
    case latSDoorRight:
        s = {Max.x, c.y, c.z};
        e = {Max.x - 0.75 * g.x, c.y, c.z};
        break;
    case latBox:
        s = {c.x, c.y, Max.z};
        e = {c.x, c.y, Max.z + 0.75 * g.z};
        break;
    default:
        return;
    }
    A.SetAxisStart(s);
    A.SetAxisEnd(e);
}

} // namespace

void TAnimBlock3D::ApplyDefaultAnimation(TLumetAnimType ALumetType)
{
    TFurnAnimation *a = Animation();
    // Closes the block before its box is measured, and sets the duration back to 1.
    a->ResetAnimation();
    const TLumetAnimType role = ALumetType == latNone ? FLumetType : ALumetType;
    // Both hinges lie on the back (lowest z) edges of the box.
    DefaultAxes(*a, role, GMin(), GMax(), GMin(), TVector3d(GMax().x, GMin().y, GMin().z));
}

void TAnimBlock3D::ApplyVorta7DefaultAnimation()
{
    TFurnAnimation *a = Animation();
    a->ResetAnimation();
    // Both points start at the block's centre, so contents without edges leave them there. Only a
    // strictly smaller or larger x replaces a point, so the first of several equal ones is kept.
    TVector3d left = ObjectToGlobal(GCenter());
    TVector3d right = left;
    auto widen = [&](const TObject3D *o) {
        if (!o->HasEdges())
            return;
        for (const T3DEdge &e : *const_cast<TObject3D *>(o)->Edges())
            for (int i = 0; i < e.Count(); ++i) {
                const TVector3d p = e.GVertices(i);
                if (p.x < left.x)
                    left = p;
                if (p.x > right.x)
                    right = p;
            }
    };
    widen(this);
    for (TObject3D *o : GetEnumerator())
        widen(o);
    DefaultAxes(*a, FLumetType, GMin(), GMax(), left, right);
}

// Goes through SetLumetType, so the axes are worked out afresh for the opposite side. Roles
// without a left or right stay unchanged.
void TAnimBlock3D::ReflectLumetType()
{
    switch (FLumetType) {
    case latDoorLeft: SetLumetType(latDoorRight); break;
    case latDoorRight: SetLumetType(latDoorLeft); break;
    case latSDoorLeft: SetLumetType(latSDoorRight); break;
    case latSDoorRight: SetLumetType(latSDoorLeft); break;
    default: break;
    }
}

namespace {

template <class Pred>
TAnimBlock3D *FindBlockAbove(const TObject3D *Obj, Pred P)
{
    // The search starts at the owner, so Obj itself never matches, and a null Obj gives null.
    for (T3DObjectList *o = Obj ? Obj->Owner() : nullptr; o; o = o->Owner())
        if (o->InheritsFrom(TAnimBlock3D::StaticClass()) && P(static_cast<TAnimBlock3D *>(o)))
            return static_cast<TAnimBlock3D *>(o);
    return nullptr;
}

TAnimBlock3D *AsAnimBlock(TObject3D *Obj) noexcept
{
    return Obj && Obj->InheritsFrom(TAnimBlock3D::StaticClass()) ? static_cast<TAnimBlock3D *>(Obj) : nullptr;
}

// Obj, then everything below it, depth first.
template <class F>
void ForEachBlock(TObject3D *Obj, F Fn)
{
    if (!Obj)
        return;
    if (TAnimBlock3D *b = AsAnimBlock(Obj))
        Fn(b);
    if (Obj->List())
        for (TObject3D *o : static_cast<T3DObjectList *>(Obj)->GetEnumerator())
            if (TAnimBlock3D *b = AsAnimBlock(o))
                Fn(b);
}

} // namespace

TAnimBlock3D *TAnimBlock3D::FindAnimation(const TObject3D *Obj)
{
    // A block whose animation object has the type fatNone is passed over.
    return FindBlockAbove(Obj, [](TAnimBlock3D *b) { return b->HasAnimation(); });
}

TAnimBlock3D *TAnimBlock3D::FindLumetBlock(const TObject3D *Obj)
{
    return FindBlockAbove(Obj, [](TAnimBlock3D *b) { return b->LumetType() != latNone; });
}

TAnimBlock3D *TAnimBlock3D::FindOwnerByFurnType(const TObject3D *Obj, const QString &AFurnType)
{
    return FindBlockAbove(Obj, [&](TAnimBlock3D *b) { return b->FurnType() == AFurnType; });
}

void TAnimBlock3D::ResetAnimationRecursive(TObject3D *Obj)
{
    ForEachBlock(Obj, [](TAnimBlock3D *b) { b->ResetAnimation(); });
}

void TAnimBlock3D::ToogleAnimationRecursive(TObject3D *Obj)
{
    // Negative means not decided yet. The first block with an animation sets the target: if it
    // stands at 0.7, every animated block is sent to 0, even those already closed.
    double target = -1;
    ForEachBlock(Obj, [&](TAnimBlock3D *b) {
        if (!b->HasAnimation())
            return;
        if (target < 0)
            target = b->FAnimation->AnimPos() >= 0.5 ? 0 : 1;
        b->AnimateTo(target);
    });
}

void TAnimBlock3D::Animate(uint32_t Time)
{
    // The contents take their step before the block itself.
    T3DObjectList::Animate(Time);
    if (FAnimation)
        FAnimation->AnimateObject(Time);
}

void TAnimBlock3D::Transforming()
{
    T3DObjectList::Transforming();
    // Position 0 restores the closed placement and lets it go, so the next opening starts from
    // wherever the block has been moved to.
    if (FAnimation)
        FAnimation->SetAnimPos(0);
}

void TAnimBlock3D::SaveToXBS(TXBSNode *Node) const
{
    // Saving closes the block first: a stored block is always closed.
    if (FAnimation) {
        // Comes before the base class writes the object. Although the method is const, the block
        // itself changes: one that stood open is closed after saving.
        FAnimation->FObj->SetAnimated(false);
        FAnimation->ResetToOrigin();
    }
    T3DObjectList::SaveToXBS(Node);
    Node->WriteString("FurnType", FFurnType);
    Node->WriteInteger("LumetType", FLumetType);
    if (FAnimation)
        FAnimation->SaveToXBS(Node->NodeNew("Anim"));
}

void TAnimBlock3D::LoadFromXBS(const TXBSNode *Node)
{
    // Done before the base class loads, because destroying an animation restores the old closed
    // placement, which would otherwise overwrite the loaded one. The role is cleared directly so
    // that SetLumetType does not take the stored role for an unchanged one.
    FAnimation.reset();
    FLumetType = latNone;
    T3DObjectList::LoadFromXBS(Node);
    const bool older = OlderDocument(Node, 12);
    if (!older)
        SetLumetType(StoredEnum(Node->ReadInteger("LumetType", 0), latFacade, latNone));
    if (const TXBSNode *anim = Node->FindNode("Anim")) {
        // Older documents hold the role in the animation's node, so it is read from there.
        if (older)
            SetLumetType(StoredEnum(anim->ReadInteger("AnimType", 0), latFacade, latNone));
        // Must follow SetLumetType, whose default axes and duration would otherwise replace the
        // stored ones.
        Animation()->LoadFromXBS(anim);
    } else if (older) {
        SetLumetType(latNone);
    }
    FFurnType = Node->ReadString("FurnType");
}

// --- TFurnBlock, TParamBlock3D ------------------------------------------------------------------

void TFurnBlock::SaveToXBS(TXBSNode *Node) const
{
    TAnimBlock3D::SaveToXBS(Node);
    // Stored as its ordinal, so the order of the enum's values is part of the file format.
    Node->WriteInteger("DatumMode", FDatumMode);
    Node->WriteString("JointData", FJointData);
    Node->WriteFloat("JointLength", FJointLength);
    Node->WriteBool("Symmetrize", FSymmetrize);
}

void TFurnBlock::LoadFromXBS(const TXBSNode *Node)
{
    TAnimBlock3D::LoadFromXBS(Node);
    FDatumMode = StoredEnum(Node->ReadInteger("DatumMode", 0), fdmJoint, fdmNone);
    FJointData = Node->ReadString("JointData");
    // A joint length that is not finite is replaced by 0.
    FJointLength = StoredFinite(Node->ReadFloat("JointLength", 0), 0);
    FSymmetrize = Node->ReadBool("Symmetrize");
}

void TParamBlock3D::SaveToXml(TXmlNode Node) const
{
    TFurnBlock::SaveToXml(Node);
    Node.WriteString("ModelMaker", FModelMaker);
}

void TParamBlock3D::LoadFromXml(TXmlNode Node)
{
    TFurnBlock::LoadFromXml(Node);
    FModelMaker = Node.ReadString("ModelMaker");
}

void TParamBlock3D::SaveToXBS(TXBSNode *Node) const
{
    TFurnBlock::SaveToXBS(Node);
    Node->WriteString("ModelMaker", FModelMaker);
    // The kind is stored by ordinal too; new kinds belong after the existing ones, and the limit
    // used in LoadFromXBS must then follow.
    Node->WriteInteger("Kind", FBlockKind);
}

void TParamBlock3D::LoadFromXBS(const TXBSNode *Node)
{
    TFurnBlock::LoadFromXBS(Node);
    FModelMaker = Node->ReadString("ModelMaker");
    FBlockKind = StoredEnum(Node->ReadInteger("Kind", 0), pbkBlum, pbkNone);
}
