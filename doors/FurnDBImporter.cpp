/*
 * Brings fittings from a file into a TParamFurnDB, either from the older binary records or from
 * another database of the program's own kind. For the binary records, ReadFromBytes sorts the
 * entries into one list per kind and ends by running Normalise, which pads short entries; Convert
 * then turns each entry into fitting objects by the field lists in kConversions. Import runs these
 * steps in that order, while ImportNew loads the other database and copies the fittings not yet
 * present. Both gather their result first, then ask about clearing, and only in Commit touch the
 * target database, so a file that fails to load or convert leaves it unchanged.
 */
#include "doors/FurnDBImporter.h"

#include "core/LocaleTexts.h"
#include "core/Localization.h"
#include "core/MaterialDB.h"
#include "core/MessageDialogs.h"
#include "core/VtReaderWriter.h"
#include "platform/Classes.h"
#include "platform/SysUtils.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMetaEnum>
#include <QMetaProperty>
#include <QSet>

#include <cmath>

namespace {

using L = TFurnDBImporter::TListKind;
using F = TParamFurnCustom;

constexpr int kTextField = 256;      // length byte + 255 characters
// Two text fields plus two 4-byte integers, the code and the parameter count: 2 * 256 + 8 = 520
// bytes before the parameters.
constexpr int kRecordHead = 2 * kTextField + 8;
constexpr int kOldParams = 10;       // sectioned records always store ten
constexpr double kMissing = 1e12;    // the old files' mark of a missing value
// Tolerance for comparing stored doubles; in FinishLift it also decides whether a position counts
// as zero.
constexpr double kSame = 0.001;

// The list of a typed record's code; lkCount for a code that ends the reading.
L ListOfCode(int Code)
{
    // Both ends are inclusive. Being in a range only picks the list: code 5 lands in lkRuka, yet
    // no row of kConversions takes it, so it yields no fitting. Codes in the gaps, such as 0 or
    // 101 to 104, fall through to lkCount.
    const struct
    {
        int From, To;
        L List;
    } ranges[] = {{1, 9, L::lkRuka},     {10, 19, L::lkNoga},    {20, 29, L::lkPodves},    {30, 39, L::lkPodpat},
                  {40, 49, L::lkStanga}, {50, 59, L::lkPodswet}, {60, 65, L::lkZamok},     {66, 69, L::lkPlanka},
                  {70, 79, L::lkProfil}, {80, 89, L::lkNapravl}, {90, 99, L::lkKomplKupe}, {100, 100, L::lkStanDer},
                  {105, 110, L::lkLift}};
    for (const auto &r : ranges)
        if (Code >= r.From && Code <= r.To)
            return r.List;
    return L::lkCount;
}

// How one old code converts: the fitting's code and its fields, each
// "Name=Pn" (the parameter), "Name=~Pn" (rounded), "Name=#v" (a constant) or
// "Name=Pn?" (0 when the entry is shorter); dotted names reach nested
// objects. Codes 1 and 10 to 14 have more rules in Convert.
struct TConversion
{
    // Inclusive range of old codes.
    int From, To;
    int FurnType;
    const char *Fields;
};

// P0 is the hole count, then four holes take four parameters each, P1 to P16. P21 is left out
// because only the row for code 60 uses it. S still reads P22, so an entry of either code needs 23
// parameters.
#define LOCK_FIELDS                                                                                                   \
    "HoleCount=~P0 Hole1.X=P1 Hole1.Y=P2 Hole1.Hole.d=P3 Hole1.Hole.h=P4 Hole2.X=P5 Hole2.Y=P6 Hole2.Hole.d=P7 "        \
    "Hole2.Hole.h=P8 Hole3.X=P9 Hole3.Y=P10 Hole3.Hole.d=P11 Hole3.Hole.h=P12 Hole4.X=P13 Hole4.Y=P14 "                \
    "Hole4.Hole.d=P15 Hole4.Hole.h=P16 L1=P17 L2=P18 Z1=P19 Z2=P20 S=P22"
// P26 is skipped here and added by the row for code 106 alone; P27 makes 28 parameters the least
// an entry may have.
#define LIFT_FIELDS                                                                                                   \
    "X=P0 Y=P1 Xp=P2 Yp=P3 S=P4 L=P5 T1=P6 T2=P7 T3=P8 T4=P9 Hole2.d=P10 Hole2.h=P11 Hole3.d=P12 Hole3.h=P13 "         \
    "X1=P14 Y1=P15 X2=P16 Y2=P17 X3=P18 Y3=P19 X4=P20 Y4=P21 Hole1.d=P22 Hole1.h=P23 MinSizeSection3Lift=P24 "        \
    "LiftType=~P25 MinHeightSection=P27"
#define ROLLER_FIELDS "L=P0 H=P1 B=P2 X1=P3 X2=P4 Y=P5 RollerBlockType=~P6"

// ConvertEntry takes the first row whose range holds the code. A row that extends one of the
// macros must begin its own text with a space, or its first field would merge with the last one of
// the macro. An empty field list gives a fitting that receives only its material name. A highest
// parameter that older entries may lack has to be supplied by Normalise or marked with "?".
const TConversion kConversions[] = {
    {1, 1, F::pftHandleBracket, "D=P0 L=P1 D1=P2"},
    {2, 2, F::pftHandleButton, "D=P0 D1=P1"},
    {3, 3, F::pftHandleSinkRound, "D=P0 G=P1"},
    {4, 4, F::pftHandleSinkRectangular, "H=P0 L=P1 G=P2 R=P3"},
    {20, 20, F::pftSuspensionFrontWall,
     "SuspensionType=~P10 Hole.d=P0 Hole.h=P1 X1=P2 X2=P3 Y1=P4 Y2=P5 B=P6 A=P7"},
    {21, 21, F::pftSuspensionRearWall,
     "SuspensionType=~P10 Hole.d=P0 Hole.h=P1 X1=P2 Y1=P3 Y2=P4 Y3=P5 Y4=P6 Y5=P7 Hole1.d=P8 X2=P9"},
    {22, 22, F::pftSuspensionCutOnRear, "SuspensionType=~P10 Hole.d=P0 Hole.h=P1 B=P2 A=P3"},
    {23, 23, F::pftSuspensionPlankOnSide, ""},
    {24, 24, F::pftSuspensionCornetOnCover, "SuspensionType=~P10 Hole.d=P0 B=P1"},
    {25, 25, F::pftSuspensionHingeOnSide,
     "SuspensionType=~P10 Hole1.d=P0 Hole1.h=P1 Hole2.d=P2 Hole2.h=P3 X1=P4 Y1=P5 X2=P6 Y2=P7 B=P8 A=P9"},
    {30, 30, F::pftSaddle, "Hole.d=P0 Hole.h=P1 A=P2 Height=P3 HolesCount=#0"},
    {31, 31, F::pftSaddle, "Hole.d=P0 Hole.h=P1 A=P2 Height=P3 HolesCount=#1"},
    {32, 32, F::pftSaddle, "Hole.d=P0 Hole.h=P1 A=P2 Height=P3 HolesCount=#2"},
    {40, 40, F::pftRodTubeCircle, "X=P0 Y1=P1 Y2=P2 Hole1.d=P3 Hole1.h=P4 Hole2.d=P5 Hole2.h=P6 Z=P7"},
    {41, 41, F::pftRodTubeEllipseSide,
     "Y1=P0 Y2=P1 Y3=P2 Hole1.d=P3 Hole1.h=P4 Hole2.d=P5 Hole2.h=P6 Hole3.d=P7 Hole3.h=P8 Z=P9"},
    {42, 42, F::pftRodTelescopic, "X=P0 Y1=P1 Y2=P2 Hole.d=P3 Hole.h=P4 L=P5"},
    {43, 43, F::pftRodTubeEllipseTop,
     "X=P0 Y1=P1 Y2=P2 Hole1.d=P3 Hole1.h=P4 Hole2.d=P5 Hole2.h=P6 Hole3.d=P7 Z=P8"},
    {50, 50, F::pftLight, "Hole.d=P0"},
    {60, 60, F::pftCastleKey, LOCK_FIELDS " CenterHole.d=P21"},
    {61, 61, F::pftCastleLock, LOCK_FIELDS},
    {66, 66, F::pftPlank,
     "HoleCount=~P0 Hole1.X=P1 Hole1.Y=P2 Hole1.Hole.d=P3 Hole1.Hole.h=P4 Hole2.X=P5 Hole2.Y=P6 Hole2.Hole.d=P7 "
     "Hole2.Hole.h=P8 Hole3.X=P9 Hole3.Y=P10 Hole3.Hole.d=P11 Hole3.Hole.h=P12 L=P13 B=P14 S1=P15 S2=P16"},
    {70, 70, F::pftProfileEnd, "X1=P0 X2=P1 Y1=P4 Y2=P5 T=#0 MaterialType=~P6"},
    {71, 71, F::pftProfileSeparator, "X1=P0 X2=P1 Y1=P4 T=#0"},
    {72, 73, F::pftProfileConnector, "X1=P0 X2=P1"},
    {74, 74, F::pftProfileAmortized, "S=P0 B=P1"},
    {75, 75, F::pftProfileDust, "S=P0 B=P1"},
    {81, 81, F::pftRailTop, "b=P0 h=P1 Top=#1 CutSetup=#0"},
    {82, 82, F::pftRailTop, "b=P0 h=P1 Top=#1 CutSetup=#1"},
    {83, 83, F::pftRailTop, "b=P0 h=P1 Top=#0 CutSetup=#0"},
    {84, 84, F::pftRailTop, "b=P0 h=P1 Top=#0 CutSetup=#1"},
    {85, 85, F::pftRailBottom, "b=P0 h=P1 Top=#1 CutSetup=#0"},
    {86, 86, F::pftRailBottom, "b=P0 h=P1 Top=#1 CutSetup=#1"},
    {87, 87, F::pftRailBottom, "b=P0 h=P1 Top=#0 CutSetup=#0"},
    {88, 88, F::pftRailBottom, "b=P0 h=P1 Top=#0 CutSetup=#1"},
    {90, 90, F::pftRollerBlockTop, ROLLER_FIELDS},
    {91, 91, F::pftRollerBlockBottom, ROLLER_FIELDS},
    {92, 92, F::pftPozitioner, ""},
    {93, 93, F::pftStop, ""},
    {100, 100, F::pftRodHolder, ""},
    {105, 105, F::pftLiftTelescopic, LIFT_FIELDS},
    {106, 106, F::pftLiftHinge, LIFT_FIELDS " JointType=~P26"},
};

// Supports by their kind, Round(P5): 0, 1, 2.
constexpr int kSupportTypes[] = {F::pftSupportCylindrical, F::pftSupportKitchen, F::pftSupportWheel};
// One list serves the three support kinds, so each kind must have every property named here, or
// SetField raises. P3 feeds both L1 and D2. P5 and P6 are absent because ConvertEntry reads them
// itself, as the kind and the clip flag.
constexpr const char *kSupportFields = "Hole.d=P0 Hole1.d=P1 Hole1.h=P2 L1=P3 L2=P4 D2=P3 Hole.h=P12?";
// The clip is described in the same entry as its support; reading up to P10 is what needs the 11
// parameters that Normalise guarantees.
constexpr const char *kClipFields = "Hole.d=P7 Hole.h=P8 X=P9 Y=P10";

// ERangeError for values no integer holds.
int RoundedInt(double Value)
{
    return RoundInt(Value);
}

// "Optional" forgives only an entry that is too short; a stored value that is not a number raises
// either way. The errors carry the entry's name and code so that the user can find the record.
double Param(const TFurnSh &E, int Index, bool Optional)
{
    if (Index < E.Count()) {
        const double v = E.MasParam[size_t(Index)];
        // Only a damaged file holds a value that is no number; a fitting made
        // of it would not even be equal to itself once stored.
        if (std::isnan(v))
            throw EConvertError(TranslateFormat("Фурнитура \"%s\" (тип %d): параметр P%d не является числом.", E.Nam,
                                                E.Tip, Index));
        return v;
    }
    if (Optional)
        return 0;
    throw EConvertError(TranslateFormat("Фурнитура \"%s\" (тип %d): параметров %d, а нужен параметр P%d.", E.Nam,
                                        E.Tip, E.Count(), Index));
}

// Writes Value into the property Path of Obj, through nested objects.
void SetField(QObject *Obj, const QString &Path, double Value, bool Rounded)
{
    // "Hole1.Hole.d" steps from the fitting to its Hole1, then to that object's Hole, and writes d
    // there. The loop stops as soon as a step gives no object, which the check below reports.
    const QStringList parts = Path.split(QLatin1Char('.'));
    for (qsizetype i = 0; i + 1 < parts.size() && Obj; ++i)
        Obj = Obj->property(parts[i].toLatin1().constData()).value<QObject *>();
    if (!Obj)
        throw EConvertError(TranslateFormat("Нет поля %s.", Path));
    // The property is looked up in the meta-object because QObject::setProperty would accept an
    // unknown name and quietly create a dynamic property; here a wrong name in a field list raises
    // instead.
    const QMetaObject *mo = Obj->metaObject();
    const int at = mo->indexOfProperty(parts.back().toLatin1().constData());
    if (at < 0)
        throw EConvertError(TranslateFormat("Нет поля %s.", Path));
    const QMetaProperty p = mo->property(at);
    QVariant v;
    // Enumerations and integers are rounded whether or not the field list says "~", so the mark
    // only matters for a floating-point property.
    if (p.isEnumType()) {
        // A code the kind does not know keeps its default.
        const int code = RoundedInt(Value);
        if (!p.enumerator().valueToKey(code))
            return;
        v = code;
    } else if (p.metaType().id() == QMetaType::Int) {
        v = RoundedInt(Value);
    } else if (p.metaType().id() == QMetaType::Bool) {
        v = Value != 0;
    } else {
        v = Rounded ? double(Round(Value)) : Value;
    }
    if (!p.write(Obj, v))
        throw EConvertError(TranslateFormat("Поле %s не записано.", Path));
}

// Applies a field list to Furn from entry E.
void ApplyFields(QObject *Furn, const char *Fields, const TFurnSh &E)
{
    // The marks are peeled off from the outside in: "P12?" loses its "?" and then its "P", leaving
    // index 12. A constant such as "#1" never looks at the entry, so it works however short the
    // entry is. An error midway leaves Furn partly filled, and the callers' unique_ptr then
    // discards it.
    for (const QString &f : QString::fromLatin1(Fields).split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        const qsizetype eq = f.indexOf(QLatin1Char('='));
        const QString name = f.left(eq);
        QString src = f.mid(eq + 1);
        if (src.startsWith(QLatin1Char('#'))) {
            SetField(Furn, name, src.mid(1).toDouble(), false);
            continue;
        }
        const bool rounded = src.startsWith(QLatin1Char('~'));
        if (rounded)
            src.remove(0, 1);
        const bool optional = src.endsWith(QLatin1Char('?'));
        if (optional)
            src.chop(1);
        SetField(Furn, name, Param(E, src.mid(1).toInt(), optional), rounded);
    }
}

// The lifts' missing values and their hole counts: the highest position
// whose value is set.
void FinishLift(QObject *Lift)
{
    // This has to precede the counting below, since 1e12 left in place would count as a set
    // position. Y values are cleaned too, though no count is taken from them.
    for (const char *group : {"T", "X", "Y"})
        for (int k = 1; k <= 4; ++k) {
            const QByteArray name = QByteArray(group) + QByteArray::number(k);
            if (std::abs(Lift->property(name).toDouble() - kMissing) < kSame)
                Lift->setProperty(name, 0.0);
        }
    // Returns the highest set index, not the number of set values: T = 50, 100, 0, 0 gives 2,
    // while 50, 0, 90, 0 gives 3. With nothing set the result is 0.
    const auto highest = [Lift](const char *Group) {
        for (int k = 4; k >= 1; --k)
            if (std::abs(Lift->property(QByteArray(Group) + QByteArray::number(k)).toDouble()) >= kSame)
                return k;
        return 0;
    };
    Lift->setProperty("HoleCountOnDoor", highest("T"));
    Lift->setProperty("HoleCountOnSide", highest("X"));
}

std::unique_ptr<F> Made(int FurnType, const TFurnSh &E, const QString &Name)
{
    std::unique_ptr<F> f = F::CreateNew(FurnType);
    f->SetMaterial(JoinMaterialName(Name, E.Kod));
    return f;
}

// Appends what one entry gives: nothing, one fitting, or a clip followed by its support. A code
// without a conversion is skipped silently, whereas a missing or invalid parameter raises and so
// ends the whole conversion.
void ConvertEntry(const TFurnSh &E, std::vector<std::unique_ptr<F>> &Out)
{
    const int code = E.Tip;
    if (code == 10 || (code >= 12 && code <= 14)) {
        // The kind first: a support of another kind reads nothing further.
        const int kind = RoundedInt(Param(E, 5, false));
        if (kind < 0 || kind > 2)
            return;
        std::unique_ptr<F> support = Made(kSupportTypes[kind], E, E.Nam);
        // The hole count is in the code itself: 10 gives 0, 12 gives 2, 14 gives 4.
        support->setProperty("HolesCount", code - 10);
        ApplyFields(support.get(), kSupportFields, E);
        // The clip goes into the output before the support it belongs to, under the support's name
        // with a prefix.
        if (RoundedInt(Param(E, 6, false)) == 1) {
            std::unique_ptr<F> clip = Made(F::pftClip, E, QStringLiteral("Клипса ") + E.Nam);
            ApplyFields(clip.get(), kClipFields, E);
            Out.push_back(std::move(clip));
        }
        Out.push_back(std::move(support));
        return;
    }
    for (const TConversion &c : kConversions) {
        if (code < c.From || code > c.To)
            continue;
        std::unique_ptr<F> f = Made(c.FurnType, E, E.Nam);
        ApplyFields(f.get(), c.Fields, E);
        // P3 is compared with a tolerance, and whatever is not 1 counts as 0. Normalise has
        // already extended shorter entries of this code to four parameters.
        if (code == 1)
            f->setProperty("HandleType", std::abs(Param(E, 3, false) - 1) < kSame ? 1 : 0);
        if (c.FurnType == F::pftLiftTelescopic || c.FurnType == F::pftLiftHinge)
            FinishLift(f.get());
        Out.push_back(std::move(f));
        return;
    }
}

QString ReadText(TVtStreamWrapper &R)
{
    return R.ReadShortString();
}

// Older records brought to the shape the conversion reads.
void Normalise(TFurnDBImporter &I)
{
    // Padding to 11 makes P5 to P10 readable. The zeros have meaning: an entry of five parameters
    // becomes kind 0, a cylindrical support, without a clip. P12 stays optional in kSupportFields.
    TListFurnSh &supports = I.List(L::lkNoga);
    for (int i = 0; i < supports.Count(); ++i)
        if (TFurnSh &e = supports.Items(i); e.Tip != 0 && e.Count() <= 10)
            e.MasParam.resize(11, 0.0);
    // The seventh value is P6, the material type that code 70 reads.
    TListFurnSh &profiles = I.List(L::lkProfil);
    for (int i = 0; i < profiles.Count(); ++i)
        if (TFurnSh &e = profiles.Items(i); e.Count() == 6)
            e.MasParam.push_back(0);
    // Handles get the values the old records left out. For code 1, {10, 128} becomes {10, 128, 10,
    // 0}: the missing third takes the first, and the flag behind HandleType is 0. For code 2, {30}
    // becomes {30, 30}. For code 4 the missing R becomes 0. A code 1 entry with fewer than two
    // parameters can't be completed and raises.
    TListFurnSh &handles = I.List(L::lkRuka);
    for (int i = 0; i < handles.Count(); ++i) {
        TFurnSh &e = handles.Items(i);
        std::vector<double> &p = e.MasParam;
        if (e.Tip == 1 && e.Count() < 4) {
            if (e.Count() < 2)
                throw EConvertError(
                    TranslateFormat("Ручка \"%s\": параметров %d, а нужно не меньше 2.", e.Nam, e.Count()));
            const double third = e.Count() == 2 ? p[0] : p[2];
            p.resize(4, 0.0);
            p[2] = third;
            p[3] = 0;
        } else if (e.Tip == 2 && e.Count() == 1) {
            p.push_back(p[0]);
        } else if (e.Tip == 4 && e.Count() == 3) {
            p.push_back(0);
        }
    }
}

void ShowFailure(const QString &AFileName, const QString &Reason)
{
    TDialogs::ErrBox(TranslateFormat("Не удалось импортировать файл \"%s\".", QDir::toNativeSeparators(AFileName)) +
                     QLatin1Char('\n') + Reason);
}

// Adds Fittings to AParamDB (after emptying it when the user says so), saves
// when asked, and tells the success. A failed save reloads nothing: the
// database keeps the fittings, the file stays as it was.
bool Commit(const QString &AFileName, TParamFurnDB &AParamDB, std::vector<std::unique_ptr<F>> Fittings, bool AClear,
            bool ASave)
{
    // Clearing must come before the additions, or it would remove the new fittings as well. The
    // fittings are passed by value and handed over one by one to the database.
    if (AClear)
        AParamDB.Clear();
    for (auto &f : Fittings)
        AParamDB.Add(std::move(f));
    if (ASave) {
        try {
            AParamDB.Flush();
        } catch (const Exception &e) {
            ShowFailure(AFileName, e.Message());
            return false;
        }
    }
    TDialogs::MsgBox(TranslateText("База фурнитуры успешно импортирована"));
    return true;
}

bool AskClear()
{
    return TDialogs::MsgDlgYesNo(TranslateText("Очистить существующую базу фурнитуры перед импортом?"),
                                 mtConfirmation);
}

} // namespace

// An entry without a name, or with a parameter count outside 1 to 100, is not rejected: a blank
// item with the single parameter 0 takes its place. The list grows by one either way, so indexes
// keep step with the calls.
void TListFurnSh::Add(const TFurnSh &AFurn)
{
    auto item = std::make_unique<TSFurnSh>();
    if (!AFurn.Nam.isEmpty() && AFurn.Count() >= 1 && AFurn.Count() <= 100)
        item->Furn = AFurn;
    else
        item->Furn.MasParam = {0.0};
    FItems.push_back(std::move(item));
}

void TListFurnSh::Copy(const TListFurnSh &Source)
{
    AllClear();
    for (const auto &i : Source.FItems)
        FItems.push_back(std::make_unique<TSFurnSh>(*i));
}

// Index of the first match, or -1. ATip of 0 or less accepts any code, and a blank AKod accepts
// any Kod. The name must match exactly, letter case included.
int TListFurnSh::FindTip(const QString &ANam, const QString &AKod, int ATip) const
{
    if (ANam.isEmpty() && AKod.isEmpty())
        return -1;
    const bool anyKod = AKod.trimmed().isEmpty();
    for (int i = 0; i < Count(); ++i) {
        const TFurnSh &e = FItems[size_t(i)]->Furn;
        if ((ATip <= 0 || e.Tip == ATip) && e.Nam == ANam && (anyKod || e.Kod == AKod))
            return i;
    }
    return -1;
}

// A code of 0 makes FindTip ignore the code.
int TListFurnSh::Find(const QString &ANam, const QString &AKod) const
{
    return FindTip(ANam, AKod, 0);
}

// As FindTip, but with a set of accepted codes; an empty set finds nothing, rather than standing
// for any code.
int TListFurnSh::FindSetTip(const QString &ANam, const QString &AKod, const std::bitset<256> &ATips) const
{
    if ((ANam.isEmpty() && AKod.isEmpty()) || ATips.none())
        return -1;
    const bool anyKod = AKod.trimmed().isEmpty();
    for (int i = 0; i < Count(); ++i) {
        const TFurnSh &e = FItems[size_t(i)]->Furn;
        // The range test must stay in front, because bitset::test throws for a position beyond its
        // size.
        if (e.Tip >= 0 && e.Tip < 256 && ATips.test(size_t(e.Tip)) && e.Nam == ANam && (anyKod || e.Kod == AKod))
            return i;
    }
    return -1;
}

// Here the code is required: 0 or less finds nothing, unlike in FindTip. Kod is not compared, so
// among entries of the same name and code the first wins.
int TListFurnSh::FindRuka(const QString &ANam, int ATip) const
{
    if (ATip <= 0)
        return -1;
    for (int i = 0; i < Count(); ++i) {
        const TFurnSh &e = FItems[size_t(i)]->Furn;
        if (e.Tip == ATip && e.Nam == ANam)
            return i;
    }
    return -1;
}

int TListFurnSh::FindName(const QString &ANam) const
{
    if (ANam.isEmpty())
        return -1;
    for (int i = 0; i < Count(); ++i)
        if (FItems[size_t(i)]->Furn.Nam == ANam)
            return i;
    return -1;
}

// Reads either of two layouts, chosen by the leading version number: counted sections of
// fixed-size records, or a plain run of records that carry their own length. Entries are appended
// to whatever the lists already hold, and those read before an error stay there, so each file
// should get a fresh importer, as Import does.
void TFurnDBImporter::ReadFromBytes(const QByteArray &Data)
{
    TPointerStream stream(Data.constData(), Data.size());
    TVtStreamWrapper r(&stream);
    const auto left = [&] { return int64_t(Data.size()) - r.Position(); };
    // Called ahead of each block of reads, so that a truncated file raises an error naming the
    // part that is cut off.
    const auto need = [&](int64_t Bytes, const char *What) {
        if (left() < Bytes)
            throw EReadError(TranslateFormat("Файл обрывается: не хватает данных (%s).", TranslateText(What)));
    };
    need(4, "номер версии");
    const int version = r.ReadInteger();
    if (version == 5210 || version == 5211 || version == 5212) {
        // The order of this vector is the order of the sections in the file. Version 5211 adds a
        // fifth section and 5212 a sixth.
        std::vector<L> sections = {L::lkRuka, L::lkNoga, L::lkPodves, L::lkPodpat};
        if (version >= 5211)
            sections.push_back(L::lkStanga);
        if (version == 5212)
            sections.push_back(L::lkPodswet);
        for (L list : sections) {
            need(4, "число записей раздела");
            const int n = r.ReadInteger();
            if (n < 0)
                throw EReadError(TranslateFormat("Отрицательное число записей: %d.", n));
            // Checks the whole section at once, at 520 + 8 * 10 = 600 bytes a record: 100 records
            // need 60000 bytes. The 64-bit product keeps a huge count in a damaged file from
            // overflowing and passing the test.
            need(int64_t(n) * (kRecordHead + 8 * kOldParams), "запись");
            for (int i = 0; i < n; ++i) {
                TFurnSh e;
                e.Nam = ReadText(r);
                e.Kod = ReadText(r);
                e.Tip = r.ReadInteger();
                const int k = r.ReadInteger();
                if (k < 0 || k > kOldParams)
                    throw EReadError(
                        TranslateFormat("Запись \"%s\": параметров %d, а допустимо не больше %d.", e.Nam, k, kOldParams));
                double p[kOldParams];
                // All ten slots are read whatever k says, to leave the stream at the next record;
                // only the first k are kept.
                r.ReadDoubleArray(p);
                e.MasParam.assign(p, p + k);
                List(list).Add(e);
            }
        }
    } else if (version == 5300 || version == 5310 || version == 5400) {
        // This layout has no record count, so the records run to the end of the data.
        while (left() > 0) {
            need(kRecordHead, "запись");
            TFurnSh e;
            e.Nam = ReadText(r);
            e.Kod = ReadText(r);
            e.Tip = r.ReadInteger();
            const int count = r.ReadInteger();
            if (count < 0)
                throw EReadError(TranslateFormat("Запись \"%s\": отрицательное число параметров %d.", e.Nam, count));
            const L list = ListOfCode(e.Tip);
            if (list == L::lkCount)
                break;   // an unknown code ends the list
            // Tested before the resize, so a damaged count fails here instead of asking for a vast
            // amount of memory.
            need(int64_t(count) * 8, "параметры записи");
            e.MasParam.resize(size_t(count));
            r.ReadDoubleArray(e.MasParam);
            // Both codes convert to the same connector; storing one code lets a search for 72 find
            // either.
            if (e.Tip == 73)
                e.Tip = 72;
            List(list).Add(e);
        }
    } else {
        throw EReadError(TranslateFormat("Файл не является базой фурнитуры этого вида (неизвестная версия формата %d).",
                                         version));
    }
    // Runs once, after both layouts, because Convert relies on the padded parameters.
    Normalise(*this);
}

// The result follows the order of the lists, then of the entries within each. One entry that
// raises loses the whole result, so an import is never partial.
std::vector<std::unique_ptr<TParamFurnCustom>> TFurnDBImporter::Convert() const
{
    std::vector<std::unique_ptr<TParamFurnCustom>> out;
    for (const TListFurnSh &list : FLists)
        for (int i = 0; i < list.Count(); ++i)
            ConvertEntry(list.Items(i), out);
    return out;
}

bool TFurnDBImporter::Import(const QString &AFileName, TParamFurnDB &AParamDB, bool ASave)
{
    std::vector<std::unique_ptr<TParamFurnCustom>> made;
    try {
        // Through the program's file stream: a file that cannot be read
        // tells the system's reason.
        TMemoryStream data;
        data.LoadFromFile(AFileName);
        TFurnDBImporter importer;
        importer.ReadFromBytes(data.ToByteArray());
        made = importer.Convert();
    } catch (const Exception &e) {
        ShowFailure(AFileName, ErrorReasonText(e));
        return false;
    }
    // Asked only once the fittings are made, so the user is not questioned about a file that can't
    // be used.
    const bool clear = AskClear();
    return Commit(AFileName, AParamDB, std::move(made), clear, ASave);
}

bool TFurnDBImporter::ImportNew(const QString &AFileName, TParamFurnDB &AParamDB, bool ASave)
{
    TParamFurnDB other;
    if (!QFileInfo(AFileName).isFile()) {
        ShowFailure(AFileName, TranslateText("Файл не найден"));
        return false;
    }
    other.LoadFromFile(AFileName);
    if (other.LoadFailed()) {
        ShowFailure(AFileName, TranslateText("Файл не является базой фурнитуры"));
        return false;
    }
    const bool clear = AskClear();
    // The stored forms of the fittings there, so that each test is one look-up.
    QSet<QString> present;
    // If the database is to be cleared, its fittings must not count as present, or those it shares
    // with the file would be skipped and then lost in the clearing.
    if (!clear)
        for (int i = 0; i < AParamDB.Count(); ++i)
            present.insert(AParamDB.Items(i)->AsString());
    std::vector<std::unique_ptr<TParamFurnCustom>> made;
    for (int i = 0; i < other.Count(); ++i) {
        // The whole stored form is compared, so a fitting of the same name with one different
        // dimension is still added.
        QString form = other.Items(i)->AsString();
        if (present.contains(form))
            continue;
        // Recording each accepted form also drops repeats within the file itself, even when the
        // database is being cleared.
        present.insert(std::move(form));
        // A copy is needed because the originals belong to the local database, which is destroyed
        // on return.
        made.push_back(other.Items(i)->MakeCopy());
    }
    return Commit(AFileName, AParamDB, std::move(made), clear, ASave);
}
