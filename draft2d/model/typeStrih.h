// Hatches and special signs: composites whose nested elements the drafting
// commands generate. A hatch (TStrih) keeps only its closed boundary, as
// invisible elements; its lines are generated from the boundary each time it
// is drawn. A special sign (TSpecznak) keeps its lines and texts round an
// anchor; its transforms rebuild it so that the texts stay readable.
#pragma once

#include "draft2d/model/typeStruct.h"

class TStrih : public TStructurs
{
public:
    explicit TStrih(const TPColor &cl) : TStructurs(ekStrih, cl) {}

    void Draw() override;
    void Delete() override;
    bool NewTL_Color(int tl, const TPColor &Cl) override;
    void Find(const TElemKinds &Kinds, const Pnt &P, double &Dist, Pnt &Foot, int &Index) override;
    void Inokno(const Pnt &p1, const Pnt &p2, uint8_t peres, bool &us) override;
    void Affin(bool gde, double fi, double dx, double dy, double ms, const Pnt &tpov, bool ris) override;
    void LinRN(bool gde, double dx, double dy) override;
    void PntRN(bool gde, double dx, double dy) override;

    uint16_t tips = 1;   // hatch material 1..9
    double steps = 0;    // line spacing, sheet millimetres
    int16_t naks = 0;    // slope, degrees

protected:
    std::unique_ptr<TStructurs> CopyShell() const override;
    void SaveRecord(TVtStreamWrapper &Stream, int AVersion, int32_t Count) const override;
    void ImageMade(TStructurs &C) override;

private:
    // Runs Fn with every boundary element drawn, found and tested as a main
    // line (it is invisible otherwise).
    template <class Op>
    void AsVisible(Op &&Fn);
};

class TSpecznak : public TStructurs
{
public:
    explicit TSpecznak(const TPColor &cl) : TStructurs(ekSpecznak, cl) {}

    bool NewTL_Color(int tl, const TPColor &Cl) override;
    bool ReplaceText(TReplaceTextData &Data, bool Replace) override;
    void Sdwig(double dx, double dy) override;
    void LinRN(bool gde, double dx, double dy) override;
    void PntRN(bool gde, double dx, double dy) override;
    void UglRN(const Pnt &pc, double fi, bool vs_lin) override;
    void RadRN(const Pnt &pc, double dr) override;
    void Affin(bool gde, double fi, double dx, double dy, double ms, const Pnt &tpov, bool ris) override;
    void Summet(bool gde, const LIN &l, bool ris) override;

    // Signs the annotation commands rebuild at a sheet scale.
    static bool Regenerated(int Number);

    int32_t nomspc = 0;   // sign number
    Pnt Tp;               // anchor

protected:
    std::unique_ptr<TStructurs> CopyShell() const override;
    void AfterCopy(TElement &C) const override;
    void SaveRecord(TVtStreamWrapper &Stream, int AVersion, int32_t Count) const override;

private:
    // Rebuilds the mirrored sign S at A1 (numbers 1..18) with the sign
    // builders from its leader and Texts.
    static void Rebuild(TSpecznak &S, const Pnt &A1, const std::array<QString, 4> &Texts);
    // Signs 20..22: the box and its text placed again at the mirrored
    // leader's end.
    static void RebuildFramed(TSpecznak &S, const Pnt &A1);
};

// An empty hatch coloured Color (its layer-colour flag as given), with the
// type, step and slope; its nested buffer becomes the result buffer. Appended
// to Buffer, not drawn: the caller adds the boundary and then draws it.
TStrih *AddStrih(TOblBufer &Buffer, const TPColor &Color, uint16_t Type, double Step, int16_t Slope);
// An empty sign coloured by its layer; its nested buffer becomes the result
// buffer. Appended to Buffer.
TSpecznak *AddSpecznak(TOblBufer &Buffer, int32_t Number, const Pnt &Anchor);
