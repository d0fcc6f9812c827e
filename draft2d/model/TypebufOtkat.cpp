// Undo and redo step lists of a drafting document.
#include "draft2d/model/Typebuf.h"

#include "draft2d/model/DraftHooks.h"
#include "draft2d/model/OwnedListImpl.h"
#include "draft2d/model/TypebufOkn.h"

#include "platform/SysUtils.h"

#include <optional>

// Frees the stored elements but keeps the records with their layer and index. Reversing such a
// step puts nothing back, yet a record with zameni still takes out the element at AdrP.
void TElOtkat::DeleteElems()
{
    for (auto &r : OblOtkat)
        r->Elem.reset();
}

TOtkat::TOtkat(bool tip) : Nazad(tip) {}

TOtkat::~TOtkat() = default;

TElOtkat &TOtkat::Items(int Index) const
{
    return OwnedItem(FSteps, Index);
}

// Unless a partner is set, the current document's lists are paired: an undo list (Nazad) gets the
// redo list, a redo list gets the undo list.
TOtkat *TOtkat::Other() const
{
    if (FPartner)
        return FPartner;
    return Nazad ? CurrentRedoList() : CurrentUndoList();
}

// NoV blocks this while a redo runs: Reverse then opens steps in the undo list, and emptying the
// redo list would free the steps still waiting there.
void TOtkat::ClearRedo()
{
    if (!Nazad || NoV)
        return;
    if (TOtkat *redo = Other(); redo && redo != this)
        redo->ClearO(nullptr, true);
}

// Starts an empty step holding the present scale, which Reverse sets again before it touches the
// layers. es stays true until Add, SetAdres or Reverse clears it.
void TOtkat::Open()
{
    ClearRedo();
    auto step = std::make_unique<TElOtkat>();
    step->nmstb = DraftState().mstb;
    FSteps.push_back(std::move(step));
    es = true;
}

void TOtkat::Add(int a1, int a2, TOblBufer *Obl)
{
    Open();
    TElOtkat &s = *FSteps.back();
    s.adr1 = a1;
    s.adr2 = a2;
    s.OblA = Obl;
    es = false;
}

void TOtkat::SetAdres(int a1, int a2, TOblBufer *Obl)
{
    if (!FSteps.empty()) {
        TElOtkat &s = *FSteps.back();
        s.adr1 = a1;
        s.adr2 = a2;
        s.OblA = Obl;
    }
    es = false;
}

void TOtkat::AddCount()
{
    if (!FSteps.empty())
        FSteps.back()->New = CountOtkat;
}

// The element passes to the newest step. With no step in the list nothing is recorded and the
// element is freed.
void TOtkat::AddElObl(TOblBufer *Obl, int adr, std::unique_ptr<TElement> P)
{
    if (FSteps.empty() || !P)
        return;
    auto r = std::make_unique<TElOblOtkat>();
    r->OblP = Obl;
    r->AdrP = adr;
    r->Elem = std::move(P);
    FSteps.back()->OblOtkat.push_back(std::move(r));
}

void TOtkat::AddElOblC(TOblBufer *Obl, int adr, const TElement &P, bool zam)
{
    if (FSteps.empty())
        return;
    TElOtkat &s = *FSteps.back();
    // Only the first copy for a layer and index counts, since it shows the element as it was
    // before the step changed it; a later copy would hold an intermediate state.
    for (const auto &r : s.OblOtkat)
        if (r->OblP == Obl && r->AdrP == adr)
            return;
    std::unique_ptr<TElement> copy;
    P.Copy(copy);
    if (!copy)
        return;
    auto r = std::make_unique<TElOblOtkat>();
    r->OblP = Obl;
    r->AdrP = adr;
    r->Elem = std::move(copy);
    r->zameni = zam;
    s.OblOtkat.push_back(std::move(r));
}

// Takes the newest record back out of the step and restores its element in the layer. The step
// itself stays, even when this was its last record.
void TOtkat::DelElOblC()
{
    if (FSteps.empty() || FSteps.back()->OblOtkat.empty())
        return;
    TElOtkat &s = *FSteps.back();
    std::unique_ptr<TElOblOtkat> r = std::move(s.OblOtkat.back());
    s.OblOtkat.pop_back();
    if (r->OblP) {
        // The changed element is dropped, not recorded.
        if (r->AdrP < r->OblP->Count())
            r->OblP->TakeOut(r->AdrP);
        if (r->Elem)
            r->OblP->Insert(r->AdrP, std::move(r->Elem));
    }
}

void TOtkat::ZaswetEl(int a1, int a2)
{
    for (int i = std::max(a1, 0); i <= a2 && i < Count(); ++i) {
        const TElOtkat &s = *FSteps[size_t(i)];
        if (!s.OblA || s.adr1 < 0)
            continue;
        for (int k = s.adr1; k <= s.adr2 && k < s.OblA->Count(); ++k)
            s.OblA->Zaswet(k, true);
    }
}

// Reverses the newest step and, while the stamps in New are equal and not 0, the steps below it
// too. With stamps 7, 7, 4 from the top, two steps go and the third stays. With Record each change
// is written to the other list as it is made, so that list can reverse it in turn.
void TOtkat::Reverse(bool Record)
{
    TDraftState &state = DraftState();
    const double scale = state.mstb;
    struct TRestore
    {
        TDraftState &S;
        double Scale;
        TOtkat &List;
        ~TRestore()
        {
            S.mstb = Scale;
            List.es = false;
        }
    } restore{state, scale, *this};
    // Nothing taken out below may be recorded into the step being reversed.
    es = false;

    TOtkat *target = Record ? Other() : nullptr;
    if (target == this)
        target = nullptr;
    while (!FSteps.empty()) {
        std::unique_ptr<TElOtkat> step = std::move(FSteps.back());
        FSteps.pop_back();
        state.mstb = step->nmstb;
        {
            // A redo opens undo steps that must not empty the redo list.
            std::optional<TDraftValueScope<bool>> redoing;
            if (target && !Nazad)
                redoing.emplace(target->NoV, true);
            // The steps built below note the removed element first and the inserted one last, so a
            // reversal takes the inserted range out before anything goes back.
            if (step->OblA && step->adr1 >= 0 && step->adr2 >= step->adr1) {
                TOblBufer &layer = *step->OblA;
                if (target)
                    target->Open();
                std::vector<std::unique_ptr<TElement>> taken = layer.TakeOutRange(step->adr1,
                                                                                   step->adr2 - step->adr1 + 1);
                if (target) {
                    // Every record gets the same index adr1, and the backward walk over OblOtkat
                    // restores the order: for 3 to 5, the third element goes in at 3, then the
                    // second and the first at 3, each pushing the others up.
                    for (auto &e : taken)
                        target->AddElObl(&layer, step->adr1, std::move(e));
                    target->AddCount();
                    target->es = false;
                }
            }
            for (auto it = step->OblOtkat.rbegin(); it != step->OblOtkat.rend(); ++it) {
                TElOblOtkat &r = **it;
                if (!r.OblP)
                    continue;
                if (target)
                    target->Open();
                if (r.zameni) {
                    std::unique_ptr<TElement> old = r.OblP->TakeOut(r.AdrP);
                    if (target)
                        target->AddElObl(r.OblP, r.AdrP, std::move(old));
                }
                if (r.Elem)
                    r.OblP->Insert(r.AdrP, std::move(r.Elem));
                if (target) {
                    target->SetAdres(r.AdrP, r.AdrP, r.OblP);
                    target->AddCount();
                }
            }
        }
        const int32_t stamp = step->New;
        step.reset();
        if (FSteps.empty())
            CountOtkat = 0;
        if (FSteps.empty() || stamp == 0 || FSteps.back()->New != stamp)
            break;
    }
}

void TOtkat::Get()
{
    Reverse(true);
}

void TOtkat::GetOO()
{
    Reverse(false);
}

void TOtkat::Verni()
{
    Reverse(true);
}

void TOtkat::Delete(int Index, bool DeleteElems)
{
    if (Index < 0 || Index >= Count())
        return;
    // A step's elements are out of every layer: they are freed with it
    // whatever DeleteElems says.
    (void)DeleteElems;
    FSteps.erase(FSteps.begin() + Index);
    if (FSteps.empty())
        CountOtkat = 0;
}

void TOtkat::ClearO(TOtkat *V, bool DeleteElems)
{
    (void)DeleteElems;
    FSteps.clear();
    CountOtkat = 0;
    if (V && V != this) {
        V->FSteps.clear();
        V->CountOtkat = 0;
    }
}
