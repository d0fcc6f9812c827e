// Model libraries: many documents of the suite kept in one compound file,
// arranged in a tree of named folders, and the process-wide manager that
// opens documents by a single name "library file\\inner path".
//
// A library keeps its own model of the compound file's elements (core/LibStorage.h):
// changes of the tree and of the documents live in memory until the library is
// saved, and a save writes a whole new compound file beside the old one and
// renames it over, so a failed or interrupted save leaves the previous library
// as it was. A library open for writing holds an exclusive lock on its file.
//
// Inner paths join folder names and the document name with "\"; names compare
// without letter case (Cyrillic too). A library is shared: it lives while an
// ILibraryPtr, a TLibStream or a running operation holds it, and each library
// serialises its operations on a lock of its own, so that a preview thread may
// read a document while the main thread works in the same library.
#pragma once

#include "platform/Classes.h"
#include "platform/NativeXml.h"
#include "platform/SysUtils.h"

#include <QHash>

#include <unordered_map>
#include <utility>

#include <QByteArray>
#include <QSet>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

class TLibrary;
class TLibManager;
class TLibStorage;
class ILibrary;
using ILibraryPtr = std::shared_ptr<ILibrary>;

TV_DECLARE_EXCEPTION(ELibraryError, EStreamError);

// ---------------------------------------------------------------------------
// Names and inner paths.

// The one form of a stored inner path: "/" taken as "\", empty parts (a
// leading, doubled or trailing "\") dropped.
QString NormalizeLibPath(const QString &Path);
// Two names or inner paths of a library are the same when they are equal
// ignoring letter case, after NormalizeLibPath.
bool SameLibPath(const QString &A, const QString &B);
// A key that two names have alike exactly when SameLibPath holds for them.
QString LibPathKey(const QString &Name);

// A library path name is the library file's name, two backslashes and the
// inner path. The separator is looked for from the second character on, so a
// network name beginning with two backslashes is not split there.
QString ExtractLibraryFileName(const QString &Name);   // empty when there is no separator
QString ExtractLibraryInnerPath(const QString &Name);  // the whole name when there is none
inline constexpr const char *LibPathSeparator = "\\\\";

// ---------------------------------------------------------------------------
// The folder tree: the XML document kept in the element "$$Lib_structure$$".
//
// <FileSystem><FilesCount>n</FilesCount><Version>81</Version>
//   <Directory><Name>..</Name> ...subfolders and files... </Directory>
//   <File><Name>doc.q3d</Name><Storage>File7.q3d</Storage></File>
// </FileSystem>
class TLibStructure : public TNativeXml
{
public:
    // Deeper trees are refused as damaged when read.
    static constexpr int MaxDepth = 256;

    explicit TLibStructure(TLibrary *ALib = nullptr);

    TLibrary *Lib() const noexcept { return FLib; }

    // Lookups. A folder part before the last that is missing is passed over
    // (the search goes on from the folder reached so far) unless CreateIsNeed,
    // which creates it and reports it to the library as a new folder.
    TXmlNode GetDirectoryNode(const QString &Path, bool CreateIsNeed);
    TXmlNode GetFileNode(const QString &FileName, bool CreateIsNeed);
    TXmlNode GetObjNode(const QString &Path, bool CreateIsNeed);
    TXmlNode CreateDirectoryNode(const QString &Path) { return GetDirectoryNode(Path, true); }
    TXmlNode CreateFileNode(const QString &FileName, const QString &Storage);
    // Exact lookups: every part of the path must exist. Operations that
    // delete, rename or overwrite use these, so that a mistyped middle folder
    // never lets them reach an object of another folder.
    TXmlNode FindDirectoryExact(const QString &Path);
    TXmlNode FindFileExact(const QString &FileName);
    TXmlNode FindObjExact(const QString &Path);

    // Names of the folder's subfolders (files) in document order; with Nodes,
    // the element of each. ELibraryError when the folder does not exist.
    void GetDirectories(const QString &Path, QStringList &List, std::vector<TXmlNode> *Nodes = nullptr);
    void GetFiles(const QString &Path, QStringList &List, std::vector<TXmlNode> *Nodes = nullptr);

    // "File" + the raised FilesCount + FileExt. A number whose element the
    // compound file already holds (a counter of an older or damaged file
    // behind its elements) is passed over.
    QString GetUniqueFileName(const QString &FileExt);
    int32_t FilesCount();
    int32_t Version();

    // The two objects exchange their places (name, storage and content).
    // ELibraryError "Ошибка перемещения объектов" when one is missing or
    // holds the other.
    void ExchangeObjects(const QString &Obj1, const QString &Obj2);
    void ExchangeNodes(const TXmlNode &Node1, const TXmlNode &Node2);
    // Brings a tree of an older layout to the current one (Version 81).
    void ConvertToNewFormat(TXmlNode Node);

    // Whether a name may be given to a new folder or file: not empty, no
    // separator and no control character (the tree's XML cannot hold them all).
    static bool ValidName(const QString &Name);
    // Whether every part of a path is such a name.
    static bool ValidPath(const QString &Path);

    // Element helpers.
    static bool IsDirectory(const TXmlNode &Node);
    static bool IsFile(const TXmlNode &Node);
    static QString NodeName(const TXmlNode &Node);      // carriage returns dropped
    static void SetNodeName(TXmlNode Node, const QString &Name);
    static QString NodeStorage(const TXmlNode &Node);
    // The inner path of a folder or file element.
    static QString NodePath(const TXmlNode &Node);

    // Reads the XML; the tree is converted and checked (EReadError when it is
    // no structure or deeper than MaxDepth).
    void LoadStructure(const QByteArray &Xml);
    QByteArray SaveStructure();
    // An empty tree.
    void Reset();
    // To be called after the tree was changed other than through this
    // structure's lookups that create (a delete, rename, exchange or an
    // element put back): the folders' indexes are made anew when next asked.
    void Changed() noexcept { FFolders.clear(); }

private:
    TXmlNode Walk(const QString &Path, bool CreateIsNeed, bool Exact);
    void EnsureHeader();
    // The first folder (Dir) or file child of Folder of that name, through
    // an index of the folder's children made when first asked.
    TXmlNode Child(const TXmlNode &Folder, const QString &Name, bool Dir);
    void Added(const TXmlNode &Folder, const TXmlNode &Node, const QString &Name, bool Dir);

    struct TFolderIndex
    {
        QHash<QString, TXmlNode> Dirs, Files;
    };
    TLibrary *FLib;
    std::unordered_map<const void *, TFolderIndex> FFolders;
};

// ---------------------------------------------------------------------------
// The change log: every change of the tree since the last save, so that the
// library can commit them (drop the elements of deleted documents) or revert
// them (bring the tree back and drop the elements of added documents).

class TLibUndoObject
{
public:
    explicit TLibUndoObject(TLibrary *Lib);
    virtual ~TLibUndoObject();
    TLibUndoObject(const TLibUndoObject &) = delete;
    TLibUndoObject &operator=(const TLibUndoObject &) = delete;

    virtual void CommitChanges() = 0;
    virtual void RevertChanges() = 0;
    virtual void Assign(const TLibUndoObject &Src);
    // An empty entry of the same kind for Lib (copying a log).
    virtual std::unique_ptr<TLibUndoObject> NewLike(TLibrary *Lib) const = 0;

    // Deletes the element when the compound file has it, adding its size.
    void DeleteFileInStorrage(const QString &FileName);
    // The same, unless a document of the tree still uses the element.
    void DeleteUnusedStorage(const QString &FileName);

    const QString &Name() const noexcept { return FName; }
    const QString &Path() const noexcept { return FPath; }
    int32_t DeleteFilesSize() const noexcept { return FDeleteFilesSize; }
    // The stream whose document this change brought in; 0 for none.
    uint64_t Stream() const noexcept { return FStream; }

protected:
    friend class TLibUndo;
    TLibrary *FLib;
    QString FName;
    QString FPath;
    int32_t FDeleteFilesSize = 0;
    uint64_t FStream = 0;
};

// An added folder (FFolder) or file. FOldStorage: the element a re-added
// name pointed to before (empty for a new document), given back on revert
// and dropped on commit.
class TLibUndoAdd : public TLibUndoObject
{
public:
    using TLibUndoObject::TLibUndoObject;
    void CommitChanges() override;
    void RevertChanges() override;
    void Assign(const TLibUndoObject &Src) override;
    std::unique_ptr<TLibUndoObject> NewLike(TLibrary *Lib) const override;
    QString FOldStorage;
    bool FFolder = false;
};

// A deleted folder or file: FPath is its parent folder, FNodeData its XML
// text, FIndex its place among the parent's children.
class TLibUndoDelete : public TLibUndoObject
{
public:
    using TLibUndoObject::TLibUndoObject;
    void CommitChanges() override;
    void RevertChanges() override;
    void Assign(const TLibUndoObject &Src) override;
    std::unique_ptr<TLibUndoObject> NewLike(TLibrary *Lib) const override;
    QByteArray FNodeData;
    int FIndex = -1;
};

class TLibUndoRename : public TLibUndoObject
{
public:
    using TLibUndoObject::TLibUndoObject;
    void CommitChanges() override {}
    void RevertChanges() override;
    void Assign(const TLibUndoObject &Src) override;
    std::unique_ptr<TLibUndoObject> NewLike(TLibrary *Lib) const override;
    QString FNewPath;
};

class TLibUndoExchange : public TLibUndoObject
{
public:
    using TLibUndoObject::TLibUndoObject;
    void CommitChanges() override {}
    void RevertChanges() override;
    void Assign(const TLibUndoObject &Src) override;
    std::unique_ptr<TLibUndoObject> NewLike(TLibrary *Lib) const override;
    QString FPathExch;
};

class TLibUndo
{
public:
    explicit TLibUndo(TLibrary *Lib);
    ~TLibUndo();
    TLibUndo(const TLibUndo &) = delete;
    TLibUndo &operator=(const TLibUndo &) = delete;

    void ActionAdd(const QString &ActionName, const QString &Path, const QString &OldStorage = QString(),
                   bool Folder = false);
    void ActionDelete(const QString &ActionName, const QString &Path, const TXmlNode &Node, int Index = -1);
    void ActionRename(const QString &ActionName, const QString &Path, const QString &NewPath);
    void ActionExchange(const QString &ActionName, const QString &Path1, const QString &Path2);

    void CommitChanges();
    void RevertChanges();
    void Assign(const TLibUndo &Src);
    void Clear();

    // The entries from Index on belong to the stream Stream.
    void MarkStream(int Index, uint64_t Stream);
    bool HoldsStream(uint64_t Stream) const;
    // Commits the entries of Stream alone and takes them out of the log; the
    // others stay for whoever made them to save or revert.
    void CommitStream(uint64_t Stream);

    int Count() const noexcept { return int(FItems.size()); }
    TLibUndoObject *Items(int Index) const { return FItems.at(size_t(Index)).get(); }
    // Bytes of element data the last commit or revert removed.
    int32_t DeleteFilesSize() const noexcept { return FDeleteFilesSize; }

private:
    std::pair<size_t, size_t> StreamEntries(uint64_t Stream) const;

    TLibrary *FLib;
    std::vector<std::unique_ptr<TLibUndoObject>> FItems;
    int32_t FDeleteFilesSize = 0;
};

// ---------------------------------------------------------------------------
// The stream of one document. It keeps its library alive until it is freed.
// Reads and writes go to the library's model of the element: what is written
// is in the library at once and reaches the file with the next save (or when
// the library closes).
class TLibStream : public TStream
{
public:
    ~TLibStream() override;
    int64_t Read(void *Buffer, int64_t Count) override;
    int64_t Write(const void *Buffer, int64_t Count) override;
    int64_t Seek(int64_t Offset, TSeekOrigin Origin) override;
    int64_t GetSize() override;
    void SetSize(int64_t NewSize) override;

    const QString &InnerPath() const noexcept { return FInnerPath; }
    const QString &ElementName() const noexcept { return FElement; }
    ILibraryPtr Library() const;

private:
    friend class TLibrary;
    TLibStream(std::shared_ptr<TLibrary> Lib, const QString &InnerPath, const QString &Element,
               bool CanWrite, bool CreatedDocument, uint64_t Changes);

    std::shared_ptr<TLibrary> FLib;
    QString FInnerPath;
    QString FElement;
    int64_t FPosition = 0;
    bool FCanWrite;
    // A new document (not one replaced at a holder's request), and the
    // number its changes carry in the log (0: none).
    bool FCreatedDocument;
    uint64_t FChanges = 0;
};

// ---------------------------------------------------------------------------

using TLibOnChangeEvent = std::function<void(ILibrary *Lib)>;
// Asked before a document of the target is overwritten by MoveFile.
using TLibOverWriteFileEvent = std::function<bool(ILibrary *Lib, const QString &InnerPath)>;

class ILibrary
{
public:
    virtual ~ILibrary();

    virtual void SetReadOnlyLib(bool Value) = 0;
    virtual bool GetReadOnlyLib() = 0;
    virtual bool GetIsChanged() = 0;
    virtual QString GetName() = 0;
    virtual TLibStructure *GetStructure() = 0;
    virtual void SetLockUpdate(bool Value) = 0;
    virtual bool GetLockUpdate() = 0;
    virtual QString GetActivePath() = 0;
    virtual void SetActivePath(const QString &Value) = 0;
    virtual void CreateNewLib(const QString &FileName) = 0;
    virtual bool LoadLibrary(const QString &FileName, bool ReadOnlyOpen) = 0;
    virtual void LoadLibraryFromQYF(const QString &FileName) = 0;
    virtual bool RestoreLibrary(const QString &FileName) = 0;
    virtual void Save() = 0;
    virtual void SaveToFile(const QString &FileName) = 0;
    virtual void PrintLibrary(const QString &PrintProgram) = 0;
    virtual void GetDirectories(const QString &Path, QStringList &List) = 0;
    virtual void GetFiles(const QString &Path, QStringList &List) = 0;
    virtual bool GetFullPath(QString &APath) = 0;
    virtual void CreateDirectory(const QString &Path) = 0;
    virtual void AddFile(const QString &SrcFile, const QString &DestFile) = 0;
    virtual void AddFromStream(const QString &FileName, TStream &Stream) = 0;
    virtual void DeleteDirectory(const QString &Path) = 0;
    virtual void DeleteFile(const QString &FileName) = 0;
    virtual void RenameDirectory(const QString &Path, const QString &NewName) = 0;
    virtual void RenameFile(const QString &FileName, const QString &NewName) = 0;
    virtual void ReplaceFile(const QString &SrcFile, const QString &DestFile) = 0;
    virtual std::unique_ptr<TLibStream> ReplaceFileStream(const QString &DestFile, bool NeedLock) = 0;
    virtual void ExtractFile(const QString &SrcFile, const QString &DestName) = 0;
    virtual void ExtractFilesFromDir(const QString &SrcPath, const QString &DestPath, bool Recursive) = 0;
    virtual bool FileExists(const QString &FileName) = 0;
    virtual void ExchangeObjects(const QString &Obj1, const QString &Obj2) = 0;
    virtual void SortDirectory(const QString &Path, bool ByName) = 0;
    // Mode fmCreate makes a new document (or empties an existing one); any
    // other mode opens an existing one. A new document stays in the library
    // when its stream is freed, and reaches the file with the library's next
    // save or when the library closes, as an overwritten one does.
    virtual std::unique_ptr<TLibStream> GetFileStream(const QString &FileName, uint16_t Mode) = 0;
    virtual void AddOnChangeEvent(TLibOnChangeEvent Event) = 0;
    virtual void MoveFile(const QString &OldPath, const QString &NewPath, bool Copy,
                          const TLibOverWriteFileEvent &OnOverwrite = {}) = 0;
    virtual bool PackStorage() = 0;

    // The properties.
    bool ReadOnlyLib() { return GetReadOnlyLib(); }
    bool IsChanged() { return GetIsChanged(); }
    QString Name() { return GetName(); }
    TLibStructure *Structure() { return GetStructure(); }
    bool LockUpdate() { return GetLockUpdate(); }
    QString ActivePath() { return GetActivePath(); }
};

class TLibrary final : public ILibrary, public std::enable_shared_from_this<TLibrary>
{
public:
    // A new library, registered with the manager (the process-wide one when
    // none is given). It has no file until LoadLibrary or CreateNewLib.
    static std::shared_ptr<TLibrary> Create(TLibManager *Manager = nullptr);
    ~TLibrary() override;

    void SetReadOnlyLib(bool Value) override;
    bool GetReadOnlyLib() override;
    bool GetIsChanged() override;
    QString GetName() override;
    TLibStructure *GetStructure() override;
    void SetLockUpdate(bool Value) override;
    bool GetLockUpdate() override;
    QString GetActivePath() override;
    void SetActivePath(const QString &Value) override;
    void CreateNewLib(const QString &FileName) override;
    bool LoadLibrary(const QString &FileName, bool ReadOnlyOpen) override;
    void LoadLibraryFromQYF(const QString &FileName) override;
    bool RestoreLibrary(const QString &FileName) override;
    void Save() override;
    void SaveToFile(const QString &FileName) override;
    void PrintLibrary(const QString &PrintProgram) override;
    void GetDirectories(const QString &Path, QStringList &List) override;
    void GetFiles(const QString &Path, QStringList &List) override;
    bool GetFullPath(QString &APath) override;
    void CreateDirectory(const QString &Path) override;
    void AddFile(const QString &SrcFile, const QString &DestFile) override;
    void AddFromStream(const QString &FileName, TStream &Stream) override;
    void DeleteDirectory(const QString &Path) override;
    void DeleteFile(const QString &FileName) override;
    void RenameDirectory(const QString &Path, const QString &NewName) override;
    void RenameFile(const QString &FileName, const QString &NewName) override;
    void ReplaceFile(const QString &SrcFile, const QString &DestFile) override;
    std::unique_ptr<TLibStream> ReplaceFileStream(const QString &DestFile, bool NeedLock) override;
    void ExtractFile(const QString &SrcFile, const QString &DestName) override;
    void ExtractFilesFromDir(const QString &SrcPath, const QString &DestPath, bool Recursive) override;
    bool FileExists(const QString &FileName) override;
    void ExchangeObjects(const QString &Obj1, const QString &Obj2) override;
    void SortDirectory(const QString &Path, bool ByName) override;
    std::unique_ptr<TLibStream> GetFileStream(const QString &FileName, uint16_t Mode) override;
    void AddOnChangeEvent(TLibOnChangeEvent Event) override;
    void MoveFile(const QString &OldPath, const QString &NewPath, bool Copy,
                  const TLibOverWriteFileEvent &OnOverwrite = {}) override;
    bool PackStorage() override;

    // One entry of an older single-file library.
    struct TLibOldAdr
    {
        static constexpr int Size = 268;
        QString Name;
        uint16_t lev = 0;
        uint16_t tip = 0;
        int32_t a1 = 0;
        int32_t a2 = 0;
        // Reads one entry at the stream's position (EReadError when short).
        void LoadFrom(TStream &HandFile);
    };

    // For the change log and the structure.
    TLibStorage &Storage() { return *FStorage; }
    TLibUndo &Undo() { return *FUndo; }
    // A folder the structure created on the way to a path.
    void DirectoryCreated(const QString &Path);
    // Whether a "File" of the tree names the element. Between Begin and
    // End the names are gathered once.
    bool StorageInUse(const QString &Storage);
    void BeginStorageUse();
    void EndStorageUse();

private:
    friend class TLibStream;
    friend class TLibManager;
    explicit TLibrary(TLibManager *Manager);

    void Open(const QString &FileName, bool ReadOnlyOpen, bool Create);
    void WriteStructure();
    void Notify();
    void CloseLibrary() noexcept;
    void AddData(const QString &DestFile, const QString &Ext, TStream &Src, const QString &ErrorText);
    void CheckRenameTarget(const TXmlNode &Node, const QString &NewName);
    void DoDelete(const QString &Path, bool Folder);
    void DoRename(const QString &Path, const QString &NewName, bool Folder);
    void ExtractNode(const TXmlNode &Node, const QString &DestName);
    // Keeps the document a stream brought in (see ~TLibStream).
    void StreamClosed(uint64_t Changes) noexcept;
    QString Replace(const QString &DestFile, bool NeedLock, const std::function<void(const QString &)> &MakeTemp);

    QString FFileName;
    TLibManager *FLibManager;
    std::unique_ptr<TLibStructure> FStructure;
    std::unique_ptr<TLibStorage> FStorage;
    std::vector<TLibOnChangeEvent> FOnChangeEvents;
    std::unique_ptr<TLibUndo> FUndo;
    bool FReadOnlyLib = false;
    bool FLockUpdate = false;
    QString FActivePath;
    std::recursive_mutex FMutex;
    std::unique_ptr<QSet<QString>> FStoragesInUse;
    bool FStorageUse = false;
    uint64_t FLastStream = 0;
};

// ---------------------------------------------------------------------------
// The open libraries of the process, so that one library file is open only
// once however many of its documents are in use. It does not own them: a
// library leaves the list when it is destroyed. Safe to use from any thread.
class TLibManager
{
public:
    TLibManager();
    ~TLibManager();
    TLibManager(const TLibManager &) = delete;
    TLibManager &operator=(const TLibManager &) = delete;

    // The open library of that file, or none. A library is the same when its
    // name is the same or both names lead to the same file on disk.
    ILibraryPtr FindOpenLib(const QString &FileName);
    // The open library, else the file opened; ELibraryError "Библиотека %s не
    // найдена" when it does not exist.
    ILibraryPtr OpenLibrary(const QString &FileName, bool ReadOnlyOpen);
    // A new library on a new file (an existing one is replaced).
    ILibraryPtr CreateLibrary(const QString &FileName);
    // A plain name: the disk file exists. A library path name: the library
    // file exists and holds the inner path.
    bool FileExists(const QString &FileName);
    // A library path name whose inner part is a bare document name becomes
    // the name with the document's full inner path (true), else unchanged.
    bool GetFullPathInLib(QString &APath);
    // A stream on a disk file or a document of a library. Mode 0 reads with
    // writes of others denied; fmCreate creates or empties.
    std::unique_ptr<TStream> OpenFileStream(const QString &FileName, uint16_t Mode);

    int Count();
    // Whether FileName is the file of Lib.
    bool SameFile(const QString &FileName, TLibrary *Lib);

private:
    friend class TLibrary;
    struct TEntry
    {
        TLibrary *Lib;
        QString Name;   // absolute
    };
    void Add(TLibrary *Lib);
    void Remove(TLibrary *Lib);
    void SetName(TLibrary *Lib, const QString &FileName);
    static bool Matches(const TEntry &Entry, const QString &Absolute, bool Exists, uint64_t Dev, uint64_t Ino);
    std::shared_ptr<TLibrary> Find(const QString &FileName, bool *Closing = nullptr);
    std::shared_ptr<TLibrary> Open(const QString &FileName, bool ReadOnlyOpen);

    std::recursive_mutex FMutex;
    std::vector<TEntry> FList;
};

// The process-wide manager, created on first use.
TLibManager &GetLibManager();
