/*
 * Checks edge band materials in memory, in their stored forms, and the rules for names that carry
 * an article. The list tests cover when Add reuses an entry, which one a lookup returns and how
 * sorting treats case. FullBand gives one band with its properties filled in, which is sent
 * through XBS, XML and Assign and compared by ExpectSame. The name tests split and join at a
 * carriage return and convert to the form shown to the user and back.
 */
#include "core/MaterialDB.h"

#include "core/XBSFormat.h"
#include "platform/NativeXml.h"
#include "platform/SysUtils.h"

#include <gtest/gtest.h>

TEST(TempButtMaterials, AddFindsByExactNameAndThickness)
{
    TTempButtMaterials list;
    const auto a = list.Add(QStringLiteral("ПВХ"), 0.5);
    // Thicknesses 0.00005 apart count as the same, so the existing entry is returned. It also
    // takes over the newer value, as checked further down.
    EXPECT_EQ(list.Add(QStringLiteral("ПВХ"), 0.50005), a);
    EXPECT_NE(list.Add(QStringLiteral("ПВХ"), 2), a);
    EXPECT_NE(list.Add(QStringLiteral("пвх"), 0.5), a);   // names compare exactly
    EXPECT_EQ(list.MtCount(), 3);

    // No thickness (0 or below) takes the first of that name as it is.
    EXPECT_EQ(list.Add(QStringLiteral("ПВХ"), 0), a);
    EXPECT_EQ(list.Add(QStringLiteral("ПВХ"), -1), a);
    EXPECT_EQ(a->Thickness(), 0.50005);   // as the last Add that gave one

    list.SetAllowDuplicates(true);
    // With duplicates allowed, Add appends even where it would have reused an entry. The new one
    // is the fourth, index 3, and the lookup by name now returns it and not the first.
    EXPECT_NE(list.Add(QStringLiteral("ПВХ"), 0), a);
    EXPECT_EQ(list.MtCount(), 4);
    EXPECT_EQ(list.FindButtMaterial(QStringLiteral("ПВХ")), list.GetButtMaterial(3));   // the last one
    EXPECT_EQ(list.FindButtMaterial(QStringLiteral("none")), nullptr);
    EXPECT_THROW(list.GetButtMaterial(4), EListError);
    EXPECT_THROW(list.GetButtMaterial(-1), EListError);
}

TEST(TempButtMaterials, SortIgnoresCaseInEveryAlphabet)
{
    TTempButtMaterials list;
    for (const char *n : {"b", "Ясень", "A", "бук", "a2", "Береза", "ясень2", "C"})
        list.Add(QString::fromUtf8(n), 1);
    // Ordering by character code would put "C" before "a2" and "Ясень" before "бук". "A" comes
    // before "a2" as the shorter of two names that start alike.
    list.Sort();
    QStringList names;
    for (int i = 0; i < list.MtCount(); ++i)
        names << list.GetButtMaterial(i)->Name();
    EXPECT_EQ(names, (QStringList{"A", "a2", "b", "C", "Береза", "бук", "Ясень", "ясень2"}));
}

namespace {

// Sets every property that ExpectSame compares, so that one lost in storing shows up. The
// fractions are exact in binary, which lets them be compared with plain equality.
std::shared_ptr<TTempButtMaterial> FullBand()
{
    auto m = std::make_shared<TTempButtMaterial>(JoinMaterialName(QStringLiteral("Кромка"), QStringLiteral("K-1")));
    m->SetThickness(2);
    m->SetWidth(22.5);
    m->SetIsTape(true);
    m->SetSign(QStringLiteral("▲"));
    m->SetOverhung(1.5);
    m->SetClipPanel(bcmNotClip);
    m->SetAllowance(0.25);
    m->SetSingleCut(true);
    m->SetEdging(QStringLiteral("E"));
    m->SetCutName(QStringLiteral("Паз"));
    return m;
}

void ExpectSame(const IButtMaterial &a, const IButtMaterial &b)
{
    EXPECT_EQ(a.Name(), b.Name());
    EXPECT_EQ(a.Thickness(), b.Thickness());
    EXPECT_EQ(a.Width(), b.Width());
    EXPECT_EQ(a.IsTape(), b.IsTape());
    EXPECT_EQ(a.Sign(), b.Sign());
    EXPECT_EQ(a.Overhung(), b.Overhung());
    EXPECT_EQ(a.ClipPanel(), b.ClipPanel());
    EXPECT_EQ(a.Allowance(), b.Allowance());
    EXPECT_EQ(a.SingleCut(), b.SingleCut());
    EXPECT_EQ(a.Edging(), b.Edging());
    EXPECT_EQ(a.CutName(), b.CutName());
}

} // namespace

TEST(TempButtMaterial, StoredFormsRoundTrip)
{
    const auto band = FullBand();
    TXBSDoc doc;
    band->SaveToXBS(&doc);
    // Each target starts with an empty name and nothing set, so whatever matches afterwards must
    // have come through the form under test.
    TTempButtMaterial fromXbs{QString()};
    fromXbs.LoadFromXBS(&doc);
    ExpectSame(*band, fromXbs);

    TNativeXml xml("Band");
    band->SaveToXml(xml.Root());
    TTempButtMaterial fromXml{QString()};
    fromXml.LoadFromXml(xml.Root());
    ExpectSame(*band, fromXml);

    TTempButtMaterial copy{QString()};
    copy.Assign(*band);
    ExpectSame(*band, copy);
}

TEST(TempButtMaterial, XbsLeavesOutDefaultsButKeepsNumbers)
{
    TTempButtMaterial band{QString()};
    band.SetWidth(-1);
    TXBSDoc doc;
    band.SaveToXBS(&doc);
    QStringList names;
    for (int i = 0; i < doc.Count(); ++i)
        names << QString::fromLatin1(doc.GetNode(i)->Name());
    // Thickness, overhang and allowance are written although nobody set them; the width of -1 is
    // left out as a default. A new property with a default should keep this list short.
    EXPECT_EQ(names, (QStringList{"Thick", "Overhung", "Allowance"}));
    TTempButtMaterial back(QStringLiteral("x"));
    // Loading has to reset what the document lacks: the width goes from 5 back to -1, and the name
    // "x" becomes empty.
    back.SetWidth(5);
    back.LoadFromXBS(&doc);
    EXPECT_EQ(back.Width(), -1);
    EXPECT_EQ(back.Name(), QString());

    // A clip mode outside the enumeration reads as none.
    doc.WriteInteger("Clip", 77);
    back.LoadFromXBS(&doc);
    EXPECT_EQ(back.ClipPanel(), bcmNone);
}

TEST(MaterialNames, ArticleForms)
{
    const QString joined = JoinMaterialName(QStringLiteral("ЛДСП Дуб"), QStringLiteral("123"));
    EXPECT_EQ(joined, QStringLiteral("ЛДСП Дуб\r123"));
    EXPECT_EQ(JoinMaterialName(QStringLiteral("x"), QString()), QStringLiteral("x"));
    // The split is at the carriage return and both halves are trimmed. Without one, the whole text
    // is the name and the article is empty.
    EXPECT_EQ(ExtractMaterialName(QStringLiteral(" x \r 1 ")), QStringLiteral("x"));
    EXPECT_EQ(ExtractMaterialArticle(QStringLiteral(" x \r 1 ")), QStringLiteral("1"));
    EXPECT_EQ(ExtractMaterialName(QStringLiteral(" x ")), QStringLiteral("x"));
    EXPECT_EQ(ExtractMaterialArticle(QStringLiteral(" x ")), QString());

    const QString shown = MaterialToDisplayName(joined);
    EXPECT_EQ(shown, QStringLiteral("ЛДСП Дуб (Артикул 123)"));
    EXPECT_EQ(DisplayToMaterialName(shown), joined);
    EXPECT_EQ(MaterialToDisplayName(QStringLiteral("Дуб")), QStringLiteral("Дуб"));
    // Brackets alone are no article; the text is converted only in the form that
    // MaterialToDisplayName makes.
    EXPECT_EQ(DisplayToMaterialName(QStringLiteral("Дуб (x)")), QStringLiteral("Дуб (x)"));
}

TEST(MaterialNames, CopyAndSelectOptions)
{
    const auto band = FullBand();
    TTempButtMaterial dest(QStringLiteral("own"));
    CopyButtMaterial(*band, dest);
    // The copy takes the properties and leaves the target its own name, unlike Assign.
    EXPECT_EQ(dest.Name(), QStringLiteral("own"));
    EXPECT_EQ(dest.CutName(), band->CutName());
    EXPECT_EQ(dest.ClipPanel(), bcmNotClip);

    TButtSelectOptions o{};
    InitButtSelectOptions(o, false, true);
    EXPECT_EQ(o, (TButtSelectOptions{false, true, true, true, true}));
}
