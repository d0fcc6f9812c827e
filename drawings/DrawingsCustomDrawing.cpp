#include "drawings/DrawingsCustomDrawing.h"

#include "core/Localization.h"
#include "core/VorParams.h"
#include "core/VorParamsPaths.h"
#include "draft2d/model/DraftHooks.h"
#include "draft2d/model/Typebuf.h"
#include "draft2d/model/TypebufOkn.h"
#include "draft2d/model/typeRazmer.h"
#include "draft2d/model/typeStruct.h"
#include "draft2d/model/typeText.h"
#include "drawings/DrawingsAssembly.h"
#include "drawings/DrawingsParams.h"
#include "drawings/DrawingsSpecificSheet.h"

#include <QFileInfo>

#include <algorithm>
#include <cmath>

namespace drawings {

void TOutInfoFormatTablesOper::Init()
{
    TOutInfoFormat::Init();
    Add(ctNumber, "№", true, cfInt);
    Add(ctDescription, "Наименование операции", true, cfString)->SetWidth(GetAutoWidth(77.5));
    Add(ctDescription, "Ед. изм.", true, cfString)->SetWidth(GetAutoWidth(13));
    Add(ctDescription, "Объем", true, cfString)->SetWidth(GetAutoWidth(17));
    Add(ctDescription, "Трудоемкость", true, cfString)->SetWidth(GetAutoWidth(24));
    Add(ctDescription, "Фамилия", true, cfString)->SetWidth(GetAutoWidth(21));
    Add(ctDescription, "Подпись", true, cfString)->SetWidth(GetAutoWidth(17));
}

TCustomDrawing::TCustomDrawing(TDrawingObj *ADrawingObj)
    : TCustomDrawing2DForm(ADrawingObj), FShtampDrawer(std::make_unique<TShtampDrawer>()),
      FTableOperSheetDrawer(std::make_unique<TSpecificSheetDrawer>())
{
}

TCustomDrawing::~TCustomDrawing() = default;

void TCustomDrawing::SetTableOperSheetInterface(ISpecificSheetPtr Value)
{
    FTableOperSheetInterface = std::move(Value);
    if (auto *sheet = dynamic_cast<TSpecificSheet *>(FTableOperSheetInterface.get()))
        sheet->DrawingObj = DrawingObj;
}

double TCustomDrawing::SheetScale(double AMstb)
{
    // Every paper size is divided by the scale: a scale of 0, a negative one
    // or no number at all would leave a sheet of no size or of inverted
    // sizes, so such a sheet is built at 1:1.
    if (!(AMstb > 0) || !std::isfinite(AMstb))
        return 1;
    const double rounded = std::round(AMstb * 1000) / 1000;
    return rounded > 0 ? rounded : 0.001;
}

void TCustomDrawing::BuildSheet()
{
    // The area in paper millimetres, as a fresh document at scale 1 gives
    // it: the scale in force now may be a window's left by the host (a sheet
    // window activated after the previous sheet), and an area divided by it
    // would fit and centre the content somewhere off the frame.
    {
        TDraftValueScope<double> paper(DraftState().mstb, 1.0);
        FDrawingArea = GetDrawingArea();
    }
    FFormatShortage = TFormatShortage();
    const double scale = SheetScale(CalcMstb());
    TOblOkn &okn = OblOkn();

    TCreateDrawingsParams &params = CreateDrawingsParams();
    if (params.ActiveSet()->Shtamp->NeedWriteToFormat()) {
        DrawViewsFitted(scale);
        // Only a sheet that does not fit at the smallest standard scale is
        // made smaller still.
        FitToArea();
        PlaceInArea();
    } else {
        DrawViewsAt(scale);
        if (params.Mode() == dmDefault)
            okn.MoveAllToNilPoint();
    }

    AfterPlace();

    if (okn.Count() > 1)
        DraftState().mstb = okn.Items(1)->MstbW;
    DrawFormatShtamp();
}

void TCustomDrawing::DrawViewsAt(double AMstb)
{
    TOblOkn &okn = OblOkn();
    if (TOblBufer *layer = okn.TekBufer())
        layer->AllClear();
    okn.SetNewMstb(AMstb);
    // The title block of an earlier build is drawn again at the end; left
    // in place it would count as content while fitting.
    const int shtampView = okn.FindView(TranslateText("Штамп"));
    if (shtampView > 0)
        for (int l = 1; l < okn.Items(shtampView)->Count(); ++l)
            okn.Items(shtampView)->Items(l)->AllClear();
    DrawViews();
}

bool TCustomDrawing::BuildCancelled()
{
    const auto *views = dynamic_cast<const TAssemblyViews *>(this);
    return views && views->Cancel();
}

const std::vector<double> &TCustomDrawing::StandardScales()
{
    static const std::vector<double> scales = [] {
        std::vector<double> r;
        for (double d : {1.0, 2.0, 2.5, 4.0, 5.0, 10.0, 15.0, 20.0, 25.0, 40.0, 50.0, 75.0, 100.0, 200.0, 400.0, 500.0,
                         800.0, 1000.0})
            r.push_back(1 / d);
        return r;
    }();
    return scales;
}

double TCustomDrawing::StandardScaleAtMost(double AMstb)
{
    for (double s : StandardScales())
        if (s <= AMstb * (1 + 1e-9))
            return s;
    return StandardScales().back();
}

namespace {

// The paper size of a sheet's content at one scale.
struct TFitTrial
{
    double Scale, W, H;
};

// The scale at which content of the trials' sizes reaches the area: a
// straight line through the two trials nearest to Near (paper sizes grow
// with the scale; texts, leaders and gaps keep theirs), in proportion when
// only one is known.
double FitEstimate(const std::vector<TFitTrial> &Trials, double Near, double AW, double AH)
{
    std::vector<TFitTrial> t = Trials;
    std::stable_sort(t.begin(), t.end(), [Near](const TFitTrial &A, const TFitTrial &B) {
        return std::fabs(std::log(A.Scale / Near)) < std::fabs(std::log(B.Scale / Near));
    });
    const TFitTrial &a = t[0];
    const auto proportional = [&](const TFitTrial &P) {
        return P.Scale * std::min(P.W > 0 ? AW / P.W : INFINITY, P.H > 0 ? AH / P.H : INFINITY);
    };
    if (t.size() < 2)
        return proportional(a);
    const TFitTrial &b = t[1];
    const auto axis = [&](double Pa, double Pb, double A) -> double {
        const double m = (Pa - Pb) / (a.Scale - b.Scale);
        if (!(m > 0))
            return INFINITY;
        const double c = Pa - m * a.Scale;
        return (A - c) / m;
    };
    const double s = std::min(axis(a.W, b.W, AW), axis(a.H, b.H, AH));
    return std::isfinite(s) ? s : proportional(a);
}

} // namespace

void TCustomDrawing::DrawViewsFitted(double AMstb)
{
    const std::vector<double> &series = StandardScales();
    const int n = int(series.size());
    const double aw = FDrawingArea.Width(), ah = FDrawingArea.Height();
    if (!(aw > 0) || !(ah > 0)) {
        DrawViewsAt(AMstb);
        return;
    }
    const auto indexOf = [&](double S) {
        const double s = StandardScaleAtMost(S);
        for (int i = 0; i < n; ++i)
            if (series[size_t(i)] == s)
                return i;
        return n - 1;
    };
    std::vector<TFitTrial> trials;
    int built = -1;
    // Index of the largest scale known to fit (n: none yet) and of the
    // smallest known not to (-1: none yet); the answer lies between.
    int fits = n, fails = -1;
    const auto trial = [&](int I) {
        DrawViewsAt(series[size_t(I)]);
        built = I;
        const TBoundRect2P g = GetContentGabarits();
        trials.push_back({series[size_t(I)], g.Width(), g.Height()});
        const double eps = 1e-6;
        if (g.Width() <= aw + eps && g.Height() <= ah + eps)
            fits = std::min(fits, I);
        else
            fails = std::max(fails, I);
    };
    trial(indexOf(AMstb));
    while (!BuildCancelled() && fits - fails > 1) {
        const double guess = FitEstimate(trials, trials.back().Scale, aw, ah);
        int next = indexOf(guess > 0 ? guess : series.back());
        next = std::clamp(next, fails + 1, fits - 1);
        if (next == built)
            next = built == fails ? fails + 1 : fits - 1;
        if (next <= fails || next >= fits)
            break;
        trial(next);
    }
    if (BuildCancelled())
        return;
    const int chosen = fits < n ? fits : n - 1;
    const double readable = ReadableScale * (1 - 1e-9);
    if (series[size_t(chosen)] < readable) {
        // The format holds the sheet only below the readable scale: find the
        // format that holds it at that scale.
        FFormatShortage.Short = true;
        FFormatShortage.Scale = series[size_t(chosen)];
        const int r = indexOf(ReadableScale);
        TFitTrial at{0, 0, 0};
        for (const TFitTrial &t : trials)
            if (t.Scale == series[size_t(r)])
                at = t;
        if (!(at.Scale > 0)) {
            trial(r);
            at = trials.back();
        }
        const TCrDrawingShtamp &sh = *CreateDrawingsParams().ActiveSet()->Shtamp;
        const int listIndex = FShtampDrawer->ListIndex;
        const auto holds = [&](int F, int K, bool Horiz) {
            const TBoundRect2P a = TShtampDrawer::FormatArea(F, K, Horiz, listIndex);
            return at.W <= a.Width() && at.H <= a.Height();
        };
        // A4 up to A0, then A0 of growing multiplicity; the chosen
        // orientation first.
        for (int step = 0; step <= 4 + 8 && FFormatShortage.Format.isEmpty(); ++step) {
            const int f = step <= 4 ? 4 - step : 0, k = step <= 4 ? 1 : step - 3;
            for (bool horiz : {sh.MashOrientHoriz, !sh.MashOrientHoriz})
                if (holds(f, k, horiz)) {
                    FFormatShortage.Format =
                        TShtampDrawer::FormatName(f, k) + (horiz ? TranslateText(" альбомный") : TranslateText(" книжный"));
                    break;
                }
        }
    }
    int drawn = chosen;
    if (fits == n) {
        // Nothing fits: the sheet is shrunk into the area afterwards, from
        // the scale tried that leaves it largest (numbers and texts that
        // keep their size weigh more at a small scale).
        double best = 0;
        for (const TFitTrial &t : trials) {
            const double k = t.Scale * std::min(t.W > 0 ? aw / t.W : INFINITY, t.H > 0 ? ah / t.H : INFINITY);
            if (k > best) {
                best = k;
                drawn = indexOf(t.Scale);
            }
        }
    }
    if (built != drawn)
        DrawViewsAt(series[size_t(drawn)]);
}

void TCustomDrawing::DrawShtamp(int ListIndex, int ListCount)
{
    const TCrDrawingShtamp &settings = *CreateDrawingsParams().ActiveSet()->Shtamp;
    if (!HasShtamp() || settings.ShtampType == shtNone)
        return;

    TShtampDrawer &drawer = *FShtampDrawer;
    drawer.Clear();
    drawer.ListIndex = ListIndex;
    drawer.ListCount = ListCount;
    drawer.DrawingObj = DrawingObj;
    drawer.FurnInfo = DrawingObj ? DrawingObj->FurnInfo : nullptr;
    drawer.CountInZakaz = CreateDrawingsParams().CountInZakaz;
    drawer.ObjGabs = GetObjGabarits();
    drawer.WriteToGabarits = false;
    drawer.IsAssembly = IsAssemblySheet();
    drawer.Designation = ShtampDesignation();
    drawer.KindText = ShtampKindText();

    TShtampType kind = settings.ShtampType;
    const QString userFile = TShtampDrawer::FragmentPath(settings.UserFileName);
    if (kind == shtUser) {
        if (settings.UserFileName.isEmpty() || !QFileInfo(userFile).isFile())
            kind = shtMebShtamp;
    }

    auto drawMebel = [&] {
        drawer.WriteToGabarits = false;
        drawer.ShtampFile = QLatin1String(TShtampDrawer::MebStampFileName);
        if (drawer.IsAssembly)
            drawer.DrawShtampMebelAssembly();
        else
            drawer.DrawShtampMebel();
    };

    switch (kind) {
    case shtMebShtamp:
        drawMebel();
        break;
    case shtA4:
        drawer.WriteToGabarits = true;
        drawer.DrawShtampA4(OblOkn());
        break;
    case shtUser: {
        drawer.WriteToGabarits = settings.WriteToGabarits;
        drawer.ShtampFile = userFile;
        if (!drawer.DrawShtampUser()) {
            drawer.Clear();
            drawMebel();
            break;
        }
        if (drawer.WriteToGabarits)
            PutShtampIntoView();
        break;
    }
    case shtNone:
        break;
    }
}

void TCustomDrawing::PutShtampIntoView()
{
    TOblOkn &okn = OblOkn();
    const int current = okn.Vtekwid;
    // A sheet built again (a page after a page) reuses the view of its
    // title block instead of stacking another one.
    const QString name = TranslateText("Штамп");
    int index = okn.FindView(name);
    if (index < 0) {
        TOblWid *view = okn.AddWid(1);
        view->ImjW = name;
        index = okn.Count() - 1;
    }
    okn.Items(index)->MstbW = 1;
    okn.SetTekwid(index);
    if (TOblBufer *layer = okn.TekBufer())
        layer->AllClear();
    TDraftState &state = DraftState();
    TDraftValueScope<double> scale(state.mstb, 1.0);
    const TBoundRect2P gabs = FShtampDrawer->Gabarits();
    FShtampDrawer->OblBufer().MoveElements(Pnt{} - gabs.BottomLeft, false);
    if (TOblBufer *layer = okn.TekBufer())
        FShtampDrawer->DrawTo(*layer);
    okn.SetTekwid(current);
}

TBoundRect2P TCustomDrawing::GetObjGabarits()
{
    return TBoundRect2P();
}

double TCustomDrawing::GetParamsMstb()
{
    const TCreateDrawingsParamsDrawing &drawing = *CreateDrawingsParams().ActiveSet()->Drawing;
    return drawing.AutoMstbDraw ? 1.0 : drawing.MstbDrawing;
}

TBoundRect2P TCustomDrawing::GetDrawingArea()
{
    return FShtampDrawer->GetGabarits();
}

void TCustomDrawing::DrawFormatShtamp()
{
    FShtampDrawer->Clear();
    if (IsShtampInFormat())
        DrawShtamp(1, 1);
}

void TCustomDrawing::DrawSheetShtamp()
{
    FShtampDrawer->Clear();
    if (IsShtampOnSheet())
        DrawShtamp(1, 1);
}

bool TCustomDrawing::IsShtampInFormat() const
{
    return CreateDrawingsParams().ActiveSet()->Shtamp->NeedWriteToFormat();
}

bool TCustomDrawing::IsShtampOnSheet() const
{
    const TCrDrawingShtamp &s = *CreateDrawingsParams().ActiveSet()->Shtamp;
    return s.ShtampType == shtMebShtamp || (s.ShtampType == shtUser && !s.WriteToGabarits);
}

void TCustomDrawing::DrawTableOper()
{
    FTableOperSheetDrawer->Clear();
    auto *sheet = dynamic_cast<TSpecificSheet *>(FTableOperSheetInterface.get());
    if (!sheet)
        return;

    // The column set lives for this drawing only; the sheet must not keep it.
    TOutInfoFormatTablesOper columns;
    struct TAdapterRelease
    {
        TSpecificSheet &Sheet;
        ~TAdapterRelease() { Sheet.SetColumnAdapter(nullptr); }
    } release{*sheet};
    sheet->SetColumnAdapter(&columns);
    columns.Init();
    sheet->SetTablesInBlocks(CreateDrawingsParams().ActiveSet()->Specif->TablesInBlocks);
    sheet->Scalling = DraftState().mstb;
    sheet->DrawAction();
    if (TOblBufer *layer = sheet->OblOkn().TekBufer())
        FTableOperSheetDrawer->OblBufer().CopyObl(*layer);
}

TBoundRect2P TCustomDrawing::GetContentGabarits()
{
    TBoundRect2P result;
    TOblOkn &okn = OblOkn();
    TDraftState &state = DraftState();
    TDraftValueScope<double> scale(state.mstb, state.mstb);
    bool first = true;
    for (int v = 1; v < okn.Count(); ++v) {
        const TOblWid &view = *okn.Items(v);
        for (int l = 1; l < view.Count(); ++l) {
            const TOblBufer &layer = *view.Items(l);
            if (layer.Count() == 0)
                continue;
            state.mstb = view.MstbW;
            Pnt a, b;
            layer.Gabarit(a, b);
            if (first) {
                result = TBoundRect2P(a, b);
                first = false;
            } else {
                result.BottomLeft = {std::min(result.BottomLeft.xp, a.xp), std::min(result.BottomLeft.yp, a.yp)};
                result.TopRight = {std::max(result.TopRight.xp, b.xp), std::max(result.TopRight.yp, b.yp)};
            }
        }
    }
    return result;
}

namespace {

// Texts and dimension arrows keep their paper size through a change of the
// view scale unless they are scaled with it.
void ScaleElementTexts(TElement &Element, double K)
{
    if (auto *razmer = dynamic_cast<TRazmer *>(&Element))
        razmer->strmm *= K;
    if (auto *text = dynamic_cast<TText *>(&Element))
        text->Tte.hsim *= K;
    if (dynamic_cast<TStructurs *>(&Element))
        if (TOblBufer *nested = Element.NestedBufer())
            for (int i = 0; i < nested->Count(); ++i)
                ScaleElementTexts(*nested->Items(i), K);
}

} // namespace

void TCustomDrawing::FitToArea()
{
    const TBoundRect2P g = GetContentGabarits();
    const TBoundRect2P &a = FDrawingArea;
    const double gw = g.Width(), gh = g.Height(), aw = a.Width(), ah = a.Height();
    if (!(gw > aw || gh > ah))
        return;
    // An area of no size (no format drawn) would scale the content to nothing.
    if (!(aw > 0) || !(ah > 0))
        return;
    const double k = std::min(gw > 0 ? aw / gw : INFINITY, gh > 0 ? ah / gh : INFINITY);
    if (!(k > 0) || !std::isfinite(k))
        return;
    TOblOkn &okn = OblOkn();
    for (int v = 1; v < okn.Count(); ++v) {
        TOblWid &view = *okn.Items(v);
        view.MstbW *= k;
        for (int l = 1; l < view.Count(); ++l) {
            TOblBufer &layer = *view.Items(l);
            for (int i = 0; i < layer.Count(); ++i)
                ScaleElementTexts(*layer.Items(i), k);
        }
    }
}

void TCustomDrawing::PlaceInArea()
{
    const TBoundRect2P g = GetContentGabarits();
    const Pnt ca = FDrawingArea.Center();
    const Pnt cg = g.Center();
    const Pnt shift{ca.xp - cg.xp, ca.yp - cg.yp};
    TOblOkn &okn = OblOkn();
    for (int v = 1; v < okn.Count(); ++v) {
        TOblWid &view = *okn.Items(v);
        const Pnt d{shift.xp / view.MstbW, shift.yp / view.MstbW};
        for (int l = 1; l < view.Count(); ++l)
            view.Items(l)->MoveElements(d, false);
    }
}

} // namespace drawings
