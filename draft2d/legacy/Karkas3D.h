// The panel routines that lie beyond the panel's data: drawing and edge
// banding of its picture, its transformations, the one-panel wireframe
// routines (3D points of the picture and of the facing planes, the bodies of
// edge holes), the note frame of fastener symbols and the fragment reader of
// groove profiles. They are registered per thread; until then the defaults
// below serve: the panel's own drawing, banding and transforms (UnitMebD.h)
// and the engine's one-panel routines; the note frame is drawn by no one
// and groove profiles are read with the sheet and fragment reader.
#pragma once

#include "draft2d/legacy/GprDatKarkas3D.h"
#include "draft2d/model/gprdat.h"

#include <QString>

#include <memory>
#include <unordered_map>
#include <vector>

class TBlockM;
class TElement;
class TKrepeg;
class TOblBufer;

class ILegacyPanelHooks
{
public:
    virtual ~ILegacyPanelHooks();

    // Rebuilds the panel's picture (nested buffer): TBlockM::NewDraw, NewDrawP.
    virtual void NewDraw(TBlockM &Panel);
    virtual void NewDrawP(TBlockM &Panel);
    // Rebuilds the edge banding of the contour from the band list.
    virtual void NewKromka(TBlockM &Panel);
    // The panel's own transforms (TBlockM::AffinPanel, StretchPanel); False:
    // the composite behaviour applies (the rubber preview of Affin).
    virtual bool Affin(TBlockM &Panel, bool gde, double fi, double dx, double dy, double ms, const Pnt &tpov,
                       bool ris);
    virtual bool LinRN(TBlockM &Panel, bool gde, double dx, double dy);
    // The engine's 3D point (x and z as the engine has them) of a point of
    // the picture at depth Depth (legacy::PanelDrawingPoint3D).
    virtual Pnt3 PanelDrawingPoint3D(const TBlockM &Panel, const Pnt &P, double Depth);
    // The engine's point of the facing plane at distance Dist from the base
    // plane (legacy::PanelPlastikPoint).
    virtual Pnt3 PanelPlastikPoint(const TBlockM &Panel, double Dist);
    // The body of an edge hole at P, depth position S (null: none;
    // legacy::PanelEdgeHoleBody).
    virtual std::unique_ptr<TElement> PanelEdgeHoleBody(const TBlockM &Panel, const Pnt &P, double S, double Angle,
                                                        double Depth, double Diam);
    // The note frame of a sign at At along Dir, its texts Height high, into
    // the result buffer.
    virtual void BuildNoteSign(int Number, const Pnt &At, const Pnt &Dir, double Height, const QString &Marker,
                               const QString &Count, const QString &Text, const QString &Third);
    // A fragment file into Buffer, its base point in Base; False: not read or
    // empty (the stand-in reads it with the sheet and fragment reader).
    virtual bool ReadFragment(const QString &FileName, TOblBufer &Buffer, Pnt &Base);
};

// The calling thread's panel routines: the registered ones, else the stand-ins.
ILegacyPanelHooks &PanelHooks();
// Registers Hooks for the calling thread (null: the stand-ins); returns the
// ones before. The caller keeps ownership.
ILegacyPanelHooks *SetPanelHooks(ILegacyPanelHooks *Hooks) noexcept;

// Registers the legacy panel model with the drafting model of the calling
// thread (fastener copies and releases, record readers, panel rebuilds).
void RegisterLegacyPanelModel();

// ---------------------------------------------------------------------------
// The wireframe engine: a legacy panel's contour turned into prisms, placed
// in 3D, projected under a view matrix into drafting lines, with hidden
// lines shown dashed or removed at scene level. Its working state (matrix
// stack, scene, arc collection, drawing method and colour, target buffer)
// belongs to the calling thread (KarkasState()); between top-level calls the
// matrix is the identity.

namespace legacy::karkas {

// The box that any point grows: corners at plus and minus 1e20.
ZLine3D EmptyBox();

struct TLine3D
{
    ZLine3D L3D;
    // Into the target buffer: type 1 appended in the visible colour and line
    // type of the scene, types other than 1 and 10 inserted first in the
    // hidden ones; type 10 not at all.
    void Draw() const;
};

class TSpLine3D
{
public:
    // A line of length 0, or one whose ends both equal those of a line in the
    // list (either direction, Point3DEqual), is dropped.
    void Add(const ZLine3D &L3D);
    void Draw() const;
    void AllClear() { Items.clear(); }
    int Count() const noexcept { return int(Items.size()); }

    std::vector<TLine3D> Items;
};

// An arc or circle of a panel contour.
struct TParDugi
{
    TElKont Tip = ekDuga;
    int32_t NomDug = 0;
    ZPoint3D P1, P2, PC;
    double R = 0;
    double Fi1 = 0, Fi2 = 0;
    double H = 0;
    ZPoint3D P1N, P2N, PCN;   // under the current view
};

class TSpParDug
{
public:
    void ObratiY();
    void SdvigToTP(const Pnt &Tp);
    void Affin(double Dx, double Dy, double Dz, double FiX, double FiY, double FiZ);
    void ZapolniSpPoint3D();
    void AllClear() { Items.clear(); }
    int Count() const noexcept { return int(Items.size()); }

    std::vector<TParDugi> Items;
};

// The segment and line type of a contour segment.
struct TLinKontLine
{
    LIN Tli;
    uint16_t tipl = 1;
};

struct TLinKont
{
    TLinKont() = default;
    TLinKont(const LIN &l, int tl, int FNomDug, TElKont EK, TGranDug GrD)
        : ElKont(EK), GranDug(GrD), NomDug(EK != ekOtr ? FNomDug : -1)
    {
        LL.Tli = l;
        LL.tipl = uint16_t(tl);
    }
    // Ends exchanged, gdBegin and gdEnd exchanged.
    void Reverse();

    TLinKontLine LL;
    TElKont ElKont = ekOtr;
    TGranDug GranDug = gdNaDuge;
    int32_t NomDug = -1;
};

class TKontur
{
public:
    // Drops a degenerate segment and (unless of line type 10) one whose ends
    // match a segment's already here.
    void Add(const LIN &l, int tl, int FNomDug, TElKont EK, TGranDug GrD);
    void SetVipukl();
    TGdePoint PointInKontur(const Pnt &p) const;
    void GetPointPrs(const ZLine3D &L3D, bool VklKasanie, int &n, Pnt &p1, Pnt &p2, bool &Kas1, bool &Kas2) const;
    // 1 counter-clockwise, -1 clockwise, 0 empty.
    int NaprObhoda() const;
    int KolElemDoZamik(bool Del);
    void ObjedOtrezki();
    void ZamenaOrient();
    const TLinKont *FindLinKont(const LIN &L) const;
    void AllClear()
    {
        Items.clear();
        Touch();
    }
    int Count() const noexcept { return int(Items.size()); }

    std::vector<TLinKont> Items;
    bool Uporjadochen = false;
    bool Vipukl = false;
    int32_t Nomer = 0;
    int32_t NomerVneshKont = -1;
    LIN Gabarit;

private:
    // Add's search for a segment with the same ends: the segments by the
    // unit cell of their midpoint, for the first FIndexed items (rebuilt
    // when the items changed otherwise).
    const TLinKont *FindSameEnds(const LIN &L);
    void Touch()
    {
        FIndex.clear();
        FIndexed = 0;
    }
    std::unordered_multimap<uint64_t, int> FIndex;
    size_t FIndexed = 0;
};

// Chords of a drafting arc (circle) into K, the arc's record into the
// thread's arc collection. Radii below 1e-9 add nothing.
void AddDugaToKontur(const DUGA &Duga, TKontur &K);
void AddOkrToKontur(const OKR &Okr, TKontur &K);

class TSpKonturov
{
public:
    // Splits K's segments into closed contours (K is consumed).
    void RazbitNaKontura(TKontur &K);
    void SetVlogenieKontura();
    // A non-convex outline or one with holes becomes triangles.
    void Triangle();
    void ZamenaOrient();
    void AllClear() { Items.clear(); }
    int Count() const noexcept { return int(Items.size()); }

    std::vector<TKontur> Items;
};

class TPoligon
{
public:
    void Add(const ZLine3D &L3D) { Edges.push_back({L3D}); }
    void PrsLine(const ZLine3D &L3D, int &n, ZPoint3D &Point3D, bool &Kas) const;
    void GetNaprCos();
    double GetOtklPoint(const ZPoint3D &P) const { return A * P.x + B * P.y + C * P.z - D; }
    void ZapolniSpLine3D();
    void ZamenaOrient();
    void Draw() const;
    int Count() const noexcept { return int(Edges.size()); }

    std::vector<TLine3D> Edges;
    TElKont Tip = ekOtr;
    int32_t NomDug = -1;
    TGranDug GranDug = gdNaDuge;
    TTipPoverhn Poverhn = tpVerh;
    double A = 0, B = 0, C = 1, D = 0;
    ZLine3D Gabarit;
    TSpLine3D SpLine3D;
    TKontur Kontur;
};

class TPrizma
{
public:
    // K (moved by -Tp and reversed twice in place) extruded to depth Dl: top,
    // the side faces, bottom.
    void Add(TKontur &K, const Pnt &Tp, double Dl);
    void Affin(double Dx, double Dy, double Dz, double FiX, double FiY, double FiZ);
    void GetGabarit();
    void Sort();
    void ZapolniSpLine3D();
    void Draw() const;
    int Count() const noexcept { return int(Items.size()); }

    std::vector<TPoligon> Items;
    ZLine3D Gabarit;
};

class TModel3D;

// The 3D body of one legacy panel (or of a facing or hole of one).
class TPanel3D
{
public:
    explicit TPanel3D(const TBlockM &PanelM);
    ~TPanel3D();
    TPanel3D(const TPanel3D &) = delete;
    TPanel3D &operator=(const TPanel3D &) = delete;

    ZPoint3D GetNormal() const;
    ZMatrix44 GetMatrixPaneli() const;
    ZPoint3D GetPnt3DForPlastik(double Dl) const;
    // Left as it was for type 0.
    void GetPointVexa(const Pnt &p, double u, ZPoint3D &Res) const;
    void GetABCDPoverhnostiPaneli(double Dl, double &A, double &B, double &C, double &D) const;
    void RotateOtnLine3D(const ZLine3D &L3D, double Fi);
    void GetGabarit();
    int GetCountDug() const;
    void Sort();
    void ZapolniSpLine3D();
    void HideLine();
    void Draw();
    void SetSelect(bool Value) { FSelect = Value; }
    bool Select() const noexcept { return FSelect; }
    // The legacy panel's thickness.
    double Thickness() const;

    std::vector<TPrizma> Items;
    bool FSelect = false;
    int32_t NomPan = 0;
    int32_t NomPlastika = -1;
    int32_t NomKr = -1;
    int32_t TipPan = 0;
    double X = 0, Y = 0, Z = 0;
    double FiX = 0, FiY = 0, FiZ = 0;
    ZLine3D Gabarit;
    TPColor Color;
    const TBlockM *AdrBlockM = nullptr;
    TBlockM *AdrParentPanel = nullptr;
    const TKrepeg *AdrTmp = nullptr;
    bool Visible = true;
    std::unique_ptr<TOblBufer> OblDug;
    TSpParDug SpParDug;
    // The legacy panel's point and POtvKr as the model read them.
    Pnt3 PanelP;
    Pnt POtvKr;
};

class TModel3D
{
public:
    TModel3D(int FNomMod, const QString &FName);
    ~TModel3D();
    TModel3D(const TModel3D &) = delete;
    TModel3D &operator=(const TModel3D &) = delete;

    TPanel3D &AddPanelM(const TBlockM &PanelM);
    void LoadModel();
    void LoadModelObl(const TOblBufer &Obl);
    void GetGabarit();
    double GetAngleFromPanels(int Nom1, int Nom2) const;
    double GetSmeschenie(int Nom1, int Nom2) const;
    void GetSmeschenie1(int Nom1, int Nom2, int Poverhn1, int Poverhn2, double &Sm, bool &Sonapr) const;
    void GdePanelPeredZad(int Nom1, int Nom2, int PovPan2, int &GdePanel, double &Dist, LIN &LinPer);
    void GdePanelVerhNiz(int Nom1, int Nom2, int PovPan2, int &GdePanel, double &Dist, LIN &LinPer);
    void GdePanelLevoPravo(int Nom1, int Nom2, int PovPan2, int &GdePanel, double &Dist, LIN &LinPer);
    void PanelVPlane(int Nom, TNaprVzgl NaprVzgl);
    void PanelVPlaneAdr(const TBlockM &PB, TNaprVzgl NaprVzgl);
    void PlastikVPlane(int Nom, int NomPl, TNaprVzgl NaprVzgl);
    void RotateOtnLine3D(const ZLine3D &L3D, double Fi);
    void Sort();
    void ZapolniSpLine3D();
    void HideLine();
    void Draw();
    void SetSelect(bool Value);
    bool Select() const noexcept { return FSelect; }
    int Count() const noexcept { return int(Items.size()); }
    TPanel3D *Items_(int I) const { return Items[size_t(I)].get(); }

    std::vector<std::unique_ptr<TPanel3D>> Items;
    bool FSelect = false;
    int32_t NomMod = 0;
    QString Name;
    double X = 0, Y = 0, Z = 0;
    double FiX = 0, FiY = 0, FiZ = 0;
    ZLine3D Gabarit;
    TMetodDraw MetodDrawModel = mdHideLine;
    TOblBufer *OblViwoda = nullptr;   // not owned
    bool Visible = true;

private:
    TPanel3D *FindPanel(int Nom) const;
    void GdePanel(int Axis, int Nom1, int Nom2, int PovPan2, int &GdePanel, double &Dist, LIN &LinPer);
    void ViewOf(const TPanel3D &P, TNaprVzgl NaprVzgl);
};

class TScena
{
public:
    TScena();
    ~TScena();
    TScena(const TScena &) = delete;
    TScena &operator=(const TScena &) = delete;

    void SetTipLin(int Vidim, int NeVidim)
    {
        TipLinVidim = Vidim;
        TipLinNeVidim = NeVidim;
    }
    void ZapolniSpLine3D();
    void Sort();
    void HideLine();
    void RotateOtnLine3D(const ZLine3D &L3D, double Fi);
    void GetObject3D(const Pnt &p, int &NomModel3D, int &NomPanel3D, ZLine3D &Line3D, ZPoint3D &P3D,
                     TTipPoverhn &TipPoverhn) const;
    void SetNewMetodDrawModel3D(TMetodDraw MetodDraw);
    void Draw();
    void AllClear() { Items.clear(); }
    void SetSelect(bool Value);
    int Count() const noexcept { return int(Items.size()); }
    TModel3D &Add(std::unique_ptr<TModel3D> M);

    std::vector<std::unique_ptr<TModel3D>> Items;
    bool FSelect = false;
    double X = 0, Y = 0, Z = 0;
    double FiX = 0, FiY = 0, FiZ = 0;
    bool Visible = true;
    int32_t TipLinVidim = 1;
    int32_t TipLinNeVidim = 2;
    TPColor ColorNeVidim{12632256, false};
    TPColor ColorSelect{0, false};
    TKudaDraw KudaDraw = kdPanelObl;
    bool TpPanelDraw = false;
};

// The boxes' overlap test of the hidden-line passes (A as first): boxes
// that only touch overlap.
bool BoxesOverlap(const ZLine3D &A, const ZLine3D &B);
// The parts of P that lie where the planes of P and Q meet, added to P.
void AddIntersectionLine(TPoligon &P, const TPoligon &Q);
// The projected lines of P behind Q split and retyped (dashed or removed).
void HideLinesBehind(TPoligon &P, const TPoligon &Q);
ZMatrix44 PanelViewMatrix(const TPanel3D &P, TNaprVzgl NaprVzgl);

// The engine's working state of the calling thread.
struct TKarkasState
{
    TKarkasState();
    ~TKarkasState();

    TSumMatrix KarkasMatrix;
    std::unique_ptr<TScena> KarkasScena;
    TSpLine3D KarkasSpLine3D;
    int32_t KarkasNomDug = -1;
    TSpParDug *KarkasSpParDug = nullptr;
    TMetodDraw KarkasMetodDraw = mdHideLine;
    TPColor KarkasColor;
    ZMatrix44 KarkasViewMatrix = IdentityMatrix44();
    TOblBufer *TargetObl = nullptr;   // not owned
};
TKarkasState &KarkasState();
TScena &KarkasScena();

} // namespace legacy::karkas

namespace legacy {

// The one-panel routines of a legacy panel; points in the engine's order
// (x and z of the panel exchanged).
void PanelPlastikPoint(const TBlockM &Panel, ZPoint3D &Pt, double Dl);
void PanelDrawingPoint3D(const TBlockM &Panel, const Pnt &P, ZPoint3D &Res, double u);
// True when all three angles are quarter turns; then the box corner, the
// new type and the flag of Mode's axis.
bool PanelTurnCheck(int Mode, const TBlockM &Panel, int &TipOut, bool &Flag, Pnt3 &Box);
void PanelTurnAboutAxis(int Mode, TBlockM &Panel, const Pnt &Centre, double Dx, double Dy, double Fi);
// The round body of an edge hole at P as a new legacy panel (Body untouched
// for a panel type outside 1..9).
void PanelEdgeHoleBody(const TBlockM &Panel, const Pnt &P, std::unique_ptr<TBlockM> &Body, double Diam,
                       double Depth, double Angle, double Offset);

} // namespace legacy
