// Writes the test cabinet (CabinetFixture.h) as a model file, for the
// pictures of the README and for trying the drawing run by hand:
//   tv_sample_cabinet cabinet.q3d
#include "CabinetFixture.h"

#include "furniture/FurnPanel.h"

#include <QCoreApplication>
#include <QTextStream>

#include <exception>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 2) {
        QTextStream(stderr) << "usage: tv_sample_cabinet <file.q3d>\n";
        return 2;
    }
    try {
        RegisterFurnitureClasses();
        cabinet::WriteCabinetFile(QString::fromLocal8Bit(argv[1]));
    } catch (const std::exception &e) {
        QTextStream(stderr) << e.what() << '\n';
        return 1;
    }
    return 0;
}
