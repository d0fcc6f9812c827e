// The door wizard program.
#include "app/Talvenors.h"
#include "tools/FastenerCache.h"
#include "tools/FormFastenerSelector.h"
#include "tools/VortaToFurn.h"

int main(int argc, char **argv)
{
    // The door frames pick fasteners in the model tools' selector.
    FormFastenerSelector::InstallFastenerChooser();
    // The 3D windows import legacy furniture sheets with the model tools' converter.
    TCustomChild3D::SetLDWImporterFactory(&CreateLDWImporter);
    const int code = TalvenorsMain(argc, argv);
    // Its folder watchers stop before the program's exit runs.
    FormFastenerSelector::FreeFastenerCache();
    return code;
}
