/*
 * Turns the records of old fastener and furniture lists into data the program can use, along two
 * separate paths. ImportBase reads a whole list, converts its records to parametric fasteners,
 * sorts them into groups without duplicates and writes one Fasteners.config. ImportFastener takes
 * a single record, builds hole and profile bodies for it in a temporary designer and saves them
 * with an article as an X3D document. Both paths choose their conversion by the record's kind
 * number and read its values by position, so the meaning of a value depends on the kind.
 * FastenerPicture renders a model to PNG and has the form of result that ImportFastener stores as
 * a thumbnail.
 */
#include "tools/VorFastenerImport.h"

#include "tools/OldFastenerLists.h"

#include "core/XBSFormat.h"
#include "furniture/FurnArticles.h"
#include "furniture/FurnEps.h"
#include "furniture/Fasteners.h"
#include "geometry/Geometry2DElemList.h"
#include "kernel3d/ContourExtrusion.h"
#include "kernel3d/Designer3D.h"
#include "kernel3d/FileFormatX3D.h"
#include "kernel3d/Model3D.h"
#include "kernel3d/XBS3DFile.h"
#include "kernel3d/ObjectList3D.h"
#include "kernel3d/UIDGenerator.h"
#include "furniture/ParamFastenerKinds.h"
#include "furniture/ParamFasteners.h"
#include "platform/NativeXml.h"
#include "platform/SysUtils.h"

#include "editing/Control3D.h"
#include "kernel3d/Camera3D.h"
#include "kernel3d/Viewport3D.h"

#include <QApplication>
#include <QBuffer>
#include <QDeadlineTimer>
#include <QDialog>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QVBoxLayout>

#include <cmath>
#include <numbers>
#include <unordered_map>

namespace {

// Values each kind's conversion reads.
int NeededValues(int32_t Tip)
{
    // Zero marks an unsupported kind, which both converters refuse. Otherwise the number is the
    // highest index read by either conversion plus one: kind 7 reads up to P[6], hence 7. The
    // cases index the values without further checks, so a case that starts reading another value
    // needs a larger number here.
    switch (Tip) {
    case 1: return 12;
    case 2: return 4;
    case 3: return 3;
    case 4: case 5: case 6: case 8: case 9: return 2;
    case 7: return 7;
    case 10: return 12;
    case 11: return 6;
    case 13: return 5;
    default: return 0;
    }
}

// The type must match the class ConvertParamFastener builds for the same number, because
// ImportBase opens the group with this type and then assigns such objects to its members. pftNone
// makes ImportBase skip the whole group.
TParamFastType ParamKindOf(int32_t Tip)
{
    switch (Tip) {
    case 1: return pftLCorner;
    case 2: case 5: case 6: return pftScrew;
    case 3: return pftShelfPin;
    case 4: return pftPin;
    case 7: case 11: return pftMiniFix;
    case 8: return pftHole;
    case 9: return pftBlindHole;
    case 10: return pftHinge;
    case 13: return pftDblMiniFix;
    default: return pftNone;
    }
}

// Independent of the user's locale, so 7.5 gives "7.5" and not "7,5"; the text is compared with
// names from the list.
QString DecimalText(double V)
{
    return FloatToStr(V, InvariantFormatSettings());
}

// The arguments follow the order of a corner's value triples: position, diameter, depth.
std::unique_ptr<THoleFastener> CornerHole(double X, double D, double H)
{
    auto h = std::make_unique<THoleFastener>();
    h->x = X;
    h->d = D;
    h->h = H;
    return h;
}

// The stored form of a fastener, for finding duplicates without comparing
// every member of a group.
QByteArray StoredKey(const TParamFastener &F)
{
    // Keys are comparable only because they are all made here, with the same root name and the
    // same compact format.
    TNativeXml xml("F");
    F.SaveToNodeXML(xml.Root());
    xml.SetXmlFormat(xfCompact);
    return xml.SaveToBytes();
}

} // namespace

// The article follows the name after a carriage return; without an article no separator is left at
// the end.
QString JoinNameArticle(const QString &Name, const QString &Article)
{
    return Article.isEmpty() ? Name : Name + QLatin1Char('\r') + Article;
}

TFastenerImporter::TFastenerImporter() = default;
TFastenerImporter::~TFastenerImporter() = default;

// Returns null for an unsupported kind or a short record, and the caller skips it. Most cases fill
// result and leave the naming to the end of the method; kinds 8 and 9 name their fastener
// themselves and return early.
std::unique_ptr<TParamFastener> TFastenerImporter::ConvertParamFastener(const TParamKrepej &Src) const
{
    const int32_t tip = Src.TipKr;
    const int need = NeededValues(tip);
    const std::vector<double> &P = Src.MasParam;
    // A set shorter than what its kind reads is damaged: no fastener rather
    // than values read from beyond it.
    if (need == 0 || int(P.size()) < need)
        return nullptr;
    const QString joined = JoinNameArticle(Src.imj, Src.kod);
    std::unique_ptr<TParamFastener> result;
    switch (tip) {
    case 1: {
        // The hole lists are emptied first so that they hold just the four holes of the record.
        auto f = std::make_unique<TLCornerFastener>();
        f->Plane1Holes().Clear();
        f->Plane2Holes().Clear();
        TLCornerFastener &c = *f;
        // The group keeps the member made by AddNew; H is only a source for the copy and is freed
        // on return. The path is set after Assign, so it ends as this group's name whatever the
        // copy brought along.
        const auto add = [](TParamFastGroup &G, std::unique_ptr<THoleFastener> H) {
            TParamFastener *m = G.AddNew();
            m->Assign(H.get());
            m->SetPath(G.Name());
        };
        // The triples alternate between the planes: those starting at P[3] and P[9] belong to
        // plane 1, those at P[0] and P[6] to plane 2.
        add(c.Plane1Holes(), CornerHole(P[3], P[4], P[5]));
        add(c.Plane1Holes(), CornerHole(P[9], P[10], P[11]));
        add(c.Plane2Holes(), CornerHole(P[0], P[1], P[2]));
        add(c.Plane2Holes(), CornerHole(P[6], P[7], P[8]));
        result = std::move(f);
        break;
    }
    case 2: {
        // For P = {5, 34, 7, 1} the length is 34 + 16 = 50; with a last value of 0 it is 34 + 5 =
        // 39.
        auto f = std::make_unique<TScrewFastener>();
        f->d1 = P[0];
        // With P3 set the screw passes a whole 16 mm panel before its
        // blind part; without, its head part is P0 long.
        f->h = P[1] + (std::fabs(P[3]) >= Eps ? 16 : P[0]);
        f->d2 = P[2];
        result = std::move(f);
        break;
    }
    case 3: {
        auto f = std::make_unique<TShelfPinFastener>();
        f->d = P[0];
        f->h = P[1];
        f->y = P[2];
        result = std::move(f);
        break;
    }
    case 4: {
        auto f = std::make_unique<TPinFastener>();
        f->d = P[0];
        f->h = P[1];
        // The length is split one to two: 30 gives 10 and 20.
        f->h1 = f->h / 3;
        f->h2 = 2 * f->h / 3;
        result = std::move(f);
        break;
    }
    case 5: {
        // The record has no second diameter, so d2 keeps the value the constructor gave it; kind 6
        // below sets both diameters from P[0].
        auto f = std::make_unique<TScrewFastener>();
        f->d1 = P[0];
        f->h = P[1];
        result = std::move(f);
        break;
    }
    case 6: {
        auto f = std::make_unique<TScrewFastener>();
        f->d1 = P[0];
        f->d2 = P[0];
        f->h = P[1];
        result = std::move(f);
        break;
    }
    case 7: {
        auto f = std::make_unique<TMiniFixFastener>();
        f->D = P[0];
        f->H = P[1];
        f->D2 = P[2];
        f->Y = P[3];
        f->H2 = P[4];
        f->D1 = P[5];
        f->H1 = P[6];
        f->A1 = 0;
        // There is no separate value for x2: it equals P[1], which is also where ConvertFastener
        // puts the hole of diameter P[2].
        f->x2 = P[1];
        result = std::move(f);
        break;
    }
    case 8:
    case 9: {
        std::unique_ptr<THoleFastener> f;
        if (tip == 8)
            f = std::make_unique<THoleFastener>();
        else
            f = std::make_unique<TBlindHoleFastener>();
        f->d = P[0];
        f->h = P[1];
        // A name that only repeats the sizes is left empty.
        const QString sizes = tip == 8 ? DecimalText(f->d) : DecimalText(f->d) + QLatin1Char('x') + DecimalText(f->h);
        // A blind hole 8 by 12 named "8x12" loses its name, and so does a kind 8 hole named "8".
        // With an article the joined text differs from the sizes, and the name stays.
        f->SetName(joined == sizes ? QString() : joined);
        return f;
    }
    case 10: {
        auto f = std::make_unique<THingeFastener>();
        f->D = P[0];
        f->A1 = P[1];
        f->Y1 = P[2];
        f->Y = P[3];
        f->A2 = P[4];
        f->X2 = P[5];
        // Depths above 50 are replaced by -1: 60 becomes -1, while 50 is kept.
        f->H = P[6] > 50 ? -1 : P[6];
        f->D1 = P[7];
        f->H1 = P[8];
        f->D2 = P[9];
        f->H2 = P[10];
        // P[11] acts here as a switch only: when set, the third hole repeats the diameter and
        // depth of the second; otherwise it gets zeros.
        if (std::fabs(P[11]) >= Eps) {
            f->D3 = P[9];
            f->H3 = P[10];
        } else {
            f->D3 = f->H3 = 0;
        }
        f->X1 = f->X3 = 0;
        result = std::move(f);
        break;
    }
    case 11: {
        // Same class as kind 7, but the values come in another order and A1 is read from the
        // record. The fields of the second cross hole are zeroed because this kind has none.
        auto f = std::make_unique<TMiniFixFastener>();
        f->D = P[0];
        f->H = P[1];
        f->Y = P[2];
        f->H1 = P[3];
        f->D1 = P[4];
        f->A1 = P[5];
        f->D2 = f->H2 = f->x2 = 0;
        result = std::move(f);
        break;
    }
    case 13: {
        auto f = std::make_unique<TDoubleMiniFixFastener>();
        f->D = P[0];
        f->A = P[1];
        f->D1 = P[2];
        f->Y = P[3];
        f->H1 = P[4];
        // P[1] serves as both A and H, and the other two follow from it: 64 gives H2 = x = 32.
        f->H = P[1];
        f->H2 = f->x = f->H / 2;
        result = std::move(f);
        break;
    }
    default:
        return nullptr;
    }
    result->SetName(joined);
    return result;
}

// A short record is not refused as in ConvertParamFastener: a missing value reads as 0, so {10,
// 128} gives a handle with d1 = 0. A Tip other than 1 or 2 gives null, which ImportBase skips.
std::unique_ptr<TParamFastener> TFastenerImporter::ConvertParamFurn(const TFurnSh &Src) const
{
    const std::vector<double> &P = Src.MasParam;
    std::unique_ptr<TParamFastener> result;
    if (Src.Tip == 1) {
        auto f = std::make_unique<TCabinetHandle>();
        // Short records were brought to their four values when read.
        f->d = P.size() > 0 ? P[0] : 0;
        f->l = P.size() > 1 ? P[1] : 0;
        f->d1 = P.size() > 2 ? P[2] : 0;
        // Not taken from the record: the same for all handles of this kind.
        f->h = 16;
        result = std::move(f);
    } else if (Src.Tip == 2) {
        auto f = std::make_unique<TKnobHandle>();
        f->d = P.size() > 0 ? P[0] : 0;
        f->d1 = P.size() > 1 ? P[1] : 0;
        result = std::move(f);
    } else {
        return nullptr;
    }
    result->SetName(JoinNameArticle(Src.Nam, Src.Kod));
    return result;
}

// ---------------------------------------------------------------------------

// The database being filled, with the stored forms of every group's members
// so that a duplicate is found by one look-up.
class TFastenerImporter::TBase
{
public:
    // To be loaded before the first Add: a group's keys are collected once, when the group is
    // first used, and members put in later by another way would not be seen as duplicates.
    TParamFastDB DB;

    // Finds or opens the group with this name and type and copies F into it. F is freed in either
    // case; a duplicate is dropped without notice.
    void Add(const QString &GroupName, TParamFastType Type, std::unique_ptr<TParamFastener> F)
    {
        TParamFastGroup *g = DB.FindGroup(GroupName, Type);
        if (!g)
            g = DB.AddGroup(Type, GroupName);
        auto &keys = Keys(g);
        // Set before the key is made, so that the key, the comparison and the stored copy all see
        // the fastener with its group's path.
        F->SetPath(g->Name());
        const QByteArray key = StoredKey(*F);
        // An equal key only narrows the search; FastenerEqual decides. Members that differ for it
        // may share a key, hence the multimap and the loop.
        auto [it, end] = keys.equal_range(key);
        for (; it != end; ++it)
            if (TParamFastener::FastenerEqual(g->Items(it->second), F.get()))
                return;
        TParamFastener *m = g->AddNew();
        m->Assign(F.get());
        // The index relies on AddNew appending at the end, and stays right only while no member is
        // removed or moved.
        keys.emplace(key, g->Count() - 1);
    }

private:
    // Indexes a group on first use, so members loaded from an existing base count as well. The
    // returned reference stays valid when other groups are added, since an unordered_map does not
    // move its elements.
    std::unordered_multimap<QByteArray, int> &Keys(TParamFastGroup *G)
    {
        auto it = FKeys.find(G);
        if (it != FKeys.end())
            return it->second;
        auto &k = FKeys[G];
        for (int i = 0; i < G->Count(); ++i)
            k.emplace(StoredKey(*G->Items(i)), i);
        return k;
    }

    // Keyed by address, so the group objects must stay where they are while the base is being
    // filled.
    std::unordered_map<TParamFastGroup *, std::unordered_multimap<QByteArray, int>> FKeys;
};

bool TFastenerImporter::ImportFastenerBase(const QString &FileName, bool AppendToBase)
{
    return ImportBase(FileName, AppendToBase, false);
}

bool TFastenerImporter::ImportFurnitureBase(const QString &FileName, bool AppendToBase)
{
    return ImportBase(FileName, AppendToBase, true);
}

// The file is written only as the last step, so a list that cannot be read leaves the old
// Fasteners.config as it was. Without AppendToBase the new base replaces the old one. On failure
// the reason is in FLastError.
bool TFastenerImporter::ImportBase(const QString &FileName, bool AppendToBase, bool Furniture)
{
    FLastError.clear();
    const QString dest = QDir(FDestFolder).filePath(QStringLiteral("Fasteners.config"));
    TBase base;
    if (AppendToBase && QFileInfo::exists(dest)) {
        base.DB.LoadFromFile(dest);
        // Writing over a base that could not be read would lose it.
        if (base.DB.LoadFailed()) {
            FLastError = QStringLiteral("Файл крепежа %1 не удалось прочитать").arg(dest);
            return false;
        }
    } else if (AppendToBase) {
        // No file yet is not an error here: the load still runs, but its outcome is not asked for.
        base.DB.LoadFromFile(dest);
    }
    try {
        if (Furniture) {
            TFurnReader r;
            if (!r.LoadVorShFurnDat(FileName)) {
                FLastError = QStringLiteral("Файл фурнитуры %1 не удалось прочитать").arg(FileName);
                return false;
            }
            for (int li = 0; li < TFurnReader::ListCount; ++li)
                for (int i = 0; i < r.List(li).Count(); ++i) {
                    std::unique_ptr<TParamFastener> f = ConvertParamFurn(r.List(li).Items(i));
                    if (!f)
                        continue;
                    const bool knob = f->Type() == pftKnobHandle;
                    // Taken before the call, because f is moved in the same argument list and the
                    // order in which arguments are evaluated is not fixed.
                    const TParamFastType t = f->Type();
                    base.Add(knob ? QStringLiteral("Ручки-кнопки") : QStringLiteral("Ручки-скобы"), t, std::move(f));
                }
        } else {
            TSpisokKrepej list;
            if (!list.LoadKrepejDat(FileName)) {
                FLastError = QStringLiteral("Файл крепежа %1 не удалось прочитать").arg(FileName);
                return false;
            }
            for (int gi = 0; gi < list.Count(); ++gi) {
                const TTipKrepej &g = *list.Items(gi);
                // The type comes from the group's number, whereas ConvertParamFastener goes by the
                // item's own, so the two must agree within a group.
                const TParamFastType t = ParamKindOf(g.TipKr);
                if (t == pftNone)
                    continue;
                // Items that cannot be converted are left out, and the import still counts as
                // successful.
                for (int i = 0; i < g.Count(); ++i)
                    if (std::unique_ptr<TParamFastener> f = ConvertParamFastener(*g.Items(i)))
                        base.Add(g.UslImjKr, t, std::move(f));
            }
        }
        QDir().mkpath(FDestFolder);
        base.DB.SaveToFile(dest);
    } catch (const Exception &e) {
        FLastError = e.Message();
        return false;
    }
    return true;
}

// ---------------------------------------------------------------------------
// Models of old sets

namespace {

// A quarter turn, in radians.
constexpr double Half = std::numbers::pi / 2;
// The old lists give a fastener's opening in degrees; articles keep radians.
constexpr double Degree = std::numbers::pi / 180;

// Adds the bodies of one model, naming them in order.
class TModelBuilder
{
public:
    // Keeps only references: the list and the article must outlive the builder.
    TModelBuilder(T3DObjectList *Dest, TFurnArticle &Article) : FDest(Dest), FArticle(Article) {}

    // A hole body of diameter D and depth H at P, turned about the world X
    // (AboutX) or Y axis by Angle.
    TFastenerHole *Hole(const TVector3d &P, bool AboutX, double Angle, double D, double H,
                        THoleDrillMode Mode = hdmBlind, bool Rotating = false)
    {
        auto *h = TObject3D::CreateOwned<TFastenerHole>(FDest);
        h->SetName(QStringLiteral("Отверстие %1").arg(++FHoles));
        h->SetPosition(P);
        if (Angle != 0)
            h->Rotate(AboutX ? TVector3d(1, 0, 0) : TVector3d(0, 1, 0), Angle);
        h->Hole().SetDiameter(D);
        h->Hole().Depth = H;
        h->Hole().DrillMode = Mode;
        // Bodies that turn with the fastener's opening are noted by UID; ImportFastener looks the
        // objects up again and passes them to MakeFromModel.
        if (Rotating)
            FArticle.RotationList().Add(h->UID());
        return h;
    }

    // A flat profile body of the fittings' material, Thickness thick.
    TExtrusionBody *Profile(double Thickness, bool Rotating = false)
    {
        // The contour starts without elements from here; the caller draws it in the XY plane and
        // then turns the body into place.
        auto *b = TObject3D::CreateOwned<TExtrusionBody>(FDest);
        b->SetName(QStringLiteral("Профиль %1").arg(++FProfiles));
        b->SetMaterialName(QStringLiteral("Крепёж"));
        b->SetThickness(Thickness);
        if (Rotating)
            FArticle.RotationList().Add(b->UID());
        return b;
    }

private:
    T3DObjectList *FDest;
    TFurnArticle &FArticle;
    int FHoles = 0;
    int FProfiles = 0;
};

// A corner flange: a tongue of half-width R rounded at M, with hole circles.
void Flange(T2DElemList &C, double M, double R)
{
    // A closed loop, each piece starting where the last one ended. For M = 32 and R = 10: (0, -10)
    // to (32, -10), an arc about (32, 0) to (32, 10), back to (0, 10) and down to the start. The
    // circles are added by the caller to the same contour.
    C.AddLine(0, -R, M, -R);
    C.AddArc(T2DPoint{M, -R}, T2DPoint{M, R}, T2DPoint{M, 0}, true);
    C.AddLine(M, R, 0, R);
    C.AddLine(0, R, 0, -R);
}

} // namespace

// Sets the article's datum mode and adds the bodies to Dest. A refused record returns false before
// anything is added.
bool TFastenerImporter::ConvertFastener(TFurnArticle &Article, const TParamKrepej &Src, T3DObjectList *Dest) const
{
    const std::vector<double> &P = Src.MasParam;
    const int need = NeededValues(Src.TipKr);
    // P[0] is the first hole's diameter, or in kind 1 its distance from the corner, so a value
    // below Eps gives nothing to build.
    if (need == 0 || Src.TipKr == 12 || int(P.size()) < need || P[0] < Eps)
        return false;
    TModelBuilder b(Dest, Article);
    const auto X = [](double v) { return TVector3d(v, 0, 0); };
    const auto Y = [](double v) { return TVector3d(0, v, 0); };
    switch (Src.TipKr) {
    case 1: {
        Article.SetDatumMode(fdmFaceFace);
        Article.SetLAngleRange(TRanged{5 * Degree, 90 * Degree});
        // The fixed flange has its holes along X, the turning one along Y. The second hole of a
        // flange is added only if its distance is above zero.
        b.Hole(X(P[0]), true, Half, P[1], P[2]);
        b.Hole(Y(P[3]), false, -Half, P[4], P[5], hdmBlind, true);
        if (P[6] > 0)
            b.Hole(X(P[6]), true, Half, P[7], P[8]);
        if (P[9] > 0)
            b.Hole(Y(P[9]), false, -Half, P[10], P[11], hdmBlind, true);
        // The largest diameter serves as the half-width of both flanges: with 5 the tongue is 10
        // wide and leaves 2.5 on either side of that hole.
        const double r = std::max({P[1], P[4], P[7], P[10]});
        TExtrusionBody *f1 = b.Profile(0);
        Flange(f1->Contour(), std::max(P[0], P[6]), r);
        f1->Contour().AddCircle(P[0], 0, P[1] / 2);
        if (P[7] > 0)
            f1->Contour().AddCircle(P[6], 0, P[7] / 2);
        f1->Rotate(TVector3d(1, 0, 0), -Half);
        TExtrusionBody *f2 = b.Profile(0, true);
        Flange(f2->Contour(), std::max(P[3], P[9]), r);
        f2->Contour().AddCircle(P[3], 0, P[4] / 2);
        if (P[10] > 0)
            f2->Contour().AddCircle(P[9], 0, P[10] / 2);
        // The first turn brings the flange's length from X to Y, where its holes lie; the second
        // stands it in the YZ plane. In the opposite order the length would end up along Z.
        f2->Rotate(TVector3d(0, 0, 1), Half);
        f2->Rotate(TVector3d(0, 1, 0), Half);
        break;
    }
    case 2:
        Article.SetDatumMode(fdmFaceButt);
        b.Hole(X(0), false, Half, P[0], 16, hdmThrough);
        b.Hole(X(P[2] > 0 ? 0 : 16), false, Half, P[2], P[1]);
        break;
    case 3: {
        Article.SetDatumMode(fdmFaceFace);
        b.Hole(Y(P[2]), false, -Half, P[0], P[1]);
        // A half disc of radius P[0] and thickness P[0]: 5 gives a body 10 wide and 5 thick.
        TExtrusionBody *pin = b.Profile(P[0]);
        pin->Contour().AddLine(-P[0], 0, P[0], 0);
        pin->Contour().AddArc(T2DPoint{P[0], 0}, T2DPoint{-P[0], 0}, T2DPoint{0, 0}, true);
        pin->Rotate(TVector3d(0, 1, 0), Half);
        break;
    }
    case 4: {
        Article.SetDatumMode(fdmFaceEdge);
        // Both holes start at this point and run opposite ways along X, each with half the length:
        // 30 gives 15 and 15.
        const TVector3d at = FLDWMode ? X(0) : TVector3d(0, 0, -8);
        b.Hole(at, false, Half, P[0], P[1] / 2);
        b.Hole(at, false, -Half, P[0], P[1] / 2);
        break;
    }
    case 5: {
        Article.SetDatumMode(fdmFaceButt);
        b.Hole(X(0), false, Half, P[0], P[1], hdmAutomatic);
        TExtrusionBody *head = b.Profile(0.5);
        head->Contour().AddCircle(0, 0, 0.7 * P[0]);
        TExtrusionBody *hex = b.Profile(0.1);
        // The hexagon's corners lie at 0.65 of the head's radius: for P[0] = 7 the head's radius
        // is 4.9 and the corners are at 3.185. The last side ends at a full turn, which closes the
        // contour.
        const double r = 0.65 * 0.7 * P[0];
        for (int i = 0; i < 6; ++i) {
            const double a1 = i * std::numbers::pi / 3, a2 = (i + 1) * std::numbers::pi / 3;
            hex->Contour().AddLine(r * std::cos(a1), r * std::sin(a1), r * std::cos(a2), r * std::sin(a2));
        }
        break;
    }
    case 6: {
        Article.SetDatumMode(fdmFaceButt);
        b.Hole(X(0), false, Half, P[0], P[1], hdmAutomatic);
        TExtrusionBody *head = b.Profile(0.1);
        head->Contour().AddCircle(0, 0, 2 * P[0]);
        break;
    }
    case 7:
        Article.SetDatumMode(fdmFaceFace);
        // This hole and the third share an axis at y = -P[3] and run opposite ways from the same
        // point; the second one crosses at x = P[1].
        b.Hole(Y(-P[3]), false, Half, P[0], P[1]);
        b.Hole(X(P[1]), true, Half, P[2], P[4]);
        b.Hole(Y(-P[3]), false, -Half, P[5], P[6]);
        break;
    case 8: {
        Article.SetDatumMode(fdmFace);
        // The depth is fixed and P[1] is not used, unlike in kind 9, where it is the depth.
        b.Hole(X(0), true, std::numbers::pi, P[0], 16, hdmThrough);
        break;
    }
    case 9:
        Article.SetDatumMode(fdmFace);
        b.Hole(X(0), true, std::numbers::pi, P[0], P[1], hdmBlind);
        break;
    case 10: {
        Article.SetDatumMode(fdmFaceFace);
        Article.SetLAngleRange(TRanged{50 * Degree, 90 * Degree});
        b.Hole(Y(P[3]), false, -Half, P[0], P[6], hdmBlind, true);
        if (P[1] > 0) {
            // The pair lies symmetrically about z = 0, P[1] apart: 48 gives z = 24 and z = -24.
            b.Hole(TVector3d(0, P[3] + P[2], P[1] / 2), false, -Half, P[7], P[8], hdmBlind, true);
            b.Hole(TVector3d(0, P[3] + P[2], -P[1] / 2), false, -Half, P[7], P[8], hdmBlind, true);
        }
        if (P[11] > 0)
            b.Hole(X(P[5]), true, Half, P[9], P[10]);
        if (P[4] > 0) {
            // The two holes are P[4] apart. With P[4] = 32 and no P[11] they lie at z = -16 and
            // 16; with P[11] = 10 they lie at -10 and 22, around the extra hole at z = 0 added
            // above.
            const double s = P[11] > 0 ? P[11] : P[4] / 2;
            b.Hole(TVector3d(P[5], 0, -s), true, Half, P[9], P[10]);
            b.Hole(TVector3d(P[5], 0, P[4] - s), true, Half, P[9], P[10]);
        }
        break;
    }
    case 11:
        Article.SetDatumMode(fdmFaceFace);
        b.Hole(Y(-P[2]), false, Half, P[0], P[1]);
        // P[5] shifts this hole against the first: with P[2] = 34 and P[5] = 5 they lie at y = -34
        // and -29; with 0 they share an axis.
        b.Hole(Y(P[5] - P[2]), false, -Half, P[4], P[3]);
        break;
    case 13:
        Article.SetDatumMode(fdmFaceEdge);
        if (P[0] > 0) {
            b.Hole(TVector3d(0, 0, -P[3]), false, Half, P[0], P[1] / 2);
            b.Hole(TVector3d(0, 0, -P[3]), false, -Half, P[0], P[1] / 2);
        }
        // The cross holes sit where the two long ones end: P[1] = 64 gives depths of 32 and cross
        // holes at x = 32 and -32.
        b.Hole(X(P[1] / 2), true, std::numbers::pi, P[2], P[4]);
        b.Hole(X(-P[1] / 2), true, std::numbers::pi, P[2], P[4]);
        break;
    default:
        return false;
    }
    if ((Src.TipKr == 8 || Src.TipKr == 9) && Src.imj.startsWith(QStringLiteral("Отв.")))
        Article.SetForEstimate(false);
    // Replaces the name ImportFastener gave the article, so that name has to be set before this
    // method is called.
    if (Src.TipKr == 8)
        Article.SetName(QStringLiteral("Отверстие %1").arg(Src.imj));
    return true;
}

// Returns false, with no file written, when ConvertFastener refuses the record.
bool TFastenerImporter::ImportFastener(const TParamKrepej &Src, const QString &DestFile) const
{
    // A designer for this one conversion. The article is declared after it and is therefore
    // destroyed before it.
    TDesigner3D ds;
    T3DObjectList *model = ds.Model();
    T3DPtr<TFurnArticle> article = TObject3D::CreateTemp<TFurnArticle>(&ds);
    article->SetName(Src.imj);
    article->SetCode(Src.kod);
    article->SetAuthor(QStringLiteral("Мастер конвертирования крепежа"));
    article->SetEnterprise(QStringLiteral("Talvenors"));
    if (!ConvertFastener(*article, Src, model))
        return false;
    // Set ahead of Build so that the bodies are built with this accuracy.
    ds.SetModelAccuracy(0.7);
    model->Build();

    FileFormatX3D::TXml3D doc(&ds);
    doc.WriteHeader();
    doc.SetCompress(false);
    // The picture is optional: with no function set, or an empty result, the document is saved
    // without a thumbnail.
    if (FPicture) {
        const QByteArray png = FPicture(model, 48, 48);
        if (!png.isEmpty())
            doc.ThumbnailNode().SetValueAsString(QString::fromLatin1(png.toBase64()));
    }
    article->SaveToXml(doc.ArticleNode());
    doc.FurnListNode();
    {
        // The fitting made from the model leaves its definition in the
        // document's lists; the object itself is not kept.
        T3DPtr<TFastener> fast = TObject3D::CreateTemp<TFastener>(&ds);
        TList3D rotated;
        const TUIDList &uids = article->RotationList();
        // MakeFromModel wants objects, the article holds UIDs; a UID with no object in this
        // designer is passed over.
        for (int i = 0; i < uids.Count(); ++i)
            if (TObject3D *o = ds.UIDGen()->GetObjectByID(uids.GetIDs(i)))
                rotated.Add(o);
        fast->MakeFromModel(model, &rotated);
        // Done before SaveObj, so that the saved definition carries the article's data.
        article->AssignToFastener(fast.get());
        TXmlNode temp = doc.Root().NodeNew("temp");
        doc.SaveObj(fast.get(), temp);
        temp.Delete();
    }
    doc.SaveList(model, doc.ModelNode());
    doc.SaveToFile(DestFile);
    return true;
}

// Needs a running QApplication and its GUI thread, since it shows a real window to get a drawing
// context. Returns an empty array when no context comes within five seconds or nothing was drawn.
QByteArray FastenerPicture(T3DObjectList *Model, int Width, int Height)
{
    QDialog dlg(QApplication::activeWindow());
    dlg.setWindowTitle(QStringLiteral("Конвертация"));
    auto *layout = new QVBoxLayout(&dlg);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *view = new TControl3D(&dlg);
    layout->addWidget(view);
    view->setFixedSize(128, 128);
    // The view works on copies, so its settings and its Build do not touch the caller's model.
    view->Model()->AddChildrenCopies(Model);
    view->DS()->SetPerspective(false);
    view->DS()->SetDrawMode(dmShadeAndLines);
    view->DS()->SetModelAccuracy(0.7);
    view->Model()->Build();
    dlg.show();
    // The context comes with the first paint.
    QDeadlineTimer deadline(5000);
    // Events must be processed here or the first paint would not happen. Other windows' events are
    // handled too, so application code may run during the wait.
    while (!view->RCAvailable() && !deadline.hasExpired())
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    if (!view->RCAvailable())
        return {};
    view->DS()->ViewAll(-1, false);
    view->SetDrawFromBitmap(false);
    QImage img;
    view->DrawPictureToBitmap(img);
    if (img.isNull())
        return {};
    // Proportions are not kept, so a square view suits a square target such as the 48 by 48 asked
    // for by ImportFastener.
    img = img.scaled(Width, Height, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    QByteArray png;
    QBuffer buf(&png);
    buf.open(QIODevice::WriteOnly);
    img.save(&buf, "PNG");
    return png;
}
