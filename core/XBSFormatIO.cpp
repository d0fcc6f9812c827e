// The byte format of structured binary documents: saving and loading the
// identifier table and the node records, compression, password and the
// separate identifier table.
//
// Both directions work on one contiguous buffer in a single pass with an
// explicit stack, so that a document of any depth (a damaged or hostile file
// nesting millions of levels included) never exhausts the C++ stack.
#include "core/XBSFormat.h"
#include "core/XBSFormatImpl.h"
#include "core/ReadError.h"

#include <zlib.h>
#if defined(TV_HAVE_LIBDEFLATE)
#include <libdeflate.h>
#endif

#include <algorithm>
#include <bit>
#include <climits>
#include <cstring>
#include <exception>

static_assert(std::endian::native == std::endian::little, "the byte format is little-endian");

namespace {

// Largest inflated body accepted at all (see TXBSDoc::MaxInflatedSize for the
// bound by the file's size); positions in the body are plain sizes, but a body
// this large can't come from a document this program writes.
constexpr size_t kMaxBody = size_t(INT32_MAX);

struct FreeDeleter
{
    void operator()(void *p) const noexcept { std::free(p); }
};
using Buffer = std::unique_ptr<uint8_t, FreeDeleter>;

[[noreturn]] void RaiseTooLarge(int64_t size)
{
    throw EReadError(Format("Invalid XBS data: size %d too large", size));
}

} // namespace

// ===========================================================================
// Writing

// The body is built in one buffer. Documents are saved again and again (every
// copy of an object goes through one), so each thread keeps its last buffer
// for the next save instead of faulting fresh pages in every time.
struct TXBSWriterSpare
{
    char *Buf = nullptr;
    size_t Cap = 0;
    ~TXBSWriterSpare() { std::free(Buf); }
};
static thread_local TXBSWriterSpare WriterSpare;
constexpr size_t kWriterSpareLimit = 64u << 20;

// Each thread's deflate stream, kept from one compressed save to the next
// and reset between them (the same bytes as a fresh stream). A fresh one
// takes ~270 KB from the heap and gives it back at the end, which the heap
// returns to the system each time: small documents saved one after another
// (a joint's data string at every mount) spent most of their time there.
struct TXBSDeflateSpare
{
    z_stream Z{};
    bool Ready = false;
    ~TXBSDeflateSpare()
    {
        if (Ready)
            deflateEnd(&Z);
    }
    // The stream ready for a new body, at the default level; zlib's code on failure.
    int Start()
    {
        if (Ready)
            return deflateReset(&Z);
        Z = z_stream{};
        const int rc = deflateInit(&Z, Z_DEFAULT_COMPRESSION);
        Ready = rc == Z_OK;
        return rc;
    }
};
static thread_local TXBSDeflateSpare DeflateSpare;

// Compresses Len bytes at Src into Dst (room for compressBound(Len) bytes)
// as compress2 at the default level does; the compressed size, or throws.
static size_t DeflateBody(uint8_t *Dst, size_t Room, const uint8_t *Src, size_t Len)
{
    int rc = DeflateSpare.Start();
    if (rc != Z_OK)
        throw EZCompressionError(QString::fromLatin1(zError(rc)));
    z_stream &z = DeflateSpare.Z;
    z.next_in = const_cast<Bytef *>(Src);
    z.avail_in = 0;
    z.next_out = Dst;
    z.avail_out = 0;
    size_t inLeft = Len, outLeft = Room;
    constexpr size_t kStep = UINT_MAX;   // avail_in and avail_out are uInt
    do {
        if (z.avail_out == 0) {
            z.avail_out = uInt(std::min(outLeft, kStep));
            outLeft -= z.avail_out;
        }
        if (z.avail_in == 0) {
            z.avail_in = uInt(std::min(inLeft, kStep));
            inLeft -= z.avail_in;
        }
        rc = deflate(&z, inLeft ? Z_NO_FLUSH : Z_FINISH);
    } while (rc == Z_OK);
    if (rc != Z_STREAM_END)
        throw EZCompressionError(QString::fromLatin1(zError(rc)));
    return size_t(z.total_out);
}

struct TXBSWriter
{
    char *FBuf = nullptr;
    size_t FLen = 0;
    size_t FCap = 0;

    TXBSWriter() : FBuf(WriterSpare.Buf), FCap(WriterSpare.Cap)
    {
        WriterSpare.Buf = nullptr;
        WriterSpare.Cap = 0;
    }
    TXBSWriter(const TXBSWriter &) = delete;
    TXBSWriter &operator=(const TXBSWriter &) = delete;
    ~TXBSWriter()
    {
        if (FCap <= kWriterSpareLimit && FCap > WriterSpare.Cap) {
            std::free(WriterSpare.Buf);
            WriterSpare.Buf = FBuf;
            WriterSpare.Cap = FCap;
        } else {
            std::free(FBuf);
        }
    }

    void Reserve(size_t extra)
    {
        if (FCap - FLen < extra)
            Grow(extra);
    }

    void Grow(size_t extra)
    {
        size_t cap = std::max({FCap * 2, FLen + extra, size_t(64 * 1024)});
        void *p = std::realloc(FBuf, cap);
        if (!p)
            throw std::bad_alloc();
        FBuf = static_cast<char *>(p);
        FCap = cap;
    }

    // Unchecked puts: the caller reserved the room.
    void U8(uint8_t v) { FBuf[FLen++] = char(v); }
    void I32(int32_t v)
    {
        std::memcpy(FBuf + FLen, &v, 4);
        FLen += 4;
    }
    void F64(double v)
    {
        std::memcpy(FBuf + FLen, &v, 8);
        FLen += 8;
    }
    void Bytes(const void *p, size_t n)
    {
        if (n)
            std::memcpy(FBuf + FLen, p, n);
        FLen += n;
    }

    void WriteTable(const TXBSIdentTable &table, const QByteArray &key)
    {
        const int n = table.Count();
        Reserve(4);
        I32(n);
        for (int k = 0; k < n; ++k) {
            const QByteArray &name = table.Items(k)->Name();
            const int len = int(name.size());
            if (len > 1024)   // the reader rejects such names
                throw EWriteError(Format("Invalid XBS table: identifier length too long (%d)", len));
            Reserve(4 + size_t(len));
            I32(len);
            char *dst = FBuf + FLen;
            Bytes(name.constData(), size_t(len));
            xbs::Scramble(dst, len, k, key);
        }
    }

    [[noreturn]] static void Unsupported(uint16_t vt)
    {
        throw EWriteError(Format("Unsupported variant type %x", int(vt)));
    }

    [[noreturn]] static void TooLarge(int64_t size)
    {
        throw EWriteError(Format("Invalid XBS data: size %d too large", size));
    }

    void WriteRecord(const TXBSNode *n)
    {
        Reserve(9 + 8);
        I32(n->FIdent ? n->FIdent->Index() : -1);
        I32(n->FCount);
        switch (n->FVType) {
        case varEmpty:
        case varNull:
            if (const int32_t size = n->DataSize(); size > 0) {
                if (size > xbs::kMaxPayload)
                    TooLarge(size);
                U8(7);
                I32(size);
                Reserve(size_t(size));
                Bytes(n->FData->Bytes(), size_t(size));
            } else {
                U8(0);
            }
            break;
        case varBoolean:
            U8(n->FInt ? 2 : 1);
            break;
        case varShortInt:
        case varByte:
        case varSmallint:
        case varWord:
        case varInteger:
        case varLongWord: {
            const int32_t v = int32_t(uint32_t(uint64_t(n->FInt)));
            if (v >= 0 && v <= 255) {
                U8(3);
                U8(uint8_t(v));
            } else {
                U8(4);
                I32(v);
            }
            break;
        }
        case varSingle:
        case varDouble:
            U8(5);
            F64(n->FDouble);
            break;
        case varCurrency:
            U8(5);
            F64(double(n->FInt) / 10000.0);
            break;
        case varDate:
            U8(9);
            F64(n->FDouble);
            break;
        case varUString:
        case varOleStr:
            if (n->FTextLen <= 0) {
                U8(8);
            } else {
                if (n->FTextLen > xbs::kMaxPayload)
                    TooLarge(n->FTextLen);
                U8(6);
                I32(n->FTextLen);
                Reserve(size_t(n->FTextLen) * 2);
                Bytes(n->FText, size_t(n->FTextLen) * 2);
            }
            break;
        default:
            FLen -= 8;   // the bytes up to this node stay, not its header
            Unsupported(n->FVType);
        }
    }

    // Depth first, each node before its children.
    void WriteTree(const TXBSNode *root)
    {
        std::vector<const TXBSNode *> stack{root};
        while (!stack.empty()) {
            const TXBSNode *n = stack.back();
            stack.pop_back();
            WriteRecord(n);
            for (int i = n->FCount - 1; i >= 0; --i)
                stack.push_back(n->FItems[i]);
        }
    }
};

void TXBSDoc::SaveToStream(TStream &Stream)
{
    TXBSWriter w;
    w.Reserve(5);
    w.Bytes(xbs::kMagic, 4);
    const bool password = !FPassword.isEmpty();
    w.U8(uint8_t((FCompress ? 1 : 0) | (password ? 2 : 0)));

    std::exception_ptr failure;
    try {
        w.WriteTable(*FIdentTable, password ? FPassword : QByteArray());
        if (password) {
            w.Reserve(13);
            for (int i = 0; i < 8; ++i)
                w.U8(0);
            w.U8(4);
            w.I32(TXBSIdentObj::NameHash(FPassword));
        }
        w.WriteTree(this);
    } catch (...) {
        // What was written up to the failing node still goes to the stream.
        failure = std::current_exception();
    }

    if (FCompress) {
        const size_t bodyLen = w.FLen - 5;
        uLongf outLen = compressBound(uLong(bodyLen));
        Buffer out(static_cast<uint8_t *>(TXBSStore::Malloc(5 + size_t(outLen))));
        std::memcpy(out.get(), w.FBuf, 5);
        const size_t packed =
            DeflateBody(out.get() + 5, size_t(outLen), reinterpret_cast<const uint8_t *>(w.FBuf + 5), bodyLen);
        Stream.WriteBuffer(out.get(), int64_t(5 + packed));
    } else {
        Stream.WriteBuffer(w.FBuf, int64_t(w.FLen));
    }
    if (failure)
        std::rethrow_exception(failure);
}

// ===========================================================================
// Reading

struct TXBSReader
{
    const uint8_t *FPos;
    const uint8_t *FEnd;
    // How the input ended early: 0 the stream itself, 1 a cut zlib stream,
    // 2 damaged zlib data (FTailMessage).
    int FTail = 0;
    QString FTailMessage;

    TXBSReader(const uint8_t *data, size_t size) : FPos(data), FEnd(data + size) {}

    size_t Left() const noexcept { return size_t(FEnd - FPos); }

    [[noreturn]] void Short() const
    {
        if (FTail == 1)
            throw EZDecompressionError(QStringLiteral("Unexpected end of compressed data"));
        if (FTail == 2)
            throw EZDecompressionError(FTailMessage);
        RaiseReadError();
    }

    void Need(size_t n) const
    {
        if (Left() < n)
            Short();
    }

    int32_t I32()
    {
        Need(4);
        int32_t v;
        std::memcpy(&v, FPos, 4);
        FPos += 4;
        return v;
    }

    // Reads a table in the body's format into `dest`, or skips it when null.
    void ReadTable(TXBSIdentTable *dest, const QByteArray &key)
    {
        const int32_t n = I32();
        if (n < 0)
            RaiseRangeError();
        if (size_t(n) > Left() / 4)
            Short();
        if (dest)
            dest->Reserve(dest->Count() + n);
        for (int32_t k = 0; k < n; ++k) {
            const int32_t len = I32();
            if (len > 1024)
                throw EReadError(Format("Invalid XBS table: identifier length too long (%d)", len));
            QByteArray name;
            if (len > 0) {
                Need(size_t(len));
                if (dest) {
                    name = QByteArray(reinterpret_cast<const char *>(FPos), len);
                    xbs::Scramble(name.data(), len, k, key);
                }
                FPos += len;
            }
            if (dest)
                dest->Append(name);
        }
    }

    void ReadValue(TXBSNode *n, uint8_t type, TXBSStore &store)
    {
        switch (type) {
        case 0:
            n->FVType = varNull;
            break;
        case 1:
        case 2:
            n->FVType = varBoolean;
            n->FInt = type == 2;
            break;
        case 3:
            Need(1);
            n->FVType = varByte;
            n->FInt = *FPos++;
            break;
        case 4:
            n->FInt = I32();
            n->FVType = varInteger;
            break;
        case 5:
        case 9:
            Need(8);
            std::memcpy(&n->FDouble, FPos, 8);
            FPos += 8;
            n->FVType = type == 5 ? varDouble : varDate;
            break;
        case 6: {
            const int32_t count = I32();
            if (count > xbs::kMaxPayload)
                RaiseTooLarge(count);
            if (count > 0) {
                const size_t bytes = size_t(count) * 2;
                Need(bytes);
                void *p = store.AllocBytes(bytes);
                std::memcpy(p, FPos, bytes);
                FPos += bytes;
                n->FText = static_cast<const char *>(p);
                n->FTextLen = count;
            }
            n->FVType = varUString;
            break;
        }
        case 7: {
            const int32_t count = I32();
            if (count < 0)
                RaiseRangeError();
            if (count > xbs::kMaxPayload)
                RaiseTooLarge(count);
            if (count > 0) {
                Need(size_t(count));
                auto *d = static_cast<TXBSNode::TData *>(store.AllocBytes(sizeof(TXBSNode::TData) + size_t(count)));
                d->Size = d->Capacity = count;
                std::memcpy(d->Bytes(), FPos, size_t(count));
                FPos += count;
                n->FData = d;
            }
            break;
        }
        case 8:
            n->FVType = varUString;
            break;
        default:
            break;   // unknown types carry no payload
        }
    }

    // Room for the children a record announces. Each child takes at least 9
    // bytes, and so does every child the open records above still owe, so no
    // more than Left() / 9 - FOwed children of this record can follow: the
    // room given to all open records together never exceeds what the bytes
    // left can fill. A count that lies gets no more than that (a chain of
    // records each announcing millions of children reserves room once, not
    // once per level), and reading goes on until the input runs out, keeping
    // what came before. Should an ancestor's count have lied, a record's
    // children may outgrow its room: MoreRoom doubles it as they come.
    int32_t PrepareChildren(TXBSNode *n, int32_t count, TXBSStore &store)
    {
        if (count <= 0)
            return 0;
        const size_t fits = Left() / 9;
        const size_t cap = std::min(size_t(count), fits > FOwed ? fits - FOwed : 0);
        n->FItems = cap ? store.AllocItems(cap) : nullptr;
        n->FCapacity = int32_t(cap);
        FOwed += cap;
        return count;
    }

    // A place for one more child of n, of which `coming` (this one included)
    // are still announced.
    void MoreRoom(TXBSNode *n, int32_t coming, TXBSStore &store)
    {
        if (n->FCount < n->FCapacity) {
            if (FOwed > 0)   // a handler of loaded nodes may have taken some away
                --FOwed;
            return;
        }
        const int32_t more = std::min(coming, std::max(n->FCount, 4));
        TXBSNode **items = store.AllocItems(size_t(n->FCount) + size_t(more));
        if (n->FCount)
            std::memcpy(items, n->FItems, size_t(n->FCount) * sizeof(TXBSNode *));
        n->FItems = items;
        n->FCapacity = n->FCount + more;
        FOwed += size_t(more) - 1;
    }

    // Children announced by the open records and not yet given their place.
    size_t FOwed = 0;

    void ReadTree(TXBSDoc *doc, bool &stop)
    {
        TXBSStore &store = *doc->FStore;
        const auto &idents = doc->FIdentTable->FItems;
        const int64_t identCount = int64_t(idents.size());
        const TXBSNodeLoadEvent onLoaded = doc->FOnNodeLoaded;
        const bool hasEvent = onLoaded.Assigned();

        struct Frame
        {
            TXBSNode *node;
            int32_t left;
        };
        std::vector<Frame> stack;
        stack.reserve(64);

        auto header = [&](int32_t &nameIndex, int32_t &count) -> uint8_t {
            Need(9);
            std::memcpy(&nameIndex, FPos, 4);
            std::memcpy(&count, FPos + 4, 4);
            const uint8_t type = FPos[8];
            FPos += 9;
            return type;
        };
        auto ident = [&](int32_t nameIndex) -> TXBSIdentObj * {
            if (nameIndex < 0)
                return nullptr;
            if (nameIndex >= identCount)
                RaiseRangeError();
            return idents[size_t(nameIndex)].get();
        };

        int32_t nameIndex, count;
        uint8_t type = header(nameIndex, count);
        doc->FIdent = ident(nameIndex);
        ReadValue(doc, type, store);
        stack.push_back({doc, PrepareChildren(doc, count, store)});

        while (!stack.empty()) {
            Frame &f = stack.back();
            if (f.left > 0) {
                --f.left;
                TXBSNode *parent = f.node;
                type = header(nameIndex, count);
                TXBSNode *c = store.NewNode(doc, parent, ident(nameIndex));
                MoreRoom(parent, f.left + 1, store);
                parent->FItems[parent->FCount++] = c;
                ReadValue(c, type, store);
                const int32_t left = PrepareChildren(c, count, store);
                if (left > 0) {
                    stack.push_back({c, left});
                } else {
                    if (hasEvent)
                        onLoaded(c, stop);
                    // Also a stop set before the root (no or wrong password):
                    // the siblings of the deepest first child stay unread.
                    if (stop)
                        stack.back().left = 0;
                }
                continue;
            }
            TXBSNode *n = f.node;
            stack.pop_back();
            FOwed -= std::min(FOwed, size_t(n->FCapacity - n->FCount));   // room left by a stop
            if (hasEvent)
                onLoaded(n, stop);
            if (stop && !stack.empty())
                stack.back().left = 0;
        }
    }
};

namespace {

// The bytes from the stream's position to its end: the memory of a memory
// stream itself, else a copy.
struct TInput
{
    const uint8_t *data = nullptr;
    size_t size = 0;
    Buffer owned;
    void *mapped = nullptr;   // or a mapping of mappedSize bytes
    size_t mappedSize = 0;

    TInput() = default;
    TInput(const TInput &) = delete;
    TInput &operator=(const TInput &) = delete;
    ~TInput()
    {
        if (mapped)
            TXBSStore::UnmapHuge(mapped, mappedSize);
    }
};

void ReadRest(TStream &stream, const TXBSDoc *doc, TInput &in)
{
    auto *ms = dynamic_cast<TCustomMemoryStream *>(&stream);
    if (auto *ds = dynamic_cast<TXBSDataStream *>(&stream); ds && ds->Node()->Doc() == doc)
        ms = nullptr;   // its memory goes away with the tree being replaced
    const int64_t pos = stream.Position();
    if (ms) {
        const int64_t size = ms->Size();
        if (pos < size) {
            in.data = reinterpret_cast<const uint8_t *>(ms->Memory()) + pos;
            in.size = size_t(size - pos);
        }
        return;
    }
    const int64_t size = stream.Size();
    const bool known = size >= 0 && size >= pos;
    size_t cap = known ? std::max<size_t>(size_t(size - pos), 1) : size_t(64 * 1024);
    size_t len = 0;
    in.owned.reset(static_cast<uint8_t *>(TXBSStore::Malloc(cap)));
    for (;;) {
        if (len == cap) {
            if (known)
                break;   // got what the stream said it holds
            cap *= 2;
            void *p = std::realloc(in.owned.get(), cap);
            if (!p)
                throw std::bad_alloc();
            in.owned.release();
            in.owned.reset(static_cast<uint8_t *>(p));
        }
        const int64_t n = stream.Read(in.owned.get() + len, int64_t(cap - len));
        if (n <= 0)
            break;
        len += size_t(n);
    }
    in.data = in.owned.get();
    in.size = len;
}

// Inflates a whole zlib stream in one go. `tail` tells how it ended: 0 at the
// end of the zlib stream, 1 cut short, 2 damaged (message in `message`).
void InflateBody(const uint8_t *src, size_t srcLen, size_t maxBody, TInput &out, size_t &consumed, int &tail,
                 QString &message)
{
    z_stream zs{};
    if (inflateInit(&zs) != Z_OK)
        throw EZDecompressionError(QStringLiteral("zlib initialisation failed"));
    struct End
    {
        z_stream &zs;
        ~End() { inflateEnd(&zs); }
    } end{zs};

    size_t cap = std::min(std::clamp<size_t>(srcLen * 4, 64 * 1024, kMaxBody), maxBody);
    out.owned.reset(static_cast<uint8_t *>(TXBSStore::Malloc(cap)));
    size_t done = 0;
    size_t inLeft = srcLen;
    zs.next_in = const_cast<Bytef *>(src);
    tail = 0;
    for (;;) {
        if (zs.avail_in == 0 && inLeft > 0) {
            zs.avail_in = uInt(std::min<size_t>(inLeft, UINT_MAX));
            inLeft -= zs.avail_in;
        }
        if (done == cap) {
            if (cap >= maxBody)
                throw EReadError(QStringLiteral("Invalid XBS data: body too large"));
            cap = std::min(cap * 2, maxBody);
            void *p = std::realloc(out.owned.get(), cap);
            if (!p)
                throw std::bad_alloc();
            out.owned.release();
            out.owned.reset(static_cast<uint8_t *>(p));
        }
        zs.next_out = out.owned.get() + done;
        zs.avail_out = uInt(std::min<size_t>(cap - done, UINT_MAX));
        const uInt before = zs.avail_out;
        const int rc = inflate(&zs, Z_NO_FLUSH);
        done += before - zs.avail_out;
        if (rc == Z_STREAM_END)
            break;
        if (rc == Z_OK || rc == Z_BUF_ERROR) {
            if (zs.avail_out > 0 && zs.avail_in == 0 && inLeft == 0) {
                tail = 1;
                break;
            }
            continue;
        }
        tail = 2;
        message = QString::fromLatin1(zs.msg ? zs.msg : zError(rc));
        break;
    }
    consumed = srcLen - inLeft - zs.avail_in;
    out.data = out.owned.get();
    out.size = done;
}

#if defined(TV_HAVE_LIBDEFLATE)
// Inflates a whole, sound zlib stream in one call, several times faster than
// zlib itself. The output size isn't stored, so the output goes to an address
// range large enough for the densest deflate data (1032:1), of which only the
// pages written are ever backed. False when the data is cut or damaged (the
// caller then takes the zlib path, which tells how); a body inflating beyond
// maxBody is refused at once.
bool InflateWhole(const uint8_t *src, size_t srcLen, size_t maxBody, TInput &out, size_t &consumed)
{
    size_t room = srcLen > (maxBody - 4096) / 1032 ? maxBody : srcLen * 1032 + 4096;
    room = (room + TXBSStore::kHugeBlock - 1) & ~(TXBSStore::kHugeBlock - 1);
    void *buf;
    try {
        buf = TXBSStore::MapHuge(room);
    } catch (const std::bad_alloc &) {
        return false;
    }
    libdeflate_decompressor *d = libdeflate_alloc_decompressor();
    if (!d) {
        TXBSStore::UnmapHuge(buf, room);
        return false;
    }
    size_t inUsed = 0, outLen = 0;
    const libdeflate_result rc = libdeflate_zlib_decompress_ex(d, src, srcLen, buf, room, &inUsed, &outLen);
    libdeflate_free_decompressor(d);
    // Out of room at the bound: the body is too large, which the zlib path
    // would only find after inflating it all once more.
    if ((rc == LIBDEFLATE_INSUFFICIENT_SPACE && room >= maxBody) || (rc == LIBDEFLATE_SUCCESS && outLen > maxBody)) {
        TXBSStore::UnmapHuge(buf, room);
        throw EReadError(QStringLiteral("Invalid XBS data: body too large"));
    }
    if (rc != LIBDEFLATE_SUCCESS) {
        TXBSStore::UnmapHuge(buf, room);
        return false;
    }
    out.mapped = buf;
    out.mappedSize = room;
    out.data = static_cast<const uint8_t *>(buf);
    out.size = outLen;
    consumed = inUsed;
    return true;
}
#endif

} // namespace

size_t TXBSDoc::MaxInflatedSize(size_t Compressed) noexcept
{
    const size_t scaled = Compressed > kMaxBody / MaxInflateRatio ? kMaxBody : Compressed * MaxInflateRatio;
    return std::min(std::max(scaled, MinInflateRoom), kMaxBody);
}

void TXBSDoc::LoadFromStream(TStream &Stream)
{
    struct HeaderState
    {
        bool &loaded;
        ~HeaderState() { loaded = false; }
    } headerState{FHeaderLoaded};
    const bool keepTable = FHeaderLoaded;
    ResetTree(!keepTable);

    uint8_t head[5];
    Stream.ReadBuffer(head, 4);
    if (std::memcmp(head, xbs::kMagic, 4) != 0) {
        uint32_t magic;
        std::memcpy(&magic, head, 4);
        throw EReadError(Format("Wrong XBS header: %x", int64_t(magic)));
    }
    Stream.ReadBuffer(head + 4, 1);
    FCompress = (head[4] & 1) != 0;
    const bool password = (head[4] & 2) != 0;
    if (password && FPassword.isEmpty() && FOnQueryPassword)
        FOnQueryPassword(this);

    const int64_t start = Stream.Position();
    TInput raw;
    ReadRest(Stream, this, raw);
    TInput inflated;
    const TInput *body = &raw;
    size_t zConsumed = 0;
    int tail = 0;
    QString tailMessage;
    if (FCompress) {
        const size_t maxBody = MaxInflatedSize(raw.size);
#if defined(TV_HAVE_LIBDEFLATE)
        if (raw.size < 16 * 1024 || !InflateWhole(raw.data, raw.size, maxBody, inflated, zConsumed))
#endif
            InflateBody(raw.data, raw.size, maxBody, inflated, zConsumed, tail, tailMessage);
        body = &inflated;
    }

    TXBSReader r(body->data, body->size);
    r.FTail = tail;
    r.FTailMessage = tailMessage;
    // Names are scrambled only in files that carry a password.
    r.ReadTable(keepTable ? nullptr : FIdentTable.get(), password ? FPassword : QByteArray());

    bool stop = false;
    if (password) {
        stop = true;
        r.Need(9);
        const uint8_t kind = r.FPos[8];
        r.FPos += 9;
        if (kind == 4) {
            const int32_t hash = r.I32();
            if (keepTable || hash == TXBSIdentObj::NameHash(FPassword))
                stop = false;
            else
                FPassword = QByteArrayLiteral("-");
        }
    }
    r.ReadTree(this, stop);

    // Leave the stream right after the document, so other data may follow.
    const size_t used = FCompress ? zConsumed : size_t(r.FPos - body->data);
    if (used != raw.size)
        Stream.Seek(start + int64_t(used), TSeekOrigin::soBeginning);
}

void TXBSDoc::SaveToFile(const QString &FileName)
{
    TSafeFileStream f(FileName);
    SaveToStream(f);
    f.Commit();
}

void TXBSDoc::LoadFromFile(const QString &FileName)
{
    TFileStream f(FileName, fmOpenRead | fmShareDenyWrite);
    LoadFromStream(f);
}

// ===========================================================================
// Text forms

QByteArray TXBSDoc::RawByteStr() const
{
    TMemoryStream ms;
    const_cast<TXBSDoc *>(this)->SaveToStream(ms);
    return ms.ToByteArray();
}

void TXBSDoc::SetRawByteStr(const QByteArray &AValue)
{
    TPointerStream ps(AValue.constData(), AValue.size());
    LoadFromStream(ps);
}

QString TXBSDoc::DataString() const
{
    return AnsiToUnicode(RawByteStr());
}

void TXBSDoc::SetDataString(const QString &AValue)
{
    SetRawByteStr(UnicodeToAnsi(AValue));
}

QString TXBSDoc::HeaderDataString() const
{
    TXBSWriter w;
    w.WriteTable(*FIdentTable, QByteArray(xbs::kHeaderKey));
    return AnsiToUnicode(QByteArray(w.FBuf, qsizetype(w.FLen)));
}

void TXBSDoc::SetHeaderDataString(const QString &AValue)
{
    const QByteArray bytes = UnicodeToAnsi(AValue);
    TXBSIdentTable table(1);
    table.Clear();
    table.PurgeRetired();
    TXBSReader r(reinterpret_cast<const uint8_t *>(bytes.constData()), size_t(bytes.size()));
    r.ReadTable(&table, QByteArray(xbs::kHeaderKey));

    // Nodes still naming old entries keep them alive until the tree is replaced.
    FIdentTable->Clear();
    FIdentTable->FItems = std::move(table.FItems);
    FIdentTable->FCapacity = table.FCapacity;
    FIdentTable->Renumber(0);
    FHeaderLoaded = true;
}

QString TXBSNode::DataString() const
{
    TXBSDoc doc;
    doc.Assign(this);
    return doc.DataString();
}

void TXBSNode::SetDataString(const QString &AValue)
{
    TXBSDoc doc;
    doc.SetDataString(AValue);
    Assign(&doc);
}
