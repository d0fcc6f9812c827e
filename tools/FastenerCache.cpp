/*
 * Builds the tree shown by the fastener selector: parametric fasteners from a configuration base,
 * and fitting and fragment files from two folders on disk. Folder nodes read their content only
 * when List is first called, and for each file only the head is read, in native or XML form.
 * GetFastenerCache is the way in: it creates the single cache, passes it the current folders and
 * calls Prepare, which reloads when the update flag is set. Tree nodes hold plain pointers into
 * the parametric base, so the parametric part is rebuilt after each load.
 */
#include "tools/FastenerCache.h"

#include "core/Localization.h"
#include "core/MaterialDB.h"
#include "core/ThumbListView.h"
#include "core/VorParams.h"
#include "core/VorParamsLibs.h"
#include "core/VorParamsPaths.h"
#include "core/XBSFormat.h"
#include "furniture/FurnitureSchemes.h"
#include "furniture/ParamFastenerKinds.h"
#include "furniture/ParamFasteners.h"
#include "kernel3d/XBS3DFile.h"
#include "platform/Classes.h"
#include "platform/SysUtils.h"
#include "platform/ZLib.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QXmlStreamReader>

#include <algorithm>
#include <cstring>
#include <vector>

namespace FormFastenerSelector {

namespace {

// File name, folder name, last write and creation changes.
constexpr uint32_t LibraryFolderFilter = FILE_NOTIFY_CHANGE_FILE_NAME | FILE_NOTIFY_CHANGE_DIR_NAME |
                                         FILE_NOTIFY_CHANGE_LAST_WRITE | FILE_NOTIFY_CHANGE_CREATION;
// The flags add up as 1 + 2 + 0x10 + 0x40; the check stops the build if a platform header defines
// them otherwise.
static_assert(LibraryFolderFilter == 0x53);

// The XML form's envelope: these four bytes, then a zlib stream.
constexpr char kXmlEnvelope[4] = {'Q', 'V', '8', '0'};
// The XML head is fed to the parser in pieces, the first small (a head is
// usually a few hundred bytes), then growing to the largest; so a large file
// costs no more than its head.
constexpr int64_t kXmlFirstChunk = 1024;
constexpr int64_t kXmlChunk = 16384;

uint8_t StoredDatumMode(qint64 Value) noexcept
{
    // The range is checked before narrowing, as a bare cast would turn 256 into a valid 0. The
    // 0xFF given for unknown modes fails the test in IsVisible, so such a file is not shown.
    return Value >= fdmNone && Value <= fdmJoint ? uint8_t(Value) : uint8_t(0xFF);
}

// Depth-first, the node itself first. The file decides the depth, so the
// walk keeps its own stack.
const TXBSNode *FindDeep(const TXBSNode *Node, QByteArrayView Name)
{
    std::vector<const TXBSNode *> pending{Node};
    while (!pending.empty()) {
        const TXBSNode *n = pending.back();
        pending.pop_back();
        if (n->Name() == Name)
            return n;
        // Children are pushed last to first, so the first child is popped next and the search
        // follows document order: the earliest match wins.
        for (int i = n->Count() - 1; i >= 0; --i)
            pending.push_back(n->GetNode(i));
    }
    return nullptr;
}

void ReadNativeHead(TStream &Stream, TCacheFastFile &File)
{
    // Only the header is loaded. A node that is not found leaves the matching field of File at its
    // earlier value.
    TXBS3DFile doc(nullptr);
    doc.LoadHeaderOnly = true;
    doc.LoadFromStream(Stream);
    const TXBSNode *root = &doc.Header();
    if (const TXBSNode *n = FindDeep(root, "Name"))
        File.Code = ExtractMaterialArticle(n->AsString());
    if (const TXBSNode *n = FindDeep(root, "DatumMode"))
        File.FastSetupType = StoredDatumMode(n->AsInteger());
    // The stored flag has the opposite sense: Furniture true means ExistItems false.
    if (const TXBSNode *n = FindDeep(root, "Furniture"))
        File.ExistItems = !n->AsBool();
}

// Pulls the XML text piece by piece, inflating an enveloped file on the way.
class TXmlHeadSource
{
public:
    explicit TXmlHeadSource(TStream &Stream) : FStream(Stream)
    {
        // The test for the envelope uses up four bytes. An enveloped file goes on from there,
        // where the zlib stream begins; any other is put back to its start, since those bytes are
        // already XML.
        const int64_t start = Stream.Position();
        char magic[4] = {};
        if (Stream.Read(magic, 4) == 4 && std::memcmp(magic, kXmlEnvelope, 4) == 0)
            FInflate = std::make_unique<TZDecompressionStream>(Stream);
        else
            Stream.SetPosition(start);
    }
    // Empty at the end.
    QByteArray Next()
    {
        QByteArray buf(FChunk, Qt::Uninitialized);
        // Sizes run 1024, 2048, 4096, 8192, 16384 and then stay at the largest.
        FChunk = std::min(FChunk * 2, kXmlChunk);
        TStream &s = FInflate ? static_cast<TStream &>(*FInflate) : FStream;
        const int64_t n = s.Read(buf.data(), buf.size());
        // A negative result from Read counts as the end, just like zero.
        buf.resize(qsizetype(std::max<int64_t>(n, 0)));
        return buf;
    }

private:
    TStream &FStream;
    std::unique_ptr<TZDecompressionStream> FInflate;
    int64_t FChunk = kXmlFirstChunk;
};

// Scans the tokens for the first Name and for DatumMode, and stops at DatumMode without reading
// the rest. A Name placed after DatumMode is therefore not seen. Damaged or cut-off text raises
// EReadError.
void ReadXmlHead(TStream &Stream, TCacheFastFile &File)
{
    TXmlHeadSource source(Stream);
    QXmlStreamReader xml;
    enum { None, InName, InDatum } capture = None;
    bool nameSeen = false;
    QString text;
    bool ended = false;
    while (!ended) {
        const QXmlStreamReader::TokenType t = xml.readNext();
        if (xml.hasError()) {
            // Running out of data is the normal way to ask for the next piece: the reader starts
            // with none, so the first pass comes here too, and it resumes after addData. Other
            // errors mean the XML itself is broken.
            if (xml.error() != QXmlStreamReader::PrematureEndOfDocumentError)
                throw EReadError(xml.errorString());
            const QByteArray more = source.Next();
            // The parser wants more but the source has ended: the text is empty or cut short.
            if (more.isEmpty())
                throw EReadError(xml.errorString());
            xml.addData(more);
            continue;
        }
        switch (t) {
        case QXmlStreamReader::StartElement:
            // Only the first Name counts, since elements further in may carry a Name of their own.
            if (capture == None && !nameSeen && xml.name() == u"Name") {
                capture = InName;
                text.clear();
            } else if (capture == None && xml.name() == u"DatumMode") {
                capture = InDatum;
                text.clear();
            }
            break;
        case QXmlStreamReader::Characters:
            // The parser may deliver one element's text in several tokens, above all when it
            // crosses a piece boundary, so it is collected until the end tag.
            if (capture != None)
                text += xml.text();
            break;
        case QXmlStreamReader::EndElement:
            if (capture == InName && xml.name() == u"Name") {
                File.Code = ExtractMaterialArticle(text);
                nameSeen = true;
                capture = None;
            } else if (capture == InDatum && xml.name() == u"DatumMode") {
                const QString v = text.trimmed();
                bool ok = true;
                // An empty element means mode 0. Text that is no number is an error, while a
                // number out of range passes and becomes 0xFF in StoredDatumMode.
                const qint64 mode = v.isEmpty() ? 0 : v.toLongLong(&ok);
                if (!ok)
                    throw EReadError(TranslateFormat("Неверное значение DatumMode: %s", v));
                File.FastSetupType = StoredDatumMode(mode);
                // The rest of the file is not needed.
                ended = true;
            }
            break;
        case QXmlStreamReader::EndDocument:
            ended = true;
            break;
        default:
            break;
        }
    }
}

// A file's head read in one go: the readers of the head ask for many small
// pieces, each of which would be a system call. What lies past the first
// block is read from the file when asked for, so a long head still reads
// whole.
class THeadStream : public TStream
{
public:
    static constexpr int64_t kBlock = 4096;

    // File must stand at its very beginning, because positions here are counted from 0 and later
    // used for absolute seeks in it.
    explicit THeadStream(TStream &File) : FFile(File)
    {
        FBuffer.resize(kBlock);
        const int64_t n = File.Read(FBuffer.data(), kBlock);
        FBuffer.resize(qsizetype(std::max<int64_t>(n, 0)));
        FFilePos = FBuffer.size();
    }
    int64_t Read(void *buffer, int64_t count) override
    {
        if (count <= 0)
            return 0;
        auto *out = static_cast<char *>(buffer);
        int64_t done = 0;
        // Serves what it can from the block and takes the rest from the file. With a full block,
        // reading 200 bytes at 4000 copies 96 from memory and reads 104 from the file.
        if (FPos < FBuffer.size()) {
            done = std::min<int64_t>(count, FBuffer.size() - FPos);
            std::memcpy(out, FBuffer.constData() + FPos, size_t(done));
            FPos += done;
        }
        if (done < count) {
            // The file is moved only if it is not already where this read goes on, which spares a
            // seek during sequential reading.
            if (FFilePos != FPos) {
                FFile.Seek(FPos, TSeekOrigin::soBeginning);
                FFilePos = FPos;
            }
            const int64_t n = std::max<int64_t>(FFile.Read(out + done, count - done), 0);
            FPos += n;
            FFilePos += n;
            done += n;
        }
        return done;
    }
    int64_t Write(const void *, int64_t) override { throw EWriteError(QStringLiteral("Stream write error")); }
    int64_t Seek(int64_t offset, TSeekOrigin origin) override
    {
        // Only the logical position changes here; the file itself is moved by the next Read that
        // needs it.
        switch (origin) {
        case TSeekOrigin::soBeginning: FPos = offset; break;
        case TSeekOrigin::soCurrent: FPos += offset; break;
        case TSeekOrigin::soEnd: FPos = GetSize() + offset; break;
        }
        return FPos;
    }
    int64_t GetSize() override
    {
        // A first block shorter than 4096 means the whole file is in memory, so its length is the
        // size. Otherwise the file is asked once and the answer kept.
        if (FSize < 0)
            FSize = FBuffer.size() < kBlock ? FBuffer.size() : FFile.GetSize();
        return FSize;
    }

private:
    TStream &FFile;
    QByteArray FBuffer;
    // The position callers see; FFilePos is where the underlying file really stands, and the two
    // differ while reads are served from the block.
    int64_t FPos = 0;
    int64_t FFilePos = 0;
    // Negative until the size is first asked for.
    int64_t FSize = -1;
};

TParamFastGroup *FindOrAddJointGroup(TParamFastDB &DB, const QString &Name)
{
    if (TParamFastGroup *g = DB.FindGroup(Name, pftJoint))
        return g;
    return DB.AddGroup(pftJoint, Name);
}

// The only cache of the program part, made by GetFastenerCache and destroyed by FreeFastenerCache.
std::unique_ptr<TFastenerCache> Cache;

} // namespace

TCacheFast::~TCacheFast() = default;

void ReadFastFileHead(TStream &Stream, TCacheFastFile &File)
{
    // Whatever lacks the native header is tried as XML, so a file of another kind fails there with
    // an exception.
    if (TXBS3DFile::CheckHeader(Stream))
        ReadNativeHead(Stream, File);
    else
        ReadXmlHead(Stream, File);
}

// ---------------------------------------------------------------------------

TCacheFastDir::TCacheFastDir() = default;
TCacheFastDir::~TCacheFastDir() = default;

void TCacheFastDir::SetFolder(const QString &AValue)
{
    FFolder = AValue;
    // Nothing is read here. Dropping the list makes the next List call read the folder, and node
    // pointers taken from the old list become invalid.
    FList.reset();
}

TCacheFastList &TCacheFastDir::List()
{
    if (!FList)
        LoadFolder(FFolder);
    return *FList;
}

void TCacheFastDir::LoadFolder(const QString &Path)
{
    // The list is made before anything can return or fail, since List dereferences it right after
    // this call. An empty path thus gives an empty list.
    FList = std::make_unique<TCacheFastList>();
    FMessages.clear();
    if (Path.isEmpty())
        return;
    const QDir dir(Path);
    // Subfolders are entered by path and name only; each reads its own content when its List is
    // called, so the tree loads level by level.
    for (const QString &sub : dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Unsorted))
        AddFolder(dir.filePath(sub));
    // System: a link to nowhere is listed too, so that the user hears of it.
    for (const QString &file : dir.entryList({QStringLiteral("*.f*3d")}, QDir::Files | QDir::System | QDir::Hidden, QDir::Unsorted)) {
        try {
            AddFile(dir.filePath(file));
        } catch (const Exception &e) {
            // One unreadable file must not hide the rest of its folder.
            FMessages << TranslateFormat("Не удалось открыть файл %s: %s", QDir::toNativeSeparators(dir.filePath(file)),
                                         e.Message());
        }
    }
}

void TCacheFastDir::Append(std::unique_ptr<TCacheFast> Node)
{
    // Nodes can be added before any load. Once the list exists, List no longer reads the folder,
    // which is how the cache keeps its three sections.
    if (!FList)
        FList = std::make_unique<TCacheFastList>();
    FList->push_back(std::move(Node));
}

TCacheFastDir *TCacheFastDir::AddFolder(const QString &Path)
{
    auto node = std::make_unique<TCacheFastDir>();
    node->SetFolder(Path);
    node->Name = QFileInfo(Path).fileName();
    TCacheFastDir *result = node.get();
    Append(std::move(node));
    return result;
}

TCacheFastFile *TCacheFastDir::AddFile(const QString &FileName)
{
    auto node = std::make_unique<TCacheFastFile>();
    // Opened outside the try block on purpose of the two outcomes: a file that cannot be opened
    // raises to LoadFolder, which notes a message, while a damaged head returns null below without
    // one.
    TFileStream file(FileName, fmOpenRead | fmShareDenyWrite);
    try {
        THeadStream stream(file);
        ReadFastFileHead(stream, *node);
    } catch (const Exception &) {
        return nullptr;   // a damaged file is left out
    }
    node->Path = FileName;
    // Only the last extension goes: "M6.5.f3d" shows "M6.5".
    node->Name = QFileInfo(FileName).completeBaseName();
    TCacheFastFile *result = node.get();
    Append(std::move(node));
    return result;
}

TCacheFastSection *TCacheFastDir::AddSection(const QString &AName, TCacheFastSectionMode Mode)
{
    auto node = std::make_unique<TCacheFastSection>(Mode);
    node->Name = AName;
    TCacheFastSection *result = node.get();
    Append(std::move(node));
    return result;
}

// Groups and sections are tested before plain folders, because the folder test accepts everything
// derived from a folder. Files and fasteners are checked against the range of known kinds before
// the filter is asked; 0xFF fails there.
bool TCacheFastDir::IsVisible(const TCacheFast *Item, TFastFilter Filter, TParamFastFilter ParamFilter)
{
    if (auto g = dynamic_cast<const TCacheFastGroup *>(Item))
        return g->Group && g->Group->Type() <= 15 && ParamFilter.Contains(g->Group->Type());
    if (auto s = dynamic_cast<const TCacheFastSection *>(Item))
        return s->Mode == fsmParamteric ? !ParamFilter.IsEmpty() : !Filter.IsEmpty();
    if (dynamic_cast<const TCacheFastDir *>(Item))
        return true;
    if (auto p = dynamic_cast<const TCacheFastParam *>(Item))
        return p->Param && p->Param->Type() <= 15 && ParamFilter.Contains(p->Param->Type());
    if (auto f = dynamic_cast<const TCacheFastFile *>(Item))
        return f->FastSetupType <= fdmJoint && Filter.Contains(TFastenerDatumMode(f->FastSetupType));
    return false;
}

int TCacheFastDir::GetVisibleCount(TFastFilter Filter, TParamFastFilter ParamFilter)
{
    int n = 0;
    // Walks the same list with the same test as GetVisibleItem, so valid indexes there run from 0
    // to this count less one.
    for (const auto &item : List())
        n += IsVisible(item.get(), Filter, ParamFilter);
    return n;
}

TCacheFast *TCacheFastDir::GetVisibleItem(int Index, TFastFilter Filter, TParamFastFilter ParamFilter)
{
    if (Index < 0)
        return nullptr;
    // Index is lowered only for visible items, because the test before it ends the condition
    // early. For index 1 in visible, hidden, visible: the first lowers it to 0, the second is
    // skipped, the third is returned.
    for (const auto &item : List())
        if (IsVisible(item.get(), Filter, ParamFilter) && Index-- == 0)
            return item.get();
    return nullptr;
}

// ---------------------------------------------------------------------------

TFastenerCache::TFastenerCache() : FParamDB(std::make_unique<TParamFastDB>())
{
    // The three pointers belong to the cache's own list and stay valid only while that list is
    // kept; calling SetFolder on the cache itself would destroy the sections.
    FStandart = AddSection(TranslateText("Параметрические"), fsmParamteric);
    FFreeForm = AddSection(TranslateText("Произвольные"), fsmFreeForm);
    FFragment = AddSection(TranslateText("Фрагменты"), fsmFragment);
}

TFastenerCache::~TFastenerCache()
{
    // The folder watchers go first, as their event calls a method of this object.
    FNotify.reset();
    FFragNotify.reset();
    FParamDB.reset();
}

void TFastenerCache::Load(const QString &APath, const QString &AFragmentPath)
{
    Path = APath;
    FFragmentPath = AFragmentPath;
    // Lets TakeLeftOutMessage report once more for the newly loaded base.
    FLeftOutTold = false;
    try {
        FParamDB->LoadFromFile(APath + QStringLiteral("Fasteners.config"));
        MigrateOldSchemes();
    } catch (const Exception &) {
        // The base keeps what was read; the old files stay for the next load.
    }
    // Stands outside the try block so that the tree is rebuilt even after a failed load: the old
    // nodes point at groups the load may have replaced.
    RefreshParams();
    FFreeForm->SetFolder(APath);
    FFragment->SetFolder(AFragmentPath);
}

QString TFastenerCache::TakeLeftOutMessage()
{
    // The exchange returns the earlier flag, so only the first call after a load passes the
    // message on.
    if (std::exchange(FLeftOutTold, true))
        return QString();
    return FParamDB->LeftOutMessage();
}

void TFastenerCache::MigrateOldSchemes()
{
    const QString configFile = Path + QStringLiteral("Schemes.config");
    const QString xbsFile = Path + QStringLiteral("Schemes.xbs");
    const bool hasConfig = QFileInfo::exists(configFile);
    const bool hasXbs = QFileInfo::exists(xbsFile);
    if (!hasConfig && !hasXbs)
        return;
    TXBSDoc doc;
    // If both old files exist, only Schemes.config is read, yet both are renamed below.
    doc.LoadFromFile(hasConfig ? configFile : xbsFile);
    if (doc.Count() > 0) {
        TInstallSchemes schemes(nullptr);
        if (const TXBSNode *wizard = doc.FindNode("FurnitureWizard"); wizard && !wizard->IsEmpty())
            schemes.OldLoadFrom(wizard);
        TParamFastGroup *common = FindOrAddJointGroup(*FParamDB, TranslateText("Схемы стыков"));
        for (int i = 0; i < schemes.Count(); ++i) {
            const TInstallationScheme *s = schemes[i];
            TParamFastGroup *group = s->Group.isEmpty() ? common : FindOrAddJointGroup(*FParamDB, s->Group);
            // Each scheme is carried over by saving it to a temporary document and loading a new
            // fastener from that. Schemes without a group go to the common one.
            TXBSDoc copy("Scheme");
            s->SaveTo(&copy);
            group->AddNew()->LoadFrom(&copy);
        }
        // Renamed only once the schemes are safe in the base: a failed save
        // leaves the old files to be moved again at the next load.
        FParamDB->Flush();
    }
    const auto toBackup = [](const QString &File) {
        const QString backup = File + QStringLiteral(".backup");
        // QFile::rename does not overwrite, so an earlier backup has to be removed first.
        QFile::remove(backup);
        if (!QFile::rename(File, backup))
            throw EWriteError(TranslateFormat("Не удалось переименовать файл %s", File));
    };
    if (hasConfig)
        toBackup(configFile);
    if (hasXbs)
        toBackup(xbsFile);
}

void TFastenerCache::Prepare()
{
    // The flag is cleared before loading, not after, so a change signalled while Load runs is kept
    // for the next call.
    if (FNeedUpdate.exchange(false))
        Load(Path, FFragmentPath);
}

void TFastenerCache::RefreshParams()
{
    // This section never gets a folder, so its list starts empty and is filled only here.
    FStandart->List().clear();
    for (int i = 0; i < FParamDB->Count(); ++i) {
        TParamFastGroup *group = FParamDB->Groups(i);
        auto gnode = std::make_unique<TCacheFastGroup>();
        gnode->Group = group;
        gnode->Name = group->Name();
        gnode->Path = gnode->Name;
        for (int j = 0; j < group->Count(); ++j) {
            auto pnode = std::make_unique<TCacheFastParam>();
            pnode->Param = group->Items(j);
            pnode->Name = MaterialCaption(GetParamFastenerName(pnode->Param));
            // Gives paths such as "Group\Name", the form FindFastener takes apart.
            pnode->Path = gnode->Path + u'\\' + pnode->Name;
            gnode->List().push_back(std::move(pnode));
        }
        FStandart->List().push_back(std::move(gnode));
    }
}

TParamFastener *TFastenerCache::FindFastener(const QString &FilePath) const
{
    // Splits at the first backslash, so a fastener name may itself contain one, but a group name
    // may not.
    const qsizetype slash = FilePath.indexOf(u'\\');
    if (slash < 0)
        return nullptr;
    const TParamFastGroup *group = FParamDB->FindGroup(FilePath.left(slash));
    if (!group)
        return nullptr;
    const QString name = FilePath.mid(slash + 1);
    // Stored names are tried over the whole group before captions, so an exact name wins over
    // another fastener that merely displays the same text.
    for (int i = 0; i < group->Count(); ++i)
        if (group->Items(i)->Name() == name)
            return group->Items(i);
    // A path made from what the tree shows (an article code, a hole's sizes).
    for (int i = 0; i < group->Count(); ++i)
        if (MaterialCaption(GetParamFastenerName(group->Items(i))) == name)
            return group->Items(i);
    return nullptr;
}

void TFastenerCache::SetFolders(const QString &AFastPath, const QString &AFragPath)
{
    // Runs on every GetFastenerCache call, so an unchanged folder returns at once and leaves the
    // watchers running.
    if (AFastPath == Path)
        return;
    // The old watchers are stopped before the paths change, and new ones start only when both
    // paths are set.
    FNotify.reset();
    FFragNotify.reset();
    Path = AFastPath;
    FFragmentPath = AFragPath;
    ContentChanged();
    const TDirThread::TDirEvent event(this, &TFastenerCache::ContentChanged);
    FNotify = std::make_unique<TDirThread>(Path, QString(), true, LibraryFolderFilter, event);
    FFragNotify = std::make_unique<TDirThread>(FFragmentPath, QString(), true, LibraryFolderFilter, event);
}

// ---------------------------------------------------------------------------

QString GetParamFastenerName(const TParamFastener *Fastener)
{
    if (!Fastener->Name().isEmpty())
        return Fastener->Name();
    const auto hole = dynamic_cast<const THoleFastener *>(Fastener);
    if (!hole)
        return QString();
    // An unnamed blind hole with d = 8 and h = 12 is called "8x12"; a through hole shows the
    // diameter alone.
    if (Fastener->Type() == pftBlindHole)
        return FloatToTextDigits(hole->d) + u'x' + FloatToTextDigits(hole->h);
    if (Fastener->Type() == pftHole)
        return FloatToTextDigits(hole->d);
    return QString();
}

// The call may reload the base and rebuild the tree, so nodes and fasteners obtained earlier
// should not be kept across it.
TFastenerCache *GetFastenerCache()
{
    if (!Cache)
        Cache = std::make_unique<TFastenerCache>();
    // Folders are set before Prepare, so that a reload already uses the new paths. Without
    // VtParams the cache keeps the paths it has.
    if (VtParams)
        Cache->SetFolders(VtParams->Paths()->FAST.Path(), VtParams->Paths()->FRW.Path());
    Cache->Prepare();
    return Cache.get();
}

void FreeFastenerCache()
{
    Cache.reset();
}

} // namespace FormFastenerSelector
