// The program's own choosers of sheet materials and edge bands over its
// materials base, and the band conversion the panel page uses. Main thread.
#pragma once

#include "app/DoorFrameServices.h"
#include "core/MaterialBase.h"
#include "core/VorParamsLibs.h"

#include <functional>

class TMaterialChoosers : public IMaterialChoosers, public IButtConverter
{
public:
    // BaseFile gives the base file each time the base is opened; TexturesFolder
    // where texture pictures lie. The defaults read the settings.
    explicit TMaterialChoosers(std::function<QString()> BaseFile = {},
                               std::function<QString()> TexturesFolder = {});

    QString SelectFurnMaterial() override;
    std::shared_ptr<IFurnMaterial> SelectSheetMaterial(int Flag) override;
    std::shared_ptr<IButtMaterial> SelectButtMaterial(const TButtSelectOptions &Options) override;
    void ConvertButt(TFurnButt &Butt, const IButtMaterial &Src, TFurnPanel *Panel) override;

    // The base, opened on first use and whenever its file changed name; a
    // damaged file is reported once and leaves an empty base.
    TMaterialBase &Base();
    // Forgets the base so that the next use reads the file again.
    void Reload();

private:
    const TSheetMaterialRec *ChooseSheet(const QString &Caption);

    std::function<QString()> FBaseFile, FTextures;
    TMaterialBase FBase;
    QString FOpenedFile;
    bool FOpened = false;
};

// The program's own materials-base dialog in place of the database library:
// a base file chosen in an open dialog, checked before it is taken.
class TMaterialBaseLibrary : public IOrlaneLibrary
{
public:
    // A damaged or foreign file is reported and not taken.
    bool ShowFormOpenBase(const QString &SettingsFolder, const QString &Language, uintptr_t AppWindow,
                          QString &BasePath) override;
    // Groove and pocket names are not chosen here: none.
    QString GetCutName(const QString &, const QString &, uintptr_t) override { return QString(); }
    QString GetPocketName(const QString &, const QString &, uintptr_t) override { return QString(); }
};

// The base file the settings name: the folder table's materials base entry,
// else the file of that name in the settings folder.
QString MaterialBaseFile();
