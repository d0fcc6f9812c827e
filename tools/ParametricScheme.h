// Parametric boxes: elastic blocks whose contents are not stretched but laid
// out again for a new size, as a row of fittings (or small blocks) along one
// axis of the box. TParametricScheme holds how (the item repeated, an optional
// filler after the row, the count per row length, the step, the indents, the
// direction, which quantity follows the size, centring) and keeps itself, as
// text, in the "Scheme" child of the block's "Elastic" section;
// TParametricBox applies a scheme to a block (a remount).
#pragma once

#include "core/XBSObject.h"
#include "geometry/Geometry3D.h"
#include "kernel3d/Kernel3DIDs.h"

#include <memory>

class T3DObjectList;
class TDesigner3D;
class TFastenerCache;
class TFurnInstallRelations;
class TFurnitureInfo;
class TObject3D;
class TXBSNode;

// The row's axis and direction. Stored as its ordinal.
enum TBoxMountDir : uint8_t {
    bmdUpToDown,
    bmdDownToUp,
    bmdLeftToRight,
    bmdRightToLeft,
    bmdForwardToRear,
    bmdRearToForward
};

class TParametricScheme : public TXBSObject
{
    Q_OBJECT
public:
    Q_INVOKABLE TParametricScheme();
    ~TParametricScheme() override;

    // The keys "Name", "PrimObj", "AdditObj", "RelX", "PrimStep",
    // "AroundStep", "StartIndent", "EndIndent", "MountDir", "SizeParam",
    // "Symmetrize". A null node does nothing.
    void SaveTo(TXBSNode *Node) const override;
    void LoadFrom(TXBSNode *Node) override;

    const QString &Name() const noexcept { return FName; }
    void SetName(const QString &Value) { FName = Value; }
    TDesigner3D *DS() const noexcept { return FDS; }
    // Also the designer of the three furniture infos.
    void SetDS(TDesigner3D *Value);
    // The fitting or block repeated along the row.
    TFurnitureInfo *PrimaryObject() const noexcept { return FPrimaryObject.get(); }
    // Kept with the scheme, not stored, not used by the layout.
    TFurnitureInfo *AlternativeObject() const noexcept { return FAlternativeObject.get(); }
    // The filler placed after the row.
    TFurnitureInfo *AdditionalObject() const noexcept { return FAdditionalObject.get(); }
    // The setters free what they held (null leaves an empty info or table).
    void SetPrimaryObject(std::unique_ptr<TFurnitureInfo> Value);
    void SetAlternativeObject(std::unique_ptr<TFurnitureInfo> Value);
    void SetAdditionalObject(std::unique_ptr<TFurnitureInfo> Value);
    // How many items a row of a given length takes.
    TFurnInstallRelations *Relations() const noexcept { return FRelations.get(); }
    void SetRelations(std::unique_ptr<TFurnInstallRelations> Value);
    double PrimStep() const noexcept { return FPrimStep; }
    void SetPrimStep(double Value) noexcept { FPrimStep = Value; }
    // A step also before the first and after the last item.
    bool StepAround() const noexcept { return FStepAround; }
    void SetStepAround(bool Value) noexcept { FStepAround = Value; }
    double StartIndent() const noexcept { return FStartIndent; }
    void SetStartIndent(double Value) noexcept { FStartIndent = Value; }
    double EndIndent() const noexcept { return FEndIndent; }
    void SetEndIndent(double Value) noexcept { FEndIndent = Value; }
    TBoxMountDir MountDirection() const noexcept { return FMountDirection; }
    void SetMountDirection(TBoxMountDir Value) noexcept { FMountDirection = Value; }
    // 0 (and any value but 1 and 2): the count from Relations, the items
    // stretched; 1: the count from Relations, the gaps follow; 2: fixed items
    // and step, as many as fit.
    int SizeParamIndex() const noexcept { return FSizeParamIndex; }
    void SetSizeParamIndex(int Value) noexcept;
    bool Symmetrize() const noexcept { return FSymmetrize; }
    void SetSymmetrize(bool Value) noexcept { FSymmetrize = Value; }
    // Kept with the scheme, not stored.
    const TVector3d &BoxSize() const noexcept { return FBoxSize; }
    void SetBoxSize(const TVector3d &Value) noexcept { FBoxSize = Value; }
    bool FixPrimObject() const noexcept { return FFixPrimObject; }
    bool FixStep() const noexcept { return FFixStep; }
    // 1 (Y), 0 (X) or 2 (Z) by the direction.
    int MountAxis() const noexcept;
    // The row is laid from the low end of the axis.
    bool MountForward() const noexcept;

    // The primary object exists.
    bool IsValid() const;
    bool IsEmpty() const;
    std::unique_ptr<TParametricScheme> MakeCopy() const;
    // A new block named Name, mounted as a box, with a limits child and this
    // scheme in its "Elastic" section; owned by the caller.
    TObject3DPtr MakeFastener(TDesigner3D *ADS) const;

private:
    QString FName;
    TDesigner3D *FDS = nullptr;
    std::unique_ptr<TFurnitureInfo> FPrimaryObject, FAlternativeObject, FAdditionalObject;
    std::unique_ptr<TFurnInstallRelations> FRelations;
    double FPrimStep = 32;
    bool FStepAround = false;
    double FStartIndent = 0, FEndIndent = 0;
    TBoxMountDir FMountDirection = bmdUpToDown;
    int FSizeParamIndex = 0;
    bool FSymmetrize = false;
    TVector3d FBoxSize{300, 300, 300};
    bool FFixPrimObject = false;
    bool FFixStep = true;
};

class TParametricBox
{
public:
    // An owned scheme read from the box's "Elastic" section (which the box
    // must carry: E3DError otherwise).
    explicit TParametricBox(T3DObjectList *ABox);
    // Scheme is not owned.
    TParametricBox(T3DObjectList *ABox, TParametricScheme *AScheme);
    ~TParametricBox();
    TParametricBox(const TParametricBox &) = delete;
    TParametricBox &operator=(const TParametricBox &) = delete;

    T3DObjectList *Box() const noexcept { return FBox; }
    TParametricScheme *Scheme() const noexcept { return FScheme; }
    // Old contents are freed instead of being reused.
    bool DisableCache() const noexcept { return FDisableCache; }
    void SetDisableCache(bool Value) noexcept { FDisableCache = Value; }

    // Lays the box out for a working-area size (by default its own).
    void Remount(const TVector3d &NewSize);
    void Remount();
    // The scheme's text into the section's "Scheme" child.
    void Save();

    // The count the relations give a row of length L.
    int CountForLength(double L) const;

    static void RemountBox(T3DObjectList *Block, const TVector3d &NewSize);
    static void RemountBox(T3DObjectList *Block);

private:
    struct TRow;
    void MountAll(const TVector3d &NewSize);
    TVector3d MountStretched(const TRow &Row);
    TVector3d MountSpread(const TRow &Row);
    TVector3d MountRow(const TRow &Row);
    void MountAdditional(const TRow &Row, const TVector3d &From, const TVector3d &To, bool Forward);
    // A new item of Info at Pos, in the box; null when it cannot be built.
    TObject3D *PlaceItem(TFurnitureInfo *Info, const TVector3d &Pos);
    // A list item resized across the row, Length long along it; its working
    // length along the row.
    double FitAcross(TObject3D *Item, const TRow &Row, double Length);

    TDesigner3D *FDS;
    T3DObjectList *FBox;
    // The scheme the box made itself (null when it was given one).
    std::unique_ptr<TParametricScheme> FOwnScheme;
    TParametricScheme *FScheme;
    bool FDisableCache = false;
};
