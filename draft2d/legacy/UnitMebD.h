// The older generation of furniture objects kept in drafting sheets: the
// panel (TBlockM, kind 20) with its fasteners and edge bands (TKrepeg), its
// grooves (TPazPanel) and facings (TPlastik); the assembly (TSborkaM, kind 30)
// and the furniture item (TVtFurniture, kind 22).
//
// A panel's picture (its nested buffer) is derived data, rebuilt from the
// panel's own data by the drawing routines registered in Karkas3D.h. Panels,
// items and assemblies come into a sheet by reading (Unit3DDat.h), copying
// and the transformations.
//
// Ownership: a panel owns its contour buffers, materials, fasteners, bands,
// facings, grooves and extra parameters. The five fastener groups of the old
// layout only refer to fasteners (TOblKrepRef); those read from a file are
// held by the panel's OblKrepOld until the post-read processing takes them.
// A fastener refers to the panels it joins by their numbers, never by address.
#pragma once

#include "draft2d/model/gprdatM.h"
#include "draft2d/model/gprdatMater.h"
#include "draft2d/model/typeStruct.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

class TBlock;
class TBlockM;
class TOblOkn;

// What the body of a face hole is made of: a panel of basic type Tip and
// colour Color at p, turned by the angles, Z thick, whose contour is the
// circle of Radius at Centre.
struct THoleBodySpec
{
    int32_t Tip = 0;
    TPColor Color;
    Pnt3 p;
    double fix = 0, fiy = 0, fiz = 0;
    double Z = 0;
    Pnt Centre;
    double Radius = 0;
    // An edge hole: the round body the one-panel routine makes for a panel
    // of type Tip placed so (X, Y, Z its sizes), at Centre, depth position
    // S, along Angle, Depth deep, 2·Radius across.
    bool Edge = false;
    int32_t Number = 0;
    double X = 0, Y = 0;
    Pnt POtvKr;
    double S = 0, Angle = 0, Depth = 0;
};

// One fastener of the old fastener catalogue: name, article, kind and the
// kind's parameter values (all zero when made).
class TParamKrepej
{
public:
    // Kind Tip, sized by its number of values.
    explicit TParamKrepej(int32_t Tip = 0);

    // The number of values of a kind (1 to 13; 2 for any other).
    static int32_t ParamCount(int32_t Tip) noexcept;
    // A new set with the same kind, texts, axis length, index and values.
    std::unique_ptr<TParamKrepej> CopyIn() const;
    // Old sets were never written back one by one.
    void SaveToFile() const {}

    QString imj;
    QString kod;
    double DlOsi = 2.0;
    int32_t TipKr = 0;
    int32_t IndKr = 0;
    std::vector<double> MasParam;
    int32_t MasCount = 0;
};

// A fastener or, in a panel's band list, an edge band.
class TKrepeg
{
public:
    // Number n, product type t, the kind and parameters of PK (none: 0).
    TKrepeg(int32_t n, int32_t t, const TParamKrepej *PK = nullptr);
    ~TKrepeg();
    TKrepeg(const TKrepeg &) = delete;
    TKrepeg &operator=(const TKrepeg &) = delete;

    int32_t nom() const noexcept { return Fnom; }
    void Setnom(int32_t Value) noexcept
    {
        if (Value != Fnom)
            Fnom = Value;
    }

    // Erases the symbol from the screen; draws it.
    void Delete();
    void Draw();
    // Same number, type, data, symbol, holes (their bodies rebuilt by the
    // caller), joined panels and parameters; not highlighted, no picture link.
    std::unique_ptr<TKrepeg> Copy() const;
    // "txt(Лист)" or "txt(Лента)".
    QString GetFullimj() const;
    // Highlights it and its twins (same number) in the joined panels.
    void ZaswetK(bool es);
    // Transforms of a fastener (K) and of a band (O) on panel MB.
    void AffinK(TBlockM &MB, double fi, double dx, double dy, double ms, const Pnt &tpov);
    void AffinO(TBlockM &MB, double fi, double dx, double dy, double ms, const Pnt &tpov);
    void SummetK(TBlockM &MB, bool izmenipered, const LIN &l);
    void SummetO(TBlockM &MB, bool izmenipered, const LIN &l);

    // The body of hole I (null: none), made on first use from its spec;
    // the hole's B01 points to it from then on. Setting a body or a spec
    // frees the one before.
    TElement *HoleBody(int I) const;
    void SetHoleBody(int I, std::unique_ptr<TElement> Body);
    void SetHoleBodySpec(int I, const THoleBodySpec &Spec);

    bool jrk = false;
    int32_t Tipkr = 0;
    int32_t TipIz = 0;
    QString txt;
    Pnt tp2;
    double ugol = 0;
    bool Speredi = true;
    double Param1 = 0;
    double Param2 = 0;
    Pnt3 tp;
    double Dlina = 0;
    double Diam = 0;
    std::vector<double> MasParamKr;
    int32_t MasCount = 0;
    TOblBufer OB;          // symbol elements
    TmaspntOtw MasOtw;     // holes
    Pnt tp22;
    QString Uslimj;
    double hsum = 5.0;
    TElement *AdrBlockKR = nullptr;   // element of the rotated picture, not owned
    std::vector<int32_t> MasP;        // numbers of the joined panels
    bool NotOtw = false;
    bool EdtK = false;
    int32_t TmpCnt = 0;

private:
    struct THoleBody
    {
        // The hole it was made for: its address and what it was then (a
        // hole freed from the list may leave its address to another).
        const TpntOtw *Hole = nullptr;
        Pnt At;
        double Diam = 0, Gl = 0;
        bool Pending = false;   // Spec is still to be built
        THoleBodySpec Spec;
        std::unique_ptr<TElement> Body;
    };
    THoleBody *FindBody(const TpntOtw &Hole) const;

    int32_t Fnom = 0;
    // The hole bodies, made when first asked for: a copied panel rebuilds
    // the bodies of all its holes, most of which nobody looks at.
    mutable std::vector<THoleBody> FBodies;
};

// An owning list of fasteners or bands.
class TOblKrep
{
public:
    TOblKrep();
    ~TOblKrep();
    TOblKrep(const TOblKrep &) = delete;
    TOblKrep &operator=(const TOblKrep &) = delete;

    int Count() const noexcept { return int(FItems.size()); }
    // EListError outside the list.
    TKrepeg *Items(int Index) const;
    TKrepeg *Add(std::unique_ptr<TKrepeg> K);
    // Erases the symbol unless drawing is off, removes the item and frees it;
    // with the drafting state's NoFreeOnDelete the item is handed back instead.
    std::unique_ptr<TKrepeg> Delete(int Index);
    // Removes item Index and gives it to the caller.
    std::unique_ptr<TKrepeg> Extract(int Index);
    void AllClear();
    void ClearObl();
    // Appends a copy of K with its hole bodies rebuilt against MB.
    TKrepeg *CopyK(const TKrepeg &K, TBlockM &MB);
    int IndexOf(const TKrepeg *K) const;

private:
    std::vector<std::unique_ptr<TKrepeg>> FItems;
};

// A list that only refers to fasteners owned elsewhere.
class TOblKrepRef
{
public:
    int Count() const noexcept { return int(FItems.size()); }
    TKrepeg *Items(int Index) const;
    void Add(TKrepeg *K) { FItems.push_back(K); }
    void Remove(const TKrepeg *K);
    void Clear() noexcept { FItems.clear(); }

private:
    std::vector<TKrepeg *> FItems;
};

// Groove parameters.
struct TParamPazPanel
{
    int32_t tipPz = 0;
    QString ImjP;
    QString Obozn;
    double Dlina = 0;
    double Width = 0;
    double Glubina = 0;
    double Otstup = 0;
    double ugolPaz = 0;
    bool Speredi = false;

    // The stored form: tipPz, ImjP (ShortString), Obozn (String10), five
    // Doubles, Speredi.
    void LoadFrom(TVtStreamWrapper &Stream);
    void SaveTo(TVtStreamWrapper &Stream) const;

    friend bool operator==(const TParamPazPanel &, const TParamPazPanel &) = default;
};

class TPazPanel
{
public:
    TPazPanel();
    ~TPazPanel();
    TPazPanel(const TPazPanel &) = delete;
    TPazPanel &operator=(const TPazPanel &) = delete;

    // Erases the trace from the screen; draws it for panels lying in view 0.
    void Delete();
    void Draw(int Tip);
    // The trace and axis lines transformed (the profile stays).
    void AffinP(double fi, double dx, double dy, double ms, const Pnt &tpov);
    void SummetP(bool izmenipered, const LIN &l);
    // Parameters (name joined with "=imjO"), then count and records of OB,
    // OBSL and OBLFR.
    void SaveToFile(TVtStreamWrapper &Stream, int AVersion) const;

    bool jrk = false;
    TParamPazPanel Param;
    int32_t Filenka = 0;
    QString imjO;
    TOblBufer OB;      // trace on the picture
    TOblBufer OBSL;    // axis lines
    TOblBufer OBLFR;   // cross-section profile
    TElement *AdrBlock = nullptr;   // not owned
};

class TOblPaz
{
public:
    TOblPaz();
    ~TOblPaz();
    TOblPaz(const TOblPaz &) = delete;
    TOblPaz &operator=(const TOblPaz &) = delete;

    int Count() const noexcept { return int(FItems.size()); }
    TPazPanel *Items(int Index) const;
    TPazPanel *Add(std::unique_ptr<TPazPanel> P);
    // Appends a copy of P's parameters, imjO and drawings (not Filenka).
    void Copy(const TPazPanel &P);
    void Delete(int Index);
    void AllClear();
    void ClearObl();
    // Int32 count, then each groove.
    void SaveToFile(TVtStreamWrapper &Stream, int AVersion) const;

private:
    std::vector<std::unique_ptr<TPazPanel>> FItems;
};

// A facing glued on one face of a panel.
class TPlastik
{
public:
    explicit TPlastik(bool gde);
    ~TPlastik();
    TPlastik(const TPlastik &) = delete;
    TPlastik &operator=(const TPlastik &) = delete;

    bool jrk = false;
    bool Speredi = true;
    Pnt3 tp;
    std::unique_ptr<gprdatMater::TMaterial> Mpl;
    TOblBufer OB;
    std::unique_ptr<TBlockM> MBP;   // companion panel
    TElement *AdrBlock = nullptr;   // not owned
};

class TOblPlastik
{
public:
    TOblPlastik();
    ~TOblPlastik();
    TOblPlastik(const TOblPlastik &) = delete;
    TOblPlastik &operator=(const TOblPlastik &) = delete;

    int Count() const noexcept { return int(FItems.size()); }
    TPlastik *Items(int Index) const;
    TPlastik *Add(std::unique_ptr<TPlastik> P);
    // Appends a copy: side, material, tp, picture and companion panel.
    void Copy(const TPlastik &P);
    void Delete(int Index);
    void AllClear();
    void ClearTmpUkaz();
    // "QVPL", count, then per facing: side, tp, material record, type and
    // the picture's count and records.
    void SaveToFile(TVtStreamWrapper &Stream, int AVersion) const;

private:
    std::vector<std::unique_ptr<TPlastik>> FItems;
};

// The extra parameter indices of a panel and an assembly.
enum : int { dpPaket = 0, dpOrient = 1, dpPozicij = 2, dpCountVidim = 3, dpSheetWidth = 4, dpTipShkaf = 5 };
enum : int { dsPickMode = 4 };

// The legacy furniture panel.
class TBlockM : public TStructurs
{
public:
    TBlockM(int32_t t, const TPColor &Col);
    ~TBlockM() override;

    bool NewTL_Color(int tl, const TPColor &Cl) override;
    void AllClear() override;
    void Copy(std::unique_ptr<TElement> &p1) const override;
    void Zaswet(bool es) override;
    void Delete() override;
    void Affin(bool gde, double fi, double dx, double dy, double ms, const Pnt &tpov, bool ris) override;
    void LinRN(bool gde, double dx, double dy) override;
    void Inokno(const Pnt &p1, const Pnt &p2, uint8_t peres, bool &us) override;
    void Gabarit(Pnt &p1, Pnt &p2) override;

    // The copy as a panel.
    std::unique_ptr<TBlockM> CopyPanel() const;

    void OblAllClear();
    // Removes the fasteners shared with other panels (unless the keep-shared
    // flag is set), then all of its own.
    void DelKrep();
    void ZaswetPlast(bool es, int gde);
    // The contour buffer of the type (null for an unknown type).
    TOblBufer *KonturPaneli() const;
    void Dai_KonturPaneli(TOblBufer *&Obl) const;
    void Dai_KonturPaneliWR(TOblBufer &Obl) const;
    void Dai_KonturPaneliTek(TOblBufer &Obl) const;
    // Height and width of the contour's extent; a bent panel's: Z and half
    // its contour's length less the thickness of its materials.
    void Dai_HW(double &H, double &W) const;

    // Sizes and lists for specifications. A panel without materials counts
    // as 0 thick and not of a sheet material.
    double FirstMaterialThickness() const;
    bool SheetMaterial() const;
    // Bands in the list or on the contour edges.
    bool EsKromka() const;
    // Width and height of the contour's extent (a bent panel's as Dai_HW).
    void ContourExtent(double &W, double &H) const;
    void BentExtent(double &W, double &H) const;
    // (length, width) along the grain: bent panels always swap, "W" keeps,
    // "N" keeps for horizontal panels, any other orientation swaps.
    void SwapByOrient(double &A, double &B) const;
    // The extent trimmed inward (z) and extended outward (d) by the bands.
    void Dai_Gabarit(double &g1z, double &g2z, double &g1d, double &g2d);
    // Trimmed inward, inward without the second allowance, extended
    // outward; each pair along the grain.
    void Dai_GabPaneli(double &g1, double &g2, double &g11, double &g21, double &g12, double &g22);
    // Sizes (g1, g2 along the grain), area s, length dl, outer and inner
    // straight edges d1, curved edges d2, slanted edges d3; a part per band
    // of every edge appended to MR (WorkOblU: the trimmed contour).
    void Dai_ParamPaneli(double &g1, double &g2, double &s, double &dl, double &d1, double &d2, double &d3,
                         TMasDl &MR);
    void Dai_MaterialP(QStringList &SM);
    void Dai_MaterialK(QStringList &SK) const;
    // Each fastener designation once with its first fastener, whose TmpCnt
    // counts the fasteners of that designation.
    void Dai_Krepeg(std::vector<std::pair<QString, TKrepeg *>> &Mas) const;
    void Dai_MasPaz(QStringList &Mas) const;
    void Dai_PL(QStringList &Mas) const;
    bool EsKrepeg() const { return OblKrepPanel.Count() > 0; }
    bool EsPoworot() const;
    bool NotPoworot3D() const;

    QString GetOrient() const;
    void SetOrient(const QString &s);
    QString GetPozicij() const;
    void SetPozicij(const QString &s);
    void SbrosPozicij();
    int GetCountVidim() const;
    void SetCountVidim(int n);
    int GetTipPanelShkaf() const;
    void SetTipPanelShkaf(int n);

    Pnt3 GetTp3(const Pnt &tp2) const;
    Pnt3 GetTp31(const Pnt &tp2, double dx) const;
    void GetNewTp3() {}
    void MakeRectKontur(uint32_t Color, bool PoSloy);

    // Holes and facings.
    void AddMBKr(TKrepeg &NU, const Pnt &p2k, double dk, double gk, double uk, double dxk, bool skk, bool tork,
                 bool perk, const QString &imjk, int32_t indk, int32_t tipk);
    void MakeOtwBody(TKrepeg &K, int Hole);
    void Dai_ParamOtw(int &Otw, int &OtwGl, int &OtwTor) const;
    void AddPlastik(bool gde, const gprdatMater::TMaterial &MM);
    void AddNewPL(std::unique_ptr<TPlastik> PLN);
    void NewPlastik(bool izmenigde);
    void GetTp3Plastik(TPlastik &PL, double dl) const;

    // The picture (Structur) rebuilt from the panel's data: on a plan sheet
    // an InPlan panel's contour (with grooves and fastener symbols when it
    // lies in view 0) and other panels only their extent tn, tv; elsewhere
    // the view-0 picture of DrawPoworot. Nothing for a panel of line type 10.
    void NewDraw();
    // The prism drawing of view 0 (fastener symbols by the option).
    void NewDrawP();
    // The picture of view w (0 front, 1, 2 the side views) appended to Obl:
    // flat in the panel's own view when it is not turned, else the projected
    // prism with overlapping lines merged. eskr adds fastener symbols,
    // smenat marks axis lines (type 4) with type 10.
    void DrawPoworot(int w, TOblBufer &Obl, bool smenat, bool eskr);
    // In the panel's own view: copies of the fastener symbols (each fastener
    // linked to its last copied element) and of the groove traces.
    void Dai_OblKr(int w, TOblBufer &Obl);
    void Dai_OblPz(int w, TOblBufer &Obl) const;
    // The contour, fastener symbols and groove traces turned by the in-plane
    // angle; False (nothing added) for a panel turned about another axis.
    bool Dai_KonturPaneliWRAff(TOblBufer &Obl);
    // The contour, each band's first symbol element, fastener symbols and
    // groove traces.
    void GetIzoPaneli(TOblBufer &OOO) const;
    // The image for an assembly drawing: a block "Panel$<position>" in the
    // target buffer (sb) or the selection buffer, with the leader (poz).
    TBlock *IzoForSB(int w, bool poz, bool sb);
    // The position leader of view w: sign 19 in the selection buffer.
    void DrawPozicijLeader(int w, bool sb);
    bool LeaderInView(int w) const;
    // The leader's start on the picture of view w and its end; False when
    // the view has no leader for this type or the picture is empty.
    bool PozicijLeaderPoints(int w, Pnt &Start, Pnt &End);
    // The leader's lines; End moves on for facings and bent materials.
    QStringList PozicijLeaderLines(bool sb, Pnt &End) const;
    // A copy mirrored about the vertical line through the contour's middle;
    // fasteners and grooves change face, bands are handed out again.
    std::unique_ptr<TBlockM> SummetForIzo() const;

    // Transformations. AffinPanel: the transformed copy appended to the
    // owning layer (gde) or the target buffer; a quarter turn turns the panel
    // in space (its type, name and orientation may change), another turn is
    // kept in its angles; the copy takes the next panel number unless the
    // drafting state's NoRenumberPanel is set. Returns the copy. The sheet
    // is view 0; View 1 or 2 moves the panel in that view's plane.
    TBlockM *AffinPanel(bool gde, double fi, double dx, double dy, double ms, const Pnt &tpov, int View = 0);
    // The stretch of the edit window (LinRN); False: the composite's own.
    bool StretchPanel(bool gde, double dx, double dy);
    // A new base point (one coordinate applied: z, else y, else x).
    void NewPnt(double px, double py, double pz);
    // The flattened copy: laid at the origin as a frontal panel, trimmed by
    // its bands (mode 3), without bands.
    std::unique_ptr<TBlockM> AffinKolj() const;

    // Edge banding. OldKromka collects the bands of the contour edges into
    // OblRasklad; NewKromka hands each band of OblRasklad to the contour
    // line, circle or arc within 1 of its point tp2 (line type 8, the width
    // the sum of its bands' thicknesses); a band farther away stays unused.
    void OldKromka();
    void NewKromka();
    // Obl trimmed by its banded edges into OblN (Obl unchanged). kak 1 and 3
    // trim inward by the bands of TipIz below 2, 0 and 2 extend outward by
    // those of TipIz 2 and more; 0 and 1 then add the bands' second
    // allowance (Param1) outward. Only the outline is kept (line types 1, 8).
    void UrezaliNew(const TOblBufer &Obl, TOblBufer &OblN, int kak) const;
    void Urezali(const TOblBufer &Obl, TOblBufer &OblN, bool wnutri) const;

    int32_t Tip = 0;
    int32_t NomerPanel = 0;
    QString imjpaneli;
    int32_t NomerPozicij = 0;
    bool FiksPozic = false;
    Pnt3 p;
    double X = 0, Y = 0, Z = 0;
    double fix = 0, fiy = 0, fiz = 0;
    bool edtP = false;
    double Rkr1 = 0;
    double Par4 = 0;
    TTabMaterial ParamM;
    bool dwer = false;
    Pnt tn, tv;
    QString strpozicij;
    int32_t CountVidim = -1;
    int32_t tzaxwat = 0;
    bool tsperedi = false;
    int32_t jrkPlast = 0;
    Pnt POtvKr;
    int32_t NomPlastika = -1;
    bool InPlan = false;
    TOblBufer WorkObl0;
    TOblBufer WorkObl1;
    TOblBufer WorkObl2;
    TOblBufer KonturPanel;
    TOblBufer WorkOblU;
    TOblKrep OblKrepPanel;
    TOblKrep OblRasklad;
    TOblPlastik OblPlastik;
    TOblPaz OblPaz;
    TSPM DopParamPanel;
    int32_t Nompaket = 0;
    TOblKrepRef OblUgol1, OblVint1, OblSkant1, OblPetli1, OblPolkoder1;
    // The fasteners read into the old groups, until the post-read
    // processing takes them over.
    TOblKrep OblKrepOld;
    void *Ukaz3DPan = nullptr;   // not owned

protected:
    std::unique_ptr<TStructurs> CopyShell() const override;
};

// The panel types and their views.
int GetTipB(int Tip);
inline bool GetG(int Tip) { return Tip > 6; }
int ViewOfTip(int Tip);
// The 2D point of a 3D point in a view (0: (z, y), 1: (x, y), 2: (z, -x)).
Pnt ProjectPnt3(int View, const Pnt3 &P);
void UnprojectPnt(int View, const Pnt &P, Pnt3 &Q);
// The untranslated default name of a panel type ("" outside 1..9).
QString DefaultPanelName(int Tip);

// The legacy assembly.
class TSborkaM : public TStructurs
{
public:
    explicit TSborkaM(const TPColor &Col);
    ~TSborkaM() override;

    void Draw() override;
    bool NewTL_Color(int tl, const TPColor &Cl) override;
    void Summet(bool gde, const LIN &l, bool ris) override;
    void Inokno(const Pnt &p1, const Pnt &p2, uint8_t peres, bool &us) override;
    void LinRN(bool gde, double dx, double dy) override;
    void SaveToFile(TVtStreamWrapper &Stream, int AVersion) override;

    QString GetPozicij() const;
    void SetPozicij(const QString &s);
    void SbrosPozicij();
    int GetCountVidim() const;
    void SetCountVidim(int n);

    int32_t vers = 0;
    QString imj;
    QString kod;
    double s = 0;
    double dl = 0;
    int32_t kolS = 1;
    Pnt3 t3;
    Pnt t2;
    double fix = 0, fiy = 0, fiz = 0;
    int32_t NomerPozicij = 0;
    TSPM DopParamSborka;
    int32_t CountVidim = -1;

protected:
    std::unique_ptr<TStructurs> CopyShell() const override;
    void AfterCopy(TElement &Copy) const override;
};

// A new assembly in Buffer's colour, made the result buffer's owner: its
// nested buffer becomes the result buffer (its records follow in a file).
TSborkaM *NewSborkaM(TOblBufer &Buffer, const QString &imj, const QString &kod, double dl, double s);

// The legacy furniture item: a record linked to one or two panels.
class TVtFurniture : public TElement
{
public:
    TVtFurniture(int32_t NP1, int32_t NP2, uint16_t Tip);

    // Items whose first two parameters are not two panel numbers of 32 bits
    // make no copy (p1 null) and no new item.
    void Copy(std::unique_ptr<TElement> &p1) const override;
    void Affin(bool gde, double fi, double dx, double dy, double ms, const Pnt &tpov, bool ris) override;
    void LinRN(bool gde, double dx, double dy) override;
    void Inokno(const Pnt &p1, const Pnt &p2, uint8_t peres, bool &us) override;
    void SaveToFile(TVtStreamWrapper &Stream, int AVersion) override;

    // The two panel numbers, False when the parameters do not hold them.
    bool PanelNumbers(int32_t &NP1, int32_t &NP2) const;

    uint16_t tipfur = 0;
    QString imjf;
    QString kodf;
    double kolf = 0;
    std::vector<double> MasParam;
    TElement *El = nullptr;   // not owned
};

TVtFurniture *AddVtFurniture(int32_t NP1, int32_t NP2, TOblBufer &Buffer, double kolf, const QString &kodf,
                             const QString &imjf, uint16_t tipfur);
// Items of Buffer (also in blocks and assemblies) linked to panel Old are
// linked to New.
void RenumberFurnitureLinks(TOblBufer &Buffer, int32_t Old, int32_t New);

// Every panel of the sheet's views and layers but the first (in blocks and
// assemblies too), not temporarily hidden, rebuilds its picture; outside
// temporary layers it is linked to its layer and index.
void RedrawPanelsOfSheet(TOblOkn &Sheet);

// After a read (the sheet's views with AllViews, else the temporary
// buffer): panels of equal numbers but the first take the next free
// numbers (the sheet's NomPa the largest), fasteners the numbers from
// Counter + 1 on in the order of the number list, the two halves of a joint
// (same old number and type, other variant; never types 8 and 9) one number.
// From version 70 the panels' lists are read, before it the old groups.
// Past 2^31 - 1 the lowest free positive number is taken.
void RenumberPanelsAfterRead(TOblOkn *Sheet, bool AllViews, int32_t &Counter, int Version);
// Every fastener of the sheet's or buffer's panels lists the panels of all
// fasteners of its number (type 6 for all when one is); a lone blind hole
// of type 2 becomes type 9. Rebuild: the old groups converted.
void MergePanelHoles(bool Rebuild, TOblOkn *Sheet, TOblBufer *Buffer, int Version);
// The fasteners of the buffer's panels numbered 1, 2, ... in the order of
// their numbers, equal numbers keeping one.
void RenumberFastenersInBuffer(TOblBufer &Buffer);
// The panels copied into the temporary buffer: a fastener whose partner
// stays on a panel outside the selection is deleted (Delete) or marked
// without hole.
void CleanPanelsInTempBuffer(bool Delete);
// The old five groups of B (files before version 70) converted into its
// fastener list with their holes; Panels: where joined panels are found.
void RebuildPanelHoles(TBlockM &B, int Version, const std::vector<TBlockM *> &Panels);
// The size of a fastener type's parameter array.
int32_t FastenerParamCount(int32_t Tip);

// Every element of Buf mapped to (dx, dy) + ms·R(fi)·(P − tpov), in order
// (the elements are replaced by their transformed copies).
void AffinBuffer(TOblBufer &Buf, double fi, double dx, double dy, double ms, const Pnt &tpov);

// What the editor's settings say to the panel drawing of the calling thread.
struct TLegacyPanelOptions
{
    bool ShowFasteners = true;        // fastener symbols in pictures
    bool FastenersInRotated = false;  // also in the prism drawing
    double StandardTextHeight = 3.5;  // paper mm; leaders take twice it
};
TLegacyPanelOptions &LegacyPanelOptions();

// The builder of a position leader's lines and texts (P1 the start on the
// panel, P2 the shelf) into the result buffer; registered at start-up by
// the layer that has the sign builders. Without one no leader is made.
using TPositionLeaderBuilder = void (*)(const Pnt &P1, const Pnt &P2, const QStringList &Lines);
void SetPositionLeaderBuilder(TPositionLeaderBuilder Builder) noexcept;
TPositionLeaderBuilder PositionLeaderBuilder() noexcept;

// The element of Src (a line, circle or arc in L, O, D by npr) offset by D
// towards the side of P into Dst; False (Dst a copy) when the kind has no
// offset or a circle or arc would shrink to nothing.
bool OffsetPrimitivToPoint(const Pnt &P, const Primitiv &Src, Primitiv &Dst, double D);
// A line or arc offset by D to the left of its direction (Left) or right.
bool OffsetPrimitivBySide(const Primitiv &Src, bool Left, Primitiv &Dst, double D);
// The tangent of an arc at its start (or end) along the arc, a radius long.
void ArcEndTangent(const DUGA &Arc, bool AtStart, LIN &Seg);

// The fastener's symbol: leader, sign 25 and its note frame.
void DrawKrepegSymbol(TKrepeg &K);
// The groove's profile from the groove settings S.
void BuildPazSymbol(TPazPanel &P, const TParamPaz &S);

// Walks every panel of the current view's layers except the first, inside
// blocks and assemblies too.
void ForEachPanel(const std::function<void(TBlockM &)> &Fn);
// A panel of the current view by its number (null: none).
TBlockM *FindPanel(int32_t Number);
