/*
 * Keeps the folder table for the kinds of document and applies a fallback rule where the settings
 * name no folder or a missing one. A constant table supplies each entry's XML key, texts,
 * extensions and rule; it is tied to the member entries by index alone, so both lists must keep
 * the same order. The constructor works out the base folders first, because its own call of
 * LoadFromXml falls back on them. Folders below the program folder are held relative: SetPath
 * shortens them and Path expands them again. Loading can create folders on disk.
 */
#include "core/VorParamsPaths.h"

#include "core/Localization.h"
#include "core/SettingsValues.h"
#include "core/VorParams.h"
#include "platform/NativeXml.h"
#include "platform/Registry.h"

#include <QDir>
#include <QFile>

#include <sys/stat.h>

#include <cstring>

// Defined out of line, which gives the virtual table of this otherwise abstract class one home.
IPathInterface::~IPathInterface() = default;

namespace {

// What LoadFromXml sets when an entry's folder does not exist.
enum class TMissing : uint8_t { Keep, Documents, Subfolder, Registry };

// One row of constants per entry; row i describes the member that FEntries[i] points to. The
// strings are literals, so the pointers stay valid for the whole run.
struct TEntryInfo
{
    // Also the stem of three further keys: "PathQ3D" leads to "PathQ3D_ext", "PathQ3D_descr" and
    // "PathQ3D_lang".
    const char *Key;
    const char *Descr;      // source text; null: none, never translated
    const char *GTDescr;    // the text GTTranslate uses when it differs
    // Extensions run together, each with its dot. The text is converted with fromLatin1, so
    // characters beyond Latin-1 would come out wrong.
    const char *Ext;
    TVtDialogType DialogType;
    TMissing Missing;
    // Must be set in rows whose rule is Subfolder, where it is used unchecked; the other rows
    // leave it null.
    const char *Subfolder;  // under the documents folder
    // True: the folder name goes through TranslateText, so the folder picked can differ from one
    // interface language to another.
    bool TranslateSub;
};

// In the order of the "Paths" section.
const TEntryInfo kEntries[TVtParamsPaths::EntryCount] = {
    {"PathQ3D", "Модели", nullptr, ".q3d", dtPreview, TMissing::Documents, nullptr, false},
    {"PathLDW", "Чертежи", nullptr, ".ldw", dtPreview, TMissing::Documents, nullptr, false},
    {"PathTEMPLATES", "Шаблоны", nullptr, ".ldwt.q3dt.f3dt", dtPreview, TMissing::Subfolder, "Templates", false},
    {"PathFRW", "Фрагменты", nullptr, ".fr3d.frw", dtPreview, TMissing::Subfolder, "Фрагменты", true},
    {"PathQYF", "Библиотеки документов", nullptr, ".qyn.qyf", dtDefault, TMissing::Documents, nullptr, false},
    {"PathFastener", "Крепеж, фурнитура", nullptr, ".f3d.config", dtPreview, TMissing::Subfolder, "Фурнитура", true},
    {"PathMtBase", "База материалов", nullptr, ".fdb", dtDefault, TMissing::Keep, nullptr, false},
    {"PathBOXES", "Библиотеки ящиков", nullptr, ".bbb.bb", dtDefault, TMissing::Documents, nullptr, false},
    {"PathBOXX", nullptr, nullptr, ".boxx", dtDefault, TMissing::Documents, nullptr, false},
    {"PathDOORS", "Библиотеки дверей", nullptr, ".qdl", dtDefault, TMissing::Documents, nullptr, false},
    {"PathDOORX", nullptr, nullptr, ".doorx", dtDefault, TMissing::Documents, nullptr, false},
    {"PathTXT", "Текстовые документы", nullptr, ".txt.dbf.xml.xls.doc.spc.spt.stm", dtDefault, TMissing::Documents,
     nullptr, false},
    {"PathPRK", "Проекты", nullptr, ".qprj", dtDefault, TMissing::Documents, nullptr, false},
    {"PathTEXTUR", "Текстуры", nullptr, ".bmp.jpg.jpeg.png", dtPicture, TMissing::Documents, nullptr, false},
    {"PathBlumDir", "Папка программы Blum", nullptr, "", dtDefault, TMissing::Registry, nullptr, false},
    {"PathBlumFiles", "Каталог корпусов Blum Dynaplan", nullptr, ".bxf", dtDefault, TMissing::Subfolder, "Blum", false},
    {"PathIMPORTEXPORT", "Импорт/экспорт", nullptr, ".3ds.wrl.wrz.obj.dae.x3d.x3dv.md3.lumet", dtPreview,
     TMissing::Documents, nullptr, false},
    {"PathTEMP", "Временные файлы", nullptr, "", dtDefault, TMissing::Subfolder, "Autosave", false},
    {"PathBazaZakaz", "Заявки для склада", nullptr, ".ord.zkz", dtDefault, TMissing::Documents, nullptr, false},
    {"PathCMT", "Сметы", nullptr, ".est", dtDefault, TMissing::Documents, nullptr, false},
    {"PathRaskr", "Файлы списков панелей и бирок", "Файлы заготовок", ".obl.bir", dtDefault, TMissing::Documents,
     nullptr, false},
    {"PathBir", "Файлы бирок", nullptr, ".bir", dtDefault, TMissing::Documents, nullptr, false},
    {"PathObrAndZag", "Файлы обрезков и заготовок", "Склад обрезков и заготовок", ".dat", dtDefault,
     TMissing::Documents, nullptr, false},
    {"PathPackage", "Файлы упаковки", nullptr, ".pack", dtDefault, TMissing::Documents, nullptr, false},
    {"PathPNC", "Файлы для ЧПУ", nullptr, "", dtDefault, TMissing::Documents, nullptr, false},
    {"PathExcel", "Файлы Excel", nullptr, ".xls", dtDefault, TMissing::Documents, nullptr, false},
    {"PathSHN", "Шкафы", nullptr, ".shn", dtDefault, TMissing::Documents, nullptr, false},
    {"PathShNames", "Наименования панелей", nullptr, ".ish", dtDefault, TMissing::Documents, nullptr, false},
    {"PathShFasts", "Варианты крепежа", nullptr, ".ksh", dtDefault, TMissing::Documents, nullptr, false},
    {"PathShAngleSec", "Параметры угловой секции", nullptr, ".ush", dtDefault, TMissing::Documents, nullptr, false},
    {"PathShNormSh", "Параметры прямого шкафа", nullptr, ".nsh", dtDefault, TMissing::Documents, nullptr, false},
    {"PathShAngleSh", "Параметры углового шкафа", nullptr, ".ysh", dtDefault, TMissing::Documents, nullptr, false},
    {"PathShAntr", "Параметры антресоли", nullptr, ".ash", dtDefault, TMissing::Documents, nullptr, false},
    {"PathShAngleAn", "Параметры угловой антресоли", nullptr, ".yan", dtDefault, TMissing::Documents, nullptr, false},
    {"PathShKroms", "Варианты облицовки кромок", nullptr, ".osh", dtDefault, TMissing::Documents, nullptr, false},
    {"PathShBuilds", "Параметры построения", nullptr, ".psh", dtDefault, TMissing::Documents, nullptr, false},
    {"PathShPatts", "Шаблоны секций", nullptr, ".shp", dtDefault, TMissing::Documents, nullptr, false},
    {"PathScript", "Файлы скриптов", nullptr, "", dtDefault, TMissing::Subfolder, "Scripts", false},
};

// Row of "PathMtBase", counting from 0 ("PathQ3D" is 0, "PathFastener" is 5). LoadFromXml skips
// this row, so a row inserted before it must move this number too.
constexpr int kMtBase = 6;

// The folder of Maindir's parent: "C:\Blum\DYNALOG\" gives "C:\Blum\".
QString ParentFolder(QString Path)
{
    // Trailing separators go first; otherwise the last separator found below would be the end of
    // Path itself and the same folder would come back.
    while (Path.endsWith(QLatin1Char('\\')) || Path.endsWith(QLatin1Char('/')))
        Path.chop(1);
    // Whichever kind of separator lies further right counts. A path with none, such as the "C:"
    // left over from "C:\", has no parent and gives an empty string.
    const qsizetype cut = std::max(Path.lastIndexOf(QLatin1Char('\\')), Path.lastIndexOf(QLatin1Char('/')));
    return cut < 0 ? QString() : Path.left(cut + 1);
}

// True only for a directory that stat can reach: an empty path, a plain file and a failed call all
// count as missing. Links are followed.
bool FolderExists(const QString &Path)
{
    struct stat st;
    return !Path.isEmpty() && ::stat(QFile::encodeName(Path).constData(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Folders checked during one load: most entries name the same few folders
// (the documents folder above all), each asked of the system once.
class TFolderChecks
{
public:
    // Answers from the list if Path was asked before, else asks the system and remembers the
    // answer, a negative one included. Paths are compared as text, so two spellings of one folder
    // are two questions.
    bool Exists(const QString &Path)
    {
        for (const auto &[path, exists] : FChecked)
            if (path == Path)
                return exists;
        const bool exists = FolderExists(Path);
        FChecked.emplace_back(Path, exists);
        return exists;
    }
    // A folder just made (or tried to): asked again when next needed.
    void Forget(const QString &Path)
    {
        // Without this the remembered "missing" would outlive the creation of the folder, and a
        // later entry naming it would be sent to its fallback.
        std::erase_if(FChecked, [&](const auto &c) { return c.first == Path; });
    }

private:
    std::vector<std::pair<QString, bool>> FChecked;
};

} // namespace

// ---------------------------------------------------------------------------
// TVtParamsPath

QString TVtParamsPath::Path() const
{
    QString result = FPath;
    // With a program folder of "/opt/app/", "./Lib/" becomes "/opt/app/Lib/". For a lone "."
    // mid(2) is empty, so the result is the program folder itself.
    if (result == QLatin1String(".") || result.startsWith(QLatin1String("./")))
        result = ProgramFolder() + result.mid(2);
    if (PathType == ptDir)
        result = WithDelimiter(result);
    return result;
}

// The counterpart of Path: what is shortened here is expanded there. The folder need not exist,
// and no trailing "/" is added at this point.
void TVtParamsPath::SetPath(const QString &Value)
{
    QString v = Value;
    // Must come before the prefix test, which would not recognise a program folder written with
    // backslashes.
    if (v.contains(QLatin1Char('\\')))
        v.replace(QLatin1Char('\\'), QLatin1Char('/'));
    // With "/opt/app/" as program folder, "/opt/app/Lib/" is stored as "./Lib/". An empty program
    // folder is ruled out because startsWith is true for an empty prefix and would turn any path
    // into a relative one.
    const QString program = ProgramFolder();
    FPath = !program.isEmpty() && v.startsWith(program) ? QStringLiteral("./") + v.mid(program.size()) : v;
}

QString TVtParamsPath::DescrWithExt() const
{
    if (Ext.isEmpty())
        return Descr;
    // The first "." opens the first pattern, every later one a further one.
    QString pattern = Ext;
    // ".qyn.qyf" becomes ";*.qyn;*.qyf"; dropping the first ";" leaves "*.qyn;*.qyf" for the
    // brackets.
    pattern.replace(QLatin1Char('.'), QLatin1String(";*."));
    const qsizetype first = pattern.indexOf(QLatin1Char(';'));
    if (first >= 0)
        pattern.remove(first, 1);
    return Descr + QStringLiteral(" (") + pattern + QLatin1Char(')');
}

void TVtParamsPath::TranslateDescr(const QString &Value)
{
    // The language of the catalogue the texts come from: during a switch it
    // is already the new one.
    const QString lang = TLocalization::CatalogueLanguage();
    // Lang is also read from the settings, so a description stored in the current language is kept
    // and not translated again.
    if (Lang == lang)
        return;
    // Saved once, before the first translation overwrites Descr; later language switches leave it
    // alone.
    if (FOrigDescr.isEmpty())
        FOrigDescr = Descr;
    Descr = TranslateText(Value);
    Lang = lang;
}

// ---------------------------------------------------------------------------
// TVtParamsPaths

TVtParamsPaths::TVtParamsPaths(IRegistry *Registry)
    : FEntries{&Q3D,       &LDW,     &TEMPLATES, &FRW,     &QYF,        &FAST,    &MtBase,   &BOXES,
               &BOXX,      &DOORS,   &DOORX,     &TXT,     &PRK,        &TEXTUR,  &Blum,     &BlumFiles,
               &ImportExport3D, &TEMP, &BazaZakaz, &CMT,   &Raskr,      &Bir,     &ObrAndZag, &Package,
               &PNC,       &Excel,   &SHN,       &ShNames, &ShFasts,    &ShAngleSec, &ShNormSh, &ShAngleSh,
               &ShAntr,    &ShAngleAn, &ShKroms, &ShBuilds, &ShPatts,   &Script3D},
      FRegistry(Registry ? Registry : &LocalMachineRegistry())
{
    // Table values come first, since LoadFromXml uses Ext and Descr as they stand when their keys
    // are absent.
    for (int i = 0; i < EntryCount; ++i) {
        const TEntryInfo &info = kEntries[i];
        TVtParamsPath &e = *FEntries[i];
        e.Descr = info.Descr ? TranslateText(info.Descr) : QString();
        e.Ext = QString::fromLatin1(info.Ext);
        e.DialogType = info.DialogType;
    }
    // As a file, its Path() gets no trailing "/"; the other entries keep the default ptDir.
    MtBase.PathType = ptFile;
    // Serves as the default for "LastActive" in the load below, so it has to follow the loop that
    // fills the descriptions.
    LastActiveDescr = FRW.Descr;
    FEXE = ProgramFolder();
    const QString temp = QDir::tempPath();
    if (!temp.isEmpty())
        FWinTempDir = WithDelimiter(temp);
    FDocSet = SettingsFolder();
    // Needed before LoadFromXml, which sends entries without a usable folder here or to a
    // subfolder of it.
    FDocuments = GetShellFolder(CSIDL_PERSONAL) + QStringLiteral("Vorta10/");
    QDir().mkpath(FDocuments);
    // With no node the stored folders are empty, an empty folder counts as missing, and so the
    // rule of each row supplies the starting folder.
    LoadFromXml(TXmlNode());
    DocumentsPath.SetPath(FDocuments);
    DocumentsPath.Descr = QStringLiteral("Мои документы");
    DocSetPath.SetPath(FDocSet);
    DocSetPath.Descr = QStringLiteral("Папка настроек");
}

TVtParamsPaths::~TVtParamsPaths() = default;

// Index is not checked; it must lie in 0 to EntryCount - 1.
const char *TVtParamsPaths::EntryKey(int Index)
{
    return kEntries[Index].Key;
}

QString TVtParamsPaths::AutoSavePath() const
{
    return TEMP.Path();
}

// Can be called again on a filled table: folder keys that are absent then reset the entry to its
// fallback, while absent extension, description and language keys keep the present values.
void TVtParamsPaths::LoadFromXml(const TXmlNode &Node)
{
    const TXmlKeyIndex keys(Node);
    TFolderChecks folders;
    LastActiveDescr = keys.ReadString("LastActive", LastActiveDescr);
    for (int i = 0; i < EntryCount; ++i) {
        // This entry is a file, so the folder check and the closing "/" must not touch it; it is
        // read after the loop.
        if (i == kMtBase)
            continue;
        const TEntryInfo &info = kEntries[i];
        TVtParamsPath &e = *FEntries[i];
        // The four keys of the entry, made on the stack.
        char key[40];
        // The stem is copied once and each suffix written over the previous one. The longest key,
        // "PathIMPORTEXPORT", has 16 characters and "_descr" adds 6, so 22 of the 40 bytes are
        // used. There is no terminating zero; the view carries the length.
        const size_t len = std::strlen(info.Key);
        std::memcpy(key, info.Key, len);
        const auto withSuffix = [&](const char *suffix) {
            const size_t n = std::strlen(suffix);
            std::memcpy(key + len, suffix, n);
            return QByteArrayView(key, qsizetype(len + n));
        };
        // A folder as this program stores it is taken as it stands.
        const QByteArrayView pathKey(info.Key, qsizetype(len));
        // Stays empty when the key is absent, which clears the old folder below and lets the
        // missing-folder rule choose.
        QString stored;
        if (keys.FindNode(pathKey)) {
            stored = e.RealPath();
            keys.ReadStringTo(pathKey, stored);
        }
        // The backslash test is needed on its own: equal text that still holds backslashes would
        // otherwise skip the conversion in SetPath.
        if (stored != e.RealPath() || stored.contains(QLatin1Char('\\')))
            e.SetPath(stored);
        keys.ReadStringTo(withSuffix("_ext"), e.Ext);
        keys.ReadStringTo(withSuffix("_descr"), e.Descr);
        keys.ReadStringTo(withSuffix("_lang"), e.Lang);
        const QString path = e.Path();
        if (!folders.Exists(path)) {
            switch (info.Missing) {
            case TMissing::Keep:
                break;
            case TMissing::Documents:
                e.SetPath(FDocuments);
                break;
            case TMissing::Subfolder: {
                const QString sub = info.TranslateSub ? TranslateText(info.Subfolder) : QString::fromUtf8(info.Subfolder);
                // FDocuments already ends with "/", so "Templates" gives ".../Vorta10/Templates/".
                const QString folder = FDocuments + sub + QLatin1Char('/');
                // A folder that can't be made is tried again on the next load.
                QDir().mkpath(folder);
                folders.Forget(folder);
                e.SetPath(folder);
                break;
            }
            case TMissing::Registry: {
                // A folder the user chose stays even while it is missing.
                if (!path.isEmpty())
                    break;
                // Reached only for an entry with no folder at all. A registry value without a
                // parent folder ends up at FDocuments, just like no value.
                QString dir;
                if (FRegistry->ReadString(QStringLiteral("SOFTWARE\\Blum\\DYNALOG"), QStringLiteral("Maindir"), dir)
                    && !dir.isEmpty())
                    dir = ParentFolder(dir);
                else
                    dir.clear();
                e.SetPath(dir.isEmpty() ? FDocuments : dir);
                break;
            }
            }
        }
        // Folders are kept with a closing "/". Going through SetPath again also matters for the
        // program folder itself: "/opt/app" does not start with "/opt/app/", but with the slash
        // added it does and is stored as "./".
        if (!e.RealPath().isEmpty() && !e.RealPath().endsWith(QLatin1Char('/')))
            e.SetPath(e.RealPath() + QLatin1Char('/'));
    }
    MtBase.SetPath(keys.ReadString("PathMtBase"));
    FSavePath = ReadSettingBool(Node, "SavePaths", true);
    // Replaces the whole list, so pointers to earlier custom entries end here. These folders are
    // not checked for existence.
    CustomPaths.clear();
    for (TXmlNode child : Node.FindNode("_CUSTOM_")) {
        auto p = std::make_unique<TVtParamsPath>();
        p->SetPath(child.ReadString("Path"));
        p->Descr = child.ReadString("Descr");
        p->Ext = child.ReadString("Ext");
        CustomPaths.push_back(std::move(p));
    }
}

void TVtParamsPaths::SaveToXml(const TXmlNode &Node) const
{
    TXmlKeyWriter n(Node);
    n.WriteString("LastActive", LastActiveDescr);
    for (int i = 0; i < EntryCount; ++i) {
        const TVtParamsPath &e = *FEntries[i];
        const QByteArray key(kEntries[i].Key);
        // Entries are written in the stored, possibly relative form, so a file stays valid when
        // the program folder moves.
        n.WriteString(key, e.RealPath());
        n.WriteString(key + "_ext", e.Ext);
        n.WriteString(key + "_descr", e.Descr);
        n.WriteString(key + "_lang", e.Lang);
    }
    n.WriteBool("SavePaths", FSavePath);
    TXmlNode custom = n.NodeNew("_CUSTOM_");
    for (const auto &p : CustomPaths) {
        TXmlNode c = custom.NodeNew("Path");
        // Custom folders are written expanded; SetPath makes them relative again on load if they
        // lie inside the program folder.
        c.WriteString("Path", p->Path());
        c.WriteString("Descr", p->Descr);
        c.WriteString("Ext", p->Ext);
    }
}

// Takes over folders and the save flag only; descriptions, extensions, languages, custom folders
// and LastActiveDescr stay as they are here.
void TVtParamsPaths::Assign(const TVtParamsPaths &Value)
{
    for (int i = 0; i < EntryCount; ++i)
        FEntries[i]->SetPath(Value.FEntries[i]->Path());
    FSavePath = Value.FSavePath;
}

void TVtParamsPaths::GTTranslate()
{
    for (int i = 0; i < EntryCount; ++i) {
        const TEntryInfo &info = kEntries[i];
        // Rows without a description, "PathBOXX" and "PathDOORX", are left out. GTDescr takes
        // precedence where the row has one.
        if (info.Descr)
            FEntries[i]->TranslateDescr(QString::fromUtf8(info.GTDescr ? info.GTDescr : info.Descr));
    }
}

// The getters expand the entry on each call, so a folder changed through SetPath is seen at once.
QString TVtParamsPaths::GetModelsPath() { return Q3D.Path(); }
QString TVtParamsPaths::GetDrawingsPath() { return LDW.Path(); }
QString TVtParamsPaths::GetDocLibrariesPath() { return QYF.Path(); }
QString TVtParamsPaths::GetCabinetsPath() { return SHN.Path(); }
QString TVtParamsPaths::GetProjectsPath() { return PRK.Path(); }
QString TVtParamsPaths::GetPanelListsPath() { return Raskr.Path(); }
QString TVtParamsPaths::GetOrdersPath() { return BazaZakaz.Path(); }
QString TVtParamsPaths::GetEstimatesPath() { return CMT.Path(); }
QString TVtParamsPaths::GetFragmentsPath() { return FRW.Path(); }
QString TVtParamsPaths::GetTexturesPath() { return TEXTUR.Path(); }
QString TVtParamsPaths::GetOffcutsPath() { return ObrAndZag.Path(); }
