// The folder tree of a model library and its change log.
#include "core/LibManager.h"
#include "core/LibBadPath.h"
#include "core/LibStorage.h"

#include "core/Localization.h"

#include <QSet>

#include <pugixml.hpp>

#include <algorithm>
#include <limits>
#include <sstream>

namespace {

// Keeps a library's folders and files as nested XML elements, finds them by path, and logs edits
// so that they can be committed or undone later. Path lookups go through Walk and Child, which
// index a folder's children by name; code that deletes, moves or renames elements has to call
// Changed so that no stale node is used. A loaded tree is checked for depth, then converted to the
// current format. Callers log edits as entries in TLibUndo: a commit runs them in order and drops
// storage elements no longer in use, a revert runs them backwards against the tree.
constexpr const char *SDirectory = "Directory";
constexpr const char *SFile = "File";
constexpr const char *SName = "Name";
constexpr const char *SStorage = "Storage";
constexpr const char *SFilesCount = "FilesCount";
constexpr const char *SVersion = "Version";
constexpr int CurrentVersion = 81;

// The counts of deleted bytes are 32-bit: a sum stops at their largest value.
int32_t AddSize(int32_t A, int64_t B)
{
    // The sum is taken in 64 bits before it is cut, so it cannot wrap: 2147483000 + 1000 gives
    // 2147483647.
    return int32_t(std::min<int64_t>(int64_t(A) + B, std::numeric_limits<int32_t>::max()));
}

QStringList SplitPath(const QString &Path)
{
    const QString p = NormalizeLibPath(Path);
    // Splitting an empty string would give one empty part, so the empty path gets an empty list;
    // callers read that as the root or as no name.
    return p.isEmpty() ? QStringList() : p.split(QLatin1Char('\\'));
}

QString ChildText(pugi::xml_node Node, const char *Name)
{
    return QString::fromUtf8(Node.child(Name).text().get());
}

// Counts only the elements before Node. Under the root, FilesCount and Version count too, so a
// folder right after them has index 2. ElementAt must count the same way, as an undone delete
// depends on it.
int ElementIndex(pugi::xml_node Node)
{
    int i = 0;
    for (pugi::xml_node n = Node.previous_sibling(); n; n = n.previous_sibling())
        if (n.type() == pugi::node_element)
            ++i;
    return i;
}

pugi::xml_node ElementAt(pugi::xml_node Parent, int Index)
{
    int i = 0;
    // The index moves on only at elements, because && skips i++ for text and comments. An index
    // past the last element gives a null node.
    for (pugi::xml_node n = Parent.first_child(); n; n = n.next_sibling())
        if (n.type() == pugi::node_element && i++ == Index)
            return n;
    return {};
}

// A node does not count as its own ancestor: the walk begins at B's parent.
bool IsAncestor(pugi::xml_node A, pugi::xml_node B)
{
    for (pugi::xml_node p = B.parent(); p; p = p.parent())
        if (p == A)
            return true;
    return false;
}

// A null node gives empty bytes. These do not parse later, so a delete entry made from them does
// nothing.
QByteArray NodeXml(pugi::xml_node Node)
{
    std::ostringstream os;
    Node.print(os, "", pugi::format_raw, pugi::encoding_utf8);
    const std::string s = os.str();
    return QByteArray(s.data(), qsizetype(s.size()));
}


} // namespace

// ---------------------------------------------------------------------------

TLibStructure::TLibStructure(TLibrary *ALib)
    : TNativeXml("FileSystem"), FLib(ALib)
{
    // The header elements exist from the start, so a new structure can be read without loading
    // anything.
    Reset();
}

bool TLibStructure::ValidName(const QString &Name)
{
    if (Name.isEmpty())
        return false;
    for (QChar c : Name)
        if (c.unicode() < 32 || c == u'\\' || c == u'/')
            return false;
    return true;
}

bool TLibStructure::ValidPath(const QString &Path)
{
    const QStringList parts = SplitPath(Path);
    // The empty path is not valid here, though the lookups accept it as the root.
    return !parts.isEmpty() && std::all_of(parts.begin(), parts.end(), [](const QString &p) { return ValidName(p); });
}

bool TLibStructure::IsDirectory(const TXmlNode &Node)
{
    return Node && Node.Name() == SDirectory;
}

bool TLibStructure::IsFile(const TXmlNode &Node)
{
    return Node && Node.Name() == SFile;
}

QString TLibStructure::NodeName(const TXmlNode &Node)
{
    // Carriage returns are dropped on reading, so lookups, lists and paths all see the name
    // without them.
    QString s = Node.ReadString(SName);
    s.remove(QLatin1Char('\r'));
    return s;
}

// Changes only the XML. The folder index still holds the old name, so whoever renames an indexed
// node must call Changed afterwards.
void TLibStructure::SetNodeName(TXmlNode Node, const QString &Name)
{
    if (Node)
        Node.NodeFindOrCreate(SName).SetValueAsString(Name);
}

QString TLibStructure::NodeStorage(const TXmlNode &Node)
{
    return Node.ReadString(SStorage);
}

QString TLibStructure::NodePath(const TXmlNode &Node)
{
    QStringList parts;
    // Climbs to the node without a parent and leaves that one's name out, so paths start below it.
    for (TXmlNode n = Node; n && n.Parent(); n = n.Parent())
        parts.prepend(NodeName(n));
    return parts.join(QLatin1Char('\\'));
}

void TLibStructure::Reset()
{
    // The index holds handles into the tree that Clear is about to drop, so it is given up first.
    Changed();
    Clear();
    EnsureHeader();
}

// Adds only what is missing and keeps existing values. FilesCount goes first and Version right
// after it.
void TLibStructure::EnsureHeader()
{
    pugi::xml_node root = Root().Handle();
    pugi::xml_node count = root.child(SFilesCount);
    if (!count) {
        count = root.prepend_child(SFilesCount);
        count.text().set("0");
    }
    pugi::xml_node version = root.child(SVersion);
    if (!version) {
        version = root.insert_child_after(SVersion, count);
        version.text().set(CurrentVersion);
    }
}

// This is the last number given out by GetUniqueFileName, not the number of files in the tree;
// adding or deleting a file node leaves it alone.
int32_t TLibStructure::FilesCount()
{
    return Root().ReadInteger(SFilesCount, 0);
}

int32_t TLibStructure::Version()
{
    // A document without a Version element counts as 80, which makes ConvertNode apply its
    // renaming of old file extensions.
    return Root().ReadInteger(SVersion, 80);
}

// Goes down from the root one name at a time; an empty path gives the root itself. Without Exact,
// a missing middle folder is skipped: for "A\B\C" with no B in A, C is looked for in A. With Exact
// this gives null. With CreateIsNeed, missing folders are made instead of skipped.
TXmlNode TLibStructure::Walk(const QString &Path, bool CreateIsNeed, bool Exact)
{
    const QStringList parts = SplitPath(Path);
    TXmlNode cur = Root();
    int depth = 0;
    for (qsizetype i = 0; i < parts.size(); ++i) {
        TXmlNode found = Child(cur, parts[i], true);
        if (found) {
            cur = found;
            ++depth;
            continue;
        }
        if (CreateIsNeed) {
            // Deeper trees would not read back.
            if (depth + 2 >= MaxDepth || !ValidName(parts[i]))
                RaiseBadPath();
            // The name is set before Added and before the library is told, because NodePath builds
            // the reported path from the names in the tree.
            found = cur.NodeNew(SDirectory);
            SetNodeName(found, parts[i]);
            Added(cur, found, parts[i], true);
            cur = found;
            ++depth;
            if (FLib)
                FLib->DirectoryCreated(NodePath(cur));
            continue;
        }
        // The last part has to exist even in the loose search; otherwise a missing folder would be
        // answered with its parent.
        if (Exact || i == parts.size() - 1)
            return {};
        // A missing middle folder is passed over.
    }
    return cur;
}

TXmlNode TLibStructure::Child(const TXmlNode &Folder, const QString &Name, bool Dir)
{
    // The index is keyed by the folder's address inside the XML tree and filled on first use. A
    // freed element's address may be used again, which is one reason why deletions must be
    // followed by Changed.
    auto [it, made] = FFolders.try_emplace(Folder.Handle().internal_object());
    TFolderIndex &index = it->second;
    if (made)
        for (TXmlNode c : Folder) {
            // Elements that are neither folder nor file, such as Name or the header, stay out.
            // Folders and files have separate tables, so a folder and a file may share a name.
            const bool dir = IsDirectory(c);
            if (!dir && !IsFile(c))
                continue;
            QHash<QString, TXmlNode> &names = dir ? index.Dirs : index.Files;
            const QString key = LibPathKey(NodeName(c));
            if (!names.contains(key))   // the first of a name counts
                names.insert(key, c);
        }
    const QHash<QString, TXmlNode> &names = Dir ? index.Dirs : index.Files;
    const auto found = names.constFind(LibPathKey(Name));
    // A miss is not checked against the tree. A node added or renamed without Added or Changed
    // stays unseen while this folder's index lives.
    if (found == names.cend())
        return {};
    // A rename nobody reported shows here: the folders are read again.
    const TXmlNode n = *found;
    // A hit is checked against the node itself: same parent, same kind, same name. This reads the
    // node, so it must not have been freed.
    if (n.Parent() == Folder && (Dir ? IsDirectory(n) : IsFile(n)) && SameLibPath(NodeName(n), Name))
        return n;
    Changed();
    // The search goes over the tree directly, since the index has just been given up; the next
    // call for this folder builds it anew.
    for (TXmlNode c : Folder)
        if ((Dir ? IsDirectory(c) : IsFile(c)) && SameLibPath(NodeName(c), Name))
            return c;
    return {};
}

// Keeps an existing index in step with a new node, so that adding many files does not rebuild it
// each time. A folder not indexed yet is left alone, as Child will read the node from the tree.
void TLibStructure::Added(const TXmlNode &Folder, const TXmlNode &Node, const QString &Name, bool Dir)
{
    const auto it = FFolders.find(Folder.Handle().internal_object());
    if (it == FFolders.end())
        return;
    QHash<QString, TXmlNode> &names = Dir ? it->second.Dirs : it->second.Files;
    const QString key = LibPathKey(Name);
    // The first of equal names stays, the same rule Child follows when it fills the index.
    if (!names.contains(key))
        names.insert(key, Node);
}

TXmlNode TLibStructure::GetDirectoryNode(const QString &Path, bool CreateIsNeed)
{
    return Walk(Path, CreateIsNeed, false);
}

namespace {

void SplitFileName(const QString &FileName, QString &Folder, QString &Name)
{
    // The last part is the name and the rest the folder: "A\B\x.fr3d" gives "A\B" and "x.fr3d". A
    // single part gives an empty folder, which Walk reads as the root.
    QStringList parts = SplitPath(FileName);
    Name = parts.isEmpty() ? QString() : parts.takeLast();
    Folder = parts.join(QLatin1Char('\\'));
}

} // namespace

TXmlNode TLibStructure::GetFileNode(const QString &FileName, bool CreateIsNeed)
{
    QString folder, name;
    SplitFileName(FileName, folder, name);
    if (name.isEmpty())
        return {};
    // The folder search is the loose one, so without CreateIsNeed a file may be found in a higher
    // folder than the path says. FindFileExact does not do this.
    TXmlNode dir = Walk(folder, CreateIsNeed, false);
    if (!dir)
        return {};
    TXmlNode file = Child(dir, name, false);
    if (!file && CreateIsNeed) {
        if (!ValidName(name))
            RaiseBadPath();
        file = dir.NodeNew(SFile);
        SetNodeName(file, name);
        Added(dir, file, name, false);
    }
    return file;
}

// A folder wins over a file of the same name. When neither is found, CreateIsNeed makes a file,
// never a folder for the last part.
TXmlNode TLibStructure::GetObjNode(const QString &Path, bool CreateIsNeed)
{
    if (TXmlNode dir = GetDirectoryNode(Path, false))
        return dir;
    if (TXmlNode file = GetFileNode(Path, false))
        return file;
    return CreateIsNeed ? GetFileNode(Path, true) : TXmlNode();
}

// A file that already exists keeps its node and only has its Storage text replaced. The storage
// element it named before is not deleted here; a TLibUndoAdd entry can hold its name for that.
TXmlNode TLibStructure::CreateFileNode(const QString &FileName, const QString &Storage)
{
    TXmlNode file = GetFileNode(FileName, true);
    if (file)
        file.NodeFindOrCreate(SStorage).SetValueAsString(Storage);
    return file;
}

TXmlNode TLibStructure::FindDirectoryExact(const QString &Path)
{
    return Walk(Path, false, true);
}

TXmlNode TLibStructure::FindFileExact(const QString &FileName)
{
    QString folder, name;
    SplitFileName(FileName, folder, name);
    if (name.isEmpty())
        return {};
    TXmlNode dir = Walk(folder, false, true);
    return dir ? Child(dir, name, false) : TXmlNode();
}

TXmlNode TLibStructure::FindObjExact(const QString &Path)
{
    // An empty path would otherwise find the root, and the root must not be renamed or exchanged
    // as an object.
    if (SplitPath(Path).isEmpty())
        return {};
    if (TXmlNode dir = FindDirectoryExact(Path))
        return dir;
    return FindFileExact(Path);
}

// Appends to List without clearing it, in document order and with equal names kept. When both
// start empty, Nodes[i] belongs to List[i]. A path not found raises the bad path error rather than
// giving an empty list.
void TLibStructure::GetDirectories(const QString &Path, QStringList &List, std::vector<TXmlNode> *Nodes)
{
    TXmlNode dir = GetDirectoryNode(Path, false);
    if (!dir)
        RaiseBadPath();
    for (TXmlNode c : dir)
        if (IsDirectory(c)) {
            List.append(NodeName(c));
            if (Nodes)
                Nodes->push_back(c);
        }
}

void TLibStructure::GetFiles(const QString &Path, QStringList &List, std::vector<TXmlNode> *Nodes)
{
    TXmlNode dir = GetDirectoryNode(Path, false);
    if (!dir)
        RaiseBadPath();
    for (TXmlNode c : dir)
        if (IsFile(c)) {
            List.append(NodeName(c));
            if (Nodes)
                Nodes->push_back(c);
        }
}

// Counts on from the stored number until the name is free in the storage: after 7, ".fr3d" gives
// "File8.fr3d", or "File9.fr3d" if that exists. With the storage closed, the first candidate is
// taken.
QString TLibStructure::GetUniqueFileName(const QString &FileExt)
{
    int64_t count = FilesCount();
    QString name;
    do {
        // Checked before the step up, so the number written back below still fits 32 bits.
        if (count >= std::numeric_limits<int32_t>::max())
            throw ELibraryError(QStringLiteral("Too many files"));
        ++count;
        name = QLatin1String(SFile) + QString::number(count) + FileExt;
    } while (FLib && FLib->Storage().IsOpen() && FLib->Storage().Exists(name));
    // Storing the number keeps the next call from giving the same name, even if nothing has been
    // written under it yet.
    Root().NodeFindOrCreate(SFilesCount).SetValueAsInteger(int32_t(count));
    return name;
}

void TLibStructure::ExchangeObjects(const QString &Obj1, const QString &Obj2)
{
    TXmlNode n1 = FindObjExact(Obj1);
    TXmlNode n2 = FindObjExact(Obj2);
    if (!n1 || !n2)
        throw ELibraryError(TranslateText("Ошибка перемещения объектов"));
    ExchangeNodes(n1, n2);
}

// Swaps the two places, also across folders. The same node twice is no change.
void TLibStructure::ExchangeNodes(const TXmlNode &Node1, const TXmlNode &Node2)
{
    pugi::xml_node a = Node1.Handle(), b = Node2.Handle();
    if (a == b)
        return;
    // An object cannot change places with something inside it.
    if (IsAncestor(a, b) || IsAncestor(b, a) || !a.parent() || !b.parent())
        throw ELibraryError(TranslateText("Ошибка перемещения объектов"));
    pugi::xml_node pa = a.parent(), pb = b.parent();
    // The mark holds a's place while a is moved away. It also makes neighbours work: "mark a b"
    // becomes "b mark a", and then "b a".
    pugi::xml_node mark = pa.insert_child_before(pugi::node_element, a);
    pb.insert_move_before(a, b);
    pa.insert_move_before(b, mark);
    pa.remove_child(mark);
    Changed();
}

namespace {

// Children first, from the last to the first.
void ConvertNode(pugi::xml_node Node, int Version)
{
    pugi::xml_node c = Node.last_child();
    while (c) {
        // Taken before the element is worked on, because c may be removed below and its siblings
        // could not be reached from it then.
        pugi::xml_node prev = c.previous_sibling();
        if (c.type() != pugi::node_element) {
            c = prev;
            continue;
        }
        // The children have to be done first: a NameF inside c becomes Name here, and the check
        // for a missing name below relies on it.
        ConvertNode(c, Version);
        const std::string name = c.name();
        // A File without a Storage child holds no data and is a folder. Below, c.name() is read
        // afresh where this change matters, while name keeps the old value.
        if (name == SFile && !c.child(SStorage))
            c.set_name(SDirectory);
        // A folder without a name could not be reached by any path, so it gets a placeholder.
        if (std::string(c.name()) == SDirectory && ChildText(c, SName).isEmpty()) {
            pugi::xml_node n = c.child(SName);
            if (!n)
                n = c.prepend_child(SName);
            n.text().set("$$$");
        }
        if (name == "NameF")
            c.set_name(SName);
        // Only a childless Files element is removed; one with content stays in the tree.
        if (name == "Files" && !c.first_child()) {
            Node.remove_child(c);
            c = prev;
            continue;
        }
        if (Version <= 80 && std::string(c.name()) == SFile) {
            const QString fileName = ChildText(c, SName);
            // With a version up to 80, "axle.f3d" becomes "axle.fr3d". Only the shown name
            // changes; the Storage text still names the same element.
            if (fileName.contains(QLatin1String(".f3d"))) {
                const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
                c.child(SName).text().set((fileName.left(dot) + QLatin1String(".fr3d")).toUtf8().constData());
            }
        }
        c = prev;
    }
}

} // namespace

void TLibStructure::ConvertToNewFormat(TXmlNode Node)
{
    // Read before EnsureHeader, which would write the current version into a document without one
    // and so hide that it is old.
    const int version = Version();
    Changed();
    ConvertNode(Node.Handle(), version);
    EnsureHeader();
    Root().FindNode(SVersion).SetValueAsInteger(CurrentVersion);
}

void TLibStructure::LoadStructure(const QByteArray &Xml)
{
    Changed();
    LoadFromBytes(Xml);
    // Texts below the deepest names count as a level of their own.
    if (XmlTreeDepth(Root().Handle(), MaxDepth + 2) > MaxDepth + 1) {
        Reset();
        throw EReadError(QStringLiteral("Structure nested too deeply"));
    }
    ConvertToNewFormat(Root());
}

QByteArray TLibStructure::SaveStructure()
{
    SetXmlFormat(xfReadable);
    return SaveToBytes();
}

// ---------------------------------------------------------------------------
// The change log.

TLibUndoObject::TLibUndoObject(TLibrary *Lib)
    : FLib(Lib)
{
}

TLibUndoObject::~TLibUndoObject() = default;

void TLibUndoObject::Assign(const TLibUndoObject &Src)
{
    FName = Src.FName;
    FPath = Src.FPath;
    // Stream numbers are the library's own: a copy for another library (a
    // save to another file) belongs to none of its streams.
    FStream = Src.FLib == FLib ? Src.FStream : 0;
}

void TLibUndoObject::DeleteFileInStorrage(const QString &FileName)
{
    TLibStorage &st = FLib->Storage();
    if (FileName.isEmpty() || !st.IsOpen() || !st.Exists(FileName))
        return;
    // The size has to be read before the element is deleted. A negative size counts as 0.
    FDeleteFilesSize = AddSize(FDeleteFilesSize, std::max<int64_t>(st.Size(FileName), 0));
    st.Delete(FileName);
}

void TLibUndoObject::DeleteUnusedStorage(const QString &FileName)
{
    // Several file nodes may name one storage element, so it goes only when the library reports no
    // use of it.
    if (!FLib->StorageInUse(FileName))
        DeleteFileInStorrage(FileName);
}

void TLibUndoAdd::CommitChanges()
{
    // A re-added name no longer needs the element it pointed to before.
    if (!FOldStorage.isEmpty())
        DeleteUnusedStorage(FOldStorage);
}

// Takes back an added folder or file. Paths are searched exactly, so a missing middle folder
// cannot lead to another object being deleted.
void TLibUndoAdd::RevertChanges()
{
    TLibStructure &st = *FLib->GetStructure();
    if (SplitPath(FPath).isEmpty())
        return;
    if (FFolder) {
        if (TXmlNode dir = st.FindDirectoryExact(FPath)) {
            // The folder goes with everything in it. Changed follows because indexes may still
            // hold the deleted nodes.
            dir.Delete();
            st.Changed();
        }
        return;
    }
    TXmlNode file = st.FindFileExact(FPath);
    if (!file)
        return;
    const QString storage = TLibStructure::NodeStorage(file);
    // The file already points to its old element, so deleting its storage would destroy the very
    // data the revert is to keep.
    if (!FOldStorage.isEmpty() && SameLibPath(storage, FOldStorage))
        return;
    DeleteFileInStorrage(storage);
    // Without an old element the file was new and its node goes; otherwise the node stays and
    // points to the old element again.
    if (FOldStorage.isEmpty()) {
        file.Delete();
        st.Changed();
    } else
        file.NodeFindOrCreate(SStorage).SetValueAsString(FOldStorage);
}

void TLibUndoAdd::Assign(const TLibUndoObject &Src)
{
    TLibUndoObject::Assign(Src);
    // An entry of another kind gives only the common fields.
    if (auto *s = dynamic_cast<const TLibUndoAdd *>(&Src)) {
        FOldStorage = s->FOldStorage;
        FFolder = s->FFolder;
    }
}

// Gives an empty entry of the same kind that belongs to Lib. TLibUndo::Assign fills it afterwards,
// without having to know the kind.
std::unique_ptr<TLibUndoObject> TLibUndoAdd::NewLike(TLibrary *Lib) const
{
    return std::make_unique<TLibUndoAdd>(Lib);
}

// Storage elements of a deleted object are removed only here. Until then the data stays, so a
// revert needs to put back just the XML.
void TLibUndoDelete::CommitChanges()
{
    pugi::xml_document doc;
    if (!doc.load_buffer(FNodeData.constData(), size_t(FNodeData.size()), pugi::parse_default, pugi::encoding_utf8))
        return;
    pugi::xml_node node = doc.first_child();
    if (!node)
        return;
    if (std::string(node.name()) == SFile) {
        DeleteUnusedStorage(ChildText(node, SStorage));
        return;
    }
    // For a folder, the files at every depth inside it are taken.
    for (pugi::xpath_node f : node.select_nodes(".//File"))
        DeleteUnusedStorage(ChildText(f.node(), SStorage));
}

void TLibUndoDelete::RevertChanges()
{
    TLibStructure &st = *FLib->GetStructure();
    // FPath is the folder that held the object, not the object's own path as in the other entries.
    // An empty path means the root.
    TXmlNode dir = st.FindDirectoryExact(FPath);
    if (!dir)
        return;
    pugi::xml_document doc;
    if (!doc.load_buffer(FNodeData.constData(), size_t(FNodeData.size()), pugi::parse_default, pugi::encoding_utf8)
        || !doc.first_child())
        return;
    // Back in the place it was deleted from.
    pugi::xml_node parent = dir.Handle();
    // With children x, y, z and y deleted from index 1, z now has index 1, and the copy goes
    // before it. A negative index, or one past the end, appends.
    pugi::xml_node before = FIndex >= 0 ? ElementAt(parent, FIndex) : pugi::xml_node();
    if (before)
        parent.insert_copy_before(doc.first_child(), before);
    else
        parent.append_copy(doc.first_child());
    st.Changed();
}

void TLibUndoDelete::Assign(const TLibUndoObject &Src)
{
    TLibUndoObject::Assign(Src);
    if (auto *s = dynamic_cast<const TLibUndoDelete *>(&Src)) {
        FNodeData = s->FNodeData;
        FIndex = s->FIndex;
    }
}

std::unique_ptr<TLibUndoObject> TLibUndoDelete::NewLike(TLibrary *Lib) const
{
    return std::make_unique<TLibUndoDelete>(Lib);
}

void TLibUndoRename::RevertChanges()
{
    TLibStructure &st = *FLib->GetStructure();
    const QStringList parts = SplitPath(FPath);
    if (parts.isEmpty())
        return;
    // The object is found under its new path and gets the last part of the old one: after "A\old"
    // became "A\new", "A\new" is named "old" again. The folder part of FPath is not used.
    if (TXmlNode node = st.FindObjExact(FNewPath)) {
        TLibStructure::SetNodeName(node, parts.last());
        st.Changed();
    }
}

void TLibUndoRename::Assign(const TLibUndoObject &Src)
{
    TLibUndoObject::Assign(Src);
    if (auto *s = dynamic_cast<const TLibUndoRename *>(&Src))
        FNewPath = s->FNewPath;
}

std::unique_ptr<TLibUndoObject> TLibUndoRename::NewLike(TLibrary *Lib) const
{
    return std::make_unique<TLibUndoRename>(Lib);
}

void TLibUndoExchange::RevertChanges()
{
    // After the exchange each place holds the other object: its path is
    // the place's folder with the other's name.
    const QStringList p1 = SplitPath(FPath), p2 = SplitPath(FPathExch);
    if (p1.isEmpty() || p2.isEmpty())
        return;
    // With FPath "A\x" and FPathExch "B\y", the objects now stand at "A\y" and "B\x".
    QStringList now1 = p1, now2 = p2;
    now1.last() = p2.last();
    now2.last() = p1.last();
    TLibStructure &st = *FLib->GetStructure();
    TXmlNode a = st.FindObjExact(now1.join(QLatin1Char('\\')));
    TXmlNode b = st.FindObjExact(now2.join(QLatin1Char('\\')));
    if (!a || !b)
        return;
    try {
        st.ExchangeNodes(a, b);
    } catch (const ELibraryError &) {
        // The objects no longer stand where they did: nothing to undo.
    }
}

void TLibUndoExchange::Assign(const TLibUndoObject &Src)
{
    TLibUndoObject::Assign(Src);
    if (auto *s = dynamic_cast<const TLibUndoExchange *>(&Src))
        FPathExch = s->FPathExch;
}

std::unique_ptr<TLibUndoObject> TLibUndoExchange::NewLike(TLibrary *Lib) const
{
    return std::make_unique<TLibUndoExchange>(Lib);
}

TLibUndo::TLibUndo(TLibrary *Lib)
    : FLib(Lib)
{
}

TLibUndo::~TLibUndo() = default;

void TLibUndo::ActionAdd(const QString &ActionName, const QString &Path, const QString &OldStorage, bool Folder)
{
    auto e = std::make_unique<TLibUndoAdd>(FLib);
    e->FName = ActionName;
    e->FPath = Path;
    e->FOldStorage = OldStorage;
    e->FFolder = Folder;
    FItems.push_back(std::move(e));
}

// Must be called while Node is still in the tree, since its XML and its place are read from it. A
// negative Index means the place is worked out here.
void TLibUndo::ActionDelete(const QString &ActionName, const QString &Path, const TXmlNode &Node, int Index)
{
    auto e = std::make_unique<TLibUndoDelete>(FLib);
    e->FName = ActionName;
    e->FPath = Path;
    e->FNodeData = NodeXml(Node.Handle());
    e->FIndex = Index < 0 && Node ? ElementIndex(Node.Handle()) : Index;
    FItems.push_back(std::move(e));
}

void TLibUndo::ActionRename(const QString &ActionName, const QString &Path, const QString &NewPath)
{
    auto e = std::make_unique<TLibUndoRename>(FLib);
    e->FName = ActionName;
    e->FPath = Path;
    e->FNewPath = NewPath;
    FItems.push_back(std::move(e));
}

void TLibUndo::ActionExchange(const QString &ActionName, const QString &Path1, const QString &Path2)
{
    auto e = std::make_unique<TLibUndoExchange>(FLib);
    e->FName = ActionName;
    e->FPath = Path1;
    e->FPathExch = Path2;
    FItems.push_back(std::move(e));
}

void TLibUndo::CommitChanges()
{
    // The sums start anew, so afterwards they tell the bytes of this commit alone.
    FDeleteFilesSize = 0;
    FLib->BeginStorageUse();
    try {
        for (auto &e : FItems) {
            e->FDeleteFilesSize = 0;
            e->CommitChanges();
            FDeleteFilesSize = AddSize(FDeleteFilesSize, e->FDeleteFilesSize);
        }
    } catch (...) {
        // The library must leave its storage-use state on failure too. The entries stay in the log
        // then, as clear is not reached.
        FLib->EndStorageUse();
        throw;
    }
    FLib->EndStorageUse();
    FItems.clear();
}

void TLibUndo::RevertChanges()
{
    FDeleteFilesSize = 0;
    // Last entry first, since each path describes the tree as it was when logged. After renaming A
    // to B and adding "B\x", the file must go while the folder is still called B.
    for (auto it = FItems.rbegin(); it != FItems.rend(); ++it) {
        (*it)->FDeleteFilesSize = 0;
        (*it)->RevertChanges();
        FDeleteFilesSize = AddSize(FDeleteFilesSize, (*it)->FDeleteFilesSize);
    }
    FItems.clear();
}

void TLibUndo::Assign(const TLibUndo &Src)
{
    FItems.clear();
    for (const auto &e : Src.FItems) {
        // Copies are made for this log's own library, so entries from another library lose their
        // stream number in Assign.
        auto copy = e->NewLike(FLib);
        copy->Assign(*e);
        FItems.push_back(std::move(copy));
    }
}

void TLibUndo::Clear()
{
    // Forgets the entries without committing or reverting them: neither the tree nor the storage
    // changes.
    FItems.clear();
}

void TLibUndo::MarkStream(int Index, uint64_t Stream)
{
    // Marks every entry from Index to the end, replacing earlier marks. A negative Index marks the
    // whole log, one past the end nothing.
    for (size_t i = size_t(std::max(Index, 0)); i < FItems.size(); ++i)
        FItems[i]->FStream = Stream;
}

// A stream's entries stand in a row (they are marked when it is made, and
// entries are only appended or taken out), mostly at the end: they are looked
// for from the end.
std::pair<size_t, size_t> TLibUndo::StreamEntries(uint64_t Stream) const
{
    // The result is half-open. For marks 0, 5, 5, 0 and stream 5, to stops at 3 and from at 1. An
    // unknown stream gives {0, 0}, which callers see as empty.
    size_t to = FItems.size();
    while (to > 0 && FItems[to - 1]->FStream != Stream)
        --to;
    size_t from = to;
    while (from > 0 && FItems[from - 1]->FStream == Stream)
        --from;
    return {from, to};
}

bool TLibUndo::HoldsStream(uint64_t Stream) const
{
    const auto [from, to] = StreamEntries(Stream);
    return from < to;
}

void TLibUndo::CommitStream(uint64_t Stream)
{
    const auto [from, to] = StreamEntries(Stream);
    if (from == to)
        return;
    FLib->BeginStorageUse();
    // Kept outside the try so that the handler knows how far the commit came. The entry that
    // failed is not counted as done and stays in the log.
    size_t done = from;
    try {
        for (; done < to; ++done)
            FItems[done]->CommitChanges();
    } catch (...) {
        // What was committed leaves the log; the rest stays.
        FLib->EndStorageUse();
        FItems.erase(FItems.begin() + std::ptrdiff_t(from), FItems.begin() + std::ptrdiff_t(done));
        throw;
    }
    FLib->EndStorageUse();
    FItems.erase(FItems.begin() + std::ptrdiff_t(from), FItems.begin() + std::ptrdiff_t(to));
}
