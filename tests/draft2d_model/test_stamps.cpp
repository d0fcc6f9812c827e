/*
 * Checks title block templates and the fixed-size binary record of their cells. Cells go through
 * memory streams to compare exact bytes and round trips, and each template is painted onto a unit
 * grid to prove that it has neither gaps nor overlaps. The last test covers how a block's number,
 * name and cells change together when it is initialised, renamed or assigned from another block.
 */
#include "draft2d/model/Lstamp.h"

#include "draft2d/model/gprdat.h"

#include "core/VtReaderWriter.h"
#include "platform/Classes.h"
#include "platform/SysUtils.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

QByteArray CellBytes(const TMasStamp &Cell)
{
    TMemoryStream m;
    TVtStreamWrapper w(&m);
    Cell.SaveTo(w);
    return m.ToByteArray();
}

// Reads one cell from the start of Bytes; a stream that ends too early raises EReadError.
TMasStamp CellFrom(const QByteArray &Bytes)
{
    TStringStream in(Bytes);
    TVtStreamWrapper r(&in);
    TMasStamp c;
    c.LoadFrom(r);
    return c;
}

// The "Н.контр." cell of the first drawing sheet: 0-17 x 5-10, fixed, left,
// one line of 3.5 mm.
const char *const ControlCell =
    "0000" "0500" "1100" "0a00" "01" "00" "00" "0100"
    "0000000000000c40" "0000000000000000" "0000000000000000"
    "08cd2eeaeeedf2f02e" "000000000000000000000000"
    "00" "00000000000000000000000000000000000000000000000000000000000000000000000000000000"
    "00" "00000000000000000000000000000000000000000000000000000000000000000000000000000000"
    "00" "00000000000000000000000000000000000000000000000000000000000000000000000000000000";

TEST(StampTest, CellRecordIsByteExact)
{
    const TListStamp block(1);
    const TMasStamp &cell = block.Items(6);
    EXPECT_EQ(cell.fics_txt, QStringLiteral("Н.контр."));
    EXPECT_EQ(CellBytes(cell), QByteArray::fromHex(ControlCell));
    EXPECT_EQ(CellFrom(QByteArray::fromHex(ControlCell)), cell);

    // Labels keep 20 characters, value lines 40.
    TMasStamp free = block.Items(10);
    // This label has 21 characters in memory, one more than the record holds, so saving drops the
    // final full stop.
    ASSERT_EQ(free.fics_txt, QStringLiteral("Первая графа свободн."));
    free.s[1] = QString(45, QChar(u'ж'));
    const QByteArray bytes = CellBytes(free);
    // 13 bytes of edges, flags and line count, 24 for three doubles, 21 for the label and 3 x 41
    // for the value lines. Each string takes a length byte plus its full capacity, so the size
    // does not depend on the text.
    EXPECT_EQ(bytes.size(), 181);
    const TMasStamp back = CellFrom(bytes);
    EXPECT_EQ(back.fics_txt, QStringLiteral("Первая графа свободн"));
    EXPECT_EQ(back.s[1], QString(40, QChar(u'ж')));
    // Once the strings fit, another round trip loses nothing.
    EXPECT_EQ(CellFrom(CellBytes(back)), back);

    EXPECT_THROW(CellFrom(bytes.left(180)), EReadError);
}

// Every cell inside the block's rectangle, no two overlapping, the areas
// adding up to the whole.
void ExpectTiles(const TListStamp &Block, int Width, int Height)
{
    // One counter per unit square, stored row by row: square (x, y) is at y * Width + x.
    std::vector<int> cover(size_t(Width * Height), 0);
    for (int i = 0; i < Block.Count(); ++i) {
        const TMasStamp &c = Block.Items(i);
        SCOPED_TRACE(i);
        // These checks also protect the indexing below, since a failed ASSERT leaves the function
        // before anything is written outside cover. Right and bottom edges are exclusive, so
        // neighbours may share an edge: a cell 0-17 x 5-10 covers 17 x 5 = 85 squares.
        ASSERT_TRUE(0 <= c.GLeft && c.GLeft < c.GRight && c.GRight <= Width);
        ASSERT_TRUE(0 <= c.GTop && c.GTop < c.GBottom && c.GBottom <= Height);
        for (int x = c.GLeft; x < c.GRight; ++x)
            for (int y = c.GTop; y < c.GBottom; ++y)
                ++cover[size_t(y * Width + x)];
    }
    // 0 would be a gap and 2 an overlap.
    for (int v : cover)
        ASSERT_EQ(v, 1);
}

TEST(StampTest, TemplatesTileTheirBlocks)
{
    struct Case { int N, Cells, Width, Height; } cases[] = {
        {1, 65, 185, 55}, {2, 18, 185, 15}, {3, 43, 185, 40}, {4, 18, 185, 15},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.N);
        const TListStamp block(c.N);
        EXPECT_EQ(block.NomerStamp, c.N);
        EXPECT_EQ(block.ims, TListStamp::TemplateName(c.N));
        EXPECT_EQ(block.Count(), c.Cells);
        ExpectTiles(block, c.Width, c.Height);
    }

    // A sample of cells, fields as the forms give them.
    const TListStamp a(1);
    const TMasStamp &material = a.Items(4);
    EXPECT_EQ(material.fics_txt, QStringLiteral("Материал"));
    EXPECT_TRUE(material.lin);
    EXPECT_FALSE(material.fics);
    EXPECT_EQ(material.kol_str, 3);
    // The trailing space belongs to the label.
    EXPECT_EQ(a.Items(13).fics_txt, QStringLiteral("Дата "));
    EXPECT_EQ(a.Items(54).h1, 10);
    EXPECT_EQ(a.Items(54).h2, 5);
    const TListStamp b(3);
    EXPECT_EQ(b.Items(5).h3, 3.5);
    EXPECT_EQ(b.Items(2).h1, 3.5);
    EXPECT_EQ(b.Items(36).fics, true);

    // Later sheets of both kinds share their cells.
    const TListStamp c2(2), c4(4);
    // Both counts were checked as 18 above, so the index is valid in either block.
    for (int i = 0; i < c2.Count(); ++i)
        EXPECT_EQ(c2.Items(i), c4.Items(i));
    // The names must differ because SetNom finds the template number from the name.
    EXPECT_NE(c2.ims, c4.ims);
}

TEST(StampTest, NamesAndCopies)
{
    TListStamp block(1);
    // 5 is none of the templates tiled above: the cells go and the number is stored.
    block.InitSt(5);
    EXPECT_EQ(block.Count(), 0);
    EXPECT_EQ(block.NomerStamp, 5);
    EXPECT_EQ(block.ims, TListStamp::TemplateName(1));   // name kept

    // Matching is case-sensitive, and a name that matches no template sets the number to 0.
    block.SetNom(TListStamp::TemplateName(4).toUpper());
    EXPECT_EQ(block.NomerStamp, 0);
    block.SetNom(TListStamp::TemplateName(4));
    EXPECT_EQ(block.NomerStamp, 4);

    TListStamp source(3);
    source.SetNom(QStringLiteral("Свой штамп"));
    // Set after SetNom, which would otherwise overwrite it with 0 for this custom name.
    source.NomerStamp = 3;
    source.Nomf = 3;
    source.Kratf = 2;
    source.Orienf = 1;
    source.es_zona = true;
    source.TopStamp = 12;
    source.Items(1).s[0] = QStringLiteral("Иванов");
    // Starts with 18 cells of another template, so the assignment has to replace the cells as well
    // as the fields.
    TListStamp copy(2);
    copy.AssignFrom(source);
    EXPECT_EQ(copy.NomerStamp, 3);
    EXPECT_EQ(copy.ims, QStringLiteral("Свой штамп"));
    EXPECT_EQ(copy.Nomf, 3);
    EXPECT_EQ(copy.Kratf, 2);
    EXPECT_EQ(copy.Orienf, 1);
    EXPECT_TRUE(copy.es_zona);
    // TopStamp is not carried over, although the source has 12.
    EXPECT_EQ(copy.TopStamp, 0);
    ASSERT_EQ(copy.Count(), source.Count());
    EXPECT_EQ(copy.Items(1).s[0], QStringLiteral("Иванов"));
    EXPECT_THROW(copy.Items(copy.Count()), EListError);

    // The orientation of a new block is the drafting state's.
    DraftState().StampOrientation = 1;
    EXPECT_EQ(TListStamp(0).Orienf, 1);
    // The state is shared by all tests, so the default orientation is restored.
    DraftState().StampOrientation = 0;
}

} // namespace
