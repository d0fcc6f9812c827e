/*
 * Keeps a project as a tree of entries with signs and counts, where an entry may itself be a
 * project. A list is read from XML or DBF and written back as XML one level deep.
 * CreateListAllFiles then loads each nested project into the entry that names it, carrying signs
 * and counts downwards, and FirstFile, NextFile and CurrentFile walk the leaves of the result. The
 * load must come before the expansion and the expansion before the walk, because a freshly loaded
 * list holds its nested projects unopened. Entries share the path interface of the project that
 * made them, which turns relative names into files.
 */
#include "core/CreateProject.h"

#include "core/DBFDat.h"
#include "core/LibManager.h"
#include "core/Localization.h"
#include "core/MessageDialogs.h"
#include "core/VorParamsPaths.h"
#include "platform/NativeXml.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QXmlStreamReader>
#include <QStringList>

#include <algorithm>
#include <cmath>
#include <limits>
#include <unordered_map>
#include <utility>
#include <vector>

namespace {

// Hand-entered counts smaller than this in absolute value are taken as zero. LoadFromString of the
// estimate and HasEstimateInfoCountHand use the same bound, so they agree on what a count is.
constexpr double ZeroCount = 1e-8;

// The extension with its point, in lower case ("" without one).
// The file name's extension in lower case; the name is what follows the
// last "/", as QFileInfo::fileName gives it here, without a file info for
// each of the hundred thousand entries an expansion may look at.
QString LowerExt(const QString &Name)
{
    // Without a "/" lastIndexOf gives -1 and the view starts at 0, the whole name. Cutting the
    // folder off first keeps a point in it from counting: "a.b/c" has no extension.
    const QStringView file = QStringView(Name).mid(Name.lastIndexOf(QLatin1Char('/')) + 1);
    const qsizetype dot = file.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? QString() : file.mid(dot).toString().toLower();
}

// QDir::isAbsolutePath, which makes a file info, asked only of the names
// that may be a resource's.
bool ProjectNameIsAbsolute(const QString &Name)
{
    if (Name.startsWith(QLatin1Char('/')))
        return true;
    return Name.startsWith(QLatin1Char(':')) && QDir::isAbsolutePath(Name);
}

// Expects the extension as LowerExt returns it, lower case and with its point, since the
// comparisons are exact. What matches no line, an empty extension included, is taken as a nested
// project.
TProjectFile::TProjectFileType KindOfExt(const QString &Ext)
{
    if (Ext == u".qyn" || Ext == u".qyf")
        return TProjectFile::pftLibrary;
    if (Ext == u".ldw" || Ext == u".q3d")
        return TProjectFile::pftModel;
    if (Ext == u".obl")
        return TProjectFile::pftCutting;
    if (Ext == u".shn")
        return TProjectFile::pftCabinet;
    if (Ext == u".fr3d")
        return TProjectFile::pftFragment;
    return TProjectFile::pftProject;
}

// Compares two path characters: either slash equals the other, a slash never equals a letter, and
// other characters are compared without case.
bool SameSeparator(QChar A, QChar B)
{
    auto sep = [](QChar c) { return c == QLatin1Char('\\') || c == QLatin1Char('/'); };
    return sep(A) ? sep(B) : !sep(B) && QString(A).compare(QString(B), Qt::CaseInsensitive) == 0;
}

// A number a list holds as none ("NaN", "inf", 1e999) reads as another (0,
// a count of 1, the first kind) and would be saved so: such a list is
// damaged. The numbers of entries and of the cutting parameters, at any depth
// below Node. The walk keeps its own stack, since the file decides the depth;
// a real entry or cutting set lies a few levels deep, so one nested deeper
// than ProjectNodeMaxDepth is damaged as well.
constexpr int ProjectNodeMaxDepth = 64;

bool DamagedBelow(const TXmlNode &Node)
{
    // Node itself is not tested, only what lies under it; its children start at depth 1.
    std::vector<std::pair<TXmlNode, int>> pending;
    for (TXmlNode child : Node)
        pending.emplace_back(child, 1);
    while (!pending.empty()) {
        // The pair is copied out before pop_back, which would destroy a referenced element.
        const auto [node, depth] = pending.back();
        pending.pop_back();
        const QByteArray name = node.Name();
        double v = 0;
        for (const char *key : {"Type", "Count", "ProductCount", "Value", "SquareBandsRotate", "LengthCuts",
                                "CountRotatePanel", "CountSizes", "CountCuts"})
            if (name == key && node.ValueIsNonFinite(v))
                return true;
        for (TXmlNode child : node) {
            // Reached only when a node at the greatest depth still has a child, so nodes at depth
            // 64 pass and one at depth 65 marks the list as damaged.
            if (depth >= ProjectNodeMaxDepth)
                return true;
            pending.emplace_back(child, depth + 1);
        }
    }
    return false;
}

} // namespace

// ---------------------------------------------------------------------------

void TParamExternalInfo::LoadFromNode(const TXmlNode &SrcNode)
{
    // Active is not stored in the node: whatever has been loaded counts as active.
    Active = true;
    Name = SrcNode.ReadString("Name");
    Article = SrcNode.ReadString("Article");
    Value = SrcNode.ReadFloat("Value");
}

void TParamExternalInfo::SaveToNode(TXmlNode SrcNode) const
{
    SrcNode.WriteString("Name", Name);
    SrcNode.WriteString("Article", Article);
    SrcNode.WriteFloat("Value", Value);
}

std::unique_ptr<TParamExternalInfo> TParamExternalInfo::NewLike() const
{
    return std::make_unique<TParamExternalInfo>();
}

// Copies by writing Src to a scratch node and reading it back, so only what the node format
// carries is copied. Active therefore comes out true, whatever it was in Src.
void TParamExternalInfo::Assign(const TParamExternalInfo &Src)
{
    TNativeXml doc("Parameter");
    Src.SaveToNode(doc.Root());
    LoadFromNode(doc.Root());
}

void TParamCuttingInfo::LoadFromNode(const TXmlNode &SrcNode)
{
    TParamExternalInfo::LoadFromNode(SrcNode);
    SquareBandsRotate = SrcNode.ReadFloat("SquareBandsRotate");
    LengthCuts = SrcNode.ReadFloat("LengthCuts");
    CountRotatePanel = SrcNode.ReadFloat("CountRotatePanel");
    CountSizes = SrcNode.ReadFloat("CountSizes");
    CountCuts = SrcNode.ReadFloat("CountCuts");
}

void TParamCuttingInfo::SaveToNode(TXmlNode SrcNode) const
{
    TParamExternalInfo::SaveToNode(SrcNode);
    SrcNode.WriteFloat("SquareBandsRotate", SquareBandsRotate);
    SrcNode.WriteFloat("LengthCuts", LengthCuts);
    SrcNode.WriteFloat("CountRotatePanel", CountRotatePanel);
    SrcNode.WriteFloat("CountSizes", CountSizes);
    SrcNode.WriteFloat("CountCuts", CountCuts);
}

std::unique_ptr<TParamExternalInfo> TParamCuttingInfo::NewLike() const
{
    return std::make_unique<TParamCuttingInfo>();
}

std::unique_ptr<TParamEstimateInfo> TParamEstimateInfo::CreateMaterial()
{
    return std::make_unique<TParamEstimateInfo>();
}

std::unique_ptr<TParamEstimateInfo> TParamEstimateInfo::CreateOperation()
{
    auto p = std::make_unique<TParamEstimateInfo>();
    p->TypeData = tpOperation;
    return p;
}

// Keeps the material or operation kind, which a copy has to be created with: the reading and
// writing of the base fields does not carry TypeData.
std::unique_ptr<TParamExternalInfo> TParamEstimateInfo::NewLike() const
{
    return TypeData == tpOperation ? CreateOperation() : CreateMaterial();
}

// ---------------------------------------------------------------------------

TExternalInfo::TExternalInfo(const QString &ANode_Head) : FNodeHead(ANode_Head) {}

TExternalInfo::~TExternalInfo() = default;

// Name and article together, compared without case, identify a parameter. An equal one is dropped
// and the new one goes to the end, so the last added wins and also changes its place. Param must
// not be null; the list takes ownership of it.
void TExternalInfo::Add(std::unique_ptr<TParamExternalInfo> Param)
{
    auto same = std::find_if(FListParam.begin(), FListParam.end(), [&](const auto &p) {
        return p->Name.compare(Param->Name, Qt::CaseInsensitive) == 0
               && p->Article.compare(Param->Article, Qt::CaseInsensitive) == 0;
    });
    if (same != FListParam.end())
        FListParam.erase(same);
    FListParam.push_back(std::move(Param));
}

void TExternalInfo::Delete(int Index)
{
    if (Index < 0 || Index >= Count())
        RaiseListIndexError(Index);
    FListParam.erase(FListParam.begin() + Index);
}

TParamExternalInfo *TExternalInfo::Items(int Index) const
{
    if (Index < 0 || Index >= Count())
        RaiseListIndexError(Index);
    return FListParam[size_t(Index)].get();
}

void TExternalInfo::Assign(const TExternalInfo &Src)
{
    if (&Src == this)
        return;
    // Cleared only after the test for self-assignment above, since otherwise the source would be
    // emptied before it is read.
    FListParam.clear();
    for (const auto &p : Src.FListParam) {
        auto copy = NewParam();
        copy->Assign(*p);
        Add(std::move(copy));
    }
}

void TExternalInfo::Clear()
{
    FListParam.clear();
}

std::unique_ptr<TParamExternalInfo> TExternalInfo::NewParam() const
{
    return std::make_unique<TParamExternalInfo>();
}

// All or nothing: a failure part of the way through drops the parameters already read and is not
// passed on, so the caller sees an empty list.
void TExternalInfo::LoadFromNode(const TXmlNode &SrcNode)
{
    // Only the list is cleared here. ProductCount, which TCuttingInfo reads just before calling
    // this method, has to survive.
    FListParam.clear();
    try {
        for (TXmlNode child : SrcNode.FindNode("Parameters")) {
            auto p = NewParam();
            p->LoadFromNode(child);
            Add(std::move(p));
        }
    } catch (const Exception &) {
        FListParam.clear();
    }
}

void TExternalInfo::SaveToNode(TXmlNode SrcNode) const
{
    // Removes everything under the node, so a derived class must write its own values after
    // calling this method, as TCuttingInfo does with ProductCount.
    SrcNode.DeleteAllNodes();
    TXmlNode params = SrcNode.NodeNew("Parameters");
    for (const auto &p : FListParam)
        p->SaveToNode(params.NodeNew("Parameter"));
}

// Counterpart of SaveToString: an empty string stands for an empty list, otherwise the list lies
// in the child of the root named by FNodeHead. A text that cannot be parsed raises out of here, as
// only LoadFromNode catches errors.
void TExternalInfo::LoadFromString(const QString &Value)
{
    Clear();
    if (Value.isEmpty())
        return;
    TNativeXml doc;
    doc.LoadFromBytes(Value.toUtf8());
    LoadFromNode(doc.Root().FindNode(FNodeHead.toUtf8()));
}

QString TExternalInfo::SaveToString() const
{
    if (FListParam.empty())
        return QString();
    TNativeXml doc("Document");
    SaveToNode(doc.Root().NodeNew(FNodeHead.toUtf8()));
    return QString::fromUtf8(doc.SaveToBytes());
}

// ---------------------------------------------------------------------------

TCuttingInfo::TCuttingInfo() : TExternalInfo(QStringLiteral("CuttingInfo")) {}

void TCuttingInfo::Clear()
{
    TExternalInfo::Clear();
    ProductCount = 1;
}

std::unique_ptr<TParamExternalInfo> TCuttingInfo::NewParam() const
{
    return std::make_unique<TParamCuttingInfo>();
}

void TCuttingInfo::LoadFromNode(const TXmlNode &SrcNode)
{
    // A missing count reads as 1, the same value Clear sets.
    ProductCount = SrcNode.ReadInteger("ProductCount", 1);
    TExternalInfo::LoadFromNode(SrcNode);
}

void TCuttingInfo::SaveToNode(TXmlNode SrcNode) const
{
    TExternalInfo::SaveToNode(SrcNode);
    SrcNode.WriteInteger("ProductCount", ProductCount, 1);
}

TEstimateInfo::TEstimateInfo() : TExternalInfo(QStringLiteral("EstimateInfo")) {}

std::unique_ptr<TParamExternalInfo> TEstimateInfo::NewParam() const
{
    return TParamEstimateInfo::CreateMaterial();
}

// Overrides the plain copy because entries are of two kinds: an estimate entry is recreated
// through NewLike to keep its kind, and a parameter of another class becomes a material.
void TEstimateInfo::Assign(const TExternalInfo &Src)
{
    if (&Src == this)
        return;
    FListParam.clear();
    for (int i = 0; i < Src.Count(); ++i) {
        const TParamExternalInfo *p = Src.Items(i);
        const auto *est = dynamic_cast<const TParamEstimateInfo *>(p);
        std::unique_ptr<TParamExternalInfo> copy = est ? est->NewLike() : NewParam();
        copy->Assign(*p);
        Add(std::move(copy));
    }
}

void TEstimateInfo::Clear()
{
    TExternalInfo::Clear();
    FSource.clear();
}

void TEstimateInfo::LoadFromString(const QString &Value)
{
    // The text is kept as it came, even if parsing fails below, because CopyLoaded rebuilds the
    // estimate of a copied project from it.
    FSource = Value;
    FListParam.clear();
    if (Value.isEmpty())
        return;
    try {
        TNativeXml doc;
        doc.LoadFromBytes(Value.toUtf8());
        const TXmlNode root = doc.Root();
        for (const char *group : {"Materials", "Operations"}) {
            // The two group names differ in their first letter, which is enough to tell materials
            // from operations.
            const bool material = group[0] == 'M';
            for (TXmlNode item : root.FindNode(group)) {
                std::unique_ptr<TParamEstimateInfo> p =
                    material ? TParamEstimateInfo::CreateMaterial() : TParamEstimateInfo::CreateOperation();
                p->LoadFromNode(item);
                // CountHand replaces the Value that LoadFromNode has just read, so it must come
                // after that call. An entry with CountHand 0 or without a meaningful amount is
                // left out, while -2 stays, as the test takes the absolute value.
                p->Value = item.ReadFloat("CountHand");
                if (std::abs(p->Value) >= ZeroCount)
                    Add(std::move(p));
            }
        }
    } catch (const Exception &) {
        FListParam.clear();
    }
}

// ---------------------------------------------------------------------------

struct TProjectFile::TExpansion
{
    TProjectSign Sign;
    QSet<QString> Path;    // upper-case files of the projects being expanded
    QStringList Stack;     // names for the report, innermost first
    // Each file is looked at once: a project listed again is a copy.
    std::unordered_map<QString, std::unique_ptr<TProjectFile>> Read;
    std::unordered_map<QString, bool> Exists;   // by file, or library document
    bool KeepMissingFiles = false;
    // The key of each file named: a list naming the next one twice a level
    // names the same few files a hundred thousand times.
    std::unordered_map<QString, QString> Keys;

    // The file of each entry name, for the kind and folders last asked for.
    struct TFileOf
    {
        TProjectFileType Kind;
        const IPathInterface *Folders;
        QString File;
    };
    std::unordered_map<QString, TFileOf> Files;

    // The answer is remembered by name, but the same name with another kind or path interface
    // leads to another folder, so a mismatch replaces the remembered entry. The reference points
    // into the map and changes when that happens; Expand takes a copy.
    const QString &FileOf(const TProjectFile &Item)
    {
        const auto [at, fresh] = Files.try_emplace(Item.Name);
        const IPathInterface *folders = Item.PathInterface().get();
        if (fresh || at->second.Kind != Item.FileType() || at->second.Folders != folders)
            at->second = {Item.FileType(), folders, Item.FileName()};
        return at->second.File;
    }

    // The key is the absolute path in upper case, so names that differ only in case or in how they
    // reach the folder give one key for the cycle test and for the projects already read.
    const QString &KeyOf(const QString &File)
    {
        const auto [at, fresh] = Keys.try_emplace(File);
        if (fresh)
            at->second = QFileInfo(File).absoluteFilePath().toUpper();
        return at->second;
    }
};

// Path may be null: Folder then returns an empty string and names are used as they stand. The
// cutting and estimate objects exist from here on and are cleared rather than replaced, so they
// are used without a null test.
TProjectFile::TProjectFile(std::shared_ptr<IPathInterface> Path)
    : FIPathInterface(std::move(Path)), FCuttingInfo(std::make_unique<TCuttingInfo>()),
      FEstimateInfo(std::make_unique<TEstimateInfo>())
{
}

TProjectFile::~TProjectFile() = default;

// The kind follows from the extension alone and the file is not looked for. The new entry shares
// this project's path interface; its index is returned.
int TProjectFile::AddItem(const QString &AName, const QString &ASubName, const QString &ASign)
{
    auto item = std::make_unique<TProjectFile>(FIPathInterface);
    item->FFileType = KindOfExt(LowerExt(AName));
    item->Name = AName;
    item->SubName = ASubName;
    item->Sign = ASign;
    FList.push_back(std::move(item));
    return Count() - 1;
}

TProjectFile *TProjectFile::FindItem(const QString &AName, const QString &ASubName) const
{
    for (const auto &e : FList)
        if (e->Name.compare(AName, Qt::CaseInsensitive) == 0 && e->SubName.compare(ASubName, Qt::CaseInsensitive) == 0)
            return e.get();
    return nullptr;
}

void TProjectFile::Delete(int Index)
{
    if (Index < 0 || Index >= Count())
        RaiseListIndexError(Index);
    FList.erase(FList.begin() + Index);
}

// Unlike Delete, an index out of range is answered with false and changes nothing.
bool TProjectFile::Exchange(int A, int B)
{
    if (A < 0 || A >= Count() || B < 0 || B >= Count())
        return false;
    std::swap(FList[size_t(A)], FList[size_t(B)]);
    return true;
}

// Empties what was loaded into this object but leaves its own Name, SubName, Sign and count.
// Expand relies on this: a nested project's entry is cleared before loading and still knows how
// its parent listed it.
void TProjectFile::Clear()
{
    FProjectName.clear();
    FList.clear();
    FCut = false;
    FCurrentItem = -1;
    ClearInfo();
}

void TProjectFile::ClearInfo()
{
    ClearInfoCutting();
    ClearInfoEstimate();
}

void TProjectFile::ClearInfoCutting()
{
    FCuttingInfo->Clear();
}

void TProjectFile::ClearInfoEstimate()
{
    FEstimateInfo->Clear();
}

// std::sort keeps no order among equal entries. In this and the two sorts below the walk's
// position is an index and does not follow its entry, so begin again with FirstFile after sorting.
void TProjectFile::SortByName()
{
    std::sort(FList.begin(), FList.end(),
              [](const auto &a, const auto &b) { return a->Name.localeAwareCompare(b->Name) < 0; });
}

void TProjectFile::SortBySign()
{
    std::sort(FList.begin(), FList.end(),
              [](const auto &a, const auto &b) { return a->Sign.localeAwareCompare(b->Sign) < 0; });
}

void TProjectFile::SortByCountFile()
{
    std::sort(FList.begin(), FList.end(), [](const auto &a, const auto &b) { return a->FCountFile < b->FCountFile; });
}

// Gives null for an entry that is not a project and for an index out of range, where Delete raises
// an error.
TProjectFile *TProjectFile::Items(int Index) const
{
    if (!IsFileProject() || Index < 0 || Index >= Count())
        return nullptr;
    return FList[size_t(Index)].get();
}

QString TProjectFile::Folder() const
{
    IPathInterface *p = FIPathInterface.get();
    if (!p)
        return QString();
    switch (FFileType) {
    // Models have two homes, told apart by extension: "a.ldw" lies in the drawings folder, "a.q3d"
    // in the models folder.
    case pftModel: return LowerExt(Name) == u".ldw" ? p->GetDrawingsPath() : p->GetModelsPath();
    case pftLibrary: return p->GetDocLibrariesPath();
    case pftCutting: return p->GetPanelListsPath();
    case pftProject: return p->GetProjectsPath();
    case pftCabinet: return p->GetCabinetsPath();
    case pftFragment: return p->GetFragmentsPath();
    }
    return QString();
}

// A file that Expand found beside the naming list comes first, then an absolute name, then the
// folder of the kind. Folder and name are joined without a separator, so the path interface has to
// return folders that end in one.
QString TProjectFile::FileName() const
{
    if (!FBesideList.isEmpty())
        return FBesideList;
    // An absolute name can lie under no folder.
    if (ProjectNameIsAbsolute(Name))
        return Name;
    return Folder() + Name;
}

QString TProjectFile::FullName() const
{
    QString name = FileName();
    if (FFileType == pftLibrary)
        name += QLatin1String(LibPathSeparator) + SubName;
    return name;
}

// Cuts SrcFolder off the front of FileName and leaves the rest as the relative name: with
// "C:\Models\" the name "c:/models/a.q3d" becomes "a.q3d". On false FileName is unchanged. An
// empty folder matches any name and removes nothing.
bool TProjectFile::ContainsFolder(const QString &SrcFolder, QString &FileName)
{
    if (SrcFolder.size() > FileName.size())
        return false;
    for (qsizetype i = 0; i < SrcFolder.size(); ++i)
        if (!SameSeparator(SrcFolder[i], FileName[i]))
            return false;
    FileName.remove(0, SrcFolder.size());
    return true;
}

// --- files -------------------------------------------------------------------------

bool TProjectFile::LoadFromFile(const QString &FileName)
{
    // The extension is tested before Clear, so a file of another type leaves the present contents
    // alone. A failure after that leaves an unnamed project that may hold some of the entries.
    const QString ext = LowerExt(FileName);
    if (ext != u".dbf" && ext != u".qprj")
        return false;
    Clear();
    if (ext == u".dbf") {
        if (!LoadFromDbf(FileName))
            return false;
    } else {
        bool read = false;
        // A true result means the stream reader has dealt with an oversized list and set read;
        // otherwise the whole document is loaded in the usual way.
        if (!StreamToLimit(FileName, read)) {
            TNativeXml doc;
            doc.LoadFromFile(FileName);
            read = LoadFromXml(doc);
        }
        if (!read)
            return false;
    }
    // Set last, as Clear has emptied it and only a loaded list may carry a file name. Expand uses
    // it to look for files beside the list.
    FProjectName = FileName;
    return true;
}

namespace {

// Walks the entries of a list's "ListFiles" as a stream, as the document
// reader finds them (the first "DataProject" under the root, its first
// "ListFiles", every element in it): Entry(Reader) is called at the start of
// each and reads it to its end, false to stop there. The entries walked, or
// -1 when the stream broke off before it stopped.
template <class F>
int WalkListEntries(QIODevice &Device, F &&Entry)
{
    QXmlStreamReader xml(&Device);
    // Depth counts open elements: the root is 1, "DataProject" 2, "ListFiles" 3 and an entry 4.
    // The Seen flags keep a second element of the same name from being entered.
    int depth = 0, count = 0;
    bool project = false, list = false, projectSeen = false, listSeen = false;
    while (!xml.atEnd()) {
        const QXmlStreamReader::TokenType t = xml.readNext();
        if (t == QXmlStreamReader::EndElement) {
            // The end of the list, or of the project around it, ends the walk, so the rest of the
            // file is not read.
            if ((depth == 3 && list) || (depth == 2 && project))
                return count;
            --depth;
            continue;
        }
        if (t != QXmlStreamReader::StartElement)
            continue;
        ++depth;
        if (depth == 2 && !projectSeen && xml.name() == u"DataProject") {
            project = projectSeen = true;
        } else if (depth == 3 && project && !listSeen && xml.name() == u"ListFiles") {
            list = listSeen = true;
        } else if (depth == 4 && list) {
            ++count;
            // The entry that stops the walk is already counted: a callback that refuses after one
            // too many gives MaxFiles + 1.
            if (!Entry(xml))
                return xml.hasError() ? -1 : count;
            --depth;   // the entry was read to its end
        }
    }
    return xml.hasError() ? -1 : count;
}

} // namespace

// Returns true only if the list exceeds MaxFiles and has been handled here, with the outcome in
// Read. A file that cannot be opened, a broken stream (-1) or a list within the bound gives false
// and is left to the document reader. Cutting and estimate data are not read on this path; they
// stay as LoadFromFile cleared them.
bool TProjectFile::StreamToLimit(const QString &FileName, bool &Read)
{
    QFile file(FileName);
    if (!file.open(QIODevice::ReadOnly))
        return false;   // the document reader tells why
    // The entries are counted first, skipped unread: a list within the bound
    // goes to the document reader.
    int seen = 0;
    const int counted = WalkListEntries(file, [&seen](QXmlStreamReader &Xml) {
        Xml.skipCurrentElement();
        return ++seen <= MaxFiles;
    });
    if (counted <= MaxFiles || !file.seek(0))
        return false;
    // Beyond it: the entries up to one past the bound, each through the
    // document reader's entry reader, one at a time.
    FList.clear();
    FCut = false;
    Read = true;
    TNativeXml entry("File");
    WalkListEntries(file, [&](QXmlStreamReader &Xml) {
        // Asked before each entry, so the list ends with MaxFiles + 1 entries and FCut set, which
        // makes Expand refuse it.
        if (StopAtLimit())
            return false;
        TXmlNode root = entry.Root();
        // One node serves for all entries, so the fields of the previous entry must go before the
        // next ones are added.
        root.Clear();
        while (Xml.readNextStartElement())
            root.NodeNew(Xml.name().toUtf8()).SetValueAsString(Xml.readElementText(QXmlStreamReader::SkipChildElements));
        Read = !Xml.hasError() && ReadEntry(root);
        return Read;
    });
    return true;
}

bool TProjectFile::LoadFromString(const QString &Value)
{
    if (Value.isEmpty())
        return false;
    TNativeXml doc;
    doc.LoadFromBytes(Value.toUtf8());
    return LoadFromXml(doc);
}

// Fails on the first damaged entry and leaves those read before it in the list, so a caller must
// not use the contents after false. The project name is not touched here.
bool TProjectFile::LoadFromXml(TNativeXml &Doc)
{
    const TXmlNode project = Doc.Root().FindNode("DataProject");
    FList.clear();
    FCut = false;
    FCurrentItem = -1;
    try {
        for (TXmlNode node : project.FindNode("ListFiles")) {
            if (StopAtLimit())
                break;
            if (!ReadEntry(node))
                return false;
        }
    } catch (const Exception &) {
        return false;
    }
    const TXmlNode cutting = project.FindNode("CuttingInfo");
    // Tested before loading, because a number that is not finite would be replaced silently on
    // reading.
    if (DamagedBelow(cutting))
        return false;
    FCuttingInfo->LoadFromNode(cutting);
    FEstimateInfo->LoadFromString(project.FindNode("EstimateInfo").ValueAsString());
    return true;
}

bool TProjectFile::ReadEntry(const TXmlNode &Node)
{
    const int32_t kind = Node.ReadInteger("Type");
    // A kind this program doesn't know can't be placed in a folder.
    if (kind < pftModel || kind > pftFragment || DamagedBelow(Node))
        return false;
    auto item = std::make_unique<TProjectFile>(FIPathInterface);
    item->FFileType = TProjectFileType(kind);
    item->Name = Node.ReadString("Name");
    item->SubName = Node.ReadString("SubName");
    item->Sign = Node.ReadString("Sign");
    item->Note = Node.ReadString("Note");
    item->Comment = Node.ReadString("Comment");
    item->SetCountFile(Node.ReadInteger("Count"));
    FList.push_back(std::move(item));
    return true;
}

bool TProjectFile::StopAtLimit()
{
    // One entry past the bound is enough for the expansion to refuse the
    // list with its message; reading the rest (a million entries took 45 s
    // and 1.4 GB) would only delay it.
    FCut = Count() > MaxFiles;
    return FCut;
}

// Reads an old-style table, which knows only models and library documents: a filled "PathQyf"
// makes the entry a library document. Names are stored relative to the folder of the kind; those
// lying elsewhere are collected and reported together in one EProjectListError after the last
// record.
bool TProjectFile::LoadFromDbf(const QString &FileName)
{
    TDbfIII table;
    if (!table.LoadFromFile(FileName))
        return false;
    IPathInterface *paths = FIPathInterface.get();
    QStringList outside;
    // Records are numbered from 1, so the count itself is a valid number.
    for (int32_t r = 1; r <= table.Count() && !StopAtLimit(); ++r) {
        QString name = table.ReadFieldSym(QStringLiteral("NameFile"), r, true);
        if (table.KodErr != 0)
            throw EProjectListError(TranslateText("Ошибка в структуре файла"));
        auto item = std::make_unique<TProjectFile>(FIPathInterface);
        item->SubName = table.ReadFieldSym(QStringLiteral("PathQyf"), r, true);
        item->FFileType = item->SubName.isEmpty() ? pftModel : pftLibrary;
        // The kind must be set before this, as it selects the folder. Without a path interface the
        // folder is empty and the full name is kept.
        const QString folder =
            !paths ? QString() : item->FFileType == pftLibrary ? paths->GetDocLibrariesPath() : paths->GetModelsPath();
        if (!ContainsFolder(folder, name))
            outside << name;
        item->Name = name;
        item->SetCountFile(RoundInt(table.ReadFieldNum(QStringLiteral("Kol"), r)));
        item->Sign = table.ReadFieldSym(QStringLiteral("Obozn"), r, true);
        item->Note = table.ReadFieldSym(QStringLiteral("Prim"), r, true);
        item->Comment = table.ReadFieldSym(QStringLiteral("Komment"), r, true);
        FList.push_back(std::move(item));
    }
    if (!outside.isEmpty()) {
        QString msg = TranslateText("Указанные файлы должны находиться в папке, заданной в настройках программы")
                      + QLatin1Char('\r');
        for (qsizetype i = outside.size() - 1; i >= 0; --i)
            msg += outside[i] + QLatin1Char('\r');
        throw EProjectListError(msg);
    }
    return true;
}

// Writes into the nodes the document already has, so its other content remains; the entries are
// replaced as a whole. Only the direct entries are written, not the files an expansion has loaded
// below them, but with signs and counts as the expansion left them.
void TProjectFile::WriteXml(TNativeXml &Doc)
{
    TXmlNode project = Doc.Root().NodeFindOrCreate("DataProject");
    TXmlNode list = project.NodeFindOrCreate("ListFiles");
    list.DeleteAllNodes();
    for (const auto &e : FList) {
        TXmlNode node = list.NodeNew("File");
        node.WriteInteger("Type", e->FFileType, -1);
        node.WriteString("Name", e->Name);
        node.WriteString("SubName", e->SubName);
        node.WriteString("Sign", e->Sign);
        node.WriteString("Note", e->Note);
        node.WriteString("Comment", e->Comment);
        node.WriteInteger("Count", e->FCountFile, -1);
    }
    FCuttingInfo->SaveToNode(project.NodeFindOrCreate("CuttingInfo"));
    project.NodeFindOrCreate("EstimateInfo").SetValueAsString(FEstimateInfo->SaveToString());
}

void TProjectFile::RefuseCut() const
{
    // A list read only up to the bound would lose the rest.
    if (FCut)
        throw EProjectListError(TranslateFormat("В проекте больше %d файлов", MaxFiles) + QLatin1Char('\r') +
                                FProjectName);
}

void TProjectFile::SaveToFile(const QString &FileName)
{
    // Comes before anything is written, so a refused save leaves the file on disk as it was.
    RefuseCut();
    std::unique_ptr<TNativeXml> doc = std::make_unique<TNativeXml>("Document");
    if (QFileInfo(FileName).isFile()) {
        try {
            // The existing document is loaded first to preserve the parts that WriteXml does not
            // replace.
            doc->LoadFromFile(FileName);
        } catch (const EStreamError &) {
            // Not readable as XML: replaced.
            doc = std::make_unique<TNativeXml>("Document");
        }
    }
    WriteXml(*doc);
    doc->SaveToFile(FileName);
    FProjectName = FileName;
}

QString TProjectFile::SaveToString()
{
    RefuseCut();
    TNativeXml doc("Document");
    WriteXml(doc);
    return QString::fromUtf8(doc.SaveToBytes());
}

// --- expansion ----------------------------------------------------------------------

bool TProjectFile::CreateListAllFiles(bool HasSignPrj, const QString &SepSign, bool IsIncCount, bool KeepMissingFiles)
{
    TExpansion e;
    e.Sign = {HasSignPrj, IsIncCount, SepSign};
    e.KeepMissingFiles = KeepMissingFiles;
    if (!FProjectName.isEmpty())
        e.Path.insert(QFileInfo(FProjectName).absoluteFilePath().toUpper());
    TExpandResult r;
    try {
        r = Expand(e);
    } catch (const EProjectListError &err) {
        TDialogs::MsgBox(err.Message());
        return false;
    }
    QString msg;
    switch (r) {
    case TExpandResult::Done:
        return true;
    case TExpandResult::Cycle:
        msg = TranslateText("Замкнутый цикл проекта");
        break;
    case TExpandResult::Missing:
        msg = TranslateText("Файл не найден");
        break;
    case TExpandResult::TooMany:
        msg = TranslateFormat("В проекте больше %d файлов", MaxFiles);
        break;
    case TExpandResult::TooDeep:
        msg = TranslateFormat("Проекты вложены глубже %d уровней", MaxNesting);
        break;
    }
    QStringList chain;
    // The stack was filled from the innermost name outwards; reversed, the chain reads from the
    // outer project down to the file at fault.
    for (qsizetype i = e.Stack.size() - 1; i >= 0; --i)
        chain << e.Stack[i];
    TDialogs::MsgBox(msg + QLatin1Char('\r') + chain.join(QStringLiteral(" -> \r")));
    return false;
}

// With sign "A", separator "-" and count 2, an entry "01" listed 3 times becomes "A-01" with count
// 6. Expand calls this on an entry before opening it, so the entry's own children receive the sign
// and count of the whole path above them.
void TProjectFile::CarryDown(const TExpansion &E, TProjectFile &Item) const
{
    if (E.Sign.HasSignPrj && !Sign.isEmpty())
        Item.Sign = Sign + E.Sign.SepSign + Item.Sign;
    if (E.Sign.IsIncCount) {
        // Multiplied in 64 bits, where two 32-bit counts cannot overflow, then tested against the
        // 32-bit limit before it is stored.
        const int64_t count = int64_t(FCountFile) * Item.FCountFile;
        if (count > std::numeric_limits<int32_t>::max())
            RaiseRangeError();
        Item.FCountFile = int32_t(count);
    }
}

// Takes over the contents of a loaded project, while this entry's own name, sign and count stay as
// its parent listed them. Only one level is copied, so Src must not be expanded yet.
void TProjectFile::CopyLoaded(const TProjectFile &Src)
{
    Clear();
    FProjectName = Src.FProjectName;
    FCut = Src.FCut;
    FList.reserve(Src.FList.size());
    for (const auto &entry : Src.FList) {
        auto item = std::make_unique<TProjectFile>(entry->FIPathInterface);
        item->FFileType = entry->FFileType;
        item->Name = entry->Name;
        item->SubName = entry->SubName;
        item->Sign = entry->Sign;
        item->Note = entry->Note;
        item->Comment = entry->Comment;
        item->FCountFile = entry->FCountFile;
        FList.push_back(std::move(item));
    }
    FCuttingInfo->Assign(*Src.FCuttingInfo);
    // Assign copies the parameters but not the product count.
    FCuttingInfo->ProductCount = Src.FCuttingInfo->ProductCount;
    FEstimateInfo->LoadFromString(Src.FEstimateInfo->Source());
}

// Depth first with a stack of its own: hostile lists nest deeper than the C++
// stack reaches, and a list naming the next one twice at every level grows
// twofold per level, so the files and the levels are bounded.
TProjectFile::TExpandResult TProjectFile::Expand(TExpansion &E)
{
    struct TLevel
    {
        TProjectFile *Project;
        size_t Next;
        QString Key;   // on E.Path while the level is open; empty for the top
    };
    std::vector<TLevel> levels{{this, 0, QString()}};
    // Counts entries over all levels, projects included: a top list of 3 with two nested lists of
    // 10 gives 23. A project listed twice counts twice, since its copy takes up space again.
    int64_t files = Count();
    TExpandResult r = files > MaxFiles ? TExpandResult::TooMany : TExpandResult::Done;
    while (r == TExpandResult::Done && !levels.empty()) {
        TLevel &level = levels.back();
        if (level.Next == level.Project->FList.size()) {
            // Only open projects are on the path, so a project listed twice side by side is not a
            // cycle. For the top level the key is empty and its own file stays on the path.
            E.Path.remove(level.Key);
            levels.pop_back();
            continue;
        }
        // Next moves on before the entry is handled, so the level resumes at the following one
        // after a nested project closes. The entry is owned through a pointer and keeps its
        // address while levels are added.
        TProjectFile &item = *level.Project->FList[level.Next++];
        level.Project->CarryDown(E, item);

        const bool library = item.Name.endsWith(u".qyn", Qt::CaseInsensitive);
        // For a ".qyn" library both the file and the document inside it must exist, so the answer
        // is remembered under the full document name; two documents of one library are two
        // questions.
        const auto exists = [&](const QString &File) {
            const QString full = library ? File + QLatin1String(LibPathSeparator) + item.SubName : File;
            const auto [known, fresh] = E.Exists.try_emplace(library ? full : File, false);
            if (fresh) {
                bool &found = known->second;
                found = QFileInfo(File).isFile();
                if (found && library) {
                    // A library that can't be opened holds no document either.
                    try {
                        found = GetLibManager().FileExists(full);
                    } catch (const EStreamError &) {
                        found = false;
                    }
                }
            }
            return known->second;
        };
        // Must be cleared before the file name is asked for: FileName prefers this value, and a
        // path found by an earlier expansion would be returned and remembered.
        item.FBesideList.clear();
        QString file = E.FileOf(item);
        bool found = exists(file);
        // A relative name missing from its kind's folder is looked for beside
        // the list that names it, where a project and its models travel
        // together.
        if (!found && !ProjectNameIsAbsolute(item.Name) && !level.Project->FProjectName.isEmpty()) {
            const QString beside = QFileInfo(level.Project->FProjectName).absoluteDir().filePath(item.Name);
            if (beside != file && exists(beside)) {
                item.FBesideList = beside;
                file = beside;
                found = true;
            }
        }
        // Missing models and other leaves may stay in the list if the caller wants that, but a
        // missing project always fails, because its contents cannot be known.
        if (!found && E.KeepMissingFiles && !item.IsFileProject())
            continue;
        if (!found) {
            E.Stack << item.FullName();
            item.Clear();
            r = TExpandResult::Missing;
            break;
        }
        if (!item.IsFileProject())
            continue;

        item.Clear();
        const QString key = E.KeyOf(file);
        if (E.Path.contains(key)) {
            E.Stack << item.Name;
            r = TExpandResult::Cycle;
            break;
        }
        // The top level is in the size, so MaxNesting levels of projects fit below it.
        if (int(levels.size()) > MaxNesting) {
            E.Stack << item.FullName();
            r = TExpandResult::TooDeep;
            break;
        }
        bool loaded = false;
        if (const auto read = E.Read.find(key); read != E.Read.end()) {
            item.CopyLoaded(*read->second);
            loaded = true;
        } else {
            try {
                loaded = item.LoadFromFile(file);
            } catch (const EProjectListError &) {
                // Passed on because its text, such as the list of files outside the folder, is
                // shown to the user by CreateListAllFiles. Other errors count as a project that
                // was not found.
                throw;
            } catch (const Exception &) {
            }
            if (loaded) {
                // The copy is taken now, before CarryDown changes the entries, so a later listing
                // of the same project starts from the values in the file.
                auto copy = std::make_unique<TProjectFile>(item.FIPathInterface);
                copy->CopyLoaded(item);
                E.Read.emplace(key, std::move(copy));
            }
        }
        if (!loaded) {
            E.Stack << item.FullName();
            item.Clear();
            r = TExpandResult::Missing;
            break;
        }
        // A list cut at the bound holds MaxFiles + 1 entries and therefore always fails the test
        // that follows.
        files += item.Count();
        if (files > MaxFiles) {
            E.Stack << item.FullName();
            item.Clear();
            r = TExpandResult::TooMany;
            break;
        }
        E.Path.insert(key);
        // May move the levels in memory, so the reference taken at the top of the loop is not used
        // after it.
        levels.push_back({&item, 0, key});
    }
    // A failure passes up through the projects being expanded, each naming
    // itself: a cycle by its file, anything else by its entry, which is let go.
    for (size_t i = levels.size(); i-- > 1;) {
        TProjectFile &item = *levels[i].Project;
        if (r == TExpandResult::Cycle) {
            E.Stack << item.FProjectName;
        } else {
            E.Stack << item.FullName();
            item.Clear();
        }
    }
    return r;
}

// --- the walk ---------------------------------------------------------------------------

void TProjectFile::SkipEmpty()
{
    // A nested project without files yields nothing: the walk goes past it.
    while (FCurrentItem < Count()) {
        TProjectFile &item = *FList[size_t(FCurrentItem)];
        if (!item.IsFileProject())
            return;
        item.FirstFile();
        if (!item.EofFiles())
            return;
        ++FCurrentItem;
    }
}

void TProjectFile::FirstFile()
{
    FCurrentItem = 0;
    SkipEmpty();
}

// Steps to the next leaf, inside a nested project first and past it only when that is used up: a,
// P(b, c), d gives a, b, c, d. Before the first step it acts as FirstFile, and at the end it does
// nothing.
void TProjectFile::NextFile()
{
    if (FCurrentItem < 0) {
        FirstFile();
        return;
    }
    if (EofFiles())
        return;
    TProjectFile &item = *FList[size_t(FCurrentItem)];
    if (item.IsFileProject()) {
        item.NextFile();
        if (!item.EofFiles())
            return;
    }
    ++FCurrentItem;
    SkipEmpty();
}

// Follows the positions down through nested projects and returns the leaf there, or null before
// the walk has begun and after it has ended.
TProjectFile *TProjectFile::CurrentFile() const
{
    if (FCurrentItem < 0 || FCurrentItem >= Count())
        return nullptr;
    TProjectFile *item = FList[size_t(FCurrentItem)].get();
    return item->IsFileProject() ? item->CurrentFile() : item;
}

// Searches the estimate text for a hand-entered count that is not zero without parsing the
// document. "<CountHand>0</CountHand>" is passed over and "<CountHand>2.5</CountHand>" ends the
// search with true. Text that is not a number counts as 0, and a tag without its end stops the
// search with false.
bool TProjectFile::HasEstimateInfoCountHand(const QString &Src)
{
    static const QString open = QStringLiteral("<CountHand>");
    static const QString close = QStringLiteral("</CountHand>");
    qsizetype from = 0;
    while (true) {
        const qsizetype b = Src.indexOf(open, from);
        if (b < 0)
            return false;
        const qsizetype e = Src.indexOf(close, b + open.size());
        if (e < 0)
            return false;
        const double v = StrToFloatDef(Src.mid(b + open.size(), e - b - open.size()), 0, InvariantFormatSettings());
        if (std::abs(v) >= ZeroCount)
            return true;
        // Continues behind the closing tag, so each round moves forward and the loop ends.
        from = e + close.size();
    }
}
