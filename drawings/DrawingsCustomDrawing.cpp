#include "drawings/DrawingsCustomDrawing.h"

#include "draft2d/model/Typebuf.h"
#include "draft2d/model/TypebufOkn.h"

#include <cmath>

namespace drawings {

void TOutInfoFormatTablesOper::Init()
{
    TOutInfoFormat::Init();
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
}

void TCustomDrawing::BuildSheet()
{
    FDrawingArea = GetDrawingArea();
    const double scale = std::round(CalcMstb() * 1000) / 1000;
    OblOkn().TekBufer()->AllClear();
    OblOkn().SetNewMstb(scale);
    DrawViews();
    AfterPlace();
    DrawFormatShtamp();
}

void TCustomDrawing::DrawShtamp(int, int) {}

TBoundRect2P TCustomDrawing::GetObjGabarits()
{
    return TBoundRect2P();
}

double TCustomDrawing::GetParamsMstb()
{
    return 1;
}

TBoundRect2P TCustomDrawing::GetDrawingArea()
{
    return FShtampDrawer->GetGabarits();
}

void TCustomDrawing::DrawFormatShtamp()
{
    FShtampDrawer->Clear();
}

void TCustomDrawing::DrawSheetShtamp()
{
    FShtampDrawer->Clear();
}

bool TCustomDrawing::IsShtampInFormat() const
{
    return false;
}

bool TCustomDrawing::IsShtampOnSheet() const
{
    return false;
}

void TCustomDrawing::DrawTableOper()
{
    FTableOperSheetDrawer->Clear();
}

TBoundRect2P TCustomDrawing::GetContentGabarits()
{
    return TBoundRect2P();
}

void TCustomDrawing::FitToArea() {}

void TCustomDrawing::PlaceInArea() {}

} // namespace drawings
