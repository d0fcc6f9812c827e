// Section fragments of rails and end profiles: the bytes kept in the stored
// node, picking a fragment file (closed outlines only), reading a section
// with its base point as the origin, and writing the fragment back out.
#include "doors/ParamFurnFragments.h"
#include "doors/ParamFurnProfiles.h"
#include "doors/ParamFurnRails.h"

#include "FragmentFiles.h"
#include "NullDialogs.h"

#include "core/XBSFormat.h"
#include "platform/Classes.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

namespace {

QByteArray StreamBytes(TMemoryStream &S)
{
    return S.ToByteArray();
}

// Two separate squares: a section with an inner part, both outlines closed.
struct TwoSquares : T2DElemList
{
    TwoSquares()
    {
        AddRectangle(-20, -10, 0, 0);
        AddRectangle(10, 10, 14, 14);
    }
};

struct FurnFragments : ::testing::Test
{
    QTemporaryDir Dir;
    QString File(const char *Name) const { return Dir.filePath(QString::fromLatin1(Name)); }
};

TEST_F(FurnFragments, NodeDataReplaceTheStreamOnlyWhenPresent)
{
    TParamFurnRail rail;
    TXBSDoc doc;
    rail.SaveTo(&doc);
    ASSERT_TRUE(doc.FindNode("FragmentStream"));
    EXPECT_EQ(doc.FindNode("FragmentStream")->DataSize(), 0);

    const QByteArray bytes("\x01\x00\xFF\x7F", 4);
    rail.FragmentStream().WriteBuffer(bytes.constData(), bytes.size());
    TXBSDoc full;
    rail.SaveTo(&full);
    TParamFurnRail back;
    back.LoadFrom(&full);
    EXPECT_EQ(StreamBytes(back.FragmentStream()), bytes);

    // A node without the child keeps the stream; one with empty data empties it.
    TXBSDoc without;
    without.WriteFloat("b", 3);
    back.LoadFrom(&without);
    EXPECT_EQ(StreamBytes(back.FragmentStream()), bytes);
    back.LoadFrom(&doc);
    EXPECT_EQ(back.FragmentStream().Size(), 0);
    TParamFurnFragments::LoadFragmentFromNode(back.FragmentStream(), nullptr);
    EXPECT_EQ(back.FragmentStream().Size(), 0);
}

// The user picks a file: two closed outlines are taken with their bounds; an
// open polyline, a file of another kind and a missing file are not, and the
// fitting stays as it was.
TEST_F(FurnFragments, PickingTakesOnlyClosedOutlines)
{
    const QByteArray closed = FragmentBytes(File("closed.frw"), TwoSquares());
    ASSERT_FALSE(closed.isEmpty());
    T2DElemList open;
    open.AddLine(0, 0, 10, 0);
    open.AddLine(10, 0, 10, 5);
    open.AddLine(10, 5, 0, 5);
    WriteFragmentFile(File("open.frw"), open);
    QFile other(File("other.frw"));
    ASSERT_TRUE(other.open(QIODevice::WriteOnly));
    other.write("not a drawing at all");
    other.close();

    TBoxRecorder boxes;
    TParamFurnRail rail;
    rail.Setb(7);
    rail.Seth(8);
    for (const char *name : {"open.frw", "other.frw", "missing.frw"}) {
        EXPECT_FALSE(rail.LoadFragmentFromFile(File(name))) << name;
        EXPECT_FALSE(rail.FragmentSelected()) << name;
        EXPECT_EQ(rail.FragmentStream().Size(), 0) << name;
        EXPECT_DOUBLE_EQ(rail.b(), 7) << name;
        EXPECT_DOUBLE_EQ(rail.h(), 8) << name;
    }
    // The open outline says why; unreadable files show nothing of their own.
    ASSERT_FALSE(boxes.Texts.isEmpty());
    EXPECT_EQ(boxes.Texts.first(), QStringLiteral("Контур не замкнут"));
    EXPECT_EQ(boxes.Texts.count(QStringLiteral("Контур не замкнут")), boxes.Texts.size());
    const qsizetype shown = boxes.Texts.size();

    ASSERT_TRUE(rail.LoadFragmentFromFile(File("closed.frw")));
    EXPECT_TRUE(rail.FragmentSelected());
    EXPECT_EQ(StreamBytes(rail.FragmentStream()), closed);
    EXPECT_DOUBLE_EQ(rail.b(), 34);   // x -20 to 14
    EXPECT_DOUBLE_EQ(rail.h(), 10);   // a top rail: |min y|
    EXPECT_EQ(boxes.Texts.size(), shown);

    // A picked file that fails later leaves the section taken before.
    EXPECT_FALSE(rail.LoadFragmentFromFile(File("open.frw")));
    EXPECT_EQ(StreamBytes(rail.FragmentStream()), closed);
    EXPECT_TRUE(rail.FragmentSelected());

    TParamFurnProfileEnd profile;
    ASSERT_TRUE(profile.LoadFragmentFromFile(File("closed.frw")));
    EXPECT_TRUE(profile.FragmentSelected());
    EXPECT_DOUBLE_EQ(profile.X1(), 34);
    EXPECT_DOUBLE_EQ(profile.Y1(), 24);
    EXPECT_DOUBLE_EQ(profile.X2(), 14);
    EXPECT_DOUBLE_EQ(profile.Y2(), 14);
}

TEST_F(FurnFragments, SectionIsReadRelativeToTheBasePoint)
{
    T2DElemList square;
    square.AddRectangle(100, 50, 130, 70);
    const QByteArray bytes = FragmentBytes(File("based.frw"), square, {100, 70});
    TPointerStream stream(bytes.constData(), bytes.size());
    stream.Seek(0, TSeekOrigin::soEnd);   // read from the start whatever the position
    T2DPoint mn, mx;
    int calls = 0;
    ASSERT_TRUE(TParamFurnFragments::ReadContourFromFragment(
        stream,
        [&](T2DElemList &Section) {
            ++calls;
            EXPECT_EQ(Section.Count(), 4);
            Section.Gabarits(mn, mx);
        },
        true));
    EXPECT_EQ(calls, 1);
    EXPECT_NEAR(mn.x, 0, 1e-9);
    EXPECT_NEAR(mn.y, -20, 1e-9);
    EXPECT_NEAR(mx.x, 30, 1e-9);
    EXPECT_NEAR(mx.y, 0, 1e-9);

    // Nothing to read: no call.
    TMemoryStream empty;
    const QByteArray junk("\x2A\x56\x4F\x52", 4);   // a cut-off magic
    TPointerStream damaged(junk.constData(), junk.size());
    for (TStream *s : {static_cast<TStream *>(&empty), static_cast<TStream *>(&damaged)})
        EXPECT_FALSE(TParamFurnFragments::ReadContourFromFragment(*s, [&](T2DElemList &) { ++calls; }, false));
    EXPECT_EQ(calls, 1);
}

TEST_F(FurnFragments, SavingWritesTheBytesOrKeepsTheOldFile)
{
    TParamFurnProfileEnd profile;
    const QByteArray bytes = FragmentBytes(File("source.frw"), TwoSquares());
    ASSERT_TRUE(profile.LoadFragmentFromFile(File("source.frw")));
    ASSERT_TRUE(profile.SaveFragmentToFile(File("copy.frw")));
    EXPECT_EQ(ReadFileBytes(File("copy.frw")), bytes);
    EXPECT_FALSE(profile.SaveFragmentToFile(File("no such folder/copy.frw")));
    // An empty section writes an empty file.
    TParamFurnRail rail;
    ASSERT_TRUE(rail.SaveFragmentToFile(File("copy.frw")));
    EXPECT_TRUE(ReadFileBytes(File("copy.frw")).isEmpty());
}

} // namespace
