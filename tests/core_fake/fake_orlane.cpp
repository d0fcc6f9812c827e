// A small stand-in of the materials database library for the binding tests.
// It exports two of its calls; GetPocketName is missing on purpose.
#include <QString>

#include <cstdint>

#define FAKE_EXPORT extern "C" __attribute__((visibility("default")))

FAKE_EXPORT bool ShowFormOpenBase(const QString *SettingsFolder, const QString *Language, uintptr_t AppWindow,
                                  QString *BasePath)
{
    if (BasePath->isEmpty())
        return false;   // the user cancelled
    *BasePath = *SettingsFolder + QStringLiteral("base.fdb|") + *Language + QLatin1Char('|') +
                QString::number(AppWindow) + QLatin1Char('|') + *BasePath;
    return true;
}

FAKE_EXPORT void GetCutName(QString *Name, const QString *SettingsFolder, const QString *Language, uintptr_t)
{
    *Name = QStringLiteral("Паз ") + *Language + QLatin1Char(' ') + *SettingsFolder;
}
