// The program's own choosers of sheet materials and edge bands over its
// materials base, the base handed out as the fittings and materials library's
// interfaces, and the groove and pocket names of the groove document. Main
// thread.
#pragma once

#include "core/MaterialBase.h"
#include "core/VorParamsLibs.h"
#include "editing/DoorFrameServices.h"

#include <functional>

class QWidget;
class TCutEdgeDocument;
struct TChooserItem;

class TMaterialChoosers : public IMaterialChoosers, public ITessickLibrary
{
public:
    // BaseFile gives the base file each time the base is opened; TexturesFolder
    // where texture pictures lie. The defaults read the settings.
    explicit TMaterialChoosers(std::function<QString()> BaseFile = {},
                               std::function<QString()> TexturesFolder = {});

    QString SelectFurnMaterial() override;
    std::shared_ptr<IFurnMaterial> SelectSheetMaterial(int Flag) override;
    std::shared_ptr<IButtMaterial> SelectButtMaterial(const TButtSelectOptions &Options) override;
    // The base as the library's interfaces: its sheets and its bands, read
    // through the base as it is at each call (a damaged base is told once and
    // answers with no entries).
    std::shared_ptr<ITessickDll> InitTessickDll(const QString &SettingsFolder, const QString &TexturesFolder,
                                                const QString &Language, uintptr_t AppWindow) override;

    // The base, opened on first use and whenever its file changed name; a
    // damaged file is reported once and leaves an empty base.
    TMaterialBase &Base();
    // Forgets the base so that the next use reads the file again.
    void Reload();
    // False while the base file could not be read: the entries cannot be
    // changed then, so that saving never replaces the user's damaged file.
    bool CanEdit();
    // Writes Changed through the safe save and takes it as the base; a failed
    // write is told to the user and leaves the base and its file as they were.
    bool Store(TMaterialBase Changed);

    std::vector<TChooserItem> SheetItems();
    std::vector<TChooserItem> BandItems();

private:
    const TSheetMaterialRec *ChooseSheet(const QString &Caption);

    std::function<QString()> FBaseFile, FTextures;
    TMaterialBase FBase;
    QString FOpenedFile;
    bool FOpened = false;
    bool FDamaged = false;
};

// The choosers of the program's run (the start-up installs them).
TMaterialChoosers &ProgramMaterialChoosers();

// The program's own materials-base dialog in place of the database library:
// a base file chosen in an open dialog, checked before it is taken; and the
// groove and pocket names from the groove document.
class TMaterialBaseLibrary : public IOrlaneLibrary
{
public:
    // A damaged or foreign file is reported and not taken.
    bool ShowFormOpenBase(const QString &SettingsFolder, const QString &Language, uintptr_t AppWindow,
                          QString &BasePath) override;
    // A name of the groove kinds (pocket kinds) of the settings' groove
    // document, or of "CutEdge.xml" in SettingsFolder without settings.
    QString GetCutName(const QString &SettingsFolder, const QString &Language, uintptr_t AppWindow) override;
    QString GetPocketName(const QString &SettingsFolder, const QString &Language, uintptr_t AppWindow) override;
};

// The chooser of a groove name (Pocket: of a pocket name) from the cut kinds
// of Doc: every name once, in list order; empty when cancelled. Its buttons
// add, change and delete names (a pocket is added as a pocket, a groove as a
// rectangular groove), each change written at once to Doc's file through the
// safe save; a document without a file is shown but not changed.
QString ChooseCutKindName(TCutEdgeDocument &Doc, bool Pocket);

// The base file the settings name: the folder table's materials base entry,
// else the file of that name in the settings folder.
QString MaterialBaseFile();
