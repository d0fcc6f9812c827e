// The drafting document (TOblOkn): an ordered list of views (TOblWid), each an
// ordered list of layers with a scale and a local origin. View 0 is the sheet
// at scale 1; views 1 and up are drawing views at their own scales. Elements
// are stored in their view's model units.
//
// One document is current per thread (DraftState().CurrentOblOkn); the
// drafting state's scale, zoom, window and local origin describe its current
// view, and LayerTable mirrors that view's layers.
#pragma once

#include "draft2d/model/Typebuf.h"
#include "draft2d/model/gprdat.h"

#include <array>
#include <memory>
#include <vector>

class TListStamp;
class TOblOkn;

class TOblWid
{
public:
    // Create: layer 0 "0" and layer 1 "Слой1" (current).
    TOblWid(const QString &imj, double ms);
    ~TOblWid();
    TOblWid(const TOblWid &) = delete;
    TOblWid &operator=(const TOblWid &) = delete;

    int Count() const noexcept { return int(FLayers.size()); }
    // EListError outside the list.
    TOblBufer *Items(int Index) const;

    void CopyOut(const TOblWid &OldW);
    void SetParamWid(double M, double X, double Y, const QString &k, uint8_t sw);
    // A new layer numbered by its place, named s or "Слой<ns>", registered
    // in the layer table (ERangeError beyond 256 layers).
    TOblBufer *AddS(int ns, const QString &s, bool AActive);
    TOblBufer *AddActiveLayer(int ns, const QString &s);
    TOblBufer *AddNS(int ns, const QString &s);
    void DelS(int ns);
    void AllClear();
    // Empties every layer and keeps layers 0 and 1 only.
    void ClrOblW();
    bool PustoW() const;
    bool EsNotWidim() const;
    bool ReplaceText(TReplaceTextData &Data, bool Replace);
    void GetCountElems(TCountElems &Counts) const;
    void MoveElements(const Pnt &P);
    int FindLayer(const QString &LayerName) const;
    TOblBufer *FindLayerObj(const QString &ALayerName) const;
    // Nearest element of the kinds within this view (see TOblOkn::FindPrmAllW).
    void FindPrmAllW(const TElemKinds &Kinds, const Pnt &P, Primitiv &rec, bool withBase, bool aperture);
    void FindPrm(const TElemKinds &Kinds, const Pnt &P, Primitiv &rec, bool aperture);

    QString ImjW;
    uint8_t SostW = 2;
    double MstbW = 1;
    double XskW = 0;
    double YskW = 0;
    bool NewWid = false;
    bool WidimV = true;

private:
    friend class TOblOkn;
    void FillLayerTable();
    std::vector<std::unique_ptr<TOblBufer>> FLayers;
};

class TOblOkn
{
public:
    // Create: views 0 (scale 1) and 1 (scale Mstb), view 1 current.
    TOblOkn(const QString &Name, double Mstb);
    // Stops being current; the views and the steps with their elements freed.
    ~TOblOkn();
    TOblOkn(const TOblOkn &) = delete;
    TOblOkn &operator=(const TOblOkn &) = delete;

    int Count() const noexcept { return int(FViews.size()); }
    // EListError outside the list.
    TOblWid *Items(int Index) const;

    void Assign(const TOblOkn &Source);
    std::unique_ptr<TOblOkn> CreateCopy() const;
    TOblWid *AddWid(double mm);
    TOblWid *TekView() const;
    TOblBufer *GetBufer(int n) const;
    TOblBufer *TekBufer() const;
    void SetTekwid(int w);
    void Draw(int n);
    void DrawAll(bool ShowLsk);
    void Draw_NotVsp(bool esv);
    // Makes this document current (and draws it when drawing is on).
    void Activate();
    void AllClear();
    bool Pusto() const;
    bool EsNotWidim() const;
    bool EsOblSelect() const;
    bool IsDrawing() const;
    bool IsModel() const;
    void DeleteMebelElems();
    TCountElems CountElems() const;
    void GetCountElems(TCountElems &Counts) const;
    void ReplaceText(TReplaceTextData &Data, bool Replace);
    void SetEditOkn(bool es);
    bool GetEditOkn() const;
    void SoberiPnt();
    void Gabarit(bool &es, Pnt &p1, Pnt &p2) const;
    void MoveElements(const Pnt &P, bool WithMstb);
    void MoveAllToNilPoint();
    int FindView(const QString &ViewName) const;
    // The nearest element of the kinds (a kind set, DraftPick.h) over every
    // view; flag searches locked layers too.
    void FindPrm(const TElemKinds &Kinds, const Pnt &P, Primitiv &rec);
    void FindPrmAll(const TElemKinds &Kinds, const Pnt &P, bool flag, Primitiv &rec);
    // The nearest element of every workable layer, no kind filter of its own.
    void FindStrPrm(const TElemKinds &Kinds, const Pnt &P, Primitiv &rec);
    void FindPnt(const Pnt &p, Pnt &pn, bool konec, bool centr, bool &log);
    void SetNewMstb(double Value);
    void SetNewLsk();
    void SaveParamOkn();
    void LoadParamOkn() {}
    void FitWindow();
    void FitWindowDraw();

    QString SaveNameIzdelie;
    QString SaveNameZakaz;
    QString SaveKodIsdelie;
    int32_t CountPaket = 0;
    double GabX = 0, GabY = 0, GabZ = 0, GabS = 0;
    int32_t NomPa = 0;
    bool EditP = false, GnutP = false, NakatP = false, PazP = false, PazKP = false, OtTorecP = false, PoTr = false;
    bool EsRamka = false;
    bool ModelPlan = false;
    double Oldkf = 0, oldxo = 0, oldyo = 0;
    const std::unique_ptr<TListStamp> ListStampOkn;   // title blocks
    const std::unique_ptr<TOtkat> OblOtkat;
    const std::unique_ptr<TOtkat> OblVozwrat;
    uint16_t Vtekwid = 1;
    void *ParentForm = nullptr;           // not owned
    TParCanvas *AdrParamCanvas = nullptr; // not owned
    void *AdresMain = nullptr;            // not owned

private:
    enum class TFindKind { Prm, Str };
    void FindInViews(const TElemKinds &Kinds, const Pnt &P, bool flag, Primitiv &rec, TFindKind Kind);
    std::vector<std::unique_ptr<TOblWid>> FViews;
};

// The fit of an extent (sheet units) into the paint box with a 4 mm margin;
// a size of 0 or beyond ±1e11 is not divided.
double CalcFitScale(double Width, double Height);
void SetZoomWindow(int a);
void RescaleWindow(bool flag, double x);
std::unique_ptr<TOblOkn> NewOblOkn();
TOtkat *CurrentUndoList();
TOtkat *CurrentRedoList();
bool IsLayerEmpty(int n);
bool IsModelPlan();
void ZaswetPrimitiv(const Primitiv &Pr, bool Top, bool On);

// The calling thread's view of its current document, kept for a scope that
// makes another document current for a moment (a save, a preview, a scratch
// document): the current document, view and layer, the view transform and
// scale, the drawing target, the line colours, and the view remembered by
// the window of the current document (and of any other document the scope
// names with Keep). Everything comes back when the keeper goes, by return or
// by exception, without the side effects of activating a document again,
// which would take the borrowed transform for the window's own.
class TDraftViewKeeper
{
public:
    TDraftViewKeeper();
    ~TDraftViewKeeper();
    TDraftViewKeeper(const TDraftViewKeeper &) = delete;
    TDraftViewKeeper &operator=(const TDraftViewKeeper &) = delete;

    // The view remembered by the window of Document is kept too.
    void Keep(const TOblOkn *Document);

private:
    struct TKeptCanvas
    {
        TParCanvas *Canvas;
        std::unique_ptr<TParCanvas> Values;
    };
    TDraftState &FState;
    TOblOkn *FCurrentOblOkn;
    TOblWid *FCurrentLayers;
    std::array<TOblBufer *, 256> FLayerTable;
    uint16_t FTekNomSl;
    int32_t FTekNomPa;
    double FXlsk, FYlsk, FXokno, FYokno, FKFokno, FMstb, FOffsetConst, FOknoMmX, FOknoMmY;
    Mtip_okn FMasOkno;
    int32_t FNomOkno;
    Pnt FOknoMin, FOknoMax;
    int32_t FPaintHeight;
    QPainter *FTekCanvas;
    IDraftPaintBox *FTekPaintBox;
    bool FDrawOff;
    decltype(TDraftState::LineTypeColors) FLineTypeColors;
    uint32_t FTempColor;
    std::vector<TKeptCanvas> FCanvases;
};
