#include "drawings/DrawingsShtamp.h"

namespace drawings {

TShtampDrawer::TShtampDrawer() = default;
TShtampDrawer::~TShtampDrawer() = default;

bool TShtampDrawer::DrawShtampA4(TOblOkn &)
{
    return true;
}

bool TShtampDrawer::DrawShtampMebel()
{
    return false;
}

bool TShtampDrawer::DrawShtampMebelAssembly()
{
    return false;
}

bool TShtampDrawer::DrawShtampUser()
{
    return false;
}

TBoundRect2P TShtampDrawer::GetGabarits() const
{
    return TBoundRect2P();
}

} // namespace drawings
