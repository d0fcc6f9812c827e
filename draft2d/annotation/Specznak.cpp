/*
 * Sorts sign numbers into families and supplies the measuring, drawing and read-back pieces that
 * signs are put together from. Sizes, text style, colours and the output buffer come from the
 * calling thread's DraftState, so these must be set before a piece is called. Each drawing piece
 * takes a Draw flag: false gives at most a rubber preview, true adds an element to OutBufer, or
 * nothing when no buffer is set. The accessors at the end look into a finished sign's nested
 * elements and answer null for a wrong index or kind.
 */
#include "draft2d/annotation/Specznak.h"

#include "draft2d/annotation/SpecznakParts.h"
#include "draft2d/annotation/TextFit.h"
#include "draft2d/model/DraftScreen.h"
#include "draft2d/model/FontRenderer.h"
#include "draft2d/model/Typebuf.h"
#include "draft2d/model/geom.h"
#include "draft2d/model/typePrim.h"
#include "draft2d/model/typeStrih.h"
#include "draft2d/model/typeText.h"

#include <cmath>

// The numbers 1 to 52 are covered without gaps; anything else is None. SignEditable and the
// rescaling of signs choose by this result, so moving a number to another family changes them too.
TSignFamily SignFamily(int Number)
{
    if (Number >= 1 && Number <= 18)
        return TSignFamily::LeaderShelf;
    if (Number == 19)
        return TSignFamily::TextList;
    if (Number >= 20 && Number <= 22)
        return TSignFamily::FramedText;
    if (Number >= 23 && Number <= 30)
        return TSignFamily::NoteFrame;
    if (Number == 31)
        return TSignFamily::CircleCallout;
    if (Number == 32 || Number == 33)
        return TSignFamily::OutlineCallout;
    if (Number == 34)
        return TSignFamily::ViewLabel;
    if (Number >= 35 && Number <= 38)
        return TSignFamily::MarkedLeader;
    if (Number == 39)
        return TSignFamily::ViewArrow;
    if (Number == 40)
        return TSignFamily::SectionLine;
    if (Number >= 41 && Number <= 46)
        return TSignFamily::Roughness;
    if (Number == 47)
        return TSignFamily::MultiLeader;
    if (Number == 48 || Number == 49)
        return TSignFamily::PointMark;
    if (Number == 50 || Number == 51)
        return TSignFamily::TriangleLine;
    if (Number == 52)
        return TSignFamily::CircledText;
    return TSignFamily::None;
}

bool SignEditable(int Number)
{
    const TSignFamily f = SignFamily(Number);
    return f != TSignFamily::None && f != TSignFamily::ViewLabel && f != TSignFamily::PointMark;
}

// Zone lowers the count only for 1..11 (4 to 2) and 35..38 (3 to 2). Numbers not listed, even
// those without a family, give 1.
int SignTextFieldCount(int Number, bool Zone)
{
    if (Number >= 1 && Number <= 11)
        return Zone ? 2 : 4;
    if ((Number >= 12 && Number <= 18) || Number == 47)
        return 2;
    if (Number >= 23 && Number <= 30)
        return 4;
    if (Number >= 35 && Number <= 38)
        return Zone ? 2 : 3;
    if (Number == 41 || Number == 42)
        return 3;
    return 1;
}

bool InForbiddenZone(double Angle)
{
    // fmod keeps the sign of its argument, so -80 degrees stays -80 and is lifted to 280, which
    // lies in the second zone.
    double d = std::fmod(Angle * 180 / M_PI, 360.0);
    if (d < 0)
        d += 360;
    // The bounds themselves are outside, also when they come from radians.
    constexpr double e = 1e-9;
    return (d > 90 + e && d < 120 - e) || (d > 270 + e && d < 300 - e);
}

bool InForbiddenZoneDeg(int Degrees)
{
    int d = Degrees % 360;
    if (d < 0)
        d += 360;
    return (d > 90 && d < 120) || (d > 270 && d < 300);
}

// Turns paper millimetres into drawing units: 5 mm at scale 0.1 is 50 units. A scale of zero or
// below leaves the length as it is instead of dividing by it.
double SignMm(double PaperMm)
{
    const double m = DraftState().mstb;
    return m > 0 ? PaperMm / m : PaperMm;
}

// Measured at width factor 1 and the current sign text height; the settings' factor, which
// SignSuzhenie returns, is not included.
void SignTextWidth(const QString &Text, double &Width)
{
    if (Text.isEmpty()) {
        Width = 0;
        return;
    }
    const Tparraz80 &st = DraftState().ParRazmer80;
    Width = TextWidthMstb(st.FontName, st.Italic, Text, st.htxtrn, 1.0);
}

double SignTextWidth(const QString &Text)
{
    double w = 0;
    SignTextWidth(Text, w);
    return w;
}

double SignSuzhenie()
{
    return TextSettingsFitStyle().Suzhenie;
}

QChar SignCode(int Number)
{
    return QChar(char16_t(Number));
}

void RotateAbout(Pnt &Point, const Pnt &Centre, double Angle)
{
    const double c = std::cos(Angle), s = std::sin(Angle);
    // Both offsets are taken before Point changes, since the new yp needs the old xp. A quarter
    // turn about the origin takes (1, 0) to (0, 1).
    const double x = Point.xp - Centre.xp, y = Point.yp - Centre.yp;
    Point.xp = Centre.xp + x * c - y * s;
    Point.yp = Centre.yp + x * s + y * c;
}

// ---------------------------------------------------------------------------
// The shared pieces

namespace signparts {

double H()
{
    return DraftState().ParRazmer80.htxtrn;
}

Pnt Along(const Pnt &P, double Angle, double Dist)
{
    Pnt q;
    PolarPnt(P, q, Angle, Dist);
    return q;
}

double Norm(double Angle)
{
    double a = std::fmod(Angle, 2 * M_PI);
    if (a < 0)
        a += 2 * M_PI;
    return a;
}

int Degrees(double Angle)
{
    // 359.7 degrees rounds to 360, which the remainder brings back to 0, so the result stays
    // within 0..359.
    long d = std::lround(Norm(Angle) * 180 / M_PI);
    return int(d % 360);
}

// The preview ignores line type, ends and width. When drawing, Lt also indexes LineTypeColors, so
// it must be a valid entry there.
void Line(bool Draw, const Pnt &A, const Pnt &B, int Lt, uint16_t EndA, uint16_t EndB, double Width)
{
    if (!Draw) {
        DrawRubberLine(A, B);
        return;
    }
    TDraftState &st = DraftState();
    if (!st.OutBufer)
        return;
    AddLin(st.OutBufer, st.LineTypeColors[size_t(Lt)], Lt, EndA, EndB, Width, LIN{A, B});
}

void Circle(bool Draw, const Pnt &C, double R, int Lt)
{
    if (!Draw) {
        DrawRubberCircle(C, Pnt{C.xp + R, C.yp});
        return;
    }
    TDraftState &st = DraftState();
    if (!st.OutBufer)
        return;
    OKR o;
    o.pl1 = C;
    o.RO = R;
    AddOkr(st.OutBufer, st.LineTypeColors[size_t(Lt)], uint16_t(Lt), -1, o);
}

void Arc(bool Draw, const DUGA &D, int Lt)
{
    if (!Draw) {
        // Rubber chords along the sweep.
        const double a0 = PntAngle(D.pl3, D.pl1);
        // ORN gives the direction of the sweep: a quarter arc with ORN false advances by -pi/32 at
        // each of the 16 steps, starting from pl1.
        const double sweep = DugaAngle(D) * (D.ORN ? 1 : -1);
        const double r = PntDistance(D.pl3, D.pl1);
        Pnt prev = D.pl1;
        constexpr int steps = 16;
        for (int i = 1; i <= steps; ++i) {
            const Pnt q = Along(D.pl3, a0 + sweep * i / steps, r);
            DrawRubberLine(prev, q);
            prev = q;
        }
        return;
    }
    TDraftState &st = DraftState();
    if (!st.OutBufer)
        return;
    AddDug(st.OutBufer, st.LineTypeColors[size_t(Lt)], uint16_t(Lt), 0, 0, -1, D);
}

// A negative Height selects the style's text height; zero is passed on as given. The preview shows
// only the frame around the text, and only when Outline is set. The drawn text takes the colour of
// line type 2.
void Text(bool Draw, const Pnt &At, const QString &S, double Slope, double ScaleX, double Height, bool Outline)
{
    if (S.isEmpty())
        return;
    TDraftState &st = DraftState();
    const Tparraz80 &style = st.ParRazmer80;
    const double h = Height < 0 ? style.htxtrn : Height;
    if (!Draw) {
        if (Outline) {
            const TTextCorners c =
                TextExtent(style.FontName, style.Italic, S, Slope, h, ScaleX, At.xp, At.yp, 0);
            DrawRubberLine(c.LL, c.LR);
            DrawRubberLine(c.LR, c.UR);
            DrawRubberLine(c.UR, c.UL);
            DrawRubberLine(c.UL, c.LL);
        }
        return;
    }
    if (!st.OutBufer)
        return;
    AddText(*st.OutBufer, st.LineTypeColors[2], style.FontName, style.Italic, Slope, h, ScaleX, 1, 0, At, S);
}

double TextWidthAt(const QString &S, double Height)
{
    if (S.isEmpty())
        return 0;
    const Tparraz80 &style = DraftState().ParRazmer80;
    return TextWidthMstb(style.FontName, style.Italic, S, Height, 1.0);
}

// Null for an index outside the sign, so a reader can probe for parts that a sign may lack without
// checking the count first.
const TElement *Part(const TSpecznak &S, int I)
{
    return I >= 0 && I < S.Structur.Count() ? S.Structur.Items(I) : nullptr;
}

bool IsLine(const TSpecznak &S, int I)
{
    const TElement *e = Part(S, I);
    return e && e->nom == ekLin;
}

bool IsText(const TSpecznak &S, int I)
{
    const TElement *e = Part(S, I);
    return e && e->nom == ekText;
}

// The cast rests on the kind check in IsLine. The pointer leads into the sign's own element and is
// valid only while that element exists.
const LIN *LineOf(const TSpecznak &S, int I)
{
    return IsLine(S, I) ? &static_cast<const TLin *>(Part(S, I))->Tli : nullptr;
}

const StrTxtNew *TextOf(const TSpecznak &S, int I)
{
    return IsText(S, I) ? &static_cast<const TText *>(Part(S, I))->Tte : nullptr;
}

// Compares directions as undirected lines: angles 0 and pi count as the same.
bool SameDirection(double A, double B)
{
    double d = std::fmod(std::fabs(A - B), M_PI);
    // The remainder may also fall just short of pi, as with 0 and pi - 0.0001, so the distance to
    // pi is tested as well.
    return d < DraftState().DraftTolerance || M_PI - d < DraftState().DraftTolerance;
}

} // namespace signparts
