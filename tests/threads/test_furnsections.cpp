// Two build threads read rail and profile sections from their fragments while
// the main thread picks a fragment file: each reads in its own drafting state,
// so every section equals the one a read made alone gives.
#include "app/FurnSectionPreview.h"
#include "core/ui/PaintBoxWMF.h"
#include "doors/ParamFurnProfiles.h"
#include "doors/ParamFurnRails.h"

#include "kernel3d/Designer3D.h"

#include "../doors/FragmentFiles.h"
#include "RunTogether.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <thread>
#include <vector>

namespace {

// The section's elements by their boxes, and the dimensions the build wrote.
std::vector<double> Section(const TExtrusionBody &Body, std::initializer_list<double> Written)
{
    // The written dimensions lead the vector and the element boxes follow, so two results match
    // only when both the dimensions and the contour agree.
    std::vector<double> r(Written);
    for (const T2DElement *e : Body.Contour()) {
        T2DPoint mn, mx;
        e->Gabarits(mn, mx);
        // Four numbers per element, in contour order, so a missing, extra or reordered element
        // changes the result as well as a moved one.
        r.insert(r.end(), {mn.x, mn.y, mx.x, mx.y});
    }
    return r;
}

// Both workers may pass the same Shared object. It stays const: Prepare and MakeExtrusion run on a
// copy made here, in a designer local to the call.
std::vector<double> BuildRail(const TParamFurnRail &Shared)
{
    // Declared first so that it is destroyed last, after the body made with it.
    TDesigner3D ds;
    auto rail = TParamFurnCustom::MakeCopy(&Shared);
    auto *r = static_cast<TParamFurnRail *>(rail.get());
    r->Prepare(static_cast<TObject3D *>(nullptr), {0, 0, 0}, {100, 0, 50}, false);
    auto body = r->MakeExtrusion(&ds);
    return Section(*body, {r->b(), r->h()});
}

// Works as BuildRail does, but five dimensions lead the result instead of two.
std::vector<double> BuildProfile(const TParamFurnProfileEnd &Shared)
{
    TDesigner3D ds;
    auto copy = TParamFurnCustom::MakeCopy(&Shared);
    auto *p = static_cast<TParamFurnProfileEnd *>(copy.get());
    p->Prepare(300);
    auto body = p->MakeExtrusion(&ds);
    return Section(*body, {p->X1(), p->Y1(), p->X2(), p->Y2(), p->T()});
}

TEST(FurnSectionThreads, SectionsReadOnBuildThreadsWhileAFileIsPicked)
{
    QTemporaryDir dir;
    T2DElemList rail;
    rail.AddRectangle(-30, 0, 0, 12);
    rail.AddRectangle(-25, 2, -5, 4);
    T2DElemList profile;
    profile.AddRectangle(10, 5, 40, 25);
    profile.AddCircle(20, 15, 3);
    const QString railFile = dir.filePath("rail.frw");
    const QString profileFile = dir.filePath("profile.frw");
    WriteFragmentFile(railFile, rail, {5, 5});
    WriteFragmentFile(profileFile, profile);

    TParamFurnRailBottom sharedRail;
    ASSERT_TRUE(sharedRail.LoadFragmentFromFile(railFile));
    TParamFurnProfileEnd sharedProfile;
    ASSERT_TRUE(sharedProfile.LoadFragmentFromFile(profileFile));
    // The reference results are taken before any thread starts, from the same shared objects the
    // workers later copy.
    const std::vector<double> railAlone = BuildRail(sharedRail);
    const std::vector<double> profileAlone = BuildProfile(sharedProfile);
    // BuildRail writes two dimensions first, so a longer result proves that contour elements were
    // read. Otherwise two empty sections would pass as equal.
    ASSERT_GT(railAlone.size(), 2u);

    constexpr int Rounds = 6;
    std::vector<double> results[2][Rounds];
    // RunTogether is called from an extra thread so that the main thread is free to load files in
    // the loop below meanwhile. Each index writes only its own row of results, which therefore
    // needs no lock.
    std::thread builds([&] {
        RunTogether([&](int Index) {
            for (int i = 0; i < Rounds; ++i)
                results[Index][i] = Index == 0 ? BuildRail(sharedRail) : BuildProfile(sharedProfile);
        });
    });
    int picked = 0;
    for (int i = 0; i < Rounds; ++i) {
        TParamFurnRail main;
        // Even rounds load the profile file and odd rounds the rail file, three of each, into a
        // fresh object every time.
        picked += main.LoadFragmentFromFile(i % 2 ? railFile : profileFile) ? 1 : 0;
    }
    // The results may be read only after this join, which also ends the use of the locals captured
    // by reference.
    builds.join();
    EXPECT_EQ(picked, Rounds);
    for (int i = 0; i < Rounds; ++i) {
        EXPECT_EQ(results[0][i], railAlone) << i;
        EXPECT_EQ(results[1][i], profileAlone) << i;
    }
}

// The database window's section drawing on the main thread while builds
// read the same kind of sections on workers: the drawing's document and
// layer are the main thread's own.
TEST(FurnSectionThreads, TheSectionDrawingRedrawsWhileBuildsReadSections)
{
    QTemporaryDir dir;
    T2DElemList rail;
    rail.AddRectangle(-30, 0, 0, 12);
    const QString railFile = dir.filePath("rail.frw");
    WriteFragmentFile(railFile, rail, {5, 5});
    TParamFurnRailTop sharedRail;
    ASSERT_TRUE(sharedRail.LoadFragmentFromFile(railFile));
    // One reference serves both rows, since both workers build the same rail.
    const std::vector<double> alone = BuildRail(sharedRail);

    constexpr int Rounds = 6;
    std::vector<double> results[2][Rounds];
    std::thread builds([&] {
        RunTogether([&](int Index) {
            for (int i = 0; i < Rounds; ++i)
                results[Index][i] = BuildRail(sharedRail);
        });
    });
    // The drawing has an object of its own, loaded from the same file, and leaves sharedRail to
    // the workers.
    TParamFurnRailTop shown;
    ASSERT_TRUE(shown.LoadFragmentFromFile(railFile));
    TPaintBoxWMF box;
    box.resize(200, 150);
    int drawn = 0;
    for (int i = 0; i < Rounds; ++i) {
        DrawSectionPreview(shown.FragmentStream(), box);
        // Counts the rounds after which the box holds a picture with a non-empty size; what the
        // picture shows is not compared.
        drawn += box.PictureSize().isEmpty() ? 0 : 1;
    }
    builds.join();
    EXPECT_EQ(drawn, Rounds);
    for (int i = 0; i < Rounds; ++i) {
        EXPECT_EQ(results[0][i], alone) << i;
        EXPECT_EQ(results[1][i], alone) << i;
    }
}

} // namespace
