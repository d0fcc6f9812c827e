// Import of the older single-file libraries and recovery of the documents of
// a library whose tree is lost.
#include "core/LibManager.h"
#include "core/LibStorage.h"

#include "core/Localization.h"

#include <QHash>
#include <QSet>

#include <cstring>
#include <vector>

namespace {

constexpr int LibFileHeaderSize = 256;
constexpr const char *SSignature = "*Библиотека Чертежей VORTA*";

uint16_t GetU16(const uint8_t *p)
{
    return uint16_t(p[0] | p[1] << 8);
}

int32_t GetI32(const uint8_t *p)
{
    return int32_t(uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24);
}

QString ImportFileExt(const QString &Name)
{
    const qsizetype slash = Name.lastIndexOf(QLatin1Char('\\'));
    const qsizetype dot = Name.lastIndexOf(QLatin1Char('.'));
    return dot > slash ? Name.mid(dot) : QString();
}

// A stream over one element of a storage, for reading.
class TElementStream : public TStream
{
public:
    TElementStream(TLibStorage &Storage, const QString &Name) : FStorage(Storage), FName(Name) {}
    int64_t Read(void *Buffer, int64_t Count) override
    {
        const int64_t n = FStorage.ReadAt(FName, FPos, Buffer, Count);
        FPos += n;
        return n;
    }
    int64_t Write(const void *, int64_t) override { return 0; }
    int64_t Seek(int64_t Offset, TSeekOrigin Origin) override
    {
        const int64_t base = Origin == TSeekOrigin::soBeginning ? 0 : Origin == TSeekOrigin::soCurrent ? FPos : GetSize();
        FPos = std::max<int64_t>(0, base + Offset);
        return FPos;
    }
    int64_t GetSize() override { return std::max<int64_t>(FStorage.Size(FName), 0); }

private:
    TLibStorage &FStorage;
    QString FName;
    int64_t FPos = 0;
};

// Whether the whole element can be read (a damaged chain cannot).
bool Readable(TLibStorage &Storage, const QString &Name)
{
    try {
        const int64_t size = Storage.Size(Name);
        std::vector<char> buf(1 << 20);
        for (int64_t pos = 0; pos < size;) {
            const int64_t n = Storage.ReadAt(Name, pos, buf.data(), int64_t(buf.size()));
            if (n <= 0)
                return false;
            pos += n;
        }
        return size >= 0;
    } catch (const EStorageError &) {
        return false;
    }
}

} // namespace

void TLibrary::TLibOldAdr::LoadFrom(TStream &HandFile)
{
    uint8_t buf[Size];
    HandFile.ReadBuffer(buf, Size);
    const int len = buf[0];
    Name = AnsiToUnicode(QByteArray(reinterpret_cast<const char *>(buf + 1), len));
    lev = GetU16(buf + 256);
    tip = GetU16(buf + 258);
    a1 = GetI32(buf + 260);
    a2 = GetI32(buf + 264);
}

void TLibrary::LoadLibraryFromQYF(const QString &FileName)
{
    auto self = shared_from_this();
    std::lock_guard<std::recursive_mutex> guard(FMutex);
    const QString structureError = TranslateFormat("Ошибка в структуре файла %s", FileName);
    auto fail = [&]() { throw ELibraryError(structureError); };

    TFileStream file(FileName, fmOpenRead | fmShareDenyNone);
    const int64_t size = file.Size();
    uint8_t header[LibFileHeaderSize];
    if (file.Read(header, LibFileHeaderSize) != LibFileHeaderSize)
        fail();
    const QByteArray signature = char(27) + UnicodeToAnsi(QString::fromUtf8(SSignature));
    if (std::memcmp(header, signature.constData(), size_t(signature.size())) != 0)
        fail();
    uint8_t word[4];
    if (file.Read(word, 4) != 4)
        fail();
    const int32_t dirOffset = GetI32(word);
    if (dirOffset < 0 || dirOffset >= size)
        fail();
    file.SetPosition(dirOffset);
    if (file.Read(word, 2) != 2)
        fail();
    const int count = GetU16(word);
    // The table must lie within the file: a count is never trusted further.
    if (count == 0 || int64_t(dirOffset) + 2 + int64_t(count) * TLibOldAdr::Size > size)
        fail();

    struct TKept
    {
        TLibOldAdr Adr;
        QString Path;
    };
    std::vector<TKept> kept;
    kept.reserve(size_t(count));
    kept.push_back({});
    kept[0].Adr.LoadFrom(file);
    kept[0].Path = kept[0].Adr.Name;
    for (QChar &c : kept[0].Path)
        if (c.unicode() < 32)
            c = u'_';

    // The kept paths of entries 1.. with their levels, the first free "copy"
    // number of each name, and the folders by which a later entry finds its
    // own: the latest folder of a lower level. A folder hides every earlier
    // one of its level or deeper, so the chain grows in level.
    QSet<QPair<QString, int>> paths;
    QHash<QPair<QString, int>, int> nextCopy;
    std::vector<size_t> folders;
    auto pushFolder = [&](size_t Index) {
        while (!folders.empty() && kept[folders.back()].Adr.lev >= kept[Index].Adr.lev)
            folders.pop_back();
        folders.push_back(Index);
    };
    if (kept[0].Adr.tip == 1)
        pushFolder(0);

    static const QString bad = QStringLiteral("\"*/:<>?\\|");
    for (int i = 1; i < count; ++i) {
        TKept k;
        k.Adr.LoadFrom(file);
        // Control characters (damage) go the same way as the characters a
        // file name may not hold.
        QString clean = k.Adr.Name;
        for (QChar &c : clean)
            if (bad.contains(c) || c.unicode() < 32)
                c = u'_';
        // A unique name among the kept entries of its level.
        const QPair<QString, int> base(clean, k.Adr.lev);
        int copy = nextCopy.value(base, 0);
        QString name;
        for (;; ++copy) {
            name = copy == 0 ? clean
                 : copy == 1 ? QStringLiteral("Копия ") + clean
                             : QStringLiteral("Копия (%1) ").arg(copy) + clean;
            if (!paths.contains({name, k.Adr.lev}))
                break;
        }
        nextCopy.insert(base, copy);
        // Its folder: the latest folder entry of a lower level.
        auto it = std::partition_point(folders.begin(), folders.end(),
                                       [&](size_t f) { return kept[f].Adr.lev < k.Adr.lev; });
        k.Path = it == folders.begin() ? name : kept[*(it - 1)].Path + QLatin1Char('\\') + name;
        if (k.Adr.tip == 2 || k.Adr.tip == 3) {
            const QString ext = k.Adr.tip == 2 ? QStringLiteral(".ldw") : QStringLiteral(".frw");
            if (ImportFileExt(name).toLower() != ext)
                k.Path += ext;
            // A document's bytes must lie within the file.
            if (k.Adr.a1 < 0 || k.Adr.a2 <= k.Adr.a1 || k.Adr.a2 > size)
                fail();
        }
        paths.insert({k.Path, k.Adr.lev});
        kept.push_back(std::move(k));
        if (kept.back().Adr.tip == 1)
            pushFolder(kept.size() - 1);
    }

    for (size_t i = 1; i < kept.size(); ++i) {
        const TKept &k = kept[i];
        if (k.Adr.tip == 1) {
            CreateDirectory(k.Path);
        } else if (k.Adr.tip == 2 || k.Adr.tip == 3) {
            TMemoryStream data;
            data.SetSize(k.Adr.a2 - k.Adr.a1);
            file.SetPosition(k.Adr.a1);
            file.ReadBuffer(data.Memory(), data.Size());
            QString target = k.Path;
            if (FileExists(target)) {
                const QString ext = ImportFileExt(k.Path);
                const QString stem = k.Path.left(k.Path.size() - ext.size());
                for (int n = 1;; ++n) {
                    target = stem + QString::number(n) + ext;
                    if (!FileExists(target))
                        break;
                }
            }
            AddFromStream(target, data);
        }
    }
    Save();
}

bool TLibrary::RestoreLibrary(const QString &FileName)
{
    auto self = shared_from_this();
    std::lock_guard<std::recursive_mutex> guard(FMutex);
    TLibStorage source;
    try {
        source.Open(FileName, true);
    } catch (const EStorageError &e) {
        throw ELibraryError(TranslateFormat("Не удалось открыть библиотеку %s: %s", FileName, e.Message()));
    }
    // The streams the file's directory lists: an element it lacks can't be
    // found by any name either.
    QStringList names = source.StreamNames();
    const QString structure = QStringLiteral("$$Lib_structure$$");
    auto pass = [&](const QString &PassExt) {
        for (qsizetype i = names.size() - 1; i >= 0; --i) {
            if (names[i] == structure)
                continue;
            const QString ext = ImportFileExt(names[i]).toLower();
            if (!PassExt.isEmpty() && !ext.contains(PassExt))
                continue;
            // What cannot be read is beyond rescue; the rest still is.
            if (!Readable(source, names[i])) {
                names.removeAt(i);
                continue;
            }
            TElementStream data(source, names[i]);
            const QString target = QStringLiteral("LibFile%1").arg(int64_t(FStructure->FilesCount()) + 1)
                                 + (PassExt.isEmpty() ? QString() : ext);
            AddFromStream(target, data);
            names.removeAt(i);
        }
    };
    for (const char *ext : {".q3d", ".ldw", ".f3d", ".fr3d", ".frw"})
        pass(QLatin1String(ext));
    pass(QString());
    Save();
    return true;
}
