/*
 * Exercises the number and text conversions first, then the wrappers around the external companion
 * libraries. The conversions depend on shared state: the global FormatSettings separator and,
 * while a TTempSettings object lives, its DigitsCount and caption options. The library wrappers
 * find their targets through pointers registered in TCompanionLibraries, so a test registers a
 * binding or a fake, calls the free functions, and clears the registration before its local
 * objects die.
 */
#include "core/VorParamsLibs.h"

#include "core/MaterialDB.h"
#include "core/VorParamsPaths.h"
#include "core/VorParamsSections.h"
#include "platform/SysUtils.h"
#include "platform/Variants.h"

#include "TempSettings.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTemporaryDir>

namespace {

// Saved is initialised before the constructor body runs, so it holds the old separator. The
// destructor puts it back however the test is left, which keeps the global change out of later
// tests.
struct TSeparatorScope
{
    QChar Saved = FormatSettings.DecimalSeparator;
    explicit TSeparatorScope(QChar C) { FormatSettings.DecimalSeparator = C; }
    ~TSeparatorScope() { FormatSettings.DecimalSeparator = Saved; }
};

// A fittings library that records what it was started with and fails the
// first time when asked to.
class TFakeTessick : public ITessickLibrary, public ITessickDll
{
public:
    int Calls = 0;
    // Starts still to be refused. Each call lowers it, and once it is zero or below the start
    // succeeds, so running into negative numbers does no harm.
    int FailFirst = 0;
    QStringList Args;
    std::shared_ptr<TTempButtMaterials> Bands = std::make_shared<TTempButtMaterials>();

    std::shared_ptr<ITessickDll> InitTessickDll(const QString &SettingsFolder, const QString &TexturesFolder,
                                                const QString &Language, uintptr_t AppWindow) override
    {
        ++Calls;
        if (FailFirst-- > 0)
            throw ECompanionLibError(QStringLiteral("not yet"));
        Args = {SettingsFolder, TexturesFolder, Language, QString::number(AppWindow)};
        // The aliasing constructor joins an empty owner to this pointer. Dropping the result
        // therefore never deletes the fake, which lives on the test's stack.
        return std::shared_ptr<ITessickDll>(std::shared_ptr<ITessickDll>(), this);   // not owned
    }
    std::shared_ptr<IFurnMaterialBase> GetMaterialIntf() override { return nullptr; }
    std::shared_ptr<IButtMaterialBase> GetButtIntf() override { return Bands; }
};

} // namespace

TEST(ValueConversions, RoundToTheDecimalsWithTheProgramsSeparator)
{
    TSeparatorScope comma(QLatin1Char(','));
    EXPECT_EQ(FloatToTextDigits(2.00049, 3), QStringLiteral("2"));
    EXPECT_EQ(FloatToTextDigits(1.23456, 3), QStringLiteral("1,235"));
    // 0.125 is exact in binary, so this is a true tie and not a representation error: 12.5
    // hundredths go to the even 12.
    EXPECT_EQ(FloatToTextDigits(0.125, 2), QStringLiteral("0,12"));   // halves to even
    EXPECT_EQ(FloatToTextDigits(1e15, 0), QStringLiteral("1E15"));
    EXPECT_EQ(FloatToTextDigits(-7.5, 20), QStringLiteral("-7,5"));
    EXPECT_EQ(FloatToTextDigits(1.23456), QStringLiteral("1,235"));   // three without settings

    double v = 0;
    // Both separators are accepted although the program's own is a comma here, and blanks around
    // the number are ignored.
    for (const char *text : {"1,5", "1.5", " 1.5 "}) {
        EXPECT_TRUE(TryTextToFloat(QString::fromLatin1(text), v)) << text;
        EXPECT_EQ(v, 1.5);
    }
    // Parsing rounds as well as formatting: with three decimals in effect 2.00049 becomes 2.000,
    // which equals 2 exactly.
    EXPECT_TRUE(TryTextToFloat(QStringLiteral("2.00049"), v));
    EXPECT_EQ(v, 2);
    EXPECT_FALSE(TryTextToFloat(QStringLiteral("1.2.3"), v));
    EXPECT_EQ(TextToFloatDef(QStringLiteral("abc"), 7), 7);
    EXPECT_EQ(TextToFloatDef(QStringLiteral("3,25"), 7), 3.25);
}

TEST(ValueConversions, VariantsAndSwitches)
{
    EXPECT_EQ(VariantToText(Variant::Null()), QString());
    EXPECT_EQ(VariantToText(Variant(int16_t(-3))), QStringLiteral("-3"));
    // The largest unsigned 64-bit value; a detour through a signed type would print -1.
    EXPECT_EQ(VariantToText(Variant(uint64_t(18446744073709551615ull))), QStringLiteral("18446744073709551615"));
    EXPECT_EQ(VariantToText(Variant(2.00049)), QStringLiteral("2"));
    EXPECT_EQ(VariantToText(Variant(true)), QStringLiteral("Да"));
    EXPECT_EQ(VariantToText(Variant(false)), QStringLiteral("Нет"));
    EXPECT_EQ(VariantToText(Variant(QStringLiteral("текст"))), QStringLiteral("текст"));

    const QStringList args{QStringLiteral("door.qdl"), QStringLiteral("/NOLOGO")};
    EXPECT_TRUE(HasCommandLineSwitch(QStringLiteral("nologo"), args));
    // The switch must start with a slash and match as a whole; only the letter case is free.
    EXPECT_FALSE(HasCommandLineSwitch(QStringLiteral("nologo"), {QStringLiteral("-nologo")}));
    EXPECT_FALSE(HasCommandLineSwitch(QStringLiteral("nologo"), {QStringLiteral("/nologo2")}));
    EXPECT_FALSE(HasCommandLineSwitch(QStringLiteral("nologo"), {QStringLiteral("nologo/")}));
}

TEST(ValueConversions, FollowTheSettings)
{
    TTempSettings settings;
    settings.Params()->Main()->DigitsCount = 1;
    EXPECT_EQ(FloatToTextDigits(1.25), QStringLiteral("1.2"));
    double v = 0;
    EXPECT_TRUE(TryTextToFloat(QStringLiteral("1,26"), v));
    // One decimal is applied to input too, so 1,26 is read as 1.3.
    EXPECT_EQ(v, 1.3);

    const QString material = JoinMaterialName(QStringLiteral("Дуб"), QStringLiteral("7"));
    EXPECT_EQ(MaterialCaption(material), QStringLiteral("Дуб (Артикул 7)"));
    settings.Params()->Main()->MaterialNameWithArticul = false;
    EXPECT_EQ(MaterialCaption(material), QStringLiteral("Дуб"));
}

TEST(ValueConversions, EveryDigitsCountOfTheSettingsWorks)
{
    TTempSettings settings;
    const double values[] = {1.23456, -7.5, 2.00049, 1e-20, -123456789.125, 0.1, 1e300, 0};
    // Covers the whole range of uint8_t. The counter is an int because a uint8_t would wrap from
    // 255 to 0 and the loop would never end.
    for (int digits = 0; digits <= 255; ++digits) {
        settings.Params()->Main()->DigitsCount = uint8_t(digits);
        // The weight of the last decimal: 0.01 for two digits, which allows an error of 0.005. For
        // large digit counts it nearly vanishes and the relative term of the tolerance takes over.
        const double step = std::pow(10.0, -digits);
        for (const double v : values) {
            SCOPED_TRACE(testing::Message() << v << " to " << digits << " decimals");
            const QString text = FloatToTextDigits(v);
            double back = 0;
            ASSERT_TRUE(TryStrToFloat(text, back, FormatSettings)) << text.toStdString();
            // Within half a step, give or take the 15 digits the text keeps.
            EXPECT_LE(std::fabs(back - v), step / 2 + std::fabs(v) * 1e-14) << text.toStdString();
            // From twenty decimals on, rounding no longer touches values of this size, so the text
            // must equal the plain conversion. The bound leaves out 1e-20 and 0.
            if (digits >= 20 && std::fabs(v) >= 1e-5) {
                EXPECT_EQ(text, FloatToStr(v, FormatSettings));
            }
            ASSERT_TRUE(TryTextToFloat(text, back)) << text.toStdString();
        }
    }
}

TEST(CompanionLibraries, MissingLibraryOrExportIsReportedByName)
{
    QTemporaryDir empty;
    // Made outside the try block: a missing library must show up at the first call, not when the
    // binding is built.
    auto calvex = MakeCalvexBinding(empty.path() + "/");
    try {
        calvex->RunEstimate(QString(), QString(), QString(), 0);
        FAIL() << "no error";
    } catch (const ECompanionLibError &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Библиотека Calvex не найдена"));
    }

    // This folder does hold a library, but one without GetPocketName, so the message must name the
    // function and not the library.
    auto orlane = MakeOrlaneBinding(QCoreApplication::applicationDirPath() + QStringLiteral("/companion/"));
    try {
        orlane->GetPocketName(QString(), QString(), 0);
        FAIL() << "no error";
    } catch (const ECompanionLibError &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Функция GetPocketName не найдена в библиотеке Orlane"));
    }
}

TEST(CompanionLibraries, WrappersPassTheSettingsFoldersAndLanguage)
{
    TTempSettings settings;
    settings.Params()->Main()->ActiveLanguage = QStringLiteral("en");
    const QString docSet = settings.Params()->Paths()->DocSet();

    // The library beside the program: here the test's fake, loaded at run time.
    auto orlane = MakeOrlaneBinding(QCoreApplication::applicationDirPath() + QStringLiteral("/companion/"));
    // Only a raw pointer is registered while the local shared pointer owns the binding, so it is
    // cleared below before orlane goes out of scope.
    TCompanionLibraries::SetOrlane(orlane.get());
    TCompanionLibraries::SetAppWindow(42);
    EXPECT_EQ(GetCutNameLib(), QStringLiteral("Паз en ") + docSet);
    QString base = QStringLiteral("old.fdb");
    EXPECT_TRUE(ShowMaterialBaseDialog(base));
    // The library echoes its arguments into the name it returns: base path, language, window
    // handle and the name passed in, which the call replaces.
    EXPECT_EQ(base, docSet + QStringLiteral("base.fdb|en|42|old.fdb"));
    base.clear();
    EXPECT_FALSE(ShowMaterialBaseDialog(base));
    TCompanionLibraries::SetOrlane(nullptr);

    // The fittings library is initialised once; a failed start keeps nothing.
    TFakeTessick tessick;
    tessick.FailFirst = 1;
    TCompanionLibraries::SetTessick(&tessick);
    EXPECT_THROW(GetTessickIntf(), ECompanionLibError);
    // The first start threw, so this call must start the library again. The material call after it
    // reuses that result, which makes two calls in all.
    EXPECT_EQ(GetTessickButtIntf(), tessick.Bands);
    EXPECT_EQ(GetTessickMaterialIntf(), nullptr);
    EXPECT_EQ(tessick.Calls, 2);
    EXPECT_EQ(tessick.Args, (QStringList{docSet, settings.Params()->Paths()->TEXTUR.Path(), "en", "42"}));
    ReleaseTessickIntf();
    // After a release nothing is kept, so the library is started a third time.
    GetTessickIntf();
    EXPECT_EQ(tessick.Calls, 3);
    // Released before the fake is unregistered and destroyed, because the kept interface points
    // into it.
    ReleaseTessickIntf();
    TCompanionLibraries::SetTessick(nullptr);
    TCompanionLibraries::SetAppWindow(0);
}
