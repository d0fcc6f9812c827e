// The drafting layer and what lives beside it: the layer buffer (TOblBufer),
// also the nested list of every composite and the temporary buffer of
// fragments and transform results; the list of picked elements; the undo and
// redo step lists of a document (TOtkat); the grips of the edited element
// (TShapeList).
//
// A layer owns its elements; an element's index is its address, kept by the
// element itself (AdresObl, adresEl) except in temporary buffers (number
// 1000), whose elements keep the link to the layer they came from.
//
// The temporary buffer, the result buffer, the picked list and the grip list
// belong to the calling thread's drafting state: two threads that build
// documents at once never share them.
#pragma once

#include "draft2d/model/typeEl.h"

#include <memory>
#include <vector>

class TOtkat;
class TShapeList;
class TOblPrimitiv;

inline constexpr uint16_t TempLayerNumber = 1000;

class TOblBufer
{
public:
    // Create: an empty layer number ns in state 2, editable, active and
    // visible, coloured with the settings' layer colour.
    explicit TOblBufer(uint16_t ns);
    ~TOblBufer();
    TOblBufer(const TOblBufer &) = delete;
    TOblBufer &operator=(const TOblBufer &) = delete;

    int Count() const noexcept { return int(FItems.size()); }
    // EListError outside 0..Count-1.
    TElement *Items(int Index) const;
    bool IsTemporary() const noexcept { return Nomsl == TempLayerNumber; }
    // Sheet frame standing first.
    bool FirstIsRamka() const;

    // Name, number, flags, colour and state of OblO, then copies of its
    // elements appended.
    void CopyOut(const TOblBufer &OblO);
    // Appends P (back-linked unless temporary); returns its index. Not drawn.
    int Add(std::unique_ptr<TElement> P)
    {
        const int index = Count();
        if (!IsTemporary()) {
            P->AdresObl = this;
            P->adresEl = index;
        }
        FItems.push_back(std::move(P));
        return index;
    }
    // Inserts P at Index (beyond the count: appended), back-links it unless
    // temporary and draws it unless drawing is off. EListError below 0.
    void Insert(int Index, std::unique_ptr<TElement> P);
    // Appends (inserts) a copy of P; nothing when P makes no copy.
    void Wrobl(const TElement &P);
    void WroblInsert(int Index, const TElement &P);
    // Copies of every element of Obl appended in order.
    void CopyObl(const TOblBufer &Obl);
    // Copy: CopyObl. Otherwise the elements move here, the last first, so
    // they arrive in reverse order.
    void AddList(TOblBufer &AOblBufer, bool Copy);
    // Takes element Index out: unhighlighted and erased; freed in a temporary
    // buffer, else handed to the open undo (or redo) step of the current
    // document. Anything neither freed nor handed on is returned: the caller
    // owns it. The sheet frame is never taken out (null).
    std::unique_ptr<TElement> Delete(int Index);
    // Removes element Index with no other effect and gives it to the caller.
    std::unique_ptr<TElement> Extract(int Index);
    // Delete without the hand-over: the element (null for the frame or an
    // empty layer) goes to the caller.
    std::unique_ptr<TElement> TakeOut(int Index);
    // TakeOut of Count elements standing from Index on, in order, as one
    // removal; stops before a sheet frame.
    std::vector<std::unique_ptr<TElement>> TakeOutRange(int Index, int Count);
    // Frees every element (composites emptied first), the last first.
    void AllClear();
    // Deletes every element but a sheet frame standing first, then empties
    // the grip list.
    void AllDelet();
    // Deletes the legacy panels, assemblies and furniture, and composites
    // left empty by that.
    void DeleteMebelElems();
    // Draws the elements in order (not the temporarily hidden ones).
    void Draw();
    void Sdwig(double dx, double dy);
    void MoveElements(const Pnt &P, bool WithMstb);
    void MoveElements(double OffsetX, double OffsetY, bool WithMstb);
    // ActivSl and every element's widim, composites included.
    void SetActiv(bool log);
    void SetWidim(bool log) { WidimSl = log; }
    // The colour of the elements coloured by layer, composites included.
    void New_Color(const TPColor &Cl);
    // Highlights element Index (when it may be) and redraws it on a change.
    void Zaswet(int Index, bool log);
    void SoberiPnt(double m);
    bool ReplaceText(TReplaceTextData &Data, bool Replace);
    // The picked-element record of element Index (npr 0 for an empty layer).
    void dai_lod(int Index, Primitiv &lod) const;

    bool NotWork() const { return FItems.empty() || SostS == 3; }
    bool PustoS() const;
    bool EsOblSelect() const;
    bool EsNotWidim() const;
    bool IsDrawing() const;
    bool IsModel() const;
    // Adds the element counts by kind (ERangeError for a kind outside 1..40).
    void GetCountElems(TCountElems &Counts) const;
    TCountElems CountElems() const;

    // Union of the elements' boxes in sheet units (times the scale); both
    // corners (0, 0) when nothing counts.
    void Gabarit(Pnt &p1, Pnt &p2) const;
    // The same in model units.
    void GabaritM(Pnt &p1, Pnt &p2) const;
    // Box of the main outline (lines, circles, arcs of line type 1 or 8).
    void GabaritG(Pnt &p1, Pnt &p2) const;
    // Extreme points of the outline elements.
    void MinMaxPnt(Pnt &px1, Pnt &px2, Pnt &py1, Pnt &py2) const;
    // The outline point with P's x (pox) or y nearest to P in the other one.
    void GetPntXY(const Pnt &P, Pnt &pnew, bool pox) const;

    QString ImjS;
    uint16_t Nomsl = 0;
    bool NewSl = false;
    uint32_t Color = 0;
    uint8_t SostS = 2;   // 1 current, 2 normal, 3 switched off
    bool Dostup = true;
    bool ActivSl = true;
    bool WidimSl = true;
    TElement *AdrStrEl = nullptr;   // the composite whose list this is, not owned

private:
    void BoxUnion(Pnt &p1, Pnt &p2, bool &Found) const;
    std::vector<std::unique_ptr<TElement>, ElemStore::TListAllocator<std::unique_ptr<TElement>>> FItems;
};

// One picked element.
class Tprimitiv
{
public:
    Primitiv P;
};

// The list of picked elements: records (Add, Insert; owned when kto = 1) or,
// in the selection use (AddS), the element objects themselves (never owned).
class TOblPrimitiv
{
public:
    explicit TOblPrimitiv(int k) : kto(k) {}
    ~TOblPrimitiv();
    TOblPrimitiv(const TOblPrimitiv &) = delete;
    TOblPrimitiv &operator=(const TOblPrimitiv &) = delete;

    int Count() const noexcept { return int(FItems.size()); }
    // The record of item Index; EListError outside the list or for an
    // element item.
    const Primitiv &Records(int Index) const;
    // The element of a selection item (null for a record).
    TElement *Elements(int Index) const;
    void Add(const Primitiv &Pr);
    // Index clamped to the count; EListError below 0.
    void Insert(int ind, const Primitiv &Pr);
    int FindEl(const Primitiv &Pr) const;
    void Del(const Primitiv &Pr);
    // Toggles P: removed when lod says it is highlighted, else linked to
    // lod's layer and index and appended.
    void AddS(TElement *P, const Primitiv &lod);
    // Drops the first item.
    void Es_Izmenenie();
    void AllClear();

    int kto = 1;
    // The items are the lines of one text block (the first item's flag;
    // cleared with the list).
    bool TextBlock = false;

private:
    struct TItem
    {
        // The list's own copy of a record, freed with the item whatever kto
        // says: nobody else holds it.
        std::unique_ptr<Tprimitiv> Record;
        TElement *Elem = nullptr;            // not owned
    };
    std::vector<TItem> FItems;
};

// ---------------------------------------------------------------------------
// Undo and redo

// One recorded element of a step.
class TElOblOtkat
{
public:
    TOblBufer *OblP = nullptr;   // the layer it belongs in, not owned
    int32_t AdrP = 0;
    // The element taken out of the layer or a copy made before a change;
    // owned while the step holds it, back in the layer once undone.
    std::unique_ptr<TElement> Elem;
    bool zameni = false;         // the element now at AdrP goes first
};

// One step: the range of elements it added to a layer and the elements it
// took out or replaced.
class TElOtkat
{
public:
    int32_t adr1 = -1;
    int32_t adr2 = -1;
    int32_t adrk1 = -1;
    int32_t adrk2 = -1;
    double nmstb = 1;
    int32_t param = 0;
    double znaparam = 0;
    int32_t New = 0;             // group stamp, 0: none
    TOblBufer *OblA = nullptr;   // the layer of the added range, not owned
    std::vector<std::unique_ptr<TElOblOtkat>> OblOtkat;

    // Frees the recorded elements (not the records).
    void DeleteElems();
};

// A document's undo (Nazad) or redo list; the last step is the newest.
class TOtkat
{
public:
    explicit TOtkat(bool tip);
    // The steps and every element they still hold are freed.
    ~TOtkat();
    TOtkat(const TOtkat &) = delete;
    TOtkat &operator=(const TOtkat &) = delete;

    int Count() const noexcept { return int(FSteps.size()); }
    // EListError outside the list.
    TElOtkat &Items(int Index) const;

    // The list that receives the reversed steps (the redo list of an undo
    // list and back); the document links its two lists. Null: the current
    // document's other list.
    void SetPartner(TOtkat *Partner) noexcept { FPartner = Partner; }

    // Opens a new step: deletions in layers are recorded into it. A new undo
    // step empties the redo list unless a redo is being applied.
    void Open();
    // A closed step of the added range a1..a2 of Obl.
    void Add(int a1, int a2, TOblBufer *Obl);
    void SetAdres(int a1, int a2, TOblBufer *Obl);
    void AddCount();
    // Records P, taken out of Obl at adr, in the newest step.
    void AddElObl(TOblBufer *Obl, int adr, std::unique_ptr<TElement> P);
    // Records a copy of P before it changes, once per place in a step.
    void AddElOblC(TOblBufer *Obl, int adr, const TElement &P, bool zam);
    // Withdraws the newest step's last record: its copy goes back in place.
    void DelElOblC();
    // Highlights and redraws the added ranges of steps a1..a2.
    void ZaswetEl(int a1, int a2);
    // Undo of the newest step (its group with it), recorded in the partner.
    void Get();
    // Undo without redo.
    void GetOO();
    // Redo (on a redo list).
    void Verni();
    // Frees step Index and what it holds (nothing outside the list).
    void Delete(int Index, bool DeleteElems);
    void ClearO(TOtkat *V, bool DeleteElems);

    bool Nazad = true;
    bool NoV = false;
    bool es = false;
    int32_t CountOtkat = 0;

private:
    TOtkat *Other() const;
    void Reverse(bool Record);
    void ClearRedo();
    std::vector<std::unique_ptr<TElOtkat>> FSteps;
    TOtkat *FPartner = nullptr;
};

// ---------------------------------------------------------------------------
// Grips

class TShapePnt
{
public:
    // Draws the mark and sets ris.
    void Draw();
    // Removes a drawn mark.
    void Delete();

    Pnt Tp;
    bool ris = false;
    bool es = false;
    bool es1 = true;
    bool tptxt = false;
};

// The grips of the element under edit (lod); grips are numbered from 1.
class TShapeList
{
public:
    TShapeList();
    ~TShapeList();
    TShapeList(const TShapeList &) = delete;
    TShapeList &operator=(const TShapeList &) = delete;

    int Count() const noexcept { return int(FItems.size()); }
    // Takes the editor's current picked element for edit.
    void Init();
    // Init, then command points 1..k as grips (ERangeError above 10).
    void InitMas(int k);
    void Add(const Pnt &P);
    void AddNew(const Pnt &P);
    void Copy(const Pnt &P);
    // EListError outside 1..Count.
    Pnt Point(int i) const;
    TShapePnt &Shapes(int i) const;
    void UpdatePnt(int i, const Pnt &p);
    void Draw(int nom);
    void DrawAll();
    void DrawAllNew(bool kak);
    void Delete(int nom);
    void DeletePnt(int nom);
    void Cleer();
    void Clr();
    void ClrForProp();
    bool Find(const Pnt &P);
    int FindAny(const Pnt &P) const;
    void FindMove(Pnt &P);
    bool FindSowpali(const Pnt &P) const;

    Primitiv lod;
    int nom = 0;

private:
    void Clear(bool RemoveMarks, bool Unhighlight);
    int Nearest(const Pnt &P, double Aperture, int *Captured) const;
    std::vector<std::unique_ptr<TShapePnt>> FItems;
};

// ---------------------------------------------------------------------------
// The calling thread's buffers

// Fragments, pasted elements, the elements a command is about to place.
TOblBufer &TempBufer();
// The picked elements (kto = 1).
TOblPrimitiv &PickedList();
// The grips.
TShapeList &ShapeList();
// The buffer transform results go to (not owned; null: none). Redirect it
// for a scope with TDraftValueScope(DraftState().OutBufer, ...).
TOblBufer *OutBufer();

// ---------------------------------------------------------------------------

int SumCountElems(const TCountElems &Counts, const TElemKinds &Kinds);
// A block named "$$$Ramka": the sheet frame.
bool IsRamka(const TElement *E);
bool IsSborkaAsBlock(const TElement *E);
// Places the temporary buffer: Base lands on Target, turned by fi, scaled by
// ms; copies into Layer (gde; null: the current layer) or the result buffer
// when ris, else previews.
void PlaceTempBufer(const Pnt &Target, const Pnt &Base, bool gde, double fi, double ms, bool ris,
                    TOblBufer *Layer);
// Transforms the temporary buffer's elements into their own layers, each
// copy recorded as an undo step of the current group (ris), or previews.
void TransformTempBufer(const Pnt &Target, const Pnt &Base, bool ris, double fi, double ms);
