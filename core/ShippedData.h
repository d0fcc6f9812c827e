// The data files shipped with the programs of the suite (the furniture title
// block, the resource folder) and where a program finds them.
#pragma once

#include <QString>

// "share/talvenor/" one or two folders above the program's folder, as an
// installation (bin/) and the build tree (every program two folders below
// it) lay it out, so that every program of the suite finds the same files;
// empty when neither exists.
QString SharedDataFolder();
// A shipped file or folder by name: beside the program when it lies there (a
// file the user put there wins), else in the shared data folder; the name
// beside the program when neither holds it.
QString ShippedFile(const QString &Name);
