// Profiles of frame and cutting doors, each one extruded body whose length is
// given just before the build: end profiles framing a panel (their section
// drawn from numbers or taken from a fragment), separators between the fields
// of a composite door, connectors between back-wall panels and three flat
// strips (shock-absorbing, dust-protection, masking).
#pragma once

#include "doors/ParamFurn.h"
#include "doors/ParamFurnFragments.h"

#include <memory>

class T2DElemList;
class TMemoryStream;

// The length of the next body, kept by every profile.
class TParamFurnProfile : public TParamFurnCustom
{
    Q_OBJECT
public:
    void Prepare(double ALength) noexcept { FLength = ALength; }
    double Length() const noexcept { return FLength; }
    // Profiles are extrusions only.
    T3DPtr<TFurnBlock> MakeFurn(TDesigner3D *DS) override;

protected:
    TParamFurnProfile() = default;
    // The length as the body's thickness; the caller builds it.
    void FinishExtrusion(TExtrusionBody *AFurn) const;

private:
    double FLength = 0;
};

class TParamFurnProfileEnd : public TParamFurnProfile
{
    Q_OBJECT
    Q_PROPERTY(bool UseTop READ UseTop WRITE SetUseTop)
    Q_PROPERTY(bool UseBottom READ UseBottom WRITE SetUseBottom)
    Q_PROPERTY(bool UseVertical READ UseVertical WRITE SetUseVertical)
    Q_PROPERTY(bool UseCompactor READ UseCompactor WRITE SetUseCompactor)
    Q_PROPERTY(int MaterialType READ MaterialType WRITE SetMaterialType)
    Q_PROPERTY(double X1 READ X1 WRITE SetX1)
    Q_PROPERTY(double X2 READ X2 WRITE SetX2)
    Q_PROPERTY(double Y1 READ Y1 WRITE SetY1)
    Q_PROPERTY(double Y2 READ Y2 WRITE SetY2)
    Q_PROPERTY(double T READ T WRITE SetT)
    Q_PROPERTY(double Hp READ Hp WRITE SetHp)
    Q_PROPERTY(double Sp READ Sp WRITE SetSp)
    Q_PROPERTY(double Ha READ Ha WRITE SetHa)
    Q_PROPERTY(double Sa READ Sa WRITE SetSa)
    Q_PROPERTY(double CompactorOffset READ CompactorOffset WRITE SetCompactorOffset)
    Q_PROPERTY(bool FragmentSelected READ FragmentSelected WRITE SetFragmentSelected)
public:
    Q_INVOKABLE TParamFurnProfileEnd();
    ~TParamFurnProfileEnd() override;

    // Where a frame door may use it.
    bool UseTop() const noexcept { return FUseTop; }
    void SetUseTop(bool AValue) noexcept { FUseTop = AValue; }
    bool UseBottom() const noexcept { return FUseBottom; }
    void SetUseBottom(bool AValue) noexcept { FUseBottom = AValue; }
    bool UseVertical() const noexcept { return FUseVertical; }
    void SetUseVertical(bool AValue) noexcept { FUseVertical = AValue; }
    bool UseCompactor() const noexcept { return FUseCompactor; }
    void SetUseCompactor(bool AValue) noexcept { FUseCompactor = AValue; }
    int MaterialType() const noexcept { return FMaterialType; }
    void SetMaterialType(int AValue) noexcept { FMaterialType = AValue; }
    // Section width and height; the slot holding the panel: X2 deep from
    // the right edge, its upper side Y2 below the top, T high (0: no slot).
    double X1() const noexcept { return FX1; }
    void SetX1(double AValue) noexcept { FX1 = AValue; }
    double X2() const noexcept { return FX2; }
    void SetX2(double AValue) noexcept { FX2 = AValue; }
    double Y1() const noexcept { return FY1; }
    void SetY1(double AValue) noexcept { FY1 = AValue; }
    double Y2() const noexcept { return FY2; }
    void SetY2(double AValue) noexcept { FY2 = AValue; }
    double T() const noexcept { return FT; }
    void SetT(double AValue) noexcept { FT = AValue; }
    // Offsets of the dust-protection and shock-absorbing profiles placed
    // against this one, and of the sealing profile.
    double Hp() const noexcept { return FHp; }
    void SetHp(double AValue) noexcept { FHp = AValue; }
    double Sp() const noexcept { return FSp; }
    void SetSp(double AValue) noexcept { FSp = AValue; }
    double Ha() const noexcept { return FHa; }
    void SetHa(double AValue) noexcept { FHa = AValue; }
    double Sa() const noexcept { return FSa; }
    void SetSa(double AValue) noexcept { FSa = AValue; }
    double CompactorOffset() const noexcept { return FCompactorOffset; }
    void SetCompactorOffset(double AValue) noexcept { FCompactorOffset = AValue; }
    bool FragmentSelected() const noexcept { return FFragmentSelected; }
    void SetFragmentSelected(bool AValue) noexcept { FFragmentSelected = AValue; }
    // The bytes of the section's fragment file; empty when none was picked.
    TMemoryStream &FragmentStream() const noexcept { return FFragment.Stream(); }

    // From the numbers: the X1 by Y1 section hanging below y = 0 with the
    // slot cut in from the right. From the fragment: its drawing moved to
    // start at x = 0 and hang below y = 0, X1..T rewritten from its bounds;
    // a fragment that can't be read gives no section.
    void BuildExtrusion(TExtrusionBody *AFurn) override;

    // The picked file becomes the section when it reads with every outline
    // closed; X1..T then follow its bounds and FragmentSelected is set.
    bool LoadFragmentFromFile(const QString &AFileName);
    bool SaveFragmentToFile(const QString &AFileName);

    // The stored form with "FragmentStream" after "FurnType".
    void SaveTo(TXBSNode *Node) const override;
    void LoadFrom(TXBSNode *Node) override;

private:
    // X1..T from the bounds of a section read from the fragment.
    void TakeSectionBounds(const T2DElemList &AContour);

    bool FUseTop = true;
    bool FUseBottom = true;
    bool FUseVertical = true;
    bool FUseCompactor = true;
    int FMaterialType = 0;
    double FX1 = 0;
    double FX2 = 0;
    double FY1 = 0;
    double FY2 = 0;
    double FT = 0;
    double FHp = 0;
    double FSp = 0;
    double FHa = 0;
    double FSa = 0;
    double FCompactorOffset = 0;
    bool FFragmentSelected = false;
    TFurnSectionFragment FFragment;
};

// X1 wide, Y1 high, centred, with a slot X2 deep and T high on each side.
class TParamFurnProfileSeparator : public TParamFurnProfile
{
    Q_OBJECT
    Q_PROPERTY(double X1 READ X1 WRITE SetX1)
    Q_PROPERTY(double X2 READ X2 WRITE SetX2)
    Q_PROPERTY(double Y1 READ Y1 WRITE SetY1)
    Q_PROPERTY(double T READ T WRITE SetT)
    Q_PROPERTY(double CompactorOffset READ CompactorOffset WRITE SetCompactorOffset)
public:
    Q_INVOKABLE TParamFurnProfileSeparator();

    double X1() const noexcept { return FX1; }
    void SetX1(double AValue) noexcept { FX1 = AValue; }
    double X2() const noexcept { return FX2; }
    void SetX2(double AValue) noexcept { FX2 = AValue; }
    double Y1() const noexcept { return FY1; }
    void SetY1(double AValue) noexcept { FY1 = AValue; }
    double T() const noexcept { return FT; }
    void SetT(double AValue) noexcept { FT = AValue; }
    double CompactorOffset() const noexcept { return FCompactorOffset; }
    void SetCompactorOffset(double AValue) noexcept { FCompactorOffset = AValue; }

    // No section when X1 or Y1 is 0; a plain rectangle when X2 or T is.
    void BuildExtrusion(TExtrusionBody *AFurn) override;

private:
    double FX1 = 0;
    double FX2 = 0;
    double FY1 = 0;
    double FT = 0;
    double FCompactorOffset = 0;
};

// A web X2 wide and 4 high between two flanges X1 wide that bulge to y = ±3.
class TParamFurnProfileConnector : public TParamFurnProfile
{
    Q_OBJECT
    Q_PROPERTY(double X1 READ X1 WRITE SetX1)
    Q_PROPERTY(double X2 READ X2 WRITE SetX2)
public:
    Q_INVOKABLE TParamFurnProfileConnector();

    double X1() const noexcept { return FX1; }
    void SetX1(double AValue) noexcept { FX1 = AValue; }
    double X2() const noexcept { return FX2; }
    void SetX2(double AValue) noexcept { FX2 = AValue; }

    void BuildExtrusion(TExtrusionBody *AFurn) override;

private:
    double FX1 = 0;
    double FX2 = 0;
};

// A flat strip B wide and S thick, centred on x = 0, standing on y = 0.
class TParamFurnProfileStrip : public TParamFurnProfile
{
    Q_OBJECT
    Q_PROPERTY(double B READ B WRITE SetB)
    Q_PROPERTY(double S READ S WRITE SetS)
public:
    double B() const noexcept { return FB; }
    void SetB(double AValue) noexcept { FB = AValue; }
    double S() const noexcept { return FS; }
    void SetS(double AValue) noexcept { FS = AValue; }

    void BuildExtrusion(TExtrusionBody *AFurn) override;

protected:
    TParamFurnProfileStrip() = default;

private:
    double FB = 0;
    double FS = 0;
};

class TParamFurnProfileAmortized : public TParamFurnProfileStrip
{
    Q_OBJECT
public:
    Q_INVOKABLE TParamFurnProfileAmortized();
};

class TParamFurnProfileDust : public TParamFurnProfileStrip
{
    Q_OBJECT
public:
    Q_INVOKABLE TParamFurnProfileDust();
};

class TParamFurnProfileMask : public TParamFurnProfileStrip
{
    Q_OBJECT
public:
    Q_INVOKABLE TParamFurnProfileMask();
};
