// A model library: the folder tree, its change log and the documents kept
// in one compound file.
#include "core/LibManager.h"
#include "core/LibBadPath.h"
#include "core/LibStorage.h"

#include "core/Localization.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QtDebug>

#include <algorithm>
#include <memory>

namespace {

// Name of the element that holds the tree as XML beside the documents' own elements.
// WriteStructure writes it and Open reads it first; a file that has other elements but not this
// one is refused.
constexpr const char *SStructureElement = "$$Lib_structure$$";
// Stem of the temporary name Replace uses. The extension of the replaced document is added to it,
// so the name exists in the tree between the making of the new document and the final rename.
constexpr const char *SReplaceGuid = "{DDA19728-66BC-40E1-9CEB-00F7CF2C9851}";
// Upper limit of the copy buffers in AddData and ExtractNode: 1048576 bytes. Smaller documents get
// a buffer of their own size.
constexpr int64_t LibraryCopyChunk = 1 << 20;

// The extension of a name with its point; empty when it has none.
QString FileExt(const QString &Name)
{
    // Both separators count, and a point before the last one belongs to a folder: "a.b\c" gives
    // slash 3 and dot 1, so no extension. With no separator slash is -1, so ".ldw" is an extension
    // as a whole.
    const qsizetype slash = std::max(Name.lastIndexOf(QLatin1Char('\\')), Name.lastIndexOf(QLatin1Char('/')));
    const qsizetype dot = Name.lastIndexOf(QLatin1Char('.'));
    return dot > slash ? Name.mid(dot) : QString();
}

// Without a separator lastIndexOf gives -1, so mid(0) returns the whole normalized path.
QString LastPart(const QString &Path)
{
    const QString p = NormalizeLibPath(Path);
    return p.mid(p.lastIndexOf(QLatin1Char('\\')) + 1);
}

// Empty for a name that stands directly in the root; JoinPath takes that empty folder back without
// putting a separator in front.
QString FolderPart(const QString &Path)
{
    const QString p = NormalizeLibPath(Path);
    const qsizetype i = p.lastIndexOf(QLatin1Char('\\'));
    return i < 0 ? QString() : p.left(i);
}

QString JoinPath(const QString &Folder, const QString &Name)
{
    return Folder.isEmpty() ? Name : Folder + QLatin1Char('\\') + Name;
}

// A name of the tree as a name on disk: it never leads out of the folder.
QString DiskName(const QString &Name)
{
    QString s = Name;
    s.replace(QLatin1Char('/'), QLatin1Char('_'));
    s.replace(QChar(0), QLatin1Char('_'));
    // Only a whole name of "." or ".." is replaced, since only then does it mean a folder to the
    // file system; "..a" stays as it is, and "a/b" has already become "a_b".
    if (s.isEmpty() || s == QLatin1String(".") || s == QLatin1String(".."))
        s = QStringLiteral("_");
    return s;
}

} // namespace

// ---------------------------------------------------------------------------

std::shared_ptr<TLibrary> TLibrary::Create(TLibManager *Manager)
{
    // The library must be owned by a shared_ptr from the start: GetFileStream, SaveToFile and
    // MoveFile call shared_from_this, which throws for an object without such an owner. A null
    // Manager means the common one.
    return std::shared_ptr<TLibrary>(new TLibrary(Manager ? Manager : &GetLibManager()));
}

TLibrary::TLibrary(TLibManager *Manager)
    : FLibManager(Manager),
      FStructure(std::make_unique<TLibStructure>(this)),
      FStorage(std::make_unique<TLibStorage>()),
      FUndo(std::make_unique<TLibUndo>(this))
{
    // Last in the constructor, when the tree, the storage and the log exist, because from here on
    // the manager knows this object. The destructor takes it off again.
    FLibManager->Add(this);
}

TLibrary::~TLibrary()
{
    // Under the manager's lock, so that nobody opens the file anew while
    // this library still holds it.
    std::lock_guard<std::recursive_mutex> guard(FLibManager->FMutex);
    // Changes nobody saved are reverted here, so dropping the last reference to a library drops
    // them too. The file is released before the manager forgets the library, both under the one
    // lock.
    CloseLibrary();
    FLibManager->Remove(this);
}

// Must not throw, since the destructor calls it: a failed write ends as a warning, and the log is
// still cleared and the file still closed. On a library that is not open it does nothing, so Open
// may call it each time.
void TLibrary::CloseLibrary() noexcept
{
    if (!FStorage->IsOpen())
        return;
    if (FStorage->Writable()) {
        try {
            // The revert comes before the write, or the tree written below would hold changes that
            // were never saved.
            FUndo->RevertChanges();
            // Only documents overwritten through their streams (or a tree
            // the file lacked) are left to write.
            if (FStorage->Modified()) {
                WriteStructure();
                FStorage->Commit();
            }
        } catch (const Exception &e) {
            qWarning("%s", e.what());
        } catch (const std::exception &e) {
            qWarning("%s", e.what());
        }
    }
    FUndo->Clear();
    FStorage->Close();
}

// Called from the destructor of TLibStream, hence noexcept. Changes is the number under which
// GetFileStream or ReplaceFileStream marked the stream's entries in the log; if the log no longer
// holds them, or the file is closed or not writable, there is nothing to commit.
void TLibrary::StreamClosed(uint64_t Changes) noexcept
{
    try {
        std::lock_guard<std::recursive_mutex> guard(FMutex);
        if (!FStorage->IsOpen() || !FStorage->Writable() || !FUndo->HoldsStream(Changes))
            return;
        // Only the stream's own changes are committed; the document then
        // stays as an overwrite does, whatever becomes of the others'. Its
        // bytes wait with the other changes for the holder's save, or for the
        // library's close when nobody saves it (at once when this stream
        // held it alone): a save per document would copy the whole library
        // each time.
        FUndo->CommitStream(Changes);
    } catch (const std::exception &e) {
        qWarning("%s", e.what());
    }
}

// Calls skipped under FLockUpdate are not counted; the one Notify in SetLockUpdate(false) stands
// for them all. Listeners run while the caller holds FMutex; it is recursive, so they may call the
// library back on the same thread.
void TLibrary::Notify()
{
    if (FLockUpdate)
        return;
    // A listener may add another.
    for (size_t i = 0; i < FOnChangeEvents.size(); ++i)
        if (FOnChangeEvents[i])
            FOnChangeEvents[i](this);
}

// Writes the log entry for a new folder; CreateDirectory itself logs nothing. The last argument
// tells a folder from a document, and the storage name is empty because a folder has no element.
void TLibrary::DirectoryCreated(const QString &Path)
{
    FUndo->ActionAdd(TranslateText("Добавление группы"), Path, QString(), true);
}

namespace {

// Collects the element names of the documents below Node. They go in as CompoundNameKey makes
// them, and StorageInUse must ask with the same key. The depth limit keeps the recursion bounded.
void GatherStorages(const TXmlNode &Node, QSet<QString> &Set, int Depth)
{
    if (Depth > TLibStructure::MaxDepth + 2)
        return;
    for (TXmlNode c : Node) {
        if (TLibStructure::IsFile(c))
            Set.insert(CompoundNameKey(TLibStructure::NodeStorage(c)));
        else if (TLibStructure::IsDirectory(c))
            GatherStorages(c, Set, Depth + 1);
    }
}

} // namespace

// Tells whether a document of the tree still refers to the element. Between BeginStorageUse and
// EndStorageUse the answer comes from a set gathered at the first question, which does not follow
// later changes of the tree; outside that span the tree is walked for each question.
bool TLibrary::StorageInUse(const QString &Storage)
{
    // Gathered when first asked: most commits (a new document's) never ask,
    // and a walk of the whole tree for each would make adding quadratic.
    if (FStorageUse && !FStoragesInUse) {
        FStoragesInUse = std::make_unique<QSet<QString>>();
        GatherStorages(FStructure->Root(), *FStoragesInUse, 0);
    }
    if (FStoragesInUse)
        return FStoragesInUse->contains(CompoundNameKey(Storage));
    QSet<QString> set;
    GatherStorages(FStructure->Root(), set, 0);
    return set.contains(CompoundNameKey(Storage));
}

// Starts the span in which StorageInUse may keep its set. The flag is no counter: with nested
// calls the first EndStorageUse ends the span for the outer caller too.
void TLibrary::BeginStorageUse()
{
    FStorageUse = true;
    FStoragesInUse.reset();
}

void TLibrary::EndStorageUse()
{
    FStorageUse = false;
    FStoragesInUse.reset();
}

// ---------------------------------------------------------------------------
// Properties.

void TLibrary::SetReadOnlyLib(bool Value)
{
    std::lock_guard<std::recursive_mutex> guard(FMutex);
    // With no file open there is no storage to switch, so the value is just kept.
    if (!FStorage->IsOpen()) {
        FReadOnlyLib = Value;
        return;
    }
    bool writable = false;
    try {
        writable = FStorage->SetWrite(!Value);
    } catch (const EStorageError &e) {
        throw ELibraryError(TranslateFormat("Не удалось открыть библиотеку %s: %s", FFileName, e.Message()));
    }
    // Asking for write access does not ensure it: with Value false and writable false the library
    // stays read-only. With Value true the result is true whatever SetWrite returned.
    FReadOnlyLib = Value || !writable;
}

bool TLibrary::GetReadOnlyLib()
{
    std::lock_guard<std::recursive_mutex> guard(FMutex);
    return FReadOnlyLib;
}

// Looks at the log alone. Bytes written through a stream into a document that already existed make
// no log entry, so they do not show here; CloseLibrary finds them by FStorage->Modified().
bool TLibrary::GetIsChanged()
{
    std::lock_guard<std::recursive_mutex> guard(FMutex);
    return FUndo->Count() > 0;
}

QString TLibrary::GetName()
{
    std::lock_guard<std::recursive_mutex> guard(FMutex);
    return FFileName;
}

// Takes no lock, unlike the properties around it. The library keeps ownership: the pointer is good
// only as long as the library lives, though Open refills the same object rather than making
// another.
TLibStructure *TLibrary::GetStructure()
{
    return FStructure.get();
}

// A switch, not a counter: one false ends the lock however often true was set. Setting false
// notifies even when nothing has changed meanwhile.
void TLibrary::SetLockUpdate(bool Value)
{
    std::lock_guard<std::recursive_mutex> guard(FMutex);
    FLockUpdate = Value;
    if (!Value)
        Notify();
}

bool TLibrary::GetLockUpdate()
{
    std::lock_guard<std::recursive_mutex> guard(FMutex);
    return FLockUpdate;
}

QString TLibrary::GetActivePath()
{
    std::lock_guard<std::recursive_mutex> guard(FMutex);
    return FActivePath;
}

void TLibrary::SetActivePath(const QString &Value)
{
    std::lock_guard<std::recursive_mutex> guard(FMutex);
    // Kept as given: the path is not checked against the tree, and listeners are not told.
    FActivePath = Value;
}

// ---------------------------------------------------------------------------
// Opening and saving.

void TLibrary::Open(const QString &FileName, bool ReadOnlyOpen, bool Create)
{
    // The callers, CreateNewLib and LoadLibrary, hold FMutex. The former file goes first and its
    // unsaved changes are reverted, so an opening that fails leaves the library closed rather than
    // back on the file it had.
    CloseLibrary();
    FStructure->Reset();
    FUndo->Clear();
    FFileName = FileName;
    FLibManager->SetName(this, FileName);
    bool write = true;
    try {
        if (Create) {
            // The tree was reset above, so the new file starts with an empty one. With that
            // element in place a later opening does not take the file for one that lacks its tree.
            FStorage->Create(FileName, {{QLatin1String(SStructureElement), FStructure->SaveStructure()}});
            FReadOnlyLib = false;
            return;
        }
        // Two different things: FReadOnlyLib says whether the file can be written at all, write
        // whether this opening does so. A writable file opened with ReadOnlyOpen gives
        // FReadOnlyLib false and write false.
        const bool writable = TLibStorage::CanWrite(FileName);
        FReadOnlyLib = !writable;
        write = writable && !ReadOnlyOpen;
        FStorage->Open(FileName, write);
    } catch (const EStorageError &e) {
        FStorage->Close();
        throw ELibraryError(TranslateFormat("Не удалось открыть библиотеку %s: %s", FileName, e.Message()));
    }
    try {
        // A file with entries it cannot read, or with documents but no
        // tree, is damaged: opened as empty, its next save would drop them.
        if (FStorage->Damaged())
            throw ELibraryError(QStringLiteral("damaged"));
        // Three cases: a tree is found and loaded; elements without a tree are refused; a file
        // with no elements gets an empty tree, if it is open for writing. The short texts thrown
        // here do not reach the caller, as the handler below puts one message in their place.
        QByteArray xml;
        if (FStorage->ReadDirect(QLatin1String(SStructureElement), xml))
            FStructure->LoadStructure(xml);
        else if (!FStorage->StreamNames().isEmpty())
            throw ELibraryError(QStringLiteral("no tree"));
        else if (write)
            WriteStructure();
    } catch (const Exception &) {
        // Loading may have failed halfway, so the partly filled tree is emptied before the file is
        // closed.
        FStructure->Reset();
        FStorage->Close();
        throw ELibraryError(TranslateFormat("Повреждена структура библиотеки \r\n %s", FileName));
    }
}

void TLibrary::CreateNewLib(const QString &FileName)
{
    std::lock_guard<std::recursive_mutex> guard(FMutex);
    Open(FileName, false, true);
}

// The result is true whenever the call returns; a failure comes as an ELibraryError.
bool TLibrary::LoadLibrary(const QString &FileName, bool ReadOnlyOpen)
{
    std::lock_guard<std::recursive_mutex> guard(FMutex);
    Open(FileName, ReadOnlyOpen, false);
    return true;
}

// Puts the tree into the storage only; the file gets it when the caller commits. A storage error
// becomes an ELibraryError, which Save then passes on with its text unchanged.
void TLibrary::WriteStructure()
{
    const QString name = QLatin1String(SStructureElement);
    try {
        const QByteArray xml = FStructure->SaveStructure();
        // An unchanged tree is left alone, so that it alone gives the storage nothing to write.
        // The sizes are compared first, which spares reading the element when they differ.
        if (FStorage->IsStream(name) && FStorage->Size(name) == xml.size() && FStorage->ReadAll(name) == xml)
            return;
        // Made anew before the write: a shorter tree written from 0 over a longer one would not by
        // itself remove the old tail.
        FStorage->CreateStream(name);
        FStorage->WriteAt(name, 0, xml.constData(), xml.size());
    } catch (const EStorageError &) {
        throw ELibraryError(TranslateText("Ошибка сохранения структуры файлов"));
    }
}

void TLibrary::Save()
{
    std::lock_guard<std::recursive_mutex> guard(FMutex);
    if (!FStorage->IsOpen() || !FStorage->Writable())
        throw ELibraryError(TranslateText("Ошибка сохранения структуры файлов"));
    // A save that fails changes nothing: neither the file nor this library.
    const auto state = FStorage->Snapshot();
    // A copy of the log taken before CommitChanges alters it; together with the snapshot it is
    // what the handler puts back.
    TLibUndo log(this);
    log.Assign(*FUndo);
    try {
        // The log is committed before the tree and the file are written, so that what it does to
        // the storage goes out in the same Commit.
        FUndo->CommitChanges();
        WriteStructure();
        FStorage->Commit();
    } catch (const Exception &e) {
        // If the failure left the storage closed there is nothing to restore into, and the log is
        // not put back either.
        if (FStorage->IsOpen()) {
            FStorage->Restore(state);
            FUndo->Assign(log);
        }
        // An ELibraryError already carries a message for the user and goes on as it is; other
        // errors are wrapped with the file's name.
        if (dynamic_cast<const ELibraryError *>(&e))
            throw;
        throw ELibraryError(TranslateFormat("Не удалось сохранить библиотеку %s: %s", FFileName, e.Message()));
    }
    Notify();
}

void TLibrary::SaveToFile(const QString &FileName)
{
    // Keeps this library alive to the end of the call, also after its lock is released.
    auto self = shared_from_this();
    std::unique_lock<std::recursive_mutex> guard(FMutex);
    if (!FStorage->IsOpen())
        throw ELibraryError(TranslateText("Ошибка сохранения структуры файлов"));
    // Saving to the library's own file is an ordinary Save. Copying would write over the file this
    // storage has open.
    if (FLibManager->SameFile(FileName, this)) {
        guard.unlock();
        Save();
        return;
    }
    // The copy gets the tree as it is now; this library's own file and
    // elements stay as they were.
    const auto state = FStorage->Snapshot();
    try {
        WriteStructure();
        FStorage->SaveCopy(FileName);
    } catch (const EStorageError &e) {
        FStorage->Restore(state);
        throw ELibraryError(TranslateFormat("Не удалось сохранить библиотеку %s: %s", FileName, e.Message()));
    } catch (...) {
        FStorage->Restore(state);
        throw;
    }
    // The tree element written above was meant for the copy, so it is taken back after success as
    // well as after failure. This library stays changed and its log stays uncommitted.
    FStorage->Restore(state);
    // The copied file holds the current tree, but the logged changes are not committed in it. The
    // log is therefore handed to the copy, whose own Save commits it there.
    TLibUndo log(this);
    log.Assign(*FUndo);
    // Released before the copy is opened and locked, so that this thread does not hold the locks
    // of two libraries at once.
    guard.unlock();
    auto copy = std::static_pointer_cast<TLibrary>(FLibManager->OpenLibrary(FileName, false));
    {
        std::lock_guard<std::recursive_mutex> g(copy->FMutex);
        copy->FUndo->Assign(log);
    }
    copy->Save();
}

// Commits the storage alone: the log stays as it is and the tree is not written. Failure is told
// by the result, not by an exception.
bool TLibrary::PackStorage()
{
    std::lock_guard<std::recursive_mutex> guard(FMutex);
    if (!FStorage->IsOpen() || !FStorage->Writable())
        return false;
    try {
        FStorage->Commit();
        return true;
    } catch (const Exception &) {
        return false;
    }
}

// ---------------------------------------------------------------------------
// The tree.

void TLibrary::GetDirectories(const QString &Path, QStringList &List)
{
    std::lock_guard<std::recursive_mutex> guard(FMutex);
    FStructure->GetDirectories(Path, List);
}

void TLibrary::GetFiles(const QString &Path, QStringList &List)
{
    std::lock_guard<std::recursive_mutex> guard(FMutex);
    FStructure->GetFiles(Path, List);
}

namespace {

// Looks through the documents of a folder first, then goes down its subfolders in their order. The
// first match wins, which need not be the shallowest: with X before Z, "X\Y\a" is found before
// "Z\a".
bool FindFileDepthFirst(const TXmlNode &Folder, const QString &Name, QString &Path, int Depth)
{
    if (Depth > TLibStructure::MaxDepth + 2)
        return false;
    for (TXmlNode c : Folder)
        if (TLibStructure::IsFile(c) && SameLibPath(TLibStructure::NodeName(c), Name)) {
            Path = TLibStructure::NodePath(c);
            return true;
        }
    for (TXmlNode c : Folder)
        if (TLibStructure::IsDirectory(c) && FindFileDepthFirst(c, Name, Path, Depth + 1))
            return true;
    return false;
}

} // namespace

// Takes a bare name in APath and gives back the full path of the first document so named. When
// none is found APath keeps its value.
bool TLibrary::GetFullPath(QString &APath)
{
    std::lock_guard<std::recursive_mutex> guard(FMutex);
    QString path;
    if (!FindFileDepthFirst(FStructure->Root(), APath, path, 0))
        return false;
    APath = path;
    return true;
}

void TLibrary::CreateDirectory(const QString &Path)
{
    std::lock_guard<std::recursive_mutex> guard(FMutex);
    FStructure->CreateDirectoryNode(Path);
    Notify();
}

void TLibrary::AddData(const QString &DestFile, const QString &Ext, TStream &Src, const QString &ErrorText)
{
    // Checked before anything is stored, so a bad path costs no element and no clean-up.
    if (!TLibStructure::ValidPath(DestFile))
        RaiseBadPath();
    QString element;
    try {
        // The data goes into a new element first and the tree is touched only afterwards, so a
        // source that fails halfway leaves no document without its bytes.
        element = FStructure->GetUniqueFileName(Ext);
        FStorage->CreateStream(element);
        // The source is read from its start, wherever the caller left its position.
        Src.SetPosition(0);
        // As large as the data, not larger: most documents are small, and
        // a megabyte cleared for each would cost more than the adding.
        const size_t chunk = size_t(std::clamp<int64_t>(Src.Size(), 1, LibraryCopyChunk));
        // The clamp gives 1 byte for an empty source, 5000 for 5000 and 1048576 for anything
        // larger. The bytes need no clearing, because only the n just read are written. The loop
        // ends when Read gives nothing, so the size serves for the buffer alone.
        const auto buf = std::make_unique_for_overwrite<char[]>(chunk);
        for (int64_t pos = 0;;) {
            const int64_t n = Src.Read(buf.get(), int64_t(chunk));
            if (n <= 0)
                break;
            FStorage->WriteAt(element, pos, buf.get(), n);
            pos += n;
        }
    } catch (const EStorageError &) {
        // An empty name means that GetUniqueFileName failed itself, so no element was made.
        if (!element.isEmpty())
            FStorage->Delete(element);
        throw ELibraryError(ErrorText);
    } catch (const ELibraryError &) {
        throw ELibraryError(ErrorText);
    } catch (...) {
        if (!element.isEmpty())
            FStorage->Delete(element);
        throw;
    }
    TXmlNode file;
    try {
        // Finds the document or makes it. If that fails, nothing in the tree refers to the new
        // element, so it is deleted.
        file = FStructure->GetFileNode(DestFile, true);
    } catch (...) {
        FStorage->Delete(element);
        throw;
    }
    // Read before the node gets its new element. When DestFile already existed this is the element
    // of the document being overwritten; it is not deleted here but handed to the log, which needs
    // it to undo the change.
    const QString old = TLibStructure::NodeStorage(file);
    file.NodeFindOrCreate("Storage").SetValueAsString(element);
    FUndo->ActionAdd(TranslateText("Добавление файла"), TLibStructure::NodePath(file), old);
    Notify();
}

void TLibrary::AddFile(const QString &SrcFile, const QString &DestFile)
{
    std::lock_guard<std::recursive_mutex> guard(FMutex);
    // Opened outside AddData, so a source that cannot be opened raises the stream's own error, not
    // the message given below. The element's extension comes from SrcFile here, while
    // AddFromStream takes it from the name in the tree.
    TFileStream src(SrcFile, fmOpenRead | fmShareDenyNone);
    AddData(DestFile, FileExt(SrcFile), src,
            TranslateFormat("Не удалось добавить файл %s в библиотеку", QFileInfo(SrcFile).fileName()));
}

void TLibrary::AddFromStream(const QString &FileName, TStream &Stream)
{
    std::lock_guard<std::recursive_mutex> guard(FMutex);
    AddData(FileName, FileExt(LastPart(FileName)), Stream,
            TranslateFormat("Не удалось добавить %s в библиотеку", LastPart(FileName)));
}

// Takes the node out of the tree and leaves the elements in the storage, so that the deletion can
// still be undone from the log.
void TLibrary::DoDelete(const QString &Path, bool Folder)
{
    TXmlNode node = Folder ? FStructure->FindDirectoryExact(Path) : FStructure->FindFileExact(Path);
    // The root has no parent and is refused here: it can be neither deleted nor, by the same test
    // in DoRename, renamed.
    if (!node || !node.Parent())
        RaiseBadPath();
    const QString parent = TLibStructure::NodePath(node.Parent());
    // Logged while the node still hangs in the tree, as the log is given the node itself and the
    // path of its parent.
    FUndo->ActionDelete(TranslateText(Folder ? "Удаление папки" : "Удаление файла"), parent, node);
    node.Delete();
    // The node was changed directly, not through a method of the structure, so the structure has
    // to be told.
    FStructure->Changed();
    Notify();
}

void TLibrary::DeleteDirectory(const QString &Path)
{
    std::lock_guard<std::recursive_mutex> guard(FMutex);
    DoDelete(Path, true);
}

void TLibrary::DeleteFile(const QString &FileName)
{
    std::lock_guard<std::recursive_mutex> guard(FMutex);
    DoDelete(FileName, false);
}

// Folders and documents share one set of names within a folder, so both are compared. The node
// itself is left out, or a new name that counts as equal to the old would be refused. Node must
// have a parent, which DoRename checks first.
void TLibrary::CheckRenameTarget(const TXmlNode &Node, const QString &NewName)
{
    // A name holding a separator would make the object unreachable.
    if (!TLibStructure::ValidName(NewName))
        RaiseBadPath();
    for (TXmlNode c : Node.Parent())
        if (!(c == Node) && (TLibStructure::IsDirectory(c) || TLibStructure::IsFile(c))
            && SameLibPath(TLibStructure::NodeName(c), NewName))
            throw ELibraryError(TranslateFormat("В папке уже есть объект с именем %s", NewName));
}

void TLibrary::DoRename(const QString &Path, const QString &NewName, bool Folder)
{
    TXmlNode node = Folder ? FStructure->FindDirectoryExact(Path) : FStructure->FindFileExact(Path);
    if (!node || !node.Parent())
        RaiseBadPath();
    CheckRenameTarget(node, NewName);
    // Both paths are worked out before the name changes: "X\a.ldw" renamed to "b.ldw" is logged as
    // "X\a.ldw" and "X\b.ldw".
    const QString oldPath = TLibStructure::NodePath(node);
    const QString newPath = JoinPath(TLibStructure::NodePath(node.Parent()), NewName);
    FUndo->ActionRename(TranslateText(Folder ? "Переименование папки" : "Переименование файла"), oldPath, newPath);
    TLibStructure::SetNodeName(node, NewName);
    FStructure->Changed();
    Notify();
}

void TLibrary::RenameDirectory(const QString &Path, const QString &NewName)
{
    std::lock_guard<std::recursive_mutex> guard(FMutex);
    DoRename(Path, NewName, true);
}

void TLibrary::RenameFile(const QString &FileName, const QString &NewName)
{
    std::lock_guard<std::recursive_mutex> guard(FMutex);
    DoRename(FileName, NewName, false);
}

void TLibrary::ExchangeObjects(const QString &Obj1, const QString &Obj2)
{
    std::lock_guard<std::recursive_mutex> guard(FMutex);
    TXmlNode n1 = FStructure->FindObjExact(Obj1);
    TXmlNode n2 = FStructure->FindObjExact(Obj2);
    if (!n1 || !n2)
        throw ELibraryError(TranslateText("Ошибка перемещения объектов"));
    // Read before the exchange, since the log needs the paths as they were. The entry is made
    // after it, so an exchange that throws leaves nothing in the log.
    const QString p1 = TLibStructure::NodePath(n1), p2 = TLibStructure::NodePath(n2);
    FStructure->ExchangeNodes(n1, n2);
    FUndo->ActionExchange(TranslateText("Перемещение объектов"), p1, p2);
    Notify();
}

// Puts a new document in place of DestFile: MakeTemp makes it under a
// temporary name beside it, which then takes the old one's place and name.
// Returns the document's path.
QString TLibrary::Replace(const QString &DestFile, bool NeedLock, const std::function<void(const QString &)> &MakeTemp)
{
    TXmlNode dest = FStructure->FindFileExact(DestFile);
    if (!dest)
        RaiseBadPath();
    const QString destPath = TLibStructure::NodePath(dest);
    const QString name = TLibStructure::NodeName(dest);
    // In the same folder as the document and with the same extension: "X\a.ldw" gets the temporary
    // name in X, ending in ".ldw".
    const QString temp = JoinPath(FolderPart(destPath), QLatin1String(SReplaceGuid) + FileExt(name));
    // Holds back the notifications of the steps below, so that listeners get one at the end and do
    // not see the temporary name.
    if (NeedLock)
        FLockUpdate = true;
    try {
        MakeTemp(temp);
        // The exchange gives the new document the old one's place, and the names move along. With
        // T for the temporary name, replacing a in the list a, b goes: a, b, T; then T, b, a; then
        // T, b after the deletion; then a, b after the rename. That is why destPath is still the
        // old document when it is deleted.
        ExchangeObjects(temp, destPath);
        DeleteFile(destPath);
        RenameFile(temp, name);
    } catch (...) {
        if (NeedLock)
            FLockUpdate = false;
        throw;
    }
    if (NeedLock)
        SetLockUpdate(false);
    return destPath;
}

void TLibrary::ReplaceFile(const QString &SrcFile, const QString &DestFile)
{
    std::lock_guard<std::recursive_mutex> guard(FMutex);
    Replace(DestFile, true, [&](const QString &Temp) { AddFile(SrcFile, Temp); });
}

std::unique_ptr<TLibStream> TLibrary::ReplaceFileStream(const QString &DestFile, bool NeedLock)
{
    std::lock_guard<std::recursive_mutex> guard(FMutex);
    std::unique_ptr<TLibStream> stream;
    // The number of log entries before the replacement; MarkStream later takes the entries from
    // there on as the stream's.
    const int before = FUndo->Count();
    QString path;
    try {
        path = Replace(DestFile, NeedLock, [&](const QString &Temp) { stream = GetFileStream(Temp, fmCreate); });
    } catch (...) {
        // A replacement cut short is no document of the stream's: closing
        // the library takes the half of it back.
        if (stream)
            stream->FChanges = 0;
        throw;
    }
    // The four steps are the stream's changes; whoever asked for them saves
    // or drops them, as any change of the tree.
    stream->FInnerPath = path;
    // The stream was made under the temporary name, as that of a new document. Its path, its kind
    // and its number are set again, the number now covering the whole replacement and not just the
    // first step. Numbers are counted up before use, as 0 means that a stream has no changes.
    stream->FCreatedDocument = false;
    stream->FChanges = ++FLastStream;
    FUndo->MarkStream(before, stream->FChanges);
    return stream;
}

std::unique_ptr<TLibStream> TLibrary::GetFileStream(const QString &FileName, uint16_t Mode)
{
    // Only fmCreate is told apart; every other mode needs a document that exists, together with
    // its element. Whether the stream may write depends on the storage, not on Mode.
    std::lock_guard<std::recursive_mutex> guard(FMutex);
    QString element, path;
    uint64_t changes = 0;
    if (Mode == fmCreate) {
        TXmlNode file = FStructure->FindFileExact(FileName);
        try {
            if (file) {
                element = TLibStructure::NodeStorage(file);
                // The tree may name an element the storage lacks; it is then made. Otherwise the
                // document keeps its element and loses its content at once. Neither makes a log
                // entry, so changes stays 0 and closing the stream commits nothing.
                if (!FStorage->Writable() || !FStorage->IsStream(element))
                    FStorage->CreateStream(element);
                else
                    FStorage->Truncate(element, 0);
                path = TLibStructure::NodePath(file);
            } else {
                if (!TLibStructure::ValidPath(FileName))
                    RaiseBadPath();
                // The empty text is never shown: the handler below turns the error into an
                // ELibraryError with its own message.
                if (!FStorage->Writable())
                    throw EStorageError(QString());
                // Counted before GetFileNode, because that call may log new folders on the way to
                // the document.
                const int before = FUndo->Count();
                element = FStructure->GetUniqueFileName(FileExt(LastPart(FileName)));
                FStorage->CreateStream(element);
                try {
                    file = FStructure->GetFileNode(FileName, true);
                } catch (...) {
                    FStorage->Delete(element);
                    throw;
                }
                file.NodeFindOrCreate("Storage").SetValueAsString(element);
                path = TLibStructure::NodePath(file);
                FUndo->ActionAdd(TranslateText("Добавление файла"), path);
                // The folders made on the way belong to the document too.
                changes = ++FLastStream;
                FUndo->MarkStream(before, changes);
                Notify();
            }
        } catch (const EStorageError &) {
            throw ELibraryError(TranslateText("Ошибка чтения файла"));
        }
    } else {
        TXmlNode file = FStructure->GetFileNode(FileName, false);
        if (!file)
            RaiseBadPath();
        element = TLibStructure::NodeStorage(file);
        if (!FStorage->IsOpen() || !FStorage->IsStream(element))
            throw ELibraryError(TranslateText("Ошибка чтения файла"));
        path = TLibStructure::NodePath(file);
    }
    // The stream shares ownership, so the library stays alive, and its file is not closed by the
    // destructor, while a stream exists.
    return std::unique_ptr<TLibStream>(
        new TLibStream(shared_from_this(), path, element, FStorage->Writable(), changes != 0, changes));
}

void TLibrary::ExtractNode(const TXmlNode &Node, const QString &DestName)
{
    const QString element = TLibStructure::NodeStorage(Node);
    // A closed library gives -1, the same as an element without a size, so one test covers both.
    const int64_t size = FStorage->IsOpen() ? FStorage->Size(element) : -1;
    if (size < 0)
        throw ELibraryError(TranslateText("Ошибка сохранения файла"));
    TSafeFileStream out(DestName);
    // At least one byte, so data() is usable for an empty document; the loop then does not run and
    // an empty file is committed. A document of 2500000 bytes goes out in pieces of 1048576,
    // 1048576 and 402848.
    std::vector<char> buf(size_t(std::min<int64_t>(std::max<int64_t>(size, 1), LibraryCopyChunk)));
    try {
        for (int64_t pos = 0; pos < size;) {
            const int64_t n = FStorage->ReadAt(element, pos, buf.data(), std::min<int64_t>(size - pos, LibraryCopyChunk));
            // Nothing read before the known size is reached is an error; going on would repeat the
            // same read without end.
            if (n <= 0)
                throw EStorageError(QString());
            out.WriteBuffer(buf.data(), n);
            pos += n;
        }
    } catch (const EStorageError &) {
        throw ELibraryError(TranslateText("Ошибка сохранения файла"));
    }
    // Reached only after the last byte is written, so an error on the way leaves the output
    // uncommitted.
    out.Commit();
}

void TLibrary::ExtractFile(const QString &SrcFile, const QString &DestName)
{
    std::lock_guard<std::recursive_mutex> guard(FMutex);
    TXmlNode file = FStructure->GetFileNode(SrcFile, false);
    if (!file)
        RaiseBadPath();
    ExtractNode(file, DestName);
}

namespace {

// The content of Folder goes directly into DestPath, which is made with its parents if missing.
// Extract is passed in because writing a document needs the library's storage. An error stops the
// walk, and what was extracted before it stays on disk.
void ExtractFolder(const TXmlNode &Folder, const QString &DestPath, bool Recursive,
                   const std::function<void(const TXmlNode &, const QString &)> &Extract)
{
    if (!QDir().mkpath(DestPath))
        throw ELibraryError(TranslateFormat("Ошибка создания папки \"%s\" на диске", DestPath));
    for (TXmlNode c : Folder) {
        const QString target = QDir(DestPath).filePath(DiskName(TLibStructure::NodeName(c)));
        if (TLibStructure::IsDirectory(c)) {
            // Without Recursive subfolders are skipped altogether; not even an empty folder is
            // made for them.
            if (Recursive)
                ExtractFolder(c, target, Recursive, Extract);
        } else if (TLibStructure::IsFile(c)) {
            Extract(c, target);
        }
    }
}

} // namespace

void TLibrary::ExtractFilesFromDir(const QString &SrcPath, const QString &DestPath, bool Recursive)
{
    std::lock_guard<std::recursive_mutex> guard(FMutex);
    TXmlNode dir = FStructure->GetDirectoryNode(SrcPath, false);
    if (!dir)
        RaiseBadPath();
    ExtractFolder(dir, DestPath, Recursive, [this](const TXmlNode &n, const QString &d) { ExtractNode(n, d); });
}

bool TLibrary::FileExists(const QString &FileName)
{
    std::lock_guard<std::recursive_mutex> guard(FMutex);
    // The false keeps the lookup from making the document it asks about.
    return bool(FStructure->GetFileNode(FileName, false));
}

void TLibrary::SortDirectory(const QString &Path, bool ByName)
{
    std::lock_guard<std::recursive_mutex> guard(FMutex);
    TXmlNode dir = FStructure->GetDirectoryNode(Path, false);
    if (!dir)
        RaiseBadPath();
    // Each group is sorted in its own places; the nodes keep their places
    // and exchange what they hold, so the list is read anew after each.
    auto sortGroup = [&](bool Folders) {
        std::vector<TXmlNode> nodes;
        for (TXmlNode c : dir)
            if (Folders ? TLibStructure::IsDirectory(c) : TLibStructure::IsFile(c))
                nodes.push_back(c);
        // Folders are compared by name in both modes; documents by name, or by extension when
        // ByName is false. Then "b.txt" and "a.txt" have equal keys, and the strict test below
        // does not exchange them with each other. The comparison is case-sensitive, so "B" comes
        // before "a".
        auto key = [&](const TXmlNode &n) {
            const QString name = TLibStructure::NodeName(n);
            return Folders || ByName ? name : FileExt(name);
        };
        for (size_t i = 0; i < nodes.size(); ++i)
            for (size_t j = i + 1; j < nodes.size(); ++j)
                if (key(nodes[i]).compare(key(nodes[j])) > 0) {
                    // The paths are read before the exchange, as in ExchangeObjects, and each
                    // exchange makes its own log entry.
                    const QString p1 = TLibStructure::NodePath(nodes[i]), p2 = TLibStructure::NodePath(nodes[j]);
                    FStructure->ExchangeNodes(nodes[i], nodes[j]);
                    std::swap(nodes[i], nodes[j]);
                    FUndo->ActionExchange(TranslateText("Перемещение объектов"), p1, p2);
                    Notify();
                }
    };
    sortGroup(true);
    sortGroup(false);
    // Sent even when both groups were in order and nothing was exchanged.
    Notify();
}

void TLibrary::PrintLibrary(const QString &PrintProgram)
{
    std::lock_guard<std::recursive_mutex> guard(FMutex);
    std::vector<TXmlNode> sheets;
    // Subfolders come before a folder's own documents: with a.ldw in the root and b.ldw in a
    // folder X, the order is b, a. This is also the order of the numbered files and of the list.
    std::function<void(const TXmlNode &, int)> collect = [&](const TXmlNode &Folder, int Depth) {
        if (Depth > TLibStructure::MaxDepth + 2)
            return;
        for (TXmlNode c : Folder)
            if (TLibStructure::IsDirectory(c))
                collect(c, Depth + 1);
        // The extension need only contain ".ldw", in any letter case, so a longer one that begins
        // with it is taken too.
        for (TXmlNode c : Folder)
            if (TLibStructure::IsFile(c) && FileExt(TLibStructure::NodeName(c)).toLower().contains(QLatin1String(".ldw")))
                sheets.push_back(c);
    };
    collect(FStructure->Root(), 0);
    const QString temp = QDir::tempPath();
    // Without a program file or a temporary folder the call ends silently, before anything is
    // written to disk.
    if (!QFileInfo(PrintProgram).isFile() || temp.isEmpty())
        return;
    QStringList names;
    for (size_t n = 0; n < sheets.size(); ++n) {
        // Counted from 1 and the same in each run, so a later print writes over the files of an
        // earlier one. They are not removed here, because the program reads them after this call
        // has returned.
        const QString name = QDir(temp).filePath(QStringLiteral("VortaPrintFile%1.ldw").arg(n + 1));
        ExtractNode(sheets[n], name);
        names.append(name);
    }
    const QString listFile = QDir(temp).filePath(QStringLiteral("VortaPrintFiles.txt"));
    TSafeFileStream list(listFile);
    for (const QString &n : names) {
        const QByteArray line = UnicodeToAnsi(n) + "\r\n";
        list.WriteBuffer(line.constData(), line.size());
    }
    list.Commit();
    // Started without waiting, so the documents and the list must be complete and committed by
    // now. Its working folder is the one the program lies in.
    QProcess::startDetached(PrintProgram, {listFile, QStringLiteral("/T")}, QFileInfo(PrintProgram).absolutePath());
}

void TLibrary::AddOnChangeEvent(TLibOnChangeEvent Event)
{
    std::lock_guard<std::recursive_mutex> guard(FMutex);
    // Listeners are called in the order they were added; Notify passes over an empty one.
    FOnChangeEvents.push_back(std::move(Event));
}

void TLibrary::MoveFile(const QString &OldPath, const QString &NewPath, bool Copy, const TLibOverWriteFileEvent &OnOverwrite)
{
    // Works through the libraries' own operations, so that two libraries
    // are never locked at once.
    auto self = shared_from_this();
    // Copying a document onto itself is pointless, and a move would delete it after the copy.
    if (OldPath.compare(NewPath, Qt::CaseInsensitive) == 0)
        return;
    const QString srcInner = ExtractLibraryInnerPath(OldPath);
    const QString dstInner = ExtractLibraryInnerPath(NewPath);
    auto libraryOf = [&](const QString &Path) -> std::shared_ptr<ILibrary> {
        const QString file = ExtractLibraryFileName(Path);
        // A path without a library file means this library, and so does one that names its own
        // file; it is not opened a second time through the manager.
        if (file.isEmpty() || FLibManager->SameFile(file, this))
            return self;
        try {
            return FLibManager->OpenLibrary(file, false);
        } catch (const Exception &) {
            // A library that cannot be opened gives null, so both sides end in the one message
            // below. The target is not even tried when the source failed.
            return nullptr;
        }
    };
    const ILibraryPtr src = libraryOf(OldPath);
    const ILibraryPtr dst = src ? libraryOf(NewPath) : nullptr;
    if (!src || !dst)
        throw ELibraryError(TranslateFormat(Copy ? "Не удалось скопировать %s" : "Не удалось переместить %s", srcInner));
    {
        // The braces end the stream before the source document is deleted below.
        std::unique_ptr<TLibStream> stream = src->GetFileStream(srcInner, fmOpenRead);
        if (dst->FileExists(dstInner) && OnOverwrite && OnOverwrite(dst.get(), dstInner))
            dst->DeleteFile(dstInner);
        dst->AddFromStream(dstInner, *stream);
    }
    // The source is deleted last, so an error while copying leaves it in place.
    if (!Copy)
        src->DeleteFile(srcInner);
}

// ---------------------------------------------------------------------------

TLibStream::TLibStream(std::shared_ptr<TLibrary> Lib, const QString &InnerPath, const QString &Element,
                       bool CanWrite, bool CreatedDocument, uint64_t Changes)
    : FLib(std::move(Lib)), FInnerPath(InnerPath), FElement(Element), FCanWrite(CanWrite),
      FCreatedDocument(CreatedDocument), FChanges(Changes)
{
}

// A stream on an existing document has FChanges 0 and does nothing here. If this stream is the
// last holder, FLib is released right after this body and the library's destructor writes what
// StreamClosed has just committed.
TLibStream::~TLibStream()
{
    // A document made through a stream has nobody else to save it: whoever
    // else holds the library (a reader, a window) would otherwise revert it
    // away when it lets go. A replacement is left to the holder that asked
    // for it, unless nobody holds the library but this stream.
    if (FChanges != 0 && (FCreatedDocument || FLib.use_count() == 1))
        FLib->StreamClosed(FChanges);
}

ILibraryPtr TLibStream::Library() const
{
    return FLib;
}

int64_t TLibStream::Read(void *Buffer, int64_t Count)
{
    // The library's own lock, since its streams and its tree work on the same storage. Storage
    // errors become the stream error a reader of any TStream expects.
    std::lock_guard<std::recursive_mutex> guard(FLib->FMutex);
    try {
        const int64_t n = FLib->FStorage->ReadAt(FElement, FPosition, Buffer, Count);
        // Moves by the number of bytes really read, which may be less than Count.
        FPosition += n;
        return n;
    } catch (const EStorageError &e) {
        throw EReadError(e.Message());
    }
}

int64_t TLibStream::Write(const void *Buffer, int64_t Count)
{
    std::lock_guard<std::recursive_mutex> guard(FLib->FMutex);
    // A stream that may not write answers 0 instead of throwing; SetSize throws in the same case.
    if (!FCanWrite || Count <= 0)
        return 0;
    try {
        FLib->FStorage->WriteAt(FElement, FPosition, Buffer, Count);
    } catch (const EStorageError &e) {
        throw EWriteError(e.Message());
    }
    // Moved only after the write succeeded, so after an EWriteError the position is where it was.
    FPosition += Count;
    return Count;
}

int64_t TLibStream::Seek(int64_t Offset, TSeekOrigin Origin)
{
    int64_t base = 0;
    if (Origin == TSeekOrigin::soCurrent)
        base = FPosition;
    else if (Origin == TSeekOrigin::soEnd)
        base = GetSize();
    // A position before the start becomes 0, one past the end is kept. With a size of 100, soEnd
    // and -20 give 80, and soEnd and -120 give 0.
    FPosition = std::max<int64_t>(0, base + Offset);
    return FPosition;
}

int64_t TLibStream::GetSize()
{
    std::lock_guard<std::recursive_mutex> guard(FLib->FMutex);
    // The storage answers with a negative number when it has no size to give; callers of the
    // stream see 0.
    return std::max<int64_t>(FLib->FStorage->Size(FElement), 0);
}

void TLibStream::SetSize(int64_t NewSize)
{
    std::lock_guard<std::recursive_mutex> guard(FLib->FMutex);
    if (!FCanWrite)
        throw EWriteError(QString::fromLatin1(SysConst::SWriteError));
    try {
        // The position is not touched, so after shrinking it may lie past the new end.
        FLib->FStorage->Truncate(FElement, NewSize);
    } catch (const EStorageError &e) {
        throw EWriteError(e.Message());
    }
}
