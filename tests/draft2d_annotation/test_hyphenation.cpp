#include "draft2d/annotation/TextFit.h"

#include <gtest/gtest.h>

namespace {

// The word with "|" at the part boundaries.
QString Split(const QString &Word)
{
    const THyphenParts r = HyphenateWord(Word);
    QString out;
    qsizetype pos = 0;
    for (int i = 0; i < r.Count; ++i) {
        if (i > 0)
            out += u'|';
        out += Word.mid(pos, r.Parts[size_t(i)]);
        pos += r.Parts[size_t(i)];
    }
    EXPECT_EQ(pos, Word.size()) << qPrintable(Word);
    for (int i = r.Count; i < HyphenPartsMax; ++i)
        EXPECT_EQ(r.Parts[size_t(i)], 0) << qPrintable(Word);
    return out;
}

} // namespace

TEST(HyphenateWord, WordsSplitAtTheirSyllables)
{
    struct Case
    {
        const char *Word;
        const char *Parts;
    };
    const Case cases[] = {
        {"под", "под"},                      // fewer than 4 letters
        {"подъезд", "подъ|езд"},             // ъ moves back to the part before it
        {"больше", "боль|ше"},               // ь too
        {"семья", "семья"},                  // the part left after ь joins the first: one part
        {"вьюга", "вью|га"},                 // a soft sign inside a part stays there
        {"объявление", "объ|яв|ле|ние"},
        {"конструкция", "кон|струк|ция"},    // the length-7 patterns
        {"шероховатость", "ше|ро|хо|ва|тость"},
        {"сталь", "сталь"},                  // no pattern: one part
        {"деталь", "де|таль"},
        {"Подъезд", "Подъезд"},              // a capital
        {"ёлочка", "ёлочка"},                // ё is neither a vowel nor a consonant
        {"щёлочь", "щёлочь"},
        {"деталь1", "деталь1"},              // a digit
        {"конструкция,", "конструкция,"},    // an attached comma
        {"detail", "detail"},                // Latin letters
        {"", ""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(Split(QString::fromUtf8(c.Word)), QString::fromUtf8(c.Parts)) << c.Word;
}

TEST(HyphenateWord, LengthsCountCharactersNotBytes)
{
    // "под" is 6 bytes of UTF-8 but 3 letters; "ба" + "ба" 4 letters.
    EXPECT_EQ(HyphenateWord(u"под").Count, 1);
    EXPECT_EQ(HyphenateWord(u"баба").Count, 2);
    EXPECT_EQ(HyphenateWord(u"баба").Parts[0], 2);
}

TEST(HyphenateWord, AWordOfMoreThanTheTableStaysWhole)
{
    // "ба" repeated splits into parts of two letters.
    QString fits, over;
    for (int i = 0; i < HyphenPartsMax; ++i)
        fits += QStringView(u"ба");
    over = fits;
    over += QStringView(u"ба");
    const THyphenParts a = HyphenateWord(fits);
    EXPECT_EQ(a.Count, HyphenPartsMax);
    EXPECT_EQ(a.Parts[HyphenPartsMax - 1], 2);
    const THyphenParts b = HyphenateWord(over);
    EXPECT_EQ(b.Count, 1);
    EXPECT_EQ(b.Parts[0], over.size());
}

TEST(HyphenateWord, AReusedResultKeepsNoPartsOfTheWordBefore)
{
    THyphenParts r;
    HyphenateWord(u"шероховатость", r);
    ASSERT_EQ(r.Count, 5);
    HyphenateWord(u"деталь", r);
    EXPECT_EQ(r.Count, 2);
    EXPECT_EQ(r.Parts[2], 0);
    HyphenateWord(u"под", r);
    EXPECT_EQ(r.Count, 1);
    EXPECT_EQ(r.Parts[1], 0);
}
