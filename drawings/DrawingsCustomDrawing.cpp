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
#include "drawings/DrawingsParams.h"
#include "drawings/DrawingsSpecificSheet.h"

#include <QFileInfo>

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
    const double scale = SheetScale(CalcMstb());
    TOblOkn &okn = OblOkn();
    if (TOblBufer *layer = okn.TekBufer())
        layer->AllClear();
    okn.SetNewMstb(scale);
    // The title block of an earlier build is drawn again at the end; left
    // in place it would count as content while fitting.
    const int shtampView = okn.FindView(TranslateText("Штамп"));
    if (shtampView > 0)
        for (int l = 1; l < okn.Items(shtampView)->Count(); ++l)
            okn.Items(shtampView)->Items(l)->AllClear();

    DrawViews();

    TCreateDrawingsParams &params = CreateDrawingsParams();
    if (params.ActiveSet()->Shtamp->NeedWriteToFormat()) {
        FitToArea();
        PlaceInArea();
    } else if (params.Mode() == dmDefault) {
        okn.MoveAllToNilPoint();
    }

    AfterPlace();

    if (okn.Count() > 1)
        DraftState().mstb = okn.Items(1)->MstbW;
    DrawFormatShtamp();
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
