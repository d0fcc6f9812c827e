#include "app/MaterialChoosers.h"

#include "app/FormMaterialChooser.h"

#include "core/Localization.h"
#include "core/MessageDialogs.h"
#include "core/VorParams.h"
#include "core/VorParamsLibs.h"
#include "core/VorFileDialog.h"
#include "core/VorParamsPaths.h"
#include "furniture/FurnParts.h"

#include <QDir>

QString MaterialBaseFile()
{
    if (!VtParams)
        return QDir(SettingsFolder()).filePath(QString::fromLatin1(kMaterialBaseFile));
    const QString chosen = VtParams->Paths()->MtBase.Path();
    if (!chosen.isEmpty())
        return chosen;
    return QDir(VtParams->Paths()->DocSet()).filePath(QString::fromLatin1(kMaterialBaseFile));
}

namespace {

QString TexturesFolderOfSettings()
{
    return VtParams ? VtParams->Paths()->TEXTUR.Path() : QString();
}

QString Thick(double Value)
{
    return FloatToTextDigits(Value);
}

} // namespace

TMaterialChoosers::TMaterialChoosers(std::function<QString()> BaseFile, std::function<QString()> TexturesFolder)
    : FBaseFile(BaseFile ? std::move(BaseFile) : std::function<QString()>(MaterialBaseFile)),
      FTextures(TexturesFolder ? std::move(TexturesFolder) : std::function<QString()>(TexturesFolderOfSettings))
{
}

TMaterialBase &TMaterialChoosers::Base()
{
    const QString file = FBaseFile();
    if (!FOpened || file != FOpenedFile) {
        FOpened = true;
        FOpenedFile = file;
        QString error;
        if (!FBase.Open(file, error))
            TDialogs::ErrBox(error);
    }
    return FBase;
}

void TMaterialChoosers::Reload()
{
    FOpened = false;
}

const TSheetMaterialRec *TMaterialChoosers::ChooseSheet(const QString &Caption)
{
    const TMaterialBase &base = Base();
    const QDir textures(FTextures());
    std::vector<TChooserItem> items;
    items.reserve(base.Sheets.size());
    for (const auto &s : base.Sheets) {
        QString text = Format("%s, %s", MaterialToDisplayName(s.Text()), Thick(s.Thickness));
        if (s.Kind == skLinear)
            text += QStringLiteral(" × ") + Thick(s.Width);
        items.push_back({text, s.Color, s.Texture.isEmpty() ? QString() : textures.filePath(s.Texture)});
    }
    const int i = TFormMaterialChooser::Choose(Caption, std::move(items));
    return i < 0 ? nullptr : &base.Sheets[size_t(i)];
}

QString TMaterialChoosers::SelectFurnMaterial()
{
    const TSheetMaterialRec *s = ChooseSheet(TranslateText("Выбор материала"));
    return s ? s->Text() : QString();
}

std::shared_ptr<IFurnMaterial> TMaterialChoosers::SelectSheetMaterial(int)
{
    const TSheetMaterialRec *s = ChooseSheet(TranslateText("Выбор материала"));
    if (!s)
        return nullptr;
    return std::make_shared<TTempFurnMaterial>(s->Text(), s->Thickness, s->Kind == skLinear ? s->Width : 0);
}

std::shared_ptr<IButtMaterial> TMaterialChoosers::SelectButtMaterial(const TButtSelectOptions &)
{
    const TMaterialBase &base = Base();
    std::vector<TChooserItem> items;
    items.reserve(base.Bands.size());
    for (const auto &b : base.Bands)
        items.push_back({Format("%s, %s", MaterialToDisplayName(b->Name()), Thick(b->Thickness())), std::nullopt,
                         QString()});
    const int i = TFormMaterialChooser::Choose(TranslateText("Выбор облицовки"), std::move(items));
    if (i < 0)
        return nullptr;
    // A copy: the caller may change it without touching the base.
    auto chosen = std::make_shared<TTempButtMaterial>(QString());
    chosen->Assign(*base.Bands[size_t(i)]);
    return chosen;
}

void TMaterialChoosers::ConvertButt(TFurnButt &Butt, const IButtMaterial &Src, TFurnPanel *)
{
    Butt.SetMaterial(Src.Name());
    Butt.SetThickness(Src.Thickness());
    Butt.SetWidth(Src.Width());
    Butt.SetSign(Src.Sign());
    Butt.SetOverhung(Src.Overhung());
    Butt.SetAllowance(Src.Allowance());
    // Only a band marked so is laid on without cutting the panel back.
    Butt.SetClipPanel(Src.ClipPanel() != bcmNotClip);
}

bool TMaterialBaseLibrary::ShowFormOpenBase(const QString &SettingsFolder, const QString &, uintptr_t,
                                            QString &BasePath)
{
    TFileDialogSetup setup;
    setup.Kind = fdkOpen;
    setup.Title = TranslateText("База материалов");
    setup.FileName = BasePath.isEmpty() ? QDir(SettingsFolder).filePath(QString::fromLatin1(kMaterialBaseFile))
                                        : BasePath;
    setup.Filter = TranslateText("База материалов") + QStringLiteral(" (*.xml)|*.xml");
    QStringList files;
    int filterIndex = 1;
    if (!RunFileDialog(setup, files, filterIndex))
        return false;
    TMaterialBase probe;
    QString error;
    if (!probe.Open(files.front(), error)) {
        TDialogs::ErrBox(error);
        return false;
    }
    BasePath = files.front();
    return true;
}
