// The assembly sheet of the hand-made cabinet laid out on one run and on a
// later one, while the sheets of the first run are open and repaint: the
// same layout both times, views apart, leaders clear of other views, the
// title block's texts apart. Texts are measured here (a GUI application), so
// the title block's texts have their real widths.
#include "CabinetFixture.h"
#include "PanelDrawersTestSupport.h"

#include "draft2d/model/TypebufOkn.h"
#include "draft2d/model/typeText.h"
#include "drawings/DrawingsAssembly.h"
#include "furniture/FurnArticles.h"

#include <QFileInfo>

extern const char MebStampFile[];

using namespace drawings;

namespace {

// A progress window of a host whose drafting windows repaint while it
// reports: each repaint leaves the repainted window's scale and document
// behind, as the active window's view is loaded again after it.
class THostRepaintProgress : public IDrawingProgress
{
public:
    THostRepaintProgress(TOblOkn *AWindowSheet, double AWindowScale) : FSheet(AWindowSheet), FScale(AWindowScale) {}
    void DoProgress(double, bool &, const QString &) override { Repaint(); }
    void NextProgress() override { Repaint(); }
    bool Cancel() const override { return false; }

private:
    void Repaint()
    {
        if (!FSheet)
            return;
        DraftState().mstb = FScale;
        DraftState().CurrentOblOkn = FSheet;
    }
    TOblOkn *FSheet;
    double FScale;
};

// The boxes of an element range of a layer, drawing units.
TBoundRect2P ElemsBox(TOblBufer &Layer, int From, int To)
{
    TBoundRect2P r;
    for (int i = From; i < To; ++i) {
        Pnt a, b;
        Layer.Items(i)->Gabarit(a, b);
        const TBoundRect2P e(a, b);
        if (i == From)
            r = e;
        else
            r = TBoundRect2P(std::min(r.BottomLeft.xp, e.BottomLeft.xp), std::min(r.BottomLeft.yp, e.BottomLeft.yp),
                             std::max(r.TopRight.xp, e.TopRight.xp), std::max(r.TopRight.yp, e.TopRight.yp));
    }
    return r;
}

struct TAsmLayout
{
    std::vector<TBoundRect2P> Views;   // each view with its leaders and sizes
    std::vector<TBoundRect2P> Texts;   // the title block's texts
    double Gap = 0;                    // the settings' gap between views, drawing units
};

bool Overlap(const TBoundRect2P &A, const TBoundRect2P &B, double Eps)
{
    return A.BottomLeft.xp < B.TopRight.xp - Eps && B.BottomLeft.xp < A.TopRight.xp - Eps &&
           A.BottomLeft.yp < B.TopRight.yp - Eps && B.BottomLeft.yp < A.TopRight.yp - Eps;
}

class AsmLayout : public PanelDrawersTest
{
protected:
    AsmLayout()
    {
        // The furniture title block the build ships, found beside the program.
        SetProgramFolders(QFileInfo(QString::fromUtf8(MebStampFile)).absolutePath(), FSettings.Settings);
        FArticle = TObject3D::CreateTemp<TFurnArticle>(&FDesigner);
        cabinet::MakeCabinet(FDesigner, FArticle.get());
        TCreateDrawingsParamsSet &set = *Params().ActiveSet();
        set.Shtamp->ShtampType = shtMebShtamp;
        TCrDrawingParAssembly &a = *set.Assembly;
        a.AsmViews = uint8_t((1u << avFront) | (1u << avLeft) | (1u << avTop) | (1u << avStandart));
        a.ModelViewParams.ShowGabaritSizes = true;
    }
    ~AsmLayout() override { SetProgramFolders(FSettings.Program, FSettings.Settings); }

    // The sheet built with a progress window during which Repainted (when
    // given) repaints at scale 0.5.
    TAsmLayout Layout(TOblOkn *Repainted)
    {
        TDrawingObj obj(FDesigner.Model());
        obj.DrawingObjType = dotAssembly;
        obj.FurnInfo = FArticle.get();
        TDrawingAssembly sheet(&obj);
        sheet.SetProgressFactory([Repainted](const QString &, int) {
            return std::make_unique<THostRepaintProgress>(Repainted, 0.5);
        });
        sheet.DrawAction();
        TAsmLayout r;
        const double scale = sheet.OblOkn().Items(1)->MstbW;
        TDraftValueScope<double> mstb(DraftState().mstb, scale);
        r.Gap = Params().ActiveSet()->Assembly->ViewOffset / scale;
        // The layer holds the views' copies in list order (front, left, top,
        // axonometric), then the title block.
        TOblBufer &layer = *sheet.OblOkn().TekBufer();
        int from = 0;
        for (TObjViewDrawer *d : {sheet.FrontViewDrawer.get(), sheet.LeftViewDrawer.get(), sheet.TopViewDrawer.get(),
                                  sheet.CustomViewDrawer.get()}) {
            const int to = from + d->OblBufer().Count();
            EXPECT_LE(to, layer.Count());
            r.Views.push_back(ElemsBox(layer, from, std::min(to, layer.Count())));
            from = to;
        }
        for (int i = from; i < layer.Count(); ++i) {
            TElement *e = layer.Items(i);
            if (e->nom != ekBlock || e->BlockName().toLower() != QLatin1String("mebstamp"))
                continue;
            TOblBufer &texts = *e->NestedBufer();
            for (int k = 0; k < texts.Count(); ++k)
                if (auto *t = dynamic_cast<TText *>(texts.Items(k)); t && !t->Tte.txt.trimmed().isEmpty()) {
                    Pnt a, b;
                    t->Gabarit(a, b);
                    r.Texts.push_back(TBoundRect2P(a, b));
                }
        }
        return r;
    }

    T3DPtr<TFurnArticle> FArticle;
};

} // namespace

TEST_F(AsmLayout, SameOnEveryRunWithoutOverlaps)
{
    TOblOkn openSheet(QString(), 1.0);
    const TAsmLayout first = Layout(nullptr);
    const TAsmLayout second = Layout(&openSheet);
    ASSERT_EQ(first.Views.size(), second.Views.size());
    ASSERT_GE(first.Texts.size(), 7u);
    ASSERT_EQ(first.Texts.size(), second.Texts.size());
    const auto same = [](const TBoundRect2P &A, const TBoundRect2P &B) {
        return std::abs(A.BottomLeft.xp - B.BottomLeft.xp) < 1e-6 && std::abs(A.BottomLeft.yp - B.BottomLeft.yp) < 1e-6 &&
               std::abs(A.TopRight.xp - B.TopRight.xp) < 1e-6 && std::abs(A.TopRight.yp - B.TopRight.yp) < 1e-6;
    };
    for (size_t i = 0; i < first.Views.size(); ++i)
        EXPECT_TRUE(same(first.Views[i], second.Views[i])) << "view " << i;
    for (size_t i = 0; i < first.Texts.size(); ++i)
        EXPECT_TRUE(same(first.Texts[i], second.Texts[i])) << "title-block text " << i;
    for (const TAsmLayout *l : {&first, &second}) {
        SCOPED_TRACE(l == &first ? "first run" : "second run");
        for (size_t i = 0; i < l->Views.size(); ++i) {
            for (size_t j = i + 1; j < l->Views.size(); ++j)
                EXPECT_FALSE(Overlap(l->Views[i], l->Views[j], 1e-6)) << "views " << i << " and " << j;
            for (size_t k = 0; k < l->Texts.size(); ++k)
                EXPECT_FALSE(Overlap(l->Views[i], l->Texts[k], 1e-6)) << "view " << i << ", title-block text " << k;
        }
        for (size_t i = 0; i < l->Texts.size(); ++i) {
            EXPECT_GT(l->Texts[i].Width(), 0) << "title-block text " << i;
            for (size_t j = i + 1; j < l->Texts.size(); ++j)
                EXPECT_FALSE(Overlap(l->Texts[i], l->Texts[j], 1e-6)) << "title-block texts " << i << " and " << j;
        }
    }
}
