#include "editing/ContourCheck.h"

#include "core/Localization.h"
#include "editing/ActionOptions.h"
#include "editing/ContourEditorHistory.h"
#include "geometry/ContourCompare2d.h"
#include "geometry/GeomConsts.h"
#include "geometry/Geometry2DElemList.h"
#include "geometry/SpatialIndex2d.h"
#include "kernel3d/UIDGenerator.h"
#include "platform/SysUtils.h"

#include <algorithm>
#include <cmath>

namespace {

struct TFault
{
    int Index1, Index2;
    const char *Text;
};

// Margin of the candidate search: wider than every tolerance of the tests it
// feeds, so that widening it only costs time.
constexpr double CandidateMargin = 10 * GeomAccuracy;

bool IsEndPoint(const T2DElement &E, const T2DPoint &P)
{
    if (E.IsLine())
        return Distance2D(E.AsLine().Pos1, P) <= GeomAccuracy || Distance2D(E.AsLine().Pos2, P) <= GeomAccuracy;
    if (E.IsArc())
        return Distance2D(E.AsArc().Pos1, P) <= GeomAccuracy || Distance2D(E.AsArc().Pos2, P) <= GeomAccuracy;
    return false;
}

bool SafeCompare(const T2DElement &A, const T2DElement &B)
{
    try {
        return TContourComparator::CompareElems(A, B);
    } catch (const Exception &) {
        return false;   // kinds the comparator does not know are never equal
    }
}

int SafeIntersect(const T2DElement &A, const T2DElement &B, T2DPoint &P1, T2DPoint &P2)
{
    try {
        return A.Intersect(B, P1, P2);
    } catch (const Exception &) {
        return 0;
    }
}

// The boxes of the elements in a grid, with the candidates of a query
// reported once each, ascending.
class TCandidates
{
public:
    explicit TCandidates(const T2DElemList &L) : FStamp(size_t(L.Count()), -1)
    {
        FBoxes.reserve(size_t(L.Count()));
        for (const T2DElement *e : L)
            FBoxes.push_back(Elements2dDetail::ElemBox(e));
        FCells.BuildFrom(FBoxes, CandidateMargin, 64);
    }

    // The indices below Limit whose boxes come within CandidateMargin of
    // element I's box.
    const std::vector<int> &Near(int I, int Limit)
    {
        FFound.clear();
        ++FQuery;
        auto take = [&](int j) {
            if (j < Limit && FStamp[size_t(j)] != FQuery) {
                FStamp[size_t(j)] = FQuery;
                FFound.push_back(j);
            }
        };
        for (int j : FCells.Always())
            take(j);
        const Elements2dDetail::TElemBox &b = FBoxes[size_t(I)];
        if (b.Valid) {
            FCells.ForEachIn(b.x1 - CandidateMargin, b.y1 - CandidateMargin, b.x2 + CandidateMargin,
                             b.y2 + CandidateMargin, [&](int j) {
                                 if (FBoxes[size_t(j)].Valid &&
                                     Elements2dDetail::BoxesOverlap(b, FBoxes[size_t(j)], CandidateMargin))
                                     take(j);
                             });
        } else {
            for (int j = 0; j < int(FBoxes.size()); ++j)
                take(j);
        }
        std::sort(FFound.begin(), FFound.end());
        return FFound;
    }

private:
    std::vector<Elements2dDetail::TElemBox> FBoxes;
    Elements2dDetail::TBoxCells FCells;
    std::vector<int> FStamp, FFound;
    int FQuery = 0;   // marks the candidates already taken by a query
};

// Steps 3 to 5 of the check on the shortened contour.
void ElementFaults(const T2DElemList &L, std::vector<TFault> &Faults)
{
    const int n = L.Count();
    for (int i = 0; i < n; ++i) {
        const T2DElement *e = L.Objects(i);
        if (e && e->IsArc()) {
            const T2DArc &a = e->AsArc();
            if (!(std::abs(Distance2D(a.Center, a.Pos1) - Distance2D(a.Center, a.Pos2)) < GeomAccuracy))
                Faults.push_back({i, -1, "Некорректный элемент контура"});
        }
    }
    if (n < 2)
        return;

    // One pass over the candidate pairs (i < j) finds both the elements equal
    // to an earlier one and the crossings.
    TCandidates near(L);
    std::vector<uint8_t> equal(size_t(n), 0);
    std::vector<std::pair<int, int>> crossings;
    for (int j = 1; j < n; ++j) {
        const T2DElement *ej = L.Objects(j);
        if (!ej)
            continue;
        for (int i : near.Near(j, j)) {
            const T2DElement *ei = L.Objects(i);
            if (!ei)
                continue;
            if (!equal[size_t(j)] && SafeCompare(*ej, *ei))
                equal[size_t(j)] = 1;
            T2DPoint p1{0, 0}, p2{0, 0};
            const int count = SafeIntersect(*ei, *ej, p1, p2);
            if (count <= 0)
                continue;   // none, or an overlap of one circle
            bool crosses = !IsEndPoint(*ei, p1) || !IsEndPoint(*ej, p1);
            if (!crosses && count >= 2)
                crosses = !IsEndPoint(*ei, p2) || !IsEndPoint(*ej, p2);
            if (crosses)
                crossings.emplace_back(i, j);
        }
    }
    // Equal elements are reported from the last down, each once.
    for (int a = n - 1; a >= 1; --a)
        if (equal[size_t(a)])
            Faults.push_back({a, -1, "Совпадение элементов контура"});
    std::sort(crossings.begin(), crossings.end());
    for (const auto &[i, j] : crossings)
        Faults.push_back({i, j, "Пересечение элементов"});
}

// Step 6: the chains of a copy of the contour.
void ChainFaults(const T2DElemList &L, TAllowedContourTypes Types, int MaxContourNumber, std::vector<TFault> &Faults)
{
    T2DElemList rest;
    rest.Reserve(L.Count());
    // The copy of each element by its index, to name a broken chain's ends.
    std::vector<const T2DElement *> copies(size_t(L.Count()), nullptr);
    for (int i = 0; i < L.Count(); ++i)
        if (const T2DElement *e = L.Objects(i))
            copies[size_t(i)] = rest.Objects(rest.Add(e->MakeCopy()));
    auto indexOf = [&](const T2DElement *Copy) {
        return int(std::find(copies.begin(), copies.end(), Copy) - copies.begin());
    };
    int contours = 0;
    for (;;) {
        T2DElemList chain;
        const bool found = rest.FindContour(chain, Types == actCloset);
        if (!found) {
            if (chain.Count() > 0)
                Faults.push_back({indexOf(chain.First()), indexOf(chain.Last()),
                                  "Контур не замкнут: элементы не соединены"});
            return;
        }
        if (Types == actOpen && chain.IsClosedContour())
            Faults.push_back({-1, -1, "Контур должен быть разомкнут"});
        ++contours;
        if (MaxContourNumber > 0 && contours > MaxContourNumber) {
            Faults.push_back({-1, -1, "Слишком много контуров"});
            return;
        }
    }
}

void Report(const TFault &F, const std::vector<int> &Original, IActionNotificationWindow *NotifyWnd,
            TContourEditorAction *ContourEditor, TObject3D *CheckedObject)
{
    if (!NotifyWnd)
        return;
    const QString text = TranslateText(QString::fromUtf8(F.Text));
    if (!NotifyWnd->Visible())
        NotifyWnd->Open(TranslateText(QStringLiteral("Ошибки контура")));
    if (ContourEditor) {
        auto entry = std::make_unique<TFurnContourError>(text);
        entry->SetEditor(ContourEditor);
        for (int index : {F.Index1, F.Index2})
            if (index >= 0)
                entry->AddObject(Original[size_t(index)]);
        NotifyWnd->Add(std::move(entry))->Select();
    } else if (CheckedObject) {
        NotifyWnd->Add(std::make_unique<TActionObjectNotify>(text, CheckedObject));
    } else {
        NotifyWnd->Add(std::make_unique<TActionNotify>(text));
    }
}

} // namespace

void TFurnContourError::Select()
{
    TActionNotify::Select();
    if (!FEditor || !FEditor->EditContour())
        return;
    TEditedContour &contour = *FEditor->EditContour();
    FEditor->ClearSelection();
    for (int id : Objects())
        if (id >= 0 && id < contour.Count())
            FEditor->SetElemSelected(contour.Objects(id), true);
    FEditor->ViewAll(false, true);
}

bool TContourCheckEditorAction::CheckContour(T2DElemList &Contour, TAllowedContourTypes ContourTypes,
                                             int MinContourNumber, int MaxContourNumber,
                                             IActionNotificationWindow *NotifyWnd,
                                             TContourEditorAction *ContourEditor, TObject3D *CheckedObject)
{
    std::vector<TFault> faults;
    if (Contour.Count() < MinContourNumber)
        faults.push_back({-1, -1, "Контур не задан"});

    // Where each element kept stood before the short ones went.
    std::vector<int> original;
    original.reserve(size_t(Contour.Count()));
    for (int i = 0; i < Contour.Count(); ++i)
        original.push_back(i);
    for (int i = Contour.Count() - 1; i >= 0; --i) {
        const T2DElement *e = Contour.Objects(i);
        if (e && !(e->ObjLength() >= GeomAccuracy)) {
            Contour.Delete(i);
            original.erase(original.begin() + i);
        }
    }

    ElementFaults(Contour, faults);
    ChainFaults(Contour, ContourTypes, MaxContourNumber, faults);
    for (const TFault &f : faults)
        Report(f, original, NotifyWnd, ContourEditor, CheckedObject);
    return faults.empty();
}

bool TContourCheckEditorAction::CheckEditedContour()
{
    IActionNotificationWindow *wnd = Options() ? Options()->NotifyWnd() : nullptr;
    if (wnd)
        wnd->Clear();
    if (!EditContour())
        return false;
    // The check drops short elements from what it is given: it gets the
    // edited elements by reference, so that the contour and its selection
    // stay whole while the faults still name its own elements.
    T2DElemList view;
    view.SetOwnsObjects(false);
    view.AddList(*EditContour(), false);
    return !CheckContour(view, FAllowedContourTypes, FMinContourNumber, FMaxContourNumber, wnd, this, nullptr);
}

TContourCheckEditorAction::~TContourCheckEditorAction() = default;

void TContourCheckEditorAction::Created()
{
    TContourEditorAction::Created();
    FOneContour = true;
    SetNotClosedContour(false);
    FMinContourNumber = 1;
    FMaxContourNumber = 0;
}

void TContourCheckEditorAction::DoneAction()
{
    if (IActionNotificationWindow *wnd = Options() ? Options()->NotifyWnd() : nullptr) {
        wnd->SetVisible(false);
        // Its entries point at this editor.
        wnd->Clear();
    }
    TContourEditorAction::DoneAction();
}

bool TContourCheckEditorAction::UpdateNotifyWindow()
{
    CheckEditedContour();
    return true;
}

bool TContourCheckEditorAction::CanClose()
{
    return !CheckEditedContour();
}
