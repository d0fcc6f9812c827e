#include "drawings/DrawingsDrawersSPC.h"

namespace drawings {

TElement *TSPCDrawer::Draw(TOblBufer &, const std::vector<TDrilledHole *> &, const Pnt &, TSizedGroup) { return nullptr; }
TElement *TSPCDrawer::DrawAssembly(TOblBufer &, const Pnt &, const Pnt &, const QString &) { return nullptr; }
TElement *TSPCDrawer::DrawAssembly(TOblBufer &, const Pnt &, const Pnt &, const TObject3D &) { return nullptr; }
TElement *TSPCDrawer::DrawAssemblyCircle(TOblBufer &, const Pnt &, const QString &) { return nullptr; }
TElement *TSPCDrawer::DrawAssemblyShelfCircle(TOblBufer &, const Pnt &, const Pnt &, const QString &) { return nullptr; }

void DrawTextedHoles(const TTextedHolesList &, const TBoundRect4P &, TSizedBase, TSizesList &, TOblBufer &) {}
void DrawTraceLine(TOblBufer &, const Pnt &, const Pnt &, uint32_t) {}

} // namespace drawings
