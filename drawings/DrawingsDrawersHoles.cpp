#include "drawings/DrawingsDrawersHoles.h"

#include "furniture/FastenersDrilling.h"

namespace drawings {

void TOutInfoFormatHolesCoord::Init() { Clear(); }

TTableFGRDrawer::TTableFGRDrawer() : TStringTableMerged(6, 1) {}
TTableFGRDrawer::~TTableFGRDrawer() = default;
void TTableFGRDrawer::Clear() { TStringTableMerged::Clear(); FDrawerList.clear(); }
TCustomItemDrawer *TTableFGRDrawer::Add(const QString &, TVtHoleSymbol *, TTableFGRHoleType) { return nullptr; }
void TTableFGRDrawer::FitColWidths() { TStringTableMerged::FitColWidths(); }
void TTableFGRDrawer::Draw() {}

TTableHolesCoordDrawer::TTableHolesCoordDrawer()
    : TStringTableMerged(6, 0), FFormat(std::make_unique<TOutInfoFormatHolesCoord>()),
      FAllHoles(std::make_unique<TDrillHoleList>())
{
    ColumnAdapter = FFormat.get();
}
TTableHolesCoordDrawer::~TTableHolesCoordDrawer() = default;
void TTableHolesCoordDrawer::Clear() { TStringTableMerged::Clear(); }
void TTableHolesCoordDrawer::SetAllHoles(const std::vector<TDrilledHole *> &) {}
void TTableHolesCoordDrawer::PreDraw() {}
void TTableHolesCoordDrawer::Draw() {}
const TDrilledHole *TTableHolesCoordDrawer::GetHoleAddr(const TDrilledHole &) const { return nullptr; }
int TTableHolesCoordDrawer::GetIndexByAddr(const TDrilledHole &) const { return -1; }
int TTableHolesCoordDrawer::IndexOfAddr(const TDrilledHole *) const { return -1; }

TTableHolesCoordTwoDrawer::TTableHolesCoordTwoDrawer()
    : FItem1(std::make_unique<TTableHolesCoordDrawer>()), FItem2(std::make_unique<TTableHolesCoordDrawer>())
{
}
TTableHolesCoordTwoDrawer::~TTableHolesCoordTwoDrawer() = default;
void TTableHolesCoordTwoDrawer::Clear() { TCustomItemDrawer::Clear(); }
void TTableHolesCoordTwoDrawer::Draw(const TTableHolesCoordDrawerData &, const TTableHolesCoordDrawerData &) {}

void TContourDrawerAddData::Assign(const TContourDrawerAddData &Src)
{
    TableFGR = Src.TableFGR;
    DrawingObj = Src.DrawingObj;
    HoleAddrInTableCoord = Src.HoleAddrInTableCoord;
    ContourCenter = Src.ContourCenter;
}

void THoleDrawer::Draw() {}

} // namespace drawings
