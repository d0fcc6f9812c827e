// Read from the source tree: the drawing maker's unit sits in no circle of
// includes.
#include <gtest/gtest.h>

#include <QDir>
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

} // namespace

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
