/*
 * Two independent owning lists are built, queried and compared here: named part records with their
 * sizes and counts, and hole points with their position, diameter, depth and flags. A part record
 * has to be added before sizes or hole counts can be accumulated on it by name; the totals are
 * then worked out from the records on each request, with nothing cached. Hole points enter through
 * one basic add, which the fuller add, the copy and the stream loader all end in. Two hole lists
 * can also be matched regardless of order, each measured from its own origin.
 */
#include "draft2d/model/gprdatM.h"

#include "draft2d/model/OwnedListImpl.h"
#include "draft2d/model/geom.h"

#include "core/VtReaderWriter.h"
#include "platform/SysUtils.h"

#include <functional>

namespace {

// A + B, or ERangeError when it leaves the 32-bit range.
int32_t CheckedAdd(int32_t A, int32_t B)
{
    int32_t r;
    // The builtin adds without undefined behaviour and returns true when the exact sum does not
    // fit: 2147483647 + 1 throws instead of wrapping to a negative count.
    if (__builtin_add_overflow(A, B, &r))
        throw ERangeError(QString::fromLatin1(SysConst::SRangeError));
    return r;
}

} // namespace

// ---------------------------------------------------------------------------
// TMasDl

TMasDl::TMasDl() = default;
TMasDl::~TMasDl() = default;

// The reference is writable even through a const list. It survives later additions, because the
// vector holds pointers and only those move when it grows; it dies with the record in AllClear.
TZapdl &TMasDl::Items(int I) const
{
    return OwnedItem(FItems, I);
}

// Always appends, without looking for Name, so one name may own several records. The a, b, dl and
// hole counts are not set here; AddParAB and AddParOtw add to them afterwards.
void TMasDl::AddPar(int32_t Type, const QString &Name, double Tl, double S, double Dl1, double Dl2, double Dl3,
                    double Dlk1, double Dlk2, int32_t Kr)
{
    auto r = std::make_unique<TZapdl>();
    r->tipP = Type;
    r->imj = Name;
    r->tl = Tl;
    r->s = S;
    r->dl1 = Dl1;
    r->dl2 = Dl2;
    r->dl3 = Dl3;
    r->dlk1 = Dlk1;
    r->dlk2 = Dlk2;
    r->CountKromka = Kr;
    r->CountPanel = 1;
    FItems.push_back(std::move(r));
}

namespace {

TZapdl *FirstNamed(const std::vector<std::unique_ptr<TZapdl>> &Items, const QString &Name)
{
    for (const auto &r : Items) {
        if (r->imj == Name)
            return r.get();
    }
    return nullptr;
}

} // namespace

// Accumulates on the first record of that name only. Dai_Kol sums over all records with the name,
// so adding to each of them would count the same amount several times. With a at 600, a call with
// A = 400 leaves 1000. An unknown name changes nothing.
void TMasDl::AddParAB(const QString &Name, double A, double B, double Dl)
{
    if (TZapdl *r = FirstNamed(FItems, Name)) {
        r->a += A;
        r->b += B;
        r->dl += Dl;
    }
}

void TMasDl::AddParOtw(const QString &Name, int32_t Through, int32_t Blind, int32_t Edge)
{
    if (TZapdl *r = FirstNamed(FItems, Name)) {
        r->CountOtwSk = CheckedAdd(r->CountOtwSk, Through);
        r->CountOtwGl = CheckedAdd(r->CountOtwGl, Blind);
        r->CountOtwTr = CheckedAdd(r->CountOtwTr, Edge);
    }
}

void TMasDl::Copy(const TZapdl &Record)
{
    auto r = std::make_unique<TZapdl>();
    r->tipP = Record.tipP;
    r->imj = Record.imj;
    r->tl = Record.tl;
    r->s = Record.s;
    r->a = Record.a;
    r->b = Record.b;
    r->dl = Record.dl;
    r->dl1 = Record.dl1;
    r->dl2 = Record.dl2;
    r->dl3 = Record.dl3;
    r->dlk1 = Record.dlk1;
    r->dlk2 = Record.dlk2;
    r->CountOtwSk = Record.CountOtwSk;
    r->CountOtwGl = Record.CountOtwGl;
    r->CountOtwTr = Record.CountOtwTr;
    r->CountKromka = Record.CountKromka;
    FItems.push_back(std::move(r));
}

double TMasDl::Dai_Kol(const QString &Name, int32_t N) const
{
    // This total covers the whole list and ignores Name. It is summed in 32-bit integers, so it
    // throws on overflow, unlike the sums in double below.
    if (N == msAllHoles) {
        int32_t n = 0;
        for (const auto &r : FItems)
            n = CheckedAdd(n, CheckedAdd(CheckedAdd(r->CountOtwSk, r->CountOtwGl), r->CountOtwTr));
        return n;
    }
    // The switch only picks what one record contributes; the loop at the end does the name
    // filtering and summing for every kind. A new kind therefore needs just one more case.
    std::function<double(const TZapdl &)> term;
    switch (N) {
    // Areas scale by a millionth and lengths by a thousandth: s = 240000 gives 0.24, dl1 = 2500
    // gives 2.5.
    case msArea: term = [](const TZapdl &r) { return r.s * 1e-6; }; break;
    case msOutline1: term = [](const TZapdl &r) { return r.dl1 * 0.001; }; break;
    case msOutline2: term = [](const TZapdl &r) { return r.dl2 * 0.001; }; break;
    case msOutline3: term = [](const TZapdl &r) { return r.dl3 * 0.001; }; break;
    case msBand: term = [](const TZapdl &r) { return (r.dlk1 + r.dlk2) * 0.001; }; break;
    case msHoles:
        // Converting the first count makes both additions run in double, so large counts cannot
        // overflow an int here.
        term = [](const TZapdl &r) { return double(r.CountOtwSk) + r.CountOtwGl + r.CountOtwTr; };
        break;
    case msDoors: term = [](const TZapdl &r) { return double(r.CountDwer); }; break;
    case msBandStraight: term = [](const TZapdl &r) { return r.dlk1 * 0.001; }; break;
    case msBandCurved: term = [](const TZapdl &r) { return r.dlk2 * 0.001; }; break;
    case msBandPieces: term = [](const TZapdl &r) { return double(r.CountKromka); }; break;
    case msSizeA: term = [](const TZapdl &r) { return r.a * 0.001; }; break;
    case msBlindHoles: term = [](const TZapdl &r) { return double(r.CountOtwGl); }; break;
    case msSizeB: term = [](const TZapdl &r) { return r.b * 0.001; }; break;
    case msPanels: term = [](const TZapdl &r) { return double(r.CountPanel); }; break;
    case msEdgeHoles: term = [](const TZapdl &r) { return double(r.CountOtwTr); }; break;
    case msThroughHoles: term = [](const TZapdl &r) { return double(r.CountOtwSk); }; break;
    default: return 0;
    }
    double sum = 0;
    for (const auto &r : FItems) {
        if (r->imj == Name)
            sum += term(*r);
    }
    return sum;
}

double TMasDl::Dai_Tol(const QString &Name) const
{
    double t = 0;
    for (const auto &r : FItems) {
        // No break: with several records of the name the last one decides, and 0 comes back when
        // there is none.
        if (r->imj == Name)
            t = r->tl;
    }
    return t;
}

void TMasDl::AllClear()
{
    FItems.clear();
}

// ---------------------------------------------------------------------------
// TmaspntOtw

TmaspntOtw::TmaspntOtw() = default;
TmaspntOtw::~TmaspntOtw() = default;

TpntOtw &TmaspntOtw::Items(int I) const
{
    return OwnedItem(FItems, I);
}

void TmaspntOtw::AddO(const Pnt &P, bool Through, double Diam, double Depth, bool Edge, bool Front,
                      const QString &Name, int32_t Index, int32_t Type)
{
    auto p = std::make_unique<TpntOtw>();
    p->tp2 = P;
    p->skw = Through;
    p->diam = Diam;
    p->Gl = Depth;
    p->torec = Edge;
    p->speredi = Front;
    p->imjk = Name;
    p->indk = Index;
    p->tipk = Type;
    FItems.push_back(std::move(p));
}

void TmaspntOtw::AddOK(const Pnt &P, bool Through, double Diam, double Depth, double Angle, double Dx, bool Edge,
                       bool Front, const QString &Name, int32_t Index, int32_t Type)
{
    // An edge hole is never stored as through here, whatever the caller passes. AddO itself keeps
    // both flags as given; Copy and LoadFile come this way and so apply the rule.
    AddO(P, Through && !Edge, Diam, Depth, Edge, Front, Name, Index, Type);
    // AddO has just appended the point, so back() is that point; nothing may be added in between.
    FItems.back()->Ugolk = Angle;
    FItems.back()->dx = Dx;
}

void TmaspntOtw::Copy(const TmaspntOtw &Other)
{
    // Other may be this list: copy only the points it holds now.
    const int n = Other.Count();
    for (int i = 0; i < n; ++i) {
        const TpntOtw p = *Other.FItems[size_t(i)];
        AddOK(p.tp2, p.skw, p.diam, p.Gl, p.Ugolk, p.dx, p.torec, p.speredi, p.imjk, p.indk, p.tipk);
    }
}

// Tells whether the two lists hold the same holes once each is shifted by its own offset: x = 110
// with Dx1 = 10 meets x = 150 with Dx2 = 50, both being 100. Type and index are not compared,
// names only on request. Two empty lists are equal.
bool TmaspntOtw::SrawniOtw(const TmaspntOtw &Other, bool CompareNames, double Dx1, double Dy1, double Dx2,
                           double Dy2) const
{
    const int n = Count();
    if (n != Other.Count())
        return false;
    const auto matches = [&](const TpntOtw &p, const TpntOtw &q) {
        return RealEqual(p.tp2.xp - Dx1, q.tp2.xp - Dx2) && RealEqual(p.tp2.yp - Dy1, q.tp2.yp - Dy2) &&
               RealEqual(p.diam, q.diam) && RealEqual(p.Gl, q.Gl) && RealEqual(p.Ugolk, q.Ugolk) &&
               RealEqual(p.dx, q.dx) && (p.skw || (p.torec == q.torec && p.speredi == q.speredi)) &&
               (!CompareNames || p.imjk == q.imjk);
    };
    // Each point of Other answers for one point of this list only: points
    // are paired by augmenting paths, so that the order of the lists and
    // points close to more than one partner never decide.
    std::vector<int> partnerOf(size_t(n), -1);   // Other's point -> this list's
    std::vector<char> visited;
    // Finds a partner for point i, moving earlier points to other partners if needed. Say point 0
    // took X but also fits Y, and point 1 fits only X: pair(1) reaches X, pair(0) moves to Y, and
    // X goes to point 1. It is a std::function because the lambda has to call itself.
    std::function<bool(int)> pair = [&](int i) {
        for (int j = 0; j < n; ++j) {
            if (visited[size_t(j)] || !matches(*FItems[size_t(i)], *Other.FItems[size_t(j)]))
                continue;
            // Marked before the recursion, so that a search tries each point of Other once and
            // cannot go round in circles.
            visited[size_t(j)] = 1;
            if (partnerOf[size_t(j)] < 0 || pair(partnerOf[size_t(j)])) {
                partnerOf[size_t(j)] = i;
                return true;
            }
        }
        return false;
    };
    for (int i = 0; i < n; ++i) {
        // A free partner first: the usual case costs one pass.
        bool paired = false;
        for (int j = 0; j < n && !paired; ++j) {
            if (partnerOf[size_t(j)] < 0 && matches(*FItems[size_t(i)], *Other.FItems[size_t(j)])) {
                partnerOf[size_t(j)] = i;
                paired = true;
            }
        }
        // The marks belong to one search; left over from the previous point, they would hide
        // partners that are possible now.
        visited.assign(size_t(n), 0);
        // If even rearranging finds no partner for i, no complete pairing exists, so the answer is
        // final. As the counts are equal, pairing every point here also uses up every point of
        // Other.
        if (!paired && !pair(i))
            return false;
    }
    return true;
}

bool TmaspntOtw::FindP(const Pnt &P) const
{
    for (const auto &p : FItems) {
        if (PntEqual(p->tp2, P))
            return true;
    }
    return false;
}

void TmaspntOtw::Delete(int I)
{
    OwnedItem(FItems, I);
    FItems.erase(FItems.begin() + I);
}

// Removes the points that are not through on the given side, edge holes included; through points
// stay whichever side they carry.
void TmaspntOtw::DelOtw(bool Front)
{
    std::erase_if(FItems, [Front](const std::unique_ptr<TpntOtw> &p) { return !p->skw && p->speredi == Front; });
}

void TmaspntOtw::AlClear()
{
    FItems.clear();
}

// The order and types of the fields are the stream format, and LoadFile must read them in the same
// sequence. The name is not written.
void TmaspntOtw::SaveToFile(TVtStreamWrapper &Stream) const
{
    Stream.WriteInteger(Count());
    for (const auto &p : FItems) {
        Stream.WriteInteger(p->tipk);
        Stream.WriteInteger(p->indk);
        Stream.WriteDouble(p->tp2.xp);
        Stream.WriteDouble(p->tp2.yp);
        Stream.WriteDouble(p->diam);
        Stream.WriteDouble(p->Gl);
        Stream.WriteDouble(p->Ugolk);
        Stream.WriteDouble(p->dx);
        Stream.WriteBoolean(p->skw);
        Stream.WriteBoolean(p->torec);
        Stream.WriteBoolean(p->speredi);
    }
}

// Appends to what the list already holds and gives every point read the same Name. A zero or
// negative count adds nothing; if reading fails part way, the points already added stay.
void TmaspntOtw::LoadFile(TVtStreamWrapper &Stream, const QString &Name)
{
    // Records are read one by one: a count past the data ends with the
    // reader's error, never with memory taken for it.
    const int32_t n = Stream.ReadInteger();
    for (int32_t i = 0; i < n; ++i) {
        // Each field is read into a local first, since C++ does not fix the order in which call
        // arguments are evaluated, and reads placed inside the call could take the fields out of
        // sequence.
        const int32_t tipk = Stream.ReadInteger();
        const int32_t indk = Stream.ReadInteger();
        Pnt p;
        p.xp = Stream.ReadDouble();
        p.yp = Stream.ReadDouble();
        const double diam = Stream.ReadDouble();
        const double gl = Stream.ReadDouble();
        const double ugol = Stream.ReadDouble();
        const double dx = Stream.ReadDouble();
        const bool skw = Stream.ReadBoolean();
        const bool torec = Stream.ReadBoolean();
        const bool speredi = Stream.ReadBoolean();
        AddOK(p, skw, diam, gl, ugol, dx, torec, speredi, Name, indk, tipk);
    }
}
