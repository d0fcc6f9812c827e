// Two small drawers of a panel drawing: the view of a bent panel along its
// bend (the bend line thickened by the panel and its facings, closed at the
// ends, with its dimensions and caption) and the two grey arrows that show
// the grain direction over a rectangle.
#pragma once

#include "drawings/DrawingsClasses.h"
#include "drawings/DrawingsDrawers.h"
#include "furniture/FurnParts.h"

#include <memory>

class T2DElemList;
class TFurnPanel;

namespace drawings {

class TPanelBentViewDrawer : public TCustomItemDrawer
{
public:
    TPanelBentViewDrawer();
    ~TPanelBentViewDrawer() override;

    // The centre line of the bend (a copy is kept).
    const T2DElemList &BentContour() const noexcept { return *FBentContour; }
    void SetBentContour(const T2DElemList &AValue);

    // The base copies nothing; a bent view drawer also takes the source's
    // bent contour.
    void Assign(const TCustomItemDrawer &Src) override;
    // The view of APanel's thickness and facings along the stored bend line,
    // inside a block "Вид гнутой панели", with its dimensions and caption.
    void Draw(const TFurnPanel &APanel);
    // The bend line turned and mirrored as the panel's view is; a mirror
    // reverses it so that it keeps running the same way round.
    void Transform(TSortAxis Axis, double AngR);

private:
    std::unique_ptr<T2DElemList> FBentContour;
};

class TTexturDirectionDrawer : public TCustomItemDrawer
{
public:
    TBoundRect4P Rect;
    FurnEnums::TFurnTextureOrientation TextureOrientation = FurnEnums::ftoNone;

    // Two grey arrows along the grain, a tenth of the rectangle's other side
    // off its centre line and a third of its length in from either end, in a
    // block "Направление текстуры"; nothing for other orientations.
    void DrawAsArrows();
};

} // namespace drawings
