/*
 * Checks localization from the raw bytes of an MO catalogue up to translated and formatted text.
 * The MoCatalogue tests feed TMoCatalogue with images that MakeMo builds in memory and look texts
 * up directly. The LocalizationTest tests drive TLocalization, whose language, catalogue folder
 * and switch hooks outlive a single test, so the fixture resets language and folder around each
 * one, while hooks must be unregistered by the test that adds them. Russian source texts are the
 * lookup keys, which is why a text without a translation comes back in Russian.
 */
#include "core/Localization.h"
#include "core/LocaleTexts.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>

#include <cerrno>
#include <cstring>

#include <gtest/gtest.h>

#include "MoFile.h"

#include <map>
#include <string>
#include <vector>

namespace {

// Every test starts and ends with no language chosen and Russian texts.
class LocalizationTest : public ::testing::Test
{
protected:
    void SetUp() override { Reset(); }
    void TearDown() override { Reset(); }
    static void Reset()
    {
        // The folder is cleared first, so that the switches below no longer depend on a temporary
        // folder that a finished test has already removed.
        TLocalization::SetCatalogueFolder(QString());
        // An empty code alone would leave the last catalogue loaded, so Russian is selected first
        // to drop its texts; only then is the code cleared.
        TLocalization::SetLanguage(QStringLiteral("ru"));
        TLocalization::SetLanguage(QString());
    }
};

// Keys are the original texts. The empty key holds the catalogue header, and \x04 separates a
// context from its text, so the last entry is a different key from plain "Да".
const std::map<std::string, std::string> Sample = {
    {"", "Content-Type: text/plain; charset=UTF-8\n"},
    {"Да", "Ja"},
    {"Нет", "Nein"},
    {"ctx\x04Да", "Kontext"},
};

void WriteFile(const QString &name, const QByteArray &data)
{
    // QFile does not create missing folders, and the catalogues lie two levels below the temporary
    // folder.
    QDir().mkpath(QFileInfo(name).path());
    QFile f(name);
    // A failed ASSERT leaves only this helper; the calling test records the failure but runs on.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(data);
}

TEST(MoCatalogue, ReadsBothByteOrders)
{
    for (bool be : {false, true}) {
        TMoCatalogue cat;
        ASSERT_TRUE(cat.LoadFromBytes(MakeMo(Sample, be))) << be;
        // The sample also holds "Да" under a context, so getting "Ja" and not "Kontext" shows that
        // the two entries do not overwrite each other.
        EXPECT_EQ(cat.Lookup(QStringLiteral("Да")), QStringLiteral("Ja"));
        EXPECT_EQ(cat.Lookup(QStringLiteral("Нет")), QStringLiteral("Nein"));
        // The header and texts with a context are no translations.
        EXPECT_TRUE(cat.Lookup(QString()).isNull());
        EXPECT_TRUE(cat.Lookup(QStringLiteral("Kontext")).isNull());
        EXPECT_TRUE(cat.Lookup(QStringLiteral("Нечто")).isNull());
    }
}

TEST(MoCatalogue, PluralEntryGivesItsFirstForm)
{
    TMoCatalogue cat;
    // A plural entry keeps its forms in one string, separated by NUL bytes. The lengths must be
    // given, because construction from a plain literal would stop at the first NUL: 8 + 1 + 10 =
    // 19 bytes of UTF-8 for the key, 5 + 1 + 7 = 13 for the value. Lookup goes by the first form
    // alone.
    std::map<std::string, std::string> m = {{std::string("Файл\0Файлы", 19), std::string("Datei\0Dateien", 13)}};
    ASSERT_TRUE(cat.LoadFromBytes(MakeMo(m)));
    EXPECT_EQ(cat.Lookup(QStringLiteral("Файл")), QStringLiteral("Datei"));
}

TEST(MoCatalogue, DamagedDataIsRefused)
{
    const QByteArray good = MakeMo(Sample);
    // Overwrites four bytes at pos in a copy, in little-endian order, so each case damages one
    // field and the good image stays intact for the next.
    auto patched = [&](int pos, uint32_t v) {
        QByteArray d = good;
        qToLittleEndian(v, d.data() + pos);
        return d;
    };
    // The header has the magic at 0, the revision at 4 with its major part in the high 16 bits,
    // the count at 8 and the offsets of the two tables at 12 and 16. A table entry is 8 bytes,
    // length before offset, so 28 + 8 is the length of the second original and 4 more its offset.
    // The large values also catch 32-bit wraparound: a table at 0xFFFFFFF0 with 4 entries would
    // end at 0x10 and seem to fit.
    const struct
    {
        const char *What;
        QByteArray Data;
    } cases[] = {
        {"empty", QByteArray()},
        {"short header", good.left(19)},
        {"wrong magic", patched(0, 0x12345678)},
        {"unknown major revision", patched(4, 0x00020000)},
        {"huge count", patched(8, 0xFFFFFFFF)},
        {"original table past the end", patched(12, uint32_t(good.size()) - 4)},
        {"translation table past the end", patched(16, 0xFFFFFFF0)},
        {"string past the end", patched(28 + 8 + 4, uint32_t(good.size()))},
        {"string length past the end", patched(28 + 8, 0xFFFFFFFF)},
        {"truncated strings", good.left(good.size() - 12)},
    };
    for (const auto &c : cases) {
        TMoCatalogue cat;
        EXPECT_FALSE(cat.LoadFromBytes(c.Data)) << c.What;
        // A refused load must not leave part of the entries behind.
        EXPECT_EQ(cat.Count(), 0) << c.What;
    }
}

TEST(MoCatalogue, ForeignCharsetIsDecoded)
{
    TMoCatalogue cat;
    // The charset is taken from the header entry. Keys need decoding as well as values, since
    // Lookup is given Unicode text.
    std::map<std::string, std::string> m = {{"", "Content-Type: text/plain; charset=windows-1251\n"},
                                            {"\xC4\xE0", "\xC4\xE0!"}};   // "Да" in Windows-1251
    ASSERT_TRUE(cat.LoadFromBytes(MakeMo(m)));
    EXPECT_EQ(cat.Lookup(QStringLiteral("Да")), QStringLiteral("Да!"));
}

TEST_F(LocalizationTest, LanguageNames)
{
    EXPECT_EQ(TLocalization::GetLanguageName(QStringLiteral("ru")), QStringLiteral("Русский"));
    EXPECT_EQ(TLocalization::GetLanguageName(QStringLiteral("ua")), QStringLiteral("Українська"));
    EXPECT_EQ(TLocalization::GetLanguageName(QStringLiteral("vm")), QStringLiteral("Tiếng Việt"));
    EXPECT_EQ(TLocalization::GetLanguageName(QStringLiteral("tr")), QStringLiteral("Türkçe"));
    // A code without a known name is returned as its own name.
    EXPECT_EQ(TLocalization::GetLanguageName(QStringLiteral("de")), QStringLiteral("de"));
    EXPECT_EQ(TLocalization::KnownLanguageCodes(),
              (QStringList{"ru", "en", "lt", "lv", "ro", "ua", "vm", "bg", "pl", "tr"}));
}

TEST_F(LocalizationTest, TheProgramsCataloguesAreFound)
{
    QStringList list;
    const int n = TLocalization::GetLanguageList(list);
    EXPECT_EQ(n, list.size());
    // Must be an ASSERT, since the lines below index the first two elements.
    ASSERT_GE(list.size(), 2);
    EXPECT_EQ(list[0], QStringLiteral("ru"));
    EXPECT_EQ(list[1], QStringLiteral("en"));
}

TEST_F(LocalizationTest, SwitchingTranslates)
{
    const QString err = QStringLiteral("Ошибка");
    EXPECT_EQ(TranslateText(err), err);   // nothing chosen yet
    TLocalization::SetLanguage(QStringLiteral("en"));
    EXPECT_EQ(TLocalization::CurrentLanguage(), QStringLiteral("en"));
    EXPECT_EQ(TranslateText(err), QStringLiteral("Error"));
    // The key is in Cyrillic letters and the result in Latin ones; they look alike but are
    // different strings.
    EXPECT_EQ(TranslateText("ОК"), QStringLiteral("OK"));
    // An unknown text is returned unchanged, so callers can show the result without checking it.
    EXPECT_EQ(TranslateText(QStringLiteral("Нет такого текста")), QStringLiteral("Нет такого текста"));
    EXPECT_EQ(TranslateText(QString()), QString());
    TLocalization::SetLanguage(QStringLiteral("ru"));
    EXPECT_EQ(TranslateText(err), err);
}

TEST_F(LocalizationTest, QtsOwnWindowsFollowTheLanguage)
{
    // The standard windows (file dialogs, their buttons) speak the language
    // too; Qt itself is English.
    TLocalization::SetLanguage(QStringLiteral("ru"));
    EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel"), QStringLiteral("Отмена"));
    TLocalization::SetLanguage(QStringLiteral("en"));
    // translate returns its source text when no translator has an entry, so this also shows that
    // the Russian one is no longer in effect.
    EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel"), QStringLiteral("Cancel"));
    // The program's own code of Ukrainian is not the one Qt's files are named by.
    TLocalization::SetLanguage(QStringLiteral("ua"));
    EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel"), QStringLiteral("Скасувати"));
}

TEST_F(LocalizationTest, TheLocaleAndTheSystemsReasonsFollowTheLanguage)
{
    // Both an empty code and an unknown one fall back to the Russian locale.
    struct TCase
    {
        const char *Code;
        QLocale::Language Language;
    } cases[] = {{"", QLocale::Russian},         {"ru", QLocale::Russian},    {"en", QLocale::English},
                 {"ua", QLocale::Ukrainian},     {"vm", QLocale::Vietnamese}, {"xx", QLocale::Russian}};
    // LocaleOfLanguage works from the code it is given, whereas LanguageLocale below follows the
    // language currently set.
    for (const TCase &c : cases)
        EXPECT_EQ(LocaleOfLanguage(QString::fromLatin1(c.Code)).language(), c.Language) << c.Code;

    TLocalization::SetLanguage(QStringLiteral("ru"));
    EXPECT_EQ(LanguageLocale().language(), QLocale::Russian);
    EXPECT_EQ(SystemErrorText(ENOENT), QStringLiteral("Нет такого файла или папки"));
    EXPECT_EQ(SystemErrorText(EACCES), QStringLiteral("Отказано в доступе"));
    TLocalization::SetLanguage(QStringLiteral("en"));
    EXPECT_EQ(LanguageLocale().language(), QLocale::English);
    EXPECT_EQ(SystemErrorText(ENOSPC), QStringLiteral("No space left on the disk"));
    TLocalization::SetLanguage(QStringLiteral("ru"));
    // A code the program has no text of: its number, not the system's English.
    EXPECT_EQ(SystemErrorText(EXDEV), QStringLiteral("Системная ошибка %1").arg(EXDEV));
}

// The chosen code and the loaded catalogue are separate state: clearing the first leaves the
// second, so texts stay English while CurrentLanguage is empty.
TEST_F(LocalizationTest, EmptyCodeKeepsTheCatalogueButClearsTheCode)
{
    TLocalization::SetLanguage(QStringLiteral("en"));
    TLocalization::SetLanguage(QString());
    EXPECT_EQ(TLocalization::CurrentLanguage(), QString());
    EXPECT_EQ(TLocalization::CatalogueLanguage(), QStringLiteral("en"));
    EXPECT_EQ(TranslateText("Ошибка"), QStringLiteral("Error"));
}

TEST_F(LocalizationTest, LanguageWithoutCatalogueShowsRussian)
{
    // English goes first so that a catalogue left over from the earlier switch would show up as
    // "Error" below.
    TLocalization::SetLanguage(QStringLiteral("en"));
    TLocalization::SetLanguage(QStringLiteral("de"));
    // The code is kept as chosen even though the texts shown are Russian.
    EXPECT_EQ(TLocalization::CurrentLanguage(), QStringLiteral("de"));
    EXPECT_EQ(TranslateText("Ошибка"), QStringLiteral("Ошибка"));
}

TEST_F(LocalizationTest, CatalogueFolderOfOurOwn)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    WriteFile(dir.filePath("xx/LC_MESSAGES/default.mo"), MakeMo(Sample));
    WriteFile(dir.filePath("en/LC_MESSAGES/default.mo"), MakeMo({{"Ошибка", "Oops"}}));
    // Listing goes by the presence of default.mo, not by its content, so zz is still offered
    // below; the damage only matters once the language is selected. The yy folder has no
    // default.mo and is left out.
    WriteFile(dir.filePath("zz/LC_MESSAGES/default.mo"), QByteArray("not a catalogue"));
    WriteFile(dir.filePath("yy/LC_MESSAGES/other.mo"), MakeMo(Sample));   // another domain
    TLocalization::SetCatalogueFolder(dir.path());

    QStringList list;
    TLocalization::GetLanguageList(list);
    // The table's codes first, in its order, then the others by name.
    EXPECT_EQ(list, (QStringList{"ru", "en", "xx", "zz"}));

    // The explicit folder comes before the build tree's.
    TLocalization::SetLanguage(QStringLiteral("en"));
    // The other catalogue gives "Error" for this key, so "Oops" proves which folder won.
    EXPECT_EQ(TranslateText("Ошибка"), QStringLiteral("Oops"));
    TLocalization::SetLanguage(QStringLiteral("xx"));
    EXPECT_EQ(TranslateText("Нет"), QStringLiteral("Nein"));
    // A damaged catalogue falls back to the Russian texts.
    TLocalization::SetLanguage(QStringLiteral("zz"));
    // With xx still in effect this would be "Nein", so the failed load must also drop the previous
    // texts.
    EXPECT_EQ(TranslateText("Нет"), QStringLiteral("Нет"));
}

TEST_F(LocalizationTest, FormatsTheTranslation)
{
    TLocalization::SetLanguage(QStringLiteral("en"));
    // The whole format, placeholders included, is the lookup key; the arguments are filled in
    // after translation. Its spelling must match the catalogue's exactly, or the Russian text is
    // formatted instead.
    EXPECT_EQ(TranslateFormat("Значение должено быть в интервале от %s до %s", QStringLiteral("1"), QStringLiteral("10")),
              QStringLiteral("The value must be between 1 and 10"));
    const QString fmt = QStringLiteral("Значение должено быть в интервале от %s до %s");
    EXPECT_EQ(TranslateFormat(fmt, "-5", "5"), QStringLiteral("The value must be between -5 and 5"));
}

TEST_F(LocalizationTest, FormatVarTakesWhatTheDirectiveNeeds)
{
    // The directive decides how the value is converted: a number becomes text for %s, and the
    // string "12" becomes a number for %d. The value 1 << 40 checks that %d is not cut to 32 bits,
    // and %x gives capital digits, so 255 is FF.
    const struct
    {
        const char *Fmt;
        Variant Value;
        const char *Expected;
    } cases[] = {
        {"n=%d", Variant(int32_t(42)), "n=42"},
        {"n=%d", Variant(int64_t(1) << 40), "n=1099511627776"},
        {"n=%d", Variant(true), "n=-1"},   // True is -1 as an ordinal
        {"n=%d", Variant(uint8_t(7)), "n=7"},
        {"x=%x", Variant(int32_t(255)), "x=FF"},
        {"v=%g", Variant(2.5), "v=2.5"},
        {"v=%.2f", Variant(2.5), "v=2.50"},
        {"v=%s", Variant(2.5), "v=2.5"},
        {"v=%s", Variant(QStringLiteral("текст")), "v=текст"},
        {"v=%d", Variant(QStringLiteral("12")), "v=12"},
        {"100%% v=%s", Variant(QStringLiteral("a")), "100% v=a"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(TranslateFormatVar(QString::fromUtf8(c.Fmt), c.Value), QString::fromUtf8(c.Expected)) << c.Fmt;
}

// Switch hooks: run by order, told whether a language was current before.
std::vector<std::pair<char, bool>> HookCalls;
// Both hooks write to one list, so the order between them is recorded along with the argument.
void HookA(bool r) { HookCalls.emplace_back('a', r); }
void HookB(bool r) { HookCalls.emplace_back('b', r); }

TEST_F(LocalizationTest, SwitchHooksRunInOrder)
{
    HookCalls.clear();
    // Registered in reverse on purpose: HookA must still run first, because hoForms comes before
    // hoDialogs whatever the order of registration.
    TLocalization::RegisterSwitchHook(&HookB, TLocalization::hoDialogs);
    TLocalization::RegisterSwitchHook(&HookA, TLocalization::hoForms);
    TLocalization::RegisterSwitchHook(&HookA, TLocalization::hoForms);   // once only
    TLocalization::SetLanguage(QStringLiteral("en"));
    TLocalization::SetLanguage(QString());   // an empty code runs no hook
    // The empty code above cleared the current language, so the hooks get false here again; only
    // the next switch, from ru to en, passes true.
    TLocalization::SetLanguage(QStringLiteral("ru"));
    TLocalization::SetLanguage(QStringLiteral("en"));
    // Without this the hooks would stay registered after the test and run on the language switches
    // in TearDown and in later tests.
    TLocalization::UnregisterSwitchHook(&HookA);
    TLocalization::UnregisterSwitchHook(&HookB);
    TLocalization::SetLanguage(QStringLiteral("ru"));
    // Three switches with two hooks each make six calls. A second entry for HookA would add three
    // more, and the last switch to ru, made after unregistering, adds none.
    const std::vector<std::pair<char, bool>> expected = {{'a', false}, {'b', false}, {'a', false},
                                                         {'b', false}, {'a', true},  {'b', true}};
    EXPECT_EQ(HookCalls, expected);
}

} // namespace
