// Hole kinds, callouts, groupings and the fastener check list.
#include "drawings/DrawingsClasses.h"

#include "drawings/DrawingsParams.h"
#include "drawings/DrawingsSymbols.h"

#include "core/Localization.h"
#include "draft2d/model/FontRenderer.h"
#include "furniture/Fasteners.h"
#include "furniture/FastenersDrilling.h"
#include "geometry/Geometry2DElemList.h"
#include "geometry/GeomConsts.h"
#include "kernel3d/Enumerators3D.h"

#include <QHash>

#include <algorithm>
#include <cmath>
#include <map>
#include <tuple>

namespace drawings {

namespace {

// The comparison is strict, so values exactly GeomAccuracy apart count as different.
bool HolesSame(double A, double B)
{
    return std::fabs(A - B) < GeomAccuracy;
}

// The blind flag and depth a hole's symbol is looked up by: those of its
// fastener hole, or its own when it has none.
bool HolesSymbolBlind(const TDrilledHole &Hole)
{
    return (Hole.OldHole ? Hole.OldHole->DrillMode : Hole.DrillMode) == hdmBlind;
}

double HolesSymbolDepth(const TDrilledHole &Hole)
{
    return Hole.OldHole ? Hole.OldHole->Depth : Hole.Depth;
}

using THolesVec = std::vector<TDrilledHole *>;
using THolesLevel = std::function<void(THolesVec &, const std::function<void(THolesVec &)> &)>;

// Splits Holes by a numeric key into groups in the order of the keys' first
// holes, each passed to Next.
template <class Key>
void HolesSplitByKey(THolesVec &Holes, Key &&KeyOf, const std::function<void(THolesVec &)> &Next)
{
    THolesVec rest = Holes, group, keep;
    while (!rest.empty()) {
        // Holes are compared with the first key of the group, not with their neighbours, so near
        // values cannot chain into a wide group. Keys 8, 5, 8 give the group 8, 8 and then the
        // group 5.
        const double key = KeyOf(*rest.front());
        group.clear();
        keep.clear();
        for (TDrilledHole *h : rest)
            (HolesSame(KeyOf(*h), key) ? group : keep).push_back(h);
        rest.swap(keep);
        // The vector is reused by the next pass, so Next must copy whatever it wants to keep.
        Next(group);
    }
}

void HolesByDiam(THolesVec &Holes, const std::function<void(THolesVec &)> &Next)
{
    HolesSplitByKey(Holes, [](const TDrilledHole &H) { return H.Diameter(); }, Next);
}

void HolesByDepth(THolesVec &Holes, const std::function<void(THolesVec &)> &Next)
{
    HolesSplitByKey(Holes, [](const TDrilledHole &H) { return H.Depth; }, Next);
}

void HolesByType(THolesVec &Holes, const std::function<void(THolesVec &)> &Next)
{
    // The order here fixes the order of the groups. The last three tests need a blind hole, so no
    // hole lands in two groups, and one that passes no test is left out.
    static bool (*const Tests[4])(const TDrilledHole &) = {&THoleType::IsSkvoznHole, &THoleType::IsFrontHole,
                                                            &THoleType::IsBackHole, &THoleType::IsTorecHole};
    THolesVec group;
    for (auto *test : Tests) {
        group.clear();
        for (TDrilledHole *h : Holes)
            if (test(*h))
                group.push_back(h);
        if (!group.empty())
            Next(group);
    }
}

// Groups follow the order of FastNames, ignoring case. Holes whose fastener is not named there are
// dropped, and a null list yields no group at all.
THolesLevel HolesByFast(const QStringList *FastNames)
{
    // The lambda captures the pointer and not the names, so the list must live until the grouping
    // has run.
    return [FastNames](THolesVec &Holes, const std::function<void(THolesVec &)> &Next) {
        if (!FastNames)
            return;
        THolesVec rest = Holes, group, keep;
        for (const QString &name : *FastNames) {
            if (rest.empty())
                break;
            group.clear();
            keep.clear();
            // A matched hole leaves rest, so a name repeated in the list cannot produce its group
            // twice.
            for (TDrilledHole *h : rest)
                (HoleFastName(*h).compare(name, Qt::CaseInsensitive) == 0 ? group : keep).push_back(h);
            rest.swap(keep);
            if (!group.empty())
                Next(group);
        }
    };
}

// Runs the levels outermost first; the last calls Action.
void HolesGroupLevels(const THolesVec &AHoles, const std::vector<THolesLevel> &Levels,
                      const TGroupHolesAction &Action)
{
    if (AHoles.empty())
        return;
    // Each level splits its list and hands the groups on to the next level; past the last one a
    // group reaches Action. By diameter and then depth, holes 8x12, 8x20 and 5x12 cause three
    // calls, with the two 8s first.
    std::function<void(THolesVec &, size_t)> run = [&](THolesVec &Holes, size_t Level) {
        if (Level == Levels.size()) {
            if (!Holes.empty())
                Action(Holes);
            return;
        }
        Levels[Level](Holes, [&](THolesVec &Group) { run(Group, Level + 1); });
    };
    // The levels take a mutable list, so they get a copy and the caller's vector stays as it was.
    THolesVec copy = AHoles;
    run(copy, 0);
}

} // namespace

// ---------------------------------------------------------------------------
// THoleType

bool THoleType::IsSkvoznFrontHole(const TDrilledHole &Hole)
{
    return Hole.Direction.z < -GeomAccuracy;
}

bool THoleType::IsSkvoznBackHole(const TDrilledHole &Hole)
{
    return Hole.Direction.z > GeomAccuracy;
}

bool THoleType::IsSkvoznTorecHole(const TDrilledHole &Hole)
{
    return std::fabs(Hole.Direction.z) < GeomAccuracy;
}

// The drill mode alone decides, whatever the direction, so a through hole is never front, back or
// edge in the tests below.
bool THoleType::IsSkvoznHole(const TDrilledHole &Hole)
{
    return Hole.DrillMode == hdmThrough;
}

bool THoleType::IsFrontHole(const TDrilledHole &Hole)
{
    return IsSkvoznFrontHole(Hole) && Hole.DrillMode == hdmBlind;
}

bool THoleType::IsBackHole(const TDrilledHole &Hole)
{
    return IsSkvoznBackHole(Hole) && Hole.DrillMode == hdmBlind;
}

bool THoleType::IsTorecHole(const TDrilledHole &Hole)
{
    return IsSkvoznTorecHole(Hole) && Hole.DrillMode == hdmBlind;
}

QString THoleType::GetHoleStringName(const TDrilledHole &Hole)
{
    // A hole that passes no test leaves this null and gives an empty string, without the dot.
    const char *w = nullptr;
    if (IsFrontHole(Hole))
        w = "лиц";
    else if (IsBackHole(Hole))
        w = "обр";
    else if (IsSkvoznHole(Hole))
        w = "скв";
    else if (IsTorecHole(Hole))
        w = "торц";
    return w ? TranslateText(w) + QLatin1Char('.') : QString();
}

// Appends to HoleList without clearing it, so the results of several checks can be gathered in one
// list.
void THoleType::GetHolesType(const std::vector<TDrilledHole *> &AllHoles, std::vector<TDrilledHole *> &HoleList,
                             const THoleTypeCheck &Check)
{
    for (TDrilledHole *h : AllHoles)
        if (Check(*h))
            HoleList.push_back(h);
}

// Position is left out, so equal holes at different places compare as the same. Directions are
// compared by component, so a front and a back hole of one size differ.
bool THoleType::CompareHolesWithoutPos(const TDrilledHole &Hole1, const TDrilledHole &Hole2)
{
    return HolesSame(Hole1.Direction.x, Hole2.Direction.x) && HolesSame(Hole1.Direction.y, Hole2.Direction.y) &&
           HolesSame(Hole1.Direction.z, Hole2.Direction.z) && HolesSame(Hole1.Radius, Hole2.Radius) &&
           HolesSame(Hole1.Diameter(), Hole2.Diameter()) && HolesSame(Hole1.Depth, Hole2.Depth) &&
           Hole1.DrillMode == Hole2.DrillMode;
}

bool THoleType::CompareHoles(const TDrilledHole &Hole1, const TDrilledHole &Hole2)
{
    return HolesSame(Hole1.Position.x, Hole2.Position.x) && HolesSame(Hole1.Position.y, Hole2.Position.y) &&
           HolesSame(Hole1.Position.z, Hole2.Position.z) && CompareHolesWithoutPos(Hole1, Hole2);
}

// ---------------------------------------------------------------------------
// Hole helpers

QString HoleFastName(const TDrilledHole &Hole)
{
    return Hole.Fastener ? Hole.Fastener->Name() : QString();
}

// A zero Tag means in use; UnCheckAllHoles writes -1 to switch a fastener's hole off. A hole
// without an OldHole carries no such mark and counts as used.
bool HoleIsUsed(const TDrilledHole &Hole)
{
    return !Hole.OldHole || Hole.OldHole->Tag == 0;
}

// An empty list gives true as well.
bool NoHoleUsed(const std::vector<TDrilledHole *> &Holes)
{
    return std::none_of(Holes.begin(), Holes.end(), [](const TDrilledHole *h) { return HoleIsUsed(*h); });
}

// Builds the text by which hole kinds are told apart: a blind hole of diameter 8 and depth 12
// reads like "Name [D=8x12]", a through one like "Name [D=8]". An empty FastName leaves just the
// bracketed size, which serves as the short name.
QString HoleFullName(const QString &FastName, const THole &Hole)
{
    QString r;
    if (!FastName.isEmpty())
        r = FastName + QLatin1Char(' ');
    r += QStringLiteral("[D=") + FloatToStrRazmer(Hole.Diameter());
    if (Hole.DrillMode == hdmBlind)
        r += QLatin1Char('x') + FloatToStrRazmer(Hole.Depth);
    return r + QLatin1Char(']');
}

std::vector<TDrilledHole *> HoleVector(const TDrillHoleList &List)
{
    std::vector<TDrilledHole *> r;
    r.reserve(size_t(List.Count()));
    for (int i = 0; i < List.Count(); ++i)
        r.push_back(List.Items(i));
    return r;
}

// ---------------------------------------------------------------------------
// TDrawingCalc: holes

QString TDrawingCalc::GetHolesText(const TDrilledHole &Hole, int RealCount, bool WithName, bool WithType)
{
    const QString fastName = HoleFastName(Hole);
    // The lookup takes mode and depth from the fastener's hole where there is one, while the text
    // below prints those of the drilled hole, so the two may differ.
    const TVtHoleSymbol *symbol = CreateDrawingsParams().FastSymbols.FindHole(
        fastName, HolesSymbolBlind(Hole), HolesSymbolDepth(Hole), Hole.Diameter());
    QString r;
    // The count appears only from two holes up. A single round hole gets neither count nor word,
    // and a single contour hole gets the word alone further down.
    if (RealCount > 1)
        r = QString::number(RealCount) + TranslateText("отв") + QLatin1Char(' ');
    QString s;
    if (Hole.DrillMode == hdmBlind)
        s = QLatin1Char('x') + FloatToStrRazmer(std::fabs(Hole.Depth));
    QString d;
    if (!Hole.Contour()) {
        d = FloatToStrRazmer(std::fabs(Hole.Diameter()));
        // The size is also kept in d without the diameter sign, for the comparison with the name
        // below.
        r += TFontRenderer::ConvertText(QStringLiteral("\\29")) + d;
    } else {
        if (RealCount == 1)
            r += TranslateText("отв");
        if (Hole.DrillMode == hdmBlind)
            r += QLatin1Char(' ') + TranslateText("гл.");
    }
    d += s;
    r += s;
    if (WithName) {
        const QString n = symbol ? symbol->GetShortName() : TVtHoleSymbol::GetShortNameExt(fastName, true);
        // A name that equals the size text, such as 8x12, is not printed a second time.
        if (n != d)
            r += QLatin1Char(' ') + n;
    }
    // A through hole gets no type word.
    if (WithType) {
        if (THoleType::IsFrontHole(Hole))
            r += QLatin1Char(' ') + TranslateText("лиц");
        else if (THoleType::IsBackHole(Hole))
            r += QLatin1Char(' ') + TranslateText("обр");
        else if (THoleType::IsTorecHole(Hole))
            r += QLatin1Char(' ') + TranslateText("торц");
    }
    return r;
}

bool TDrawingCalc::GetHolesEqualsType(const std::vector<TDrilledHole *> &Holes)
{
    int front = 0, back = 0, through = 0, edge = 0;
    for (const TDrilledHole *h : Holes) {
        front += THoleType::IsFrontHole(*h);
        back += THoleType::IsBackHole(*h);
        through += THoleType::IsSkvoznHole(*h);
        edge += THoleType::IsTorecHole(*h);
    }
    // Counts how many of the four kinds occur. An empty list passes with 0; 3 front and 2 edge
    // holes give 1 + 1 = 2 and so false.
    return (front > 0) + (back > 0) + (through > 0) + (edge > 0) < 2;
}

bool TDrawingCalc::BlindHolesOnBothSides(const std::vector<TDrilledHole *> &Holes)
{
    bool front = false, back = false;
    for (const TDrilledHole *h : Holes) {
        // Holes switched off must not count, or a side that has only those would seem drilled.
        if (!HoleIsUsed(*h))
            continue;
        front = front || THoleType::IsFrontHole(*h);
        back = back || THoleType::IsBackHole(*h);
        if (front && back)
            return true;
    }
    return false;
}

double TDrawingCalc::HoleAngle(const TDrilledHole &Hole)
{
    // Radians from -pi to pi in the XY plane. The z component plays no part, so the angle tells
    // something only for a hole with an x or y component.
    return std::atan2(Hole.Direction.y, Hole.Direction.x);
}

// Gives the axis a blind edge hole runs along. A slanted direction such as (0.7, 0.7, 0) yields
// sNone, the same answer as for a hole of another kind.
TSortAxis TDrawingCalc::TorecHoleAxis(const TDrilledHole &Hole)
{
    if (!THoleType::IsTorecHole(Hole))
        return sNone;
    if (std::fabs(Hole.Direction.y) < GeomAccuracy)
        return sAxisX;
    if (std::fabs(Hole.Direction.x) < GeomAccuracy)
        return sAxisY;
    return sNone;
}

// ---------------------------------------------------------------------------
// Groupings

void GroupByHoleTypeAction(const std::vector<TDrilledHole *> &AHoles, const TGroupHolesAction &Action)
{
    HolesGroupLevels(AHoles, {HolesByType}, Action);
}

void GroupBy_Diam_Depth(const std::vector<TDrilledHole *> &AHoles, const TGroupHolesAction &Action)
{
    HolesGroupLevels(AHoles, {HolesByDiam, HolesByDepth}, Action);
}

void GroupBy_Diam_Depth_Type(const std::vector<TDrilledHole *> &AHoles, const TGroupHolesAction &Action)
{
    // The order of the levels is the order of nesting, and so also the order of the Action calls.
    HolesGroupLevels(AHoles, {HolesByDiam, HolesByDepth, HolesByType}, Action);
}

void GroupBy_Diam_Depth_Fast(const std::vector<TDrilledHole *> &AHoles, const TGroupHolesAction &Action,
                             const QStringList *FastNames)
{
    HolesGroupLevels(AHoles, {HolesByDiam, HolesByDepth, HolesByFast(FastNames)}, Action);
}

void GroupBy_Diam_Depth_Fast_Type(const std::vector<TDrilledHole *> &AHoles, const TGroupHolesAction &Action,
                                  const QStringList *FastNames)
{
    // Type is split before the fastener name, so a fastener with holes of two types gets a group
    // in each. With a null FastNames, Action is never called.
    HolesGroupLevels(AHoles, {HolesByDiam, HolesByDepth, HolesByType, HolesByFast(FastNames)}, Action);
}

// ---------------------------------------------------------------------------
// TTextedHolesList

void TTextedHolesList::AddHolesGroup(const std::vector<TDrilledHole *> &HoleList)
{
    std::vector<TDrilledHole *> g;
    for (TDrilledHole *h : HoleList)
        if (h->Tag == 0)
            g.push_back(h);
    // The group is stored even when the Tag test leaves it empty, so group indexes stay in step
    // with the calls.
    FItems.push_back(std::move(g));
}

// ---------------------------------------------------------------------------
// Check lists

// A mask as the platform's file masks read it: "*" any run, "?" one
// character, "[a-c]" and "[!a-c]" sets; after a "[" without its "]" the rest
// is plain text. Kept lower-cased and matched against lower-cased names.
struct TObjFilterTest::TToken
{
    // Ch counts only for tkChar, and Set and Negate only for tkSet.
    enum TKind : uint8_t { tkChar, tkAny, tkStar, tkSet } Kind;
    QChar Ch;
    QString Set;
    bool Negate = false;

    bool SetHas(QChar C) const
    {
        for (qsizetype i = 0; i < Set.size(); ++i) {
            // A dash makes a range only with a character on both sides; at the end of the set it
            // stands for itself. In "a-cx" the range uses up three characters and x is then read
            // alone.
            if (i + 2 < Set.size() && Set[i + 1] == QLatin1Char('-')) {
                if (C >= Set[i] && C <= Set[i + 2])
                    return true;
                i += 2;
            } else if (Set[i] == C) {
                return true;
            }
        }
        return false;
    }
    bool Matches(QChar C) const
    {
        switch (Kind) {
        case tkChar:
            return C == Ch;
        case tkAny:
            return true;
        case tkSet:
            return SetHas(C) != Negate;
        // HolesMaskMatches deals with stars before it calls here, so a star never has to match a
        // single character.
        case tkStar:
            break;
        }
        return false;
    }
};

namespace {

using THolesMaskToken = TObjFilterTest::TToken;

std::vector<THolesMaskToken> HolesParseMask(const QString &Mask)
{
    std::vector<THolesMaskToken> r;
    const QString m = Mask.toLower();
    for (qsizetype i = 0; i < m.size(); ++i) {
        const QChar c = m[i];
        if (c == QLatin1Char('*')) {
            r.push_back({THolesMaskToken::tkStar, c, {}, false});
        } else if (c == QLatin1Char('?')) {
            r.push_back({THolesMaskToken::tkAny, c, {}, false});
        } else if (c == QLatin1Char('[')) {
            // The search starts right after the bracket, so "[]" is an empty set, which matches no
            // character.
            const qsizetype close = m.indexOf(QLatin1Char(']'), i + 1);
            if (close < 0) {
                for (; i < m.size(); ++i)
                    r.push_back({THolesMaskToken::tkChar, m[i], {}, false});
                break;
            }
            QString set = m.mid(i + 1, close - i - 1);
            const bool negate = set.startsWith(QLatin1Char('!'));
            if (negate)
                set.remove(0, 1);
            r.push_back({THolesMaskToken::tkSet, c, set, negate});
            // Moves to the closing bracket; the loop's own step then passes it.
            i = close;
        } else {
            r.push_back({THolesMaskToken::tkChar, c, {}, false});
        }
    }
    return r;
}

// The whole name matches; a star takes as little as it can, widened on a miss.
bool HolesMaskMatches(const std::vector<THolesMaskToken> &Mask, const QString &Name)
{
    // star holds the latest star token, with size_t(-1) for none yet, and starN the name position
    // from which the tokens after it were last tried.
    size_t m = 0, star = size_t(-1);
    qsizetype n = 0, starN = 0;
    while (n < Name.size()) {
        if (m < Mask.size() && Mask[m].Kind == THolesMaskToken::tkStar) {
            star = m++;
            starN = n;
            continue;
        }
        if (m < Mask.size() && Mask[m].Matches(Name[n])) {
            ++m;
            ++n;
            continue;
        }
        if (star == size_t(-1))
            return false;
        // On a miss the star takes one more character and matching restarts just after it. For
        // "*ab" against "aab", b fails on the second a, so the retry starts at position 1 and
        // succeeds.
        m = star + 1;
        n = ++starN;
    }
    // Stars left over match an empty run; any other token left over means the name was too short.
    while (m < Mask.size() && Mask[m].Kind == THolesMaskToken::tkStar)
        ++m;
    return m == Mask.size();
}

QStringList HolesLowerList(const QStringList &L)
{
    QStringList r;
    r.reserve(L.size());
    for (const QString &s : L)
        r.append(s.toLower());
    return r;
}

} // namespace

// Parses the masks once, so one object can test many names. It works on copies and does not see
// later changes to the filter's lists. A null filter excludes nothing.
TObjFilterTest::TObjFilterTest(const TCreateDrawingsParamsObjFilter *Filter) : FFilter(Filter)
{
    if (!Filter)
        return;
    for (const QString &mask : Filter->Exceptions)
        FMasks.push_back(HolesParseMask(mask));
    FChecked = HolesLowerList(Filter->UserChecked);
    FUnChecked = HolesLowerList(Filter->UserUnChecked);
}

// Defined here because TToken is completed only above, and destroying the parsed masks needs the
// full type.
TObjFilterTest::~TObjFilterTest() = default;

// A name matched by a mask is excluded unless UserChecked lists it; UserUnChecked counts only for
// names no mask matches. With the mask "a*", "Abc" is excluded until "abc" is in UserChecked.
bool TObjFilterTest::Excludes(const QString &AName) const
{
    if (!FFilter)
        return false;
    const QString lower = AName.toLower();
    for (const auto &mask : FMasks)
        if (HolesMaskMatches(mask, lower))
            return !FChecked.contains(lower);
    return FUnChecked.contains(lower);
}

// Parses the whole filter for a single name, so loops over many names build one TObjFilterTest and
// reuse it.
bool ObjFilterExcludes(const TCreateDrawingsParamsObjFilter *Filter, const QString &AName)
{
    return TObjFilterTest(Filter).Excludes(AName);
}

// Returns null and adds nothing for a hole with a contour or for a kind whose full name is already
// present. Otherwise the list owns the new entry, and the pointer is only for access.
TFastHole *TFastHoles::AddNew(const THole &Hole)
{
    if (Hole.Contour())
        return nullptr;
    const QString full = HoleFullName(FastName, Hole);
    if (FindFastHole(full))
        return nullptr;
    auto h = std::make_unique<TFastHole>();
    h->Checked = Hole.Tag == 0;
    h->FullName = full;
    h->ShortName = HoleFullName(QString(), Hole);
    FItems.push_back(std::move(h));
    return FItems.back().get();
}

bool TFastHoles::FindFastHole(const QString &FullHoleName) const
{
    return std::any_of(FItems.begin(), FItems.end(),
                       [&](const std::unique_ptr<TFastHole> &h) { return h->FullName == FullHoleName; });
}

TFastenerList::TFastenerList() = default;
TFastenerList::~TFastenerList() = default;

// The three are cleared together because FNames and FHoles are matched by index.
void TFastenerList::Clear() noexcept
{
    FItems.clear();
    FNames.clear();
    FHoles.clear();
}

TFastHoles *TFastenerList::FastHoles(const QString &AName) const
{
    // The binary search needs FNames sorted, and the entry of FHoles at the same index belongs to
    // that name. AddFastener keeps both rules when it inserts.
    const auto it = std::lower_bound(FNames.begin(), FNames.end(), AName);
    if (it == FNames.end() || *it != AName)
        return nullptr;
    return FHoles[size_t(it - FNames.begin())].get();
}

// The full names of hole kinds during one pass over a model: the size part
// of each kind formatted once.
class TFastHoleNames
{
public:
    QString Full(const QString &FastName, const THole &Hole)
    {
        // Depth is zeroed for through holes, so those of one diameter share an entry, and the flag
        // keeps them apart from a blind hole of depth 0. Doubles compare exactly here, so a tiny
        // difference costs only one more formatting.
        const auto key = std::make_tuple(Hole.Diameter(), Hole.DrillMode == hdmBlind ? Hole.Depth : 0.0,
                                         Hole.DrillMode == hdmBlind);
        auto it = FSizes.find(key);
        if (it == FSizes.end())
            it = FSizes.emplace(key, HoleFullName(QString(), Hole)).first;
        // Must give the same text as HoleFullName, since AddFastener looks up kinds stored under
        // that name.
        return FastName.isEmpty() ? it->second : FastName + QLatin1Char(' ') + it->second;
    }

private:
    std::map<std::tuple<double, double, bool>, QString> FSizes;
};

// Makes a filter test and a name cache for this one fastener; AddFasteners shares one pair across
// the model. The new item goes to the end of FItems, without a sort.
void TFastenerList::AddFastener(TFastener *Fast)
{
    TFastHoleNames names;
    AddFastener(Fast, TObjFilterTest(FastFilter), names);
}

void TFastenerList::AddFastener(TFastener *Fast, const TObjFilterTest &Excluded, TFastHoleNames &Names)
{
    FItems.push_back(Fast);
    const QString &name = Fast->Name();
    const auto it = std::lower_bound(FNames.begin(), FNames.end(), name);
    const auto at = size_t(it - FNames.begin());
    if (it == FNames.end() || *it != name) {
        // The name and its holes go in at the same index, which keeps FNames sorted and the two
        // lists parallel.
        FNames.insert(qsizetype(at), name);
        auto holes = std::make_unique<TFastHoles>();
        holes->FastName = name;
        FHoles.insert(FHoles.begin() + qsizetype(at), std::move(holes));
    }
    TFastHoles &kinds = *FHoles[at];
    THoleList &list = Fast->Holes();
    for (int i = 0; i < list.Count(); ++i) {
        THole &h = *list.Items(i);
        // Clears a mark left by UnCheckAllHoles, so the hole starts as in use, and does so before
        // AddNew reads the Tag.
        h.Tag = 0;
        // Looking up the cached name first spares AddNew its own formatting for kinds already
        // listed.
        if (h.Contour() || kinds.FindFastHole(Names.Full(name, h)))
            continue;
        if (TFastHole *e = kinds.AddNew(h))
            e->Checked = !Excluded.Excludes(e->FullName);
    }
}

void TFastenerList::AddFasteners(const T3DObjectList &Model)
{
    Clear();
    const TObjFilterTest excluded(FastFilter);
    TFastHoleNames names;
    for (TObject3D *o : T3DRecursiveEnumerator(&Model, TFastener::StaticClass()))
        AddFastener(static_cast<TFastener *>(o), excluded, names);
    // Only FItems needs sorting here, since FNames and FHoles are kept in order on insertion.
    std::stable_sort(FItems.begin(), FItems.end(),
                     [](const TFastener *a, const TFastener *b) { return a->Name() < b->Name(); });
}

// Works one way: a hole the filter does not exclude keeps its Tag, so earlier marks stay until
// AddFastener resets them.
void TFastenerList::UnCheckAllHoles()
{
    const TObjFilterTest excluded(FastFilter);
    TFastHoleNames names;
    // Many holes share a kind: each full name is tested once.
    QHash<QString, bool> tested;
    for (TFastener *f : FItems) {
        THoleList &list = f->Holes();
        for (int i = 0; i < list.Count(); ++i) {
            THole &h = *list.Items(i);
            const QString full = names.Full(f->Name(), h);
            auto t = tested.constFind(full);
            if (t == tested.cend())
                t = tested.insert(full, excluded.Excludes(full));
            if (*t)
                h.Tag = -1;
        }
    }
}

} // namespace drawings
