// Writes the test cabinet (CabinetFixture.h) or the kitchen of fifteen such
// cabinets (KitchenFixture.h) as a model file, for the pictures of the
// README and for trying the drawing run by hand:
//   tv_sample_cabinet cabinet.q3d
//   tv_sample_cabinet --kitchen kitchen.q3d
//   tv_sample_cabinet --kitchen=30 kitchen30.q3d   (a longer row of cabinets)
//   tv_sample_cabinet --row=60 row60.q3d   (a row of repeated widths, 20 mm
//                                            apart, not numbered)
#include "KitchenFixture.h"

#include "furniture/FurnPanel.h"

#include <QCoreApplication>
#include <QTextStream>

#include <exception>

namespace {

const char *const Usage = "usage: tv_sample_cabinet <file.q3d>\n"
                          "       tv_sample_cabinet --kitchen[=<cabinets>] <file.q3d>\n"
                          "       tv_sample_cabinet --row=<cabinets> <file.q3d>\n";

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // "--kitchen", "--kitchen=<cabinets>" or "--row=<cabinets>" (1 to 200).
    const QString option = argc == 3 ? QString::fromLocal8Bit(argv[1]) : QString();
    const bool row = option.startsWith(QLatin1String("--row="));
    int cabinets = 0;
    if (option == QLatin1String("--kitchen"))
        cabinets = kitchen::CabinetCount;
    else if (option.startsWith(QLatin1String("--kitchen=")) || row) {
        bool ok = false;
        cabinets = option.mid(option.indexOf(QLatin1Char('=')) + 1).toInt(&ok);
        if (!ok || cabinets < 1 || cabinets > 200) {
            QTextStream(stderr) << "tv_sample_cabinet: the number of cabinets must be 1 to 200: " << option << '\n';
            return 2;
        }
    }
    const bool kitchen = cabinets > 0;
    const QString arg = argc == 2 || kitchen ? QString::fromLocal8Bit(argv[argc - 1]) : QString();
    if (arg == QLatin1String("--help") || arg == QLatin1String("-h")) {
        QTextStream(stdout) << Usage;
        return 0;
    }
    // An option is never taken for the file to write (a file whose name
    // starts with "-" is given as "./-name").
    if (arg.isEmpty() || arg.startsWith(QLatin1Char('-'))) {
        if (!arg.isEmpty())
            QTextStream(stderr) << "tv_sample_cabinet: unknown option " << arg << '\n';
        QTextStream(stderr) << Usage;
        return 2;
    }
    try {
        RegisterFurnitureClasses();
        if (row)
            kitchen::WriteRepeatedRowFile(arg, cabinets);
        else if (kitchen)
            kitchen::WriteKitchenFile(arg, cabinets);
        else
            cabinet::WriteCabinetFile(arg);
    } catch (const std::exception &e) {
        QTextStream(stderr) << e.what() << '\n';
        return 1;
    }
    return 0;
}
