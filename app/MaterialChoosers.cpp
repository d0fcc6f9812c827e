/*
 * Keeps the material base (sheets and edge bands) in memory, offers its entries in a chooser
 * dialog and lets the user edit them there. Requests go through Base(), which opens the file when
 * first needed or when its path changes. Edits are made on a copy, written to disk and only then
 * taken into memory, so a failed write changes nothing. Thin adapters show the same base through
 * the library interfaces. The groove and pocket names of the cut document get the same chooser and
 * the same order of copy, write and take.
 */
#include "app/MaterialChoosers.h"

#include "app/FormMaterialChooser.h"
#include "app/FormMaterialChooserEntry.h"

#include "core/CutParameters.h"
#include "core/FieldBounds.h"
#include "core/Localization.h"
#include "core/MessageDialogs.h"
#include "core/VorParams.h"
#include "core/VorParamsLibs.h"
#include "core/VorFileDialog.h"
#include "core/VorParamsPaths.h"
#include "platform/NativeXml.h"

#include <QDir>
#include <QFile>

#include <algorithm>

// Without settings loaded the file is sought in the settings folder. With them, a path chosen by
// the user wins, and an empty one falls back to the default file name in the DocSet folder.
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

// A number field's text: empty for "none" (below zero).
QString NumberText(double Value)
{
    return Value < 0 ? QString() : Thick(Value);
}

// One line: a line break would split the combined text (name, CR, article).
QString OneLine(const QString &Text)
{
    QString s = Text;
    s.replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
    return s.trimmed();
}

TEntryField Field(const char *Caption, TEntryField::TKind Kind, const QString &Value, bool Required = false,
                  TEntryField::TRule Rule = TEntryField::nrAny, double Max = 0)
{
    TEntryField f;
    f.Max = Max;
    f.Caption = TranslateText(Caption);
    f.Kind = Kind;
    f.Value = Value;
    f.Required = Required;
    f.Rule = Rule;
    return f;
}

// These values index the vector that SheetFields builds, so a field added or moved there must be
// added or moved here in the same place.
enum { sfName, sfArticle, sfThick, sfKind, sfWidth, sfColor, sfTexture };

std::vector<TEntryField> SheetFields(const TSheetMaterialRec &S)
{
    std::vector<TEntryField> f{
        Field("Наименование", TEntryField::efText, S.Name, true),
        Field("Артикул", TEntryField::efText, S.Article),
        Field("Толщина", TEntryField::efNumber, Thick(S.Thickness), true, TEntryField::nrPositive,
              MaxMaterialThickness),
        Field("Вид", TEntryField::efChoice, QString::number(S.Kind)),
        Field("Ширина", TEntryField::efNumber, S.Kind == skLinear ? Thick(S.Width) : QString(), false,
              TEntryField::nrPositive, MaxDoorSize),
        Field("Цвет", TEntryField::efColor, QString::number(S.Color & 0xFFFFFF, 16).rightJustified(6, QLatin1Char('0'))),
        Field("Текстура", TEntryField::efText, S.Texture),
    };
    // SheetOf compares the chosen position with skLinear, and the field's value is the number of
    // the kind, so the order of the choices has to follow the enum.
    f[sfKind].Choices = {TranslateText("Площадной"), TranslateText("Погонный")};
    return f;
}

// Into a copy of From, whose values without a field (transparency and
// reflection) stay.
TSheetMaterialRec SheetOf(const std::vector<TEntryField> &F, const TSheetMaterialRec &From)
{
    TSheetMaterialRec s = From;
    s.Name = OneLine(F[sfName].Value);
    s.Article = OneLine(F[sfArticle].Value);
    s.Thickness = F[sfThick].Number();
    s.Kind = F[sfKind].ChoiceIndex() == skLinear ? skLinear : skSheet;
    // A width left in the field of a sheet material is dropped; only linear materials keep one.
    s.Width = s.Kind == skLinear ? F[sfWidth].Number() : 0;
    // SheetFields writes the colour as six hexadecimal digits. Any # is removed and the rest read
    // in base 16, so "#0000FF" gives 255.
    const QString color = F[sfColor].Value.trimmed().remove(QLatin1Char('#'));
    // No colour given: the colour of what the material is.
    s.Color = color.isEmpty() ? DefaultSheetColor(GuessSheetLook(s.Name, s.Kind)) : color.toUInt(nullptr, 16) & 0xFFFFFF;
    s.Texture = F[sfTexture].Value.trimmed();
    // Renamed into another kind (a board made from a glass entry): that
    // kind's transparency and reflection.
    const TSheetLook look = GuessSheetLook(s.Name, s.Kind);
    // While the look stays the same, the transparency and reflection copied from From survive, so
    // an ordinary rename does not reset them.
    if (look != GuessSheetLook(From.Name, From.Kind)) {
        s.Transparency = DefaultSheetTransparency(look);
        s.Reflection = DefaultSheetReflection(look);
    }
    return s;
}

// The positions in the vector from BandFields; both orders must stay the same.
enum { bfName, bfArticle, bfThick, bfWidth, bfSign, bfOverhung, bfAllowance, bfClip };

// A band stores its name and article as one combined text. It is split into two fields here and
// joined again in BandOf.
std::vector<TEntryField> BandFields(const IButtMaterial &B)
{
    std::vector<TEntryField> f{
        Field("Наименование", TEntryField::efText, ExtractMaterialName(B.Name()), true),
        Field("Артикул", TEntryField::efText, ExtractMaterialArticle(B.Name())),
        Field("Толщина", TEntryField::efNumber, Thick(B.Thickness()), true, TEntryField::nrPositive,
              MaxMaterialThickness),
        Field("Ширина", TEntryField::efNumber, NumberText(B.Width()), false, TEntryField::nrNotNegative, MaxDoorSize),
        Field("Обозначение", TEntryField::efText, B.Sign()),
        Field("Свес", TEntryField::efNumber, Thick(B.Overhung()), false, TEntryField::nrNotNegative,
              MaxMaterialThickness),
        Field("Припуск", TEntryField::efNumber, Thick(B.Allowance()), false, TEntryField::nrNotNegative,
              MaxMaterialThickness),
        Field("Подрез", TEntryField::efChoice, QString::number(B.ClipPanel())),
    };
    f[bfClip].Choices = {TranslateText("По умолчанию"), TranslateText("С подрезом"), TranslateText("Без подреза")};
    return f;
}

// Into B, whose other values stay.
void BandOf(const std::vector<TEntryField> &F, TTempButtMaterial &B)
{
    // The new name is given at construction. B's other values are copied onto this temporary, the
    // fields then overwrite theirs, and the result goes back into B as a whole.
    TTempButtMaterial named(JoinMaterialName(OneLine(F[bfName].Value), OneLine(F[bfArticle].Value)));
    CopyButtMaterial(B, named);
    named.SetThickness(F[bfThick].Number());
    // An empty field is stored as -1, which NumberText shows as empty again; a typed 0 stays 0 and
    // is shown as a number.
    named.SetWidth(F[bfWidth].Value.trimmed().isEmpty() ? -1 : F[bfWidth].Number());
    named.SetSign(F[bfSign].Value.trimmed());
    named.SetOverhung(F[bfOverhung].Number());
    named.SetAllowance(F[bfAllowance].Number());
    const int clip = F[bfClip].ChoiceIndex();
    // The position in the choice list is matched with the enum values; a position that fits
    // neither of the two explicit ones counts as the default.
    named.SetClipPanel(clip == bcmClip ? bcmClip : clip == bcmNotClip ? bcmNotClip : bcmNone);
    B.Assign(named);
}

// The entries of one list of the base (its sheets or its bands) kept by the
// user from the chooser; every change is written before it is taken.
class TBaseEditor : public IChooserEditor
{
public:
    TBaseEditor(TMaterialChoosers &Choosers, bool Bands) : F(Choosers), FBands(Bands) {}

    std::vector<TChooserItem> Items() const override { return FBands ? F.BandItems() : F.SheetItems(); }
    bool CanEdit() const override { return F.CanEdit(); }

    // From is the entry to start from, and one outside the list means starting from defaults.
    // Passing the count as the place to write makes Write append, so with 5 entries the new one
    // gets index 5. Index is set only after the write has succeeded.
    bool Add(QWidget *Parent, int From, int &Index) override
    {
        const int count = Count();
        if (!Write(Parent, TranslateText(FBands ? "Новая облицовка" : "Новый материал"),
                   From >= 0 && From < count ? From : -1, count))
            return false;
        Index = count;
        return true;
    }
    bool Edit(QWidget *Parent, int Index) override
    {
        // The same index serves as source and target, so the entry is replaced where it stands.
        return Index >= 0 && Index < Count() &&
               Write(Parent, TranslateText(FBands ? "Облицовка" : "Материал"), Index, Index);
    }
    bool Delete(QWidget *, int Index) override
    {
        if (Index < 0 || Index >= Count())
            return false;
        const QString name = FBands ? F.Base().Bands[size_t(Index)]->Name() : F.Base().Sheets[size_t(Index)].Text();
        if (!TDialogs::MsgDlgYesNo(TranslateFormat("Удалить \"%s\" из базы материалов?", MaterialToDisplayName(name)),
                                   mtConfirmation))
            return false;
        // The entry is erased from a clone, so the list in memory stays whole if the file cannot
        // be written.
        TMaterialBase changed = F.Base().Clone();
        if (FBands)
            changed.Bands.erase(changed.Bands.begin() + Index);
        else
            changed.Sheets.erase(changed.Sheets.begin() + Index);
        return F.Store(std::move(changed));
    }

private:
    int Count() const { return int(FBands ? F.Base().Bands.size() : F.Base().Sheets.size()); }

    // The dialog starts from the entry From (none: defaults) and writes the
    // entry At (the end: a new one).
    bool Write(QWidget *Parent, const QString &Caption, int From, int At)
    {
        const TMaterialBase &base = F.Base();
        std::vector<TEntryField> fields;
        if (FBands) {
            // A band without a source entry gets width -1, so that its width field opens empty.
            TTempButtMaterial start{QString()};
            if (From >= 0)
                start.Assign(*base.Bands[size_t(From)]);
            else
                start.SetWidth(-1);
            fields = BandFields(start);
        } else {
            fields = SheetFields(From >= 0 ? base.Sheets[size_t(From)] : TSheetMaterialRec());
        }
        // The callback answers whether the entry was taken. It builds the whole changed base,
        // looks for conflicts and stores it; on false the base in memory is as it was.
        return TFormMaterialEntry::Run(Parent, Caption, std::move(fields), [this, From, At](const std::vector<TEntryField> &Fields) {
            TMaterialBase changed = F.Base().Clone();
            QString error;
            if (FBands) {
                // A new object replaces the pointer in the list, and the existing band is not
                // altered in place. That matters because the current base may still hold the old
                // one if the entry is refused.
                auto band = std::make_shared<TTempButtMaterial>(QString());
                if (At < int(changed.Bands.size()))
                    band->Assign(*changed.Bands[size_t(At)]);
                BandOf(Fields, *band);
                // The entry's own place is skipped so that it may keep its name. For a new entry
                // At lies past the end, so the check covers the whole list. The compared name
                // includes the article.
                for (int i = 0; i < int(changed.Bands.size()); ++i)
                    if (i != At && changed.Bands[size_t(i)]->Name() == band->Name())
                        error = TranslateFormat("Облицовка \"%s\" уже есть в базе материалов.",
                                                MaterialToDisplayName(band->Name()));
                if (At < int(changed.Bands.size()))
                    changed.Bands[size_t(At)] = band;
                else
                    changed.Bands.push_back(band);
            } else {
                // This record supplies the values that have no field. An edited entry gives its
                // own, a new one takes them from the entry it was started from, and otherwise the
                // record's defaults hold.
                TSheetMaterialRec from;
                if (At < int(changed.Sheets.size()))
                    from = changed.Sheets[size_t(At)];
                else if (From >= 0 && From < int(changed.Sheets.size()))
                    from = changed.Sheets[size_t(From)];
                const TSheetMaterialRec sheet = SheetOf(Fields, from);
                // The width field is not marked as required, since a sheet has none, so a linear
                // material without a width is refused here.
                if (sheet.Kind == skLinear && sheet.Width <= 0)
                    error = TranslateFormat("Заполните поле \"%s\".", Fields[sfWidth].Caption);
                // Two sheets clash only when both the text and the thickness agree: the same board
                // at 16 and at 18 is two valid entries.
                for (int i = 0; i < int(changed.Sheets.size()); ++i)
                    if (i != At && changed.Sheets[size_t(i)].Text() == sheet.Text() &&
                        changed.Sheets[size_t(i)].Thickness == sheet.Thickness)
                        error = TranslateFormat("Материал \"%s\" толщиной %s уже есть в базе материалов.",
                                                MaterialToDisplayName(sheet.Text()), Thick(sheet.Thickness));
                if (At < int(changed.Sheets.size()))
                    changed.Sheets[size_t(At)] = sheet;
                else
                    changed.Sheets.push_back(sheet);
            }
            // Must come before Store, as the conflicting entry is already in the changed copy by
            // now.
            if (!error.isEmpty()) {
                TDialogs::ErrBox(error);
                return false;
            }
            return F.Store(std::move(changed));
        });
    }

    TMaterialChoosers &F;
    bool FBands;
};

// The base as the fittings and materials library's interfaces. Entries are
// handed out as copies, as the choosers do.
class TBaseSheets : public IFurnMaterialBase
{
public:
    // The view keeps no list of its own. Each count is taken from the current base, so edits and a
    // changed file path show at once.
    explicit TBaseSheets(TMaterialChoosers &Choosers) : F(Choosers) {}
    int MtCount() const override { return int(F.Base().Sheets.size()); }

private:
    TMaterialChoosers &F;
};

class TBaseBands : public IButtMaterialBase
{
public:
    explicit TBaseBands(TMaterialChoosers &Choosers) : F(Choosers) {}
    int MtCount() const override { return int(F.Base().Bands.size()); }
    std::shared_ptr<IButtMaterial> GetButtMaterial(int Index) const override
    {
        const auto &bands = F.Base().Bands;
        // An index outside the list raises an error, unlike the search by name below, which
        // answers null for an unknown band.
        if (Index < 0 || Index >= int(bands.size()))
            RaiseListIndexError(Index);
        return Copy(*bands[size_t(Index)]);
    }
    std::shared_ptr<IButtMaterial> FindButtMaterial(const QString &Name) const override
    {
        const auto band = F.Base().FindBand(Name);
        return band ? Copy(*band) : nullptr;
    }

private:
    static std::shared_ptr<IButtMaterial> Copy(const IButtMaterial &Band)
    {
        auto copy = std::make_shared<TTempButtMaterial>(QString());
        copy->Assign(Band);
        return copy;
    }
    TMaterialChoosers &F;
};

// Holds a reference to the choosers and passes it on to the interfaces it creates, so the choosers
// must outlive both the library object and the interfaces.
class TBaseLibrary : public ITessickDll
{
public:
    explicit TBaseLibrary(TMaterialChoosers &Choosers) : F(Choosers) {}
    std::shared_ptr<IFurnMaterialBase> GetMaterialIntf() override { return std::make_shared<TBaseSheets>(F); }
    std::shared_ptr<IButtMaterialBase> GetButtIntf() override { return std::make_shared<TBaseBands>(F); }

private:
    TMaterialChoosers &F;
};

} // namespace

TMaterialChoosers &ProgramMaterialChoosers()
{
    // Created on the first call and kept until the program ends, which lets the library's
    // interfaces hold plain references to it.
    static TMaterialChoosers choosers;
    return choosers;
}

// An empty function is replaced by the one that reads the settings. The functions are kept and not
// their results, so a path changed later is noticed at the next use.
TMaterialChoosers::TMaterialChoosers(std::function<QString()> BaseFile, std::function<QString()> TexturesFolder)
    : FBaseFile(BaseFile ? std::move(BaseFile) : std::function<QString()>(MaterialBaseFile)),
      FTextures(TexturesFolder ? std::move(TexturesFolder) : std::function<QString()>(TexturesFolderOfSettings))
{
}

// Returns the same member object on every call, but its content is replaced when the file path
// changes, after Reload, or by Store. References to entries must therefore not be kept across such
// a step.
TMaterialBase &TMaterialChoosers::Base()
{
    const QString file = FBaseFile();
    if (!FOpened || file != FOpenedFile) {
        // Set before the file is opened and before any message is shown. A damaged file is thus
        // reported once and not at every call, and a call made while the message is open does not
        // start a second load.
        FOpened = true;
        FOpenedFile = file;
        QString error;
        // The flag blocks editing through CanEdit, so a file that did not open is not overwritten
        // from the chooser.
        FDamaged = !FBase.Open(file, error);
        if (FDamaged)
            TDialogs::ErrBox(error);
        else if (!FBase.LeftOut.empty())
            TDialogs::MessageDlg(FBase.LeftOutMessage(QDir::toNativeSeparators(file)), mtWarning, {mbOK});
    }
    return FBase;
}

void TMaterialChoosers::Reload()
{
    // Nothing is read here; the next call of Base() opens the file again, even with an unchanged
    // path.
    FOpened = false;
}

bool TMaterialChoosers::CanEdit()
{
    // Called for its effect: FDamaged describes the current file only after Base() has looked at
    // it.
    Base();
    return !FDamaged;
}

// Takes the changed base by value and writes it first. It replaces the one in memory only after
// the save, so the two do not drift apart when the disk refuses.
bool TMaterialChoosers::Store(TMaterialBase Changed)
{
    const QString file = FBaseFile();
    try {
        Changed.SaveToFile(file);
    } catch (const Exception &e) {
        TDialogs::ErrBox(TranslateFormat("Не удалось сохранить базу материалов \"%s\".", QDir::toNativeSeparators(file)) +
                         QLatin1Char('\n') + e.Message());
        return false;
    }
    FBase = std::move(Changed);
    return true;
}

std::shared_ptr<ITessickDll> TMaterialChoosers::InitTessickDll(const QString &, const QString &, const QString &,
                                                               uintptr_t)
{
    // The base is opened on the interfaces' first use, not here: a message
    // box shown now would run while the caller holds its start-up lock.
    return std::make_shared<TBaseLibrary>(*this);
}

// Items stand in the order of the base's sheets, one for each, because ChooseSheet uses the chosen
// position as an index into that list. A linear material 16 thick and 60 wide shows "16 × 60", a
// sheet just "16".
std::vector<TChooserItem> TMaterialChoosers::SheetItems()
{
    const TMaterialBase &base = Base();
    // Relative texture names are resolved against this folder, while filePath leaves an absolute
    // one as it is.
    const QDir textures(FTextures());
    std::vector<TChooserItem> items;
    items.reserve(base.Sheets.size());
    for (const auto &s : base.Sheets) {
        // A linear material shows its section: thickness × width.
        const QString size = s.Kind == skLinear ? Thick(s.Thickness) + QStringLiteral(" × ") + Thick(s.Width)
                                                : Thick(s.Thickness);
        const QString text = TranslateFormat("%s, %s мм", MaterialToDisplayName(s.Text()), size);
        items.push_back({text, s.Color, s.Texture.isEmpty() ? QString() : textures.filePath(s.Texture)});
    }
    return items;
}

// One item for each band in list order, since the chosen position is used as an index into the
// bands.
std::vector<TChooserItem> TMaterialChoosers::BandItems()
{
    const TMaterialBase &base = Base();
    std::vector<TChooserItem> items;
    items.reserve(base.Bands.size());
    for (const auto &b : base.Bands)
        items.push_back({TranslateFormat("%s, %s мм", MaterialToDisplayName(b->Name()), Thick(b->Thickness())), std::nullopt,
                         QString()});
    return items;
}

// The result points into the base's own list and is valid only until the base changes or is
// reloaded, so callers copy what they need at once. Null means that nothing was chosen.
const TSheetMaterialRec *TMaterialChoosers::ChooseSheet(const QString &Caption)
{
    TBaseEditor editor(*this, false);
    const int i = TFormMaterialChooser::Choose(Caption, {}, &editor);
    // Asked for after the dialog, because the user may have added or deleted entries in it and the
    // index refers to the edited list.
    const TMaterialBase &base = Base();
    return i < 0 || i >= int(base.Sheets.size()) ? nullptr : &base.Sheets[size_t(i)];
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
    // Width 0 tells the receiver that the material is not linear.
    return std::make_shared<TTempFurnMaterial>(s->Text(), s->Thickness, s->Kind == skLinear ? s->Width : 0);
}

std::shared_ptr<IButtMaterial> TMaterialChoosers::SelectButtMaterial(const TButtSelectOptions &)
{
    TBaseEditor editor(*this, true);
    const int i = TFormMaterialChooser::Choose(TranslateText("Выбор облицовки"), {}, &editor);
    // Read again after the dialog for the same reason as in ChooseSheet: editing may have replaced
    // the list.
    const TMaterialBase &base = Base();
    if (i < 0 || i >= int(base.Bands.size()))
        return nullptr;
    // A copy: the caller may change it without touching the base.
    auto chosen = std::make_shared<TTempButtMaterial>(QString());
    chosen->Assign(*base.Bands[size_t(i)]);
    return chosen;
}

// BasePath serves as the starting file and as the result. It is changed only when the chosen file
// opens as a material base; a cancelled dialog or a bad file leaves it alone and gives false.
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
    // Opened only to test the file and then discarded; the choosers load it themselves through
    // Base().
    TMaterialBase probe;
    QString error;
    if (!probe.Open(files.front(), error)) {
        TDialogs::ErrBox(error);
        return false;
    }
    BasePath = files.front();
    return true;
}

namespace {

// The groove names (pocket names) of Cuts: every name once, in list order.
QStringList CutKindNames(const TCutDocument &Cuts, bool Pocket)
{
    QStringList names;
    for (int i = 0; i < Cuts.Count(); ++i) {
        const TCutParams *cut = Cuts.Items(i);
        // Every cut type other than ctPocket counts as a groove. The comparison with Pocket picks
        // one of the two lists, and cuts named A, B, A give the names A, B.
        if ((cut->FCutType == ctPocket) == Pocket && !cut->FName.isEmpty() && !names.contains(cut->FName))
            names << cut->FName;
    }
    return names;
}

// The copy travels through an XML document in memory, so it carries what SaveTo writes and
// LoadFrom reads. The target file is not taken from the copy: Store asks FDoc for it.
void CopyCutEdge(const TCutEdgeDocument &From, TCutEdgeDocument &To)
{
    TNativeXml doc("CutEdge");
    From.SaveTo(doc.Root());
    To.LoadFrom(doc.Root());
}

// The positions of the fields in TGrooveNamesEditor::Write; both orders must match.
enum { gfName, gfSign, gfWidth, gfDepth };

// The groove or pocket names of the groove document kept by the user from
// the chooser: an entry is a name; its first cut kind gives the sizes shown.
// Every change is written to the document's file before it is taken.
class TGrooveNamesEditor : public IChooserEditor
{
public:
    TGrooveNamesEditor(TCutEdgeDocument &Doc, bool Pocket) : FDoc(Doc), FPocket(Pocket)
    {
        // A file that does not read is the user's to mend: never written over.
        FWritable = !FDoc.FileName().isEmpty();
        // A named file that does not exist yet counts as writable, and the first save creates it.
        // An existing one must load as XML first. The test runs once, when the editor is made.
        if (FWritable && QFile::exists(FDoc.FileName())) {
            try {
                TNativeXml probe("CutEdge");
                probe.LoadFromFile(FDoc.FileName());
            } catch (const Exception &) {
                FWritable = false;
            }
        }
    }

    // Worked out from the document on each call, so positions are valid only until the next
    // change.
    QStringList Names() const { return CutKindNames(*FDoc.Cuts(), FPocket); }

    std::vector<TChooserItem> Items() const override
    {
        std::vector<TChooserItem> items;
        for (const QString &n : Names())
            items.push_back({n, std::nullopt, QString()});
        return items;
    }
    // A document read from no file has nowhere to be written.
    bool CanEdit() const override { return FWritable; }

    bool Add(QWidget *Parent, int From, int &Index) override
    {
        const QStringList names = Names();
        // Without a valid source entry Start is null and the dialog opens with empty fields.
        const TCutParams *start = From >= 0 && From < names.size() ? First(FDoc, names[From]) : nullptr;
        QString added;
        if (!Write(Parent, TranslateText(FPocket ? "Новая выемка" : "Новый паз"), start, QString(), added))
            return false;
        // The position is looked up by name, since the list shows distinct names and not the
        // places of the cuts in the document.
        Index = int(Names().indexOf(added));
        return true;
    }
    bool Edit(QWidget *Parent, int Index) override
    {
        const QStringList names = Names();
        if (Index < 0 || Index >= names.size())
            return false;
        QString written;
        return Write(Parent, TranslateText(FPocket ? "Выемка" : "Паз"), First(FDoc, names[Index]), names[Index],
                     written);
    }
    bool Delete(QWidget *, int Index) override
    {
        const QStringList names = Names();
        if (Index < 0 || Index >= names.size())
            return false;
        if (!TDialogs::MsgDlgYesNo(TranslateFormat(FPocket ? "Удалить выемку \"%s\" из списка?"
                                                           : "Удалить паз \"%s\" из списка?",
                                                   names[Index]),
                                   mtConfirmation))
            return false;
        TCutEdgeDocument changed;
        CopyCutEdge(FDoc, changed);
        TCutDocument &cuts = *changed.Cuts();
        // An entry stands for all cuts of its name, so each of them goes. Counting down keeps the
        // indexes still to be visited valid: with A, B, A, deleting A removes 2 and then 0.
        for (int i = cuts.Count() - 1; i >= 0; --i)
            if (Mine(cuts.Items(i)) && cuts.Items(i)->FName == names[Index])
                cuts.Delete(i);
        return Store(changed);
    }

private:
    bool Mine(const TCutParams *Cut) const { return (Cut->FCutType == ctPocket) == FPocket; }

    // The first cut kind of this list named Name.
    TCutParams *First(const TCutEdgeDocument &Doc, const QString &Name) const
    {
        // The pointer belongs to Doc's list, so it must not be used once that list has been
        // reloaded or the cut deleted.
        for (int i = 0; i < Doc.Cuts()->Count(); ++i)
            if (Mine(Doc.Cuts()->Items(i)) && Doc.Cuts()->Items(i)->FName == Name)
                return Doc.Cuts()->Items(i);
        return nullptr;
    }

    // The dialog starts from Start (none: empty) and writes the entry named
    // Old (empty: a new one). Written: the name written.
    bool Write(QWidget *Parent, const QString &Caption, const TCutParams *Start, const QString &Old, QString &Written)
    {
        // A missing source or a size that is not above zero gives an empty field, which the user
        // has to fill because both sizes are required.
        const auto num = [Start](double TCutParams::*Member) {
            return Start && Start->*Member > 0 ? FloatToTextDigits(Start->*Member) : QString();
        };
        std::vector<TEntryField> fields{
            Field("Наименование", TEntryField::efText, Start ? Start->FName : QString(), true),
            Field("Обозначение", TEntryField::efText, Start ? Start->FSign : QString()),
            Field("Ширина", TEntryField::efNumber, num(&TCutParams::FWidth), true, TEntryField::nrPositive,
                  MaxMaterialThickness),
            Field("Глубина", TEntryField::efNumber, num(&TCutParams::FDepth), true, TEntryField::nrPositive,
                  MaxMaterialThickness),
        };
        return TFormMaterialEntry::Run(Parent, Caption, std::move(fields), [&](const std::vector<TEntryField> &F) {
            const QString name = OneLine(F[gfName].Value);
            // Keeping the old name is allowed, but taking another entry's name is not, as the two
            // would merge into one. Names() covers only this list, so a groove and a pocket may
            // share a name.
            if (name != Old && Names().contains(name)) {
                TDialogs::ErrBox(TranslateFormat(FPocket ? "Выемка \"%s\" уже есть в списке."
                                                         : "Паз \"%s\" уже есть в списке.",
                                                 name));
                return false;
            }
            TCutEdgeDocument changed;
            CopyCutEdge(FDoc, changed);
            // Searched in the copy, as the cut found is about to be changed, and before the
            // renaming loop, after which the old name can no longer be found.
            TCutParams *cut = Old.isEmpty() ? nullptr : First(changed, Old);
            if (!cut) {
                cut = static_cast<TCutParams *>(changed.Cuts()->AddNew());
                // A new entry takes the cut type of the one it was started from; with no source it
                // becomes a pocket or a rectangular groove, depending on the list.
                cut->FCutType = Start ? Start->FCutType : FPocket ? ctPocket : ctRectangle;
            }
            // The other kinds of the old name take the new one with it.
            if (!Old.isEmpty())
                for (int i = 0; i < changed.Cuts()->Count(); ++i)
                    if (Mine(changed.Cuts()->Items(i)) && changed.Cuts()->Items(i)->FName == Old)
                        changed.Cuts()->Items(i)->FName = name;
            // The name goes to all cuts of the entry, but sign, width and depth only to the first;
            // the others keep their own.
            cut->FName = name;
            cut->FSign = OneLine(F[gfSign].Value);
            cut->FWidth = F[gfWidth].Number();
            cut->FDepth = F[gfDepth].Number();
            // Start points into FDoc, which a successful Store reloads, so it must not be read
            // after this call. After a failed one it is still valid for another try.
            if (!Store(changed))
                return false;
            Written = name;
            return true;
        });
    }

    // Writes Changed to the document's file through the safe save and takes
    // it; a failed write is told and changes nothing.
    bool Store(const TCutEdgeDocument &Changed)
    {
        const QString file = FDoc.FileName();
        try {
            TCutEdgeDocument written;
            CopyCutEdge(Changed, written);
            written.SaveToFile(file);
        } catch (const Exception &e) {
            TDialogs::ErrBox(TranslateFormat("Не удалось сохранить документ пазов \"%s\".", QDir::toNativeSeparators(file)) +
                             QLatin1Char('\n') + e.Message());
            return false;
        }
        // Comes after the save, so that FDoc holds only what has reached the file.
        CopyCutEdge(Changed, FDoc);
        return true;
    }

    TCutEdgeDocument &FDoc;
    bool FPocket;
    bool FWritable = false;
};

} // namespace

QString ChooseCutKindName(TCutEdgeDocument &Doc, bool Pocket)
{
    TGrooveNamesEditor editor(Doc, Pocket);
    const int i = TFormMaterialChooser::Choose(TranslateText(Pocket ? "Выбор выемки" : "Выбор паза"), {}, &editor);
    // Taken after the dialog, since names may have been added, renamed or deleted in it. A
    // cancelled choice gives an empty string.
    const QStringList names = editor.Names();
    return i < 0 || i >= names.size() ? QString() : names[i];
}

namespace {

QString ChooseFromGrooveDocument(const QString &SettingsFolder, bool Pocket)
{
    // With settings loaded the chooser works on the program's own cut document, so edits show
    // there at once. Otherwise a local document is read from the folder, and edits live on only in
    // its file.
    if (VtParams)
        return ChooseCutKindName(*VtParams->CutEdgeDoc(), Pocket);
    const QString file = QDir(SettingsFolder).filePath(QStringLiteral("CutEdge.xml"));
    TCutEdgeDocument doc;
    try {
        doc.LoadFromFile(file);
    } catch (const Exception &e) {
        TDialogs::ErrBox(TranslateFormat("Не удалось открыть документ пазов \"%s\".", QDir::toNativeSeparators(file)) +
                         QLatin1Char('\n') + e.Message());
        // After a failed load the answer is empty, the same as for a cancelled choice, but the
        // user has been told why.
        return QString();
    }
    return ChooseCutKindName(doc, Pocket);
}

} // namespace

QString TMaterialBaseLibrary::GetCutName(const QString &SettingsFolder, const QString &, uintptr_t)
{
    return ChooseFromGrooveDocument(SettingsFolder, false);
}

QString TMaterialBaseLibrary::GetPocketName(const QString &SettingsFolder, const QString &, uintptr_t)
{
    return ChooseFromGrooveDocument(SettingsFolder, true);
}
