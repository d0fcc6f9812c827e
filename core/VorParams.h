// The user settings of the program: one TVtParams object with its sections,
// kept in "Settings.xml" in the settings folder, and the program and settings
// folders every other part of the system uses.
//
// The settings file is shared by the suite's programs: a save merges into the
// file on disk (sections this program does not know stay where they are), and
// two saves in a row give the same bytes. Every save goes through a temporary
// file renamed over the old one.
//
// Main thread only.
#pragma once

#include "core/Options3D.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class Exception;
class IPathInterface;
class IRegistry;
class QObject;
class TCutEdgeDocument;
class TMessageList;
class TNativeXml;
class TXmlNode;
class TVtModelTreeOptions;
class TVtModelViewParams;
class TVtParamsColors;
class TVtParamsDrawing;
class TVtParamsGL;
class TVtParamsLines;
class TVtParamsMain;
class TVtParamsMebel;
class TVtParamsPaths;
class TVtParamsText;
struct TDraftModuleState;

// ---------------------------------------------------------------------------
// Folders (each ends with "/").

// The folder of the running program's executable.
QString ProgramFolder();
// "Settings/" beside the program when that folder exists (nothing is then
// written under the user's profile), else "Vorta10/" in the user's
// configuration folder (XDG), created on first use.
QString SettingsFolder();
// Fixes both folders; a folder left empty is chosen as above. The program
// calls nothing (the first use chooses); tests point them at temporary folders.
void SetProgramFolders(const QString &AProgramFolder, const QString &ASettingsFolder = QString());

// The shell folders the settings ask for.
enum : uint16_t { CSIDL_PERSONAL = 5, CSIDL_APPDATA = 26, CSIDL_LOCAL_APPDATA = 28 };
// The user's folder of that kind (XDG, through QStandardPaths), created when
// missing, with a trailing "/". Raises Exception "Can not find application
// data directory" when there is none.
QString GetShellFolder(uint16_t FolderId);

// ---------------------------------------------------------------------------

class TVtParams
{
public:
    // Sections with their own defaults; the file is not read (see Reload).
    // An empty file name: nothing is ever loaded or saved. Draft: the drafting
    // module's values the sections read into and write from (null: the
    // program's one, DraftModuleState()). Registry: see TVtParamsPaths.
    TVtParams(const QString &AFileName, bool ASaveOnDestroy, TDraftModuleState *Draft = nullptr,
              IRegistry *Registry = nullptr);
    // Saves first when made with ASaveOnDestroy and a file name.
    ~TVtParams();
    TVtParams(const TVtParams &) = delete;
    TVtParams &operator=(const TVtParams &) = delete;

    // Reads every section from the file (sections and values the file lacks
    // take their defaults), then reloads the groove and edge-cut document when
    // it exists. A missing or damaged file gives the defaults; a value out of
    // range or not convertible takes its default and the rest is read.
    void Reload();
    // Merges every section into the file; a failed write changes nothing on
    // disk (the settings in memory stay valid) and is told in an error box,
    // once until a save succeeds again.
    void SaveToIni();
    // Notes of the last Reload on what of the file was left out: elements
    // nested deeper than the settings keep (MaxDepth levels below the root).
    const TMessageList &Messages() const noexcept { return *FMessages; }
    static constexpr int MaxDepth = 32;

    const QString &FileName() const noexcept { return FFileName; }
    TVtParamsColors *Colors() const noexcept { return FColors.get(); }
    TVtParamsGL *GLPar() const noexcept { return FParamsGL.get(); }
    TVtParamsPaths *Paths() const noexcept { return FPaths.get(); }
    // The folder table for other modules; it lives as long as any holder.
    std::shared_ptr<IPathInterface> PathInterface() const;
    TVtParamsMebel *Mebel() const noexcept { return FMebel.get(); }
    TVtParamsLines *Lines() const noexcept { return FLines.get(); }
    TVtParamsText *Text() const noexcept { return FText.get(); }
    TVtParamsMain *Main() const noexcept { return FMain.get(); }
    TVtParamsDrawing *Drawing() const noexcept { return FDrawing.get(); }
    TVtModelViewParams *ClipboardPasteParams() const noexcept { return FClipboardPasteParams.get(); }
    TVtModelViewParams *SaveToLinesParams() const noexcept { return FSaveToLinesParams.get(); }
    TVtModelViewParams *PrintModelParams() const noexcept { return FPrintModelParams.get(); }
    TVtModelTreeOptions *ModelTree() const noexcept { return FModelTreeOptions.get(); }
    const TFurnPositionOptions &FurnPositions() const noexcept { return FFurnPositions; }
    void SetFurnPositions(const TFurnPositionOptions &AValue) noexcept { FFurnPositions = AValue; }
    // The message other programs may be told through that settings changed.
    uint32_t SettingsNotificationMessage() const noexcept { return FSettingsNotificationMessage; }

    // The groove and edge-cut document, made and loaded from CutEdgeFileName
    // on first use (a file it can't read leaves what was read).
    TCutEdgeDocument *CutEdgeDoc();
    // "CutEdge.xml" beside the settings file; empty without a file name.
    QString CutEdgeFileName() const;

    // Per-window data ("FormData"): the child named after the window's class
    // (its meta-object class name), created when missing. Nodes given out
    // stay valid until the next Reload; windows ask again each time.
    TXmlNode GetFormParams(const QObject *Form);
    TXmlNode GetFormParams(const QByteArray &ClassName);
    TXmlNode FormData();

    // Column widths of a grid under "FormData"/AName/"ColWidths", one element
    // "Col<i>" per column i from FixedCols to Widths.size()-1. Loading sets the
    // widths whose element exists and leaves the others.
    void LoadGridColumns(const QString &AName, int FixedCols, std::vector<int> &Widths);
    void SaveGridColumns(const QString &AName, int FixedCols, const std::vector<int> &Widths);

    // Starts ExeName (in the program folder when it has no folder) with the
    // quoted FileName and Params, in the program folder. On failure shows
    // "Ошибка запуска файла %s: %s" and returns false.
    bool RunApplication(const QString &ExeName, const QString &FileName, const QString &Params);
    // How programs are started: returns the shell's result (above 32 is
    // success; 2 file, 3 path not found, 5 access denied ...). Tests replace it.
    using TLauncher = std::function<int(const QString &Exe, const QString &Params, const QString &Dir)>;
    void SetLauncher(TLauncher ALauncher) { FLauncher = std::move(ALauncher); }

private:
    void LoadFromIni();
    void TellSaveFailure(const QString &AFileName, const Exception &E);
    void LoadSections(TXmlNode Root);

    QString FFileName;
    bool FSaveOnDestroy;
    TDraftModuleState *FDraft;
    // The document "FormData" lives in: its own at first, then the file's
    // document of the last load.
    std::unique_ptr<TNativeXml> FFormDoc;
    bool FFormDataIsRoot = true;
    std::unique_ptr<TVtParamsColors> FColors;
    std::unique_ptr<TVtParamsGL> FParamsGL;
    std::shared_ptr<TVtParamsPaths> FPaths;
    std::unique_ptr<TVtParamsMebel> FMebel;
    std::unique_ptr<TVtParamsLines> FLines;
    std::unique_ptr<TVtParamsText> FText;
    std::unique_ptr<TVtParamsMain> FMain;
    std::unique_ptr<TVtParamsDrawing> FDrawing;
    std::unique_ptr<TVtModelViewParams> FClipboardPasteParams, FSaveToLinesParams, FPrintModelParams;
    std::unique_ptr<TVtModelTreeOptions> FModelTreeOptions;
    TFurnPositionOptions FFurnPositions{};
    uint32_t FSettingsNotificationMessage = 0;
    std::unique_ptr<TCutEdgeDocument> FCutEdgeDoc;
    TLauncher FLauncher;
    std::unique_ptr<TMessageList> FMessages;
    bool FSaveFailureTold = false;   // since the last save that succeeded
};

// The program's one settings object, made by the main window at start-up
// (unless a host made it first); null until then.
extern TVtParams *VtParams;
