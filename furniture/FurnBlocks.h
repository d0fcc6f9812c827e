// Blocks of furniture objects (a door with its fittings, a drawer, a cabinet
// assembly) and their opening animation. A block's role (left or right door,
// flap, lift door, sliding door, drawer box ...) gives it a default
// animation: a turn about a hinge line on one edge of its box, or a straight
// pull. The animation moves the block's own placement over time; the model's
// animation timer drives it with the designer's tick count, so a test that
// gives the designer a clock of its own drives the animation too.
#pragma once

#include "furniture/FurnTypes.h"
#include "kernel3d/ObjectList3D.h"

#include <QStringList>

#include <memory>

class TAnimBlock3D;

enum TFurnAnimationType : uint8_t { fatNone, fatRotation, fatTranslation };

// The role of a block in the Lumet export (stored as its ordinal).
enum TLumetAnimType : uint8_t {
    latNone,
    latCustom,
    latDoorLeft,
    latDoorRight,
    latDoorFlap,
    latDoorLift,
    latSDoorLeft,
    latSDoorRight,
    latBox,
    latFurnSupport,
    latFurnHandle,
    latFacade
};

enum TParamBlockKind : uint8_t { pbkNone, pbkBoxes, pbkDoors, pbkBlum };

// The opening of one block: 0 closed, 1 open. The closed placement is kept
// while the block stands open, so that closing restores it exactly.
class TFurnAnimation : public TObject
{
public:
    explicit TFurnAnimation(TAnimBlock3D *AObj);
    // Leaves the animated list and restores the closed placement.
    ~TFurnAnimation() override;
    TFurnAnimation(const TFurnAnimation &) = delete;
    TFurnAnimation &operator=(const TFurnAnimation &) = delete;

    TAnimBlock3D *Obj() const noexcept { return FObj; }
    TFurnAnimationType AnimType() const noexcept { return FAnimType; }
    void SetAnimType(TFurnAnimationType AValue) noexcept { FAnimType = AValue; }
    double AnimPos() const noexcept { return FAnimPos; }
    // Stops a running animation and applies the position at once.
    void SetAnimPos(double AValue);
    // The hinge line of a turn, or the full pull vector of a shift, in the
    // block's coordinates.
    const TVector3d &AxisStart() const noexcept { return FAxisStart; }
    void SetAxisStart(const TVector3d &AValue) noexcept { FAxisStart = AValue; }
    const TVector3d &AxisEnd() const noexcept { return FAxisEnd; }
    void SetAxisEnd(const TVector3d &AValue) noexcept { FAxisEnd = AValue; }
    // Opening angle of a turn, degrees.
    double DoorAngle() const noexcept { return FDoorAngle; }
    void SetDoorAngle(double AValue) noexcept { FDoorAngle = AValue; }
    // Outward shift of a turning door away from its hinge line (mm).
    double DoorShift() const noexcept { return FDoorShift; }
    void SetDoorShift(double AValue) noexcept { FDoorShift = AValue; }
    // Seconds for a full opening; never below 0.1.
    double Duration() const noexcept { return FDuration; }
    void SetDuration(double AValue) noexcept;
    double Distance() const noexcept { return (FAxisEnd - FAxisStart).Length(); }
    // Resets the animation and moves AxisEnd along the axis to that distance.
    void SetDistance(double AValue);

    // Starts moving towards Pos on the model's timer.
    void AnimateTo(double Pos);
    // One timer step at Time (milliseconds of the designer's clock).
    void AnimateObject(uint32_t Time);
    // Stops, closes and sets the duration back to 1.
    void ResetAnimation();
    void Invert() noexcept { std::swap(FAxisStart, FAxisEnd); }
    void ToggleAnimatePos();
    // Both axis points carried as points.
    void Transform(const TMatrix4 &Mt) noexcept;

    void SaveToXBS(TXBSNode *Node) const;
    void LoadFromXBS(const TXBSNode *Node);

    static TFurnAnimationType LumetToAnimType(TLumetAnimType LumetType) noexcept;
    static void FillAnimationTypeItems(QStringList &Items);
    static void FillLumetTypeItems(QStringList &Items);
    // Empty for a value out of range.
    static QString GetAnimationTypeText(int Type);
    static QString GetLumetTypeText(int Type);

private:
    friend class TAnimBlock3D;
    void ApplyAnimPos(double X);
    void ResetToOrigin();

    TAnimBlock3D *FObj;
    TFurnAnimationType FAnimType = fatNone;
    TTransformation FOrigTransform{};
    bool FOrigTransformAssigned = false;
    uint32_t FLastAnimTime = 0;
    double FAnimPos = 0;
    double FDestAnimPos = 0;
    TVector3d FAxisStart{0, 0, 0};
    TVector3d FAxisEnd{0, 0, 0};
    double FDoorAngle = 75;
    double FDoorShift = 18;
    // A new animation moves at once: a zero duration would divide by zero.
    double FDuration = 1;
};

class TAnimBlock3D : public T3DObjectList
{
    TV_3D_CLASS(TAnimBlock3D)
public:
    TAnimBlock3D();
    ~TAnimBlock3D() override;

    TLumetAnimType LumetType() const noexcept { return FLumetType; }
    // A door, flap or lift role makes a turn, a sliding door or drawer box a
    // shift, with the role's default axes; latNone drops the animation.
    void SetLumetType(TLumetAnimType Value);
    TLumetAnimType AnimType() const noexcept { return FLumetType; }
    void SetAnimType(TLumetAnimType Value) { SetLumetType(Value); }
    TFurnAnimationType AnimationType() const noexcept { return FAnimation ? FAnimation->AnimType() : fatNone; }
    void SetAnimationType(TFurnAnimationType Value);
    double DoorAngle() const noexcept { return FAnimation ? FAnimation->DoorAngle() : 0; }
    void SetDoorAngle(double Value);
    double DoorShift() const noexcept { return FAnimation ? FAnimation->DoorShift() : 0; }
    void SetDoorShift(double Value);
    const QString &FurnType() const noexcept { return FFurnType; }
    void SetFurnType(const QString &Value) { FFurnType = Value; }
    // Made on first use.
    TFurnAnimation *Animation();
    bool HasAnimation() const noexcept { return FAnimation && FAnimation->AnimType() != fatNone; }

    void AnimateTo(double Pos);
    void ToggleAnimatePos();
    void ResetAnimation();
    // The role's default axes on the block's box (latNone: the block's own role).
    void ApplyDefaultAnimation(TLumetAnimType ALumetType);
    // The defaults of models from an earlier generation: the hinges of
    // doors lie on the outermost edge points of the block's contents.
    void ApplyVorta7DefaultAnimation();
    // Left and right exchanged.
    void ReflectLumetType();

    // The nearest block above Obj (Obj itself not included) with an
    // animation, with a role, or of that furniture type; null when none.
    static TAnimBlock3D *FindAnimation(const TObject3D *Obj);
    static TAnimBlock3D *FindLumetBlock(const TObject3D *Obj);
    static TAnimBlock3D *FindOwnerByFurnType(const TObject3D *Obj, const QString &AFurnType);
    static void ResetAnimationRecursive(TObject3D *Obj);
    // The first animated block met depth first decides: all open or all closed.
    static void ToogleAnimationRecursive(TObject3D *Obj);

    void Animate(uint32_t Time) override;
    // Blocks are stored closed.
    void SaveToXBS(TXBSNode *Node) const override;
    void LoadFromXBS(const TXBSNode *Node) override;
    // Closed before it is moved.
    void Transforming() override;

private:
    TLumetAnimType FLumetType = latNone;
    std::unique_ptr<TFurnAnimation> FAnimation;
    QString FFurnType;
};

class TFurnAsm : public TAnimBlock3D
{
    TV_3D_CLASS(TFurnAsm)
};

class TAsmKit : public TFurnAsm
{
    TV_3D_CLASS(TAsmKit)
};

class TDraftBlock : public TAnimBlock3D
{
    TV_3D_CLASS(TDraftBlock)
};

// A block that may be mounted as a fitting, or placed by a joint.
class TFurnBlock : public TAnimBlock3D
{
    TV_3D_CLASS(TFurnBlock)
public:
    TFastenerDatumMode DatumMode() const noexcept { return FDatumMode; }
    void SetDatumMode(TFastenerDatumMode AValue) noexcept { FDatumMode = AValue; }
    bool IsFastener() const noexcept { return FDatumMode != fdmNone; }
    // Not stored.
    bool Fragment() const noexcept { return FFragment; }
    void SetFragment(bool AValue) noexcept { FFragment = AValue; }
    // The serialised data of the joint that placed the block.
    const QString &JointData() const noexcept { return FJointData; }
    void SetJointData(const QString &AValue) { FJointData = AValue; }
    double JointLength() const noexcept { return FJointLength; }
    void SetJointLength(double AValue) noexcept { FJointLength = AValue; }
    bool Symmetrize() const noexcept { return FSymmetrize; }
    void SetSymmetrize(bool AValue) noexcept { FSymmetrize = AValue; }

    void SaveToXBS(TXBSNode *Node) const override;
    void LoadFromXBS(const TXBSNode *Node) override;

private:
    TFastenerDatumMode FDatumMode = fdmNone;
    bool FFragment = false;
    QString FJointData;
    double FJointLength = 0;
    bool FSymmetrize = false;
};

// A block made by a parametric builder.
class TParamBlock3D : public TFurnBlock
{
    TV_3D_CLASS(TParamBlock3D)
public:
    const QString &ModelMaker() const noexcept { return FModelMaker; }
    void SetModelMaker(const QString &AValue) { FModelMaker = AValue; }
    TParamBlockKind BlockKind() const noexcept { return FBlockKind; }
    void SetBlockKind(TParamBlockKind AValue) noexcept { FBlockKind = AValue; }

    void SaveToXml(TXmlNode Node) const override;
    void LoadFromXml(TXmlNode Node) override;
    void SaveToXBS(TXBSNode *Node) const override;
    void LoadFromXBS(const TXBSNode *Node) override;

private:
    QString FModelMaker;
    TParamBlockKind FBlockKind = pbkNone;
};
