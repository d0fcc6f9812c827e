// The starter catalogue: what a new user finds on a fresh install, so that
// every kind of door can be built before any data of one's own exists. Groove
// and pocket names ("CutEdge.xml"), fittings ("Furniture.config": frame
// profiles, rails, roller blocks, positioners, stops, handles), fasteners
// ("Fasteners.config": hinges and cabinet handles) and one door library with a
// design of each kind.
//
// The build writes the files with the program's own writers into the folder
// "starter" beside the program (the generator starter_catalogue); on each
// start the program copies every one of them that the user does not have yet
// into the user's folders, never over a file that exists.
#pragma once

#include <QString>
#include <QStringList>

// The file names of the catalogue, as they lie in the starter folder and as
// they are installed.
inline constexpr const char *kStarterCutEdge = "CutEdge.xml";
inline constexpr const char *kStarterFurniture = "Furniture.config";
inline constexpr const char *kStarterFasteners = "Fasteners.config";
// The sample door library (UTF-8).
inline constexpr const char *kStarterDoorLibrary = "Образцы дверей.qdl";

// Writes the catalogue into Folder (created when missing); raises on a write
// failure. Needs the door and fitting kinds registered (RegisterDoorClasses).
void WriteStarterCatalogue(const QString &Folder);

// Where the files go: the settings folder (grooves), the fittings folder
// (fittings and fasteners) and the door libraries' folder. Each ends with "/".
struct TStarterTargets
{
    QString Settings;
    QString Fittings;
    QString DoorLibraries;
};

// The starter folder beside the program.
QString StarterFolder();
// The folders the settings name (VtParams), else the settings folder for all.
TStarterTargets StarterTargetsOfSettings();

// Copies each file of the catalogue found in Source to its target that does
// not exist yet (an existing file, even an empty one, is the user's and stays
// as it is). A copy is written under a temporary name and renamed, so a failed
// one leaves nothing half written. Returns the files installed (full names);
// failures are skipped silently (the program works on without them).
QStringList InstallStarterCatalogue(const QString &Source, const TStarterTargets &Targets);
