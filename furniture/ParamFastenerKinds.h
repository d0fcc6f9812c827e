// The twelve kinds of parametric fastener. They differ only in their
// dimensions and in what their Build puts into the fitting: holes, and for
// handles a simple body. Dimensions are published properties: their
// declaration order is the order of the stored keys, so it never changes.
// Holes are requested through TParamFastener::AddHole / AddRotatedHole; a
// dimension counts as given when its absolute value is at least 0.001.
#pragma once

#include "furniture/ParamFasteners.h"

#include <memory>

// Code 1: a screw, a through bore d1 into the first panel and a blind bore
// d2 for the rest of its length h, or one bore d1 x h.
class TScrewFastener : public TParamFastener
{
    Q_OBJECT
    Q_PROPERTY(double d1 MEMBER d1)
    Q_PROPERTY(double d2 MEMBER d2)
    Q_PROPERTY(double h MEMBER h)
public:
    Q_INVOKABLE TScrewFastener();
    double d1 = 0, d2 = 0, h = 0;

    void Build(TFastener *AFast) override;
    bool IsValid() const override;
    void SaveToXML(TXmlNode Node) const override;
    void LoadFromXML(TXmlNode Node) override;
    void SetDefaults() override;
};

// Code 2: a cam tie: the bolt's bore D x H at Y from the edge, the cam's
// bore D2 x H2 at x2, the bore D1 x H1 at A1 on the other panel.
class TMiniFixFastener : public TParamFastener
{
    Q_OBJECT
    Q_PROPERTY(double D MEMBER D)
    Q_PROPERTY(double H MEMBER H)
    Q_PROPERTY(double Y MEMBER Y)
    Q_PROPERTY(double D1 MEMBER D1)
    Q_PROPERTY(double H1 MEMBER H1)
    Q_PROPERTY(double A1 MEMBER A1)
    Q_PROPERTY(double D2 MEMBER D2)
    Q_PROPERTY(double H2 MEMBER H2)
    Q_PROPERTY(double x2 MEMBER x2)
public:
    Q_INVOKABLE TMiniFixFastener();
    double D = 0, H = 0, Y = 0, D1 = 0, H1 = 0, A1 = 0, D2 = 0, H2 = 0, x2 = 0;

    void Build(TFastener *AFast) override;
    bool IsValid() const override;
    void SaveToXML(TXmlNode Node) const override;
    void LoadFromXML(TXmlNode Node) override;
    void SetDefaults() override;
};

// Code 3: a dowel of diameter d and length h (h1 and h2: its depths in the
// two panels), y from the face when set into an edge.
class TPinFastener : public TParamFastener
{
    Q_OBJECT
    Q_PROPERTY(double d MEMBER d)
    Q_PROPERTY(double h MEMBER h)
    Q_PROPERTY(double h1 MEMBER h1)
    Q_PROPERTY(double h2 MEMBER h2)
    Q_PROPERTY(double y MEMBER y)
public:
    Q_INVOKABLE TPinFastener();
    double d = 0, h = 0, h1 = 0, h2 = 0, y = 0;

    void Build(TFastener *AFast) override;
    bool IsValid() const override;
    void SaveToXML(TXmlNode Node) const override;
    void LoadFromXML(TXmlNode Node) override;
    void SetDefaults() override;
};

// Base of the hinges: the cup D x H at Y with its screws D1 x H1 (A1 apart,
// Y1 further), the plate's screws D2 x H2 at X1 and X3 and its centre bore
// D3 x H3 at X2 with screws A2 apart. HingeOffset travels in the fitting's
// parameter data.
class TCustomHingeFastener : public TParamFastener
{
    Q_OBJECT
    Q_PROPERTY(double D MEMBER D)
    Q_PROPERTY(double H MEMBER H)
    Q_PROPERTY(double Y MEMBER Y)
    Q_PROPERTY(double D1 MEMBER D1)
    Q_PROPERTY(double H1 MEMBER H1)
    Q_PROPERTY(double Y1 MEMBER Y1)
    Q_PROPERTY(double A1 MEMBER A1)
    Q_PROPERTY(double D2 MEMBER D2)
    Q_PROPERTY(double H2 MEMBER H2)
    Q_PROPERTY(double D3 MEMBER D3)
    Q_PROPERTY(double H3 MEMBER H3)
    Q_PROPERTY(double A2 MEMBER A2)
    Q_PROPERTY(double X1 MEMBER X1)
    Q_PROPERTY(double X2 MEMBER X2)
    Q_PROPERTY(double X3 MEMBER X3)
public:
    Q_INVOKABLE TCustomHingeFastener();
    double D = 0, H = 0, Y = 0, D1 = 0, H1 = 0, Y1 = 0, A1 = 0, D2 = 0, H2 = 0, D3 = 0, H3 = 0, A2 = 0, X1 = 0,
           X2 = 0, X3 = 0;

    void WriteParData(TXBSNode *Node) const override;
    void ReadParData(const TXBSNode *Node) override;
    bool IsValid() const override;
    void SaveToXML(TXmlNode Node) const override;
    void LoadFromXML(TXmlNode Node) override;
    void SetDefaults() override;

protected:
    // The plate's holes along Dir: its screws at X1 and X3, its centre bore
    // at X2 with two screws A2 apart along Across.
    void AddPlateHoles(const TVector3d &Dir, const TVector3d &Across);
};

// Code 4: the cup goes into the door and turns with it, the plate into the
// side and stays.
class THingeFastener : public TCustomHingeFastener
{
    Q_OBJECT
public:
    Q_INVOKABLE THingeFastener();
    void Build(TFastener *AFast) override;
};

// Code 5: one hole d x h (x and y place it in a corner bracket), drilled
// through; its fitting is named after its size when it has no name.
class THoleFastener : public TParamFastener
{
    Q_OBJECT
    Q_PROPERTY(double x MEMBER x)
    Q_PROPERTY(double y MEMBER y)
    Q_PROPERTY(double d MEMBER d)
    Q_PROPERTY(double h MEMBER h)
public:
    Q_INVOKABLE THoleFastener();
    double x = 0, y = 0, d = 0, h = 10;

    THoleDrillMode DrillMode() const noexcept { return FDrillMode; }

    void Build(TFastener *AFast) override;
    QString FastenerName() const override;
    bool IsValid() const override;
    void SaveToXML(TXmlNode Node) const override;
    void LoadFromXML(TXmlNode Node) override;
    void SetDefaults() override;

protected:
    THoleDrillMode FDrillMode = hdmThrough;
};

// Code 6: the same hole, blind.
class TBlindHoleFastener : public THoleFastener
{
    Q_OBJECT
public:
    Q_INVOKABLE TBlindHoleFastener();
};

// Code 7: a corner bracket: the holes of its two wings, each a group of
// holes (code 5); the second wing turns with the angle between the panels.
class TLCornerFastener : public TParamFastener
{
    Q_OBJECT
public:
    Q_INVOKABLE TLCornerFastener();
    ~TLCornerFastener() override;

    TParamFastGroup &Plane1Holes() const noexcept { return *FPlane1Holes; }
    TParamFastGroup &Plane2Holes() const noexcept { return *FPlane2Holes; }

    void SaveTo(TXBSNode *Node) const override;
    void LoadFrom(TXBSNode *Node) override;
    void Build(TFastener *AFast) override;
    bool IsValid() const override;
    void SaveToXML(TXmlNode Node) const override;
    void LoadFromXML(TXmlNode Node) override;
    void SetDefaults() override;

private:
    std::unique_ptr<TParamFastGroup> FPlane1Holes, FPlane2Holes;
};

// Code 8: a row of shelf-pin holes d x h at y; TopHoles and BottomHoles more
// at HoleStep along HoleDir, optional. The row travels in the fitting's
// parameter data.
class TShelfPinFastener : public TParamFastener
{
    Q_OBJECT
    Q_PROPERTY(double d MEMBER d)
    Q_PROPERTY(double h MEMBER h)
    Q_PROPERTY(double y MEMBER y)
public:
    Q_INVOKABLE TShelfPinFastener();
    double d = 0, h = 0, y = 0;

    int TopHoles = 0, BottomHoles = 0;
    double HoleStep = 32;
    TVector3d HoleDir{0, 1, 0};

    void Build(TFastener *AFast) override;
    void WriteParData(TXBSNode *Node) const override;
    void ReadParData(const TXBSNode *Node) override;
    bool IsValid() const override;
    void SaveToXML(TXmlNode Node) const override;
    void LoadFromXML(TXmlNode Node) override;
    void SetDefaults() override;
};

// Code 9: a double cam tie through a middle panel: the bolt's bore D x H at
// Y, the cams' bores D1 x H1 A apart (or at x and A - x).
class TDoubleMiniFixFastener : public TParamFastener
{
    Q_OBJECT
    Q_PROPERTY(double D MEMBER D)
    Q_PROPERTY(double H MEMBER H)
    Q_PROPERTY(double H2 MEMBER H2)
    Q_PROPERTY(double Y MEMBER Y)
    Q_PROPERTY(double x MEMBER x)
    Q_PROPERTY(double D1 MEMBER D1)
    Q_PROPERTY(double H1 MEMBER H1)
    Q_PROPERTY(double A MEMBER A)
public:
    Q_INVOKABLE TDoubleMiniFixFastener();
    double D = 0, H = 0, H2 = 0, Y = 0, x = 0, D1 = 0, H1 = 0, A = 0;

    void Build(TFastener *AFast) override;
    bool IsValid() const override;
    void SetLimitsSize(TModelLimits *Limits) const override;
    void SaveToXML(TXmlNode Node) const override;
    void LoadFromXML(TXmlNode Node) override;
    void SetDefaults() override;
};

// Base of the handles: mounted on a face, their bodies carry the handle's
// name as material.
class TFurnitureHandle : public TParamFastener
{
    Q_OBJECT
public:
    Q_INVOKABLE TFurnitureHandle() = default;
    void Build(TFastener *AFast) override;
};

// Code 10: a knob on a screw d (d1 through the second panel).
class TKnobHandle : public TFurnitureHandle
{
    Q_OBJECT
    Q_PROPERTY(double d MEMBER d)
    Q_PROPERTY(double d1 MEMBER d1)
public:
    Q_INVOKABLE TKnobHandle();
    double d = 0, d1 = 0;

    void Build(TFastener *AFast) override;
    bool IsValid() const override;
    void SaveToXML(TXmlNode Node) const override;
    void LoadFromXML(TXmlNode Node) override;
    void SetDefaults() override;
};

// Code 11: a bracket handle on two screws d, l apart (d1 through the second
// panel); h is kept for the editors.
class TCabinetHandle : public TFurnitureHandle
{
    Q_OBJECT
    Q_PROPERTY(double d MEMBER d)
    Q_PROPERTY(double d1 MEMBER d1)
    Q_PROPERTY(double h MEMBER h)
    Q_PROPERTY(double l MEMBER l)
public:
    Q_INVOKABLE TCabinetHandle();
    double d = 0, d1 = 0, h = 0, l = 0;

    void Build(TFastener *AFast) override;
    bool IsValid() const override;
    void SaveToXML(TXmlNode Node) const override;
    void LoadFromXML(TXmlNode Node) override;
    void SetDefaults() override;
};

// Code 12: a hinge opening to 180 degrees, set into the door's edge; nothing
// of it turns.
class THinge180Fastener : public TCustomHingeFastener
{
    Q_OBJECT
public:
    Q_INVOKABLE THinge180Fastener();
    void Build(TFastener *AFast) override;
    void SetLimitsSize(TModelLimits *Limits) const override;
};

// Registers the kinds with TParamFastener's factory; once per process, at
// start-up (RegisterFurnitureClasses calls it).
void RegisterParamFastenerKinds();
