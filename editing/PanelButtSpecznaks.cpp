/*
 * Builds a temporary copy of the edited panel, has the installed drawing generator draw it into
 * drafting buffers, and converts those buffers into 2D elements for the panel editor.
 * UpdateButtsSpecznaks is the editor's way in: it lets BuildFullInfo fill the panel drawing in
 * drawing mode and otherwise converts one layer of band signs. Both paths end in ConvertOblBufer,
 * which calls itself for nested buffers and turns texts into strokes through the thread's text-run
 * hook. The drafting scale, the text options and that hook are shared thread state, so a rebuild
 * holds a TDraftDrawingScope around its changes and a TEditorModeScope around the generator's
 * mode.
 */
#include "editing/PanelButtSpecznaks.h"

#include "draft2d/model/ElemListConv.h"
#include "draft2d/model/FontRenderer.h"
#include "draft2d/model/Typebuf.h"
#include "draft2d/model/TypebufOkn.h"
#include "draft2d/model/gprdat.h"
#include "draft2d/model/typePrim.h"
#include "draft2d/model/typeStrih.h"
#include "draft2d/model/typeText.h"
#include "furniture/Fasteners.h"
#include "furniture/FastenersDrilling.h"
#include "furniture/FurnPanel.h"
#include "furniture/FurnParts.h"
#include "geometry/GeomConsts.h"
#include "geometry/Geometry2DElemList.h"
#include "geometry/Geometry3D.h"
#include "kernel3d/Font3D.h"
#include "kernel3d/Object3D.h"
#include "kernel3d/ObjectList3D.h"
#include "platform/SysUtils.h"

#include <algorithm>
#include <cmath>

namespace {

// The band signs' scale coefficient and the panel drawing's.
constexpr double SignScaleKoef = 300;

// ---------------------------------------------------------------------------
// Without the drawing module

// Keeps the editor's settings and draws nothing: the signs and the drawing
// view come from the drawing generator the program installs.
class TNoDrawingGenerator : public IPanelDrawingGenerator
{
public:
    void SetMode(TDrawingMode Value) override { FMode = Value; }
    TDrawingMode Mode() const override { return FMode; }
    bool ButtsShowNumber() const override { return FShowNumber; }
    void SetButtsShowNumber(bool Value) override { FShowNumber = Value; }
    // The plain quotient, without a list of standard scales: a coefficient of 300 over an extent
    // of 600 gives 0.5. An extent no larger than GeomAccuracy gives 1, which keeps the division
    // away from zero.
    double CalcMstbDrawing(double MaxGabarit, double AKoef) override
    {
        return MaxGabarit > GeomAccuracy ? AKoef / MaxGabarit : 1;
    }
    double GetDrawMstb(const TFurnPanel &Panel) override
    {
        // The corners start at zero, so a panel with an empty contour measures 0 and gets scale 1
        // from CalcMstbDrawing.
        T2DPoint lo{0, 0}, hi{0, 0};
        if (Panel.Contour().Count() > 0)
            Panel.Contour().Gabarits(lo, hi);
        return CalcMstbDrawing(std::max(hi.x - lo.x, hi.y - lo.y), SignScaleKoef);
    }
    void DrawButtsSpecznaks(const TFurnPanel &, TOblBufer &) override {}
    void DrawPanel(const TPanelDrawingJob &, TOblOkn &) override {}

private:
    TDrawingMode FMode = dmDefault;
    bool FShowNumber = false;
};

// Not owned: whoever installs a generator keeps it alive while it is set here. Null selects the
// fallback inside PanelDrawingGenerator.
IPanelDrawingGenerator *GGenerator = nullptr;

// ---------------------------------------------------------------------------
// Conversion

// The stroke font of 3D texts, read once per thread; empty when the program
// carries none.
const TFont3D &StrokeFont()
{
    // A failed load leaves the object in place, so the resource is not read again and later calls
    // on the thread return the same font.
    thread_local std::unique_ptr<TFont3D> font;
    if (!font) {
        font = std::make_unique<TFont3D>();
        try {
            font->LoadFromRes(QStringLiteral("FONT3D"));
        } catch (const std::exception &) {
            // Texts then keep only the lines they draw themselves.
        }
    }
    return *font;
}

// Tries the drafting font's special symbols first, whose codes run from 1 to SpcSymbolCount, and
// then the character's ANSI byte. A null result makes AddRunStrokes skip the character without
// moving the advance.
const TFont3DSymbol *SymbolOf(const TFont3D &Font, QChar C)
{
    const int special = TFontRenderer::GetSpecialSymbolCode(C);
    if (special >= 1 && special <= TFont3D::SpcSymbolCount)
        return Font.GetSpcSymbol(special);
    const QByteArray b = UnicodeToAnsi(QString(C));
    // The cast to uint8_t keeps bytes above 127, such as Cyrillic letters, from becoming negative
    // indexes where char is signed.
    return b.isEmpty() ? nullptr : Font.GetSymbol(uint8_t(b[0]));
}

// A text run as stroke lines: each symbol's segments moved by the advance,
// the run scaled by its height and placed by its matrix. The stroke font's
// letters are wider than the drafting font's, while the sheet was laid out
// by the drafting font (a table's columns, a sign's shelf): the run keeps
// the width the drafting font gives it in FontName.
void AddRunStrokes(const T2DMatrix &M, const QString &Text, double Height, const QString &FontName,
                   T2DElemList &Dest)
{
    const TFont3D &font = StrokeFont();
    T2DElemList run;
    double advance = 0;
    for (QChar c : Text) {
        const TFont3DSymbol *sym = SymbolOf(font, c);
        if (!sym)
            continue;
        // The points come in pairs, one pair to a segment. The test on k + 1 passes over an
        // unpaired last point.
        const TVector2fList &pts = sym->Lines();
        for (int k = 0; k + 1 < pts.Count(); k += 2)
            run.AddLine(pts[k].x + advance, pts[k].y, pts[k + 1].x + advance, pts[k + 1].y);
        advance += sym->IncX();
    }
    // The horizontal factor is the laid-out width over the strokes' own width: strokes 4 units
    // wide that the layout sets 10 wide are stretched by 2.5. Vertically the factor stays Height.
    // Without any advance there is nothing to divide by, and Height serves for both.
    double across = Height;
    if (advance > 0) {
        // A run the drafting layout reads as markup (a doubled markup sign)
        // measures nothing alone: its strokes keep their own width.
        const double laid = TFontRenderer::TextWidth(nullptr, false, 0, Height, 1, Text, FontName);
        if (laid > 0)
            across = laid / advance;
    }
    run.Transform(Multiply2DMatrix(M, Make2DScale(across, Height)));
    Dest.AddList(run, true);
}

bool IsComposite(uint8_t Kind)
{
    return Kind == ekSpecznak || Kind == ekRazmer || Kind == ekSplain || Kind == ekBlock;
}

// Draws the text into a scratch buffer while the hook catches its runs, so one list receives the
// strokes first and then, from the buffer, the lines the text draws itself.
void ConvertText(TText &Text, T2DElemList &Dest, double Scale)
{
    T2DElemList *list = Dest.AddNewList();
    TOblBufer drawn(TempLayerNumber);
    TTextRunHook &hook = TextRunHook();
    // The hook is a reference to the thread's own, and the lambda put there holds this call's list
    // and a reference to a local font name. It must therefore be put back on both ways out, before
    // either goes out of use.
    const TTextRunHook saved = hook;
    const QString font = Text.Tte.FontName;
    hook = [list, &font](const T2DMatrix &M, const QString &S, double H) { AddRunStrokes(M, S, H, font, *list); };
    try {
        Text.DrawToObl(drawn);
    } catch (...) {
        hook = saved;
        throw;
    }
    hook = saved;
    ConvertOblBufer(drawn, *list, Scale);
}

void ConvertLine(TLin &Line, T2DElemList &Dest, double Scale)
{
    Dest.Add(LinToElem(Line));
    // With both end types zero the line has no decorations, and the drawing pass is skipped.
    if (Line.tipns == 0 && Line.tipks == 0)
        return;
    // Decorations are sized in sheet millimetres: draw them at the scale the
    // elements will be seen at.
    TOblBufer drawn(TempLayerNumber);
    // A reference into the thread's drafting state: the change below is seen by DrawToObl and has
    // to be undone also when drawing throws, or later elements would be drawn at the wrong scale.
    double &mstb = DraftState().mstb;
    const double saved = mstb;
    if (Scale != 1)
        mstb = saved * Scale;
    try {
        Line.DrawToObl(drawn);
    } catch (...) {
        mstb = saved;
        throw;
    }
    mstb = saved;
    OblToElemList(drawn, Dest, false, false);
}

} // namespace

IPanelDrawingGenerator::~IPanelDrawingGenerator() = default;

// The fallback is created on first use and lives to the end of the program, so the mode and the
// number flag set in it last between calls.
IPanelDrawingGenerator &PanelDrawingGenerator()
{
    static TNoDrawingGenerator none;
    return GGenerator ? *GGenerator : none;
}

void SetPanelDrawingGenerator(IPanelDrawingGenerator *Value) noexcept
{
    GGenerator = Value;
}

void ConvertOblBufer(const TOblBufer &Elements, T2DElemList &Dest, double Scale)
{
    for (int i = 0; i < Elements.Count(); ++i) {
        TElement *e = Elements.Items(i);
        if (!e)
            continue;
        // The nested list is added before the inner buffer is looked at, so a composite without
        // one still takes its place. The position of a sign's list thus keeps matching the
        // position of the sign in the layer.
        if (IsComposite(e->nom)) {
            T2DElemList *nested = Dest.AddNewList();
            if (const TOblBufer *inner = e->NestedBufer())
                ConvertOblBufer(*inner, *nested, Scale);
            continue;
        }
        // The static casts below rest on nom naming the element's actual class.
        switch (e->nom) {
        case ekLin:
            ConvertLine(static_cast<TLin &>(*e), Dest, Scale);
            break;
        case ekOkr:
            Dest.Add(OkrToElem(static_cast<const TOkr &>(*e)));
            break;
        case ekDug:
            Dest.Add(DugToElem(static_cast<const TDug &>(*e)));
            break;
        case ekText:
            ConvertText(static_cast<TText &>(*e), Dest, Scale);
            break;
        default:
            break;
        }
    }
}

void ConvertSheet(const TOblOkn &Sheet, T2DElemList &Dest, double DrawingScale)
{
    for (int v = 1; v < Sheet.Count(); ++v) {
        const TOblWid *view = Sheet.Items(v);
        if (!view)
            continue;
        for (int l = 1; l < view->Count(); ++l) {
            const TOblBufer *layer = view->Items(l);
            if (!layer)
                continue;
            T2DElemList part;
            ConvertOblBufer(*layer, part, view->MstbW);
            // The layer is converted at its view's scale and then resized to the drawing's: a view
            // at 0.5 in a drawing at 0.25 is enlarged by 2. DrawingScale must not be zero.
            const double k = view->MstbW / DrawingScale;
            part.Transform(Make2DScale(k, k));
            Dest.AddList(part, true);
        }
    }
}

// ---------------------------------------------------------------------------

struct TDraftDrawingScope::TSaved
{
    double Mstb;
    Tparraz80 TextOptions;
    bool DrawOff;
    TTextRunHook Hook;
};

TDraftDrawingScope::TDraftDrawingScope()
{
    TDraftState &s = DraftState();
    // The scale and the hook are saved too, although this constructor leaves them alone: the code
    // running inside the scope sets them. Nested scopes work as long as they end in reverse order,
    // since each puts back what it found.
    FSaved = std::make_unique<TSaved>(TSaved{s.mstb, s.ParRazmer80, s.DrawOff, TextRunHook()});
    s.ParRazmer80.FontName.clear();
    s.ParRazmer80.strrazmm = 5;
    s.DrawOff = true;
}

TDraftDrawingScope::~TDraftDrawingScope()
{
    TDraftState &s = DraftState();
    s.mstb = FSaved->Mstb;
    s.ParRazmer80 = FSaved->TextOptions;
    s.DrawOff = FSaved->DrawOff;
    TextRunHook() = FSaved->Hook;
}

namespace {

// The generator's mode for one rebuild, put back to the default after it.
class TEditorModeScope
{
public:
    explicit TEditorModeScope(IPanelDrawingGenerator &G) : FG(G) { FG.SetMode(dmContourEditor); }
    ~TEditorModeScope() { FG.SetMode(dmDefault); }
    TEditorModeScope(const TEditorModeScope &) = delete;
    TEditorModeScope &operator=(const TEditorModeScope &) = delete;

private:
    IPanelDrawingGenerator &FG;
};

// A temporary copy of the edited panel with Contour as its outline and the
// editor's bands and grooves, built in Mode.
T3DPtr<TFurnPanelCrop> PanelCopy(const TButtSignsSource &Src, const T2DElemList &Contour, TFurnContourMode Mode)
{
    // The order matters. Assign brings the panel's own contour, SetContour replaces it with the
    // edited one, WriteBack then adds bands that refer to that contour's elements by index, and
    // Build comes last to take in the whole.
    T3DPtr<TFurnPanelCrop> copy = TObject3D::CreateTemp<TFurnPanelCrop>(Src.Panel->DS());
    copy->Assign(Src.Panel);
    copy->SetContour(Contour);
    if (Src.WriteBack)
        Src.WriteBack(*copy);
    copy->SetForDrawing(Mode);
    copy->Build();
    return copy;
}

} // namespace

// Appends to Holes without clearing it, and leaves it as it was when FindConnectedFasteners
// returns false. Each fastener hole is tried against the panel, and a null from DrillHole adds
// nothing.
void DrilledHoles(const TFurnPanel &Panel, std::vector<TDrawingHole> &Holes)
{
    auto *panel = const_cast<TFurnPanel *>(&Panel);
    TList3D fasteners;
    if (!THoleDrilling::FindConnectedFasteners(panel, &fasteners))
        return;
    for (TObject3D *obj : fasteners) {
        auto *f = dynamic_cast<TFastener *>(obj);
        if (!f)
            continue;
        for (int i = 0; i < f->Holes().Count(); ++i)
            if (std::unique_ptr<TDrilledHole> h = THoleDrilling::DrillHole(panel, f, f->Holes()[i], false)) {
                // The position is converted as a point and the direction by NGlobalToObject, since
                // a direction must not pick up the panel's placement.
                const TVector3d at = Panel.GlobalToObject(h->Position);
                TDrawingHole d{T2DPoint{at.x, at.y}, h->Radius};
                d.Z = at.z;
                d.Direction = Panel.NGlobalToObject(h->Direction);
                d.Depth = h->Depth;
                d.Through = h->DrillMode == hdmThrough;
                Holes.push_back(d);
            }
    }
}

void BuildFullInfo(const TButtSignsSource &Src, T2DElemList &InfoData)
{
    // Cleared before the checks, so a call outside drawing mode empties what an earlier one left.
    InfoData.Clear();
    if (!Src.DrawingMode || !Src.Panel || !Src.Contour)
        return;
    IPanelDrawingGenerator &gen = PanelDrawingGenerator();
    TDraftDrawingScope draft;
    TEditorModeScope mode(gen);

    T2DElemList contour;
    contour.AddList(*Src.Contour, true);
    // Undoes ContMatrix, so that the copy is built in the panel's own XY. The orientation is
    // handed to the generator separately, as Symmetry and Angle below.
    contour.Transform(Invert2DMatrix(Src.ContMatrix));
    T3DPtr<TFurnPanelCrop> copy = PanelCopy(Src, contour, fcmPart);
    gen.SetButtsShowNumber(Src.ShowButtsNumbers);

    TPanelDrawingJob job;
    job.Panel = copy.get();
    if (Src.CollectHoles)
        Src.CollectHoles(*copy, job.Holes);
    else
        DrilledHoles(*Src.Panel, job.Holes);
    // A mirrored matrix shows a scale of -1 on one axis: (-1, 1) gives sAxisX, (1, -1) gives
    // sAxisY, and (1, 1) leaves sNone.
    const T2DPoint scale = Src.ContMatrix.GetScale();
    if (std::abs(scale.x + 1) < GeomAccuracy)
        job.Symmetry = sAxisX;
    else if (std::abs(scale.y + 1) < GeomAccuracy)
        job.Symmetry = sAxisY;
    // A rotation smaller than GeomAccuracy leaves Angle at 0, so rounding noise in the matrix does
    // not turn the drawing.
    const double angle = NormalizeAngleRad(Src.ContMatrix.GetAngleRotation());
    if (std::abs(angle) >= GeomAccuracy)
        job.Angle = angle;

    T2DPoint lo, hi;
    copy->Contour().Gabarits(lo, hi);
    // Kept to three decimals: where the generator divides as the fallback does, an extent of 700
    // gives 300 / 700 = 0.42857, stored as 0.429. The job, the drafting state and the sheet all
    // take this rounded value, so they agree with one another.
    job.Scale = RoundTo(gen.CalcMstbDrawing(std::max(hi.x - lo.x, hi.y - lo.y), SignScaleKoef), -3);
    DraftState().mstb = job.Scale;

    TOblOkn sheet(QString(), job.Scale);
    gen.DrawPanel(job, sheet);
    ConvertSheet(sheet, InfoData, job.Scale);
}

void UpdateButtsSpecznaks(const TButtSignsSource &Src, T2DElemList &ButtData, T2DElemList &InfoData)
{
    // The old signs go even when nothing is to be drawn. Until DrawSpecznaks is set, InfoData is
    // left as it was.
    ButtData.Clear();
    if (!Src.DrawSpecznaks)
        return;
    // Called in either mode, because outside drawing mode it empties InfoData. After that the
    // signs are built only when the drawing is not, so the two lists are not filled together.
    BuildFullInfo(Src, InfoData);
    if (Src.DrawingMode || !Src.Panel || !Src.Contour)
        return;

    IPanelDrawingGenerator &gen = PanelDrawingGenerator();
    TDraftDrawingScope draft;
    TEditorModeScope mode(gen);
    // The contour goes in as it stands, in contour coordinates, unlike in BuildFullInfo: the signs
    // then come out where the editor shows the contour and need no transform.
    T3DPtr<TFurnPanelCrop> copy = PanelCopy(Src, *Src.Contour, fcmEditor);
    gen.SetButtsShowNumber(Src.ShowButtsNumbers);
    if (copy->Butts().Count() == 0 && copy->Cuts().Count() == 0)
        return;
    const double scale = gen.GetDrawMstb(*copy);
    DraftState().mstb = scale;
    TOblBufer layer(TempLayerNumber);
    gen.DrawButtsSpecznaks(*copy, layer);
    ConvertOblBufer(layer, ButtData, scale);
}
