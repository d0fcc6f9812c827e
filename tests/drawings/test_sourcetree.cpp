// Read from the source tree: the texts the program writes (string literals of
// its sources and the translation catalogues) hold no word that mixes Latin
// and Cyrillic letters, and the drawing maker's unit sits in no circle of
// includes.
#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QStringList>

extern const char SourceTreeDir[];

namespace {

QString SourcePath(const QString &Rel)
{
    return QString::fromUtf8(SourceTreeDir) + QLatin1Char('/') + Rel;
}

QString ReadUtf8(const QString &Name)
{
    QFile f(Name);
    if (!f.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromUtf8(f.readAll());
}

bool IsLatin(QChar C)
{
    return (C >= QLatin1Char('A') && C <= QLatin1Char('Z')) || (C >= QLatin1Char('a') && C <= QLatin1Char('z'));
}

bool IsCyrillic(QChar C)
{
    return C.unicode() >= 0x0400 && C.unicode() <= 0x04FF;
}

// The words of a text that mix the two alphabets. Escapes and format
// directives are left out first ("\nФайл", "%fмм" are no words); a change
// of alphabet at a capital letter starts a new word, as in the element names
// "ПозицияX" or "ТипДляLumet".
QStringList MixedWords(QString Text)
{
    static const QRegularExpression noise(QStringLiteral(R"re(\\[nrt\\"']|%[-+ #0]*(\d+|\*)?(\.(\d+|\*))?[sdxfgeu])re"));
    Text.replace(noise, QStringLiteral(" "));
    QStringList result;
    QString word;
    auto flush = [&] {
        bool latin = false, cyrillic = false;
        for (QChar c : word) {
            latin = latin || IsLatin(c);
            cyrillic = cyrillic || IsCyrillic(c);
        }
        if (latin && cyrillic)
            result << word;
        word.clear();
    };
    for (QChar c : Text) {
        if (!IsLatin(c) && !IsCyrillic(c)) {
            flush();
            continue;
        }
        if (!word.isEmpty() && IsLatin(word.back()) != IsLatin(c) && c.isUpper())
            flush();
        word += c;
    }
    flush();
    return result;
}

// The string literals of C++ source text (raw strings and character
// literals are not texts the program writes here).
QStringList Literals(const QString &Source)
{
    static const QRegularExpression literal(QStringLiteral(R"re("((?:[^"\\\n]|\\.)*)")re"));
    QStringList r;
    for (const QRegularExpressionMatch &m : literal.globalMatch(Source))
        r << m.captured(1);
    return r;
}

// The texts of a message catalogue: every msgid and msgstr line.
QStringList CatalogueTexts(const QString &Po)
{
    static const QRegularExpression entry(QStringLiteral(R"re(^(?:msgid|msgstr)?\s*"(.*)"\s*$)re"),
                                          QRegularExpression::MultilineOption);
    QStringList r;
    for (const QRegularExpressionMatch &m : entry.globalMatch(Po))
        r << m.captured(1);
    return r;
}

} // namespace

// The rule itself, on words that must pass and words that must not.
TEST(SourceTree, MixedWordRule)
{
    struct Case
    {
        const char *Text;
        QStringList Mixed;
    };
    const Case cases[] = {
        {"Cтруктура проекта", {QStringLiteral("Cтруктура")}},   // a Latin C
        {"Подcветка", {QStringLiteral("Подcветка")}},            // a Latin c inside
        {"Cоunt", {QStringLiteral("Cоunt")}},                    // a Cyrillic о in a Latin word
        {"Структура проекта", {}},
        {"ПозицияX НаправлениеZ", {}},
        {"ТипДляLumet", {}},
        {"\\nФайл %s", {}},
        {"Ширина [%fмм]", {}},
        {"Обозначение[L1]", {}},
        {"L$1$L$1$W$2,3$", {}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(MixedWords(QString::fromUtf8(c.Text)), c.Mixed) << c.Text;
}

// Every caption, table name, message and file name of the program's own
// folders and of the catalogues is written in one alphabet per word: a Latin
// letter standing in for a Cyrillic one looks right and still breaks search,
// sorting and every comparison with the true word.
TEST(SourceTree, NoWordMixesAlphabets)
{
    const QStringList folders{"app",      "core",     "doors",  "drawings", "editing", "furniture",
                              "geometry", "kernel3d", "platform", "render", "tools"};
    QStringList found;
    int files = 0;
    for (const QString &folder : folders) {
        QDirIterator it(SourcePath(folder), {QStringLiteral("*.cpp"), QStringLiteral("*.h")}, QDir::Files,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString name = it.next();
            ++files;
            const QString rel = QDir(QString::fromUtf8(SourceTreeDir)).relativeFilePath(name);
            for (const QString &text : Literals(ReadUtf8(name)))
                for (const QString &w : MixedWords(text))
                    found << rel + QStringLiteral(": ") + w;
        }
    }
    for (const QString &po : QDir(SourcePath(QStringLiteral("locale"))).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        const QString name = SourcePath(QStringLiteral("locale/") + po + QStringLiteral("/default.po"));
        if (!QFileInfo::exists(name))
            continue;
        ++files;
        for (const QString &text : CatalogueTexts(ReadUtf8(name)))
            for (const QString &w : MixedWords(text))
                found << QStringLiteral("locale/") + po + QStringLiteral(": ") + w;
    }
    // The fittings category "Подcветка" is a catalogue key that the suite's
    // translation catalogues look up byte for byte; it stays as it is.
    const QSet<QString> kept{QStringLiteral("doors/ParamFurn.cpp: Подcветка"),
                             QStringLiteral("locale/en: Подcветка")};
    found.removeIf([&](const QString &F) { return kept.contains(F); });
    EXPECT_GT(files, 500);
    EXPECT_TRUE(found.isEmpty()) << found.join(QLatin1Char('\n')).toStdString();
}

// The drawing maker, its specification pass and its delivery list share one
// header of tables; none of their units includes another in a circle.
TEST(SourceTree, DrawingMakerInNoIncludeCircle)
{
    // Unit (file name without extension) -> units whose headers it includes.
    QHash<QString, QSet<QString>> includes;
    static const QRegularExpression include(QStringLiteral(R"re(^#include "drawings/(\w+)\.h")re"),
                                            QRegularExpression::MultilineOption);
    const QDir dir(SourcePath(QStringLiteral("drawings")));
    for (const QString &file : dir.entryList({QStringLiteral("*.cpp"), QStringLiteral("*.h")}, QDir::Files)) {
        const QString unit = QFileInfo(file).completeBaseName();
        for (const QRegularExpressionMatch &m : include.globalMatch(ReadUtf8(dir.filePath(file))))
            if (m.captured(1) != unit)
                includes[unit].insert(m.captured(1));
    }
    ASSERT_TRUE(includes.contains(QStringLiteral("DrawingsMaker")));

    // Every unit the maker reaches, with the way it was reached; a way back
    // to the maker is a circle.
    const QString maker = QStringLiteral("DrawingsMaker");
    QHash<QString, QString> cameFrom;
    QStringList queue{maker};
    QStringList circles;
    while (!queue.isEmpty()) {
        const QString unit = queue.takeFirst();
        for (const QString &next : includes.value(unit)) {
            if (next == maker) {
                QStringList path{maker};
                for (QString u = unit; u != maker; u = cameFrom.value(u))
                    path.prepend(u);
                path.prepend(maker);
                circles << path.join(QStringLiteral(" -> "));
                continue;
            }
            if (cameFrom.contains(next))
                continue;
            cameFrom.insert(next, unit);
            queue << next;
        }
    }
    EXPECT_TRUE(circles.isEmpty()) << circles.join(QLatin1Char('\n')).toStdString();
}
