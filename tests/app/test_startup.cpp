// The companion libraries around the program's run: a library that fails to
// start is reported by name, in order, and start-up goes on; stopping never
// fails.
#include "AppTestSupport.h"

#include "app/InitDX.h"
#include "core/MaterialDB.h"
#include "core/VorParamsLibs.h"
#include "editing/DoorFrameServices.h"
#include "furniture/FurnParts.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

class TFakeLibraries : public ITessickLibrary, public IOrlaneLibrary
{
public:
    std::shared_ptr<ITessickDll> InitTessickDll(const QString &, const QString &, const QString &, uintptr_t) override
    {
        return nullptr;
    }
    bool ShowFormOpenBase(const QString &, const QString &, uintptr_t, QString &) override { return false; }
    QString GetCutName(const QString &, const QString &, uintptr_t) override { return {}; }
    QString GetPocketName(const QString &, const QString &, uintptr_t) override { return {}; }

    void dxInitializeFurn() override { Call("init furn", FailFurn); }
    void dxFinalizeFurn() override { Call("done furn", FailFurn); }
    void dxInitializeBase() override { Call("init base", FailBase); }
    void dxFinalizeBase() override { Call("done base", FailBase); }

    QStringList Calls;
    bool FailFurn = false;
    bool FailBase = false;

private:
    void Call(const char *What, bool Fail)
    {
        Calls << What;
        if (Fail)
            throw std::runtime_error("failed");   // not even one of the program's errors
    }
};

class StartupTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        TCompanionLibraries::SetTessick(&Libs);
        TCompanionLibraries::SetOrlane(&Libs);
    }
    void TearDown() override
    {
        TCompanionLibraries::SetTessick(nullptr);
        TCompanionLibraries::SetOrlane(nullptr);
    }
    TFakeLibraries Libs;
    TScriptedDialogs Boxes;
};

TEST_F(StartupTest, EachLibraryThatFailsToStartIsNamedInItsOwnBox)
{
    const struct
    {
        bool FailFurn, FailBase;
        QStringList Boxes;
    } cases[] = {
        {false, false, {}},
        {true, false, {"Ошибка подключения библиотеки Tessick.dll"}},
        {false, true, {"Ошибка подключения библиотеки Orlane.dll"}},
        {true, true, {"Ошибка подключения библиотеки Tessick.dll", "Ошибка подключения библиотеки Orlane.dll"}},
    };
    for (const auto &c : cases) {
        Libs.FailFurn = c.FailFurn;
        Libs.FailBase = c.FailBase;
        Libs.Calls.clear();
        Boxes.Clear();
        InitDX();
        EXPECT_EQ(Boxes.Texts(mtInformation), c.Boxes);
        EXPECT_EQ(Libs.Calls, (QStringList{"init furn", "init base"}));
        // Stopping reports nothing and stops both, failing or not.
        DoneDX();
        EXPECT_EQ(Libs.Calls, (QStringList{"init furn", "init base", "done furn", "done base"}));
        EXPECT_EQ(Boxes.Boxes.size(), size_t(c.Boxes.size()));
    }
}

// The door pages convert a chosen band as the panel editor does: a fresh
// order number, and cut back into the panel unless marked not to be.
TEST_F(StartupTest, DoorPagesConvertBandsAsThePanelEditor)
{
    InitDX();
    TTempButtMaterial src(QStringLiteral("Кромка"));
    src.SetThickness(2);
    src.SetIsTape(false);
    src.SetClipPanel(bcmNotClip);
    TFurnButt butt;
    butt.SetTag(4);
    butt.SetClipPanel(true);
    TDoorFrameServices::Butts().ConvertButt(butt, src, nullptr);
    EXPECT_EQ(butt.Material(), QStringLiteral("Кромка"));
    EXPECT_EQ(butt.Thickness(), 2);
    EXPECT_EQ(butt.Tag(), 999999);
    EXPECT_EQ(butt.ButtType(), fbtSheet);
    EXPECT_FALSE(butt.ClipPanel());
    EXPECT_TRUE(Boxes.Boxes.empty());
    DoneDX();
}

} // namespace
