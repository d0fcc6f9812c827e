// A whole sign read back from its nested elements and built again.
#include "draft2d/annotation/Specznak.h"
#include "draft2d/annotation/SpecznakParts.h"

#include "draft2d/model/DraftHooks.h"
#include "draft2d/model/Typebuf.h"
#include "draft2d/model/geom.h"
#include "draft2d/model/typePrim.h"
#include "draft2d/model/typeStrih.h"
#include "draft2d/model/typeText.h"

#include <algorithm>
#include <cmath>


namespace {

struct TSignReader
{
    // Borrowed, so the sign must outlive the reader and the pointers it hands out.
    const TSpecznak &S;
    int Count() const { return S.Structur.Count(); }
    const TElement *El(int i) const { return signparts::Part(S, i); }
    const LIN *Line(int i) const { return signparts::LineOf(S, i); }
    const StrTxtNew *Text(int i) const { return signparts::TextOf(S, i); }
    const OKR *Circle(int i) const
    {
        const TElement *e = El(i);
        // The kind is tested first because static_cast checks nothing. Null for another kind lets
        // the callers use Circle as a test as well.
        return e && e->nom == ekOkr ? &static_cast<const TOkr *>(e)->TOk : nullptr;
    }
    int FirstText() const
    {
        for (int i = 0; i < Count(); ++i)
            if (Text(i))
                return i;
        return -1;
    }
    int FirstCircle() const
    {
        for (int i = 0; i < Count(); ++i)
            if (Circle(i))
                return i;
        return -1;
    }
    // Looks at the mark at the line's start; a line marked just at its end, such as a view arrow,
    // does not count.
    int FirstMarkedLine() const
    {
        for (int i = 0; i < Count(); ++i)
            if (Line(i) && El(i)->tipns != 0)
                return i;
        return -1;
    }
    // The style of the last text (the first with First).
    void Style(TSignParts &P, bool First = false) const
    {
        // Without a text P keeps its style fields, and BuildSign applies a style only when the
        // height is above 0.
        for (int k = 0; k < Count(); ++k) {
            const int i = First ? k : Count() - 1 - k;
            if (const StrTxtNew *t = Text(i)) {
                P.Height = t->hsim;
                P.FontName = t->FontName;
                P.Italic = t->Italic;
                return;
            }
        }
    }
    QStringList AllTexts() const
    {
        QStringList l;
        for (int i = 0; i < Count(); ++i)
            if (const StrTxtNew *t = Text(i))
                l << t->txt;
        return l;
    }
};

bool SignReadFramed(const TSignReader &R, TSignParts &P)
{
    const int n = R.Count();
    if (n < 4)
        return false;
    const int t = R.FirstText();
    const int leaderEnd = t >= 0 ? t : n - 4;
    for (int i = 0; i < leaderEnd; ++i) {
        const LIN *l = R.Line(i);
        if (!l)
            break;
        // The first line gives both its ends and later ones their far end, so k lines make k + 1
        // points.
        if (P.Points.empty()) {
            P.Points.push_back(l->pl1);
            P.EndStart = R.El(i)->tipns;
        }
        P.Points.push_back(l->pl2);
    }
    if (P.Points.empty() || P.Number == 22) {
        // No leader: the box lies above and to the right of its anchor.
        const LIN *box = R.Line(n - 4);
        if (!box)
            return false;
        // Replaces whatever was collected by the single anchor point.
        P.Points.assign(1, box->pl1);
    }
    if (t >= 0)
        P.Texts[0] = R.Text(t)->txt;
    R.Style(P);
    return true;
}

// Recovers the leader, up to four texts and the quadrant of the frame. The quadrant goes into
// Lines as two signs, from which BuildSign makes the direction.
bool SignReadNote(const TSignReader &R, TSignParts &P)
{
    const int t = R.FirstText();
    const int n = R.Count();
    // The leader runs up to the first border (the line before the first
    // text); without texts every line is the leader.
    const int leaderEnd = t >= 1 ? t - 1 : n;
    for (int i = 0; i < leaderEnd; ++i) {
        const LIN *l = R.Line(i);
        if (!l)
            break;
        if (P.Points.empty()) {
            P.Points.push_back(l->pl1);
            P.EndStart = R.El(i)->tipns;
        }
        P.Points.push_back(l->pl2);
    }
    const QStringList texts = R.AllTexts();
    for (int i = 0; i < std::min<qsizetype>(4, texts.size()); ++i)
        P.Texts[size_t(i)] = texts[i];
    P.Height = NoteSignTextHeight(R.S);
    if (const StrTxtNew *first = t >= 0 ? R.Text(t) : nullptr) {
        P.FontName = first->FontName;
        P.Italic = first->Italic;
        // The first text's own height is the fallback when the sign as a whole yields none.
        if (P.Height <= 0)
            P.Height = first->hsim;
    }
    P.Angle = 0;
    const LIN *border = t >= 1 ? R.Line(t - 1) : nullptr;
    const bool flat = P.Number <= 26;
    // With no border there is no quadrant to read, so right and up are assumed, and at least one
    // leader line is required.
    if (!border) {
        P.Lines = {QStringLiteral("1"), QStringLiteral("1")};
        return !P.Points.empty();
    }
    const double across = SignMm(P.Height + 5);
    const Pnt corner = border->pl1;
    // Without a leader the anchor comes from the corner: the corner itself for numbers up to 26,
    // otherwise a point one text height plus 5 mm to its left.
    if (P.Points.empty())
        P.Points.push_back(flat ? corner : Pnt{corner.xp - across, corner.yp});
    const Pnt A = P.Points.back();
    // The frame's quadrant tells the direction.
    const bool right = flat ? corner.xp > A.xp - SignMm(0.01) : corner.xp > A.xp + SignMm(0.01);
    const bool up = corner.yp > A.yp - SignMm(0.01);
    P.Lines = {QString::number(right ? 1 : -1), QString::number(up ? 1 : -1)};
    return true;
}

// Undoes BuildSectionLine: the points come back as the path followed by the side point, the form
// BuildSectionLineFromGrips takes.
bool SignReadSection(const TSignReader &R, TSignParts &P)
{
    std::vector<LIN> strokes;
    int arrow = -1;
    for (int i = 0; i < R.Count(); ++i) {
        const LIN *l = R.Line(i);
        if (!l)
            continue;
        if (R.El(i)->tipns != 0) {
            // Unmarked lines count as strokes just up to the first arrow.
            if (arrow < 0)
                arrow = i;
        } else if (arrow < 0)
            strokes.push_back(*l);
    }
    if (strokes.size() < 2)
        return false;
    // End strokes start 3 mm outside the path, so the path point lies 3 mm along them.
    const auto outer = [](const LIN &s) { return signparts::Along(s.pl1, PntAngle(s.pl1, s.pl2), SignMm(3)); };
    P.Points.push_back(outer(strokes.front()));
    // A bend has two strokes starting at the same vertex, and one of them is enough. Three path
    // points give four strokes, and the loop takes stroke 1 alone.
    for (size_t i = 1; i + 2 < strokes.size(); i += 2)
        P.Points.push_back(strokes[i].pl1);
    P.Points.push_back(outer(strokes.back()));
    if (arrow >= 0) {
        // The arrow's unmarked end lies on the viewing side, so it serves as the side point.
        P.Points.push_back(R.Line(arrow)->pl2);
        const int t = R.FirstText();
        if (t >= 0)
            P.Texts[0] = R.Text(t)->txt;
    } else
        P.Points.push_back(P.Points.back());
    R.Style(P);
    return true;
}

// Works on what BuildMarkedLeader adds: marker, leader, Text 1, then the texts along the leader if
// there are any.
bool SignReadMarked(const TSignReader &R, TSignParts &P)
{
    const int m = R.FirstMarkedLine();
    if (m < 0)
        return false;
    const LIN &leader = *R.Line(m);
    P.Points.push_back(leader.pl1);
    P.EndStart = R.El(m)->tipns;
    Pnt C;
    const int c = R.FirstCircle();
    if (P.Number <= 36) {
        if (c < 0)
            return false;
        C = R.Circle(c)->pl1;
    } else {
        // The marker's sides come before the leader, so a leader at place 0 means there is no
        // triangle to read the centre from.
        const LIN *top = R.Line(0);
        if (!top || m == 0)
            return false;
        C = Pnt{top->pl1.xp, top->pl1.yp - SignMm(8.6)};
    }
    P.Points.push_back(C);
    bool firstText = true;
    for (int i = 0; i < R.Count(); ++i) {
        const StrTxtNew *t = R.Text(i);
        if (!t)
            continue;
        if (firstText) {
            P.Texts[0] = t->txt;
            firstText = false;
            continue;
        }
        // Text 2 lies on the left of its reading direction, Text 3 on the right.
        const Pnt d = signparts::Along(Pnt{}, t->nakstr, 1);
        // A cross product, positive on the left of the reading direction. For slope 0 and a text 2
        // mm above the leader's end it is 1 * 2, so the text is Text 2.
        const double side = d.xp * (t->tp.yp - leader.pl2.yp) - d.yp * (t->tp.xp - leader.pl2.xp);
        P.Texts[side > 0 ? 1 : 2] = t->txt;
    }
    R.Style(P);
    return true;
}

} // namespace

// The reverse of BuildSign: elements are found by their place and kind, so a change in a builder's
// order has to be repeated here. Parts is reset first, and after a false result it may be partly
// filled.
bool ReadBackSign(const TSpecznak &Sign, TSignParts &Parts)
{
    Parts = TSignParts{};
    Parts.Number = Sign.nomspc;
    const TSignReader R{Sign};
    if (const TElement *e = R.El(0))
        Parts.Color = e->ColorEl;
    switch (SignFamily(Sign.nomspc)) {
    case TSignFamily::LeaderShelf: {
        const LIN *leader = R.Line(0);
        if (!leader)
            return false;
        const LIN *shelf = R.Line(1);
        // A missing shelf repeats the leader's end, so that BuildSign still gets its three points.
        Parts.Points = {leader->pl1, leader->pl2, shelf ? shelf->pl2 : leader->pl2};
        Parts.EndStart = R.El(0)->tipns;
        Parts.EndEnd = R.El(0)->tipks;
        ReadBackShelfTexts(Sign, Parts.Texts);
        R.Style(Parts);
        return true;
    }
    case TSignFamily::TextList: {
        const LIN *leader = R.Line(0);
        if (!leader)
            return false;
        Parts.Points = {leader->pl1, leader->pl2};
        Parts.Lines = ReadBackTextList(Sign);
        R.Style(Parts);
        return true;
    }
    case TSignFamily::FramedText: return SignReadFramed(R, Parts);
    case TSignFamily::NoteFrame: return SignReadNote(R, Parts);
    case TSignFamily::CircleCallout: {
        const OKR *c = R.Circle(0);
        const LIN *leader = R.Line(1);
        if (!c || !leader)
            return false;
        const LIN *shelf = R.Line(2);
        // The sign keeps the radius but not the point that set it; a point straight to the right
        // of the centre gives the same radius again.
        Parts.Points = {c->pl1, Pnt{c->pl1.xp + c->RO, c->pl1.yp}, leader->pl2, shelf ? shelf->pl2 : leader->pl2};
        if (R.FirstText() >= 0)
            Parts.Texts[0] = R.Text(R.FirstText())->txt;
        R.Style(Parts);
        return true;
    }
    case TSignFamily::OutlineCallout: {
        // The outline takes places 0 to 3, so the leader is 4 and the shelf 5. Sides 0 and 2 start
        // at the two given points.
        const LIN *side1 = R.Line(0), *side2 = R.Line(2), *leader = R.Line(4);
        if (!side1 || !side2 || !leader)
            return false;
        const LIN *shelf = R.Line(5);
        Parts.Points = {side1->pl1, side2->pl1, leader->pl2, shelf ? shelf->pl2 : leader->pl2};
        if (R.FirstText() >= 0)
            Parts.Texts[0] = R.Text(R.FirstText())->txt;
        R.Style(Parts);
        return true;
    }
    case TSignFamily::ViewLabel: {
        Parts.Points = {Sign.Tp};
        Parts.Angle = R.FirstCircle() >= 0 ? 1 : 0;   // the rotated mark
        double smallest = 0;
        // The label is drawn at twice the height of the rest, so the smallest height is the
        // measure for telling them apart.
        for (int i = 0; i < R.Count(); ++i)
            if (const StrTxtNew *t = R.Text(i))
                smallest = smallest > 0 ? std::min(smallest, t->hsim) : t->hsim;
        const auto number = [](QString s, bool &Ok) { return s.replace(QLatin1Char(','), QLatin1Char('.')).toDouble(&Ok); };
        double labelHeight = 0;
        for (int i = 0; i < R.Count(); ++i) {
            const StrTxtNew *t = R.Text(i);
            if (!t)
                continue;
            const QString &s = t->txt;
            bool isNumber = false;
            number(s, isNumber);
            if (s.size() >= 2 && s.startsWith(QLatin1Char('(')) && s.endsWith(QLatin1Char(')')))
                Parts.Texts[0] = s.mid(1, s.size() - 2);
            else if (i == R.FirstText() && t->tp.Equals(Sign.Tp) && (t->hsim > smallest * 1.5 || !isNumber)) {
                Parts.Texts[1] = s;
                labelHeight = t->hsim;
            } else
                Parts.Texts[2] = s;
            Parts.FontName = t->FontName;
            Parts.Italic = t->Italic;
        }
        // Gives back the current height, not the label's. A label of 10 mm beside texts of 5 gives
        // 5, and a label alone gives 10 / 2 = 5.
        Parts.Height = labelHeight > smallest * 1.5 || labelHeight == 0 ? smallest : labelHeight / 2;
        return true;
    }
    case TSignFamily::MarkedLeader: return SignReadMarked(R, Parts);
    case TSignFamily::ViewArrow: {
        const LIN *arrow = R.Line(0);
        if (!arrow)
            return false;
        Parts.Points = {arrow->pl1};
        Parts.Angle = PntAngle(arrow->pl1, arrow->pl2);
        if (R.FirstText() >= 0)
            Parts.Texts[0] = R.Text(R.FirstText())->txt;
        R.Style(Parts);
        return true;
    }
    case TSignFamily::SectionLine: return SignReadSection(R, Parts);
    case TSignFamily::Roughness: {
        const LIN *shortLeg = R.Line(0), *longLeg = R.Line(1);
        if (!shortLeg || !longLeg)
            return false;
        Parts.Points = {shortLeg->pl1, shortLeg->pl2};
        // The axis halves the legs; the surface runs across it.
        const double a = PntAngle(shortLeg->pl1, shortLeg->pl2);
        const double b = PntAngle(longLeg->pl1, longLeg->pl2);
        // Norm keeps the half angle right across zero: legs at 10 and 310 degrees differ by 60, so
        // the axis is 340. The usual 120 and 60 give axis 90 and surface 0. The surface may come
        // back turned by 180 degrees, which is the same line, and the second point fixes the side.
        double axis = b + signparts::Norm(a - b) / 2;
        Parts.Angle = signparts::Norm(axis - M_PI / 2);
        ReadBackRoughnessTexts(Sign, shortLeg->pl2, Parts.Texts[0], Parts.Texts[1], Parts.Texts[2]);
        R.Style(Parts, true);
        return true;
    }
    case TSignFamily::MultiLeader: {
        int shelf = -1;
        // The shelf is the first line without a mark at either end; the leaders are marked at
        // their start.
        for (int i = 0; i < R.Count() && shelf < 0; ++i)
            if (R.Line(i) && R.El(i)->tipns == 0 && R.El(i)->tipks == 0)
                shelf = i;
        const int m = R.FirstMarkedLine();
        if (shelf < 0 || m < 0)
            return false;
        Parts.Points = {R.Line(m)->pl1, R.Line(shelf)->pl1, R.Line(shelf)->pl2};
        // Further leaders add their starts after the three fixed points; their common end is the
        // shelf's start, already in place 1.
        for (int i = m + 1; i < R.Count(); ++i)
            if (R.Line(i) && R.El(i)->tipns != 0)
                Parts.Points.push_back(R.Line(i)->pl1);
        ReadBackShelfTexts(Sign, Parts.Texts);
        R.Style(Parts);
        return true;
    }
    case TSignFamily::PointMark:
        // A cross gives its centre as the middle of its first line, a dot as the centre of its
        // circle.
        if (const LIN *l = R.Line(0))
            Parts.Points = {MidPnt(l->pl1, l->pl2)};
        else if (const OKR *c = R.Circle(0))
            Parts.Points = {c->pl1};
        else
            return false;
        return true;
    case TSignFamily::TriangleLine: {
        const LIN *l = R.Line(0);
        if (!l)
            return false;
        Parts.Points = {l->pl1};
        Parts.Angle = PntAngle(l->pl1, l->pl2);
        return true;
    }
    case TSignFamily::CircledText: {
        const OKR *c = R.Circle(0);
        if (!c)
            return false;
        Parts.Points = {c->pl1};
        if (R.FirstText() >= 0)
            Parts.Texts[0] = R.Text(R.FirstText())->txt;
        R.Style(Parts);
        return true;
    }
    case TSignFamily::None: break;
    }
    return false;
}

// Checks the number of points before indexing them and draws nothing when there are too few. The
// order in Points and Texts is the one ReadBackSign writes, not the builders' parameter order, so
// several calls below swap arguments.
bool BuildSign(const TSignParts &P)
{
    TDraftState &st = DraftState();
    Tparraz80 style = st.ParRazmer80;
    if (P.Height > 0) {
        style.htxtrn = P.Height;
        style.FontName = P.FontName;
        style.Italic = P.Italic;
    }
    // The sign's own text style holds for this call alone. The scope also undoes the height change
    // that BuildMarkedLeader can leave behind.
    TDraftValueScope<Tparraz80> keep(st.ParRazmer80, style);
    const auto &pt = P.Points;
    const auto &t = P.Texts;
    const int n = P.Number;
    switch (SignFamily(n)) {
    case TSignFamily::LeaderShelf:
        if (pt.size() < 3)
            return false;
        BuildLeaderShelfSign(n, pt[0], pt[1], pt[2], t[0], t[1], t[2], t[3], P.EndStart, P.EndEnd);
        return true;
    case TSignFamily::TextList:
        if (pt.size() < 2)
            return false;
        BuildLeaderTextList(true, pt[0], pt[1], P.Lines);
        return true;
    case TSignFamily::FramedText:
        if (pt.empty())
            return false;
        BuildFramedLeader(true, n, pt, t[0], P.EndStart);
        return true;
    case TSignFamily::NoteFrame: {
        if (pt.empty() || P.Lines.size() < 2)
            return false;
        const Pnt dir{P.Lines[0].toDouble(), P.Lines[1].toDouble()};
        BuildNoteLeader(true, n, pt, dir, t, P.EndStart);
        return true;
    }
    case TSignFamily::CircleCallout:
        if (pt.size() < 4)
            return false;
        BuildCircleCallout(true, pt[0], pt[1], t[0], pt[3], pt[2]);
        return true;
    case TSignFamily::OutlineCallout:
        if (pt.size() < 4)
            return false;
        return BuildOutlineSign(true, n, pt[0], pt[1], t[0], pt[3], pt[2]);
    case TSignFamily::ViewLabel: {
        if (pt.empty() || !st.OutBufer)
            return false;
        // The label adds a sign of its own: build it aside and take its parts.
        TOblBufer aside(1000);
        // Taken before the label is built, so the parts go to the caller's buffer and not into a
        // sign within a sign.
        TOblBufer *out = st.OutBufer;
        bool ok = false;
        const double number = QString(t[2]).replace(QLatin1Char(','), QLatin1Char('.')).toDouble(&ok);
        // A text that is no number becomes 0, which BuildViewLabel leaves out.
        BuildViewLabel(aside, pt[0], t[0], P.Angle != 0, t[1], ok ? number : 0);
        if (aside.Count() == 1)
            for (TOblBufer &nested = *aside.Items(0)->NestedBufer(); nested.Count() > 0;)
                out->Add(nested.Extract(0));
        return true;
    }
    case TSignFamily::MarkedLeader:
        if (pt.size() < 2)
            return false;
        BuildMarkedLeader(SignCode(n), true, pt[0], t[2], t[1], t[0], pt[1]);
        return true;
    case TSignFamily::ViewArrow:
        if (pt.empty())
            return false;
        BuildViewArrow(true, pt[0], t[0], P.Angle);
        return true;
    case TSignFamily::SectionLine:
        if (pt.size() < 3)
            return false;
        // The whole list is passed on, its last point being the side.
        BuildSectionLineFromGrips(true, pt, t[0]);
        return true;
    case TSignFamily::Roughness:
        if (pt.size() < 2)
            return false;
        BuildRoughnessSign(SignCode(n), true, pt[0], t[2], t[1], t[0], pt[1], P.Angle);
        return true;
    case TSignFamily::MultiLeader:
        if (pt.size() < 3)
            return false;
        BuildLeaderShelfSign(47, pt[0], pt[1], pt[2], t[0], t[1], QString(), QString(), 1, 0);
        // The extra leaders run to the shelf's start and carry their mark at the free end, where
        // ReadBackSign looks for it.
        for (size_t i = 3; i < pt.size(); ++i)
            signparts::Line(true, pt[i], pt[1], 2, 1, 0);
        return true;
    case TSignFamily::PointMark:
        if (pt.empty())
            return false;
        BuildPointMark(n, pt[0]);
        return true;
    case TSignFamily::TriangleLine:
        if (pt.empty())
            return false;
        BuildTriangleLine(n, pt[0], P.Angle);
        return true;
    case TSignFamily::CircledText:
        if (pt.empty())
            return false;
        BuildCircledText(true, pt[0], t[0]);
        return true;
    case TSignFamily::None: break;
    }
    return false;
}
