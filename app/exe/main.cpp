// The door wizard program.
#include "app/Talvenors.h"
#include "draft2d/annotation/ui/AnnotationCommands.h"
#include "draft2d/commands/DraftCommandHooks.h"
#include "draft2d/commands/ui/GeometryCommands.h"
#include "draft2d/editor/VorCursorOffset.h"
#include "drawings/ui/DrawingsModules.h"
#include "render/window/Child3D.h"
#include "tools/AutoArrangePositions.h"
#include "tools/DrawingsCompanion.h"
#include "tools/DrawingsFastenerLibrary.h"
#include "tools/DrawingsPanelGenerator.h"
#include "render/window/LibraryElasticData.h"
#include "tools/ElasticBlockTransformer.h"
#include "tools/ElasticTransformation.h"
#include "tools/FastenerCache.h"
#include "tools/FormFastenerSelector.h"
#include "tools/VortaToFurn.h"

namespace {

// The 3D windows' cursor offsets are typed in the drafting editor's dialog.
class TCursorOffsetDialogs : public ICursorOffsetDialogs
{
public:
    bool CursorOffset2DDialog(double &Dx, double &Dy) override { return AskOffset(Dx, Dy); }
    bool CursorOffset3DDialog(double &Dx, double &Dy, double &Dz) override { return AskOffset3D(Dx, Dy, Dz); }
};

} // namespace

int main(int argc, char **argv)
{
    // Sheets and fragment sections draw their lines in their line types, their
    // hatches and splines through the geometry commands.
    RegisterDraftCommands();
    // The drafting windows edit special signs through the annotation's steps.
    RegisterAnnotationCommands();
    // Grips, transforms, copies and dimension edits through the geometry commands.
    RegisterGeometryCommands();
    // Pasted 3D objects are projected and SVG files imported by the drawing modules.
    RegisterDrawingModules();
    // The door frames pick fasteners in the model tools' selector.
    FormFastenerSelector::InstallFastenerChooser();
    // The drawings ask the position numbering whether two objects are one part.
    RegisterPositionSamePartTest();
    // The drawing generator's hole symbols take in the model tools' fastener
    // library; the panel editor reads the generator's settings.
    RegisterDrawingsFastenerLibrary();
    RegisterDrawingsPanelGenerator();
    // Specification sheets are printed by a companion program the main window starts.
    RegisterDrawingsCompanionRunner();
    // The stretch adapters, and the library save's rewrite of elastic data.
    RegisterElasticTools();
    SetLibraryElasticRewrite(&RewriteLibraryElasticData);
    // The 3D windows import legacy furniture sheets with the model tools' converter.
    TCustomChild3D::SetLDWImporterFactory(&CreateLDWImporter);
    static TCursorOffsetDialogs offsetDialogs;
    TCustomChild3D::SetOffsetDialogs(&offsetDialogs);
    const int code = TalvenorsMain(argc, argv);
    // Its folder watchers stop before the program's exit runs.
    FormFastenerSelector::FreeFastenerCache();
    return code;
}
