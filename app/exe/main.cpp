// The door wizard program.
#include "app/Talvenors.h"
#include "draft2d/commands/DraftCommandHooks.h"
#include "tools/AutoArrangePositions.h"
#include "tools/DrawingsFastenerLibrary.h"
#include "tools/DrawingsPanelGenerator.h"
#include "render/window/LibraryElasticData.h"
#include "tools/ElasticBlockTransformer.h"
#include "tools/ElasticTransformation.h"
#include "tools/FastenerCache.h"
#include "tools/FormFastenerSelector.h"
#include "tools/VortaToFurn.h"

int main(int argc, char **argv)
{
    // Sheets and fragment sections draw their lines in their line types, their
    // hatches and splines through the geometry commands.
    RegisterDraftCommands();
    // The door frames pick fasteners in the model tools' selector.
    FormFastenerSelector::InstallFastenerChooser();
    // The drawings ask the position numbering whether two objects are one part.
    RegisterPositionSamePartTest();
    // The drawing generator's hole symbols take in the model tools' fastener
    // library; the panel editor reads the generator's settings.
    RegisterDrawingsFastenerLibrary();
    RegisterDrawingsPanelGenerator();
    // The stretch adapters, and the library save's rewrite of elastic data.
    RegisterElasticTools();
    SetLibraryElasticRewrite(&RewriteLibraryElasticData);
    // The 3D windows import legacy furniture sheets with the model tools' converter.
    TCustomChild3D::SetLDWImporterFactory(&CreateLDWImporter);
    const int code = TalvenorsMain(argc, argv);
    // Its folder watchers stop before the program's exit runs.
    FormFastenerSelector::FreeFastenerCache();
    return code;
}
