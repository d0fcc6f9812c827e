// Geometric fingerprints of parts: the string hash, the rounding, the
// settings, the shared writers and the hashers of each object kind.
#include "tools/Hashing3D.h"

#include "core/XBSFormat.h"
#include "furniture/FastenersDrilling.h"
#include "geometry/VectorListsLib.h"
#include "kernel3d/BodyOnTrajectory.h"
#include "platform/SysUtils.h"

#include <gtest/gtest.h>

#include "PositionTestSupport.h"

#include <cstring>

namespace {

// The hash of a document built inside a hashing context.
int64_t DocHash(const std::function<void(TXBSDoc &)> &Fill)
{
    // Whatever Fill writes or leaves out decides the result, so two geometries hash alike only if
    // their nodes match. No scope is opened here; the caller must keep a THashScope alive while
    // Fill runs its writers.
    TXBSDoc doc;
    Fill(doc);
    return THasher::HashDocument(doc);
}

int ChildCount(const TXBSNode *N)
{
    return N->Count();
}

} // namespace

TEST(Hashing3D, Lookup3PublishedValues)
{
    // The values printed by lookup3's own driver.
    EXPECT_EQ(HashLittle("", 0, 0), 0xdeadbeefu);
    const char *s = "Four score and seven years ago";
    // The last argument is the start value: the same 30 characters give a different hash for 0 and
    // for 1.
    EXPECT_EQ(HashLittle(s, std::strlen(s), 0), 0x17770551u);
    EXPECT_EQ(HashLittle(s, std::strlen(s), 1), 0xcd628161u);
    // A text is hashed as its UTF-16LE code units with the fixed initial value.
    const QString t = QStringLiteral("Шкаф");
    // The bytes are laid out by hand, low byte first, so the expectation does not depend on the
    // byte order of the machine. The letter Ш, U+0428, becomes 28 04.
    QByteArray le;
    for (QChar c : t) {
        le.append(char(c.unicode() & 0xFF));
        le.append(char(c.unicode() >> 8));
    }
    EXPECT_EQ(uint32_t(THasher::HashString(t)), HashLittle(le.constData(), size_t(le.size()), 0x1BD4CF9Du));
}

TEST(Hashing3D, NormalizeRoundsHalvesToEvenAndRejectsRange)
{
    // An accuracy of 0.5 is exact in binary, so 1.25 / 0.5 and 1.75 / 0.5 are true ties. With 0.1
    // the quotient could miss the half and the rounding rule would go untested.
    THashSettings s;
    s.ComparisonAccuracy = 0.5;
    THashScope scope(&s);
    EXPECT_EQ(THasher::Normalize(1.25), 2);   // 2.5 -> 2
    EXPECT_EQ(THasher::Normalize(1.75), 4);   // 3.5 -> 4
    EXPECT_EQ(THasher::Normalize(-1.25), -2);
    // 2e9 / 0.5 is 4e9, more than a signed 32-bit integer holds, so the value must be refused and
    // not wrapped.
    EXPECT_THROW(THasher::Normalize(2e9), ERangeError);
    // NaN compares false with both ends of a range, so a plain test for too small or too large
    // would not catch it.
    EXPECT_THROW(THasher::Normalize(std::nan("")), ERangeError);
}

TEST(Hashing3D, NoContextOutsideHash)
{
    EXPECT_THROW(THasher::Normalize(1), Exception);
    {
        // The settings come before the scope because the scope is given their address; locals die
        // in reverse order, so the scope ends first. Closing the block is what takes the context
        // away again.
        THashSettings s;
        THashScope scope(&s);
        EXPECT_NO_THROW(THasher::Normalize(1));
    }
    EXPECT_THROW(THasher::Normalize(1), Exception);
}

TEST(Hashing3D, SettingsDefaultsAndPositionOptions)
{
    THashSettings s;
    // 510 is binary 111111110: bits 1 to 8 are on and bit 0 is off.
    EXPECT_EQ(s.Options, 510);
    EXPECT_DOUBLE_EQ(s.ComparisonAccuracy, 0.001);
    // The argument is a bit number, not a mask: as a mask, 16 would be found set in 510. A number
    // this high reads as off, and switching it on must leave Options alone.
    EXPECT_FALSE(s.GetOption(16));
    s.SetOption(16, true);
    EXPECT_EQ(s.Options, 510);

    const struct
    {
        // Types 0, 1 and 2 choose one, two and three decimals. An unknown type such as 7 ends up
        // at 0.001, the same as the default.
        int Type;
        double Accuracy;
    } cases[] = {{0, 0.1}, {1, 0.01}, {2, 0.001}, {7, 0.001}};
    for (const auto &c : cases) {
        // The braces clear every field, so only the two options switched on below may come out on
        // and hoButts must come out off.
        TFurnPositionOptions o{};
        o.FComparisonAccuracyType = c.Type;
        o.FComparePanelNames = true;
        o.FComparePanelHoles = true;
        THashSettings h;
        h.Assign(o);
        EXPECT_DOUBLE_EQ(h.ComparisonAccuracy, c.Accuracy) << c.Type;
        EXPECT_TRUE(h.GetOption(hoObjectName));
        EXPECT_TRUE(h.GetOption(hoHoles));
        EXPECT_FALSE(h.GetOption(hoButts));
    }
}

TEST(Hashing3D, CongruentPanelTurnedAndMovedHashesTheSame)
{
    QTemporaryDir dir;
    TDesigner3D src, ds;
    AddPanel(src.Model(), 600, 400);
    // The same part with its outline turned a quarter in its plane, the part
    // turned about the vertical axis and moved.
    TFurnPanel *b = AddPolyPanel(src.Model(), {{100, 50}, {100, 650}, {-300, 650}, {-300, 50}});
    b->RotateZ(M_PI / 2);
    b->SetPosition(TVector3d(1000, 200, 30));
    // One unit off in one side is a thousand steps at the default accuracy of 0.001, far more than
    // rounding can hide.
    AddPanel(src.Model(), 600, 401);
    RoundTrip(src, ds, dir);

    THashCalculator calc;
    const TObjectHash h0 = calc.Hash(ds.Model()->GetObjectByIndex(0));
    const TObjectHash h1 = calc.Hash(ds.Model()->GetObjectByIndex(1));
    const TObjectHash h2 = calc.Hash(ds.Model()->GetObjectByIndex(2));
    // Equality compares the whole hash and is stricter than HashesIdentical, which can also accept
    // two hashes that differ in their first value.
    EXPECT_EQ(h0, h1);
    EXPECT_FALSE(HashesIdentical(h0, h2));
}

TEST(Hashing3D, RoundingOffsetsMatchValuesNearABoundary)
{
    QTemporaryDir dir;
    TDesigner3D src, ds;
    AddPanel(src.Model(), 10.055, 4);
    AddPanel(src.Model(), 10.045, 4);
    RoundTrip(src, ds, dir);

    THashCalculator calc;
    calc.Settings().ComparisonAccuracy = 0.1;
    {
        THashScope scope(&calc.Settings());
        // 10.055 / 0.1 = 100.55 rounds to 101, while 10.045 / 0.1 = 100.45 rounds to 100: a
        // difference of 0.01 falls on two sides of a boundary.
        EXPECT_EQ(THasher::Normalize(10.055), 101);
        EXPECT_EQ(THasher::Normalize(10.045), 100);
        // The offset is in the units of the value and is added before the division: 10.055 - 0.01
        // = 10.045, which gives 100. Added to the quotient it would give 100.54 and still round to
        // 101.
        THasher::Context().Offset = -0.01;
        EXPECT_EQ(THasher::Normalize(10.055), 100);
    }
    const TObjectHash a = calc.Hash(ds.Model()->GetObjectByIndex(0));
    const TObjectHash b = calc.Hash(ds.Model()->GetObjectByIndex(1));
    // The first values keep the two lengths apart. In a[2] the longer part has to come down to the
    // step that b has in b[0], and that one match is enough for HashesIdentical.
    EXPECT_NE(a[0], b[0]);
    EXPECT_EQ(a[2], b[0]);
    EXPECT_TRUE(HashesIdentical(a, b));
}

TEST(Hashing3D, WritersSkipDefaultsAndSortTheirLists)
{
    TDesigner3D ds;
    TFurnPanel *p = AddPanel(ds.Model(), 600, 400);
    THashSettings s;
    s.SetOption(hoButtOrder, false);
    THashScope scope(&s);

    // A band of computed cut index 0 (its element sorts first), no clip, a
    // tape: no node for any of them.
    TFurnButt *band = p->Butts().Add();
    band->SetElemIndex(3);   // the left side: the smallest midpoint x
    band->SetMaterial(QStringLiteral("Кромка"));
    // The 7 set here must not reach the document. With hoButtOrder off the index is computed from
    // the sorted elements, giving 0, and a 0 is left out.
    band->SetCutIndex(7);
    TXBSDoc doc;
    TButtHasher::WriteButts(p->Butts(), p->Contour(), &doc);
    const TXBSNode *b = doc.FindNode("B");
    // The node is dereferenced on the next lines, so the test has to stop here if it is missing.
    ASSERT_TRUE(b);
    EXPECT_FALSE(b->FindNode("CutIndex"));
    EXPECT_FALSE(b->FindNode("Clip"));
    EXPECT_FALSE(b->FindNode("Typ"));
    EXPECT_TRUE(b->FindNode("Mat"));

    // An empty user property value: only its name.
    p->SetUserProperty(Variant(QStringLiteral("Цех")), Variant(QString()));
    TXBSDoc props;
    TUserPropertiesHasher::WriteUserProperties(p, &props);
    // One child in all: the empty value adds no node of its own beside the name.
    EXPECT_EQ(ChildCount(&props), 1);
    EXPECT_TRUE(props.FindNode("name"));

    // Only back coverings and coverings off: the panel's own layer alone.
    TFurnPlastic *back = p->Plastics().Add();
    back->SetMaterial(QStringLiteral("Пластик"));
    back->SetSide(fpfBack);
    s.SetOption(hoPlastics, false);
    TPlasticHasher ph(p);
    // The layers are put in order before they are written; WritePlastics is called on the same
    // hasher and relies on that state.
    ph.ReOrderPlastics();
    TXBSDoc layers;
    ph.WritePlastics(&layers);
    ASSERT_EQ(ChildCount(&layers), 1);
    // Nothing in this test sets this material, so it is the one AddPanel gave the panel, and the
    // covering on the back has left no trace.
    EXPECT_EQ(layers.FindNode("P")->ReadString("Mat"), QStringLiteral("ЛДСП Белый"));
}

TEST(Hashing3D, ThroughHoleFromTheOtherSide)
{
    auto hole = [](TDrillHoleList &L, TVector3d Pos, TVector3d Dir) {
        auto h = std::make_unique<TDrilledHole>(nullptr, nullptr);
        h->Position = Pos;
        h->Direction = Dir;
        h->Depth = 16;
        h->Radius = 4;
        // Both holes below are the same cylinder from z = 0 to z = 16, one entered from below and
        // the other from above. Only a through hole allows this; a blind one would have its bottom
        // at another end.
        h->DrillMode = hdmThrough;
        L.Add(std::move(h));
    };
    for (bool direction : {false, true}) {
        THashSettings s;
        s.SetOption(hoThroughHoleDirection, direction);
        THashScope scope(&s);
        auto hashOf = [&](TVector3d Pos, TVector3d Dir) {
            return DocHash([&](TXBSDoc &D) {
                // Each hash gets its own list, so the document holds one hole and nothing carries
                // over from the previous call.
                TDrillHoleList l;
                hole(l, Pos, Dir);
                THoleHasher::WriteHoles(l, &D);
            });
        };
        const int64_t up = hashOf(TVector3d(50, 60, 0), TVector3d(0, 0, 1));
        const int64_t down = hashOf(TVector3d(50, 60, 16), TVector3d(0, 0, -1));
        // With the option off the two directions must fold into one hash; with it on they must
        // differ. One comparison covers both passes of the loop.
        EXPECT_EQ(up == down, !direction) << direction;
    }
}

TEST(Hashing3D, EmptyNameStillHashes)
{
    TDesigner3D ds;
    auto *l = TObject3D::CreateOwned<T3DObjectList>(ds.Model());
    THashCalculator calc;
    const TObjectHash h = calc.Hash(l);
    // An empty list has no dimension for the rounding offsets to shift, so the three values
    // coincide.
    EXPECT_EQ(h[0], h[1]);
    EXPECT_EQ(h[1], h[2]);
}

// --- per kind --------------------------------------------------------------------

TEST(Hashing3D, RectangleWithEqualLongSidesWhicheverComesFirst)
{
    QTemporaryDir dir;
    TDesigner3D src, ds;
    // The three outlines are one 600 by 400 rectangle: the first two start on opposite long sides,
    // the third on a short side. The choice of the starting side must not show in the hash, even
    // though two sides tie for the longest.
    AddPolyPanel(src.Model(), {{0, 0}, {600, 0}, {600, 400}, {0, 400}});
    AddPolyPanel(src.Model(), {{600, 400}, {0, 400}, {0, 0}, {600, 0}});
    AddPolyPanel(src.Model(), {{0, 400}, {0, 0}, {600, 0}, {600, 400}});
    RoundTrip(src, ds, dir);
    THashCalculator calc;
    const TObjectHash a = calc.Hash(ds.Model()->GetObjectByIndex(0));
    EXPECT_EQ(a, calc.Hash(ds.Model()->GetObjectByIndex(1)));
    EXPECT_EQ(a, calc.Hash(ds.Model()->GetObjectByIndex(2)));
}

TEST(Hashing3D, FrontFaceDecidesWhichSidesAreHashed)
{
    QTemporaryDir dir;
    TDesigner3D src, ds;
    // An L-shaped outline: turning it over gives its mirror image.
    const std::vector<T2DPoint> l = {{0, 0}, {600, 0}, {600, 100}, {100, 100}, {100, 400}, {0, 400}};
    // Each x has its sign changed, which is what turning the part over does to its outline.
    const std::vector<T2DPoint> mirrored = {{0, 0}, {-600, 0}, {-600, 100}, {-100, 100}, {-100, 400}, {0, 400}};
    AddPolyPanel(src.Model(), l)->SetFrontFace(fpfFront);
    AddPolyPanel(src.Model(), mirrored)->SetFrontFace(fpfBack);
    AddPolyPanel(src.Model(), l)->SetFrontFace(fpfBack);
    AddPolyPanel(src.Model(), mirrored)->SetFrontFace(fpfFront);
    // A bare rectangle: turning it changes nothing.
    AddPanel(src.Model(), 600, 400)->SetFrontFace(fpfFront);
    AddPanel(src.Model(), 600, 400)->SetFrontFace(fpfBack);
    RoundTrip(src, ds, dir);
    THashCalculator calc;
    // The expectations below hold only with this option on, so its default is checked first.
    ASSERT_TRUE(calc.Settings().GetOption(hoPanelFaceType));
    auto h = [&](int i) { return calc.Hash(ds.Model()->GetObjectByIndex(i)); };
    // fpfFront only as it lies, fpfBack only turned over.
    EXPECT_TRUE(HashesIdentical(h(0), h(1)));
    // Part 2 is the same outline hashed from its other side, so it counts as the mirror image.
    // Part 3 is that mirror image as it lies. Neither may match part 0.
    EXPECT_FALSE(HashesIdentical(h(0), h(2)));
    EXPECT_FALSE(HashesIdentical(h(0), h(3)));
    EXPECT_TRUE(HashesIdentical(h(4), h(5)));
    // Without the option both sides count.
    calc.Settings().SetOption(hoPanelFaceType, false);
    EXPECT_TRUE(HashesIdentical(h(0), h(3)));
}

TEST(Hashing3D, StraightSweepHashesAsItsExtrusion)
{
    QTemporaryDir dir;
    TDesigner3D src, ds;
    auto sweep = [&](double W, double H, double L) {
        auto *t = TObject3D::CreateOwned<T2DTrajectoryBody>(src.Model());
        t->Contour2D().AddRectangle(W, H);
        t->Trajectory2D().AddLine(0, 0, L, 0);
        t->SetMaterialName(QStringLiteral("Брус"));
        t->SetName(QStringLiteral("Брусок"));
        return t;
    };
    sweep(40, 20, 500);
    sweep(40, 20, 700);
    // These two have a profile but no path and so cannot be taken as an extrusion. They differ in
    // name alone.
    auto *empty = TObject3D::CreateOwned<T2DTrajectoryBody>(src.Model());
    empty->Contour2D().AddRectangle(40, 20);
    empty->SetName(QStringLiteral("А"));
    auto *empty2 = TObject3D::CreateOwned<T2DTrajectoryBody>(src.Model());
    empty2->Contour2D().AddRectangle(40, 20);
    empty2->SetName(QStringLiteral("Б"));
    RoundTrip(src, ds, dir);

    THashCalculator calc;
    auto *t0 = static_cast<T2DTrajectoryBody *>(ds.Model()->GetObjectByIndex(0));
    TObjectHash viaSplit{};
    {
        // The split result lives only inside this block; viaSplit is declared outside so that the
        // hash outlasts it.
        TObject3DPtr parts = T3DObjectList::StaticClass()->Create(&ds);
        auto &l = static_cast<T3DObjectList &>(*parts);
        ASSERT_TRUE(t0->Split(&l));
        ASSERT_EQ(l.Count(), 1);
        // CalcHash is called directly here and needs an open scope, with the calculator's own
        // settings so that the two hashes are comparable. calc.Hash needs none from its caller.
        THashScope scope(&calc.Settings());
        viaSplit = TObject3DHasher::CalcHash(l.GetObjectByIndex(0), nullptr);
    }
    EXPECT_EQ(calc.Hash(t0), viaSplit);
    EXPECT_FALSE(HashesIdentical(calc.Hash(t0), calc.Hash(ds.Model()->GetObjectByIndex(1))));
    // Bodies without a path keep their names apart.
    EXPECT_FALSE(HashesIdentical(calc.Hash(ds.Model()->GetObjectByIndex(2)), calc.Hash(ds.Model()->GetObjectByIndex(3))));
}

TEST(Hashing3D, EqualClipPlanesAreWrittenOnce)
{
    QTemporaryDir dir;
    TDesigner3D src, ds;
    TExtrusionBody *a = AddExtrusion(src.Model(), 100, 50, 30);
    TExtrusionBody *b = AddExtrusion(src.Model(), 100, 50, 30);
    a->ClipPlanes().Add(TPlane{TVector3d(0, 0, -1), 25});
    b->ClipPlanes().Add(TPlane{TVector3d(0, 0, -1), 25});
    // At an accuracy of 0.001 the distances 25 and 25.0004 both round to 25000, so the second
    // plane repeats the first and must add nothing.
    b->ClipPlanes().Add(TPlane{TVector3d(0, 0, -1), 25.0004});
    // A body without a clip plane shows that the planes do enter the hash.
    AddExtrusion(src.Model(), 100, 50, 30);
    RoundTrip(src, ds, dir);
    THashCalculator calc;
    const TObjectHash ha = calc.Hash(ds.Model()->GetObjectByIndex(0));
    EXPECT_EQ(ha, calc.Hash(ds.Model()->GetObjectByIndex(1)));
    EXPECT_FALSE(HashesIdentical(ha, calc.Hash(ds.Model()->GetObjectByIndex(2))));
}

TEST(Hashing3D, RevolvedBodyAlongAndAcrossItsAxis)
{
    QTemporaryDir dir;
    TDesigner3D src, ds;
    auto rev = [&](double X, double Y) {
        auto *r = TObject3D::CreateOwned<T2DRotationBody>(src.Model());
        // The profile is 10 wide and 40 high. From X = 0 it sweeps a solid rod of radius 10, from
        // X = 5 a tube between radii 5 and 15, while Y only shifts the body along its axis.
        r->Contour2D().AddRectangle(X, Y, X + 10, Y + 40);
        r->SetName(QStringLiteral("Ножка"));
        return r;
    };
    rev(0, 0);
    rev(0, 100);   // moved along the axis
    rev(5, 0);     // moved away from it
    RoundTrip(src, ds, dir);
    THashCalculator calc;
    const TObjectHash h = calc.Hash(ds.Model()->GetObjectByIndex(0));
    EXPECT_EQ(h, calc.Hash(ds.Model()->GetObjectByIndex(1)));
    EXPECT_FALSE(HashesIdentical(h, calc.Hash(ds.Model()->GetObjectByIndex(2))));
}

TEST(Hashing3D, HashLeavesTheModelUnchangedAndTheContextReset)
{
    TDesigner3D ds;
    TFurnPanel *p = AddPolyPanel(ds.Model(), {{0, 0}, {600, 0}, {600, 100}, {100, 100}, {100, 400}, {0, 400}});
    // With fpfBack the outline is hashed turned over, and an L shape differs from its mirror
    // image, so a panel turned in place and not put back would show in the saved bytes.
    p->SetFrontFace(fpfBack);
    TXBSDoc before;
    p->SaveToXBS(&before);
    THashCalculator calc;
    calc.Hash(p);
    TXBSDoc after;
    p->SaveToXBS(&after);
    EXPECT_EQ(before.RawByteStr(), after.RawByteStr());
    EXPECT_THROW(THasher::Context(), Exception);
}

TEST(Hashing3D, RangeErrorLeavesHashCleanly)
{
    TDesigner3D ds;
    // 3e6 / 0.001 is 3e9, beyond a signed 32-bit integer, so the error is raised in the middle of
    // hashing. The context must be removed on that way out too.
    TFurnPanel *p = AddPanel(ds.Model(), 3e6, 400);
    THashCalculator calc;
    EXPECT_THROW(calc.Hash(p), ERangeError);
    EXPECT_THROW(THasher::Context(), Exception);
    // The next part hashes as usual.
    TFurnPanel *q = AddPanel(ds.Model(), 600, 400);
    // The same calculator is used again on purpose: a failed part must leave nothing behind in it.
    EXPECT_NO_THROW(calc.Hash(q));
}
