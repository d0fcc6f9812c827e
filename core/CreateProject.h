// Project lists: an ordered list of the suite's documents that belong
// together (models, drawings, library documents, cutting lists, cabinets,
// fragments and nested projects), each with a designation, a quantity, a note
// and a comment, plus what the cutting and costing modules reported. Stored as
// XML (".qprj"); older lists are dBase tables.
//
// Entry names are relative to the folder the settings give for the entry's
// kind. Before use, CreateListAllFiles loads the nested projects, finds cycles
// and missing files and carries designations and quantities down the nesting;
// FirstFile, NextFile and CurrentFile then walk the files depth first.
//
// Main thread only.
#pragma once

#include "platform/Events.h"
#include "platform/SysUtils.h"

#include <QString>

#include <cstdint>
#include <memory>
#include <vector>

class IPathInterface;
class TNativeXml;
class TXmlNode;

// The failures of an older dBase project list: broken structure, files
// outside the configured folders.
TV_DECLARE_EXCEPTION(EProjectListError, EFilerError);

// ---------------------------------------------------------------------------
// What the cutting and costing modules report.

class TParamExternalInfo : public TObject
{
public:
    // Reads Name, Article and Value (0 when missing) and becomes active.
    virtual void LoadFromNode(const TXmlNode &SrcNode);
    // Writes what LoadFromNode reads; Active is not stored.
    virtual void SaveToNode(TXmlNode SrcNode) const;
    // An empty parameter of the same kind.
    virtual std::unique_ptr<TParamExternalInfo> NewLike() const;
    // Copies by writing into a temporary node and reading it (so the copy is
    // active).
    void Assign(const TParamExternalInfo &Src);

    QString Name;
    QString Article;
    double Value = 0;
    bool Active = false;
};

class TParamCuttingInfo : public TParamExternalInfo
{
public:
    void LoadFromNode(const TXmlNode &SrcNode) override;
    void SaveToNode(TXmlNode SrcNode) const override;
    std::unique_ptr<TParamExternalInfo> NewLike() const override;

    double SquareBandsRotate = 0;
    double LengthCuts = 0;
    double CountRotatePanel = 0;
    double CountSizes = 0;
    double CountCuts = 0;
};

class TParamEstimateInfo : public TParamExternalInfo
{
public:
    enum TTypeData : uint8_t { tpMaterial, tpOperation };

    static std::unique_ptr<TParamEstimateInfo> CreateMaterial();
    static std::unique_ptr<TParamEstimateInfo> CreateOperation();
    std::unique_ptr<TParamExternalInfo> NewLike() const override;

    bool IsMaterial() const noexcept { return TypeData == tpMaterial; }
    bool IsOperation() const noexcept { return TypeData == tpOperation; }

    TTypeData TypeData = tpMaterial;
};

// A list of parameters stored under the element NODE_HEAD.
class TExternalInfo : public TObject
{
public:
    explicit TExternalInfo(const QString &ANode_Head);
    ~TExternalInfo() override;
    TExternalInfo(const TExternalInfo &) = delete;
    TExternalInfo &operator=(const TExternalInfo &) = delete;

    // A parameter with the same Name and Article (ignoring case) is replaced:
    // the first such goes, Param is appended.
    void Add(std::unique_ptr<TParamExternalInfo> Param);
    // EListError outside 0..Count-1.
    void Delete(int Index);
    // Copies of Src's parameters, made as this info's kind (a cutting info
    // keeps its ProductCount).
    virtual void Assign(const TExternalInfo &Src);
    int Count() const noexcept { return int(FListParam.size()); }
    TParamExternalInfo *Items(int Index) const;
    bool HasInfo() const noexcept { return !FListParam.empty(); }
    const QString &NODE_HEAD() const noexcept { return FNodeHead; }

    virtual void Clear();
    // The parameters of the element "Parameters" under SrcNode.
    virtual void LoadFromNode(const TXmlNode &SrcNode);
    // Replaces SrcNode's children by "Parameters" with one "Parameter" each.
    virtual void SaveToNode(TXmlNode SrcNode) const;
    // The element NODE_HEAD under the root of an XML text; empty text clears.
    virtual void LoadFromString(const QString &Value);
    // Empty without parameters, else a document "Document" holding NODE_HEAD.
    virtual QString SaveToString() const;

protected:
    // A new parameter of this info's kind.
    virtual std::unique_ptr<TParamExternalInfo> NewParam() const;

    std::vector<std::unique_ptr<TParamExternalInfo>> FListParam;

private:
    QString FNodeHead;
};

class TCuttingInfo : public TExternalInfo
{
public:
    TCuttingInfo();
    void Clear() override;
    void LoadFromNode(const TXmlNode &SrcNode) override;
    void SaveToNode(TXmlNode SrcNode) const override;

    int32_t ProductCount = 1;

protected:
    std::unique_ptr<TParamExternalInfo> NewParam() const override;
};

// The costing module's document, kept as received: its counted materials
// and operations are the parameters, and it is written back unchanged.
class TEstimateInfo : public TExternalInfo
{
public:
    TEstimateInfo();
    // The parameters, each a material or an operation as in Src; not the
    // source text.
    void Assign(const TExternalInfo &Src) override;
    void Clear() override;
    // Keeps Value; the children of "Materials" and "Operations" whose
    // "CountHand" is not 0 become the parameters, their Value the count.
    void LoadFromString(const QString &Value) override;
    QString SaveToString() const override { return FSource; }
    const QString &Source() const noexcept { return FSource; }

protected:
    std::unique_ptr<TParamExternalInfo> NewParam() const override;

private:
    QString FSource;
};

// ---------------------------------------------------------------------------

// A project, and each entry of one.
class TProjectFile : public TObject
{
public:
    enum TProjectFileType : uint8_t { pftModel, pftLibrary, pftCutting, pftProject, pftCabinet, pftFragment };

    // Bounds of an expansion: the files of the project and of every project
    // nested in it, and the levels of nesting below it.
    static constexpr int MaxFiles = 100000;
    static constexpr int MaxNesting = 64;

    // Used while expanding.
    struct TProjectSign
    {
        bool HasSignPrj = false;
        bool IsIncCount = false;
        QString SepSign;
    };

    // A project taking its folders from Path (which may be null: no folders).
    explicit TProjectFile(std::shared_ptr<IPathInterface> Path);
    ~TProjectFile() override;
    TProjectFile(const TProjectFile &) = delete;
    TProjectFile &operator=(const TProjectFile &) = delete;

    // Appends an entry of the kind AName's extension gives; its index.
    int AddItem(const QString &AName, const QString &ASubName, const QString &ASign);
    // The first entry with that Name and SubName, ignoring case; null if none.
    TProjectFile *FindItem(const QString &AName, const QString &ASubName) const;
    // EListError outside 0..Count-1.
    void Delete(int Index);
    // False when either index is outside the entries.
    bool Exchange(int A, int B);
    // Empties ProjectName, the entries and both infos.
    void Clear();
    void ClearInfo();
    void ClearInfoCutting();
    void ClearInfoEstimate();
    // Locale-aware, case-sensitive; not stable.
    void SortByName();
    void SortBySign();
    void SortByCountFile();

    int Count() const noexcept { return int(FList.size()); }
    // The entry of a project; null for an entry of another kind or an index
    // outside the entries.
    TProjectFile *Items(int Index) const;
    bool IsFileProject() const noexcept { return FFileType == pftProject; }
    // The entry's file on disk: an absolute Name as it stands, else the
    // kind's folder + Name, or the file of that name beside the project list
    // holding the entry when an expansion found it only there.
    QString FileName() const;
    // FileName, and for a library entry "\\" + SubName.
    QString FullName() const;
    bool HasInfoCutting() const noexcept { return FCuttingInfo->HasInfo(); }
    bool HasInfoEstimate() const noexcept { return FEstimateInfo->HasInfo(); }
    bool HasInfo() const noexcept { return HasInfoCutting() || HasInfoEstimate(); }

    // When FileName begins with SrcFolder (ignoring case, "\" and "/" alike),
    // cuts it off and gives true; otherwise false and FileName unchanged.
    static bool ContainsFolder(const QString &SrcFolder, QString &FileName);

    // ".qprj" (XML) or ".dbf" (an older list), any letter case; false for
    // other names and for entries that can't be read. XML that can't be
    // parsed raises EReadError; an older list with a broken structure or
    // files outside the configured folders raises EProjectListError.
    bool LoadFromFile(const QString &FileName);
    // The XML text of a project; false for empty text. Keeps ProjectName.
    bool LoadFromString(const QString &Value);
    // Writes the XML file, keeping other elements of an existing one. A list
    // read only up to its bound (see CutAtLimit) raises EProjectListError.
    void SaveToFile(const QString &FileName);
    QString SaveToString();
    // Reading stopped one entry past MaxFiles: the expansion refuses the
    // list, and it is never written back shortened.
    bool CutAtLimit() const noexcept { return FCut; }

    // Loads the nested projects and carries designations (HasSignPrj: the
    // enclosing one, SepSign, then the entry's) and counts (IsIncCount:
    // multiplied) down the nesting. A cycle, a missing file, a damaged older
    // list or an expansion beyond MaxFiles or MaxNesting is shown to the user
    // and gives false, the project partly expanded. With KeepMissingFiles a
    // missing file that is no project stays in the walk for the caller to
    // report with the others it can not read.
    bool CreateListAllFiles(bool HasSignPrj, const QString &SepSign, bool IsIncCount, bool KeepMissingFiles = false);

    // The walk over the files of an expanded project: the entries that are
    // no projects, depth first in list order.
    void FirstFile();
    void NextFile();
    TProjectFile *CurrentFile() const;
    bool EofFiles() const noexcept { return FCurrentItem >= Count(); }

    // True when Src holds an element "CountHand" with a number other than 0.
    static bool HasEstimateInfoCountHand(const QString &Src);

    TProjectFileType FileType() const noexcept { return FFileType; }
    void SetFileType(TProjectFileType Value) noexcept { FFileType = Value; }
    const QString &ProjectName() const noexcept { return FProjectName; }
    int32_t CountFile() const noexcept { return FCountFile; }
    // 0 or less stores 1.
    void SetCountFile(int32_t Value) noexcept { FCountFile = Value < 1 ? 1 : Value; }
    TCuttingInfo *CuttingInfo() const noexcept { return FCuttingInfo.get(); }
    TEstimateInfo *EstimateInfo() const noexcept { return FEstimateInfo.get(); }
    const std::shared_ptr<IPathInterface> &PathInterface() const noexcept { return FIPathInterface; }

    QString Name;
    QString SubName;
    QString Sign;
    QString Note;
    QString Comment;

private:
    enum class TExpandResult : uint8_t { Done, Cycle, Missing, TooMany, TooDeep };
    struct TExpansion;

    QString Folder() const;
    bool LoadFromXml(TNativeXml &Doc);
    // Counts the entries of a ".qprj" file as a stream, and past MaxFiles
    // reads them up to one past it, one entry at a time: true when that
    // decided the reading (Read: stopped one past MaxFiles, or false for an
    // entry that can't be read), false when the list is within the bound (or
    // the stream can't tell) and the whole document is to be read. A list of
    // millions costs what MaxFiles cost.
    bool StreamToLimit(const QString &FileName, bool &Read);
    // Appends the entry Node describes; false for an entry of a kind this
    // program doesn't know or holding a number that is none.
    bool ReadEntry(const TXmlNode &Node);
    // False when the table can't be read.
    bool LoadFromDbf(const QString &FileName);
    void WriteXml(TNativeXml &Doc);
    // True (and CutAtLimit set) once more than MaxFiles entries are read.
    bool StopAtLimit();
    void RefuseCut() const;
    TExpandResult Expand(TExpansion &E);
    // Takes the expansion of Item to this project's sign and count.
    void CarryDown(const TExpansion &E, TProjectFile &Item) const;
    // Becomes a copy of Src as loaded: its file, entries and infos.
    void CopyLoaded(const TProjectFile &Src);
    // Moves on from the current entry to the first that yields a file.
    void SkipEmpty();

    std::vector<std::unique_ptr<TProjectFile>> FList;
    TProjectFileType FFileType = pftProject;
    QString FProjectName;
    std::shared_ptr<IPathInterface> FIPathInterface;
    int32_t FCountFile = 1;
    int32_t FCurrentItem = -1;
    std::unique_ptr<TCuttingInfo> FCuttingInfo;
    std::unique_ptr<TEstimateInfo> FEstimateInfo;
    // Where an expansion found the entry's file beside its project list;
    // empty when it lies in its kind's folder.
    QString FBesideList;
    bool FCut = false;
};
