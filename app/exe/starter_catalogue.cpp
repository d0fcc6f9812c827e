// Writes the starter catalogue (grooves, fittings, fasteners and the sample
// door library) into the folder given, with the program's own writers, so
// that the files are exactly what the program reads. Run by the build.
#include "app/StarterCatalogue.h"
#include "doors/DoorsClasses.h"
#include "platform/SysUtils.h"

#include <QCoreApplication>
#include <QStringList>

#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() != 2) {
        std::fprintf(stderr, "usage: starter_catalogue FOLDER\n");
        return 2;
    }
    RegisterDoorClasses();
    try {
        WriteStarterCatalogue(args[1]);
    } catch (const Exception &e) {
        std::fprintf(stderr, "starter_catalogue: %s\n", e.what());
        return 1;
    }
    return 0;
}
