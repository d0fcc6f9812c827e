// Edge-band entries and lists, object colours, block tests, sheet measures.
#include "drawings/DrawingsClasses.h"

#include "drawings/DrawingsParams.h"

#include "core/VorParamsLibs.h"
#include "furniture/FurnBlocks.h"
#include "furniture/FurnPanel.h"
#include "furniture/FurnParts.h"
#include "geometry/Geometry2DElemList.h"
#include "kernel3d/Designer3D.h"
#include "kernel3d/Enumerators3D.h"
#include "kernel3d/Kernel3DIDs.h"

#include <algorithm>

namespace drawings {

namespace {

// The caller owns the result, so changing its tag or check mark leaves the panel's own entry
// alone.
std::unique_ptr<TFurnButt> ButtsCopy(const TFurnButt &Butt)
{
    auto b = std::make_unique<TFurnButt>();
    b->Assign(Butt);
    return b;
}

bool ButtsListed(const TFurnButt &Butt, bool WithInvisible)
{
    return WithInvisible || Butt.Checked();
}

} // namespace

// ---------------------------------------------------------------------------
// TDrButt

TDrButt::TDrButt() : Butt(std::make_unique<TFurnButt>()) {}

TDrButt::~TDrButt() = default;

// Relies on both sides holding a Butt, which the constructor creates, while Elem may be null. The
// contour element is copied, not shared, so transforming one entry leaves the other in place.
void TDrButt::Assign(const TDrButt &Src)
{
    if (&Src == this)
        return;
    Butt->Assign(*Src.Butt);
    Elem = Src.Elem ? Src.Elem->MakeCopy() : nullptr;
}

// Only the difference between sNone and a real axis counts here; the reflection itself has to be
// in Mt already.
void TDrButt::Transform(const T2DMatrix &Mt, TSortAxis MirrorAxis)
{
    if (Elem)
        TransformDrawingElem(*Elem, Mt, MirrorAxis != sNone);
}

void TransformDrawingElem(T2DElement &Elem, const T2DMatrix &Mt, bool Mirror)
{
    Elem.Transform(Mt);
    // A reflection swaps clockwise and counter-clockwise, so the element is reversed to keep its
    // winding. Mirror is not derived from Mt, so the caller must keep the two in step.
    if (Mirror)
        Elem.InvertDirection();
}

// ---------------------------------------------------------------------------
// TDrButtList

TDrButt *TDrButtList::AddNew(const TFurnButt &Butt, const T2DElement *AElem)
{
    auto e = std::make_unique<TDrButt>();
    e->Butt->Assign(Butt);
    if (AElem)
        e->Elem = AElem->MakeCopy();
    // The list keeps ownership. Growth of the vector moves only the smart pointers, so the
    // returned address holds until the entry is removed.
    FItems.push_back(std::move(e));
    return FItems.back().get();
}

// Replaces the contents instead of appending. The self test must come before Clear, which would
// otherwise empty the source too.
void TDrButtList::AddList(const TDrButtList &Source)
{
    if (&Source == this)
        return;
    Clear();
    for (const auto &s : Source.FItems) {
        auto e = std::make_unique<TDrButt>();
        e->Assign(*s);
        FItems.push_back(std::move(e));
    }
}

// Fills OutButts with copies ordered by tag, so the order means something once SetButtsTags has
// run on this list. OutButts must be another list, since it is cleared before this one is read.
void TDrButtList::GetElemButts(TDrButtList &OutButts, int ElemIndex, bool WithInvisible) const
{
    OutButts.Clear();
    for (const auto &s : FItems)
        if (s->Butt->ElemIndex() == ElemIndex && ButtsListed(*s->Butt, WithInvisible)) {
            auto e = std::make_unique<TDrButt>();
            e->Assign(*s);
            OutButts.FItems.push_back(std::move(e));
        }
    OutButts.SortByTag();
}

// Numbers the listed entries from 0 in list order and gives entries with one CutIndex a shared
// number. For cut indexes 4, -1, 4, 7, all listed, the tags become 0, 1, 0, 2.
void TDrButtList::SetButtsTags(bool WithInvisible)
{
    // Old tags must go first, because a tag of 0 or more is read below as already numbered.
    for (const auto &e : FItems)
        e->Butt->SetTag(-1);
    int counter = 0;
    for (size_t i = 0; i < FItems.size(); ++i) {
        TFurnButt &b = *FItems[i]->Butt;
        if (!ButtsListed(b, WithInvisible) || b.Tag() >= 0)
            continue;
        b.SetTag(counter);
        if (b.CutIndex() >= 0)
            for (size_t j = i + 1; j < FItems.size(); ++j)
                if (FItems[j]->Butt->CutIndex() == b.CutIndex())
                    FItems[j]->Butt->SetTag(counter);
        ++counter;
    }
}

void TDrButtList::SortByTag()
{
    std::stable_sort(FItems.begin(), FItems.end(), [](const auto &a, const auto &b) {
        return a->Butt->Tag() < b->Butt->Tag();
    });
}

void TDrButtList::Transform(const T2DMatrix &Mt, TSortAxis MirrorAxis)
{
    for (const auto &e : FItems)
        e->Transform(Mt, MirrorAxis);
}

void AddPanelButts(const TFurnPanel &Panel, TDrButtList &List)
{
    const bool cropped = Panel.InheritsFrom(TFurnPanelCrop::StaticClass());
    const TFurnButtList &butts = Panel.Butts();
    const T2DElemList &contour = Panel.Contour();
    for (int i = 0; i < butts.Count(); ++i) {
        const TFurnButt &b = *butts.Butts(i);
        const T2DElement *elem = Panel.FindOrderedElem(b.ElemIndex());
        if (!elem) {
            // For a cropped panel a missing ordered element drops the entry, without trying the
            // fallback below.
            if (cropped)
                continue;
            // Other panels fall back to the plain contour by index. An index out of range leaves
            // elem null, and the entry is still added, without geometry.
            if (b.ElemIndex() >= 0 && b.ElemIndex() < contour.Count())
                elem = contour.Objects(b.ElemIndex());
        }
        List.AddNew(b, elem);
    }
}

void GetPanelElemButts(const TFurnPanel &Panel, std::vector<std::unique_ptr<TFurnButt>> &Butts, int ElemIndex,
                       bool WithInvisible)
{
    Butts.clear();
    const TFurnButtList &butts = Panel.Butts();
    for (int i = 0; i < butts.Count(); ++i) {
        const TFurnButt &b = *butts.Butts(i);
        if (b.ElemIndex() == ElemIndex && ButtsListed(b, WithInvisible))
            Butts.push_back(ButtsCopy(b));
    }
}

// ---------------------------------------------------------------------------
// TButtList

void TButtList::AddButt(TFurnButt *Butt)
{
    // The list stores the bare pointer, so the butt must outlive its entry here, and the check
    // mark is set on the caller's own object.
    FItems.push_back(Butt);
    Butt->SetChecked(true);
}

// Adds to what is already listed, with no Clear, then sorts the whole list by material; the stable
// sort keeps equal materials in the order found.
void TButtList::AddButts(const T3DObjectList &Model)
{
    for (TObject3D *o : T3DRecursiveEnumerator(&Model, TFurnPanel::StaticClass()))
        AddObj(o);
    std::stable_sort(FItems.begin(), FItems.end(),
                     [](const TFurnButt *a, const TFurnButt *b) { return a->Material() < b->Material(); });
}

void TButtList::AddObj(TObject3D *AObj)
{
    if (!AObj || !AObj->InheritsFrom(TFurnPanel::StaticClass()))
        return;
    const TFurnButtList &butts = static_cast<TFurnPanel *>(AObj)->Butts();
    for (int i = 0; i < butts.Count(); ++i)
        AddButt(butts.Butts(i));
}

void TButtList::AddObjAndUnCheck(TObject3D *AObj)
{
    // Marks where the new entries start, so the filter pass leaves earlier check marks alone: with
    // 5 entries listed and 3 added, only indexes 5 to 7 are touched.
    const size_t from = FItems.size();
    AddObj(AObj);
    const TObjFilterTest excluded(ButtFilter);
    for (size_t i = from; i < FItems.size(); ++i)
        FItems[i]->SetChecked(!excluded.Excludes(MaterialCaption(FItems[i]->Material())));
}

// Matches by address, so the panel must still exist and hold the same butts. Only list entries go;
// the butts themselves are not deleted.
void TButtList::RemoveObj(TObject3D *AObj)
{
    if (!AObj || !AObj->InheritsFrom(TFurnPanel::StaticClass()))
        return;
    const TFurnButtList &butts = static_cast<TFurnPanel *>(AObj)->Butts();
    for (int i = 0; i < butts.Count(); ++i)
        FItems.erase(std::remove(FItems.begin(), FItems.end(), butts.Butts(i)), FItems.end());
}

void TButtList::CheckAll()
{
    for (TFurnButt *b : FItems)
        b->SetChecked(true);
}

// Sets each mark from the filter, so an entry the filter does not exclude becomes checked even if
// it was off before.
void TButtList::UnCheckAllButts()
{
    const TObjFilterTest excluded(ButtFilter);
    for (TFurnButt *b : FItems)
        b->SetChecked(!excluded.Excludes(MaterialCaption(b->Material())));
}

bool TButtList::UnChecked(const QString &AButtName) const
{
    return ObjFilterExcludes(ButtFilter, AButtName);
}

QStringList TButtList::ButtNames() const
{
    QStringList r;
    r.reserve(qsizetype(FItems.size()));
    for (const TFurnButt *b : FItems)
        r.append(MaterialCaption(b->Material()));
    // std::unique drops only neighbouring duplicates, hence the sort before it.
    std::sort(r.begin(), r.end());
    r.erase(std::unique(r.begin(), r.end()), r.end());
    return r;
}

// ---------------------------------------------------------------------------
// Objects

uint32_t TDrawingObjHelper::ObjColor(const TObject3D &Obj)
{
    const TObject3D *o = &Obj;
    for (;;) {
        if (o->Color() != clNoColor3D)
            return o->Color();
        if (!o->Owner())
            break;
        o = o->Owner();
    }
    return o->DS() ? o->DS()->LinesColor() : clNoColor3D;
}

TPColor TDrawingObjHelper::ObjColorTP(const TObject3D &Obj, int LineType)
{
    const uint32_t c = ObjColor(Obj);
    if (c != clNoColor3D)
        return TPColor{c, false};
    const auto &colors = DraftState().LineTypeColors;
    // Clamping keeps the index inside the table: with 10 colours, LineType -1 reads entry 0 and 12
    // reads entry 9.
    const TPColor lt = colors[size_t(std::clamp(LineType, 0, int(colors.size()) - 1))];
    return TPColor{lt.Color, false};
}

bool IsFurnBlock(const TObject3D *Obj)
{
    return Obj && Obj->InheritsFrom(TFurnBlock::StaticClass());
}

bool IsDraftBlockAsBlock(const TObject3D *Obj, bool ADraftBlocksAsBlocks)
{
    return Obj && ADraftBlocksAsBlocks && Obj->InheritsFrom(TDraftBlock::StaticClass());
}

// For a draft block exactly one of this and the test above is true for a given flag; null and
// other objects fail both.
bool IsDraftBlockAsAssembly(const TObject3D *Obj, bool ADraftBlocksAsBlocks)
{
    return Obj && !ADraftBlocksAsBlocks && Obj->InheritsFrom(TDraftBlock::StaticClass());
}

double SheetGap2()
{
    return 2 * DraftState().ParRazmer80.htxtrn;
}

double SheetGap4()
{
    return 4 * DraftState().ParRazmer80.htxtrn;
}

} // namespace drawings
