/*
 * Picks the grips and the starting texts of a special sign by branching on its nomspc and reading
 * the parts at the positions that number's rule expects. SpecznakGrips wraps the sign in TParts
 * and lets Rule push points and texts into one TSignGrips. The checked accessors throw TNoFit at
 * the first part that is absent or of another kind, so a rule reads parts without testing them
 * first. The catch then drops whatever was collected and returns the anchor alone, with Damaged
 * set.
 */
#include "draft2d/editor/SignGrips.h"

#include "draft2d/model/typePrim.h"
#include "draft2d/model/typeStrih.h"
#include "draft2d/model/typeText.h"

namespace {

// Thrown inside the rules when a part is missing or of another kind.
struct TNoFit
{
};

// A checked view of the sign's parts. It keeps a reference, so the sign must outlive it. The Is
// tests answer false for an index outside 0..Count()-1, while Line, Text and Circle throw there;
// their casts rely on nom having been compared first.
class TParts
{
public:
    explicit TParts(const TSpecznak &S) : FS(S) {}
    int Count() const { return FS.Structur.Count(); }
    const TElement *Part(int i) const { return i >= 0 && i < Count() ? FS.Structur.Items(i) : nullptr; }
    bool IsLine(int i) const { return Part(i) && Part(i)->nom == ekLin; }
    bool IsText(int i) const { return Part(i) && Part(i)->nom == ekText; }
    bool IsCircle(int i) const { return Part(i) && Part(i)->nom == ekOkr; }
    const LIN &Line(int i) const
    {
        if (!IsLine(i))
            throw TNoFit{};
        return static_cast<const TLin *>(Part(i))->Tli;
    }
    const StrTxtNew &Text(int i) const
    {
        if (!IsText(i))
            throw TNoFit{};
        return static_cast<const TText *>(Part(i))->Tte;
    }
    const OKR &Circle(int i) const
    {
        if (!IsCircle(i))
            throw TNoFit{};
        return static_cast<const TOkr *>(Part(i))->TOk;
    }
    // tipns belongs to the pl1 end and tipks to the pl2 end; the rule of sign 47 depends on this
    // pairing.
    bool MarkedAtStart(int i) const { return IsLine(i) && Part(i)->tipns != 0; }
    bool Marked(int i) const { return IsLine(i) && (Part(i)->tipns != 0 || Part(i)->tipks != 0); }

private:
    const TSpecznak &FS;
};

// The first text becomes the current text, later ones the further buffers.
void AddText(TSignGrips &G, const StrTxtNew &T)
{
    G.Texts.push_back(T);
}

// The order of the pushes is the order of the grips. A throw can leave G half filled, so the
// caller must discard it.
void Rule(const TSpecznak &S, const TParts &P, TSignGrips &G)
{
    const int n = S.nomspc;
    auto &g = G.Points;
    const int count = P.Count();
    if (n >= 1 && n <= 18) {
        g.push_back(S.Tp);
        g.push_back(P.Line(0).pl2);
        if (count > 1)
            g.push_back(P.Line(1).pl2);
        // Part 2 must be a text here. The loop starts at the same index, so that text becomes the
        // current one; later parts that are not texts are passed over. Two lines and two texts
        // give four points and two texts.
        if (count > 2) {
            g.push_back(P.Text(2).tp);
            for (int i = 2; i < count; ++i)
                if (P.IsText(i))
                    AddText(G, P.Text(i));
        }
    } else if (n == 19) {
        g.push_back(S.Tp);
        g.push_back(P.Line(0).pl2);
        if (count > 1) {
            g.push_back(P.Text(1).tp);
            AddText(G, P.Text(1));
        }
    } else if (n >= 20 && n <= 22) {
        if (n == 22)
            g.push_back(S.Tp);
        // The last four parts are not looked at: of six parts only 0 and 1 are visited, and with
        // four or fewer the loop does not run.
        for (int i = 0; i < count - 4; ++i) {
            if (P.IsLine(i)) {
                if (i == 0)
                    g.push_back(P.Line(i).pl1);
                g.push_back(P.Line(i).pl2);
            } else {
                g.push_back(P.Text(i).tp);
                AddText(G, P.Text(i));
            }
        }
    } else if (n >= 23 && n <= 30) {
        if (P.IsLine(0))
            g.push_back(P.Line(0).pl1);
        // Collects the leader's ends up to the first text. A part before it that is neither line
        // nor text throws in Line.
        int i = 0;
        for (; i < count && !P.IsText(i); ++i)
            g.push_back(P.Line(i).pl2);
        if (i >= count)
            return;   // no texts: the leader points only
        if (g.empty())
            throw TNoFit{};
        // The text's point replaces the last leader end instead of following it: two leader lines
        // give the start, the first end and the text point. A text as part 0 leaves nothing to
        // replace, hence the throw above.
        const Pnt textGrip = P.Text(i).tp;
        g.back() = textGrip;
        for (int j = i; j < count; ++j)
            if (P.IsText(j))
                AddText(G, P.Text(j));
        // The last part must be a line. When it touches the text grip, the part before it is used
        // instead and must be a line too.
        int last = count - 1;
        const auto touches = [&](const LIN &L) { return L.pl1.Equals(textGrip) || L.pl2.Equals(textGrip); };
        if (touches(P.Line(last)))
            --last;
        const LIN &L = P.Line(last);
        // Signs 23 to 26 compare X, 27 to 30 compare Y. The end level with the text grip is
        // dropped and the other one becomes the grip: with the text at X 10 and a line from X 10
        // to X 40, the end at 40 is taken.
        const bool flat = n <= 26;
        const bool same = flat ? SameReal(L.pl1.xp, textGrip.xp) : SameReal(L.pl1.yp, textGrip.yp);
        g.push_back(same ? L.pl2 : L.pl1);
    } else if (n == 31) {
        g.push_back(S.Tp);
        for (int i = 0; i < count; ++i) {
            if (P.IsLine(i))
                g.push_back(P.Line(i).pl2);
            else if (P.IsCircle(i)) {
                const OKR &o = P.Circle(i);
                g.push_back(Pnt{o.XOC() + o.RO, o.YOC()});
            } else {
                g.push_back(P.Text(i).tp);
                AddText(G, P.Text(i));
            }
        }
    } else if (n == 32 || n == 33) {
        g.push_back(S.Tp);
        g.push_back(P.Line(2).pl1);
        for (int i = 4; i < count; ++i) {
            if (P.IsLine(i))
                g.push_back(P.Line(i).pl2);
            else if (P.IsText(i)) {
                g.push_back(P.Text(i).tp);
                AddText(G, P.Text(i));
            }
        }
    } else if (n >= 35 && n <= 38) {
        // If no line is marked at its start, m ends at count and Line(m) throws, which leaves the
        // anchor only.
        int m = 0;
        while (m < count && !P.MarkedAtStart(m))
            ++m;
        g.push_back(P.Line(m).pl1);
        g.push_back(P.Line(m).pl2);
        bool first = true;
        for (int i = 0; i < count; ++i)
            if (P.IsText(i)) {
                if (first)
                    g.push_back(P.Text(i).tp);
                first = false;
                if (G.Texts.size() < 3)
                    AddText(G, P.Text(i));
            }
    } else if (n == 39) {
        g.push_back(S.Tp);
        g.push_back(P.Line(0).pl2);
        g.push_back(P.Text(1).tp);
        AddText(G, P.Text(1));
    } else if (n == 40) {
        g.push_back(S.Tp);
        int firstMarked = 0;
        while (firstMarked < count && !P.MarkedAtStart(firstMarked))
            ++firstMarked;
        P.Line(firstMarked);   // there must be one
        // A pair of neighbouring unmarked lines gives one grip, their common end: (0,0)-(5,0) and
        // (5,0)-(5,4) give (5,0). The part just before the first marked line never joins a pair. A
        // pair without a common end does not fit the rule.
        const auto walks = [&](int i) { return P.IsLine(i) && !P.MarkedAtStart(i) && i != firstMarked - 1; };
        for (int i = 1; i < count;) {
            if (walks(i) && i + 1 < count && walks(i + 1)) {
                const LIN &a = P.Line(i), &b = P.Line(i + 1);
                if (a.pl1.Equals(b.pl1) || a.pl1.Equals(b.pl2))
                    g.push_back(a.pl1);
                else if (a.pl2.Equals(b.pl1) || a.pl2.Equals(b.pl2))
                    g.push_back(a.pl2);
                else
                    throw TNoFit{};
                i += 2;
            } else
                ++i;
        }
        g.push_back(P.Line(firstMarked).pl1);
        G.WorkPoint3 = P.Line(firstMarked).pl2;
        std::vector<StrTxtNew> texts;
        for (int i = 0; i < count; ++i)
            if (P.IsText(i)) {
                g.push_back(P.Text(i).tp);
                texts.push_back(P.Text(i));
            }
        // The last text is the current one.
        if (!texts.empty())
            G.Texts.push_back(texts.back());
    } else if (n >= 41 && n <= 46) {
        g.push_back(S.Tp);
        g.push_back(P.Line(0).pl2);
        int texts = 0;
        for (int i = 0; i < count && texts < 3; ++i)
            if (P.IsText(i)) {
                if (texts == 0)
                    g.push_back(P.Text(i).tp);
                AddText(G, P.Text(i));
                ++texts;
            }
        // The end of part 0 was provisional: the first line starting at the anchor supplies grip 1
        // instead. Without such a line the provisional point stays.
        for (int i = 0; i < count; ++i)
            if (P.IsLine(i) && P.Line(i).pl1.Equals(S.Tp)) {
                g[1] = P.Line(i).pl2;
                break;
            }
    } else if (n == 47) {
        int m = 0;
        while (m < count && !(P.IsLine(m) && !P.Marked(m)))
            ++m;
        g.push_back(P.Line(m).pl1);
        g.push_back(P.Line(m).pl2);
        const auto shown = [&](const Pnt &q) {
            for (const Pnt &x : g)
                if (x.Equals(q))
                    return true;
            return false;
        };
        // A line marked at both ends gives only its start. Points already among the grips are
        // skipped, so several marked lines meeting in one point show one grip there.
        for (int i = 0; i < count; ++i)
            if (P.Marked(i)) {
                const Pnt q = P.MarkedAtStart(i) ? P.Line(i).pl1 : P.Line(i).pl2;
                if (!shown(q))
                    g.push_back(q);
            }
        for (int i = 0; i < count; ++i)
            if (P.IsText(i)) {
                if (G.Texts.empty())
                    g.push_back(P.Text(i).tp);
                AddText(G, P.Text(i));
            }
    } else if (n == 50 || n == 51) {
        g.push_back(S.Tp);
        // Without parts the index is -1, which Line rejects by throwing.
        g.push_back(P.Line(count - 1).pl2);
    } else if (n == 52) {
        g.push_back(S.Tp);
        // Text 1 goes in first to be the current one. The loop still gives it a grip but does not
        // add it again: texts at 0, 1 and 2 are stored as 1, 0, 2.
        AddText(G, P.Text(1));
        for (int i = 0; i < count; ++i)
            if (P.IsText(i)) {
                g.push_back(P.Text(i).tp);
                if (i != 1)
                    AddText(G, P.Text(i));
            }
    }
    // 34, 48, 49 and the numbers no sign has: no grips.
}

} // namespace

TSignGrips SpecznakGrips(const TSpecznak &Sign)
{
    TSignGrips g;
    const TParts parts(Sign);
    try {
        Rule(Sign, parts, g);
    } catch (const TNoFit &) {
        // Rule may have pushed points before it threw, so the result starts again from empty.
        g = TSignGrips{};
        g.Points.push_back(Sign.Tp);
        g.Damaged = true;
    }
    return g;
}
