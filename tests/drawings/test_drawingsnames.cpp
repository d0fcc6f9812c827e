// Names of sheets, tables and libraries from the set's templates, positions,
// letter labels and the texts of machine-program file names.
#include "DrawingsTestSupport.h"

#include "drawings/DrawingsClasses.h"

#include "furniture/FurnArticles.h"
#include "kernel3d/Designer3D.h"

using namespace drawings;

namespace {

// One row of the table: the six texts go to FormatName in this order, while UseLength, TransLiter
// and Space are written into the active set before the call.
struct TGnmCase
{
    const char *Format, *Zakaz, *Izdelie, *Art, *Pos, *Name;
    bool UseLength, TransLiter;
    const char *Space;
    const char *Expected;
};

QString GnmU(const char *S)
{
    return QString::fromUtf8(S);
}

} // namespace

TEST_F(DrawingsTest, NamesFromTemplates)
{
    const TGnmCase cases[] = {
        {"%I.%P (%N)", "", "Шкаф", "", "7", "Дверь", false, false, " ", "Шкаф.7 (Дверь)"},
        // Placeholders in any case; a value holding a later placeholder is expanded.
        {"%z-%i-%a-%p-%n", "З%N", "И", "А", "1", "Н", false, false, " ", "ЗН-И-А-1-Н"},
        // Widths: numbers lose their zeros first, then everything is padded or cut.
        {"%P", "", "", "", "7", "", true, false, " ", "007"},
        {"%P", "", "", "", "007", "", true, false, " ", "007"},
        {"%P", "", "", "", "0007", "", true, false, " ", "007"},
        {"%P", "", "", "", "12345", "", true, false, " ", "123"},
        {"%P", "", "", "", "7а", "", true, false, " ", "07а"},
        {"%Z|%I|%A|%N", "З", "Изд", "12", "", "Имя длиннее", true, false, " ", "000000000З_0000000Изд_00012_Имя длиннее"},
        // Transliteration, before the widths.
        {"%N", "", "", "", "", "Ёлка", false, true, " ", "JOlka"},
        {"%N", "", "", "", "", "Подъезд", false, true, " ", "Podezd"},
        {"%N %P", "", "", "", "Жук", "Жук", false, true, " ", "Guk Guk"},
        {"%P", "", "", "", "Щ", "", true, true, " ", "SCH"},
        // File-safe characters and the space symbol.
        {"%N", "", "", "", "", "A/B:C", false, false, " ", "A_B_C"},
        {"%N", "", "", "", "", "Шкаф 1", false, false, "_", "Шкаф_1"},
        {"%N", "", "", "", "", "Шкаф 1", false, false, "", "Шкаф1"},
    };
    TCreateDrawingsParamsDrawing &d = *Params().ActiveSet()->Drawing;
    // With these widths "0007" loses its zeros and is padded to "007", "12345" is cut to "123" and
    // article "12" becomes "00012". The name has no width and stays "Имя длиннее". Transliteration
    // has to come first: padding "Щ" before it would give "00Щ", not a text of three Latin
    // letters.
    d.FormatLengthPosition = 3;
    d.FormatLengthZakaz = 10;
    d.FormatLengthIzdelie = 10;
    d.FormatLengthArtikul = 5;
    for (const TGnmCase &c : cases) {
        // The rows share one check; the trace tells which of them failed.
        SCOPED_TRACE(c.Expected);
        // The settings object is the same for all rows, so each row sets all three switches and
        // none is left over from the row before.
        d.FormatUseLength = c.UseLength;
        d.FormatTransLiter = c.TransLiter;
        d.SpaceSymbol = GnmU(c.Space);
        EXPECT_EQ(TDrawingCalc::FormatName(GnmU(c.Format), GnmU(c.Zakaz), GnmU(c.Izdelie), GnmU(c.Art), GnmU(c.Pos),
                                           GnmU(c.Name)),
                  GnmU(c.Expected));
    }
}

TEST_F(DrawingsTest, NamesOfTheCurrentArticle)
{
    TDesigner3D ds;
    auto article = TObject3D::Create<TFurnArticle>(&ds);
    article->SetOrderName(QStringLiteral("Заказ"));
    article->SetName(QStringLiteral("Кухня"));
    article->SetCode(QStringLiteral("К-1"));
    TCreateDrawingsParamsDrawing &d = *Params().ActiveSet()->Drawing;
    // The set's default templates are used here and in the next check. The position goes in as
    // given: "5" is not padded to "005" in the assembly's name.
    EXPECT_EQ(TDrawingCalc::FormatDrawingName(article.get(), QStringLiteral("007"), QStringLiteral("Дверь")),
              QStringLiteral("Кухня.007 (Дверь)"));
    EXPECT_EQ(TDrawingCalc::FormatAssemblyName(article.get(), QStringLiteral("5"), QStringLiteral("СБ")),
              QStringLiteral("Кухня.5_СБ"));
    d.FormatNameSpecif = QStringLiteral("%Z %A %N");
    EXPECT_EQ(TDrawingCalc::FormatSpecifName(article.get(), QString(), QStringLiteral("Спец")),
              QStringLiteral("Заказ К-1 Спец"));
    EXPECT_EQ(TDrawingCalc::FormatNameByFormat(nullptr, QStringLiteral("[%I%Z]%P"), QStringLiteral("3"), QString()),
              QStringLiteral("[]3"));
}

TEST(DrawingsNames, PositionsLabelsAndFileTexts)
{
    const std::pair<const char *, const char *> positions[] = {
        {"12", "012"}, {"-5", "-005"}, {"1234", "1234"}, {"А12", "А12"}, {"", ""}, {"7.1", "7.1"}};
    for (const auto &[in, out] : positions)
        EXPECT_EQ(TDrawingCalc::GetArtPosFormat(GnmU(in)), GnmU(out)) << in;

    // A round has 26 letters: 1 is "А", 26 is "Я", and 27 starts again as "А1", 53 as "А2". "Ж" is
    // followed by "И", so "З" is skipped. Zero and negative numbers give an empty label.
    const std::pair<int, const char *> labels[] = {{1, "А"}, {7, "Ж"}, {8, "И"}, {26, "Я"}, {27, "А1"},
                                                   {52, "Я1"}, {53, "А2"}, {0, ""}, {-3, ""}};
    for (const auto &[n, label] : labels) {
        EXPECT_EQ(TDrawingCalc::GetSymbolAlfavit(n, true), GnmU(label)) << n;
        EXPECT_EQ(TDrawingCalc::GetSymbolAlfavit(n, false), GnmU(label).toLower()) << n;
    }

    // The hard and soft signs vanish and "Ы" becomes "I", so three letters shrink to one. "Ў",
    // Latin letters and digits pass unchanged.
    EXPECT_EQ(TSetFileNameCNC::Transliteration(GnmU("ЬЫЪ ьыъ Ўq1")), GnmU("I i Ўq1"));
    EXPECT_EQ(TSetFileNameCNC::Transliteration(QString()), QString());
    EXPECT_EQ(TSetFileNameCNC::SetCountChar(QStringLiteral("abc"), 0), QString());
    EXPECT_EQ(TSetFileNameCNC::SetCountChar(QStringLiteral("abc"), -1), QString());
    // The text is filled with zeros in front up to the count; a count of zero or less gives an
    // empty text instead.
    EXPECT_EQ(TSetFileNameCNC::SetCountChar(QStringLiteral("abc"), 5), QStringLiteral("00abc"));
    EXPECT_EQ(TSetFileNameCNC::ReplaceSpace(QStringLiteral(" a b ")), QStringLiteral("_a_b_"));
    QString s = GnmU("№5.dat");
    // Changes the string in place, which is why a named variable is needed. The dot is replaced as
    // well, so an extension does not survive.
    TSetFileNameCNC::ReplaceBanChar(s);
    EXPECT_EQ(s, QStringLiteral("#5_dat"));
    s = GnmU("a\"*,./:<>?\\|b -");
    TSetFileNameCNC::ReplaceBanChar(s);
    // One underscore for each banned character, with no runs merged; the space and the hyphen are
    // allowed.
    EXPECT_EQ(s, QStringLiteral("a___________b -"));
}
