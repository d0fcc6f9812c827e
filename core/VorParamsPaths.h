// The folder table of the settings ("Paths"): one entry per kind of document
// the suite handles, with its folder, extensions, translated description and
// the kind of open dialog that shows its files.
//
// Folders inside the program folder are stored relative ("./" and the rest) so
// that the program folder can move; files of the earlier program hold ".\" and
// backslashes, which read the same. Folders end with "/".
#pragma once

#include <QString>

#include <cstdint>
#include <memory>
#include <vector>

class IRegistry;
class TXmlNode;

// Path with a trailing "/" unless empty or already ending with one.
inline QString WithDelimiter(const QString &Path)
{
    return Path.isEmpty() || Path.endsWith(QLatin1Char('/')) ? Path : Path + QLatin1Char('/');
}

enum TVtPathType : uint8_t { ptDir, ptFile };
enum TVtDialogType : uint8_t { dtDefault, dtPreview, dtPicture };

// The folder table as other modules see it (the project lists receive it).
// Each operation gives the expanded path of one entry.
class IPathInterface
{
public:
    virtual ~IPathInterface();
    virtual QString GetModelsPath() = 0;        // Q3D
    virtual QString GetDrawingsPath() = 0;      // LDW
    virtual QString GetDocLibrariesPath() = 0;  // QYF
    virtual QString GetCabinetsPath() = 0;      // SHN
    virtual QString GetProjectsPath() = 0;      // PRK
    virtual QString GetPanelListsPath() = 0;    // Raskr
    virtual QString GetOrdersPath() = 0;        // BazaZakaz
    virtual QString GetEstimatesPath() = 0;     // CMT
    virtual QString GetFragmentsPath() = 0;     // FRW
    virtual QString GetTexturesPath() = 0;      // TEXTUR
    virtual QString GetOffcutsPath() = 0;       // ObrAndZag
};

class TVtParamsPath
{
public:
    TVtParamsPath() = default;

    // The stored folder: absolute, or "./" and a path below the program folder.
    const QString &RealPath() const noexcept { return FPath; }
    // The stored folder with a leading "." replaced by the program folder; a
    // ptDir entry that is not empty ends with "/".
    QString Path() const;
    // A value that starts with the program folder (exact comparison) is stored
    // as "./" and the rest; any other value as it is. Backslashes of stored
    // paths become "/".
    void SetPath(const QString &Value);

    // Descr, or Descr + " (*.a;*.b)" built from Ext.
    QString DescrWithExt() const;
    // Translates Value into Descr unless Lang already is the language of the
    // translation catalogue.
    void TranslateDescr(const QString &Value);
    const QString &OrigDescr() const noexcept { return FOrigDescr; }

    QString Lang;
    QString Descr;
    QString Ext;   // ".qyn.qyf"
    TVtDialogType DialogType = dtDefault;
    TVtPathType PathType = ptDir;
    // The folder last chosen in a file dialog for this entry in this run.
    QString SavePath;

private:
    QString FPath;
    QString FOrigDescr;
};

class TVtParamsPaths : public IPathInterface
{
public:
    // The entries with their table values (descriptions translated), the
    // program, settings, documents ("Vorta10/" under the user's documents,
    // created) and temporary folders, then LoadFromXml without a node, which
    // applies the rules for missing folders. Registry: where the folder of
    // the Blum program is looked up; null: the stand-in that finds nothing.
    explicit TVtParamsPaths(IRegistry *Registry = nullptr);
    ~TVtParamsPaths() override;
    TVtParamsPaths(const TVtParamsPaths &) = delete;
    TVtParamsPaths &operator=(const TVtParamsPaths &) = delete;

    // An absent node reads every key with its default.
    void LoadFromXml(const TXmlNode &Node);
    void SaveToXml(const TXmlNode &Node) const;
    // Copies the expanded folders of the 38 entries and SavePath.
    void Assign(const TVtParamsPaths &Value);
    // Translates the descriptions into the current language. The program's
    // settings (VtParams) are translated again on every language switch.
    void GTTranslate();

    QString GetModelsPath() override;
    QString GetDrawingsPath() override;
    QString GetDocLibrariesPath() override;
    QString GetCabinetsPath() override;
    QString GetProjectsPath() override;
    QString GetPanelListsPath() override;
    QString GetOrdersPath() override;
    QString GetEstimatesPath() override;
    QString GetFragmentsPath() override;
    QString GetTexturesPath() override;
    QString GetOffcutsPath() override;

    const QString &EXEDir() const noexcept { return FEXE; }
    const QString &DocSet() const noexcept { return FDocSet; }
    const QString &Documents() const noexcept { return FDocuments; }
    const QString &WinTempDir() const noexcept { return FWinTempDir; }
    // Empty: the temporary folder is unknown.
    void SetWinTempDir(const QString &Value) { FWinTempDir = Value; }
    bool SavePath() const noexcept { return FSavePath; }
    void SetSavePath(bool AValue) noexcept { FSavePath = AValue; }
    // The folder autosave files go to (TEMP).
    QString AutoSavePath() const;

    // The 38 entries, in table order.
    static constexpr int EntryCount = 38;
    TVtParamsPath &Entry(int Index) { return *FEntries[Index]; }
    const TVtParamsPath &Entry(int Index) const { return *FEntries[Index]; }
    // The key of an entry in the file ("PathQ3D").
    static const char *EntryKey(int Index);

    TVtParamsPath Q3D, LDW, TEMPLATES, FRW, QYF, FAST, MtBase, BOXES, BOXX, DOORS, DOORX, TXT, PRK, TEXTUR,
        Blum, BlumFiles, ImportExport3D, TEMP, BazaZakaz, CMT, Raskr, Bir, ObrAndZag, Package, PNC, Excel, SHN,
        ShNames, ShFasts, ShAngleSec, ShNormSh, ShAngleSh, ShAngleAn, ShAntr, ShKroms, ShBuilds, ShPatts,
        Script3D;
    // The documents and settings folders, neither stored nor translated.
    TVtParamsPath DocumentsPath, DocSetPath;
    // Folders the user added.
    std::vector<std::unique_ptr<TVtParamsPath>> CustomPaths;
    QString LastActiveDescr;

private:
    TVtParamsPath *FEntries[EntryCount];
    IRegistry *FRegistry;
    QString FEXE, FDocSet, FDocuments, FWinTempDir;
    bool FSavePath = true;
};
