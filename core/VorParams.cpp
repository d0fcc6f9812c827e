/*
 * Loads and saves the program's settings as an XML document with one element per group of values,
 * finds the folders the program works in, and starts other programs. LoadFromIni reads the
 * document and gives each group its element; SaveToIni reads the file again, has the groups write
 * into their elements and stores it, so elements nobody writes survive. Forms have no group object
 * and work directly on the nodes of FFormDoc, the document kept from the last complete load. A
 * settings file that cannot be read leads to defaults, and one that cannot be written to a single
 * message box.
 */
#include "core/VorParams.h"

#include "core/CutParameters.h"
#include "core/DraftModule.h"
#include "core/LocaleTexts.h"
#include "core/Localization.h"
#include "core/MessageList.h"
#include "core/MessageDialogs.h"
#include "core/SettingsValues.h"
#include "core/ShippedData.h"
#include "core/VorParamsPaths.h"
#include "core/VorParamsSections.h"
#include "platform/Broadcast.h"
#include "platform/NativeXml.h"
#include "platform/OsError.h"
#include "platform/SysUtils.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

#include <utility>

TVtParams *VtParams = nullptr;

namespace {

struct TFolders
{
    QString Program, Settings;
};

// Fixed at start-up (first use or SetProgramFolders), read-only afterwards.
TFolders &Folders()
{
    static TFolders folders;
    return folders;
}

// Replaces Dest's children, text and attributes with copies of Source's.
void CopyNodeContent(TXmlNode Dest, const TXmlNode &Source)
{
    pugi::xml_node d = Dest.Handle();
    const pugi::xml_node s = Source.Handle();
    if (!d)
        return;
    // Source is read after this, so it must lie outside Dest. An empty Source leaves Dest empty.
    Dest.Clear();
    if (!s)
        return;
    for (pugi::xml_attribute a = s.first_attribute(); a; a = a.next_attribute())
        d.append_copy(a);
    for (pugi::xml_node c = s.first_child(); c; c = c.next_sibling())
        d.append_copy(c);
}

// A language switch translates the folder descriptions of the program's settings.
void PathsSwitchHook(bool)
{
    // The hook is registered inside the TVtParams constructor, when VtParams may still be null.
    if (VtParams)
        VtParams->Paths()->GTTranslate();
}

// Returns codes in the form RunApplication reads: above 32 for a started program, else a reason.
// For a missing /opt/a/run it gives 2 when /opt/a is a folder and 3 when it is not.
int DefaultLauncher(const QString &Exe, const QString &Params, const QString &Dir)
{
    const QFileInfo info(Exe);
    if (!info.exists())
        return QFileInfo(info.path()).isDir() ? 2 : 3;
    bool started = false;
    // Folders carry the execute permission too, so they are kept out here and opened by the
    // desktop. Params reaches executables only.
    if (info.isExecutable() && !info.isDir())
        started = QProcess::startDetached(Exe, QProcess::splitCommand(Params), Dir);
    else
        // A document opens in the program the desktop associates with it.
        started = QProcess::startDetached(QStringLiteral("xdg-open"), {Exe}, Dir);
    if (started)
        return 42;
    return info.isReadable() ? 0 : 5;
}

} // namespace

QString ProgramFolder()
{
    TFolders &f = Folders();
    if (f.Program.isEmpty())
        f.Program = WithDelimiter(QCoreApplication::applicationDirPath());
    return f.Program;
}

QString SharedDataFolder()
{
    const QString program = ProgramFolder();
    // For a program in /opt/x/bin/ the share folder of /opt/x is tried first, then that of /opt.
    for (const char *up : {"../", "../../"}) {
        const QString dir = QDir::cleanPath(program + QLatin1String(up) + QStringLiteral("share/talvenor"));
        if (QFileInfo(dir).isDir())
            return WithDelimiter(dir);
    }
    return {};
}

QString ShippedFile(const QString &Name)
{
    const QString beside = ProgramFolder() + Name;
    if (QFileInfo::exists(beside))
        return beside;
    const QString data = SharedDataFolder();
    if (!data.isEmpty() && QFileInfo::exists(data + Name))
        return data + Name;
    // Found in neither place: the name beside the program is returned, so the result is a full
    // name but need not exist.
    return beside;
}

QString SettingsFolder()
{
    TFolders &f = Folders();
    if (f.Settings.isEmpty()) {
        // An existing Settings folder next to the program wins over the user's configuration
        // folder. If GetShellFolder raises, the stored value stays empty and the next call tries
        // again.
        const QString beside = ProgramFolder() + QStringLiteral("Settings/");
        if (QDir(beside).exists()) {
            f.Settings = beside;
        } else {
            f.Settings = GetShellFolder(CSIDL_APPDATA) + QStringLiteral("Vorta10/");
            QDir().mkpath(f.Settings);
        }
    }
    return f.Settings;
}

void SetProgramFolders(const QString &AProgramFolder, const QString &ASettingsFolder)
{
    TFolders &f = Folders();
    f.Program = WithDelimiter(AProgramFolder);
    f.Settings = WithDelimiter(ASettingsFolder);
}

QString GetShellFolder(uint16_t FolderId)
{
    QStandardPaths::StandardLocation location;
    switch (FolderId) {
    case CSIDL_PERSONAL:
        location = QStandardPaths::DocumentsLocation;
        break;
    case CSIDL_APPDATA:
        location = QStandardPaths::GenericConfigLocation;
        break;
    case CSIDL_LOCAL_APPDATA:
        location = QStandardPaths::GenericDataLocation;
        break;
    default:
        throw Exception("Can not find application data directory");
    }
    const QString folder = QStandardPaths::writableLocation(location);
    if (folder.isEmpty() || !QDir().mkpath(folder))
        throw Exception("Can not find application data directory");
    return WithDelimiter(folder);
}

// ---------------------------------------------------------------------------

TVtParams::TVtParams(const QString &AFileName, bool ASaveOnDestroy, TDraftModuleState *Draft, IRegistry *Registry)
    : FFileName(AFileName), FSaveOnDestroy(ASaveOnDestroy), FDraft(Draft ? Draft : &DraftModuleState()),
      FFormDoc(std::make_unique<TNativeXml>("FormData")), FColors(std::make_unique<TVtParamsColors>(FDraft)),
      FParamsGL(std::make_unique<TVtParamsGL>()), FPaths(std::make_shared<TVtParamsPaths>(Registry)),
      FMebel(std::make_unique<TVtParamsMebel>()), FLines(std::make_unique<TVtParamsLines>(FDraft)),
      FText(std::make_unique<TVtParamsText>()), FMain(std::make_unique<TVtParamsMain>()),
      FDrawing(std::make_unique<TVtParamsDrawing>(FDraft)),
      FClipboardPasteParams(std::make_unique<TVtModelViewParams>()),
      FSaveToLinesParams(std::make_unique<TVtModelViewParams>()),
      FPrintModelParams(std::make_unique<TVtModelViewParams>()),
      FModelTreeOptions(std::make_unique<TVtModelTreeOptions>()),
      FSettingsNotificationMessage(TBroadcastChannel::RegisterMessage(QStringLiteral("Vorta10OptionsChanged"))),
      FLauncher(DefaultLauncher), FMessages(std::make_unique<TMessageList>())
{
    // A file edited by hand must not stop the program from starting.
    FModelTreeOptions->SetLenient(true);
    // The settings file is not read here; that takes a call of LoadFromIni or Reload.
    TLocalization::RegisterSwitchHook(&PathsSwitchHook, TLocalization::hoSettings);
}

TVtParams::~TVtParams()
{
    if (FSaveOnDestroy && !FFileName.isEmpty()) {
        try {
            SaveToIni();
        } catch (...) {
            // Nobody is left to tell; the file on disk is as it was.
        }
    }
}

std::shared_ptr<IPathInterface> TVtParams::PathInterface() const
{
    // Shared ownership: a holder of the interface keeps the paths alive after this object is gone.
    return FPaths;
}

void TVtParams::Reload()
{
    if (FFileName.isEmpty())
        return;
    LoadFromIni();
    // Reread only when it is already in use; otherwise CutEdgeDoc reads the file on first demand.
    if (FCutEdgeDoc) {
        try {
            FCutEdgeDoc->LoadFromFile(CutEdgeFileName());
        } catch (const EStreamError &) {
            // Keeps what was read.
        }
    }
}

void TVtParams::LoadFromIni()
{
    auto doc = std::make_unique<TNativeXml>("Settings");
    try {
        doc->LoadFromFile(FFileName);
    } catch (const EStreamError &) {
        // Missing, unreadable or damaged: every section takes its defaults.
        doc->Clear();
    }
    FMessages->Clear();
    // Nothing of ours nests deep; what does would only cost memory and time
    // on every save.
    if (doc->Root().CutDeeperThan(MaxDepth))
        FMessages->Msg(TranslateFormat("В файле настроек \"%s\" отброшены элементы, вложенные глубже %d уровней.",
                                       QDir::toNativeSeparators(FFileName), MaxDepth),
                       imkWarning);
    TSettingsReadNotes notes;
    bool whole = true;
    try {
        LoadSections(doc->Root());
    } catch (const EStreamError &) {
        // Sections read so far keep their values.
        whole = false;
    }
    // A value put in place of what the file holds is told, or the next save
    // would write it over the user's value without a word.
    if (!notes.Notes().isEmpty())
        FMessages->Msg(TranslateFormat("В файле настроек \"%s\" есть значения, которые не подходят своим ключам; "
                                       "вместо них взяты значения по умолчанию:",
                                       QDir::toNativeSeparators(FFileName)) +
                           QLatin1Char('\n') + notes.Notes().join(QLatin1Char('\n')),
                       imkWarning);
    // After a broken-off load the earlier form data stays in use, and the sections behind the
    // failing one keep their former values.
    if (!whole)
        return;
    // "FormData" is taken over with the document it came in, not copied.
    FFormDoc = std::move(doc);
    // The document's root is now "Settings", with the form data one level down. Nodes handed out
    // earlier belong to the replaced document and must not be used after a load.
    FFormDataIsRoot = false;
}

void TVtParams::LoadSections(TXmlNode Root)
{
    // Each section's element, appended when the file has none.
    const TXmlKeyIndex sections(Root);
    const auto section = [&](const char *Name) {
        const TXmlNode n = sections.FindNode(Name);
        return n ? n : Root.NodeNew(Name);
    };
    FMain->LoadFromXml(section("Main"));
    FPaths->LoadFromXml(section("Paths"));
    FParamsGL->LoadFromXml(section("Set3D"));
    FColors->LoadFromXml(section("Colors"));
    FMebel->LoadFromXml(section("Furniture"));
    FLines->LoadFromXml(section("Lines"));
    FText->LoadFromXml(section("Text"));
    FDrawing->LoadFromXml(section("Drawings"));
    FFurnPositions.LoadFromXml(section("FurnPositions"));
    TDialogs::LoadFromXml(section("Dialogs"));
    FClipboardPasteParams->LoadFromXml(section("ClipboardPasteParams"));
    FSaveToLinesParams->LoadFromXml(section("SaveToLinesParams"));
    FPrintModelParams->LoadFromXml(section("PrintModelParams"));
    FModelTreeOptions->LoadFrom(section("ModelTree"));
    // Called for its side effect: FormData() looks this element up without creating it, so it has
    // to exist before the document is taken over.
    section("FormData");
}

void TVtParams::SaveToIni()
{
    if (FFileName.isEmpty())
        return;
    TNativeXml doc("Settings");
    try {
        // Starting from the file's present content keeps elements that none of the groups writes;
        // an unreadable file is replaced by a fresh document.
        doc.LoadFromFile(FFileName);
    } catch (const EStreamError &) {
        doc.Clear();
    }
    TXmlNode root = doc.Root();
    root.CutDeeperThan(MaxDepth);
    root.SetName("Settings");
    doc.SetXmlFormat(xfReadable);
    FMain->SaveToXml(root.NodeFindOrCreate("Main"));
    FMebel->SaveToXml(root.NodeFindOrCreate("Furniture"));
    FPaths->SaveToXml(root.NodeFindOrCreate("Paths"));
    FParamsGL->SaveToXml(root.NodeFindOrCreate("Set3D"));
    FColors->SaveToXml(root.NodeFindOrCreate("Colors"));
    FLines->SaveToXml(root.NodeFindOrCreate("Lines"));
    FText->SaveToXml(root.NodeFindOrCreate("Text"));
    FDrawing->SaveToXml(root.NodeFindOrCreate("Drawings"));
    FFurnPositions.SaveToXml(root.NodeFindOrCreate("FurnPositions"));
    TDialogs::SaveToXml(root.NodeFindOrCreate("Dialogs"));
    FClipboardPasteParams->SaveToXml(root.NodeFindOrCreate("ClipboardPasteParams"));
    FSaveToLinesParams->SaveToXml(root.NodeFindOrCreate("SaveToLinesParams"));
    FPrintModelParams->SaveToXml(root.NodeFindOrCreate("PrintModelParams"));
    FModelTreeOptions->SaveTo(root.NodeFindOrCreate("ModelTree"));
    // Forms edit FFormDoc, a different document, so their data is copied in as a whole and
    // replaces what the file held.
    CopyNodeContent(root.NodeFindOrCreate("FormData"), FormData());
    try {
        doc.SaveToFile(FFileName);
    } catch (const EStreamError &e) {
        // The old file stays as it was; the settings in memory are still valid.
        TellSaveFailure(FFileName, e);
        return;
    }
    if (FCutEdgeDoc) {
        try {
            FCutEdgeDoc->SaveToFile(CutEdgeFileName());
        } catch (const EStreamError &e) {
            TellSaveFailure(CutEdgeFileName(), e);
            return;
        }
    }
    // Reached when everything was written, so a new failure after a good save is told again.
    FSaveFailureTold = false;
}

void TVtParams::TellSaveFailure(const QString &AFileName, const Exception &E)
{
    // Settings are saved often and without the user asking: one box, not
    // one per attempt.
    if (std::exchange(FSaveFailureTold, true))
        return;
    TDialogs::ErrBox(TranslateFormat("Не удалось сохранить настройки в файл \"%s\".", QDir::toNativeSeparators(AFileName)) +
                     QLatin1Char('\n') + ErrorReasonText(E));
}

QString TVtParams::CutEdgeFileName() const
{
    // Without a settings file there is no name, and the cut edge document then lives in memory
    // alone. Otherwise /home/u/a.xml gives /home/u/CutEdge.xml.
    if (FFileName.isEmpty())
        return QString();
    return WithDelimiter(QFileInfo(FFileName).path()) + QStringLiteral("CutEdge.xml");
}

TCutEdgeDocument *TVtParams::CutEdgeDoc()
{
    // Created before it is read, so a failed read is not repeated at the next call. Reload reads
    // into the same object, which keeps returned pointers good.
    if (!FCutEdgeDoc) {
        FCutEdgeDoc = std::make_unique<TCutEdgeDocument>();
        const QString name = CutEdgeFileName();
        if (!name.isEmpty()) {
            try {
                FCutEdgeDoc->LoadFromFile(name);
            } catch (const EStreamError &) {
                // Keeps what was read.
            }
        }
    }
    return FCutEdgeDoc.get();
}

TXmlNode TVtParams::FormData()
{
    const TXmlNode root = FFormDoc->Root();
    // When the flag is set the document holds nothing but form data; after a complete load they
    // are an element of the settings document.
    return FFormDataIsRoot ? root : root.FindNode("FormData");
}

TXmlNode TVtParams::GetFormParams(const QByteArray &ClassName)
{
    // Asking is enough to create the element, and the next save writes it even when empty.
    return FormData().NodeFindOrCreate(ClassName);
}

TXmlNode TVtParams::GetFormParams(const QObject *Form)
{
    return GetFormParams(QByteArray(Form->metaObject()->className()));
}

namespace {

QByteArray ColumnKey(int Index)
{
    return QByteArrayLiteral("Col") + QByteArray::number(Index);
}

} // namespace

void TVtParams::LoadGridColumns(const QString &AName, int FixedCols, std::vector<int> &Widths)
{
    // With nothing but fixed columns there is nothing to read, and the early return avoids
    // creating empty elements.
    if (FixedCols < 0 || size_t(FixedCols) >= Widths.size())
        return;
    const TXmlNode cols = FormData().NodeFindOrCreate(AName.toUtf8()).NodeFindOrCreate("ColWidths");
    // Keys carry the column's index in the whole grid: three widths with one fixed column use Col1
    // and Col2. A missing entry leaves the width passed in.
    for (size_t i = size_t(FixedCols); i < Widths.size(); ++i)
        Widths[i] = cols.ReadInteger(ColumnKey(int(i)), Widths[i]);
}

void TVtParams::SaveGridColumns(const QString &AName, int FixedCols, const std::vector<int> &Widths)
{
    if (FixedCols < 0 || size_t(FixedCols) >= Widths.size())
        return;
    TXmlNode cols = FormData().NodeFindOrCreate(AName.toUtf8()).NodeFindOrCreate("ColWidths");
    // Changes the document in memory; the file gets it at the next SaveToIni.
    for (size_t i = size_t(FixedCols); i < Widths.size(); ++i)
        cols.WriteInteger(ColumnKey(int(i)), Widths[i]);
}

bool TVtParams::RunApplication(const QString &ExeName, const QString &FileName, const QString &Params)
{
    QString exe = ExeName;
    // A bare name is taken from the EXE folder; a name with either slash is used as given.
    if (!exe.contains(QLatin1Char('/')) && !exe.contains(QLatin1Char('\\')))
        exe = FPaths->EXEDir() + exe;
    // The quotes keep a name with spaces together when DefaultLauncher splits the command: "/a
    // b/c.x" -q gives two arguments. Without a file the string starts with a space, which the
    // splitting ignores.
    const QString file = FileName.isEmpty() ? QString() : QLatin1Char('"') + FileName + QLatin1Char('"');
    const int result = FLauncher(exe, file + QLatin1Char(' ') + Params, FPaths->EXEDir());
    if (result > 32)
        return true;
    QString reason;
    // DefaultLauncher fails with 0, 2, 3 or 5; a code without a text of its own is shown as a
    // number.
    switch (result) {
    case 0:
    case 8:
        reason = TranslateText("Недостаточно ресурсов");
        break;
    case 2:
        reason = TranslateText("Файл не найден");
        break;
    case 3:
        reason = TranslateText("Путь не найден");
        break;
    case 5:
        reason = TranslateText("Доступ запрещен");
        break;
    case 11:
        reason = TranslateText("Файл поврежден");
        break;
    default:
        reason = TranslateFormat("Код ошибки = %d", result);
        break;
    }
    TDialogs::ErrBox(TranslateFormat("Ошибка запуска файла %s: %s", exe, reason));
    return false;
}
