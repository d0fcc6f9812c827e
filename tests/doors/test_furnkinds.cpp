// The fitting kinds together: their stored forms, a database holding every
// kind and what can't be made, and a build of each.
#include "doors/ParamFurnKinds.h"

#include <gtest/gtest.h>

#include "FurnBuildChecks.h"
#include "ParamFurnTestKinds.h"

#include "core/XBSFormat.h"
#include "doors/ParamFurnHangers.h"
#include "doors/ParamFurnLocks.h"
#include "doors/ParamFurnRods.h"
#include "doors/ParamFurnSupports.h"

#include "TestFiles.h"

#include <QFile>
#include <QTemporaryDir>

namespace {

using F = TParamFurnCustom;

class FurnKinds : public ::testing::Test
{
protected:
    void SetUp() override { RegisterTestFurnKinds(); }
};

// The node as "key=value" in stored order, children in braces; numbers as
// the document holds them (integers plain, doubles with a point).
QString Describe(const TXBSNode *Node)
{
    QStringList parts;
    for (int i = 0; i < Node->Count(); ++i) {
        const TXBSNode *n = Node->GetNode(i);
        QString s = QString::fromUtf8(n->Name());
        if (const TXBSNode *cls = n->FindNode("Class")) {
            // A hole fastener, which stores itself: its class and size.
            s += QStringLiteral("{Class=%1 d=%2 h=%3}")
                     .arg(cls->AsInteger())
                     .arg(n->ReadFloat("d"))
                     .arg(n->ReadFloat("h"));
        } else if (n->Count() > 0) {
            s += QLatin1Char('{') + Describe(n) + QLatin1Char('}');
        } else {
            const Variant v = n->Value();
            if (v.VarType() == varDouble)
                s += QStringLiteral("=%1d").arg(v.AsDouble());
            else if (v.VarType() == varUString)
                s += QStringLiteral("='%1'").arg(v.AsString().replace(QLatin1Char('\r'), QLatin1Char('|')));
            else
                s += QLatin1Char('=') + v.AsString();
        }
        parts << s;
    }
    return parts.join(QLatin1Char(' '));
}

// Each kind with every dimension set stores its own properties first, in
// their order, then its bases' (the hangers' side, then "Material" and
// "Color"), enumerations by name, and "FurnType" last; the lifts keep their
// own order with the hinged lift's joint type first; holes of locks and
// planks as "Hole1".. with X, Y and the hole.
TEST_F(FurnKinds, StoredFormsKeepTheirKeyOrder)
{
    const struct {
        int Code;
        const char *Own;   // before "Material"
    } forms[] = {
        {9, "HandleType='hbtRect' L=20d D=23.5d D1=27d"},
        {10, "D=20d D1=23.5d"},
        {11, "D=20d G=23.5d"},
        {12, "L=20d H=23.5d G=27d R=30.5d"},
        {14, "HolesCount=2 Hole{Class=5 d=5 h=31.5} Hole1{Class=6 d=5 h=31.5} D2=20d L1=23.5d L2=27d"},
        {15, "HolesCount=2 Hole{Class=5 d=5 h=31.5} Hole1{Class=6 d=5 h=31.5} D2=20d L1=23.5d L2=27d"},
        {16, "HolesCount=2 Hole{Class=5 d=5 h=31.5} Hole1{Class=6 d=5 h=31.5} D2=20d L1=23.5d L2=27d"},
        {18, "X1=20d X2=23.5d Y1=27d Y2=30.5d A=34d B=37.5d Hole{Class=6 d=5 h=31.5} SuspensionType='stRight'"},
        {19,
         "X1=20d Y1=23.5d Y2=27d Y3=30.5d Y4=34d Y5=37.5d X2=41d Hole{Class=6 d=5 h=31.5} "
         "Hole1{Class=5 d=5 h=31.5} SuspensionType='stRight'"},
        {20, "A=20d B=23.5d Hole{Class=6 d=5 h=31.5} SuspensionType='stRight'"},
        {21, "SuspensionType='stRight'"},
        {22, "B=20d Hole{Class=5 d=5 h=31.5} SuspensionType='stRight'"},
        {23,
         "X1=20d X2=23.5d Y1=27d Y2=30.5d A=34d B=37.5d Hole1{Class=6 d=5 h=31.5} Hole2{Class=6 d=5 "
         "h=31.5} SuspensionType='stRight'"},
        {24, "HolesCount=2 Height=20d Hole{Class=6 d=5 h=31.5} A=23.5d"},
        {25, "Hole1{Class=6 d=5 h=31.5} Hole2{Class=6 d=5 h=31.5} X=20d Y1=23.5d Y2=27d Z=30.5d"},
        {26,
         "Hole1{Class=6 d=5 h=31.5} Hole2{Class=6 d=5 h=31.5} Hole3{Class=6 d=5 h=31.5} Y1=20d "
         "Y2=23.5d Y3=27d Z=30.5d"},
        {27,
         "Hole1{Class=6 d=5 h=31.5} Hole2{Class=6 d=5 h=31.5} Hole3{Class=5 d=5 h=31.5} X=20d Y1=23.5d "
         "Y2=27d Z=30.5d"},
        {28, "Hole{Class=6 d=5 h=31.5} X=20d Y1=23.5d Y2=27d L=30.5d"},
        {29, "Hole{Class=5 d=5 h=31.5}"},
        {30,
         "L1=20d L2=23.5d Z1=27d Z2=30.5d S=34d HoleCount=2 Hole1{X=21d Y=24.5d Hole{Class=6 d=5 "
         "h=32.5}} Hole2{X=21d Y=24.5d Hole{Class=6 d=5 h=32.5}} Hole3{X=21d Y=24.5d Hole{Class=6 d=5 "
         "h=32.5}} Hole4{X=21d Y=24.5d Hole{Class=6 d=5 h=32.5}}"},
        {31,
         "L=20d B=23.5d S1=27d S2=30.5d HoleCount=2 Hole1{X=21d Y=24.5d Hole{Class=6 d=5 h=32.5}} "
         "Hole2{X=21d Y=24.5d Hole{Class=6 d=5 h=32.5}} Hole3{X=21d Y=24.5d Hole{Class=6 d=5 h=32.5}}"},
        {37,
         "LiftType='ltRight' X=20d Y=23.5d Xp=27d Yp=30.5d S=34d L=37.5d T1=41d T2=44.5d T3=48d "
         "T4=51.5d Hole1{Class=6 d=5 h=31.5} Hole2{Class=6 d=5 h=31.5} Hole3{Class=6 d=5 h=31.5} "
         "X1=55d Y1=58.5d X2=62d Y2=65.5d X3=69d Y3=72.5d X4=76d Y4=79.5d MinSizeSection3Lift=83d "
         "MinHeightSection=86.5d HoleCountOnDoor=2 HoleCountOnSide=2"},
        {38,
         "JointType='jtFromHinge' LiftType='ltRight' X=20d Y=23.5d Xp=27d Yp=30.5d S=34d L=37.5d "
         "T1=41d T2=44.5d T3=48d T4=51.5d Hole1{Class=6 d=5 h=31.5} Hole2{Class=6 d=5 h=31.5} "
         "Hole3{Class=6 d=5 h=31.5} X1=55d Y1=58.5d X2=62d Y2=65.5d X3=69d Y3=72.5d X4=76d Y4=79.5d "
         "MinSizeSection3Lift=83d MinHeightSection=86.5d HoleCountOnDoor=2 HoleCountOnSide=2"},
        {39, "Hole{Class=6 d=5 h=31.5} X=20d Y=23.5d RNoga=27d"},
        {40,
         "CenterHole{Class=5 d=5 h=31.5} L1=20d L2=23.5d Z1=27d Z2=30.5d S=34d HoleCount=2 Hole1{X=21d "
         "Y=24.5d Hole{Class=6 d=5 h=32.5}} Hole2{X=21d Y=24.5d Hole{Class=6 d=5 h=32.5}} Hole3{X=21d "
         "Y=24.5d Hole{Class=6 d=5 h=32.5}} Hole4{X=21d Y=24.5d Hole{Class=6 d=5 h=32.5}}"},
        {41,
         "L1=20d L2=23.5d Z1=27d Z2=30.5d S=34d HoleCount=2 Hole1{X=21d Y=24.5d Hole{Class=6 d=5 "
         "h=32.5}} Hole2{X=21d Y=24.5d Hole{Class=6 d=5 h=32.5}} Hole3{X=21d Y=24.5d Hole{Class=6 d=5 "
         "h=32.5}} Hole4{X=21d Y=24.5d Hole{Class=6 d=5 h=32.5}}"},
        {42, ""},
    };
    for (const auto &f : forms) {
        SCOPED_TRACE(f.Code);
        const auto furn = F::CreateNew(f.Code);
        SetSampleValues(furn.get(), 20);
        TXBSDoc doc;
        furn->SaveTo(&doc);
        const QString own = QString::fromUtf8(f.Own);
        EXPECT_EQ(Describe(&doc), own + (own.isEmpty() ? "" : " ") +
                                      QStringLiteral("Material='Образец 20|A-20' Color=2109504 FurnType=%1").arg(f.Code));
        // Read back into a fresh fitting, it stores the same.
        const auto back = F::CreateFromNode(&doc);
        EXPECT_TRUE(F::FurnEqual(furn.get(), back.get()));
    }
}

// One file with every kind this program makes and the nodes it can't:
// codes 0, 13, 17 and past 43, no code, a code that is no number, and a
// node of a known kind that fails to read. Everything stays in its place
// and the file saves back to the same bytes.
TEST_F(FurnKinds, DatabaseOfAllKindsSavesBackTheSameBytes)
{
    QTemporaryDir dir;
    const QString name = dir.filePath(QStringLiteral("Furniture.config"));
    TXBSDoc doc;
    int made = 0, kept = 0;
    const auto keep = [&](TXBSNode *Node, const char *Key, const Variant &Value) {
        Node->WriteString("Material", QStringLiteral("чужой"));
        if (Key)
            Node->NodeNew(Key)->SetValue(Value);
        ++kept;
    };
    keep(doc.NodeNew("Fastener"), "FurnType", Variant(int32_t(0)));
    for (auto &f : RegisteredKinds()) {
        SetSampleValues(f.get(), 10 + made);
        f->SaveTo(doc.NodeNew("Fastener"));
        ++made;
        if (made == 5) {
            keep(doc.NodeNew("Fastener"), "FurnType", Variant(int32_t(13)));
            keep(doc.NodeNew("Fastener"), "FurnType", Variant(int32_t(17)));
        }
        if (made == 12) {
            keep(doc.NodeNew("Fastener"), nullptr, Variant());
            keep(doc.NodeNew("Fastener"), "FurnType", Variant(QStringLiteral("Rail")));
            TXBSNode *damaged = doc.NodeNew("Fastener");
            damaged->WriteString("HoleCount", QStringLiteral("много"));
            damaged->WriteInteger("FurnType", F::pftPlank);
            ++kept;
        }
    }
    keep(doc.NodeNew("Fastener"), "FurnType", Variant(int32_t(44)));
    keep(doc.NodeNew("Fastener"), "FurnType", Variant(int32_t(200)));
    doc.SaveToFile(name);
    const QByteArray before = FileBytes(name);

    TParamFurnDB db;
    db.LoadFromFile(name);
    EXPECT_EQ(db.Count(), made);
    EXPECT_EQ(db.KeptNodeCount(), kept);
    db.Flush();
    EXPECT_EQ(FileBytes(name), before);
}

// Every kind builds what it is (a block, or an extrusion for the kinds
// made as one), with all its dimensions set.
TEST_F(FurnKinds, EveryKindBuilds)
{
    for (auto &f : RegisteredKinds()) {
        SCOPED_TRACE(int(f->FurnType()));
        SetSampleValues(f.get(), 20);
        TDesigner3D ds;
        if (T3DPtr<TFurnBlock> block = f->MakeFurn(&ds)) {
            EXPECT_EQ(block->Name(), f->Material());
            TBuiltFurn made;
            made.Gather(block.get());
            // Without its placement data (a foot's height, a hanger's depth)
            // a body is flat: only the solid ones are checked.
            std::erase_if(made.Bodies, [](TExtrusionBody *b) { return std::fabs(b->Thickness()) < 1e-3; });
            EXPECT_EQ(made.Watertight(), "");
        } else {
            const T3DPtr<TExtrusionBody> body = f->MakeExtrusion(&ds);
            EXPECT_GT(body->TriListsCount(), 0);
        }
    }
}

} // namespace
