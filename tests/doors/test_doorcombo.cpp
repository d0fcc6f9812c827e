// The frame door's design: its stored form with all fifteen fittings and the
// split-filling settings (pinned byte for byte by a golden file), fittings of
// the wrong kind, and the queries the builders ask: which profile set, the
// frame offset, the preview depth, the cushioning profiles and the sealing
// profile.
#include "doors/DoorsDoorCombo.h"

#include "FurnKindSamples.h"
#include "GoldenFiles.h"

#include "core/XBSFormat.h"
#include "doors/DoorsCustomDoor.h"
#include "doors/ParamFurnProfiles.h"
#include "furniture/FurnBlocks.h"
#include "furniture/ParamFastenerKinds.h"
#include "platform/Classes.h"

#include <gtest/gtest.h>

#include <QFile>

#include <memory>
#include <string>

namespace {

// The names of a node's children after the published ones, as one text.
std::string KeysFrom(const TXBSNode *Node, QByteArrayView First)
{
    QStringList keys;
    // Once First is met, on stays true, so each child from there to the end is listed, including a
    // key newly written after the known ones. If First is absent the result is an empty text.
    bool on = false;
    for (int i = 0; i < Node->Count(); ++i) {
        const QByteArray name = Node->GetNode(i)->Name();
        on = on || name == First;
        if (on)
            keys << QString::fromLatin1(name);
    }
    return keys.join(' ').toStdString();
}

// The caller owns the result. Tests pass Profile(...).get() straight to a setter, and that
// temporary dies at the end of the statement, so they rely on the setter keeping a copy of its
// own.
std::unique_ptr<TParamFurnProfileEnd> Profile(double Y1, double Y2)
{
    auto p = std::make_unique<TParamFurnProfileEnd>();
    p->SetY1(Y1);
    p->SetY2(Y2);
    return p;
}

struct DoorComboTest : ::testing::Test
{
    // The test library builds a new fixture for each test, so registration runs again each time
    // within one process and has to tolerate being repeated.
    DoorComboTest() { RegisterDoorClasses(); }

    // Works on a new design as well as on one already filled. Each fitting made by SetSampleValues
    // gets its own number (10 and up for profiles, 20 and up for masks, then 30, 31 and 40 to 43),
    // so that two swapped slots don't look alike. The fittings are locals that end with their
    // scope, while the design is used afterwards.
    static void Fill(TDoorParamsCombo &D)
    {
        D.SetName(QStringLiteral("Рамка \"Люкс\""));
        D.FrameType = TDoorParamsCombo::ftAngle45;
        D.SeparateValueFrame = 7.5;
        for (int i = 0; i < TDoorParamsCombo::psProfileCount; ++i) {
            const auto slot = TDoorParamsCombo::TProfileSlot(i);
            TParamFurnProfileEnd p;
            SetSampleValues(&p, 10 + i);
            D.SetProfile(slot, &p);
            TParamFurnProfileMask m;
            SetSampleValues(&m, 20 + i);
            D.SetProfileMask(slot, &m);
        }
        TScrewFastener screw;
        screw.SetDefaults();
        screw.SetName(QStringLiteral("Саморез"));
        D.SetFrameFast(&screw);
        TParamFurnProfileAmortized amort;
        SetSampleValues(&amort, 30);
        D.SetAmortProfile(&amort);
        TParamFurnProfileDust dust;
        SetSampleValues(&dust, 31);
        D.SetDustProfile(&dust);
        TParamFurnProfileSeparator sep;
        SetSampleValues(&sep, 40);
        D.CuttingParams()->SetProfile_Separator(&sep);
        // The pointer to member picks the setter by index: 0 fills High with sample 41, 1 fills
        // Middle with 42 and 2 fills Low with 43.
        for (int i = 0; i < 3; ++i) {
            TParamFurnProfileEnd p;
            SetSampleValues(&p, 41 + i);
            (D.CuttingParams()->*(i == 0 ? &TAdvCuttingParams::SetProfile_High
                                  : i == 1 ? &TAdvCuttingParams::SetProfile_Middle
                                           : &TAdvCuttingParams::SetProfile_Low))(&p);
        }
        // The names hold a space, a comma and double quotes, so a stored form that joins them has
        // to keep these apart from its own separators for the list to come back equal.
        D.Parts = QStringList{QStringLiteral("Ручка скоба"), QStringLiteral("Винт, М4"), QStringLiteral("\"Заглушка\"")};
    }
};

} // namespace

TEST_F(DoorComboTest, NewDesignStoresNoFittingsAndReadsThemAsNone)
{
    TDoorParamsCombo d;
    d.SetDefaults();
    EXPECT_EQ(d.Name(), "Новая конструкция рамочных дверей");
    EXPECT_EQ(d.Name_Profile_Top, "Профиль горизонтальный");
    EXPECT_EQ(d.CuttingParams()->Name_Panel_Insert, "Вставка");
    EXPECT_EQ(d.SeparateValueFrame, 6);
    TXBSDoc doc;
    d.SaveTo(&doc);
    // Empty fittings and an empty parts list write no key at all, so the last key is Type.
    EXPECT_EQ(KeysFrom(&doc, "CuttingParams"), "CuttingParams Name PictureFile IsConstruction UID Type");
    EXPECT_EQ(doc.FindNode("CuttingParams")->Count(), 10);
    EXPECT_EQ(doc.ReadString("FrameType"), "ftFullVert");

    TDoorParamsCombo back;
    // The target is filled before loading. On a new object the null checks below would pass even
    // if LoadFrom skipped absent keys instead of clearing what was held.
    Fill(back);
    back.LoadFrom(&doc);
    for (int i = 0; i < TDoorParamsCombo::psProfileCount; ++i) {
        EXPECT_EQ(back.Profile(TDoorParamsCombo::TProfileSlot(i)), nullptr);
        EXPECT_EQ(back.ProfileMask(TDoorParamsCombo::TProfileSlot(i)), nullptr);
    }
    EXPECT_EQ(back.FrameFast(), nullptr);
    EXPECT_EQ(back.AmortProfile(), nullptr);
    EXPECT_EQ(back.CuttingParams()->Profile_Separator(), nullptr);
    EXPECT_TRUE(back.Parts.isEmpty());
    EXPECT_TRUE(TDrParamsCustom::DoorsEqual(&back, &d));
}

TEST_F(DoorComboTest, StoredFormWithFifteenFittingsIsByteExact)
{
    TDoorParamsCombo d;
    d.SetDefaults();
    Fill(d);
    TXBSDoc doc("Node");
    d.SaveTo(&doc);
    // The order is the writer's, not the order of the set calls: Fill sets the cushioning profile
    // before the dust one, yet DustProfile is stored first.
    EXPECT_EQ(KeysFrom(&doc, "Type"),
              "Type Profile_High_Vert Profile_High_Top Profile_High_Bottom Profile_Low_Vert Profile_Low_Top "
              "Profile_Low_Bottom Profile_Mask_High_Vert Profile_Mask_High_Top Profile_Mask_High_Bottom "
              "Profile_Mask_Low_Vert Profile_Mask_Low_Top Profile_Mask_Low_Bottom FrameFast DustProfile AmortProfile "
              "Parts");
    EXPECT_EQ(KeysFrom(doc.FindNode("CuttingParams"), "Profile_Separator"),
              "Profile_Separator Profile_High Profile_Middle Profile_Low");
    const QByteArray bytes = DocBytes(doc);
    ExpectGoldenBytes(bytes, "doorcombo.xbs");

    auto back = TDrParamsCustom::CreateDoorFromNode(&doc);
    auto *combo = qobject_cast<TDoorParamsCombo *>(back.get());
    ASSERT_NE(combo, nullptr);
    // The separator slot accepts fittings of different kinds, so its kind has to survive in the
    // stored form; a non-null pointer alone would not prove that.
    ASSERT_NE(qobject_cast<TParamFurnProfileSeparator *>(combo->CuttingParams()->Profile_Separator()), nullptr);
    ASSERT_NE(qobject_cast<TScrewFastener *>(combo->FrameFast()), nullptr);
    EXPECT_TRUE(TParamFurnCustom::FurnEqual(combo->Profile_Mask_Low_Bottom(), d.Profile_Mask_Low_Bottom()));
    EXPECT_EQ(combo->Parts, d.Parts);
    // The same root name as the first document, so that only the design's contents could make the
    // bytes differ.
    TXBSDoc again("Node");
    combo->SaveTo(&again);
    EXPECT_EQ(DocBytes(again), bytes);
}

TEST_F(DoorComboTest, FittingOfAnotherKindIsAnInvalidCastAndLeavesNone)
{
    TDoorParamsCombo d;
    d.SetDefaults();
    // The slots must be occupied here, otherwise the null checks would not show that a rejected
    // fitting also removes the one held before.
    Fill(d);
    TParamFurnProfileMask mask;
    EXPECT_THROW(d.SetProfile(TDoorParamsCombo::psLowTop, &mask), EInvalidCast);
    EXPECT_EQ(d.Profile_Low_Top(), nullptr);
    EXPECT_THROW(d.SetDustProfile(&mask), EInvalidCast);
    EXPECT_EQ(d.DustProfile(), nullptr);
    // The separator takes any kind.
    d.CuttingParams()->SetProfile_Separator(&mask);
    EXPECT_NE(qobject_cast<TParamFurnProfileMask *>(d.CuttingParams()->Profile_Separator()), nullptr);

    for (const char *key : {"Profile_High_Top", "AmortProfile"}) {
        SCOPED_TRACE(key);
        // Filled anew for each key, because the failed load of the previous pass leaves the design
        // changed.
        Fill(d);
        TXBSDoc doc;
        d.SaveTo(&doc);
        doc.DeleteNode(key);
        mask.SaveTo(doc.NodeNew(key));
        EXPECT_THROW(d.LoadFrom(&doc), EInvalidCast);
        // A failed load is not rolled back as a whole. With the wrong kind under Profile_High_Top
        // that slot ends up empty; with it under AmortProfile the top profile is still there.
        EXPECT_EQ(d.Profile_High_Top() == nullptr, std::string(key) == "Profile_High_Top");
    }
}

TEST_F(DoorComboTest, ProfileSetFrameOffsetAndPreviewDepth)
{
    TDoorParamsCombo d;
    d.SetDefaults();
    // Which set: from the threshold less the tolerance, any with equal sets.
    EXPECT_FALSE(d.UseHighProfiles(5.99));
    // The default threshold is 6. A thickness of 5.9995 already counts as reaching it and 5.99
    // does not, so the tolerance lies between 0.0005 and 0.01.
    EXPECT_TRUE(d.UseHighProfiles(5.9995));
    EXPECT_TRUE(d.UseHighProfiles(6));
    d.SetupEqualsProfiles = true;
    EXPECT_TRUE(d.UseHighProfiles(0));
    d.SetupEqualsProfiles = false;
    EXPECT_EQ(d.GetFrameOffset(16), 0);   // no profiles
    EXPECT_EQ(d.GetPreviewDepth(), 0);

    // Y1 feeds the preview depth and Y2 the frame and roller offsets. The low set gets only a
    // vertical profile, so its missing top and bottom are tested too.
    d.SetProfile(TDoorParamsCombo::psHighVert, Profile(25, 4).get());
    d.SetProfile(TDoorParamsCombo::psHighTop, Profile(30, 7).get());
    d.SetProfile(TDoorParamsCombo::psHighBottom, Profile(20, 2).get());
    d.SetProfile(TDoorParamsCombo::psLowVert, Profile(12, 9).get());
    EXPECT_EQ(d.GetVerticalProfile(4), d.Profile_Low_Vert());
    EXPECT_EQ(d.GetVerticalProfile(16), d.Profile_High_Vert());
    // The largest Y1 among 25, 30, 20 and 12.
    EXPECT_EQ(d.GetPreviewDepth(), 30);
    struct Case
    {
        TDoorParamsCombo::TDoorParamsComboFrameType Type;
        double Thickness, Offset, RollerTop, RollerBottom;
    };
    // The frame offset is the largest Y2 of the profiles that count, and a roller offset is that
    // less the Y2 on its own side. For the high set: max(4, 7, 2) = 7, top 7 - 7 = 0, bottom 7 - 2
    // = 5. A side without a profile subtracts nothing, so the low set gives 9 for all three.
    const Case cases[] = {
        {TDoorParamsCombo::ftFullVert, 16, 7, 0, 5},
        {TDoorParamsCombo::ftAngle45, 16, 7, 0, 5},
        {TDoorParamsCombo::ftOnlyHoriz, 16, 7, 0, 5},
        {TDoorParamsCombo::ftOnlyVert, 16, 4, 4, 4},   // top and bottom ignored
        {TDoorParamsCombo::ftFullVert, 4, 9, 9, 9},    // the low set has a vertical only
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(int(c.Type));
        d.FrameType = c.Type;
        EXPECT_EQ(d.GetFrameOffset(c.Thickness), c.Offset);
        EXPECT_EQ(d.GetRollerSetupOffset(true, c.Thickness), c.RollerTop);
        EXPECT_EQ(d.GetRollerSetupOffset(false, c.Thickness), c.RollerBottom);
    }
}

TEST_F(DoorComboTest, CushioningAndSealingProfiles)
{
    TDoorParamsCombo d;
    d.SetDefaults();
    TGabaritsDoors doors;
    // Three doors in a row: outside, inside, outside.
    for (bool outside : {true, false, true})
        doors.AddNew(TRange3d{}, outside, latNone);
    auto need = [&](int I) {
        bool l = false, r = false;
        d.GetAmortProfileNeeded(doors, I, l, r);
        return std::string(l ? "L" : "-") + (r ? "R" : "-");
    };
    d.AmortProfileSetup = d.AmortProfileSetupSide = true;
    EXPECT_EQ(need(0), "--");   // no profile held
    TParamFurnProfileAmortized amort;
    d.SetAmortProfile(&amort);
    // Read two characters per door: the first door gets the left side, the middle one both and the
    // last one the right.
    EXPECT_EQ(need(0) + need(1) + need(2), "L-LR-R");
    d.AmortProfileSetupSide = false;
    d.AmortProfileSetupDoors = true;
    // With the setting for doors alone, only the first door gets a profile, on its right side.
    EXPECT_EQ(need(0) + need(1) + need(2), "-R----");
    d.AmortProfileSetupAlways = true;
    EXPECT_EQ(need(1), "LR");
    d.AmortProfileSetup = false;
    // The main switch wins even while AmortProfileSetupAlways is still on.
    EXPECT_EQ(need(1), "--");

    TAdvCuttingParams &c = *d.CuttingParams();
    c.SetProfile_High(Profile(1, 0).get());
    c.SetProfile_Middle(Profile(2, 0).get());
    c.SetProfile_Low(Profile(3, 0).get());
    EXPECT_EQ(c.SealingProfile(4), nullptr);   // not placed
    c.Profile_High_Setup = c.Profile_Middle_Setup = c.Profile_Low_Setup = true;
    // The pointers are taken after the profiles are set and compared by identity. The middle
    // profile begins at 5, while 4.999 is still low; the high one takes over somewhere above 8.998
    // and no later than 8.9995.
    const std::pair<double, const TParamFurnProfileEnd *> rows[] = {
        {4.999, c.Profile_Low()}, {5, c.Profile_Middle()}, {8.998, c.Profile_Middle()},
        {8.9995, c.Profile_High()}, {16, c.Profile_High()}};
    for (const auto &[t, want] : rows)
        EXPECT_EQ(c.SealingProfile(t), want) << t;
}
