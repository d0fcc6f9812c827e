/*
 * Reads a named resource whole into memory, raising EResNotFound when the name is empty or the
 * resource does not open.
 */
#include "platform/Resources.h"

#include <QFile>

QByteArray LoadResourceData(const QString &ResName)
{
    QFile f(QStringLiteral(":/rcdata/") + ResName);
    if (ResName.isEmpty() || !f.open(QIODevice::ReadOnly))
        throw EResNotFound(Format("Resource %s not found", ResName));
    return f.readAll();
}
