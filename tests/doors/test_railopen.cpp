// The hinged door system's design: its defaults, its stored form with all
// eight fittings (pinned byte for byte by a golden file), fittings of the
// wrong kind from a node, a setter or a library, and its registration.
#include "doors/DoorsRailOpen.h"

#include "FurnKindSamples.h"
#include "GoldenFiles.h"

#include "core/XBSFormat.h"
#include "doors/DoorsLibrary.h"
#include "doors/DoorsMaker.h"
#include "doors/ParamFurnLocks.h"
#include "furniture/ParamFastenerKinds.h"
#include "platform/Classes.h"

#include <gtest/gtest.h>

#include <QFile>

#include <functional>
#include <string>

namespace {

// The names of a node's children, in order, as one text.
std::string Keys(const TXBSNode *Node)
{
    QStringList keys;
    for (int i = 0; i < Node->Count(); ++i)
        keys << QString::fromLatin1(Node->GetNode(i)->Name());
    return keys.join(' ').toStdString();
}

std::string Joined(const QStringList &L)
{
    return L.join(' ').toStdString();
}

// The published properties in their stored order: the kind's own, then
// the common ones, then the kind.
const QStringList PropertyKeys = {
    "SetupType", "SetupParamX", "SetupParamY", "SetupHorizontal",
    "LeftTopAxis", "DoubleDoors", "OffsLeft", "OffsRight", "OffsTop", "OffsBottom", "OffsDoors", "HingeOffs",
    "HingeStep", "HingeOffsEnd", "HingeOffsFixed", "DoorHeightSize1", "DoorHeightHingeCount1", "DoorHeightSize2",
    "DoorHeightHingeCount2", "DoorHeightSize3", "DoorHeightHingeCount3", "CastleSetup", "CastleSetupType",
    "CastlePositionCenter", "CastleSetupOnLeftTopDoor", "CastleOffset", "CastleY", "CastleZ", "CastleZmin",
    "CastleLockSetup", "CastleLockOffset", "CastleLockSetupLeftTop", "CastleLockSetupRightBottom", "LiftLeftSetup",
    "LiftRightSetup", "Name", "PictureFile", "IsConstruction", "UID", "Type"};

struct RailOpenTest : ::testing::Test
{
    RailOpenTest() { RegisterDoorClasses(); }

    // Every fitting held, each with its own values, and parts whose names
    // need quoting.
    static void Fill(TRailParamsOpen &P)
    {
        P.SetName(QStringLiteral("Распашная, \"двойная\""));
        P.SetUID(12);
        P.SetupType = stInside;
        P.SetupParamX = 3.5;
        P.SetupHorizontal = true;
        P.DoubleDoors = true;
        P.CastleSetupType = TRailParamsOpen::cstRightBottom;
        THingeFastener hinge;
        SetSampleValues(&hinge, 10);
        P.SetHinge(&hinge);
        SetSampleValues(&hinge, 20);
        P.SetHingeSecond(&hinge);
        TParamFurnCastleKey castle;
        SetSampleValues(&castle, 30);
        P.SetCastle(&castle);
        TParamFurnPlank plank;
        SetSampleValues(&plank, 40);
        P.SetCastlePlank(&plank);
        TParamFurnCastleLock latch;
        SetSampleValues(&latch, 50);
        P.SetCastleLock(&latch);
        SetSampleValues(&plank, 60);
        P.SetCastleLockPlank(&plank);
        TParamFurnLiftTelescopic lift;
        SetSampleValues(&lift, 70);
        P.SetLiftLeft(&lift);
        TParamFurnLiftHinge lever;
        SetSampleValues(&lever, 80);
        P.SetLiftRight(&lever);
        P.Parts1 = QStringList{QStringLiteral("Ручка скоба"), QStringLiteral("Винт, М4"), QStringLiteral("\"Заглушка\"")};
        P.Parts2 = QStringList{QStringLiteral("Демпфер")};
    }
};

} // namespace

TEST_F(RailOpenTest, DefaultDesignStoresNoFittingsAndReadsBackItsDefaults)
{
    TRailParamsOpen d;
    d.SetDefaults();
    TXBSDoc doc;
    d.SaveTo(&doc);
    EXPECT_EQ(Keys(&doc), Joined(PropertyKeys));
    EXPECT_EQ(doc.ReadString("CastleSetupType"), "cstSide");
    EXPECT_EQ(doc.ReadString("SetupType"), "stAddSide");
    EXPECT_EQ(doc.ReadString("Name"), "Новая система распашных дверей");
    EXPECT_EQ(doc.ReadInteger("Type"), TDrParamsCustom::dptRailOpen);

    // Read into a design whose values all differ.
    TRailParamsOpen back;
    Fill(back);
    back.OffsDoors = back.HingeStep = back.HingeOffsEnd = 7;
    back.DoorHeightHingeCount3 = 9;
    back.LoadFrom(&doc);
    EXPECT_EQ(back.OffsDoors, 2);
    EXPECT_EQ(back.HingeStep, 32);
    EXPECT_EQ(back.HingeOffsEnd, 32);
    EXPECT_EQ(back.DoorHeightSize1, 1000);
    EXPECT_EQ(back.DoorHeightSize2, 1600);
    EXPECT_EQ(back.DoorHeightSize3, 2200);
    EXPECT_EQ(back.DoorHeightHingeCount1, 2);
    EXPECT_EQ(back.DoorHeightHingeCount2, 3);
    EXPECT_EQ(back.DoorHeightHingeCount3, 4);
    EXPECT_EQ(back.CastleSetupType, TRailParamsOpen::cstSide);
    EXPECT_TRUE(back.LeftTopAxis && back.CastleSetup && back.LiftRightSetup);
    // Nothing of the fittings and parts it held survives.
    EXPECT_EQ(back.Hinge(), nullptr);
    EXPECT_EQ(back.LiftRight(), nullptr);
    EXPECT_TRUE(back.Parts1.isEmpty() && back.Parts2.isEmpty());
    EXPECT_TRUE(TDrParamsCustom::DoorsEqual(&back, &d));
}

TEST_F(RailOpenTest, StoredFormWithEightFittingsIsByteExact)
{
    TRailParamsOpen d;
    d.SetDefaults();
    Fill(d);
    TXBSDoc doc("Node");
    d.SaveTo(&doc);
    const QStringList fittings = {"Hinge",      "HingeSecond",     "Castle",   "CastlePlank", "CastleLock",
                                  "CastleLockPlank", "LiftLeft", "LiftRight", "Parts1",      "Parts2"};
    EXPECT_EQ(Keys(&doc), Joined(PropertyKeys + fittings));
    const QByteArray bytes = DocBytes(doc);
    ExpectGoldenBytes(bytes, "railopen.xbs");

    // Read back, each fitting is of its class with its values, and the
    // design writes the same bytes again.
    auto back = TDrParamsCustom::CreateDoorFromNode(&doc);
    auto *open = qobject_cast<TRailParamsOpen *>(back.get());
    ASSERT_NE(open, nullptr);
    ASSERT_NE(qobject_cast<TParamFurnLiftHinge *>(open->LiftRight()), nullptr);
    ASSERT_NE(qobject_cast<TParamFurnLiftTelescopic *>(open->LiftLeft()), nullptr);
    EXPECT_TRUE(TParamFurnCustom::FurnEqual(open->CastleLockPlank(), d.CastleLockPlank()));
    EXPECT_TRUE(TParamFastener::FastenerEqual(open->HingeSecond(), d.HingeSecond()));
    EXPECT_EQ(open->Parts1, d.Parts1);
    TXBSDoc again("Node");
    open->SaveTo(&again);
    EXPECT_EQ(DocBytes(again), bytes);
}

TEST_F(RailOpenTest, FittingOfAnotherKindIsAnInvalidCast)
{
    TRailParamsOpen d;
    d.SetDefaults();
    Fill(d);
    const auto expectUnchanged = [&d] {
        ASSERT_NE(qobject_cast<TParamFurnCastleKey *>(d.Castle()), nullptr);
        EXPECT_NE(d.Hinge(), nullptr);
        EXPECT_EQ(d.SetupType, stInside);
    };

    // Setters: a plank is no lock, a handle no hinge.
    TParamFurnPlank plank;
    EXPECT_THROW(d.SetCastle(&plank), EInvalidCast);
    TKnobHandle knob;
    EXPECT_THROW(d.SetHinge(&knob), EInvalidCast);
    expectUnchanged();

    // Nodes: each fitting key holding a fitting of another kind.
    struct Case
    {
        const char *Key;
        std::function<void(TXBSNode *)> Write;
    };
    const Case cases[] = {
        {"Hinge", [](TXBSNode *N) { TKnobHandle().SaveTo(N); }},
        {"Castle", [](TXBSNode *N) { TParamFurnCastleLock().SaveTo(N); }},
        {"CastlePlank", [](TXBSNode *N) { TParamFurnCastleKey().SaveTo(N); }},
        {"LiftRight", [](TXBSNode *N) { TParamFurnPlank().SaveTo(N); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Key);
        TXBSDoc doc;
        d.SaveTo(&doc);
        doc.DeleteNode(c.Key);
        c.Write(doc.NodeNew(c.Key));
        doc.WriteFloat("SetupParamX", 99);
        EXPECT_THROW(d.LoadFrom(&doc), EInvalidCast);
        expectUnchanged();
        EXPECT_EQ(d.SetupParamX, 3.5);

        // A library with it loads nothing of that node.
        TXBSDoc lib("DoorsLibrary");
        TRailParamsOpen good;
        good.SetDefaults();
        good.SaveTo(lib.NodeNew("Node0"));
        d.SaveTo(lib.NodeNew("Node1"));
        TXBSNode *bad = lib.FindNode("Node1");
        bad->DeleteNode(c.Key);
        c.Write(bad->NodeNew(c.Key));
        TDoorsLibrary l;
        EXPECT_THROW(l.LoadFromRoot(&lib), EInvalidCast);
        EXPECT_EQ(l.Count(), 0);
    }
    // Clearing takes null.
    d.SetCastle(nullptr);
    EXPECT_EQ(d.Castle(), nullptr);
}

TEST_F(RailOpenTest, KindAndBuilderRegisteredAtStartUp)
{
    TRailParamsOpen d;
    d.SetDefaults();
    TXBSDoc doc;
    d.SaveTo(&doc);
    auto made = TDrParamsCustom::CreateDoorFromNode(&doc);
    ASSERT_NE(qobject_cast<TRailParamsOpen *>(made.get()), nullptr);
    EXPECT_EQ(made->TypeParams(), TDrParamsCustom::dptRailOpen);
    EXPECT_NE(TDoorsMaker::BuilderClass(TDrParamsCustom::dptRailOpen), nullptr);
    EXPECT_NE(TDoorsMaker::CreateBuilder(&d), nullptr);
}
