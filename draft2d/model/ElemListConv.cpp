#include "draft2d/model/ElemListConv.h"

#include "draft2d/model/RWFiles.h"
#include "draft2d/model/TypebufOkn.h"

#include <array>
#include <cstdlib>
#include <limits>

namespace {

// The composites whose elements the conversion reaches.
bool IsEnteredComposite(const TElement &E)
{
    switch (E.nom) {
    case ekSpecznak:
    case ekRazmer:
    case ekSplain:
    case ekBlock:
        return E.NestedBufer() != nullptr;
    default:
        return false;
    }
}

T2DPoint P2(const Pnt &P)
{
    return {P.xp, P.yp};
}

Pnt PD(const T2DPoint &P)
{
    return {P.x, P.y};
}

// The line type as the drafting records hold it (16 bits), absolute; -1
// when it does not fit.
int LineType16(int LineType)
{
    if (LineType == std::numeric_limits<int>::min())
        return -1;
    const int a = std::abs(LineType);
    return a <= std::numeric_limits<uint16_t>::max() ? a : -1;
}

} // namespace

uint32_t PColorToColor(const TPColor &C)
{
    return C.PoSloy ? NoElementColor : C.Color;
}

TPColor ColorToPColor(uint32_t Color)
{
    if (Color == NoElementColor)
        return {0, true};
    return {Color, false};
}

TPColor ElemPColor(const T2DElement &E, int LineType, uint32_t Color)
{
    if (E.Color() != NoElementColor)
        return ColorToPColor(E.Color());
    if (Color != NoElementColor)
        return ColorToPColor(Color);
    const auto &table = DraftState().LineTypeColors;
    const int t = LineType16(LineType);
    if (t >= 0 && t < int(table.size()))
        return table[size_t(t)];
    return ColorToPColor(NoElementColor);
}

// ---------------------------------------------------------------------------

std::unique_ptr<T2DLine> LinToElem(const TLin &L)
{
    auto e = std::make_unique<T2DLine>(P2(L.Tli.pl1), P2(L.Tli.pl2));
    e->SetColor(PColorToColor(L.ColorEl));
    return e;
}

std::unique_ptr<T2DCircle> OkrToElem(const TOkr &O)
{
    auto e = std::make_unique<T2DCircle>(P2(O.TOk.pl1), O.TOk.RO);
    e->SetColor(PColorToColor(O.ColorEl));
    return e;
}

std::unique_ptr<T2DArc> DugToElem(const TDug &D)
{
    auto e = std::make_unique<T2DArc>(P2(D.Tdu.pl1), P2(D.Tdu.pl2), P2(D.Tdu.pl3), D.Tdu.ORN);
    e->SetColor(PColorToColor(D.ColorEl));
    return e;
}

void OblToElemList(const TOblBufer &Buf, T2DElemList &List, bool Nested, bool MainLinesOnly)
{
    for (int i = 0, n = Buf.Count(); i < n; ++i) {
        const TElement &e = *Buf.Items(i);
        if (IsEnteredComposite(e)) {
            if (Nested)
                OblToElemList(*e.NestedBufer(), *List.AddNewList(), true, MainLinesOnly);
            else
                OblToElemList(*e.NestedBufer(), List, false, MainLinesOnly);
            continue;
        }
        if (MainLinesOnly && e.tipl != ltMain)
            continue;
        switch (e.nom) {
        case ekLin:
            if (auto *l = dynamic_cast<const TLin *>(&e))
                List.Add(LinToElem(*l));
            break;
        case ekOkr:
            if (auto *o = dynamic_cast<const TOkr *>(&e))
                List.Add(OkrToElem(*o));
            break;
        case ekDug:
            if (auto *d = dynamic_cast<const TDug *>(&e))
                List.Add(DugToElem(*d));
            break;
        default:
            break;
        }
    }
}

// ---------------------------------------------------------------------------

void ElemToLin(const T2DLine &E, LIN &L)
{
    L.pl1 = PD(E.Pos1);
    L.pl2 = PD(E.Pos2);
}

void ElemToOkr(const T2DCircle &E, OKR &O)
{
    O.pl1 = PD(E.Center);
    O.RO = E.CirRadius;
}

void ElemToDug(const T2DArc &E, DUGA &D)
{
    D.pl1 = PD(E.Pos1);
    D.pl2 = PD(E.Pos2);
    D.pl3 = PD(E.Center);
    D.ORN = E.ArcDir;
}

bool AddLinFromElem(TOblBufer *Buf, const T2DLine &E, int LineType, uint32_t Color)
{
    if (LineType16(LineType) < 0)
        return false;
    LIN l;
    ElemToLin(E, l);
    return AddLin(Buf, ElemPColor(E, LineType, Color), LineType, 0, 0, -1.0, l);
}

bool AddOkrFromElem(TOblBufer *Buf, const T2DCircle &E, int LineType, uint32_t Color)
{
    const int t = LineType16(LineType);
    if (t < 0)
        return false;
    OKR o;
    ElemToOkr(E, o);
    return AddOkr(Buf, ElemPColor(E, LineType, Color), uint16_t(t), 0.0, o);
}

bool AddDugFromElem(TOblBufer *Buf, const T2DArc &E, int LineType, uint32_t Color)
{
    const int t = LineType16(LineType);
    if (t < 0)
        return false;
    DUGA d;
    ElemToDug(E, d);
    return AddDug(Buf, ElemPColor(E, LineType, Color), uint16_t(t), 0, 0, -1.0, d);
}

void AddElemToObl(TOblBufer *Buf, const T2DElement &E, int LineType, uint32_t Color)
{
    switch (E.ElType()) {
    case etLine:
        AddLinFromElem(Buf, E.AsLine(), LineType, Color);
        break;
    case etCircle:
        AddOkrFromElem(Buf, E.AsCircle(), LineType, Color);
        break;
    case etArc:
        AddDugFromElem(Buf, E.AsArc(), LineType, Color);
        break;
    case etList:
        ElemListToObl(Buf, E.AsList(), LineType, Color);
        break;
    default:
        break;
    }
}

void ElemListToObl(TOblBufer *Buf, const T2DElemList &List, int LineType, uint32_t Color)
{
    for (const T2DElement *e : List)
        if (e)
            AddElemToObl(Buf, *e, LineType, Color);
}

// ---------------------------------------------------------------------------

namespace {

// What making a sheet current and reading a fragment change in the calling
// thread's drafting state, put back as it was on every path: the view (kept
// as a save keeps it), the command points and the output buffer. The caller's
// temporary buffer (perhaps a fragment being placed) is set aside for the
// read, which fills a fresh one.
class TReadingStateKeeper
{
public:
    TReadingStateKeeper()
        : FState(DraftState()), FKomPoints(FState.KomPoints), FOutBufer(FState.OutBufer),
          FTempBufer(std::move(FState.OwnTempBufer))
    {
    }
    // The view comes back after this, when FView goes.
    ~TReadingStateKeeper()
    {
        FState.KomPoints = FKomPoints;
        FState.OutBufer = FOutBufer;
        FState.OwnTempBufer = std::move(FTempBufer);
    }
    // The temporary buffer the read filled (it stands in for the caller's
    // until the state comes back).
    std::unique_ptr<TOblBufer> TakeRead() { return std::move(FState.OwnTempBufer); }
    TReadingStateKeeper(const TReadingStateKeeper &) = delete;
    TReadingStateKeeper &operator=(const TReadingStateKeeper &) = delete;

private:
    // First, so that it takes the view (and the colour of the caller's own
    // temporary buffer) before the buffer is set aside.
    TDraftViewKeeper FView;
    TDraftState &FState;
    std::array<Pnt, 11> FKomPoints;
    TOblBufer *FOutBufer;
    std::unique_ptr<TOblBufer> FTempBufer;
};

} // namespace

namespace {

// The sheet of scale 1 that sections kept in memory are read on: one per
// thread, made by its first read, as making a sheet (its views, layers and
// title block) costs more than reading a section. Reads never change it.
TOblOkn &SectionSheet()
{
    thread_local std::unique_ptr<TOblOkn> sheet;
    if (!sheet)
        sheet = std::make_unique<TOblOkn>(QString(), 1.0);
    return *sheet;
}

// Reads a fragment with Read (into the temporary buffer of a sheet of scale 1:
// one made for it, or the thread's section sheet) and appends its elements,
// moved so that the base point is the origin.
template <class TRead>
bool ReadFragmentElems(TRead &&Read, T2DElemList &List, bool MainLinesOnly, bool SectionSheetOnly = false)
{
    std::unique_ptr<TOblBufer> fragment;
    Pnt base;
    {
        // Declared first, so the sheet is gone before the state comes back.
        TReadingStateKeeper keep;
        DraftState().DrawOff = true;
        // A sheet of its own at scale 1, not NewOblOkn: that would close the
        // open undo step of the caller's document.
        std::unique_ptr<TOblOkn> own;
        if (SectionSheetOnly)
            SectionSheet().Activate();
        else {
            own = std::make_unique<TOblOkn>(QString(), 1.0);
            own->Activate();
        }
        if (!Read(TempBufer()))
            return false;
        base = DraftState().KomPoints[3];
        fragment = keep.TakeRead();
    }
    const int first = List.Count();
    if (fragment)
        OblToElemList(*fragment, List, false, MainLinesOnly);
    const T2DPoint shift{-base.xp, -base.yp};
    for (int i = first; i < List.Count(); ++i)
        List.Objects(i)->Move(shift);
    return true;
}

} // namespace

bool FragmentToElemList(const QString &FileName, T2DElemList &List, bool MainLinesOnly)
{
    return ReadFragmentElems([&](TOblBufer &Buf) { return TRWFiles::ReadFrgFromFile(FileName, Buf); }, List,
                             MainLinesOnly);
}

bool FragmentStreamToElemList(TStream &Stream, T2DElemList &List, bool MainLinesOnly)
{
    return ReadFragmentElems(
        [&](TOblBufer &Buf) {
            // A read refused or broken off leaves no error pending for a
            // later box of this thread.
            const QString pending = DraftState().PendingError;
            bool ok = false;
            try {
                ok = TRWFiles::ReadFrgFromStream(Stream, Buf);
            } catch (const EStreamError &) {
            }
            DraftState().PendingError = pending;
            return ok;
        },
        List, MainLinesOnly, true);
}
