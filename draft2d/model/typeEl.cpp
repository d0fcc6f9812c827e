/*
 * Supplies the shared behaviour of drafting elements: changing line type and colour, the common
 * part of copying, and defaults for operations a kind does not override. A derived Copy first
 * makes the new object and then calls the base part to fill in fasteners and links. Fasteners are
 * copied and freed only through the registered hooks.
 */
#include "draft2d/model/typeEl.h"

#include "draft2d/model/DraftHooks.h"
#include "draft2d/model/Typebuf.h"

#include "core/VorParams.h"
#include "core/VorParamsSections.h"
#include "platform/Threads.h"

// A code outside 0..127 makes bitset::set throw std::out_of_range; a negative one becomes a huge
// size_t and throws too.
TElemKinds MakeElemKinds(std::initializer_list<int> Kinds)
{
    TElemKinds k;
    for (int n : Kinds)
        k.set(size_t(n));
    return k;
}

void TKrepegFree::operator()(TKrepeg *K) const noexcept
{
    DraftHooks().FreeKrepeg(K);
}

double CustomLineWidth()
{
    // The settings object belongs to the main thread; other threads draft
    // with the settings' start-up width.
    if (IsMainThread() && VtParams)
        return VtParams->Lines()->WidthCustom;
    return TVtParamsLines().WidthCustom;
}

bool TElement::NewTL_Color(int tl, const TPColor &Cl)
{
    if (tl == tipl && Cl == ColorEl)
        return false;
    if (tl > 0) {
        tipl = uint16_t(tl);
        // Leaving type 8 resets the width to -1, so an old own width does not linger.
        tolst = tl == ltOwnWidth ? CustomLineWidth() : -1;
    }
    const bool newColor = Cl.Color != 0xFFFFFFFFu;
    if (newColor)
        ColorEl = Cl;
    return tl > 0 || newColor;
}

void TElement::Copy(std::unique_ptr<TElement> &p1) const
{
    if (!p1)
        return;
    for (const TKrepegPtr &k : MasKromka) {
        TKrepeg *c = k ? DraftHooks().CopyKrepeg(*k) : nullptr;
        // A null entry, or one the hook returns no copy for, is skipped, so the new list can be
        // shorter.
        if (c)
            p1->MasKromka.emplace_back(c);
    }
    p1->TMPAdres = TMPAdres;
    p1->EditEl = EditEl;
    p1->AdresObl = AdresObl;
    p1->adresEl = adresEl;
}

void TElement::Find(const TElemKinds &, const Pnt &, double &, Pnt &, int &) {}
void TElement::Summet(bool, const LIN &, bool) {}
void TElement::Affin(bool, double, double, double, double, const Pnt &, bool) {}
void TElement::Sdwig(double, double) {}
void TElement::RadRN(const Pnt &, double) {}
void TElement::LinRN(bool, double, double) {}
void TElement::PntRN(bool, double, double) {}
void TElement::EditPnt(bool, const Pnt &, const Pnt &) {}
void TElement::UglRN(const Pnt &, double, bool) {}
void TElement::SaveToFile(TVtStreamWrapper &, int) {}

void TElement::Inokno(const Pnt &, const Pnt &, uint8_t, bool &us)
{
    us = false;
}

void TElement::Gabarit(Pnt &p1, Pnt &p2)
{
    p1 = {};
    p2 = {};
}

void TElement::DaiPnt(double) {}

bool TElement::ReplaceText(TReplaceTextData &, bool)
{
    return false;
}

TElement *TElement::OriginalElem() const
{
    // adresEl may be out of date after the layer shrinks, hence the range check.
    if (!AdresObl || adresEl < 0 || adresEl >= AdresObl->Count())
        return nullptr;
    return AdresObl->Items(adresEl);
}
