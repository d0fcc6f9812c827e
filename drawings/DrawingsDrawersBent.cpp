/*
 * Offsets a stored bend line once for the panel and once per facing, and gathers the lines in one
 * outline that goes into a named block with dimensions and a caption. The bend line has to be set,
 * and turned if the view is turned, before the view is drawn. The grain arrows are built
 * separately, from a rectangle and an orientation alone. Both drawing methods add a block to the
 * current layer without clearing it, so a second call adds a second block.
 */
#include "drawings/DrawingsDrawersBent.h"

#include "core/Localization.h"
#include "draft2d/model/DraftHooks.h"
#include "draft2d/model/ElemListConv.h"
#include "draft2d/model/Typebuf.h"
#include "draft2d/model/gprdat.h"
#include "draft2d/model/typePrim.h"
#include "draft2d/model/typeStruct.h"
#include "drawings/DrawingsDrawersPlastics.h"
#include "drawings/DrawingsDrawersSizes.h"
#include "furniture/FurnPanel.h"
#include "geometry/Geometry2DElemList.h"

namespace drawings {

namespace {

// The bend line offset by Offs (0: a plain copy).
std::unique_ptr<T2DElemList> BentOffsetLine(const T2DElemList &Bent, double Offs)
{
    auto l = std::make_unique<T2DElemList>();
    l->AddList(Bent, true);
    // The offset reshapes the list in place, hence the copy: the caller's bend line stays usable
    // for the next offset.
    if (Offs != 0)
        TDrawingCalc::EkvidistContour(*l, Offs);
    return l;
}

// Start of the first element and end of the last one. P1 and P2 are written only when both points
// were found; an empty list gives false.
bool BentLineEnds(const T2DElemList &L, T2DPoint &P1, T2DPoint &P2)
{
    if (L.Count() == 0)
        return false;
    T2DPoint a, b;
    if (!L.First()->PointOn(0, a) || !L.Last()->PointOn(1, b))
        return false;
    P1 = a;
    P2 = b;
    return true;
}

} // namespace

TPanelBentViewDrawer::TPanelBentViewDrawer() : FBentContour(std::make_unique<T2DElemList>()) {}

TPanelBentViewDrawer::~TPanelBentViewDrawer() = default;

void TPanelBentViewDrawer::SetBentContour(const T2DElemList &AValue)
{
    FBentContour->Clear();
    FBentContour->AddList(AValue, true);
}

void TPanelBentViewDrawer::Assign(const TCustomItemDrawer &Src)
{
    TCustomItemDrawer::Assign(Src);
    if (auto *s = dynamic_cast<const TPanelBentViewDrawer *>(&Src))
        SetBentContour(*s->FBentContour);
}

void TPanelBentViewDrawer::Transform(TSortAxis Axis, double AngR)
{
    FBentContour->Transform(TDrawingCalc::GetMirror2DMatrixNorm(Axis, AngR));
    // Mirroring swaps the two sides of a directed line; with the reversal, the signed offsets in
    // Draw fall on the mirrored image of the same side.
    if (Axis != sNone)
        FBentContour->InvertDirection();
}

void TPanelBentViewDrawer::Draw(const TFurnPanel &APanel)
{
    TDraftState &st = DraftState();
    TBlock *block;
    {
        TDraftValueScope<TOblBufer *> target(st.OutBufer, st.OutBufer);
        block = AddBlock(OblBufer(), TranslateText("Вид гнутой панели"), false);
    }
    // From here OblBufer() and Gabarits() refer to the block's contents; the guard below ends that
    // on every exit, exceptions included.
    SetDrBufer(&block->Structur);
    struct TRevert
    {
        TCustomItemDrawer *D;
        ~TRevert() { D->RevertBufer(); }
    } revert{this};

    const double s = APanel.BentDirection() == fpfBack ? -1 : 1;
    const double t = APanel.Thickness();
    const double inter = APanel.InterlayerThickness();

    T2DElemList outline;
    outline.AddList(*FBentContour, true);
    // The side lines are kept apart from the outline, which owns its copies.
    std::unique_ptr<T2DElemList> inner = BentOffsetLine(*FBentContour, 0);
    // Offsets accumulate from the bend line, not from the previous layer. With s = 1, thickness 16
    // and interlayer 0.2, a front facing of 0.8 moves outer from 16 to 17, and one on another side
    // moves inner from 0 to -1.
    double outerOffs = s * t;
    std::unique_ptr<T2DElemList> outer = BentOffsetLine(*FBentContour, outerOffs);
    outline.AddList(*outer, true);
    double innerOffs = 0;
    const TFurnPlasticList &plastics = APanel.Plastics();
    for (int i = 0; i < plastics.Count(); ++i) {
        const TFurnPlastic *p = plastics[i];
        if (p->Side() == fpfFront) {
            outerOffs += s * (p->Thickness() + inter);
            outer = BentOffsetLine(*FBentContour, outerOffs);
            outline.AddList(*outer, true);
        } else {
            innerOffs -= s * (p->Thickness() + inter);
            inner = BentOffsetLine(*FBentContour, innerOffs);
            outline.AddList(*inner, true);
        }
    }

    T2DPoint p1, p2, q1, q2;
    if (BentLineEnds(*inner, p1, p2) && BentLineEnds(*outer, q1, q2)) {
        // The offset line may run the other way; pairing the nearer ends keeps the closing lines
        // from crossing.
        if (Distance2D(p1, q2) < Distance2D(p1, q1))
            std::swap(q1, q2);
        outline.AddLine(p1, q1);
        outline.AddLine(p2, q2);
    }

    ElemListToObl(&OblBufer(), outline, 1, TDrawingObjHelper::ObjColor(APanel));
    TSizeDrawer::DrawSizesContour(*FBentContour, OblBufer());

    // Measured after the dimensions are drawn, so the caption clears them too. The gap is 3 sheet
    // units: 30 drawing units at a scale of 0.1.
    const TBoundRect2P g = Gabarits();
    const Pnt at{(g.BottomLeft.xp + g.TopRight.xp) / 2, g.TopRight.yp + 3 / st.mstb};
    TTextDrawer::DrawText(OblBufer(), TranslateText("Вид гнутой панели"), at, st.ParRazmer80.htxtrn,
                          TAlignment::taCenter, TAlign::alBottom);
}

void TTexturDirectionDrawer::DrawAsArrows()
{
    const double w = Rect.Right.xp - Rect.Left.xp;
    const double h = Rect.Top.yp - Rect.Bottom.yp;
    const Pnt c = Rect.Center();
    LIN l1, l2;
    if (TextureOrientation == ftoHorizontal) {
        // A 600 by 300 rectangle at the origin gives g = 30 and lines from x = 200 to 400 at y =
        // 180 and 120.
        const double g = h / 10;
        const double x1 = Rect.Left.xp + w / 3, x2 = Rect.Right.xp - w / 3;
        l1 = LIN{Pnt{x1, c.yp + g}, Pnt{x2, c.yp + g}};
        l2 = LIN{Pnt{x1, c.yp - g}, Pnt{x2, c.yp - g}};
    } else if (TextureOrientation == ftoVertical) {
        const double g = w / 10;
        const double y1 = Rect.Bottom.yp + h / 3, y2 = Rect.Top.yp - h / 3;
        l1 = LIN{Pnt{c.xp + g, y1}, Pnt{c.xp + g, y2}};
        l2 = LIN{Pnt{c.xp - g, y1}, Pnt{c.xp - g, y2}};
    } else {
        // Leaving before AddBlock means no empty block is left in the layer.
        return;
    }
    TDraftState &st = DraftState();
    TDraftValueScope<TOblBufer *> target(st.OutBufer, st.OutBufer);
    TBlock *block = AddBlock(OblBufer(), TranslateText("Направление текстуры"), false);
    const TPColor grey{0x808080, false};
    AddLin(&block->Structur, grey, 2, 1, 1, -1, l1);
    AddLin(&block->Structur, grey, 2, 1, 1, -1, l2);
}

} // namespace drawings
