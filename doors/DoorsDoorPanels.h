// The panel door: each leaf is one sheet panel of its door box, banded on its
// four edges, with optional extra parts listed by name for the estimate.
#pragma once

#include "doors/DoorsClasses.h"
#include "doors/DoorsCustomDoor.h"

#include <QStringList>

#include <memory>

class TFurnButt;

class TDoorParamsPanels : public TDoorParamsCustom
{
    Q_OBJECT
    // The stored key keeps its historical spelling.
    Q_PROPERTY(bool TextureOrientationVerical READ TextureOrientationVerical WRITE SetTextureOrientationVerical)
    Q_PROPERTY(TDoorMaterialCustom *Material READ Material)
    Q_PROPERTY(bool EqualsButts READ EqualsButts WRITE SetEqualsButts)
public:
    // A new design carries the material defaults, so that it never builds
    // doors of no thickness.
    Q_INVOKABLE TDoorParamsPanels();
    ~TDoorParamsPanels() override;

    // The grain runs vertically (otherwise horizontally).
    bool TextureOrientationVerical() const noexcept { return FTextureOrientationVerical; }
    void SetTextureOrientationVerical(bool AValue) noexcept { FTextureOrientationVerical = AValue; }
    TDoorMaterialCustom *Material() const noexcept { return FMaterial.get(); }
    // Copies AValue into the owned material.
    void SetMaterial(const TDoorMaterialCustom *AValue);
    // The editor keeps the four bands equal.
    bool EqualsButts() const noexcept { return FEqualsButts; }
    void SetEqualsButts(bool AValue) noexcept { FEqualsButts = AValue; }
    // The band of each edge; a band without material text means no band.
    TFurnButt *ButtLeft() const noexcept { return FButtLeft.get(); }
    TFurnButt *ButtRight() const noexcept { return FButtRight.get(); }
    TFurnButt *ButtTop() const noexcept { return FButtTop.get(); }
    TFurnButt *ButtBottom() const noexcept { return FButtBottom.get(); }
    // Names of extra parts added to each door for the estimate.
    const QStringList &Parts() const noexcept { return FParts; }
    // The same list for editing in place (the door editor's part list).
    QStringList &PartsRef() noexcept { return FParts; }
    void SetParts(const QStringList &AValue) { FParts = AValue; }

    // The common keys, then "ButtLeft", "ButtRight", "ButtTop", "ButtBottom"
    // and "Parts" (as comma text, only when there are parts).
    void SaveTo(TXBSNode *Node) const override;
    // A missing band node reads as an empty band, missing "Parts" as none.
    void LoadFrom(TXBSNode *Node) override;
    // The door defaults and the kind's own name; the material, the bands and
    // the parts are left as they are.
    void SetDefaults() override;
    // The material's thickness.
    double GetPreviewDepth() const override;

private:
    bool FTextureOrientationVerical = false;
    std::unique_ptr<TDoorMaterialCustom> FMaterial;
    bool FEqualsButts = false;
    std::unique_ptr<TFurnButt> FButtLeft;
    std::unique_ptr<TFurnButt> FButtRight;
    std::unique_ptr<TFurnButt> FButtTop;
    std::unique_ptr<TFurnButt> FButtBottom;
    QStringList FParts;
};

// Builds panel doors into the door boxes, one sheet panel per box.
class TFurnDoorPanels : public TFurnDoorCustom
{
public:
    // The builder's class reference for the door maker.
    static std::unique_ptr<TFurnDrCustom> Create();

    // The design, or null when ParamsBase is none or of another kind.
    TDoorParamsPanels *Params() const noexcept;
    // One door per box, in order, reporting after each; false when the
    // report asks to cancel (the doors made so far stay).
    bool Make() override;
    // The door block, its panel and its extra parts in one box.
    void MakeDoor(TGabaritsDoor &AGabaritsDoor);
};

// Registers the panel door design with the door designs' class factory
// (called once at start-up).
void RegisterDoorPanelsKind();
