/*
 * Checks drawing elements from construction through restyling and copying to release with their
 * layer. Ownership is followed by counting: fasteners are plain heap integers passed off as
 * TKrepeg pointers, and the hooks tally each copy and release. The hooks object is declared before
 * the scope that installs it and before the layers, so it outlives everything that still has a
 * fastener to give back. Shared pointer use counts do the same job for derived lines.
 */
#include "draft2d/model/typePrim.h"

#include <memory>

#include <gtest/gtest.h>

#include "DraftFixtures.h"

namespace {

using ElementTest = DraftModelTest;

// Fasteners are the legacy model's: the tests make them out of thin air and
// count the copies and releases asked of the hooks.
class TFastenerHooks : public IDraftHooks
{
public:
    TKrepeg *CopyKrepeg(const TKrepeg &K) override
    {
        ++Copies;
        // Adding one makes the value record its copy depth: 41 becomes 42 on the first copy and 43
        // on the second. The result must stay a heap int, because FreeKrepeg casts it back to int
        // before deleting.
        return reinterpret_cast<TKrepeg *>(new int(*reinterpret_cast<const int *>(&K) + 1));
    }
    void FreeKrepeg(TKrepeg *K) noexcept override
    {
        ++Frees;
        delete reinterpret_cast<int *>(K);
    }
    int Copies = 0;
    int Frees = 0;
};

TEST_F(ElementTest, CreateTakesTheWidthOnlyForItsOwnWidthType)
{
    // Each case passes width 0.5 and end types 3. Type 8 keeps the width but loses its ends, while
    // 1 and 10 keep the ends and store -1 as the width.
    const struct
    {
        uint16_t Type;
        double Tolst;
        uint16_t Ends;
    } cases[] = {{8, 0.5, 0}, {1, -1, 3}, {10, -1, 3}};
    for (const auto &c : cases) {
        TElement e(ekLin, {}, c.Type, 3, 3, 0.5);
        EXPECT_EQ(e.tolst, c.Tolst) << c.Type;
        EXPECT_EQ(e.tipns, c.Ends) << c.Type;
        EXPECT_EQ(e.tipks, c.Ends) << c.Type;
        EXPECT_TRUE(e.widim && e.EditEl);
        EXPECT_FALSE(e.jrk || e.Paz || e.TmpNotWidim);
        EXPECT_EQ(e.AdresObl, nullptr);
    }
}

TEST_F(ElementTest, NewLineTypeAndColour)
{
    // As a colour argument this means no change, just as 0 or -1 does for the type; the call
    // returns true only if something really changed.
    const TPColor none{0xFFFFFFFFu, false};
    const TPColor red{0x0000FF, false};
    TElement e(ekLin, red, 1, 2, 3, 0);
    EXPECT_FALSE(e.NewTL_Color(0, none));
    EXPECT_FALSE(e.NewTL_Color(1, red));
    EXPECT_EQ(e.tipl, 1);

    EXPECT_TRUE(e.NewTL_Color(8, none));
    EXPECT_EQ(e.tolst, CustomLineWidth());
    EXPECT_EQ(e.tipns, 2);   // end types stay
    EXPECT_EQ(e.ColorEl, red);

    const TPColor byLayer{0x00FF00, true};
    EXPECT_TRUE(e.NewTL_Color(-1, byLayer));
    EXPECT_EQ(e.tipl, 8);
    EXPECT_EQ(e.ColorEl, byLayer);
    EXPECT_TRUE(e.NewTL_Color(2, none));
    EXPECT_EQ(e.tolst, -1);
}

TEST_F(ElementTest, CopyKeepsTheLinkAndCopiesTheFasteners)
{
    TFastenerHooks hooks;
    TDraftHooksScope scope(&hooks);
    {
        TOblBufer layer(1);
        layer.Add(MakeLine(0, 0, 1, 1));
        layer.Add(MakeLine(0, 0, 2, 2));
        TElement &src = *layer.Items(1);
        int fastener = 41;
        // The element will release this pointer, so it gets a heap copy (42), not the address of
        // the local.
        src.MasKromka.emplace_back(hooks.CopyKrepeg(*reinterpret_cast<TKrepeg *>(&fastener)));
        src.EditEl = false;

        std::unique_ptr<TElement> none;
        // The qualified name bypasses virtual dispatch to reach the base version, which leaves the
        // result null.
        src.TElement::Copy(none);
        EXPECT_EQ(none, nullptr);

        std::unique_ptr<TElement> c;
        src.Copy(c);
        ASSERT_NE(c, nullptr);
        EXPECT_EQ(c->AdresObl, &layer);
        EXPECT_EQ(c->adresEl, 1);
        EXPECT_FALSE(c->EditEl);
        ASSERT_EQ(c->MasKromka.size(), 1u);
        EXPECT_EQ(*reinterpret_cast<int *>(c->MasKromka[0].get()), 43);
        EXPECT_EQ(c->OriginalElem(), &src);
    }
    // Compared only after the inner block, when both the layer and the copy have released their
    // fasteners.
    EXPECT_EQ(hooks.Frees, hooks.Copies);
}

// A line of a class derived from the plain one, owning more than it.
class TOwningLine : public TLin
{
public:
    explicit TOwningLine(std::shared_ptr<int> Owned)
        : TLin(TPColor{}, 1, 0, 0, -1, LIN{{0, 0}, {1, 1}}), Owned(std::move(Owned))
    {
    }
    std::shared_ptr<int> Owned;
};

// A layer gives the memory of its plain lines, circles and arcs straight
// back, but still ends those that own something: a plain line with a
// fastener, a derived line, a composite.
TEST_F(ElementTest, LayerClearedEndsWhatOwnsSomething)
{
    TFastenerHooks hooks;
    TDraftHooksScope scope(&hooks);
    auto owned = std::make_shared<int>(5);
    TOblBufer layer(1);
    for (int round = 0; round < 2; ++round) {
        for (int i = 0; i < 100; ++i) {
            ASSERT_TRUE(AddLin(&layer, TPColor{}, 1, 0, 0, -1, LIN{{0, double(i)}, {5, double(i)}}));
            ASSERT_TRUE(AddOkr(&layer, TPColor{}, 1, -1, OKR{{0, double(i)}, 2}));
            DUGA d;
            d.pl1 = {0, double(i)};
            d.pl2 = {2, double(i)};
            d.pl3 = {1, double(i) + 1};
            ASSERT_TRUE(AddDug(&layer, TPColor{}, 1, 0, 0, -1, d));
            if (i == 50) {
                int fastener = 1;
                // The line, circle and arc were just added, so at i = 50 the count is 153 and
                // index 150 is the line.
                layer.Items(layer.Count() - 3)->MasKromka.emplace_back(
                    hooks.CopyKrepeg(*reinterpret_cast<TKrepeg *>(&fastener)));
                layer.Add(std::make_unique<TOwningLine>(owned));
                auto block = std::make_unique<TTestBlock>(QStringLiteral("b"));
                AddLin(block->NestedBufer(), TPColor{}, 1, 0, 0, -1, LIN{{0, 0}, {3, 3}});
                block->NestedBufer()->Add(std::make_unique<TOwningLine>(owned));
                layer.Add(std::move(block));
            }
        }
        // One reference is the local, one the line in the layer, one the line nested in the block.
        EXPECT_EQ(owned.use_count(), 3);
        layer.AllClear();
        EXPECT_EQ(layer.Count(), 0);
        EXPECT_EQ(owned.use_count(), 1) << round;
        EXPECT_EQ(hooks.Frees, hooks.Copies) << round;
    }
}

TEST_F(ElementTest, BaseOperationsAnswerNothing)
{
    TElement e(ekPnt, {}, 1, 0, 0, 0);
    // Nonzero corners, like the true flag below, prove that the base methods overwrite their
    // outputs.
    Pnt a{1, 1}, b{2, 2};
    e.Gabarit(a, b);
    EXPECT_EQ(a, Pnt{});
    EXPECT_EQ(b, Pnt{});
    bool us = true;
    e.Inokno({0, 0}, {9, 9}, 1, us);
    EXPECT_FALSE(us);
    TReplaceTextData data;
    EXPECT_FALSE(e.ReplaceText(data, true));
    EXPECT_EQ(e.OriginalElem(), nullptr);
}

} // namespace
