// The sliding-door system's design: its defaults, its stored form with every
// fitting, position and part list (key order pinned by golden bytes), the
// lists' counts and item names, and fittings of the wrong kind refused.
#include "doors/DoorsRailSlide.h"

#include "core/XBSFormat.h"
#include "doors/DoorsLibrary.h"
#include "doors/ParamFurnRails.h"
#include "platform/Classes.h"

#include "../furniture/FurnTestUtil.h"
#include "RailSlideGolden.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

namespace {

using F = TParamFurnCustom;
using S = TRailParamsSlide;

QByteArray DocBytes(TXBSDoc &Doc)
{
    TMemoryStream s;
    Doc.SaveToStream(s);
    return QByteArray(static_cast<const char *>(s.Memory()), static_cast<qsizetype>(s.Size()));
}

struct RailSlideTest : ::testing::Test
{
    RailSlideTest() { RegisterDoorClasses(); }

    // A fitting of that kind named after its place.
    static std::unique_ptr<F> Furn(int Code, const QString &Name)
    {
        std::unique_ptr<F> f = F::CreateNew(Code);
        f->SetMaterial(Name + QStringLiteral("\rA-") + QString::number(Code));
        return f;
    }

    // Every stored value away from its default: twelve fittings, four doors
    // in both planes, part names with a space, a comma and a quote.
    static void Fill(S &p)
    {
        p.SetDefaults();
        p.SetName(QStringLiteral("Шкаф-купе"));
        p.SetUID(11);
        p.PerekrytieDverey = 25;
        p.DoubleRails = false;
        p.X5 = 4.5;
        p.RailTopTwo = true;
        p.StopSetup = true;
        p.NameRailTop = QStringLiteral("Верхний");
        p.DoorPositions()->SetSize(4);
        p.DoorPositions()->Items(1)->OutSide = false;
        p.DoorPositions()->Items(2)->HandleLeft = true;
        p.DoorPositions()->Items(3)->HandleRight = true;
        p.DoorPositions()->Items(3)->Closer = false;
        p.DoorParts()->SetSize(4);
        p.DoorParts()->Items(0) = QStringList{QStringLiteral("Ручка, хром"), QStringLiteral("Знак \"A\"")};
        p.DoorParts()->Items(2) = QStringList{QStringLiteral("Уплотнитель 5 мм")};
        const int codes[S::SlideFurnCount] = {
            F::pftRailTop, F::pftRailBottom,
            F::pftRollerBlockTop, F::pftRollerBlockTop, F::pftRollerBlockUnivers, F::pftRollerBlockTop,
            F::pftRollerBlockBottom, F::pftRollerBlockBottom, F::pftRollerBlockUnivers, F::pftRollerBlockBottom,
            F::pftPozitioner, F::pftStop};
        for (int i = 0; i < S::SlideFurnCount; ++i)
            p.SetFurn(S::TSlideFurn(i), Furn(codes[i], QString::fromLatin1(S::FurnKey(S::TSlideFurn(i)))).get());
        p.DecorativeMaterial()->SetMaterialName(QStringLiteral("ЛДСП\rD-2"));
        p.DecorativeMaterial()->SetThickness(10);
    }
};

} // namespace

TEST_F(RailSlideTest, DefaultsHoldNoFittingsAndNoDoors)
{
    S p;
    p.SetDefaults();
    EXPECT_EQ(p.TypeParams(), TDrParamsCustom::dptRailSlide);
    EXPECT_EQ(p.Name(), "Новая система раздвижных дверей");
    EXPECT_EQ(p.PerekrytieDverey, 30);
    EXPECT_EQ(p.DoorWidthOneRail, 500);
    EXPECT_TRUE(p.DoubleRails);
    EXPECT_EQ(p.X2, 20);
    EXPECT_EQ(p.X3, 36);
    EXPECT_EQ(p.X4, 56);
    EXPECT_EQ(p.DecorativePanelOffset, 30);
    EXPECT_TRUE(p.DecorativePanel && p.RailTopCutSaw && p.RollerBottomInsideEquals);
    EXPECT_EQ(p.DoorsCount(), 0);
    EXPECT_EQ(p.DecorativeMaterial()->Thickness(), 16);
    for (int i = 0; i < S::SlideFurnCount; ++i)
        EXPECT_EQ(p.Furn(S::TSlideFurn(i)), nullptr);

    // No keys for fittings that are not there nor a count for empty lists.
    TXBSDoc doc;
    p.SaveTo(&doc);
    const QStringList keys = furntest::Keys(&doc);
    EXPECT_EQ(keys.mid(keys.indexOf("Type")),
              (QStringList{"Type", "DoorPositions", "DoorParts", "DecorativeMaterial"}));
    EXPECT_EQ(furntest::Keys(doc.FindNode("DoorPositions")), QStringList{"Items"});
    EXPECT_EQ(furntest::Keys(doc.FindNode("DoorParts")), QStringList{"Items"});
}

// Libraries hold the system's keys in this order: its own properties, the
// common ones, "Type", the lists, the twelve fittings, the plank's material.
TEST_F(RailSlideTest, StoredFormKeepsKeyOrderByteForByte)
{
    S p;
    Fill(p);
    TXBSDoc doc;
    p.SaveTo(&doc);
    EXPECT_EQ(furntest::Keys(&doc),
              (QStringList{"PerekrytieDverey", "PerekrytieEqualsProfileHeight", "DoorWidthOneRail", "CutRailsSize",
                           "DoubleRails", "X1", "X2", "X3", "X4", "X5", "Y1", "Y2", "RailTopTwo", "RailTopOffset",
                           "RailTopCutSaw", "RollerTopOutside", "RollerTopOutsideEquals", "RollerTopInside",
                           "RollerTopInsideEquals", "RailBottomTwo", "RailBottomOffset", "RailBottomCutSaw",
                           "RollerBottomOutside", "RollerBottomOutsideEquals", "RollerBottomInside",
                           "RollerBottomInsideEquals", "PositionerSetup", "PositionerOnTopRail", "PositionerOneItem",
                           "StopSetup", "StopOnTopRail", "StopOneItem", "DecorativePanel", "DecorativePanelInsert",
                           "DecorativePanelOffset", "NameRailTop", "NameRailBottom", "Name", "PictureFile",
                           "IsConstruction", "UID", "Type", "DoorPositions", "DoorParts", "RailTop", "RailBottom",
                           "RollerBlockTopOutside", "RollerBlockTopOutsideRight", "RollerBlockTopInside",
                           "RollerBlockTopInsideRight", "RollerBlockBottomOutside", "RollerBlockBottomOutsideRight",
                           "RollerBlockBottomInside", "RollerBlockBottomInsideRight", "Positioner", "Stop",
                           "DecorativeMaterial"}));
    EXPECT_EQ(furntest::Dump(doc.FindNode("DoorPositions")),
              "Count = 4\n"
              "Items\n"
              "  Item0\n    OutSide = true\n    HandleLeft = false\n    HandleRight = false\n    Closer = true\n"
              "  Item1\n    OutSide = false\n    HandleLeft = false\n    HandleRight = false\n    Closer = true\n"
              "  Item2\n    OutSide = true\n    HandleLeft = true\n    HandleRight = false\n    Closer = true\n"
              "  Item3\n    OutSide = true\n    HandleLeft = false\n    HandleRight = true\n    Closer = false\n");
    // Doors without parts have no item.
    EXPECT_EQ(furntest::Dump(doc.FindNode("DoorParts")),
              "Count = 4\n"
              "Items\n"
              "  Item0 = \"Ручка, хром\",\"Знак \"\"A\"\"\"\n"
              "  Item2 = \"Уплотнитель 5 мм\"\n");
    EXPECT_EQ(DocBytes(doc).toHex(), QByteArray(RailSlideGoldenHex));

    // Read back through the kinds' factory: equal, every fitting of its kind
    // and copied, not shared.
    std::unique_ptr<TDrParamsCustom> r = TDrParamsCustom::CreateDoorFromNode(&doc);
    auto *q = qobject_cast<S *>(r.get());
    ASSERT_NE(q, nullptr);
    EXPECT_TRUE(TDrParamsCustom::DoorsEqual(&p, q));
    EXPECT_EQ(q->DoorParts()->Items(0), p.DoorParts()->Items(0));
    EXPECT_EQ(q->RailTop()->FurnType(), F::pftRailTop);
    EXPECT_EQ(q->Stop()->Material(), "Stop\rA-8");
    std::unique_ptr<TDrParamsCustom> copy = q->MakeCopy();
    auto *c = static_cast<S *>(copy.get());
    EXPECT_NE(c->RailTop(), q->RailTop());
    EXPECT_NE(c->DoorPositions()->Items(0), q->DoorPositions()->Items(0));
    TXBSDoc again;
    c->SaveTo(&again);
    EXPECT_EQ(DocBytes(again), DocBytes(doc));
}

// The lists' stored counts: a system without doors writes no count and
// reads back without doors (a bare node reads as one door at its defaults);
// missing items read as defaults; a count no opening holds is damage.
TEST_F(RailSlideTest, ListsReadTheirCountsAndItems)
{
    S p;
    p.SetDefaults();
    TXBSDoc doc;
    p.SaveTo(&doc);
    S q;
    q.LoadFrom(&doc);
    EXPECT_EQ(q.DoorsCount(), 0);
    EXPECT_EQ(q.DoorParts()->Size(), 0);
    TXBSDoc bare;
    bare.NodeNew("DoorPositions");
    q.LoadFrom(&bare);
    ASSERT_EQ(q.DoorsCount(), 1);
    EXPECT_TRUE(q.DoorPositions()->Items(0)->OutSide);
    EXPECT_TRUE(q.DoorPositions()->Items(0)->Closer);
    EXPECT_FALSE(q.DoorPositions()->Items(0)->HandleLeft);
    EXPECT_EQ(q.DoorParts()->Size(), 1);
    EXPECT_TRUE(q.DoorParts()->Items(0).isEmpty());

    struct Case
    {
        int Count;
        int Size;   // -1: refused
    };
    for (const Case c : {Case{3, 3}, Case{0, 0}, Case{-5, 0}, Case{1000, 1000}, Case{1001, -1}, Case{2000000000, -1}}) {
        TXBSDoc d;
        d.WriteInteger("Type", TDrParamsCustom::dptRailSlide);
        TXBSNode *pos = d.NodeNew("DoorPositions");
        pos->NodeNew("Count")->SetAsInteger(c.Count);
        pos->NodeNew("Items")->NodeNew("Item1")->NodeNew("OutSide")->SetAsBool(false);
        d.NodeNew("DoorParts")->NodeNew("Count")->SetAsInteger(c.Count);
        S r;
        if (c.Size < 0) {
            EXPECT_THROW(r.LoadFrom(&d), EReadError) << c.Count;
            continue;
        }
        r.LoadFrom(&d);
        EXPECT_EQ(r.DoorsCount(), c.Size) << c.Count;
        EXPECT_EQ(r.DoorParts()->Size(), c.Size) << c.Count;
        if (c.Size > 2) {
            EXPECT_FALSE(r.DoorPositions()->Items(1)->OutSide);
            EXPECT_TRUE(r.DoorPositions()->Items(2)->OutSide);
        }
    }
    EXPECT_THROW(p.DoorPositions()->SetSize(1001), ERangeError);
    EXPECT_THROW(p.DoorPositions()->Items(0), EListError);
}

// A fitting of another kind can't stand in a place, whether set or read; the
// library refuses the whole file then, naming the design.
TEST_F(RailSlideTest, FittingOfTheWrongKindIsRefused)
{
    S p;
    p.SetDefaults();
    const auto rail = Furn(F::pftRailTop, "rail");
    const auto stop = Furn(F::pftStop, "stop");
    const auto roller = Furn(F::pftRollerBlockTop, "roller");
    p.SetRailTop(rail.get());
    EXPECT_THROW(p.SetRailTop(stop.get()), EConvertError);
    EXPECT_EQ(p.RailTop()->Material(), rail->Material());
    EXPECT_THROW(p.SetStop(roller.get()), EConvertError);
    EXPECT_THROW(p.SetFurn(S::sfRollerBlockBottomInside, rail.get()), EConvertError);
    EXPECT_THROW(p.SetPositioner(stop.get()), EConvertError);
    p.SetRailBottom(rail.get());   // any rail kind runs at either place
    p.SetFurn(S::sfRollerBlockTopOutside, roller.get());
    p.SetRailTop(nullptr);
    EXPECT_EQ(p.RailTop(), nullptr);

    TXBSDoc doc("DoorsLibrary");
    doc.WriteInteger("Version", 1);
    TXBSNode *good = doc.NodeNew("Node0");
    p.SaveTo(good);
    TXBSNode *bad = doc.NodeNew("Node1");
    p.SetName(QStringLiteral("Система Б"));
    p.SaveTo(bad);
    TXBSNode *railBottom = bad->FindNode("RailBottom");
    railBottom->Clear();
    roller->SaveTo(railBottom);
    S q;
    EXPECT_THROW(q.LoadFrom(bad), EConvertError);

    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("lib.qdl"));
    doc.SaveToFile(file);
    TDoorsLibrary lib;
    try {
        lib.LoadFromFile(file);
        ADD_FAILURE() << "loaded";
    } catch (const EConvertError &E) {
        EXPECT_TRUE(E.Message().contains(QStringLiteral("Система Б"))) << E.Message().toStdString();
    }
    EXPECT_EQ(lib.Count(), 0);
}
