// One line of drafting text: a string along a baseline from a start point at
// a slope, its height in sheet millimetres (not changed by scaling), a width
// factor, a font and an italic flag. Texts are measured and drawn by the
// drafting text renderer; transformed drawings re-place their texts so that
// they stay readable.
#pragma once

#include "draft2d/model/typeEl.h"

class TText : public TElement
{
public:
    explicit TText(const TPColor &cl);

    bool NewTL_Color(int tl, const TPColor &Cl) override;
    void Copy(std::unique_ptr<TElement> &p1) const override;
    void Draw() override;
    // Draws into a layer buffer: the lines of the markup go there.
    void DrawToObl(TOblBufer &AOblBufer);
    void Delete() override;
    void Find(const TElemKinds &Kinds, const Pnt &P, double &Dist, Pnt &Foot, int &Index) override;
    void Summet(bool gde, const LIN &l, bool ris) override;
    void Affin(bool gde, double fi, double dx, double dy, double ms, const Pnt &tpov, bool ris) override;
    void Sdwig(double dx, double dy) override;
    void RadRN(const Pnt &pc, double dr) override;
    void LinRN(bool gde, double dx, double dy) override;
    void PntRN(bool gde, double dx, double dy) override;
    void UglRN(const Pnt &pc, double fi, bool vs_lin) override;
    void SaveToFile(TVtStreamWrapper &Stream, int AVersion) override;
    void Inokno(const Pnt &p1, const Pnt &p2, uint8_t peres, bool &us) override;
    // The box of the turned text's four corners.
    void Gabarit(Pnt &p1, Pnt &p2) override;
    void DaiPnt(double m) override;
    bool ReplaceText(TReplaceTextData &Data, bool Replace) override;
    void DaiGeom(Primitiv &Rec) const override { Rec.tt = Tte; }

    StrTxtNew Tte;

private:
    uint32_t DrawColor() const;
    // The same text at a new start and slope into the own layer (gde) or the
    // result buffer.
    void AddMoved(bool gde, const Pnt &Start, double Angle) const;
    void Preview(const Pnt &Start, double Angle) const;
};

// Heights beyond this are no text's: the constructors put 5 in their place.
inline constexpr double MaxTextLineHeight = 2147483647.0;

// A text line (line type 1) appended to Buffer and drawn unless DrawOff is
// set; False for an empty text or a start that is not a number or beyond
// 1e11. A height that is not a number or beyond 2147483647 becomes 5, a width
// factor of 0 (or not a number) 1.
bool AddText(TOblBufer &Buffer, const TPColor &Color, const QString &FontName, bool Italic, double Angle,
             double Height, double ScaleX, uint8_t gde_tp, int16_t zerk, const Pnt &Start, const QString &Text);
// The same checks but for the empty text; inserted at Index and drawn.
bool InsertText(TOblBufer &Buffer, int Index, const TPColor &Color, const QString &FontName, bool Italic,
                double Angle, double Height, double ScaleX, uint8_t gde_tp, int16_t zerk, const Pnt &Start,
                const QString &Text);
