/*
 * Exercises the path of cut and edging parameters through a TCutEdgeDocument: from memory to an
 * XML file and back, or straight from a parsed XML node. The two helpers in the unnamed namespace
 * fill a cut with telling values and compare two cuts, so the round trip can be judged field by
 * field. The remaining tests feed hand-written XML to the loader to pin down lookup, defaults and
 * the failure on a bad number.
 */
#include "core/CutParameters.h"

#include "platform/NativeXml.h"
#include "platform/SysUtils.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

namespace {

// Base 1 gives depth 1, width 2 and offsets 3 and 4, so two fields swapped on the way would show.
// The fractions 45.5 and 0.125 are exact in binary.
void FillCut(TCutParams &c, const QString &Name, double Base)
{
    c.FCutType = ctFlatFaceLA;
    c.FName = Name;
    c.FSign = QStringLiteral("П");
    c.FDepth = Base;
    c.FWidth = Base + 1;
    c.FOffset = Base + 2;
    c.FOffset2 = Base + 3;
    c.FAngle = 45.5;
    c.FRadius = 0.125;
    c.FFragment = QStringLiteral("Pазы/паз.frw");
}

// Doubles are compared exactly, with no tolerance, so saving must not lose digits.
void ExpectSameCut(const TCutParams &a, const TCutParams &b)
{
    EXPECT_EQ(a.FCutType, b.FCutType);
    EXPECT_EQ(a.FName, b.FName);
    EXPECT_EQ(a.FSign, b.FSign);
    EXPECT_EQ(a.FDepth, b.FDepth);
    EXPECT_EQ(a.FWidth, b.FWidth);
    EXPECT_EQ(a.FOffset, b.FOffset);
    EXPECT_EQ(a.FOffset2, b.FOffset2);
    EXPECT_EQ(a.FAngle, b.FAngle);
    EXPECT_EQ(a.FRadius, b.FRadius);
    EXPECT_EQ(a.FFragment, b.FFragment);
}

} // namespace

TEST(CutEdgeDocument, MissingFileIsCreatedEmpty)
{
    QTemporaryDir dir;
    const QString name = dir.filePath("CutEdge.xml");
    TCutEdgeDocument doc;
    doc.LoadFromFile(name);
    EXPECT_TRUE(QFile::exists(name));
    EXPECT_EQ(doc.Cuts()->Count(), 0);
    EXPECT_EQ(doc.Edges()->Count(), 0);
    EXPECT_EQ(doc.FileName(), name);
    TNativeXml xml;
    xml.LoadFromFile(name);
    EXPECT_EQ(xml.Root().Name(), QByteArray("CutEdge"));
    EXPECT_EQ(xml.Root().NodeCount(), 0);
}

TEST(CutEdgeDocument, SaveAndReloadKeepsEveryValueInFileOrder)
{
    QTemporaryDir dir;
    const QString name = dir.filePath("CutEdge.xml");
    TCutEdgeDocument doc;
    FillCut(*static_cast<TCutParams *>(doc.Cuts()->AddNew()), QStringLiteral("Паз"), 1);
    auto *edge = static_cast<TEdgingParams *>(doc.Edges()->AddNew());
    edge->FName = QStringLiteral("Кромка");
    edge->FFragment = QStringLiteral("e.frw");
    // An edging carries a cut of its own. Base 2 keeps it distinct from the listed cut, so mixing
    // up the two would fail below.
    FillCut(*edge->Cut(), QStringLiteral("Четверть"), 2);
    doc.SaveToFile(name);

    TNativeXml xml;
    xml.LoadFromFile(name);
    const TXmlNode cut = xml.Root().FindNode("Cuts").FindNode("Cut");
    QStringList order;
    for (TXmlNode n : cut)
        order << QString::fromUtf8(n.Name());
    EXPECT_EQ(order, (QStringList{"CutType", "Name", "Sign", "Depth", "Width", "Offset", "Offset2", "Angle",
                                  "Radius", "Fragment"}));
    EXPECT_EQ(cut.ReadString("CutType"), QStringLiteral("ctFlatFaceLA"));
    // The nested cut has the same ten elements as a listed one.
    EXPECT_EQ(xml.Root().FindNode("Edges").FindNode("Edge").FindNode("Cut").NodeCount(), 10);

    TCutEdgeDocument back;
    back.LoadFromFile(name);
    // Both counts are asserted, because Items(0) needs an entry to exist.
    ASSERT_EQ(back.Cuts()->Count(), 1);
    ASSERT_EQ(back.Edges()->Count(), 1);
    ExpectSameCut(*doc.Cuts()->Items(0), *back.Cuts()->Items(0));
    EXPECT_EQ(back.Edges()->Items(0)->FName, QStringLiteral("Кромка"));
    EXPECT_EQ(back.Edges()->Items(0)->FFragment, QStringLiteral("e.frw"));
    ExpectSameCut(*edge->Cut(), *back.Edges()->Items(0)->Cut());

    // Reopening reads the file again over what is in memory.
    back.Cuts()->Clear();
    // ReOpen takes no name and relies on the one kept by LoadFromFile.
    back.ReOpen();
    EXPECT_EQ(back.Cuts()->Count(), 1);
}

TEST(CutEdgeDocument, FindTakesTheFirstExactMatch)
{
    TNativeXml xml("CutEdge");
    xml.LoadFromBytes("<CutEdge><Cuts><Cut><Name>A</Name><Sign>s1</Sign><Depth>1,5</Depth></Cut>"
                      "<Anything><Name>A</Name><Sign>s2</Sign><CutType>ctUnknown</CutType></Anything>"
                      "</Cuts></CutEdge>");
    TCutEdgeDocument doc;
    doc.LoadFrom(xml.Root());
    ASSERT_EQ(doc.Cuts()->Count(), 2);   // every child, whatever its name
    EXPECT_EQ(doc.Edges()->Count(), 0);   // no "Edges"
    // Both entries are named A, so the earlier one must win.
    EXPECT_EQ(doc.Cuts()->Find(QStringLiteral("A")), doc.Cuts()->Items(0));
    EXPECT_EQ(doc.Cuts()->Find(QStringLiteral("a")), nullptr);
    EXPECT_EQ(doc.Cuts()->FindBySign(QStringLiteral("s2")), doc.Cuts()->Items(1));
    // The file's decimal comma, 1,5, is read as 1.5.
    EXPECT_EQ(doc.Cuts()->Items(0)->FDepth, 1.5);
    EXPECT_EQ(doc.Cuts()->Items(1)->FCutType, ctNone);   // an unknown name leaves ctNone
}

TEST(CutEdgeDocument, ValueThatIsNoNumberRaises)
{
    TNativeXml xml("CutEdge");
    xml.LoadFromBytes("<CutEdge><Cuts><Cut><Depth>deep</Depth></Cut></Cuts></CutEdge>");
    TCutEdgeDocument doc;
    // The bad text must surface as an exception and not turn into a depth of 0.
    EXPECT_THROW(doc.LoadFrom(xml.Root()), EConvertError);
}
