// Builds frame doors into the door boxes a hinged or sliding system laid:
// per box one door block with the four frame profiles, their masking,
// cushioning and dust profiles, the corner fasteners and the extra parts.
// Each box is then narrowed to the filling, which the cutting door fills
// (a preview puts a plain 8 mm panel there).
#pragma once

#include "doors/DoorsCustomDoor.h"

#include <map>
#include <memory>

class TAnimBlock3D;
class TDoorParamsCombo;
class TExtrusionBody;
class TParamFurnProfile;

class TFurnDoorCombo : public TFurnDoorCustom
{
public:
    TFurnDoorCombo();
    ~TFurnDoorCombo() override;

    // The builder's class reference for the door maker.
    static std::unique_ptr<TFurnDrCustom> Create();

    // The design, or null when ParamsBase is none or of another kind.
    TDoorParamsCombo *Params() const noexcept;
    // Every box in order, each followed by its extra parts in the filling;
    // false when the first progress report asks to cancel.
    bool Make() override;
    // One door into its box; the box then holds the filling, its block, the
    // frame inserts and the profiles used.
    TAnimBlock3D *MakeDoor(TGabaritsDoor &AGabaritsDoor, int ADoorIndex);
    // The design's extra parts at the centre of ABox inside ABlock.
    void MakeParts(const TRange3d &ABox, TAnimBlock3D *ABlock) const;
    // Two clip planes giving the body 45-degree mitres at both ends of its
    // extrusion; ASecond, when given, gets the same planes in its own
    // coordinates.
    static void AddMiterPlanes(TExtrusionBody *ABody, TExtrusionBody *ASecond = nullptr);

private:
    // The body of a profile of the given length in ABlock, built; the design
    // stays as it is (the length is set on a copy of the builder's own).
    TExtrusionBody *MakeProfileBody(const TParamFurnProfile *ADesc, double ALength, TAnimBlock3D *ABlock,
                                    const QString &AName);
    // The corner fasteners of one door.
    void MakeFrameFasteners(TAnimBlock3D *ABlock, TExtrusionBody *ALeft, TExtrusionBody *ABottom,
                            TExtrusionBody *ATop, TExtrusionBody *ARight);

    std::map<const TParamFurnProfile *, std::unique_ptr<TParamFurnProfile>> FWork;
};
