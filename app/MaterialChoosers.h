// The program's own choosers of sheet materials and edge bands over its
// materials base, and the band conversion the panel page uses. Main thread.
#pragma once

#include "app/DoorFrameServices.h"
#include "core/MaterialBase.h"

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

// The base file the settings name: the folder table's materials base entry,
// else the file of that name in the settings folder.
QString MaterialBaseFile();
