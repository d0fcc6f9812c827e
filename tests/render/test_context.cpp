// The choice of pixel formats on synthetic lists, and the life of view
// contexts over a context system that only records.
#include "render/GLApi.h"
#include "render/GLContext.h"
#include "FakeGLContextSystem.h"
#include "NullDialogs.h"
#include "platform/SysUtils.h"

#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QSurfaceFormat>

#include <gtest/gtest.h>

#include <functional>

namespace {
// The defaults stand for an ordinary window format: no stencil, 24 colour bits, double buffered
// and able to draw to a window. A row in a test therefore names only what sets it apart. Number
// does not affect drawing; it is the label by which the tests recognise a format afterwards.
TPixelFormat PF(int Number, int Acc, int Samples, int Depth, int Stencil = 0, int Colors = 24, bool Double = true,
                bool Window = true)
{
    TPixelFormat f;
    f.Number = Number;
    f.Acceleration = Acc;
    f.Samples = Samples;
    f.Depth = Depth;
    f.Stencil = Stencil;
    f.Colors = Colors;
    f.DoubleBuffered = Double;
    f.DrawToWindow = Window;
    return f;
}

// Keeps the order of the list, so comparing the result checks both which formats were kept and how
// they were ranked.
std::vector<int> Numbers(const TPixelFormatList &L)
{
    std::vector<int> r;
    for (const TPixelFormat &f : L)
        r.push_back(f.Number);
    return r;
}

constexpr int Full = PFAccelerationFull, Generic = PFAccelerationGeneric, Soft = PFAccelerationNone;
} // namespace

TEST(PixelFormat, CandidatesAreFilteredAndTriedBestFirst)
{
    const TPixelFormatList formats = {
        PF(1, Full, 0, 24),          PF(2, Full, 4, 24, 8),
        PF(3, Full, 8, 24),          // too many samples for 4x
        PF(4, Generic, 4, 32),       PF(5, Full, 4, 16, 8),
        PF(6, Full, 0, 24, 0, 32),   // other colour depth
        PF(7, Full, 0, 24, 0, 24, false), PF(8, Full, 0, 24, 0, 24, true, false),
        PF(9, Full, 0, 4),           // under 8 depth bits
        PF(10, Soft, 2, 24),         PF(11, Full, 4, 24, 0),
    };
    // The order shows how the criteria rank. Acceleration comes first: 1, without samples, still
    // beats 4 with its 4 samples and 32 depth bits. Samples come next, as 5 beats 1 despite its
    // shallower depth. Then depth, as 11 beats 5 although only 5 has a stencil, and last the
    // stencil, which puts 2 before 11.
    EXPECT_EQ(Numbers(PixelFormatCandidates(formats, fsaa4x, false, 24)), (std::vector<int>{2, 11, 5, 1, 4, 10}));
    // Software rendering drops the fully accelerated ones; no antialiasing
    // keeps only formats without samples.
    EXPECT_EQ(Numbers(PixelFormatCandidates(formats, fsaa4x, true, 24)), (std::vector<int>{4, 10}));
    EXPECT_EQ(Numbers(PixelFormatCandidates(formats, fsaaNone, false, 24)), (std::vector<int>{1}));
    // A colour depth of 0 matches none of these formats, so the list is empty even at the highest
    // level. Callers must be ready for no candidates.
    EXPECT_TRUE(PixelFormatCandidates(formats, fsaa16x, false, 0).empty());
}

TEST(PixelFormat, SampleCountsAndLevels)
{
    // Counts between two levels round up: 3 gives 4x and 9 gives 16x. Anything from 9 to 64 ends
    // at 16x, while 65 is out of range and falls back to none rather than to the top level.
    const std::pair<int, TFSAALevel> chosen[] = {{0, fsaaNone}, {1, fsaaNone}, {2, fsaa2x}, {3, fsaa4x},
                                                 {4, fsaa4x},   {8, fsaa8x},   {9, fsaa16x}, {64, fsaa16x},
                                                 {65, fsaaNone}};
    for (const auto &[samples, level] : chosen)
        EXPECT_EQ(FSAALevelOfSamples(samples), level) << samples;
    // The highest level offered counts one sample as 2x.
    EXPECT_EQ(MaxFSAALevel({PF(1, Full, 1, 24)}), fsaa2x);
    // The largest count decides, wherever it stands in the list: 6 samples round up to 8x, and the
    // 3 that follow do not lower it.
    EXPECT_EQ(MaxFSAALevel({PF(1, Full, 0, 24), PF(2, Full, 6, 24), PF(3, Full, 3, 24)}), fsaa8x);
    EXPECT_EQ(MaxFSAALevel({}), fsaaNone);
    EXPECT_EQ(MaxSamplesOf(fsaa16x), 16);
}

TEST(PixelFormat, SurfaceFormatsUseTheCompatibilityProfile)
{
    const QSurfaceFormat f = SurfaceFormatOf(PF(1, Full, 4, 24, 8));
    EXPECT_EQ(f.profile(), QSurfaceFormat::CompatibilityProfile);
    EXPECT_EQ(f.samples(), 4);
    EXPECT_EQ(f.depthBufferSize(), 24);
    EXPECT_EQ(f.stencilBufferSize(), 8);
    EXPECT_EQ(DefaultSurfaceFormat(16).depthBufferSize(), 16);
    EXPECT_EQ(DefaultSurfaceFormat(16).swapBehavior(), QSurfaceFormat::DoubleBuffer);
}

namespace {
// A view whose window takes the formats its test allows.
class TTestView : public TGLViewContext
{
public:
    using TGLViewContext::TGLViewContext;
    // The release has to happen here and not in the base destructor. It calls Surface,
    // ContextDeleting and WriteLog, and once this destructor has finished, virtual calls no longer
    // reach these overrides and the members they use are gone.
    ~TTestView() override { DeleteRC(); }
    QOffscreenSurface Window;
    std::function<bool(const QSurfaceFormat &)> Accepts = [](const QSurfaceFormat &) { return true; };
    QStringList Log, Events;
    int Recreated = 0;
    bool WindowGone = false;
    // The format accepted last. A refused one leaves it untouched, so a test can read from it what
    // the window finally got.
    QSurfaceFormat Format;

protected:
    QSurface *Surface() override { return WindowGone ? nullptr : &Window; }
    bool SetSurfaceFormat(const QSurfaceFormat &F) override
    {
        if (!Accepts(F))
            return false;
        Format = F;
        return true;
    }
    // Counts the call and passes it on, so the rebuild really takes place and its effect on the
    // context can be checked too.
    void RecreateWindow() override
    {
        ++Recreated;
        TGLViewContext::RecreateWindow();
    }
    void ContextCreated(TGLApi &) override { Events << QStringLiteral("created"); }
    void ContextDeleting() override { Events << QStringLiteral("deleting"); }
    void WriteLog(const QString &Text) override { Log << Text; }
};

struct ViewContext : ::testing::Test
{
    // Group owns the system through its unique_ptr; this plain pointer is kept to script failures
    // and read the recorded calls. It must be declared before Group, because members are
    // initialised in order of declaration and Group's initialiser reads it.
    TFakeContextSystem *Sys = new TFakeContextSystem;
    TGLContextGroup Group{std::unique_ptr<IGLContextSystem>(Sys)};
    void SetUp() override
    {
        Group.PixelFormatsOverride = TPixelFormatList{PF(1, Full, 0, 24), PF(2, Full, 4, 24), PF(3, Full, 8, 24)};
        Group.DesktopColorDepthOverride = 24;
    }
};
} // namespace

TEST_F(ViewContext, WithoutFormatsFallsBackToPlainDepths)
{
    // With no list to choose from, creation probes default formats, 24 depth bits first and then
    // 16. The 8x level asked for has no effect on this path, and the view reports none.
    Group.PixelFormatsOverride = TPixelFormatList{};
    Group.GlobalFSAALevel = fsaa8x;
    TTestView v(&Group);
    v.Accepts = [](const QSurfaceFormat &F) { return F.depthBufferSize() == 16; };
    v.CreateRC();
    EXPECT_TRUE(v.RCAvailable());
    EXPECT_EQ(v.FSAALevel(), fsaaNone);
    EXPECT_EQ(v.Log, QStringList({"Creating OpenGL context", "Probing default pixel format, depth = 24", "Failed!",
                                  "Probing default pixel format, depth = 16", "Succeed!",
                                  "OpenGL context has been created"}));
    // Nothing is current after creation; the renderer's hook ran.
    EXPECT_EQ(Sys->Current, nullptr);
    EXPECT_EQ(v.Events, QStringList({"created"}));

    // No format at all: no context, and nothing held in the group.
    TTestView none(&Group);
    none.Accepts = [](const QSurfaceFormat &) { return false; };
    none.CreateRC();
    EXPECT_FALSE(none.RCAvailable());
    EXPECT_EQ(none.Log.back(), "Failed!");
    // The one share still counted belongs to v, which is alive here; the failed view added
    // nothing.
    EXPECT_EQ(Group.SharedGLRCCount(), 1);
}

TEST_F(ViewContext, ProbesTheBestFormatTheLevelAllowsAndReportsItsLevel)
{
    Group.GlobalFSAALevel = fsaa4x;
    Sys->Extensions = {"GL_ARB_multisample"};
    TTestView v(&Group);
    // The window refuses antialiased formats: the first tried (4 samples; 8 is
    // above the level) fails and the plain one is taken.
    v.Accepts = [](const QSurfaceFormat &F) { return F.samples() <= 0; };
    v.CreateRC();
    EXPECT_EQ(v.FSAALevel(), fsaaNone);
    // Skips the opening "Creating OpenGL context" and takes the seven lines of the first probe,
    // from its heading to its result.
    EXPECT_EQ(v.Log.mid(1, 7), QStringList({"Probing pixel format:", "  Number = 2", "  Acceleration = Hardware",
                                            "  Color depth = 24 bits", "  ZDepth = 24 bits", "  Antialiasing = 4x",
                                            "Failed!"}));
    EXPECT_TRUE(v.Log.contains("  Number = 1"));
    EXPECT_FALSE(v.Log.contains("  Number = 3"));
    EXPECT_EQ(Sys->Rec.Count("Enable(GL_MULTISAMPLE)"), 0);

    // Accepted with samples: the level follows them and multisampling is on.
    TTestView aa(&Group);
    aa.SetFSAALevel(fsaa4x);
    aa.CreateRC();
    EXPECT_EQ(aa.FSAALevel(), fsaa4x);
    EXPECT_EQ(aa.Format.samples(), 4);
    // The recorder was not cleared between the two views, so this is a total. It was 0 after v,
    // hence the single call comes from aa.
    EXPECT_EQ(Sys->Rec.Count("Enable(GL_MULTISAMPLE)"), 1);
}

TEST_F(ViewContext, TheSharedContextLivesWhileAViewHoldsIt)
{
    auto a = std::make_unique<TTestView>(&Group);
    auto b = std::make_unique<TTestView>(&Group);
    a->CreateRC();
    b->CreateRC();
    EXPECT_EQ(Sys->Created, 1);
    EXPECT_EQ(a->GLRC(), b->GLRC());
    EXPECT_FALSE(a->OwnsGLRC());
    EXPECT_EQ(Group.SharedGLRCCount(), 2);
    // Destroying the view runs DeleteRC through its destructor. That gives up one of two shares,
    // so the context stays for b, and b is not told that anything is being deleted.
    a.reset();
    EXPECT_NE(Group.SharedGLRC(), nullptr);
    EXPECT_EQ(Group.SharedGLControls(), std::vector<TGLViewContext *>{b.get()});
    EXPECT_EQ(b->Events, QStringList({"created"}));
    b->DeleteRC();
    EXPECT_EQ(b->Events, QStringList({"created", "deleting"}));
    EXPECT_EQ(Group.SharedGLRC(), nullptr);
    EXPECT_EQ(Group.SharedGLRCCount(), 0);
    EXPECT_EQ(b->Log.back(), "OpenGL context has been deleted");

    // Own contexts are not counted.
    Group.UseSharedContext = false;
    // The switch is turned off before this view is made and after b has released its share, so the
    // group's count can only stay at 0 if the view's own context is left out of it.
    TTestView own(&Group);
    own.CreateRC();
    EXPECT_TRUE(own.OwnsGLRC());
    EXPECT_EQ(Group.SharedGLRCCount(), 0);
}

TEST_F(ViewContext, AFailedCreationHoldsNoShare)
{
    Sys->FailCreate = true;
    {
        // The inner block ends the view's life before the group is checked. The checks thus cover
        // both the failed creation and the DeleteRC in the destructor that follows it.
        TTestView v(&Group);
        v.CreateRC();
        EXPECT_FALSE(v.RCAvailable());
        EXPECT_EQ(v.Log.back(), "Can not create OpenGL context");
    }
    EXPECT_EQ(Group.SharedGLRCCount(), 0);
    EXPECT_TRUE(Group.SharedGLControls().empty());
}

TEST_F(ViewContext, ReleaseThatCannotActivateStillGivesUpTheShare)
{
    // The context cannot be made current, or the window is already gone.
    for (bool gone : {false, true}) {
        TTestView v(&Group);
        v.CreateRC();
        // The two passes fail in different ways: first the system refuses to make the context
        // current, then the system would agree but Surface() returns null.
        Sys->FailMakeCurrent = !gone;
        v.WindowGone = gone;
        // Activation skips a context that is already current. Clearing the current one forces a
        // real attempt, without which the failure would not show.
        Sys->DoneCurrent(nullptr);
        v.DeleteRC();
        EXPECT_FALSE(v.RCAvailable());
        EXPECT_TRUE(v.Log.contains("Error deleting OpenGL context: Can not activate OpenGL context"));
        EXPECT_TRUE(v.Events.endsWith("created")) << "nothing freed without the context current";
        EXPECT_EQ(Group.SharedGLRC(), nullptr);
        EXPECT_TRUE(Group.SharedGLControls().empty());
        Sys->FailMakeCurrent = false;
    }
}

TEST_F(ViewContext, ChangingTheLevelOfASharingViewRebuildsThemAll)
{
    TTestView a(&Group), b(&Group);
    a.CreateRC();
    b.CreateRC();
    // Both views draw with one context, so a level set through b is stored in the group, and each
    // view rebuilds its window once to get a matching format.
    b.SetFSAALevel(fsaa8x);
    EXPECT_EQ(Group.GlobalFSAALevel, fsaa8x);
    EXPECT_EQ(a.Recreated, 1);
    EXPECT_EQ(b.Recreated, 1);
    EXPECT_EQ(a.FSAALevel(), fsaa8x);
    EXPECT_EQ(b.FSAALevel(), fsaa8x);
    EXPECT_EQ(Group.SharedGLRCCount(), 2);
    EXPECT_EQ(a.Format.samples(), 8);

    b.SetSoftwareRendering(true);
    EXPECT_TRUE(a.SoftwareRendering());
    // Every format is fully accelerated: the plain one serves.
    EXPECT_EQ(a.FSAALevel(), fsaaNone);
    EXPECT_EQ(a.Format.depthBufferSize(), 24);
    // A sample count of -1 is what QSurfaceFormat holds when none was set. It shows that the
    // format came from the default probe and not from a list entry with 0 samples.
    EXPECT_EQ(a.Format.samples(), -1);
}

TEST_F(ViewContext, AViewWithoutItsWindowYetTakesNewSettingsWithoutAContext)
{
    // A view made but not shown, sharing or with a context of its own.
    for (bool shared : {true, false}) {
        Group.UseSharedContext = shared;
        TTestView v(&Group);
        v.WindowGone = true;
        // Both setters get a value that differs from the present one, so neither call can pass
        // merely because there was nothing to change.
        EXPECT_NO_THROW(v.SetSoftwareRendering(!v.SoftwareRendering()));
        EXPECT_NO_THROW(v.SetFSAALevel(v.FSAALevel() == fsaa4x ? fsaa2x : fsaa4x));
        EXPECT_FALSE(v.RCAvailable());
        // Its window comes: the context follows the settings.
        v.WindowGone = false;
        v.CreateRC();
        EXPECT_TRUE(v.RCAvailable());
    }
}

TEST_F(ViewContext, ActivationSkipsAContextAlreadyCurrent)
{
    TTestView v(&Group);
    v.CreateRC();
    // Creation makes calls of its own, so the count starts here. The first ActivateRC adds one,
    // and the second finds the context current and adds none.
    const int calls = Sys->MakeCurrentCalls;
    v.ActivateRC();
    v.ActivateRC();
    EXPECT_EQ(Sys->MakeCurrentCalls, calls + 1);
    Sys->FailMakeCurrent = true;
    Sys->DoneCurrent(nullptr);
    EXPECT_THROW(v.ActivateRC(), EOSError);
}

TEST_F(ViewContext, AContextWithoutAReadableVersionTellsTheUserAndGoesOn)
{
    // A version counts as readable when it starts with a major number of at least 1, a dot and a
    // minor number; text after that is ignored. So "2" lacks the dot, ".5" the major number, and
    // "0.9" is too low, while "2.1 Mesa 23.2.1" passes.
    const struct
    {
        QByteArray Version; // as the context reports it; null: no string at all
        bool Box;
    } cases[] = {
        {QByteArray(), true}, {"", true}, {"Mesa", true}, {".5", true}, {"2", true}, {"0.9", true},
        {"1.0", false}, {"2.1 Mesa 23.2.1", false}, {"4.6 (Compatibility Profile)", false},
    };
    for (const auto &c : cases) {
        TBoxRecorder boxes;
        Sys->Rec.Version = c.Version;
        TTestView v(&Group);
        ASSERT_NO_THROW(v.CreateRC()) << c.Version.constData();
        EXPECT_EQ(boxes.Texts, c.Box ? QStringList{"There is no OpenGL library on the computer"} : QStringList())
            << c.Version.constData();
        // The message is only a notice: whatever the version, the context exists, the creation
        // hook has run once and nothing is left current.
        EXPECT_TRUE(v.RCAvailable()) << c.Version.constData();
        EXPECT_EQ(v.Events, QStringList({"created"})) << c.Version.constData();
        EXPECT_EQ(Sys->Current, nullptr) << c.Version.constData();
    }
}
