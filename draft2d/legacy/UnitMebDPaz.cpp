// Grooves and facings of legacy panels.
#include "draft2d/legacy/Karkas3D.h"
#include "draft2d/legacy/UnitMebD.h"

#include "draft2d/model/geom.h"
#include "draft2d/model/typePrim.h"

#include "core/Localization.h"
#include "core/VtReaderWriter.h"
#include "platform/SysUtils.h"

#include <cmath>
#include <numbers>

namespace {

// Holds the groove and facing records of a panel: owning lists that copy, delete and save them,
// and the code that builds their drawings. A transform returns nothing: elements append their
// results to the output buffer in the shared DraftState, so helpers redirect that buffer for the
// length of a scope. A facing enters through AddPlastik or AddNewPL, which place it by the
// thickness already stacked on its side, so the order of adding decides its position. NewPlastik
// replays that sequence when the panel changes. BuildPazSymbol fills a groove's OBLFR profile from
// a fragment or a plain rectangle.
template <class T>
T *ItemAt(const std::vector<std::unique_ptr<T>> &Items, int Index)
{
    if (Index < 0 || Index >= int(Items.size()))
        throw EListError(QStringLiteral("List index out of bounds (%1)").arg(Index));
    return Items[size_t(Index)].get();
}

// The count and records of a drawing, as the groove and facing records keep it.
void SaveDrawing(TVtStreamWrapper &Stream, const TOblBufer &Buf, int AVersion)
{
    Stream.WriteInteger(Buf.Count());
    for (int i = 0; i < Buf.Count(); ++i)
        Buf.Items(i)->SaveToFile(Stream, AVersion);
}

// Src and Dst must be different buffers: the loop reads Src.Count() on each pass, so appending to
// Src itself would keep extending the loop.
void AffinInto(const TOblBufer &Src, TOblBufer &Dst, double fi, double dx, double dy, double ms, const Pnt &tpov)
{
    TDraftValueScope<TOblBufer *> out(DraftState().OutBufer, &Dst);
    for (int i = 0; i < Src.Count(); ++i)
        Src.Items(i)->Affin(false, fi, dx, dy, ms, tpov, true);
}

void AffinInPlace(TOblBufer &Buf, double fi, double dx, double dy, double ms, const Pnt &tpov)
{
    // The originals go to a temporary buffer first, because AffinInto appends: without the clear,
    // Buf would hold both the old and the moved elements.
    TOblBufer old(TempLayerNumber);
    old.CopyObl(Buf);
    Buf.AllClear();
    AffinInto(old, Buf, fi, dx, dy, ms, tpov);
}

} // namespace

// ---------------------------------------------------------------------------
// TParamPazPanel

void TParamPazPanel::LoadFrom(TVtStreamWrapper &Stream)
{
    // The fields carry no tags in the stream, so this order is the format and must match SaveTo
    // line for line.
    tipPz = Stream.ReadInteger();
    ImjP = Stream.ReadShortString();
    Obozn = Stream.ReadString10();
    Dlina = Stream.ReadDouble();
    Width = Stream.ReadDouble();
    Glubina = Stream.ReadDouble();
    Otstup = Stream.ReadDouble();
    ugolPaz = Stream.ReadDouble();
    Speredi = Stream.ReadBoolean();
}

void TParamPazPanel::SaveTo(TVtStreamWrapper &Stream) const
{
    Stream.WriteInteger(tipPz);
    Stream.WriteShortString(ImjP);
    Stream.WriteString10(Obozn);
    Stream.WriteDouble(Dlina);
    Stream.WriteDouble(Width);
    Stream.WriteDouble(Glubina);
    Stream.WriteDouble(Otstup);
    Stream.WriteDouble(ugolPaz);
    Stream.WriteBoolean(Speredi);
}

// ---------------------------------------------------------------------------
// TPazPanel

TPazPanel::TPazPanel() : OB(TempLayerNumber), OBSL(TempLayerNumber), OBLFR(TempLayerNumber)
{
    Param.Speredi = true;
}

TPazPanel::~TPazPanel() = default;

// Runs Delete on the elements of OB but does not take them out of the buffer. TOblPaz::Delete
// calls this just before it erases the groove itself.
void TPazPanel::Delete()
{
    for (int i = 0; i < OB.Count(); ++i)
        OB.Items(i)->Delete();
}

void TPazPanel::Draw(int Tip)
{
    if (ViewOfTip(Tip) == 0)
        OB.Draw();
}

// Moves OB and OBSL together so they stay aligned. OBLFR keeps its place, since BuildPazSymbol
// draws it around its own origin.
void TPazPanel::AffinP(double fi, double dx, double dy, double ms, const Pnt &tpov)
{
    AffinInPlace(OB, fi, dx, dy, ms, tpov);
    AffinInPlace(OBSL, fi, dx, dy, ms, tpov);
}

// Mirrors OB and OBSL in place, as the last argument false asks for no copies. With izmenipered
// the groove also changes side.
void TPazPanel::SummetP(bool izmenipered, const LIN &l)
{
    if (izmenipered)
        Param.Speredi = !Param.Speredi;
    for (int i = 0; i < OB.Count(); ++i)
        OB.Items(i)->Summet(false, l, false);
    // Only a leading block is recoloured by side. Its nested elements of type 2 or 3 all take the
    // type of the new side, 2 for front and 3 for back; a groove flipped from front to back turns
    // its 2s into 3s, and other types stay.
    if (izmenipered && OB.Count() > 0 && OB.Items(0)->nom == ekBlock) {
        TOblBufer &nested = *OB.Items(0)->NestedBufer();
        for (int i = 0; i < nested.Count(); ++i) {
            TElement &e = *nested.Items(i);
            if (e.tipl == 2 || e.tipl == 3)
                e.tipl = Param.Speredi ? 2 : 3;
        }
    }
    for (int i = 0; i < OBSL.Count(); ++i)
        OBSL.Items(i)->Summet(false, l, false);
}

void TPazPanel::SaveToFile(TVtStreamWrapper &Stream, int AVersion) const
{
    // The name is joined on a local copy, so saving twice does not append imjO twice. ImjP "A"
    // with imjO "B" is written as "A=B".
    TParamPazPanel p = Param;
    if (!imjO.isEmpty())
        p.ImjP += QStringLiteral("=") + imjO;
    p.SaveTo(Stream);
    SaveDrawing(Stream, OB, AVersion);
    SaveDrawing(Stream, OBSL, AVersion);
    SaveDrawing(Stream, OBLFR, AVersion);
}

// ---------------------------------------------------------------------------
// TOblPaz

TOblPaz::TOblPaz() = default;
TOblPaz::~TOblPaz() = default;

TPazPanel *TOblPaz::Items(int Index) const
{
    return ItemAt(FItems, Index);
}

// The list takes ownership. The returned pointer survives later additions, since the vector moves
// only its unique_ptrs, and ends when the item is deleted.
TPazPanel *TOblPaz::Add(std::unique_ptr<TPazPanel> P)
{
    FItems.push_back(std::move(P));
    return FItems.back().get();
}

void TOblPaz::Copy(const TPazPanel &P)
{
    auto c = std::make_unique<TPazPanel>();
    c->Param = P.Param;
    c->imjO = P.imjO;
    c->OB.CopyObl(P.OB);
    c->OBSL.CopyObl(P.OBSL);
    c->OBLFR.CopyObl(P.OBLFR);
    Add(std::move(c));
}

void TOblPaz::Delete(int Index)
{
    // ItemAt throws on a bad index before erase could be handed an iterator outside the vector.
    ItemAt(FItems, Index)->Delete();
    FItems.erase(FItems.begin() + Index);
}

// Goes through Delete from the end, so every groove has its elements' Delete called and no
// remaining index shifts.
void TOblPaz::AllClear()
{
    for (int i = Count() - 1; i >= 0; --i)
        Delete(i);
}

// Empties the three drawings but keeps the grooves and their Param, so the drawings can be built
// again from the parameters.
void TOblPaz::ClearObl()
{
    for (auto &p : FItems) {
        p->OB.AllClear();
        p->OBSL.AllClear();
        p->OBLFR.AllClear();
    }
}

void TOblPaz::SaveToFile(TVtStreamWrapper &Stream, int AVersion) const
{
    Stream.WriteInteger(Count());
    for (const auto &p : FItems)
        p->SaveToFile(Stream, AVersion);
}

// ---------------------------------------------------------------------------
// TPlastik, TOblPlastik

TPlastik::TPlastik(bool gde) : Speredi(gde), OB(TempLayerNumber) {}
TPlastik::~TPlastik() = default;

TOblPlastik::TOblPlastik() = default;
TOblPlastik::~TOblPlastik() = default;

TPlastik *TOblPlastik::Items(int Index) const
{
    return ItemAt(FItems, Index);
}

TPlastik *TOblPlastik::Add(std::unique_ptr<TPlastik> P)
{
    FItems.push_back(std::move(P));
    return FItems.back().get();
}

// The copy owns its own material and facing panel; where the source has neither, the copy's
// pointers stay null too.
void TOblPlastik::Copy(const TPlastik &P)
{
    auto c = std::make_unique<TPlastik>(P.Speredi);
    if (P.Mpl)
        c->Mpl = std::make_unique<gprdatMater::TMaterial>(P.Mpl->imjM, P.Mpl->kodM, P.Mpl->tlM, P.Mpl->whM,
                                                          P.Mpl->tipM);
    c->tp = P.tp;
    c->OB.CopyObl(P.OB);
    if (P.MBP)
        c->MBP = P.MBP->CopyPanel();
    Add(std::move(c));
}

void TOblPlastik::Delete(int Index)
{
    // Called only for its bounds check; the result is dropped.
    ItemAt(FItems, Index);
    FItems.erase(FItems.begin() + Index);
}

void TOblPlastik::AllClear()
{
    for (int i = Count() - 1; i >= 0; --i)
        Delete(i);
}

void TOblPlastik::ClearTmpUkaz()
{
    for (auto &p : FItems)
        p->AdrBlock = nullptr;
}

void TOblPlastik::SaveToFile(TVtStreamWrapper &Stream, int AVersion) const
{
    Stream.WriteAlf4(QStringLiteral("QVPL"));
    Stream.WriteInteger(Count());
    for (const auto &p : FItems) {
        Stream.WriteBoolean(p->Speredi);
        p->tp.SaveTo(Stream);
        // A facing without material still writes a default TParamM and material type 1, so each
        // record has the same layout.
        TParamM m;
        if (p->Mpl) {
            m.imj = p->Mpl->imjM;
            m.tl = p->Mpl->tlM;
        }
        m.SaveTo(Stream);
        Stream.WriteInteger(p->Mpl ? p->Mpl->tipM : 1);
        SaveDrawing(Stream, p->OB, AVersion);
    }
}

// ---------------------------------------------------------------------------
// Facings of a panel

void TBlockM::GetTp3Plastik(TPlastik &PL, double dl) const
{
    // The hook finds the point at distance dl from the panel; its coordinates are stored in
    // reverse order, zp first and xp last.
    const Pnt3 e = PanelHooks().PanelPlastikPoint(*this, dl);
    PL.tp = {e.zp, e.yp, e.xp};
}

void TBlockM::AddPlastik(bool gde, const gprdatMater::TMaterial &MM)
{
    auto pl = std::make_unique<TPlastik>(gde);
    pl->Mpl = std::make_unique<gprdatMater::TMaterial>(MM.imjM, MM.kodM, MM.tlM, MM.whM, MM.tipM);
    AddNewPL(std::move(pl));
}

void TBlockM::AddNewPL(std::unique_ptr<TPlastik> PLN)
{
    TDraftValueScope<bool> off(DraftState().DrawOff, true);
    // Gives a bare facing a material of zero thickness, so the code below can read Mpl without
    // testing it.
    if (!PLN->Mpl)
        PLN->Mpl = std::make_unique<gprdatMater::TMaterial>(QString(), QString(), 0, 0, 1);
    const double t = PLN->Mpl->tlM;
    // Thickness already stacked on the same side; the new facing goes on top of it.
    double sum = 0;
    for (int i = 0; i < OblPlastik.Count(); ++i) {
        const TPlastik &o = *OblPlastik.Items(i);
        if (o.Speredi == PLN->Speredi && o.Mpl)
            sum += o.Mpl->tlM;
    }
    // With Z 16, 2 already stacked and a new thickness of 1, type 1 puts a front facing at -(2 +
    // 1) = -3 and a back one at 2 + 16 = 18. Types 2 and 3 swap the two sides. Any other type uses
    // the stacked 2 alone, whatever the side.
    double dist;
    switch (GetTipB(Tip)) {
    case 1:
        dist = PLN->Speredi ? -(sum + t) : sum + Z;
        break;
    case 2:
    case 3:
        dist = PLN->Speredi ? sum + Z : -(sum + t);
        break;
    default:
        dist = sum;
    }
    GetTp3Plastik(*PLN, dist);

    // Taken before the facing is added, so numbering starts at 0.
    const int number = OblPlastik.Count();
    auto mb = std::make_unique<TBlockM>(Tip, ColorEl);
    mb->X = X;
    mb->Y = Y;
    mb->Z = t;
    mb->fix = fix;
    mb->fiy = fiy;
    mb->fiz = fiz;
    mb->p = PLN->tp;
    mb->imjpaneli = TranslateText("Пластик") + QString::number(number);
    mb->NomPlastika = number;
    mb->ParamM.AddM(*PLN->Mpl);

    // A facing that arrives with its own drawing keeps it; otherwise the panel's contour is
    // carried over from the panel's origin to the facing's, both projected to the same view.
    if (PLN->OB.Count() == 0) {
        if (const TOblBufer *k = KonturPaneli()) {
            const int view = ViewOfTip(GetTipB(Tip));
            const Pnt from = ProjectPnt3(view, p), to = ProjectPnt3(view, PLN->tp);
            TDraftValueScope<TOblBufer *> out(DraftState().OutBufer, &PLN->OB);
            for (int i = 0; i < k->Count(); ++i) {
                const TElement &e = *k->Items(i);
                // Affin may append nothing. Comparing counts keeps the edge bands from landing on
                // an earlier element, or on index -1 in an empty buffer.
                const int before = PLN->OB.Count();
                const_cast<TElement &>(e).Affin(false, 0, to.xp, to.yp, 1, from, true);
                if (PLN->OB.Count() > before)
                    for (const TKrepegPtr &kr : e.MasKromka)
                        if (kr)
                            PLN->OB.Items(PLN->OB.Count() - 1)->MasKromka.emplace_back(kr->Copy().release());
            }
        }
    }
    // Must follow the filling of PLN->OB, so that the facing's own panel gets the finished
    // contour.
    if (TOblBufer *c = mb->KonturPaneli())
        c->CopyObl(PLN->OB);
    PLN->MBP = std::move(mb);
    OblPlastik.Add(std::move(PLN));
}

void TBlockM::NewPlastik(bool izmenigde)
{
    struct TSaved
    {
        bool Side;
        bool Highlight;
        std::unique_ptr<gprdatMater::TMaterial> Material;
    };
    // Materials are moved out before the list is cleared, as they would be destroyed with their
    // facings.
    std::vector<TSaved> saved;
    for (int i = 0; i < OblPlastik.Count(); ++i) {
        TPlastik &o = *OblPlastik.Items(i);
        saved.push_back({o.Speredi, o.jrk, std::move(o.Mpl)});
    }
    // The list has to be empty here, because AddNewPL counts the facings present when it stacks
    // the next one. Adding them again in the saved order restores the same stacking.
    OblPlastik.AllClear();
    for (TSaved &s : saved) {
        gprdatMater::TMaterial none(QString(), QString(), 0, 0, 1);
        AddPlastik(izmenigde ? !s.Side : s.Side, s.Material ? *s.Material : none);
        OblPlastik.Items(OblPlastik.Count() - 1)->jrk = s.Highlight;
    }
}

// ---------------------------------------------------------------------------
// The groove profile

void BuildPazSymbol(TPazPanel &P, const TParamPaz &S)
{
    TDraftState &st = DraftState();
    TDraftValueScope<bool> off(st.DrawOff, true);
    P.OBLFR.AllClear();
    TOblBufer scratch(TempLayerNumber);
    const TPColor main = st.LineTypeColors[1];
    const double w = P.Param.Width, g = P.Param.Glubina;

    bool fromFragment = false;
    if (S.DrawFrgPaz) {
        TOblBufer frg(TempLayerNumber);
        Pnt base;
        if (PanelHooks().ReadFragment(S.ImjFrg, frg, base)) {
            fromFragment = true;
            // Puts the fragment's base point at the origin, about which the later mirroring and
            // turning work.
            if (!PntEqual(base, Pnt{}))
                frg.Sdwig(-base.xp, -base.yp);
            // Flattens nested blocks to any depth and keeps only lines, circles, arcs and splines
            // of line type 1.
            const std::function<void(const TOblBufer &)> take = [&](const TOblBufer &B) {
                for (int i = 0; i < B.Count(); ++i) {
                    const TElement &e = *B.Items(i);
                    if (e.nom == ekBlock)
                        take(*e.NestedBufer());
                    else if ((e.nom == ekLin || e.nom == ekOkr || e.nom == ekDug || e.nom == ekSplain) &&
                             e.tipl == 1)
                        scratch.Wrobl(e);
                }
            };
            take(frg);
        }
    }
    // The rectangle hangs below the origin, centred on it. For width 4 and depth 10 it runs from
    // (-2, 0) to (2, -10); TipPaz 3 exchanges the two measures, giving (-5, 0) to (5, -4).
    if (!fromFragment) {
        // A fragment that cannot be read gives the plain rectangle.
        if (S.TipPaz == 3)
            AddRect(&scratch, main.Color, main.PoSloy, 1, Pnt{-g / 2, 0}, Pnt{g / 2, -w});
        else
            AddRect(&scratch, main.Color, main.PoSloy, 1, Pnt{-w / 2, 0}, Pnt{w / 2, -g});
    }
    P.OBLFR.CopyObl(scratch);
    const LIN horizontal{{0, 0}, {1, 0}}, vertical{{0, 0}, {0, 1}};
    auto addMirrored = [&](const LIN &Axis) {
        TDraftValueScope<TOblBufer *> out(st.OutBufer, &P.OBLFR);
        // The count is fixed before the loop because the mirrored copies are appended to the same
        // buffer and must not be mirrored again.
        const int n = P.OBLFR.Count();
        for (int i = 0; i < n; ++i)
            P.OBLFR.Items(i)->Summet(false, Axis, true);
    };
    if (P.Param.Speredi)
        addMirrored(horizontal);
    // The quarter turn comes between the two mirrorings, so the vertical axis below applies to the
    // turned profile and the horizontal one to the unturned.
    AffinInPlace(P.OBLFR, std::numbers::pi / 2, 0, 0, 1, Pnt{});
    P.Param.tipPz = S.Filenka ? 5 : 4;
    if (P.Param.tipPz == 5)
        addMirrored(vertical);
}
