// The elementary drafting kinds: a point mark (TPnt), a segment (TLin), a
// circle (TOkr) and an arc (TDug), and the procedures that make them in a
// layer buffer. Composites are built of these and of text lines.
//
// Every change of the geometry keeps the derived points (a line's and an
// arc's middle, a circle's quadrant points) up to date. Line type 10 is the
// invisible line: not drawn, not found (Find leaves its outputs alone),
// never inside a window. Copying a line, a circle's centre or an arc's ends
// makes coordinates within 1e-9 of zero exactly zero, in the source as well.
#pragma once

#include "draft2d/model/geom.h"
#include "draft2d/model/typeEl.h"

class TOblBufer;

class TPnt : public TElement
{
public:
    TPnt(const TPColor &cl, const Pnt &P);
    void Copy(std::unique_ptr<TElement> &p1) const override;
    void Draw() override;
    void Delete() override;
    void Find(const TElemKinds &Kinds, const Pnt &P, double &Dist, Pnt &Foot, int &Index) override;

    Pnt Tp;
};

class TLin : public TElement
{
public:
    // Inline, the geometry given at once: a sheet read makes a hundred
    // thousand of them.
    TLin(const TPColor &cl, uint16_t tl, uint16_t tns, uint16_t tks, double Width, const LIN &L)
        : TElement(ekLin, cl, tl, tns, tks, Width), Tli(L), tc(LinMiddle(L))
    {
    }
    void SetGeom(const LIN &L);

    void Copy(std::unique_ptr<TElement> &p1) const override;
    void Draw() override;
    void Delete() override;
    void Find(const TElemKinds &Kinds, const Pnt &P, double &Dist, Pnt &Foot, int &Index) override;
    void Summet(bool gde, const LIN &l, bool ris) override;
    void Affin(bool gde, double fi, double dx, double dy, double ms, const Pnt &tpov, bool ris) override;
    void Sdwig(double dx, double dy) override;
    void RadRN(const Pnt &pc, double dr) override;
    void LinRN(bool gde, double dx, double dy) override;
    void PntRN(bool gde, double dx, double dy) override;
    void EditPnt(bool gde, const Pnt &p1, const Pnt &p2) override;
    void UglRN(const Pnt &pc, double fi, bool vs_lin) override;
    void SaveToFile(TVtStreamWrapper &Stream, int AVersion) override;
    void Inokno(const Pnt &p1, const Pnt &p2, uint8_t peres, bool &us) override;
    void Gabarit(Pnt &p1, Pnt &p2) override;
    void DaiPnt(double m) override;
    void DaiGeom(Primitiv &Rec) const override { Rec.L = Tli; }
    // The pieces of the drawn line into AOblBufer as line elements (the
    // plain drawing makes one piece: the line itself).
    void DrawToObl(TOblBufer &AOblBufer);

    LIN Tli;
    Pnt tc;   // middle of Tli
};

class TOkr : public TElement
{
public:
    TOkr(const TPColor &cl, uint16_t tl, double Width, const OKR &O);
    void SetGeom(const OKR &O);

    void Copy(std::unique_ptr<TElement> &p1) const override;
    void Draw() override;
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
    void Gabarit(Pnt &p1, Pnt &p2) override;
    void DaiPnt(double m) override;
    void DaiGeom(Primitiv &Rec) const override { Rec.O = TOk; }

    OKR TOk;
    // (XOC - RO, YOC), (XOC + RO, YOC), (XOC, YOC + RO), (XOC, YOC - RO).
    Pnt T1, t2, t3, t4;
};

class TDug : public TElement
{
public:
    TDug(const TPColor &cl, uint16_t tl, uint16_t tns, uint16_t tks, double Width, const DUGA &D);
    void SetGeom(const DUGA &D);

    void Copy(std::unique_ptr<TElement> &p1) const override;
    void Draw() override;
    void Delete() override;
    void Find(const TElemKinds &Kinds, const Pnt &P, double &Dist, Pnt &Foot, int &Index) override;
    void Summet(bool gde, const LIN &l, bool ris) override;
    void Affin(bool gde, double fi, double dx, double dy, double ms, const Pnt &tpov, bool ris) override;
    void Sdwig(double dx, double dy) override;
    void RadRN(const Pnt &pc, double dr) override;
    void LinRN(bool gde, double dx, double dy) override;
    void PntRN(bool gde, double dx, double dy) override;
    void EditPnt(bool gde, const Pnt &p1, const Pnt &p2) override;
    void UglRN(const Pnt &pc, double fi, bool vs_lin) override;
    void SaveToFile(TVtStreamWrapper &Stream, int AVersion) override;
    void Inokno(const Pnt &p1, const Pnt &p2, uint8_t peres, bool &us) override;
    void Gabarit(Pnt &p1, Pnt &p2) override;
    void DaiPnt(double m) override;
    void DaiGeom(Primitiv &Rec) const override { Rec.D = Tdu; }

    DUGA Tdu;
    Pnt tc;   // middle of the arc
};

// The colour an element is drawn in: its own while visible, else the
// settings' colour of hidden elements.
uint32_t DrawColor(const TElement &E);

// A record header of a sheet or fragment stream: the tag and the count.
void WriteRecordHeader(TVtStreamWrapper &Stream, uint16_t Tag, int32_t Count);

// Creation. Each returns True when the element was made; out-of-range or
// non-finite coordinates (beyond 1e11), segments and chords shorter than
// 1e-9 and radii below 1e-9 are refused. Add appends and draws unless
// drawing is off; Insert inserts at Index (the buffer draws).
// A negative line type of AddLin makes a groove line of its absolute value.
bool AddLin(TOblBufer *Buf, const TPColor &Cl, int tl, uint16_t tns, uint16_t tks, double Width, const LIN &L);
bool InsertLin(TOblBufer *Buf, int Index, const TPColor &Cl, uint16_t tl, uint16_t tns, uint16_t tks, double Width,
               const LIN &L);
// Erases line Index and, unless L is degenerate, gives it L and the types.
void ChangeLin(TOblBufer *Buf, int Index, uint16_t tl, uint16_t tns, uint16_t tks, double Width, const LIN &L);
// The closed axis-parallel rectangle P -> (Q.x, P.y) -> Q -> (P.x, Q.y) -> P;
// the result of the last line.
bool AddRect(TOblBufer *Buf, uint32_t Color, bool PoSloy, int tl, const Pnt &P, const Pnt &Q);
// A point mark of the current colour in the temporary buffer, drawn at once.
bool AddPointElem(const Pnt &P);
bool AddOkr(TOblBufer *Buf, const TPColor &Cl, uint16_t tl, double Width, const OKR &O);
bool InsertOkr(TOblBufer *Buf, int Index, const TPColor &Cl, uint16_t tl, uint16_t tns, uint16_t tks, double Width,
               const OKR &O);
// An arc whose start is its end is a full circle (AddOkr, end types dropped).
bool AddDug(TOblBufer *Buf, const TPColor &Cl, uint16_t tl, uint16_t tns, uint16_t tks, double Width, const DUGA &D);
bool InsertDug(TOblBufer *Buf, int Index, const TPColor &Cl, uint16_t tl, uint16_t tns, uint16_t tks, double Width,
               const DUGA &D);
void ChangeDug(TOblBufer *Buf, int Index, uint16_t tl, uint16_t tns, uint16_t tks, double Width, const DUGA &D);
// The readers' forms, with drawing off: the element AddLin, AddOkr or AddDug
// would make, appended to Buf without drawing; null where they refuse.
TElement *AppendLin(TOblBufer &Buf, const TPColor &Cl, uint16_t tl, uint16_t tns, uint16_t tks, double Width,
                    const LIN &L);
TElement *AppendOkr(TOblBufer &Buf, const TPColor &Cl, uint16_t tl, double Width, const OKR &O);
TElement *AppendDug(TOblBufer &Buf, const TPColor &Cl, uint16_t tl, uint16_t tns, uint16_t tks, double Width,
                    const DUGA &D);
