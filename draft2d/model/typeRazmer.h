// The dimension element: a composite holding the extension lines, the
// dimension line with its arrows, an optional shelf and the dimension texts,
// built by the dimension commands. Its own fields keep what it means (type,
// sub-type, value, tolerances, texts), so that it is rebuilt, not distorted,
// when the drawing is transformed; its value Zna survives a stretch.
//
// Nested order: a linear dimension holds its extension lines at 0 and 1
// (their starts are the measured points) and the dimension line at 2; a
// radial one its dimension line at 1; a diameter one at 0; texts follow
// the lines.
#pragma once

#include "draft2d/model/typeStruct.h"

// Dimension types.
enum : uint8_t { rzLinear = 1, rzAngular = 2, rzRadial = 3, rzRadialBreak = 4, rzDiameter = 5 };

class TRazmer : public TStructurs
{
public:
    explicit TRazmer(const TPColor &cl) : TStructurs(ekRazmer, cl) {}

    bool NewTL_Color(int tl, const TPColor &Cl) override;
    void Draw() override;
    void Inokno(const Pnt &p1, const Pnt &p2, uint8_t peres, bool &us) override;
    bool ReplaceText(TReplaceTextData &, bool) override { return false; }
    void UglRN(const Pnt &, double, bool) override {}
    void LinRN(bool gde, double dx, double dy) override;
    void PntRN(bool gde, double dx, double dy) override { LinRN(gde, dx, dy); }
    void RadRN(const Pnt &pc, double dr) override;
    void Affin(bool gde, double fi, double dx, double dy, double ms, const Pnt &tpov, bool ris) override;
    void Summet(bool gde, const LIN &l, bool ris) override;
    // The copy placing with that transform makes (its texts set anew),
    // made unseen and appended to Out.
    void PlaceUnseen(TOblBufer &Out, double fi, double dx, double dy, double ms, const Pnt &tpov);
    // A copy made so drawn as the rubber image shows it (the not-xor pen,
    // arrows at the dimension's own size): drawn again, it is gone.
    void DrawPlacedRubber();

    // The name for lists: the type, and for sub-types 1..4 a blank and the
    // sub-type, translated; empty for an unknown type.
    QString FullImjRz() const;

    int16_t gde_nadp = 0;   // text placement; 2: on a shelf
    uint8_t tiprazm = 0;
    uint8_t atrrazm = 0;
    uint8_t podtip = 0;     // 0 plain, 1 with reverse, 2 chain, 3 common line, 4 common base
    double strmm = 0;       // arrow size
    bool paral = false;
    bool pdop = false;
    int8_t nzw = 0;
    uint8_t KakWrKw = 0;
    QString Kw;
    double Zna = 0;
    double vd = 0;
    double nd = 0;
    QString txtdo;
    QString txtpo;
    QString txtpod;

protected:
    std::unique_ptr<TStructurs> CopyShell() const override;
    void SaveRecord(TVtStreamWrapper &Stream, int AVersion, int32_t Count) const override;

private:
    bool IsRadialKind() const;
    // The rebuild after an affine map (Map, Mirror False) or a mirror.
    void Rebuild(bool gde, const std::function<void(TElement &)> &Transform, const std::function<Pnt(const Pnt &)> &Map,
                 bool Mirror);
    // A stretch or radial move of the defining points that lie in the
    // window (Move), the copy rebuilt from them with the value kept.
    void StretchRebuild(const std::function<void(Pnt &)> &Move, const std::function<void(TElement &)> &Fallback);
};

// The rubber image of a buffer moved, turned and scaled by a transform as
// Affin takes it, drawn with the not-xor pen. The copies that placing makes
// of the buffer's dimensions are kept for the last transform drawn, so that
// the call taking an image off (the same transform again) draws the copies
// it drew instead of placing them anew. Belongs to the command showing the
// image; Clear when the buffer's elements change in place.
class TRubberCopies
{
public:
    TRubberCopies();
    ~TRubberCopies();
    TRubberCopies(const TRubberCopies &) = delete;
    TRubberCopies &operator=(const TRubberCopies &) = delete;

    void Draw(TOblBufer &Source, double fi, double dx, double dy, double ms, const Pnt &tpov);
    void Clear();

private:
    struct TKey
    {
        double Fi, Dx, Dy, Ms;
        Pnt Tpov;
        bool operator==(const TKey &) const = default;
    };
    bool FValid = false;
    TKey FKey{};
    // The source's elements when the copies were made, and for each the
    // range of its copies in FCopies (empty for an element not a dimension).
    std::vector<const TElement *> FSources;
    std::vector<std::pair<int, int>> FRanges;
    std::unique_ptr<TOblBufer> FCopies;
};

// An empty dimension coloured by its layer; its nested buffer becomes the
// result buffer. Appended to Buffer.
TRazmer *AddRazmer(TOblBufer &Buffer);
// The meaning of a dimension being built (placement and sub-type are left
// as they are; the arrow size is the current style's).
void SetRazmerParams(TRazmer &R, uint8_t Type, uint8_t Attribute, bool Tolerances, int8_t Star, uint8_t KakWrKw,
                     const QString &Kw, double Value, double Upper, double Lower, const QString &Before,
                     const QString &After, const QString &Under);
