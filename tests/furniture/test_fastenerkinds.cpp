/*
 * Checks the parametric fasteners: descriptions with named dimensions, from which MakeFastener
 * builds a 3D fitting with holes and, for the handles, a body. The usual path is New, which makes
 * a description through the factory, then setting its dimensions, then Make, then Holes, which
 * turns the fitting's holes into text to compare with worked results. Other tests take
 * descriptions through their stored forms, the XBS document, XML and the database file, and pin
 * the key order, the value types and what a missing key reads as. Where a kind keeps data in the
 * fitting itself, a second description is made from that fitting and must give the same holes.
 */
#include "FurnTestUtil.h"

#include "furniture/FurnArticles.h"
#include "core/XBSFormat.h"
#include "furniture/ParamFastenerKinds.h"
#include "platform/NativeXml.h"

#include <QFile>
#include <QMetaProperty>
#include <QTemporaryDir>

#include <cmath>

#include <algorithm>
#include <string>
#include <vector>

using namespace furntest;

// Directory, in UTF-8, of the sample files with bad numbers. The last test copies its sample from
// here before opening it, because saving writes to the file.
extern const char FurnitureDamagedDir[];

namespace {

struct KindTest : FurnTest
{
    // Every dimension of F set to its place in the order, from 1.
    static void NumberDimensions(TParamFastener &F)
    {
        // The run-time class is needed here: F is known only as the base, and its own dimensions
        // are declared in the derived classes.
        const QMetaObject *mo = F.metaObject();
        int n = 0;
        // Qt numbers inherited properties first, so starting at the base's count skips the common
        // ones and leaves what the kind adds. The order is that of declaration, which the stored
        // form is then compared with.
        for (int i = TParamFastener::staticMetaObject.propertyCount(); i < mo->propertyCount(); ++i)
            if (mo->property(i).metaType().id() == QMetaType::Double)
                mo->property(i).write(&F, QVariant(double(++n)));
    }

    // Makes a T through the factory rather than directly, so each test that uses it also checks
    // that the type code leads back to the same class.
    template <typename T>
    static std::unique_ptr<T> New()
    {
        // The T made here is thrown away at once; it serves only to ask for its type code.
        std::unique_ptr<TParamFastener> f = TParamFastener::CreateNew(std::make_unique<T>()->Type());
        auto *t = dynamic_cast<T *>(f.get());
        EXPECT_NE(t, nullptr);
        // Ownership passes from the base pointer to the typed one. Without the release both would
        // delete the same object.
        f.release();
        return std::unique_ptr<T>(t);
    }

    // A cup of 35 with two screws 48 apart, plate screws of 5; no plate
    // positions.
    static void SetCupAndPlate(TCustomHingeFastener &H)
    {
        // Where the numbers end up: the cup's centre is Y = 22.5 from the edge, less the hinge
        // offset in the folded hinge; its screws lie Y1 = 9.5 further on, at 48 / 2 = 24 to either
        // side. D2 and H2 are the bore of the plate screws, which show up once a test sets one of
        // X1, X2 or X3.
        H.D = 35;
        H.H = 12;
        H.Y = 22.5;
        H.D1 = 3;
        H.H1 = 10;
        H.Y1 = 9.5;
        H.A1 = 48;
        H.D2 = 5;
        H.H2 = 11;
    }

    // Makes a fitting from the description alone. Tests that re-make one from an earlier fitting
    // call the two-argument MakeFastener themselves.
    T3DPtr<TFastener> Make(TParamFastener &F) { return F.MakeFastener(&DS); }

    // One line per hole in list order, so a comparison pins the order of the holes as well as
    // their numbers. FirstRotHole is an index into that same order.
    static std::string Holes(const TFastener &Fast)
    {
        std::string s;
        for (int i = 0; i < Fast.Holes().Count(); ++i) {
            const THole *h = Fast.Holes()[i];
            char buf[200];
            // Adding 0.0 turns a minus zero into plain zero, which %g would otherwise print as
            // "-0". %g keeps six significant digits, and a rounding residue such as 6e-17 would
            // still show, so positions that went through a rotation are compared with EXPECT_NEAR
            // instead. Any drill mode but blind and through prints as "auto".
            std::snprintf(buf, sizeof buf, "(%g %g %g) dir (%g %g %g) d%g h%g %s%s\n", h->Position.x + 0.0,
                          h->Position.y + 0.0, h->Position.z + 0.0, h->Direction.x + 0.0, h->Direction.y + 0.0,
                          h->Direction.z + 0.0, h->Diameter(), h->Depth,
                          h->DrillMode == hdmBlind     ? "blind"
                          : h->DrillMode == hdmThrough ? "through"
                                                       : "auto",
                          h->Optional ? " optional" : "");
            s += buf;
        }
        return s;
    }

    // The box of the fitting's triangles.
    static TRange3d TriangleBox(const TFastener &Fast)
    {
        // Starts inside out, so the first vertex sets both corners. A fitting without triangles
        // would leave it that way.
        TRange3d r{{1e25, 1e25, 1e25}, {-1e25, -1e25, -1e25}};
        for (const T3DTriangle &t : meshcheck::WorldTriangles({&Fast}))
            for (const TVector3d &v : {t.Vertex1, t.Vertex2, t.Vertex3}) {
                r.Min = TVector3d(std::min(r.Min.x, v.x), std::min(r.Min.y, v.y), std::min(r.Min.z, v.z));
                r.Max = TVector3d(std::max(r.Max.x, v.x), std::max(r.Max.y, v.y), std::max(r.Max.z, v.z));
            }
        return r;
    }
};

} // namespace

TEST_F(KindTest, FactoryMakesEachKindWithItsPlacement)
{
    struct Row
    {
        TParamFastType Type;
        const char *Class;
        TFastenerDatumMode Mode;
    };
    // fdmNone marks kinds that come from the factory with no mounting chosen. The dowel, the shelf
    // pin and the knob get theirs when the fitting is made, as later tests show.
    const Row rows[] = {
        {pftScrew, "TScrewFastener", fdmFaceButt},
        {pftMiniFix, "TMiniFixFastener", fdmFaceFace},
        {pftPin, "TPinFastener", fdmNone},
        {pftHinge, "THingeFastener", fdmFaceFace},
        {pftHole, "THoleFastener", fdmFace},
        {pftBlindHole, "TBlindHoleFastener", fdmFace},
        {pftLCorner, "TLCornerFastener", fdmFaceFace},
        {pftShelfPin, "TShelfPinFastener", fdmNone},
        {pftDblMiniFix, "TDoubleMiniFixFastener", fdmFaceEdge},
        {pftKnobHandle, "TKnobHandle", fdmNone},
        {pftCabHandle, "TCabinetHandle", fdmNone},
        {pftHinge180, "THinge180Fastener", fdmFaceEdge},
        {pftJoint, "TInstallationScheme", fdmJoint},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.Class);
        std::unique_ptr<TParamFastener> f = TParamFastener::CreateNew(r.Type);
        // The name comes from Qt's meta-object, so a class that lacks Q_OBJECT would answer with
        // its parent's name and fail here.
        EXPECT_STREQ(f->metaObject()->className(), r.Class);
        EXPECT_EQ(f->Type(), r.Type);
        EXPECT_EQ(f->DatumMode(), r.Mode);
        // A copy is of the same class and equal.
        std::unique_ptr<TParamFastener> c = f->MakeCopy();
        EXPECT_STREQ(c->metaObject()->className(), r.Class);
        EXPECT_TRUE(TParamFastener::FastenerEqual(f.get(), c.get()));
    }
    // The depth of 10 matters to reading as well: the document form falls back to it, the XML form
    // must not.
    EXPECT_EQ(New<THoleFastener>()->h, 10);
    EXPECT_EQ(New<TBlindHoleFastener>()->DrillMode(), hdmBlind);
    EXPECT_EQ(New<THoleFastener>()->DrillMode(), hdmThrough);
}

// The stored form of every kind: its own dimensions in their order, then the
// common keys, then the kind code; the corner bracket's wings follow.
TEST_F(KindTest, StoredFormPinsKeyOrderOfEachKind)
{
    TXBSDoc doc("Group");
    // Relies on the kind codes running without gaps from 1 to 12, as the Class values below show.
    // TInstallationScheme is not among them.
    for (int code = pftScrew; code <= pftHinge180; ++code) {
        std::unique_ptr<TParamFastener> f = TParamFastener::CreateNew(TParamFastType(code));
        NumberDimensions(*f);
        // The corner bracket has no dimensions of its own to number, so it gets one hole in its
        // first wing. The second wing stays empty to pin how an empty group is written: a node
        // with just its Class.
        if (auto *corner = dynamic_cast<TLCornerFastener *>(f.get())) {
            auto *m = static_cast<THoleFastener *>(corner->Plane1Holes().AddNew());
            m->x = 20;
            m->d = 4;
        }
        f->SaveTo(doc.NodeNew("Fastener"));
    }
    // The dimensions of each kind count up from 1, so a swapped, lost or added key shows as a
    // number out of place. Zeros are written too in this form, as "y = 0" in the bracket's hole
    // shows; the XML form leaves them out.
    const std::string expected = R"(Fastener
  d1 = 1
  d2 = 2
  h = 3
  Name = 
  Elements = 
  Color = 536870911
  Path = 
  Class = 1
Fastener
  D = 1
  H = 2
  Y = 3
  D1 = 4
  H1 = 5
  A1 = 6
  D2 = 7
  H2 = 8
  x2 = 9
  Name = 
  Elements = 
  Color = 536870911
  Path = 
  Class = 2
Fastener
  d = 1
  h = 2
  h1 = 3
  h2 = 4
  y = 5
  Name = 
  Elements = 
  Color = 536870911
  Path = 
  Class = 3
Fastener
  D = 1
  H = 2
  Y = 3
  D1 = 4
  H1 = 5
  Y1 = 6
  A1 = 7
  D2 = 8
  H2 = 9
  D3 = 10
  H3 = 11
  A2 = 12
  X1 = 13
  X2 = 14
  X3 = 15
  Name = 
  Elements = 
  Color = 536870911
  Path = 
  Class = 4
Fastener
  x = 1
  y = 2
  d = 3
  h = 4
  Name = 
  Elements = 
  Color = 536870911
  Path = 
  Class = 5
Fastener
  x = 1
  y = 2
  d = 3
  h = 4
  Name = 
  Elements = 
  Color = 536870911
  Path = 
  Class = 6
Fastener
  Name = 
  Elements = 
  Color = 536870911
  Path = 
  Class = 7
  Plane1
    Class = 5
    Fastener
      x = 20
      y = 0
      d = 4
      h = 10
      Name = 
      Elements = 
      Color = 536870911
      Path = 
      Class = 5
  Plane2
    Class = 5
Fastener
  d = 1
  h = 2
  y = 3
  Name = 
  Elements = 
  Color = 536870911
  Path = 
  Class = 8
Fastener
  D = 1
  H = 2
  H2 = 3
  Y = 4
  x = 5
  D1 = 6
  H1 = 7
  A = 8
  Name = 
  Elements = 
  Color = 536870911
  Path = 
  Class = 9
Fastener
  d = 1
  d1 = 2
  Name = 
  Elements = 
  Color = 536870911
  Path = 
  Class = 10
Fastener
  d = 1
  d1 = 2
  h = 3
  l = 4
  Name = 
  Elements = 
  Color = 536870911
  Path = 
  Class = 11
Fastener
  D = 1
  H = 2
  Y = 3
  D1 = 4
  H1 = 5
  Y1 = 6
  A1 = 7
  D2 = 8
  H2 = 9
  D3 = 10
  H3 = 11
  A2 = 12
  X1 = 13
  X2 = 14
  X3 = 15
  Name = 
  Elements = 
  Color = 536870911
  Path = 
  Class = 12
)";
    EXPECT_EQ(Dump(&doc), expected);
    // Dimensions are doubles, the colour and the code integers.
    for (int i = 0; i < doc.Count(); ++i)
        for (int k = 0; k < doc.Nodes(i)->Count(); ++k) {
            // The dump is text and does not show whether 1 was stored as an integer or a double,
            // so types are checked apart. Only direct children are looked at; the bracket's wings
            // have children of their own and are passed over by the Count() test.
            const TXBSNode *n = doc.Nodes(i)->Nodes(k);
            const QByteArray name = n->Name();
            if (name == "Color" || name == "Class") {
                EXPECT_EQ(n->VarType(), varInteger) << name.constData();
            } else if (name != "Name" && name != "Elements" && name != "Path" && n->Count() == 0) {
                EXPECT_EQ(n->VarType(), varDouble) << name.constData();
            }
        }

    // Each reads back equal, through the document and through XML.
    TNativeXml xml("Fasteners");
    for (int i = 0; i < doc.Count(); ++i) {
        SCOPED_TRACE(i);
        std::unique_ptr<TParamFastener> a = TParamFastener::CreateFromNode(doc.Nodes(i));
        TXBSDoc again;
        a->SaveTo(&again);
        // Saving what was just read must give the same node again, so loading and saving a base
        // does not change its entries.
        EXPECT_EQ(TXBSNode::Compare(&again, doc.Nodes(i)), 0);
        TXmlNode n = xml.Root().NodeNew("Fastener");
        a->SaveToNodeXML(n);
        std::unique_ptr<TParamFastener> b = TParamFastener::CreateFromNodeXML(n);
        // The XML copy is compared as a fastener, not as a node: zero dimensions are missing from
        // the XML and have to come back as zeros.
        EXPECT_TRUE(TParamFastener::FastenerEqual(a.get(), b.get()));
    }
}

// The bytes of a screw's description document, as the database file holds
// them.
TEST_F(KindTest, ScrewDocumentBytes)
{
    auto s = New<TScrewFastener>();
    s->d1 = 5;
    s->d2 = 7;
    s->h = 50;
    TXBSDoc doc("Fastener");
    s->SaveTo(&doc);
    // Compared byte for byte, as a change of layout that reads back well would pass the round trip
    // above and still differ from the files already written.
    EXPECT_EQ(doc.RawByteStr().toHex(' '),
              QByteArray("01 00 00 ff 00 0a 00 00 00 00 00 00 00 01 00 00 00 68 02 00 00 00 64 31 02 00 00 00 64 32 "
                         "04 00 00 00 4e 61 6d 65 04 00 00 00 50 61 74 68 05 00 00 00 43 6c 61 73 73 05 00 00 00 43 "
                         "6f 6c 6f 72 08 00 00 00 45 6c 65 6d 65 6e 74 73 08 00 00 00 46 61 73 74 65 6e 65 72 09 00 "
                         "00 00 08 00 00 00 00 02 00 00 00 00 00 00 00 05 00 00 00 00 00 00 14 40 03 00 00 00 00 00 "
                         "00 00 05 00 00 00 00 00 00 1c 40 01 00 00 00 00 00 00 00 05 00 00 00 00 00 00 49 40 04 00 "
                         "00 00 00 00 00 00 08 08 00 00 00 00 00 00 00 08 07 00 00 00 00 00 00 00 04 ff ff ff 1f 05 "
                         "00 00 00 00 00 00 00 08 06 00 00 00 00 00 00 00 03 01"));
}

TEST_F(KindTest, XmlFormLeavesOutZeroDimensionsAndReadsThemAsZero)
{
    auto s = New<TScrewFastener>();
    // A name outside ASCII, so that the text is not plain Latin on its way into the node.
    s->SetName(QStringLiteral("Евровинт 7x50"));
    s->d1 = 5;
    s->h = 50;
    TNativeXml xml("Fasteners");
    TXmlNode n = xml.Root().NodeNew("Fastener");
    s->SaveToNodeXML(n);
    std::vector<QByteArray> names;
    for (TXmlNode c : n)
        names.push_back(c.Name());
    // d2 was left at 0 and so is absent. The name comes before the dimensions here, while the
    // document form puts it after them.
    EXPECT_EQ(names, (std::vector<QByteArray>{"Name", "d1", "h"}));
    // The kind code is an attribute in XML, not a child node as in the document form.
    EXPECT_EQ(n.AttributeByName("Class"), QStringLiteral("1"));

    // A hole is made with h 10; a stored one without "h" had h 0.
    TXmlNode hn = xml.Root().NodeNew("Fastener");
    hn.WriteFloat("d", 5);
    auto hole = New<THoleFastener>();
    hole->LoadFromXML(hn);
    EXPECT_EQ(hole->d, 5);
    // Since zeros are not written, a missing key can only mean 0. If the default stayed, a hole
    // saved with depth 0 would come back 10 deep.
    EXPECT_EQ(hole->h, 0);
}

TEST_F(KindTest, ReadingResetsDimensionsTheNodeLacks)
{
    auto a = New<TMiniFixFastener>();
    a->D = 15;
    a->x2 = 24;
    TXBSDoc doc;
    a->SaveTo(&doc);
    doc.FindNode("x2")->Delete();
    auto b = New<TMiniFixFastener>();
    // A value left from earlier use of the object: loading must clear it, or the old 99 would pass
    // for part of the fastener just read.
    b->x2 = 99;
    b->LoadFrom(&doc);
    EXPECT_EQ(b->D, 15);
    EXPECT_EQ(b->x2, 0);
    // A hole's depth returns to the 10 it is made with.
    auto h = New<THoleFastener>();
    h->h = 3;
    // A null node counts as one with no keys. The depth goes back to its default of 10 here,
    // unlike the XML form, where a missing depth reads as 0.
    h->LoadFrom(nullptr);
    EXPECT_EQ(h->h, 10);
}

TEST_F(KindTest, ScrewBores)
{
    auto s = New<TScrewFastener>();
    s->d1 = 5;
    s->h = 50;
    s->SetThickness1(16);
    // No thread diameter: one bore.
    EXPECT_EQ(Holes(*Make(*s)), "(0 0 0) dir (1 0 0) d5 h50 auto\n");
    // Too short to reach the second panel: still one bore.
    s->d2 = 7;
    // Longer than the 16 panel by 0.0005, which is still taken as not reaching the second panel.
    s->h = 16.0005;
    EXPECT_EQ(Holes(*Make(*s)), "(0 0 0) dir (1 0 0) d5 h16.0005 auto\n");
    s->h = 50;
    T3DPtr<TFastener> f = Make(*s);
    // The length is shared out at the joint: 16 through the first panel with d1, then 50 - 16 = 34
    // into the second with d2.
    EXPECT_EQ(Holes(*f), "(0 0 0) dir (1 0 0) d5 h16 through\n(16 0 0) dir (1 0 0) d7 h34 blind\n");
    EXPECT_EQ(f->DatumMode(), fdmFaceButt);
    EXPECT_EQ(f->ParamType(), pftScrew);
    // For a screw the offset is the thickness of the first panel; for the hinges below it is the
    // hinge offset.
    EXPECT_EQ(f->ParamOffset(), 16);
    // A thin first panel: the through bore is at least 1 deep.
    s->SetThickness1(0.5);
    // The minimum depth applies to the first bore alone. The second still starts at 0.5 and keeps
    // 50 - 0.5 = 49.5, so the two overlap by half a unit.
    EXPECT_EQ(Holes(*Make(*s)), "(0 0 0) dir (1 0 0) d5 h1 through\n(0.5 0 0) dir (1 0 0) d7 h49.5 blind\n");
    // Face mounting is kept, any other becomes face to butt.
    s->SetDatumMode(fdmFace);
    EXPECT_EQ(Make(*s)->DatumMode(), fdmFace);
    s->SetDatumMode(fdmFaceEdge);
    EXPECT_EQ(Make(*s)->DatumMode(), fdmFaceButt);
}

TEST_F(KindTest, CamTieBores)
{
    auto m = New<TMiniFixFastener>();
    m->D = 8;
    m->H = 34;
    m->Y = 9.5;
    m->D1 = 5;
    m->H1 = 11;
    m->A1 = 24;
    m->D2 = 15;
    m->H2 = 12.5;
    m->x2 = 24;
    // Each diameter goes with its own depth: D with H, then D2 with H2, then D1 with H1. The first
    // bore lies at y = -Y = -9.5, the second 24 along x, and the third at 24 - 9.5 = 14.5, drilled
    // the opposite way into the other panel.
    EXPECT_EQ(Holes(*Make(*m)), "(0 -9.5 0) dir (1 0 0) d8 h34 blind\n"
                                "(24 0 0) dir (0 -1 0) d15 h12.5 blind\n"
                                "(0 14.5 0) dir (-1 0 0) d5 h11 blind\n");
}

TEST_F(KindTest, DowelPlacementAndDepths)
{
    auto p = New<TPinFastener>();
    p->d = 8;
    p->h = 30;
    p->SetThickness1(16);
    // No mounting given: face to butt, in the description too; h split a
    // third into the face.
    T3DPtr<TFastener> f = Make(*p);
    EXPECT_EQ(f->DatumMode(), fdmFaceButt);
    // Making the fitting writes the chosen mounting back into the description, so MakeFastener is
    // not a read-only call.
    EXPECT_EQ(p->DatumMode(), fdmFaceButt);
    EXPECT_EQ(Holes(*f), "(16 0 0) dir (1 0 0) d8 h20 blind\n(16 0 0) dir (-1 0 0) d8 h10 blind\n");
    p->h1 = 12;
    p->h2 = 25;
    // h1 and h2 take the place of the split of h: 12 into the face instead of 10, and 25 the other
    // way instead of 20.
    EXPECT_EQ(Holes(*Make(*p)), "(16 0 0) dir (1 0 0) d8 h25 blind\n(16 0 0) dir (-1 0 0) d8 h12 blind\n");
    // Into an edge: from the face, half each way, at y or mid-thickness.
    p->SetDatumMode(fdmFaceEdge);
    // h1 and h2 are still set but do not count in this mounting: the depths are 30 / 2 = 15 each.
    // With y at 0 the dowel sits at half of the 16 thickness, hence -8.
    EXPECT_EQ(Holes(*Make(*p)), "(0 0 -8) dir (1 0 0) d8 h15 blind\n(0 0 -8) dir (-1 0 0) d8 h15 blind\n");
    p->y = 9;
    EXPECT_EQ(Holes(*Make(*p)), "(0 0 -9) dir (1 0 0) d8 h15 blind\n(0 0 -9) dir (-1 0 0) d8 h15 blind\n");
    p->SetDatumMode(fdmFace);
    // y is still 9 here and has no effect; the dowel is back on the x axis at the panel's
    // thickness, and h is split evenly.
    EXPECT_EQ(Holes(*Make(*p)), "(16 0 0) dir (1 0 0) d8 h15 blind\n(16 0 0) dir (-1 0 0) d8 h15 blind\n");
}

TEST_F(KindTest, HingePlateStaysAndCupTurns)
{
    auto h = New<THingeFastener>();
    SetCupAndPlate(*h);
    h->X3 = 32;
    h->SetHingeOffset(4);
    h->SetThickness1(18);
    T3DPtr<TFastener> f = Make(*h);
    // Only X3 given: one plate hole; then the cup's part, each of its holes
    // put first in it as it comes (the cup, then its two screws).
    EXPECT_EQ(Holes(*f), "(32 0 0) dir (0 -1 0) d5 h11 blind\n"
                         "(0 28 -24) dir (-1 0 0) d3 h10 blind\n"
                         "(0 28 24) dir (-1 0 0) d3 h10 blind\n"
                         "(0 18.5 0) dir (-1 0 0) d35 h12 blind\n");
    // Holes from this index on turn with the cup. Hole 0 belongs to the plate and stays where it
    // is.
    EXPECT_EQ(f->FirstRotHole(), 1);
    EXPECT_EQ(f->DatumMode(), fdmFaceFace);
    EXPECT_EQ(f->ParamOffset(), 4);
    ASSERT_TRUE(f->HasParams());
    EXPECT_EQ(f->GetParams()->ReadFloat("HingeOffset"), 4);

    // Opened flat, the cup's holes are turned a quarter about Z.
    h->SetInterfacialAngle(Pi);
    T3DPtr<TFastener> open = Make(*h);
    // The cup is last in the list, as above. The quarter turn takes (0, 18.5) to (-18.5, 0) and
    // the direction (-1, 0) to (0, -1), while the plate's hole keeps its x of 32.
    const THole *cup = open->Holes()[3];
    EXPECT_NEAR(cup->Position.x, -18.5, 1e-9);
    EXPECT_NEAR(cup->Position.y, 0, 1e-9);
    EXPECT_NEAR(cup->Direction.y, -1, 1e-9);
    EXPECT_NEAR(open->Holes()[0]->Position.x, 32, 1e-9);

    // Re-made from the fitting, the offset comes back from its parameter data.
    auto again = New<THingeFastener>();
    again->Assign(h.get());
    // Assign brings the dimensions but not the offset, so the 4 seen after the next call can only
    // come from the fitting's parameter data.
    EXPECT_EQ(again->HingeOffset(), 0);
    T3DPtr<TFastener> re = again->MakeFastener(f.get(), &DS);
    EXPECT_EQ(again->HingeOffset(), 4);
    EXPECT_EQ(Holes(*re), Holes(*f));

    // The plate's centre bore with its screws.
    h->SetInterfacialAngle(HalfPi);
    h->X3 = 0;
    h->X2 = 20;
    h->D3 = 10;
    h->H3 = 8;
    h->A2 = 32;
    h->A1 = 0;
    // X2 gives a bore of D3 by H3 with two plate screws at 32 / 2 = 16 to either side. A1 = 0
    // takes away the cup's screws and leaves the cup itself, still shifted by the offset of 4.
    EXPECT_EQ(Holes(*Make(*h)), "(20 0 0) dir (0 -1 0) d10 h8 blind\n"
                                "(20 0 16) dir (0 -1 0) d5 h11 blind\n"
                                "(20 0 -16) dir (0 -1 0) d5 h11 blind\n"
                                "(0 18.5 0) dir (-1 0 0) d35 h12 blind\n");
}

TEST_F(KindTest, Hinge180AllIntoTheFace)
{
    auto h = New<THinge180Fastener>();
    SetCupAndPlate(*h);
    h->X1 = 10;
    h->SetHingeOffset(4);
    T3DPtr<TFastener> f = Make(*h);
    // Here the offset moves the cup along z instead of shortening Y, so the cup stays at -22.5 and
    // its screws at -(22.5 + 9.5) = -32. The cup comes before its screws, unlike in the folded
    // hinge.
    EXPECT_EQ(Holes(*f), "(10 0 0) dir (0 0 -1) d5 h11 blind\n"
                         "(-22.5 0 4) dir (0 0 -1) d35 h12 blind\n"
                         "(-32 24 4) dir (0 0 -1) d3 h10 blind\n"
                         "(-32 -24 4) dir (0 0 -1) d3 h10 blind\n");
    // No hole turns in this kind, which -1 stands for.
    EXPECT_EQ(f->FirstRotHole(), -1);
    EXPECT_EQ(f->DatumMode(), fdmFaceEdge);
    EXPECT_EQ(f->ParamOffset(), 4);

    T3DPtr<TModelLimits> lim = TObject3D::Create<TModelLimits>(&DS);
    h->SetLimitsSize(lim.get());
    EXPECT_EQ(lim->Height(), 65);
    EXPECT_EQ(lim->Depth(), 50);
    EXPECT_EQ(lim->Width(), 2 * (22.5 + 9.5 + 35));
    h->D = 0;
    h->Y = -40;
    // The cup's side now adds up to -40 + 9.5 + 0 = -30.5 and no longer sets the width, which
    // becomes 30. The comma makes the call run before Width() is read, and the outer parentheses
    // keep the macro from taking it as a separate argument.
    EXPECT_EQ((h->SetLimitsSize(lim.get()), lim->Width()), 2 * (5 + 10));
}

TEST_F(KindTest, PlainHolesAreNamedAfterTheirSize)
{
    auto t = New<THoleFastener>();
    t->d = 5;
    T3DPtr<TFastener> f = Make(*t);
    EXPECT_EQ(Holes(*f), "(0 0 0) dir (0 0 -1) d5 h10 through\n");
    // A through hole is named by its diameter alone, a blind one by diameter and depth. A hole
    // with such a made-up name is left out of estimates.
    EXPECT_EQ(f->Name(), QStringLiteral("5"));
    EXPECT_FALSE(f->ForEstimate());
    auto b = New<TBlindHoleFastener>();
    b->d = 8;
    b->h = 12;
    f = Make(*b);
    EXPECT_EQ(Holes(*f), "(0 0 0) dir (0 0 -1) d8 h12 blind\n");
    EXPECT_EQ(f->Name(), QStringLiteral("8x12"));
    // A named description keeps its name and counts in estimates.
    b->SetName(QStringLiteral("Отверстие"));
    f = Make(*b);
    EXPECT_EQ(f->Name(), QStringLiteral("Отверстие"));
    EXPECT_TRUE(f->ForEstimate());
}

TEST_F(KindTest, CornerBracketWingsAreHoleGroups)
{
    auto c = New<TLCornerFastener>();
    EXPECT_FALSE(c->IsValid());
    // The cast relies on the group's type: both wings are groups of pftHole, so AddNew gives a
    // THoleFastener.
    auto add = [](TParamFastGroup &g, double x, double y, double d, double h) {
        auto *m = static_cast<THoleFastener *>(g.AddNew());
        m->x = x;
        m->y = y;
        m->d = d;
        m->h = h;
    };
    add(c->Plane1Holes(), 10, 5, 4, 12);
    add(c->Plane2Holes(), 30, 6, 4, 14);
    add(c->Plane2Holes(), 50, 0, 0, 14);   // no diameter: no hole
    EXPECT_TRUE(c->IsValid());
    T3DPtr<TFastener> f = Make(*c);
    // A wing hole's x is its distance from the corner and its y goes along z: (10, 5) becomes (10
    // 0 5) on the first wing, and (30, 6) becomes (0 30 6) on the second. The drill mode is auto
    // here, though the same THoleFastener made by itself is drilled through.
    EXPECT_EQ(Holes(*f), "(10 0 5) dir (0 -1 0) d4 h12 auto\n(0 30 6) dir (-1 0 0) d4 h14 auto\n");
    // The first wing's one hole stays and the second wing turns, so the index equals the number of
    // holes in the first.
    EXPECT_EQ(f->FirstRotHole(), 1);

    // A wing node of another class still reads as holes; a missing wing is empty.
    TXBSDoc doc;
    c->SaveTo(&doc);
    doc.FindNode("Plane1")->OverwriteInteger("Class", pftScrew);
    doc.FindNode("Plane2")->Delete();
    auto r = New<TLCornerFastener>();
    // Filled beforehand, so that an empty wing after loading shows it was cleared and not just
    // left alone.
    add(r->Plane2Holes(), 1, 1, 1, 1);
    r->LoadFrom(&doc);
    ASSERT_EQ(r->Plane1Holes().Count(), 1);
    EXPECT_EQ(r->Plane1Holes().Type(), pftHole);
    auto *m = qobject_cast<THoleFastener *>(r->Plane1Holes()[0]);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->h, 12);
    EXPECT_EQ(r->Plane2Holes().Count(), 0);
    EXPECT_EQ(r->Plane2Holes().Type(), pftHole);

    // The same through XML; the caller's node is left as it was.
    TNativeXml xml("Fasteners");
    TXmlNode n = xml.Root().NodeNew("Fastener");
    c->SaveToNodeXML(n);
    n.FindNode("Plane2").AttributeAdd("Class", QStringLiteral("2"));
    auto x = New<TLCornerFastener>();
    x->LoadFromXML(n);
    // Both holes are read, the one without a diameter too: it stays in the description and is
    // passed over when the fitting is made.
    ASSERT_EQ(x->Plane2Holes().Count(), 2);
    EXPECT_TRUE(qobject_cast<THoleFastener *>(x->Plane2Holes()[1]));
    // The wrong class is ignored while reading but not corrected in the node, which belongs to the
    // caller.
    EXPECT_EQ(n.FindNode("Plane2").AttributeByName("Class"), QStringLiteral("2"));
    EXPECT_EQ(Holes(*Make(*x)), Holes(*f));
}

TEST_F(KindTest, ShelfPinRowTravelsInParameterData)
{
    auto s = New<TShelfPinFastener>();
    s->d = 5;
    s->h = 12;
    s->y = 37;
    s->TopHoles = 3;
    s->BottomHoles = 2;
    T3DPtr<TFastener> f = Make(*s);
    // The pin's own hole at 37 comes first and is the only one not optional. Three more go up by
    // 32 (69, 101, 133), then two down (5, -27).
    EXPECT_EQ(Holes(*f), "(0 37 0) dir (-1 0 0) d5 h12 blind\n"
                         "(0 69 0) dir (-1 0 0) d5 h12 blind optional\n"
                         "(0 101 0) dir (-1 0 0) d5 h12 blind optional\n"
                         "(0 133 0) dir (-1 0 0) d5 h12 blind optional\n"
                         "(0 5 0) dir (-1 0 0) d5 h12 blind optional\n"
                         "(0 -27 0) dir (-1 0 0) d5 h12 blind optional\n");
    EXPECT_EQ(f->DatumMode(), fdmFaceFace);
    const std::string par = Dump(f->GetParams());
    EXPECT_EQ(par, "Top = 3\nBottom = 2\nStep = 32\nDir\n  x = 0\n  y = 1\n  z = 0\n");

    // A fresh description re-makes the row from the fitting.
    auto again = New<TShelfPinFastener>();
    again->Assign(s.get());
    EXPECT_EQ(Holes(*again->MakeFastener(f.get(), &DS)), Holes(*f));

    // Parameter data without the row's keys: no extra holes.
    TXBSDoc empty("ParData");
    // An unrelated key keeps the data from being empty, so this is about the row's keys being
    // absent, not about having no data.
    empty.WriteInteger("Other", 1);
    f->SetAdvParamData(&empty);
    auto bare = New<TShelfPinFastener>();
    bare->Assign(s.get());
    EXPECT_EQ(Holes(*bare->MakeFastener(f.get(), &DS)), "(0 37 0) dir (-1 0 0) d5 h12 blind\n");

    // A damaged count asks for a bounded row.
    TXBSDoc huge("ParData");
    huge.WriteInteger("Top", 2000000000);
    huge.WriteInteger("Bottom", -5);
    huge.WriteFloat("Step", 32);
    WriteVectorXBS(&huge, "Dir", TVector3d(0, 1, 0));
    f->SetAdvParamData(&huge);
    auto damaged = New<TShelfPinFastener>();
    damaged->Assign(s.get());
    T3DPtr<TFastener> g = damaged->MakeFastener(f.get(), &DS);
    // A negative count is taken as none.
    EXPECT_EQ(damaged->BottomHoles, 0);
    // The pin's own hole and 1000 more: the count is cut to 1000 before any hole is made. Uncut,
    // it would ask for two billion holes.
    EXPECT_EQ(g->Holes().Count(), 1001);
}

TEST_F(KindTest, DoubleCamTieBranches)
{
    struct Row
    {
        double D, H, H2, Y, x, D1, H1, A;
        const char *Holes;
    };
    // With H2 = 0 the D1 bores stand at half of A to each side, 25, even when x is set. With H2
    // given, x places them: -20 on one side and 50 - 20 = 30 on the other, and H is divided into
    // 12 one way and 30 - 12 = 18 the other. Without H the last row gets just a stub 1 deep and no
    // D1 bores at all.
    const Row rows[] = {
        // Bolt centred in the middle panel.
        {8, 20, 0, 9, 0, 15, 13, 50,
         "(-10 0 -9) dir (1 0 0) d8 h20 auto\n(10 0 -9) dir (-1 0 0) d8 h20 auto\n"
         "(-25 0 0) dir (0 0 -1) d15 h13 auto\n(25 0 0) dir (0 0 -1) d15 h13 auto\n"},
        // No bolt length: through the whole span, or a stub when x is set.
        {8, 0, 0, 9, 0, 15, 13, 50,
         "(-25 0 -9) dir (1 0 0) d8 h50 through\n"
         "(-25 0 0) dir (0 0 -1) d15 h13 auto\n(25 0 0) dir (0 0 -1) d15 h13 auto\n"},
        {8, 0, 0, 9, 5, 15, 13, 50,
         "(0 0 -9) dir (1 0 0) d8 h1 through\n"
         "(-25 0 0) dir (0 0 -1) d15 h13 auto\n(25 0 0) dir (0 0 -1) d15 h13 auto\n"},
        // Off centre.
        {8, 30, 12, 9, 20, 15, 13, 50,
         "(0 0 -9) dir (-1 0 0) d8 h12 auto\n(0 0 -9) dir (1 0 0) d8 h18 auto\n"
         "(-20 0 0) dir (0 0 -1) d15 h13 auto\n(30 0 0) dir (0 0 -1) d15 h13 auto\n"},
        {8, 0, 12, 9, 20, 15, 13, 50, "(0 0 -9) dir (1 0 0) d8 h1 through\n"},
    };
    for (const Row &r : rows) {
        auto m = New<TDoubleMiniFixFastener>();
        m->D = r.D;
        m->H = r.H;
        m->H2 = r.H2;
        m->Y = r.Y;
        m->x = r.x;
        m->D1 = r.D1;
        m->H1 = r.H1;
        m->A = r.A;
        T3DPtr<TFastener> f = Make(*m);
        EXPECT_EQ(Holes(*f), r.Holes) << "H " << r.H << " H2 " << r.H2 << " x " << r.x;
        EXPECT_EQ(f->DatumMode(), fdmFaceEdge);
    }
    auto m = New<TDoubleMiniFixFastener>();
    m->D1 = 15;
    m->A = 50;
    T3DPtr<TModelLimits> lim = TObject3D::Create<TModelLimits>(&DS);
    m->SetLimitsSize(lim.get());
    EXPECT_EQ(lim->Width(), 80);
    EXPECT_EQ(lim->Height(), 50);
    EXPECT_EQ(lim->Depth(), 50);
}

TEST_F(KindTest, KnobBodyIsRevolvedUnderItsName)
{
    auto k = New<TKnobHandle>();
    k->SetName(QStringLiteral("Кнопка"));
    k->SetThickness1(16);
    // No screw diameter: nothing fixes the knob, but the body is still made.
    EXPECT_FALSE(k->IsValid());
    T3DPtr<TFastener> f = Make(*k);
    EXPECT_EQ(f->Holes().Count(), 0);
    EXPECT_EQ(f->DatumMode(), fdmFace);
    // An assertion, since with no triangle lists the loop below would check nothing and pass.
    ASSERT_GT(f->TriListsCount(), 0);
    for (int i = 0; i < f->TriListsCount(); ++i)
        EXPECT_EQ(f->GetTriList(i)->Material()->MaterialName(), QStringLiteral("Кнопка"));
    const TRange3d box = TriangleBox(*f);
    EXPECT_NEAR(box.Max.x, 15, 1e-3);
    // Looser than the others: the round body is made of flat facets, and no vertex need lie
    // exactly at the lowest y.
    EXPECT_NEAR(box.Min.y, -15, 0.1);
    EXPECT_NEAR(box.Min.z, 0, 1e-6);
    EXPECT_NEAR(box.Max.z, 30, 1e-6);
    EXPECT_EQ(meshcheck::Watertight(meshcheck::WorldTriangles({f.get()})), "");

    k->d = 4;
    // With one panel the hole is a through hole 1 deep. Once d1 and a second panel are set, the
    // first bore takes the thickness of 16 and the second starts at its far side, z = -16.
    EXPECT_EQ(Holes(*Make(*k)), "(0 0 0) dir (0 0 -1) d4 h1 through\n");
    k->d1 = 6;
    k->SetThickness2(18);
    EXPECT_EQ(Holes(*Make(*k)), "(0 0 0) dir (0 0 -1) d4 h16 through\n(0 0 -16) dir (0 0 -1) d6 h18 through\n");
    k->d = -0.01;
    EXPECT_FALSE(k->IsValid());
}

TEST_F(KindTest, BracketHandleStandsOnItsScrews)
{
    auto c = New<TCabinetHandle>();
    c->d = 4;
    c->d1 = 6;
    c->l = 128;
    c->SetThickness1(16);
    T3DPtr<TFastener> f = Make(*c);
    // One panel: the two screws' holes only, through.
    EXPECT_EQ(Holes(*f), "(-64 0 0) dir (0 0 -1) d4 h1 through\n(64 0 0) dir (0 0 -1) d4 h1 through\n");
    // The bar 25 above the face, on legs at the screws.
    const TRange3d box = TriangleBox(*f);
    // The bar goes 12 past each screw: 64 + 12 = 76.
    EXPECT_NEAR(box.Min.x, -76, 1e-6);
    EXPECT_NEAR(box.Max.x, 76, 1e-6);
    EXPECT_NEAR(box.Max.y, 5, 1e-6);
    EXPECT_NEAR(box.Min.z, 0, 1e-6);
    EXPECT_NEAR(box.Max.z, 30, 1e-6);
    // With a second panel the longer screws' holes, optional.
    c->SetThickness2(18);
    // The second pair starts behind the first panel, at z = -16. Unlike the knob's, the first pair
    // does not take the panel's thickness and remains 1 deep.
    EXPECT_EQ(Holes(*Make(*c)), "(-64 0 0) dir (0 0 -1) d4 h1 through\n(64 0 0) dir (0 0 -1) d4 h1 through\n"
                                "(-64 0 -16) dir (0 0 -1) d6 h1 through optional\n"
                                "(64 0 -16) dir (0 0 -1) d6 h1 through optional\n");
    c->l = 0;
    EXPECT_FALSE(c->IsValid());
}

TEST_F(KindTest, ValidityNeedsTheEssentialDimensions)
{
    struct Row
    {
        TParamFastType Type;
        const char *Dims;   // name=value pairs
        bool Valid;
    };
    // The rows sit at the edges of each rule. A length of 0.001 still counts as zero and 0.0011
    // does not; a screw's h may be negative; a diameter without its depth is not enough for a cam
    // tie; a plain hole may have depth 0 because it goes through, a blind one may not.
    const Row rows[] = {
        {pftScrew, "d1=5", false},
        {pftScrew, "d1=5 h=-30", true},
        {pftMiniFix, "D=8", false},
        {pftMiniFix, "D2=15 H2=12", true},
        {pftPin, "", false},
        {pftPin, "h2=10", true},
        {pftHinge, "D3=0.001", false},
        {pftHinge, "D1=3", true},
        {pftHole, "d=5 h=0", true},
        {pftBlindHole, "d=5 h=0", false},
        {pftShelfPin, "d=0.0011", true},
        {pftDblMiniFix, "D=8 H1=5", false},
        {pftDblMiniFix, "D1=8 H1=5", true},
        {pftKnobHandle, "", false},
        {pftKnobHandle, "d=0.0011", true},
        {pftCabHandle, "d=4", false},
        {pftHinge180, "D=35", true},
    };
    for (const Row &r : rows) {
        std::unique_ptr<TParamFastener> f = TParamFastener::CreateNew(r.Type);
        // Empty parts are skipped so that a row without dimensions gives no pairs; an empty pair
        // would have no kv[1] to read.
        for (const QString &pair : QString::fromLatin1(r.Dims).split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
            const QStringList kv = pair.split(QLatin1Char('='));
            // setProperty returns false for a name the class does not declare, so a misspelt
            // dimension stops the test instead of leaving the value at 0.
            ASSERT_TRUE(f->setProperty(kv[0].toLatin1().constData(), kv[1].toDouble())) << r.Dims;
        }
        EXPECT_EQ(f->IsValid(), r.Valid) << int(r.Type) << " " << r.Dims;
    }
}

// The document form of the base as a user's file held it: a sound screw, one
// whose d1 is a NaN typed as a date, one whose h is the integer 2,000,000,000
// and one whose h is 1e9. Only the sound one is listed; the others are told
// by name and field, and a save keeps them as stored, types and all.
TEST_F(KindTest, NumbersOfEveryStoredTypeAreCheckedInTheBase)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("Fasteners.config"));
    ASSERT_TRUE(QFile::copy(QString::fromUtf8(FurnitureDamagedDir) +
                                QStringLiteral("/fastener-base-doc-date-nan-and-int-2e9.config"),
                            file));
    // The copy takes over the permissions of its source, and from a read-only source tree the save
    // below could not write to it.
    QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner);
    TParamFastDB db;
    db.LoadFromFile(file);
    // Bad numbers in entries do not make the load fail; they are counted and reported entry by
    // entry.
    EXPECT_FALSE(db.LoadFailed());
    ASSERT_EQ(db.Count(), 1);
    ASSERT_EQ(db[0]->Count(), 1);
    EXPECT_EQ(db[0]->Items(0)->Name(), QStringLiteral("ok"));
    EXPECT_EQ(db[0]->UnreadCount(), 3);
    const QString told = db.LeftOutMessage();
    for (const char *note : {"«d1 date NaN»: d1 = NAN", "«h int 2e9»: h = 2000000000", "«d2 -0 h 1e9»: h = 1000000000"})
        EXPECT_TRUE(told.contains(QString::fromUtf8(note))) << note << ' ' << told.toStdString();

    db.Flush();
    TXBSDoc doc("Fasteners");
    // Read as a plain document, because the base itself would leave out the very entries to be
    // looked at.
    doc.LoadFromFile(file);
    const TXBSNode *group = doc.Nodes(0);
    const TXBSNode *date = group->QueryNode("Name", Variant(QStringLiteral("d1 date NaN")));
    const TXBSNode *big = group->QueryNode("Name", Variant(QStringLiteral("h int 2e9")));
    ASSERT_TRUE(date && big);
    // The type is checked as well as the value: an entry rewritten from parsed numbers would come
    // back as a double.
    EXPECT_EQ(date->FindNode("d1")->VarType(), varDate);
    EXPECT_TRUE(std::isnan(date->ReadFloat("d1")));
    EXPECT_EQ(big->FindNode("h")->VarType(), varInteger);
    EXPECT_EQ(big->ReadInteger("h"), 2000000000);
}
