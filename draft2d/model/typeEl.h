// The base of every drafting element: its common fields, its kind code and
// the operations through which layers, documents, grips, undo and the
// editor's commands handle it. The element kinds override the operations;
// the base gives each a default that does nothing or almost nothing.
//
// An element lives in one layer buffer (TOblBufer), which owns it and whose
// index is its address; AdresObl/adresEl are the back link the buffer keeps.
// Coordinates are model units of the element's view.
#pragma once

#include "draft2d/model/ElemStore.h"
#include "draft2d/model/gprdat.h"

#include <bitset>
#include <initializer_list>
#include <memory>
#include <stdexcept>
#include <utility>
#include <vector>

class TElement;
class TKrepeg;
class TOblBufer;
class TReplaceTextData;
class TVtStreamWrapper;

// Drawing coordinates lie within this bound: the element constructors refuse
// a point beyond it, and the file readers take a record holding one as
// damaged rather than lose its element.
inline constexpr double MaxDraftCoord = 1e11;

// Kind codes of the element classes.
enum TElementKind : uint8_t {
    ekLin = 1,
    ekOkr = 2,
    ekDug = 3,
    ekPnt = 4,
    ekText = 5,
    ekStrih = 6,
    ekSpecznak = 7,
    ekStamp = 8,
    ekRazmer = 9,
    ekTextrb = 12,
    ekSplain = 13,
    ekBlock = 15,
    ekBlock16 = 16,   // walked like a block; no class makes it
    ekRastr = 17,
    ekBlokTxt = 19,
    ekBlockM = 20,
    ekVtFurniture = 22,
    ekSmeta = 23,
    ekSborkaM = 30,
    ekMebel35 = 35,   // counted as legacy furniture; no class makes it
    ekVtLight = 31,
};

// Line types the model itself tells apart.
enum : uint16_t {
    ltMain = 1,         // main outline
    ltOwnWidth = 8,     // main outline of the element's own width (tolst)
    ltConstruction = 10 // construction line: no bounds, hits or points
};

// A set of kind codes 0..127 (stored as 16 bytes).
using TElemKinds = std::bitset<128>;
TElemKinds MakeElemKinds(std::initializer_list<int> Kinds);

// A legacy fastener attached to an element is freed through the legacy
// panel model (the registered hooks).
struct TKrepegFree
{
    void operator()(TKrepeg *K) const noexcept;
};
using TKrepegPtr = std::unique_ptr<TKrepeg, TKrepegFree>;

// The fasteners attached to an element, as a vector of them: almost no
// element has any, so the list is one pointer, null until the first comes
// (and again once cleared).
class TKrepegList
{
public:
    using value_type = TKrepegPtr;
    using iterator = TKrepegPtr *;
    using const_iterator = const TKrepegPtr *;

    bool empty() const noexcept { return !FItems || FItems->empty(); }
    std::size_t size() const noexcept { return FItems ? FItems->size() : 0; }
    iterator begin() noexcept { return FItems ? FItems->data() : nullptr; }
    iterator end() noexcept { return FItems ? FItems->data() + FItems->size() : nullptr; }
    const_iterator begin() const noexcept { return FItems ? FItems->data() : nullptr; }
    const_iterator end() const noexcept { return FItems ? FItems->data() + FItems->size() : nullptr; }
    TKrepegPtr &operator[](std::size_t i) { return (*FItems)[i]; }
    const TKrepegPtr &operator[](std::size_t i) const { return (*FItems)[i]; }
    TKrepegPtr &front() { return FItems->front(); }
    const TKrepegPtr &front() const { return FItems->front(); }
    TKrepegPtr &back() { return FItems->back(); }
    const TKrepegPtr &back() const { return FItems->back(); }
    TKrepegPtr &at(std::size_t i) { return const_cast<TKrepegPtr &>(std::as_const(*this).at(i)); }
    const TKrepegPtr &at(std::size_t i) const
    {
        if (!FItems)
            throw std::out_of_range("TKrepegList::at");
        return FItems->at(i);
    }
    iterator erase(const_iterator First, const_iterator Last)
    {
        if (First == Last)
            return begin() + (First - begin());
        const auto at = FItems->erase(FItems->begin() + (First - begin()), FItems->begin() + (Last - begin()));
        return FItems->data() + (at - FItems->begin());
    }
    iterator erase(const_iterator Pos) { return erase(Pos, Pos + 1); }
    iterator insert(const_iterator Pos, TKrepegPtr K)
    {
        const std::ptrdiff_t k = Pos - begin();
        auto &v = Items();
        return v.data() + (v.insert(v.begin() + k, std::move(K)) - v.begin());
    }
    void pop_back() { FItems->pop_back(); }
    void push_back(TKrepegPtr K) { Items().push_back(std::move(K)); }
    template <class... A>
    TKrepegPtr &emplace_back(A &&...Args)
    {
        return Items().emplace_back(std::forward<A>(Args)...);
    }
    void clear() noexcept { FItems.reset(); }
    // Nothing allocated: the list frees nothing when it ends.
    bool Unallocated() const noexcept { return !FItems; }

private:
    std::vector<TKrepegPtr> &Items()
    {
        if (!FItems)
            FItems = std::make_unique<std::vector<TKrepegPtr>>();
        return *FItems;
    }
    std::unique_ptr<std::vector<TKrepegPtr>> FItems;
};

class TElement
{
public:
    // Create: kind n, colour cl, line type t1, start and end types t2 and t3;
    // r is the width of line type 8 (whose end types are then cleared).
    TElement(uint8_t n, const TPColor &cl, uint16_t t1, uint16_t t2, uint16_t t3, double r)
        : nom(n), ColorEl(cl), tipl(t1), tipns(t2), tipks(t3)
    {
        if (t1 == ltOwnWidth) {
            tolst = r;
            tipns = 0;
            tipks = 0;
        }
    }
    // Frees the attached fasteners; composites free their nested buffer.
    virtual ~TElement() = default;
    TElement(const TElement &) = delete;
    TElement &operator=(const TElement &) = delete;

    // Elements come from the drafting element store (ElemStore.h).
    static void *operator new(std::size_t Size) { return ElemStore::Allocate(Size); }
    static void operator delete(void *P, std::size_t Size) noexcept { ElemStore::Free(P, Size); }

    // Applies a line type (tl > 0) and/or a colour (Cl.Color != -1);
    // False when nothing was asked or the element has them already.
    virtual bool NewTL_Color(int tl, const TPColor &Cl);
    // Releases owned contents before the element is freed.
    virtual void AllClear() {}
    // An independent copy into p1: each kind makes p1 a new instance of its
    // own class and then runs this base part, which copies the fasteners, the
    // command link, EditEl and the back link (nothing when p1 is null).
    virtual void Copy(std::unique_ptr<TElement> &p1) const;
    // Draws the element on the drafting target in its state.
    virtual void Draw() {}
    // Sets the highlight; composites pass it on.
    virtual void Zaswet(bool es) { jrk = es; }
    // Erases the element from the screen (it stays in its layer).
    virtual void Delete() {}
    // Nearest point to P: Dist and Foot (and Index of a nested element for a
    // composite, which keeps the incoming Dist as its bound).
    virtual void Find(const TElemKinds &Kinds, const Pnt &P, double &Dist, Pnt &Foot, int &Index);
    // Mirror image about the line of l: itself (ris False) or a copy into
    // its own layer (gde) or the result buffer.
    virtual void Summet(bool gde, const LIN &l, bool ris);
    // Turned by fi about tpov, scaled by ms, placed by (dx, dy): a preview
    // (ris False) or a copy into its own layer (gde) or the result buffer.
    virtual void Affin(bool gde, double fi, double dx, double dy, double ms, const Pnt &tpov, bool ris);
    // Moves the element in place.
    virtual void Sdwig(double dx, double dy);
    virtual void RadRN(const Pnt &pc, double dr);
    virtual void LinRN(bool gde, double dx, double dy);
    virtual void PntRN(bool gde, double dx, double dy);
    virtual void EditPnt(bool gde, const Pnt &p1, const Pnt &p2);
    virtual void UglRN(const Pnt &pc, double fi, bool vs_lin);
    // Its record in a sheet or fragment stream.
    virtual void SaveToFile(TVtStreamWrapper &Stream, int AVersion);
    virtual void SaveToDXF() {}
    // Window test: us tells whether the window p1-p2 catches the element
    // under rule peres.
    virtual void Inokno(const Pnt &p1, const Pnt &p2, uint8_t peres, bool &us);
    // Bounding box in model units (lower left p1, upper right p2).
    virtual void Gabarit(Pnt &p1, Pnt &p2);
    // Adds the snap points, each divided by m (model units of the view to
    // sheet units of the current view), to the editor's snap raster.
    virtual void DaiPnt(double m);
    // Finds (and with Replace replaces) text; True when something was found.
    virtual bool ReplaceText(TReplaceTextData &Data, bool Replace);

    // The nested buffer of a composite (null for a simple element): layer
    // walks recurse through it.
    virtual TOblBufer *NestedBufer() const { return nullptr; }
    // The name of a named block (empty for every other kind).
    virtual QString BlockName() const { return {}; }
    // The geometry of a simple kind in a picked-element record: L (lines),
    // O (circles), D with its direction (arcs), tt (texts); nothing else.
    virtual void DaiGeom(Primitiv &Rec) const { (void)Rec; }

    // The element at this one's place in its layer (from a copy back to its
    // source); null when it has no layer or the place is gone.
    TElement *OriginalElem() const;

    // (Ordered so that the fields pack without gaps; the fasteners and the
    // plain mark first: a layer freed reads only those of each element.)
    TKrepegList MasKromka;   // owned

private:
    friend void MarkPlain(TElement &E, std::size_t Bytes) noexcept;
    friend std::size_t PlainBytes(const TElement &E) noexcept;
    uint8_t FPlainUnits = 0;   // MarkPlain's Bytes / 8

public:
    uint8_t nom = 0;
    bool widim = true;
    bool jrk = false;
    bool Paz = false;
    bool TmpNotWidim = false;
    bool EditEl = true;
    bool KromVid = false;   // kept for the kinds that use them, unused here
    TPColor ColorEl;
    uint16_t tipl = 0;
    uint16_t tipns = 0;
    uint16_t tipks = 0;
    int32_t adresEl = 0;
    int32_t inkont = 0;
    double tolst = -1;
    // Kept for the kinds that use them; the base sets them at creation only.
    double Sizestr = 0;
    int32_t Gdepnt = 0;
    bool KromRis = false;
    void *TMPAdres = nullptr;            // the commands' link, not owned
    TOblBufer *AdresObl = nullptr;       // the layer that holds it, not owned
};

// Marks E, just made by its maker as an object of exactly a class whose
// members free nothing (Bytes: its size, a multiple of 8 below 2 KiB). A
// layer gives the memory of such an element without fasteners straight back
// to the store, without its destructor.
inline void MarkPlain(TElement &E, std::size_t Bytes) noexcept
{
    E.FPlainUnits = uint8_t(Bytes / 8);
}

// The bytes of a marked element without fasteners; 0 for every other one.
inline std::size_t PlainBytes(const TElement &E) noexcept
{
    return E.MasKromka.Unallocated() ? std::size_t(E.FPlainUnits) * 8 : 0;
}

// The width of line type 8 that a changed element takes: the line settings'
// on the main thread, their default elsewhere.
double CustomLineWidth();
