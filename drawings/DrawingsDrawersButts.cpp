#include "drawings/DrawingsDrawersButts.h"

#include "core/Localization.h"
#include "draft2d/annotation/Specznak.h"
#include "draft2d/model/DraftHooks.h"
#include "draft2d/model/Typebuf.h"
#include "draft2d/model/geom.h"
#include "draft2d/model/gprdat.h"
#include "draft2d/model/typePrim.h"
#include "draft2d/model/typeStrih.h"
#include "draft2d/model/typeStruct.h"
#include "drawings/DrawingsAlignViews.h"
#include "drawings/DrawingsClasses.h"
#include "drawings/DrawingsOutInfoFormat.h"
#include "drawings/DrawingsParams.h"
#include "furniture/FurnPanel.h"
#include "furniture/FurnParts.h"
#include "geometry/Geometry2DElemList.h"

#include <QRegularExpression>

#include <cmath>
#include <numbers>

namespace drawings {

namespace {

TCreateDrawingsParamsDrawingAdvanced *ButtsAdvParams()
{
    TCreateDrawingsParamsSet *set = CreateDrawingsParams().ActiveSet();
    return set && set->Drawing ? set->Drawing->AdvParams.get() : nullptr;
}

double ButtsStep()
{
    const TDraftState &st = DraftState();
    return 2 * st.ParRazmer80.htxtrn / st.mstb;
}

// The side of the view a straight element lies on, sNil for slanted lines,
// arcs and circles.
TSizedGroup ButtsElemSide(const T2DElement &E, const TBoundRect4P &Bounds)
{
    if (!E.IsLine())
        return sNil;
    const T2DLine &l = E.AsLine();
    const double a = l.LineAngle();
    const double eps = 0.001;
    auto near = [eps](double X, double Y) { return std::abs(X - Y) < eps; };
    if (near(a, 0) || near(a, std::numbers::pi) || near(a, 2 * std::numbers::pi)) {
        if (near(l.Pos1.y, Bounds.Top.yp))
            return sTop;
        if (near(l.Pos1.y, Bounds.Bottom.yp))
            return sBottom;
    } else if (near(a, std::numbers::pi / 2) || near(a, 3 * std::numbers::pi / 2)) {
        if (near(l.Pos1.x, Bounds.Left.xp))
            return sLeft;
        if (near(l.Pos1.x, Bounds.Right.xp))
            return sRight;
    }
    return sNil;
}

Pnt ButtsPnt(const T2DPoint &P) { return {P.x, P.y}; }

// The side's gap between the contour and the whole view.
double ButtsSideGap(TSizedGroup Side, const TButtHelperData &Data)
{
    switch (Side) {
    case sLeft: return Data.BoundsAll.BottomLeft.xp - Data.Bounds.Left.xp;
    case sRight: return Data.BoundsAll.TopRight.xp - Data.Bounds.Right.xp;
    case sTop: return Data.BoundsAll.TopRight.yp - Data.Bounds.Top.yp;
    case sBottom: return Data.BoundsAll.BottomLeft.yp - Data.Bounds.Bottom.yp;
    default: return 0;
    }
}

TAlign ButtsSideAlign(TSizedGroup Side)
{
    switch (Side) {
    case sLeft: return TAlign::alRight;
    case sRight: return TAlign::alLeft;
    case sTop: return TAlign::alBottom;
    default: return TAlign::alTop;
    }
}

struct TButtsTexts
{
    QString Clip, Number, Sign, Allowance;
};

// The shift that takes a trial sign, built into a scratch layer by Build,
// clear of everything Target holds on the side's side.
Pnt ButtsClearShift(TOblBufer &Target, TSizedGroup Side, const std::function<void(TOblBufer &)> &Build)
{
    TCustomItemDrawer fixed;
    fixed.SetDrBufer(&Target);
    TCustomItemDrawer trial;
    {
        TDraftState &st = DraftState();
        TDraftValueScope<TOblBufer *> out(st.OutBufer, st.OutBufer);
        Build(trial.OblBufer());
    }
    const Pnt shift =
        TDrawersAligner::MoveItemOffset(fixed, trial, ButtsSideAlign(Side), ButtsStep(), 0, true);
    fixed.RevertBufer();
    return shift;
}

} // namespace

TButtHelperData::TButtHelperData() : ButtList(std::make_unique<TFurnButtList>()) {}

TButtHelperData::~TButtHelperData() = default;

void TButtHelper::Draw(TButtHelperData &Data, const TDrButtList &Butts)
{
    if (Butts.Count() == 0 || !Butts.Items(0)->Elem || !Data.AOblBufer)
        return;
    const TCreateDrawingsParamsDrawingAdvanced *adv = ButtsAdvParams();
    if (!adv || adv->ButtsDrawType == bdNone)
        return;
    const std::unique_ptr<T2DElement> e = Butts.Items(0)->Elem->MakeCopy();
    int n = Butts.Count();
    if (Data.ForDrawing && n % 2 == 1)
        ++n;
    const double step = ButtsStep();
    const TSizedGroup side = ButtsElemSide(*e, Data.Bounds);
    TDraftState &st = DraftState();
    TOblBufer &target = *Data.AOblBufer;

    for (int k = 0; k < Butts.Count(); ++k) {
        const TFurnButt &butt = *Butts.Items(k)->Butt;
        T2DPoint a{}, b{};
        if (e->IsLine()) {
            const T2DLine &l = e->AsLine();
            const double len = l.ObjLength();
            const double ang = l.LineAngle();
            const double along = (k + 1) * len / (n + 1);
            a = T2DPoint{l.Pos1.x + along * std::cos(ang), l.Pos1.y + along * std::sin(ang)};
            const double d = side != sNil ? std::abs(ButtsSideGap(side, Data)) + step : 2 * step;
            const double out = ang - std::numbers::pi / 2;
            b = T2DPoint{a.x + d * std::cos(out), a.y + d * std::sin(out)};
        } else if (e->IsArc()) {
            const T2DArc &arc = e->AsArc();
            const double s = arc.ArcDir ? 1 : -1;
            const double t = arc.Pos1Angle() + s * arc.ArcAngle() * (k + 1) / (n + 1);
            const double r = arc.ArcRadius();
            a = T2DPoint{arc.Center.x + r * std::cos(t), arc.Center.y + r * std::sin(t)};
            const double rb = r + s * 2 * step;
            b = T2DPoint{arc.Center.x + rb * std::cos(t), arc.Center.y + rb * std::sin(t)};
        } else if (e->IsCircle()) {
            const T2DCircle &c = e->AsCircle();
            const double s = c.Dir ? -1 : 1;
            const double t = std::numbers::pi / 3 + 2 * std::numbers::pi * k / Butts.Count();
            const double r = c.CirRadius;
            a = T2DPoint{c.Center.x + r * std::cos(t), c.Center.y + r * std::sin(t)};
            const double rb = r + s * 2 * step;
            b = T2DPoint{c.Center.x + rb * std::cos(t), c.Center.y + rb * std::sin(t)};
        } else {
            continue;
        }
        const Pnt pa = ButtsPnt(a);
        Pnt pb = ButtsPnt(b);
        TOblBufer *const oldOut = st.OutBufer;

        if (adv->ButtsDrawType == bdFull) {
            TButtsTexts tx;
            if (butt.ClipPanel())
                tx.Clip = QStringLiteral("&2&");
            tx.Sign = butt.Sign();
            if (butt.Overhung() > 0)
                tx.Sign += QStringLiteral("$(") + FloatToStrTrim(butt.Overhung()) + QStringLiteral(")$");
            if (adv->ButtsShowNumber)
                tx.Number = QString::number(butt.Tag());
            else if (butt.CutIndex() >= 0)
                tx.Number = QString::number(butt.CutIndex());
            if (butt.Allowance() > 0)
                tx.Allowance = QStringLiteral("&3&") + FloatToStrTrim(butt.Allowance());
            if (side != sNil && target.Count() > 0) {
                const Pnt shift = ButtsClearShift(target, side, [&](TOblBufer &Trial) {
                    AddSpecznak(Trial, 25, pa);
                    BuildNoteSign(25, pb, tx.Clip, tx.Number, tx.Sign, tx.Allowance, pb.yp - pa.yp, pb.xp - pa.xp);
                });
                pb = pb + shift;
            }
            AddSpecznak(target, 25, pa);
            AddLin(st.OutBufer, st.LineTypeColors[2], 2, 1, 0, -1, LIN{pa, pb});
            BuildNoteSign(25, pb, tx.Clip, tx.Number, tx.Sign, tx.Allowance, pb.yp - pa.yp, pb.xp - pa.xp);
        } else {
            QString number;
            if (adv->ButtsShowNumber) {
                number = QString::number(butt.Tag());
            } else {
                int idx = Data.ButtList->FindButt(butt);
                if (idx < 0) {
                    Data.ButtList->Add()->Assign(butt);
                    idx = Data.ButtList->Count() - 1;
                }
                number = QString::number(idx);
            }
            const QChar code = SignCode(35);
            if (side != sNil && target.Count() > 0) {
                const Pnt shift = ButtsClearShift(target, side, [&](TOblBufer &Trial) {
                    TSpecznak *sign = AddSpecznak(Trial, 35, pa);
                    BuildMarkedLeader(code, true, pa, QString(), QString(), number, pb);
                    // The leader starts on the contour and would always
                    // collide: only the marker is placed.
                    TOblBufer &nested = sign->Structur;
                    for (int i = nested.Count() - 1; i >= 0; --i) {
                        const TElement &el = *nested.Items(i);
                        if (el.nom != ekLin)
                            continue;
                        Primitiv g;
                        el.DaiGeom(g);
                        if (PntDistance(g.L.pl1, pa) < 1e-9 || PntDistance(g.L.pl2, pa) < 1e-9)
                            nested.Delete(i);
                    }
                });
                pb = pb + shift;
            }
            AddSpecznak(target, 35, pa);
            BuildMarkedLeader(code, true, pa, QString(), QString(), number, pb);
        }
        st.OutBufer = oldOut;
    }
}

// ---------------------------------------------------------------------------

TTableButtsListDrawer::TTableButtsListDrawer() : TSpecificTable(0, 0)
{
    if (TCreateDrawingsParamsDrawingAdvanced *adv = ButtsAdvParams())
        ColumnAdapter = &adv->OutInfoFormatButts;
}

void TTableButtsListDrawer::Draw(TFurnPanel &Panel)
{
    TDraftState &st = DraftState();
    const TCreateDrawingsParamsDrawingAdvanced *adv = ButtsAdvParams();
    const bool showNumber = adv && adv->ButtsShowNumber;
    Clear();
    SetDefaultCellSize(2 * st.ParRazmer80.htxtrn / st.mstb);
    SetRowCount(1);

    // The number column is shown for the time of the drawing only.
    struct TNumberColumn
    {
        TOutInfoFormat *F;
        explicit TNumberColumn(TOutInfoFormat *AF) : F(AF)
        {
            if (F)
                F->AddNumberColumn(true);
        }
        ~TNumberColumn()
        {
            if (F)
                F->DeleteNumberColumn();
        }
    } numberColumn(ColumnAdapter);

    std::vector<TOutInfoFormatItem *> cols;
    if (ColumnAdapter)
        for (int i = 0; i < ColumnAdapter->Count(); ++i)
            if (ColumnAdapter->Item(i)->Visible)
                cols.push_back(ColumnAdapter->Item(i));
    SetColCount(int(cols.size()));
    for (size_t c = 0; c < cols.size(); ++c) {
        SetCells(int(c), 0, cols[c]->Caption());
        AlignCell(int(c), 0, 5);
    }

    Panel.Butts().SetTags();
    Panel.Butts().SortByTag();
    const bool all = CreateDrawingsParams().Mode() != dmDefault;
    std::vector<std::unique_ptr<TFurnButt>> bands;
    for (int i = 0; i < Panel.Contour().Count(); ++i) {
        std::vector<std::unique_ptr<TFurnButt>> onElem;
        GetPanelElemButts(Panel, onElem, i, all);
        for (auto &b : onElem)
            bands.push_back(std::move(b));
    }

    struct TRowBand
    {
        const TFurnButt *Butt;
        int Number;
    };
    std::vector<TRowBand> rows;
    if (showNumber) {
        std::stable_sort(bands.begin(), bands.end(), [](const auto &A, const auto &B) { return A->Tag() < B->Tag(); });
        for (const auto &b : bands)
            if (rows.empty() || rows.back().Number != b->Tag())
                rows.push_back({b.get(), b->Tag()});
    } else {
        for (const auto &b : bands) {
            bool listed = false;
            for (const TRowBand &r : rows)
                listed = listed || r.Butt->CompareButt(*b);
            if (!listed)
                rows.push_back({b.get(), int(rows.size())});
        }
    }

    for (const TRowBand &r : rows) {
        const int row = RowCount();
        SetRowCount(row + 1);
        const TFurnButt &b = *r.Butt;
        for (size_t c = 0; c < cols.size(); ++c) {
            QString text;
            switch (cols[c]->Column) {
            case ctNumber: text = QString::number(r.Number + 1); break;
            case bctMaterial: text = b.Material().section(QRegularExpression(QStringLiteral("[\r\n]")), 0, 0); break;
            case bctSign: text = b.Sign(); break;
            case bctThickness: text = FloatToStrTrim(b.Thickness()); break;
            case bctWidth: text = b.Width() < 0 ? QStringLiteral("0") : FloatToStrTrim(b.Width()); break;
            case bctOverhung: text = FloatToStrTrim(b.Overhung()); break;
            case bctButtType: text = TranslateText(b.ButtType() == fbtTape ? "Да" : "Нет"); break;
            case bctClipPanel: text = TranslateText(b.ClipPanel() ? "Да" : "Нет"); break;
            case bctCutIndex: text = b.CutIndex() < 0 ? QString() : QString::number(b.CutIndex() + 1); break;
            default: break;
            }
            SetCells(int(c), row, text);
        }
    }

    Caption.clear();
    if (showNumber)
        Caption.append(TranslateText("Порядок облицовывания кромок"));
    {
        TDraftValueScope<TOblBufer *> target(st.OutBufer, st.OutBufer);
        TBlock *block = AddBlock(OblBufer(), TranslateText("Таблица используемых кромок"), false);
        SetDrBufer(&block->Structur);
    }
    struct TRevert
    {
        TCustomItemDrawer *D;
        ~TRevert() { D->RevertBufer(); }
    } revert{this};
    TSpecificTable::Draw();
}

} // namespace drawings
