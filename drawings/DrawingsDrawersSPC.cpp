// Hole notes and position leaders.
#include "drawings/DrawingsDrawersSPC.h"

#include "drawings/DrawingsClasses.h"

#include "draft2d/annotation/Specznak.h"
#include "draft2d/commands/RazmPlace.h"
#include "draft2d/model/DraftHooks.h"
#include "draft2d/model/Typebuf.h"
#include "draft2d/model/typePrim.h"
#include "draft2d/model/typeStrih.h"
#include "draft2d/model/typeText.h"
#include "furniture/FastenersDrilling.h"
#include "furniture/FurnPanel.h"
#include "furniture/FurnParts.h"
#include "kernel3d/Object3D.h"

#include <QRegularExpression>

namespace drawings {

namespace {

// Divides by the sheet scale mstb, so a paper length keeps its size at any scale: 2 mm at a scale
// of 0.1 become 20 drawing units.
double SpcMm(double PaperMm)
{
    return PaperMm / DraftState().mstb;
}

double SpcStep()
{
    return 2 * DraftState().ParRazmer80.htxtrn / DraftState().mstb;
}

// The common body of both DrawAssembly variants, which differ only in how they obtain Lines.
TElement *SpcLeaderList(TOblBufer &Layer, const Pnt &Center, const Pnt &SpcPos, const QStringList &Lines)
{
    TDraftState &s = DraftState();
    // The scope starts with the current value, so nothing changes here; it only puts OutBufer back
    // on return, whatever is assigned in between.
    TDraftValueScope<TOblBufer *> out(s.OutBufer, s.OutBufer);
    // Leader lists are written at twice the dimension-text height, 7 for a style of 3.5. The style
    // is shared, so the scope has to put it back for later dimensions.
    TDraftValueScope<double> height(s.ParRazmer80.htxtrn, s.ParRazmer80.htxtrn * 2);
    TElement *sign = AddSpecznak(Layer, 19, Center);
    BuildLeaderTextList(true, Center, SpcPos, Lines);
    return sign;
}

} // namespace

TElement *TSPCDrawer::Draw(TOblBufer &Layer, const std::vector<TDrilledHole *> &HoleList, const Pnt &Center,
                           TSizedGroup Group)
{
    // Tested before the sign is added, so an empty group leaves no empty sign in the layer and
    // front() below is valid.
    if (HoleList.empty())
        return nullptr;
    TDraftState &s = DraftState();
    TDraftValueScope<TOblBufer *> out(s.OutBufer, s.OutBufer);
    TElement *sign = AddSpecznak(Layer, 47, Center);
    // Read only after AddSpecznak, so that the lines and the text go to the buffer that is current
    // once the sign exists.
    TOblBufer *target = s.OutBufer;
    const TDrilledHole &first = *HoleList.front();
    // The wording comes from the first hole and the number of holes alone, so the list has to hold
    // holes that one note can describe.
    const QString text = TDrawingCalc::GetHolesText(first, int(HoleList.size()), true, true);
    const double side = Group == sRight ? 1 : -1;
    const TPColor color = s.LineTypeColors[2];
    for (const TDrilledHole *h : HoleList)
        AddLin(target, color, 2, 0, 1, -1, LIN{Center, Pnt{h->Position.x, h->Position.y}});
    const double w = MeasureRazmText(text);
    // The shelf is the text width plus 2 mm. At scale 1 with a text 30 wide and Center at x = 100
    // it ends at 132 on the right or 68 on the left.
    const Pnt shelfEnd{Center.xp + side * (SpcMm(2) + w), Center.yp};
    AddLin(target, color, 2, 0, 0, -1, LIN{Center, shelfEnd});
    // Text is written rightwards, so it starts from the shelf's left end: Center for a right
    // shelf, the far end for a left one. In the example above it begins at 102 or at 70.
    const Pnt from = side > 0 ? Center : shelfEnd;
    const Tparraz80 &st = s.ParRazmer80;
    if (target)
        AddText(*target, color, st.FontName, st.Italic, 0, st.htxtrn, 1, 0, 0,
                Pnt{from.xp + SpcMm(2), from.yp + SpcMm(2)}, text);
    return sign;
}

TElement *TSPCDrawer::DrawAssembly(TOblBufer &Layer, const Pnt &Center, const Pnt &SpcPos, const QString &Txt)
{
    // The two-character break stands first in the pattern; otherwise it would match as two breaks
    // and put an empty line between.
    return SpcLeaderList(Layer, Center, SpcPos, Txt.split(QRegularExpression(QStringLiteral("\r\n|\r|\n"))));
}

TElement *TSPCDrawer::DrawAssembly(TOblBufer &Layer, const Pnt &Center, const Pnt &SpcPos, const TObject3D &Obj)
{
    QStringList lines{Obj.ArtPos()};
    if (const auto *panel = dynamic_cast<const TFurnPanel *>(&Obj))
        for (int i = 0; i < panel->Plastics().Count(); ++i)
            lines << Obj.ArtPos() + TDrawingCalc::GetSymbolAlfavit(i + 1, false);
    return SpcLeaderList(Layer, Center, SpcPos, lines);
}

TElement *TSPCDrawer::DrawAssemblyCircle(TOblBufer &Layer, const Pnt &Center, const QString &Txt)
{
    TDraftState &s = DraftState();
    TDraftValueScope<TOblBufer *> out(s.OutBufer, s.OutBufer);
    TElement *sign = AddSpecznak(Layer, 52, Center);
    TOblBufer *target = s.OutBufer;
    const Tparraz80 &st = s.ParRazmer80;
    // The radius is one text height in drawing units. The text is then shifted left by half its
    // width and down by half that height, which centres it.
    const double r = st.htxtrn / s.mstb;
    AddOkr(target, s.LineTypeColors[1], 1, -1, OKR{Center, r});
    const double w = MeasureRazmText(Txt);
    if (target)
        AddText(*target, s.LineTypeColors[1], st.FontName, st.Italic, 0, st.htxtrn, 1, 0, 0,
                Pnt{Center.xp - w / 2, Center.yp - r / 2}, Txt);
    return sign;
}

TElement *TSPCDrawer::DrawAssemblyShelfCircle(TOblBufer &Layer, const Pnt &Center, const Pnt &SpcPos,
                                              const QString &Txt)
{
    TDraftState &s = DraftState();
    TDraftValueScope<TOblBufer *> out(s.OutBufer, s.OutBufer);
    TElement *sign = AddSpecznak(Layer, 36, Center);
    BuildMarkedLeader(SignCode(36), true, Center, {}, {}, Txt, SpcPos);
    return sign;
}

void DrawTextedHoles(const TTextedHolesList &Groups, const TBoundRect4P &Bounds, TSizedBase Base, TSizesList &Sizes,
                     TOblBufer &Layer)
{
    const double step = SpcStep();
    const double left = Sizes.LeftList().GetAllSizeHeight(false, true);
    const double right = Sizes.RightList().GetAllSizeHeight(false, true);
    for (int i = 0; i < Groups.Count(); ++i) {
        Pnt at;
        TSizedGroup side;
        // The notes go to the side whose size rows take less room, a tie going left. The heights
        // are those stored when the rows were drawn, so the sizes have to be drawn first.
        if (right >= left) {
            at.xp = Bounds.Left.xp - left - 2 * step;
            side = sLeft;
        } else {
            at.xp = Bounds.Right.xp + right + step;
            side = sRight;
        }
        // The first note stands at the edge opposite the base and the next ones move towards it:
        // with a bottom base, a top edge at 500 and a step of 7 they lie at 500, 493 and 486.
        if (Base.Has(sBottom))
            at.yp = Bounds.Top.yp - i * step;
        else if (Base.Has(sTop))
            at.yp = Bounds.Bottom.yp + i * step;
        else
            at.yp = 0;
        TSPCDrawer::Draw(Layer, Groups.Items(i), at, side);
    }
}

void DrawTraceLine(TOblBufer &, const Pnt &, const Pnt &, uint32_t)
{
    // The leader aligner's guide lines were a debugging aid: nothing is drawn.
}

} // namespace drawings
