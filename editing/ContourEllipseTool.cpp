/*
 * Builds an ellipse interactively in one of four modes and adds it to the contour as circular
 * arcs. Clicks, mouse moves and typed fields all end in BuildEllipse, mostly by way of a helper
 * for the mode, and it refreshes the preview FEllipse; CommitEllipse adds that preview and resets
 * the tool. The flags FIsCenterPoint, FIsFirstPoint and FIsSecondPoint record how far the
 * construction has come. The three fields and FCenter change their meaning with the mode in
 * FNumberBtn, so read them together with it.
 */
#include "editing/ContourEllipseTool.h"
#include "editing/ContourToolConsts.h"

#include "core/Localization.h"
#include "editing/VirtualKeys.h"
#include "geometry/GeomConsts.h"
#include "kernel3d/Designer3D.h"
#include "platform/NativeXml.h"

#include <cmath>

namespace {
// The largest semi-axis the contour takes (an integer's range, as lengths
// are typed and shown).
constexpr double MaxSemiAxis = 2147483647;

// The direction of an angle in degrees brought into [0, 360).
double Degrees360(double Rad)
{
    // fmod keeps the sign of its argument, so a negative angle needs another full turn: -90
    // degrees becomes 270, while 450 becomes 90.
    double d = std::fmod(Rad / DegToRad, 360);
    return d < 0 ? d + 360 : d;
}

// The arc from P1 through P2 to P3, or the line P1-P3 when they admit no
// circle. The centre is solved here in the points' own scale: the flat arcs
// of a long ellipse turn by so little that a test of the turn against the
// absolute tolerance would make lines of them.
void AddArcOrLine(T2DElemList &L, const T2DPoint &P1, const T2DPoint &P2, const T2DPoint &P3)
{
    const T2DPoint b = P2 - P1, c = P3 - P1;
    // d is twice the cross product of b and c: zero when the points are in line, positive when
    // they turn counter-clockwise. The limit grows with the squared size, so it judges shape and
    // not scale; coincident points or an undefined value also end in the line.
    const double d = 2 * (b.x * c.y - b.y * c.x), scale = std::max(b * b, c * c);
    if (!(std::abs(d) > 1e-12 * scale)) {
        L.AddLine(P1, P3);
        return;
    }
    const double bb = b * b, cc = c * c;
    // For (1, 0), (0, 1) and (-1, 0): b = (-1, 1), c = (-2, 0), d = 4, bb = 2, cc = 4, which puts
    // the centre at (1, 0) + (-1, 0) = (0, 0).
    const T2DPoint centre = P1 + T2DPoint{(c.y * bb - b.y * cc) / d, (b.x * cc - c.x * bb) / d};
    L.Add(new T2DArc(P1, P3, centre, d > 0));
}
} // namespace

// Builds the ellipse about the origin, A along x and B along y, from 32 pieces. A and B must be
// positive and must differ, because the points are found by dividing by B * B - A * A.
void TAddEllipseArcsSubAction::MakeEllipseArcs(double A, double B, T2DElemList &Dest)
{
    // Points of the first quadrant from (A, 0) to (0, B), spaced so that the
    // arcs through them follow the curvature.
    T2DPoint p[17];
    const double d = B * B - A * A;
    for (int i = 0; i <= 16; ++i) {
        const double t = i / 16.0;
        // Interpolates the curvature from A / (B * B) at (A, 0) to B / (A * A) at (0, B), so
        // neighbouring points differ by equal steps of curvature.
        const double e = (1 - t) * A / (B * B) + t * B / (A * A);
        // Recovers A squared times sin squared plus B squared times cos squared of the parameter
        // angle from the curvature; x and y follow from it. At t = 0, f is B squared, which gives
        // the point (A, 0).
        const double f = std::pow(A * B / e, 2.0 / 3.0);
        p[i] = T2DPoint{A * std::sqrt(std::abs((f - A * A) / d)), B * std::sqrt(std::abs((f - B * B) / d))};
    }
    p[0] = T2DPoint{A, 0};
    p[16] = T2DPoint{0, B};
    T2DElemList half;
    // This arc straddles the x axis, from the mirrored p[1] through p[0] to p[1], so no joint
    // falls on the vertex. Seven arcs over two intervals each lead on to p[15], and the last one
    // straddles the y axis.
    AddArcOrLine(half, T2DPoint{p[1].x, -p[1].y}, p[0], p[1]);
    for (int i = 3; i <= 15; i += 2)
        AddArcOrLine(half, p[i - 2], p[i - 1], p[i]);
    AddArcOrLine(half, p[15], p[16], T2DPoint{-p[15].x, p[15].y});
    const T2DMatrix mirror = Make2DScale(1, -1);
    // Mirrors the seven arcs between the two caps into the fourth quadrant. The cap at index 0 is
    // its own mirror image, and the counterpart of the last one comes with the half turn below: 9
    // + 7 = 16 pieces, doubled to 32.
    for (int k = half.Count() - 2; k >= 1; --k) {
        auto c = half.Objects(k)->MakeCopy();
        c->Transform(mirror);
        half.Add(std::move(c));
    }
    Dest.AddList(half, true);
    half.Transform(Make2DScale(-1, -1));
    Dest.AddList(half, true);
}

// --- panel and modes -------------------------------------------------------------------------

void TAddEllipseArcsSubAction::Created()
{
    TAddSubAction::Created();
    const TContourEditorImages &img = *Editor()->BtnImages();
    const TDynChangeEvent mode(this, &TAddEllipseArcsSubAction::ModeButtonClick);
    FBtn3Points = TToolPanel::Button(this, TranslateText("Эллипс заданием осей"), 0, img.Ellipse1, mode);
    FBtnDiagonal = TToolPanel::Button(this, TranslateText("Эллипс по диагонали прямоугольника"), 1, img.Ellipse3, mode);
    FBtnCentrAndPoint =
        TToolPanel::Button(this, TranslateText("Эллипс по центру и вершине прямоугольника"), 2, img.Ellipse4, mode);
    FBtnRotateCircle = TToolPanel::Button(this, TranslateText("Эллипс поворотом окружности"), 3, img.Ellipse2, mode);
    TToolPanel::CheckOnly({FBtn3Points, FBtnDiagonal, FBtnCentrAndPoint, FBtnRotateCircle}, FBtn3Points);
    if (Params()) {
        FSep1 = Params()->AddSeparator();
        FSep2 = Params()->AddSeparator();
    }
    const TDynChangeEvent changed(this, &TAddEllipseArcsSubAction::ParamChanged);
    FAdistance = TToolPanel::Float(this, QStringLiteral("W"), changed);
    FBdistance = TToolPanel::Float(this, TranslateText("Угол"), changed);
    FAngle = TToolPanel::Float(this, QStringLiteral("H"), changed);
    FocusOnly(FAdistance);
    ResetMode();
}

void TAddEllipseArcsSubAction::DoneAction()
{
    TAddSubAction::DoneAction();
    FEllipse.reset();
    FIsCenterPoint = FIsFirstPoint = FIsSecondPoint = FIsError = false;
    for (IDynFloat *f : {FAdistance, FBdistance, FAngle})
        TToolPanel::SetValue(f, 0);
}

void TAddEllipseArcsSubAction::SaveData(TXmlNode *Node)
{
    TAddSubAction::SaveData(Node);
    Node->WriteInteger("BtnEllipse2D", FNumberBtn, 0);
}

void TAddEllipseArcsSubAction::LoadData(TXmlNode *Node)
{
    TAddSubAction::LoadData(Node);
    const int m = Node->ReadInteger("BtnEllipse2D", 0);
    if (m >= 0 && m <= 3)
        TToolPanel::CheckOnly({FBtn3Points, FBtnDiagonal, FBtnCentrAndPoint, FBtnRotateCircle}, ModeButton(m));
    // Without a panel the mode is the stored one.
    if (!Params() && m >= 0 && m <= 3)
        FNumberBtn = m;
    ResetMode();
}

IDynButton *TAddEllipseArcsSubAction::ModeButton(int Mode) const
{
    // The position in this array is the mode number, shared with the stored value, the switch
    // statements and the rows of captions, so the order must not change alone.
    IDynButton *const b[] = {FBtn3Points, FBtnDiagonal, FBtnCentrAndPoint, FBtnRotateCircle};
    return Mode >= 0 && Mode <= 3 ? b[Mode] : nullptr;
}

void TAddEllipseArcsSubAction::ModeButtonClick(IDynControl *Sender)
{
    if (auto *b = dynamic_cast<IDynButton *>(Sender))
        TToolPanel::CheckOnly({FBtn3Points, FBtnDiagonal, FBtnCentrAndPoint, FBtnRotateCircle}, b);
    ResetMode();
}

// Returns to the first step of the checked mode and destroys the preview, so an ellipse to be kept
// must have been added beforehand.
void TAddEllipseArcsSubAction::ResetMode()
{
    FEllipse.reset();
    for (int m = 0; m <= 3; ++m)
        if (TToolPanel::Checked(ModeButton(m)))
            FNumberBtn = m;
    FIsCenterPoint = FIsFirstPoint = FIsSecondPoint = FIsError = false;
    for (IDynFloat *f : {FAdistance, FBdistance, FAngle}) {
        TToolPanel::Unfix(f);
        TToolPanel::Show(f, false);
        TToolPanel::SetValue(f, 0);
    }
    // The rows show what the fields mean. In mode 0 FAdistance is the first axis, FBdistance its
    // angle and FAngle the length of the second axis; in modes 1 and 2 they are width, height and
    // angle; in mode 3 diameter, tilt and rotation.
    static const char *const captions[4][3] = {
        {"W", "Угол", "H"}, {"W", "H", "Угол"}, {"W", "H", "Угол"}, {"Диаметр", "Угол 1", "Угол 2"}};
    IDynFloat *const fields[] = {FAdistance, FBdistance, FAngle};
    for (int i = 0; i < 3; ++i)
        if (fields[i]) {
            const QString c = QString::fromUtf8(captions[FNumberBtn][i]);
            fields[i]->SetCaption(c.size() == 1 ? c : TranslateText(c));
        }
    RepaintView();
    UpdateHint();
}

// With the first two fields fixed the focus ends on FAngle, because the later call overrides the
// earlier; with all three it returns to FAdistance.
void TAddEllipseArcsSubAction::PassFocus(bool A, bool B, bool C)
{
    // Applied in this order: the last typed field hands on to the next.
    if (A)
        FocusOnly(FBdistance);
    if (B)
        FocusOnly(FAngle);
    if (C)
        FocusOnly(FAdistance);
}

void TAddEllipseArcsSubAction::FocusOnly(IDynFloat *F)
{
    for (IDynFloat *f : {FAdistance, FBdistance, FAngle})
        if (f)
            f->SetAutoFocus(f == F);
}

double TAddEllipseArcsSubAction::Deg(const IDynFloat *F) const
{
    return TToolPanel::Value(F) * DegToRad;
}

void TAddEllipseArcsSubAction::PutCursorOn(const T2DPoint &P)
{
    const TPoint w = DS()->ModelCoordToScreen(ContourToGlobal(P));
    // The move goes through a rounded pixel, so the exact position is stored after it and not
    // before.
    DoMove(w.X, w.Y);
    SetPos3(ContourToGlobal(P));
    // The pixel only approximates the point: the preview takes the point.
    Preview(P);
}

void TAddEllipseArcsSubAction::UpdateHint()
{
    TAddSubAction::UpdateHint();
    if (FIsError) {
        SetErrorHint(TranslateText("Требуемое построение выполнить невозможно"));
        return;
    }
    const char *h = "";
    switch (FNumberBtn) {
    case 0:
        h = !FIsCenterPoint                ? "Укажите начальную точку первой оси"
            : !FIsFirstPoint || !FEllipse ? "Укажите конечную точку первой оси"
                                          : "Укажите конечную точку второй оси";
        break;
    case 1:
    case 2:
        h = !FIsFirstPoint ? (FNumberBtn == 1 ? "Укажите начальную точку диагонали описанного прямоугольника"
                                              : "Укажите центр описанного прямоугольника")
            : !FIsSecondPoint ? "Укажите конечную точку диагонали описанного прямоугольника"
                              : "Укажите угол между стороной прямоугольника и осью 0X";
        break;
    default:
        h = !FIsCenterPoint   ? "Укажите центр окружности"
            : !FIsFirstPoint  ? "Укажите диаметр окружности"
            : !FIsSecondPoint ? "Укажите угол между окружностью и плоскостью экрана"
                              : "Укажите угол между большой полуосью и осью 0X";
    }
    SetHint(TranslateText(QString::fromUtf8(h)));
}

// --- building ----------------------------------------------------------------------------------

bool TAddEllipseArcsSubAction::BuildEllipse(const T2DPoint &Centre, const T2DPoint &AxisPoint, double R1, double R2)
{
    // Written so that an undefined value fails too.
    if (!(R1 >= GeomAccuracy && R1 <= MaxSemiAxis && R2 >= GeomAccuracy && R2 <= MaxSemiAxis)) {
        // A refused size drops the preview and raises the error flag. Click advances only on true,
        // so the user stays at the same step and can give another size.
        FEllipse.reset();
        FIsError = true;
        RepaintView();
        UpdateHint();
        return false;
    }
    FIsError = false;
    if (!FEllipse)
        FEllipse = std::make_unique<T2DElemList>();
    FEllipse->Clear();
    // Nearly equal axes become a true circle, since MakeEllipseArcs would divide by a difference
    // close to zero.
    if (std::abs(R1 - R2) < GeomAccuracy)
        FEllipse->AddCircle(0, 0, R1);
    else
        MakeEllipseArcs(R1, R2, *FEllipse);
    T2DTransform t;
    t.Translate(Centre);
    // AxisPoint gives only the direction of the R1 axis; its distance from the centre has no
    // effect.
    t.Rotate(Angle2D(Centre, AxisPoint));
    FEllipse->Transform(t.Matrix());
    RepaintView();
    UpdateHint();
    return true;
}

bool TAddEllipseArcsSubAction::BuildFromCorner(const T2DPoint &First, double W, double H, double Angle)
{
    // W and H carry signs that tell on which side of First the rectangle lies. The fields show
    // absolute values, and the angle as given, before the correction below.
    TToolPanel::SetValue(FAngle, Angle / DegToRad);
    TToolPanel::SetValue(FAdistance, std::abs(W));
    TToolPanel::SetValue(FBdistance, std::abs(H));
    // With a negative W the cursor starts the turning step at the far end of that side and already
    // points at half a turn. For W = -4 and Angle = pi, the subtraction gives 0 and D stays 4 to
    // the left of A instead of jumping to the right.
    if (W < 0 && Angle != 0)
        Angle -= M_PI;
    FAPoint = First;
    FBPoint = PolarPoint2D(FAPoint, H, Angle + M_PI / 2);
    FDPoint = PolarPoint2D(FAPoint, W, Angle);
    FCPoint = PolarPoint2D(FDPoint, H, Angle + M_PI / 2);
    FCenter = Middle2D(FAPoint, FCPoint);
    return BuildEllipse(FCenter, Middle2D(FCPoint, FDPoint), std::abs(W) / 2, std::abs(H) / 2);
}

bool TAddEllipseArcsSubAction::BuildFromCentre(const T2DPoint &Centre, double W, double H, double Angle)
{
    TToolPanel::SetValue(FAngle, Angle / DegToRad);
    TToolPanel::SetValue(FAdistance, std::abs(W));
    TToolPanel::SetValue(FBdistance, std::abs(H));
    // Finds the corner opposite to C by going half a diagonal back from the centre. For W = 6, H =
    // 8 and Angle 0 that is a distance of 5, and A lands at the centre plus (-3, -4).
    FAPoint = PolarPoint2D(Centre, std::sqrt(W * W + H * H) / 2, Angle + std::atan2(H / 2, W / 2) + M_PI);
    FCenter = Centre;
    const bool ok = BuildEllipse(Centre, PolarPoint2D(Centre, W / 2, Angle), std::abs(W) / 2, std::abs(H) / 2);
    FBPoint = PolarPoint2D(FAPoint, H, Angle + M_PI / 2);
    FDPoint = PolarPoint2D(FAPoint, W, Angle);
    FCPoint = PolarPoint2D(FDPoint, H, Angle + M_PI / 2);
    return ok;
}

bool TAddEllipseArcsSubAction::BuildRect(const T2DPoint &First, double W, double H, double Angle)
{
    return FNumberBtn == 1 ? BuildFromCorner(First, W, H, Angle) : BuildFromCentre(First, W, H, Angle);
}

// Treats the ellipse as a circle of radius R tilted out of the plane: one semi-axis stays R, the
// other becomes R * cos(e). A fixed tilt or rotation field takes precedence over its point.
bool TAddEllipseArcsSubAction::BuildFromCircle(const T2DPoint &Centre, const T2DPoint &TiltPoint,
                                               const T2DPoint &AxisPoint, double R)
{
    FCenter = Centre;
    // The vertical distance of TiltPoint from the centre gives the tilt linearly: at R or beyond
    // it is 0, at the centre's height 90 degrees. With R = 10 and a distance of 5 the tilt is 45
    // degrees and the short semi-axis about 7.07.
    double e = 0;
    if (TToolPanel::Fixed(FBdistance))
        e = Deg(FBdistance);
    else if (const double d = std::abs(TiltPoint.y - Centre.y); d < R)
        e = M_PI / 2 - d / R * M_PI / 2;
    const double f = TToolPanel::Fixed(FAngle) ? Deg(FAngle) : Angle2D(Centre, AxisPoint);
    TToolPanel::SetValue(FAdistance, std::abs(2 * R));
    TToolPanel::SetValue(FBdistance, e / DegToRad);
    TToolPanel::SetValue(FAngle, f / DegToRad);
    return BuildEllipse(Centre, PolarPoint2D(Centre, R, f), std::abs(R), std::abs(R * std::cos(e)));
}

void TAddEllipseArcsSubAction::CommitEllipse()
{
    if (!FEllipse)
        return;
    EndOrtho();
    // Has to precede ResetMode, which destroys FEllipse.
    AddElem(FEllipse.get(), true, true);
    ResetMode();
}

// --- steps -------------------------------------------------------------------------------------

void TAddEllipseArcsSubAction::RectSides(const T2DPoint &P, double &W, double &H) const
{
    const double k = FNumberBtn == 2 ? 2 : 1;
    W = k * (P.x - FFirstPoint.x);
    H = k * (P.y - FFirstPoint.y);
    // A single typed side replaces the cursor's but keeps its sign: in mode 1, with the first
    // point (0, 0), the width fixed at 10 and the cursor at (-3, 4), W is -10 and H is 4.
    const bool wf = TToolPanel::Fixed(FAdistance), hf = TToolPanel::Fixed(FBdistance);
    if (wf && !hf)
        W = P.x < FFirstPoint.x ? -TToolPanel::Value(FAdistance) : TToolPanel::Value(FAdistance);
    else if (hf && !wf)
        H = P.y < FFirstPoint.y ? -TToolPanel::Value(FBdistance) : TToolPanel::Value(FBdistance);
}

void TAddEllipseArcsSubAction::Preview(const T2DPoint &P)
{
    switch (FNumberBtn) {
    case 0:
        if (FIsFirstPoint) {
            FSecondPoint = P;
            // In mode 0 FCenter holds the start of the first axis, not the centre of the ellipse.
            // For an axis (0, 0)-(10, 0) and the cursor at (4, 3), h is 3, the field shows 6, and
            // the ellipse has the centre (5, 0) and the semi-axes 5 and 3.
            const T2DPoint axis = FFirstPoint - FCenter;
            double h = axis.Length() > GeomAccuracy ? DistanceToLine2D(P, FCenter, axis) : 0;
            if (TToolPanel::Fixed(FAngle))
                h = std::abs(TToolPanel::Value(FAngle)) / 2;
            else
                TToolPanel::SetValue(FAngle, 2 * h);
            BuildEllipse(Middle2D(FCenter, FFirstPoint), FFirstPoint, TToolPanel::Value(FAdistance) / 2, h);
        } else if (FIsCenterPoint) {
            FIsError = false;
            const double dir = Angle2D(FCenter, P);
            // With a typed length and a free angle the cursor gives the direction alone.
            if (TToolPanel::Fixed(FAdistance) && !TToolPanel::Fixed(FBdistance))
                FFirstPoint = PolarPoint2D(FCenter, TToolPanel::Value(FAdistance), dir);
            else {
                FFirstPoint = P;
                TToolPanel::SetValue(FAdistance, Distance2D(FCenter, P));
            }
            TToolPanel::SetValue(FBdistance, Degrees360(dir));
        }
        break;
    case 1:
    case 2:
        // Once both sides are set, the cursor only turns the figure: the sides come from
        // FSecondPoint, whose offset is half of them in mode 2.
        if (FIsSecondPoint)
            BuildRect(FFirstPoint, (FNumberBtn == 2 ? 2 : 1) * (FSecondPoint.x - FFirstPoint.x),
                      (FNumberBtn == 2 ? 2 : 1) * (FSecondPoint.y - FFirstPoint.y), Angle2D(FFirstPoint, P));
        else if (FIsFirstPoint) {
            double w = 0, h = 0;
            RectSides(P, w, h);
            const bool typed = TToolPanel::Fixed(FAdistance) != TToolPanel::Fixed(FBdistance);
            BuildRect(FFirstPoint, w, h, typed ? Deg(FAngle) : 0);
        }
        break;
    default: {
        const double r = Distance2D(FFirstPoint, FCenter);
        if (FIsSecondPoint)
            BuildFromCircle(FCenter, FSecondPoint, P, r);
        else if (FIsFirstPoint) {
            if (!TToolPanel::Fixed(FAngle)) {
                FSecondPoint = P;
                BuildFromCircle(FCenter, P, PolarPoint2D(FCenter, r, 0), r);
            }
        } else if (FIsCenterPoint && !TToolPanel::Fixed(FBdistance)) {
            FFirstPoint = P;
            const double r1 = Distance2D(FFirstPoint, FCenter);
            // A tilt point right above the centre at distance r means no tilt, so the preview at
            // this step is the circle itself.
            const T2DPoint q = PolarPoint2D(FCenter, r1, M_PI / 2);
            BuildFromCircle(FCenter, q, q, r1);
        }
    }
    }
}

void TAddEllipseArcsSubAction::MouseMove(TShiftState Shift, int X, int Y)
{
    TAddSubAction::MouseMove(Shift, X, Y);
    Preview(CurPoint2D());
    RepaintView();
}

void TAddEllipseArcsSubAction::Click()
{
    TAddSubAction::Click();
    const T2DPoint P = CurPoint2D();
    switch (FNumberBtn) {
    case 0:
        if (!FIsCenterPoint) {
            FCenter = FFirstPoint = P;
            BeginOrtho(FCenter);
            FIsCenterPoint = true;
            TToolPanel::Show(FAdistance, true);
            TToolPanel::Show(FBdistance, true);
            TToolPanel::Show(FAngle, false);
            FocusOnly(FAdistance);
        } else if (!FIsFirstPoint) {
            // The end of the first axis as the preview puts it: a typed
            // length holds.
            Preview(P);
            // Refuses an axis without length before the step is passed, since it would give no
            // direction for the second axis.
            if (!(Distance2D(FCenter, FFirstPoint) / 2 >= GeomAccuracy)) {
                FIsError = true;
                break;
            }
            TToolPanel::SetValue(FAdistance, Distance2D(FCenter, FFirstPoint));
            TToolPanel::SetValue(FBdistance, Degrees360(Angle2D(FCenter, FFirstPoint)));
            FocusOnly(FAngle);
            FIsFirstPoint = true;
            TToolPanel::Show(FAngle, true);
            for (IDynFloat *f : {FAdistance, FBdistance})
                if (f)
                    f->SetFixed(true);
            EndOrtho();
        } else
            CommitEllipse();
        break;
    case 1:
    case 2:
        if (!FIsFirstPoint) {
            FFirstPoint = P;
            FIsFirstPoint = true;
            TToolPanel::Show(FAdistance, true);
            TToolPanel::Show(FBdistance, true);
            TToolPanel::Show(FAngle, false);
            FocusOnly(FAdistance);
        } else if (!FIsSecondPoint) {
            // The sides as the preview shows them: a typed side holds.
            double w = 0, h = 0;
            RectSides(P, w, h);
            if (BuildRect(FFirstPoint, w, h, 0)) {
                const double k = FNumberBtn == 2 ? 0.5 : 1;
                // Stores the opposite corner in mode 1 and half the sides in mode 2, because
                // Preview doubles the offset again: a cursor at (3, 4) from the centre gives w =
                // 6, h = 8 and a second point (3, 4) away.
                FSecondPoint = FFirstPoint + T2DPoint{w * k, h * k};
                FIsSecondPoint = true;
                FocusOnly(FAngle);
                TToolPanel::Show(FAngle, true);
                for (IDynFloat *f : {FAdistance, FBdistance})
                    if (f)
                        f->SetFixed(true);
                BeginOrtho(FFirstPoint);
                // Starts the turning step with the cursor in the direction of the W side, so that
                // the figure does not jump when the cursor takes over the angle.
                PutCursorOn(FNumberBtn == 1 ? FDPoint : T2DPoint{FSecondPoint.x, FCenter.y});
            }
        } else
            CommitEllipse();
        break;
    default: {
        if (!FIsCenterPoint) {
            FCenter = P;
            FIsCenterPoint = true;
            TToolPanel::Show(FAdistance, true);
            TToolPanel::Show(FBdistance, false);
            TToolPanel::Show(FAngle, false);
            FocusOnly(FAdistance);
            TToolPanel::SetValue(FBdistance, 0);
            TToolPanel::SetValue(FAngle, 0);
        } else if (!FIsFirstPoint) {
            const T2DPoint p = TToolPanel::Fixed(FAdistance)
                                   ? PolarPoint2D(FCenter, TToolPanel::Value(FAdistance) / 2, M_PI / 2)
                                   : P;
            FFirstPoint = p;
            const double r = Distance2D(FFirstPoint, FCenter);
            const T2DPoint q = PolarPoint2D(FCenter, r, M_PI / 2);
            if (BuildFromCircle(FCenter, q, q, r)) {
                FIsFirstPoint = true;
                FocusOnly(FBdistance);
                TToolPanel::Show(FBdistance, true);
                PutCursorOn(q);
            }
        } else if (!FIsSecondPoint) {
            const T2DPoint s =
                TToolPanel::Fixed(FBdistance)
                    ? PolarPoint2D(FCenter, TToolPanel::Value(FAdistance) * std::cos(Deg(FBdistance)) / 2, M_PI / 2)
                    : P;
            FSecondPoint = s;
            const double r = Distance2D(FFirstPoint, FCenter);
            const T2DPoint q = PolarPoint2D(FCenter, r, 0);
            if (BuildFromCircle(FCenter, s, q, r)) {
                FIsSecondPoint = true;
                TToolPanel::Show(FAngle, true);
                FocusOnly(FAngle);
                PutCursorOn(q);
            }
        } else
            CommitEllipse();
    }
    }
    UpdateHint();
    RepaintView();
}

void TAddEllipseArcsSubAction::ParamChanged(IDynControl *)
{
    const bool a = TToolPanel::Fixed(FAdistance), b = TToolPanel::Fixed(FBdistance), c = TToolPanel::Fixed(FAngle);
    const T2DPoint cur = CurPoint2D();
    if (FNumberBtn == 0) {
        if (!FIsCenterPoint)
            return;
        if (a) {
            TToolPanel::SetValue(FAdistance, std::abs(TToolPanel::Value(FAdistance)));
            FFirstPoint = PolarPoint2D(FCenter, TToolPanel::Value(FAdistance), Deg(FBdistance));
            FocusOnly(FBdistance);
        }
        if (c) {
            TToolPanel::SetValue(FAngle, std::abs(TToolPanel::Value(FAngle)));
            FocusOnly(FAdistance);
        }
        if (b) {
            FFirstPoint = PolarPoint2D(FCenter, TToolPanel::Value(FAdistance), Deg(FBdistance));
            FocusOnly(FAngle);
        }
        const T2DPoint mid = Middle2D(FCenter, FFirstPoint);
        const double w = TToolPanel::Value(FAdistance) / 2;
        // Three typed values need no further click: the ellipse is added at once if its size is
        // accepted.
        if (a && b && c) {
            if (BuildEllipse(mid, FFirstPoint, w, TToolPanel::Value(FAngle) / 2)) {
                FIsFirstPoint = true;
                CommitEllipse();
            }
        } else if (a && b) {
            FIsFirstPoint = true;
            EndOrtho();
            TToolPanel::Show(FAngle, true);
            // GeomAccuracy is the smallest semi-axis BuildEllipse accepts, so a hair-thin preview
            // is shown until the second axis is given.
            BuildEllipse(mid, FFirstPoint, w, GeomAccuracy);
        }
    } else if (FNumberBtn == 1 || FNumberBtn == 2) {
        if (!FIsFirstPoint)
            return;
        PassFocus(a, b, c);
        if (FIsSecondPoint) {
            // The sides are given: the cursor now stands on the rectangle's
            // corner and tells no side.
            const double k = FNumberBtn == 2 ? 2 : 1;
            BuildRect(FFirstPoint, k * (FSecondPoint.x - FFirstPoint.x), k * (FSecondPoint.y - FFirstPoint.y),
                      Deg(FAngle));
        } else if (a || b || c) {
            const double w = TToolPanel::Value(FAdistance), h = TToolPanel::Value(FBdistance);
            // Typed lengths name no side of the first point; the cursor's position supplies the
            // signs.
            BuildRect(FFirstPoint, cur.x < FFirstPoint.x ? -w : w, cur.y < FFirstPoint.y ? -h : h, Deg(FAngle));
        }
        // Two typed sides do the work of the second click. C lies opposite the first corner in
        // mode 1 and half a diagonal from the centre in mode 2, which matches what Click stores.
        if (a && b && !c && FEllipse) {
            if (FNumberBtn == 1)
                FFirstPoint = FAPoint;
            else
                BeginOrtho(FFirstPoint);
            FSecondPoint = FCPoint;
            FIsSecondPoint = true;
            TToolPanel::Show(FAngle, true);
            PutCursorOn(FNumberBtn == 1 ? FDPoint : T2DPoint{FSecondPoint.x, FCenter.y});
            UpdateHint();
        }
        if (FIsSecondPoint && c)
            CommitEllipse();
    } else {
        if (!FIsCenterPoint)
            return;
        PassFocus(a, b, c);
        // The rotation is the last value, so typing it completes the ellipse. A typed diameter or
        // tilt instead acts as a click, and Click reads the fixed field.
        if (c) {
            // The tilt comes from the typed value, else from the last second
            // point given, else there is none.
            const double r = Distance2D(FFirstPoint, FCenter);
            const T2DPoint tilt = FIsSecondPoint ? FSecondPoint : PolarPoint2D(FCenter, r, M_PI / 2);
            if (BuildFromCircle(FCenter, tilt, cur, r)) {
                FSecondPoint = tilt;
                FIsFirstPoint = FIsSecondPoint = true;
                CommitEllipse();
            }
        } else if (a || b)
            DoClick();
    }
    RepaintView();
}

// --- keys and drawing --------------------------------------------------------------------------

void TAddEllipseArcsSubAction::KeyDown(uint16_t &Key, TShiftState Shift)
{
    // Escape first takes back the ellipse under way and consumes the key, while the mode stays.
    // Without a preview the key goes to the base class.
    if (Key == VK_ESCAPE && FEllipse) {
        Key = 0;
        FEllipse.reset();
        FIsCenterPoint = FIsFirstPoint = FIsSecondPoint = FIsError = false;
        EndOrtho();
        for (IDynFloat *f : {FAdistance, FBdistance, FAngle}) {
            TToolPanel::SetValue(f, 0);
            TToolPanel::Show(f, false);
        }
        UpdateHint();
        RepaintView();
        return;
    }
    TAddSubAction::KeyDown(Key, Shift);
}

void TAddEllipseArcsSubAction::AfterDrawModel(TRenderer *Renderer)
{
    TAddSubAction::AfterDrawModel(Renderer);
    if (FNumberBtn == 0 && FIsCenterPoint) {
        if (FIsFirstPoint) {
            DrawCrossMark(FFirstPoint);
            // FCenter is an end of the first axis here, so the second axis is drawn through the
            // middle, h to each side.
            const T2DPoint mid = Middle2D(FCenter, FFirstPoint);
            const double dir = Angle2D(FCenter, FFirstPoint), h = TToolPanel::Value(FAngle) / 2;
            const T2DLine second(PolarPoint2D(mid, h, dir + M_PI / 2), PolarPoint2D(mid, h, dir - M_PI / 2));
            DrawCrossMark(second.Pos1);
            DrawCrossMark(second.Pos2);
            DrawDynamicElem(&second);
        }
        DrawCrossMark(FCenter);
        const T2DLine first(FCenter, FFirstPoint);
        DrawDynamicElem(&first);
    } else if ((FNumberBtn == 1 || FNumberBtn == 2) && FIsFirstPoint) {
        DrawCrossMark(FFirstPoint);
        const T2DPoint c[] = {FAPoint, FBPoint, FCPoint, FDPoint};
        for (int i = 0; i < 4; ++i) {
            const T2DLine side(c[i], c[(i + 1) % 4]);
            DrawDynamicElem(&side);
        }
    }
    if (FEllipse) {
        DrawDynamicElem(FEllipse.get());
        DrawCrossMark(FCenter);
    }
}
