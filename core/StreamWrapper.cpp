/*
 * Writes and reads a stream of values, each led by a one-byte tag that tells its type, so that a
 * reader can check what it gets and pass over what it doesn't know. Most writers end in
 * WriteTagged or WriteRawBlock, which first store a pending attached stream and so keep the order
 * of the calls. Values may be grouped in named sections, one open at a time; FStream is the
 * destination itself or, in a compressed section, the zlib stream over it. Sizes found in the data
 * are checked, or read in growing steps, before much memory is spent on them.
 */
#include "core/StreamWrapper.h"

#include "core/ReadError.h"
#include "platform/ReadFailure.h"
#include "platform/ZLib.h"

#include <algorithm>
#include <cstring>

static_assert(std::endian::native == std::endian::little,
              "the stored values are little-endian and are copied as they lie in memory");

namespace {

// Claims up to this many bytes are read at once (a lie costs at most this
// much memory); larger ones are checked against what the stream still holds.
constexpr int64_t kTrustedBytes = 64 * 1024;

[[noreturn]] void RaiseTooLarge(int64_t size)
{
    throw ERWError(Format("Data size is too large %d bytes", size));
}

// Bytes left in the stream, -1 when the stream can't tell (inflating).
int64_t Available(TStream &s)
{
    const int64_t size = s.Size();
    if (size < 0)
        return -1;
    // A position beyond the end counts as nothing left, since a negative result would read as
    // "unknown".
    return std::max<int64_t>(0, size - s.Position());
}

// Reads `count` items of `itemSize` bytes into `buf` (QString or QByteArray).
// When the stream can't tell how much it holds, the buffer grows as the data
// arrives, so a lying count fails at the end of the data instead of
// allocating the claimed size first.
template <class Buf>
void ReadItems(TStream &s, Buf &buf, int64_t count, int itemSize)
{
    if (count < 0)
        RaiseReadError();
    // Computed in 64 bits: a 32-bit count times the item size can't overflow here.
    const int64_t bytes = count * itemSize;
    if (bytes > kTrustedBytes) {
        const int64_t avail = Available(s);
        if (avail >= 0 && bytes > avail)
            RaiseReadError();
        if (avail < 0) {
            int64_t done = 0;
            // For 200000 characters of 2 bytes the first step is 32768 items; the reads are then
            // 32768, 32768, 65536 and 68928 items.
            int64_t step = kTrustedBytes / itemSize;
            while (done < count) {
                const int64_t n = std::min(count - done, step);
                buf.resize(qsizetype(done + n));
                s.ReadBuffer(reinterpret_cast<char *>(buf.data()) + done * itemSize, n * itemSize);
                done += n;
                step = std::max(step, done);   // doubling keeps the copying linear
            }
            return;
        }
    }
    // Reached by small claims and by those the stream is known to cover, so the whole buffer can
    // be sized at once.
    buf.resize(qsizetype(count));
    s.ReadBuffer(buf.data(), bytes);
}

// A bare integer without a tag, as the counts behind string and array tags are stored; ReadInteger
// is for tagged ones.
int32_t ReadInt32(TStream &s)
{
    int32_t v;
    s.ReadBuffer(&v, 4);
    return v;
}

// Size of an array element by its tag, -1 when it has none.
int ArrayElemSize(uint8_t dt)
{
    switch (dt) {
    case TExStream::dtByte:
    case TExStream::dtTrue:
    case TExStream::dtFalse:
        return 1;
    case TExStream::dtInteger:
    case TExStream::dtObjectID:
        return 4;
    case TExStream::dtFloat:
    case TExStream::dtDouble:
        return 8;
    case TExStream::dtPoint:
        return 16;
    case TExStream::dtVector:
        return 24;
    case TExStream::dtVector3f:
        return 12;
    case TExStream::dtMatrix:
        return 128;
    // Tags with a length of their own, such as strings, have no fixed element size.
    default:
        return -1;
    }
}

// The reader of a compressed section: the inflating stream plus one byte of
// look-ahead, because the end of a zlib stream shows only when a read runs
// into it and Eof must answer before that.
class TInflateReader final : public TStream
{
public:
    explicit TInflateReader(TStream &source) : FZ(source) {}

    int64_t Read(void *buffer, int64_t count) override
    {
        if (count <= 0)
            return 0;
        auto *p = static_cast<unsigned char *>(buffer);
        int64_t done = 0;
        // The byte AtEnd took from the inflating stream is handed out first, or it would be lost
        // to the caller.
        if (FPeek >= 0) {
            *p = static_cast<unsigned char>(FPeek);
            FPeek = -1;
            done = 1;
        }
        if (done < count)
            done += FZ.Read(p + done, count - done);
        return done;
    }

    int64_t Write(const void *buffer, int64_t count) override { return FZ.Write(buffer, count); }

    int64_t Seek(int64_t offset, TSeekOrigin origin) override
    {
        // While a byte is held back, the inflating stream stands one further than the caller has
        // read: at 11 with a byte held, the caller is at 10.
        const int64_t pos = FZ.Position() - (FPeek >= 0 ? 1 : 0);
        int64_t target;
        if (origin == TSeekOrigin::soCurrent)
            target = pos + offset;
        else if (origin == TSeekOrigin::soBeginning)
            target = offset;
        else
            return FZ.Seek(offset, origin);   // raises: the size is unknown
        // A seek to the present place, such as offset 0 from the current position, must leave the
        // look-ahead byte in place.
        if (target == pos)
            return pos;
        // The inflated position already counts the look-ahead byte.
        FPeek = -1;
        return FZ.Seek(target, TSeekOrigin::soBeginning);
    }

    // The unknown size sends Available and Skip down their paths for inflated data.
    int64_t GetSize() override { return -1; }

    bool AtEnd()
    {
        if (FPeek >= 0)
            return false;
        if (FZ.AtEnd())
            return true;
        unsigned char b;
        // No byte obtained means that this read ran into the end of the zlib data.
        if (FZ.Read(&b, 1) != 1)
            return true;
        // A byte is 0 to 255, which leaves -1 free to mean that none is held.
        FPeek = b;
        return false;
    }

private:
    TZDecompressionStream FZ;
    int FPeek = -1;
};

} // namespace

ERWError ERWError::CreateWrongDT(int Expected, int Written)
{
    return ERWError(Format("Wrong data type. Expected %x but found %x", Expected, Written));
}

// ---------------------------------------------------------------------------

TExStream::TExStream(TStream *AStream)
    : FDestStream(AStream), FStream(AStream)
{
}

// Members are initialised in the order of their declaration, so FOwnedStream has to be declared
// before FDestStream, and that before FStream.
TExStream::TExStream(std::unique_ptr<TStream> AOwnedStream)
    : FOwnedStream(std::move(AOwnedStream)), FDestStream(FOwnedStream.get()), FStream(FDestStream)
{
}

// A pending attached stream is dropped unwritten; the zlib streams go before
// the stream they work over.
TExStream::~TExStream() = default;

// ---------------------------------------------------------------------------
// Writing

void TExStream::FlushAttached()
{
    // Only a stream from WriteStream is written; one from ReadStream stays
    // valid for its reader.
    if (!FMemStreamPending)
        return;
    // The flag is cleared and the stream taken out before writing, because WriteRawBlock calls
    // FlushAttached again and would otherwise come back here with the same stream still pending.
    // The pointer WriteStream gave out ends with this call.
    FMemStreamPending = false;
    const std::unique_ptr<TMemoryStream> ms = std::move(FMemStream);
    WriteRawBlock(ms->Memory(), ms->Size());
}

void TExStream::WriteTagged(uint8_t DT, const void *Payload, int64_t Size)
{
    // The attached stream was asked for before this value, so its block has to go out ahead of the
    // value's tag.
    FlushAttached();
    // One write per value: the stream may be a file or a compressor.
    unsigned char buf[1 + 128];
    if (Size <= 128) {
        buf[0] = DT;
        if (Size > 0)
            std::memcpy(buf + 1, Payload, size_t(Size));
        FStream->WriteBuffer(buf, 1 + Size);
    } else {
        FStream->WriteBuffer(&DT, 1);
        FStream->WriteBuffer(Payload, Size);
    }
}

void TExStream::WriteDT(uint8_t DT)
{
    WriteTagged(DT, nullptr, 0);
}

void TExStream::WriteByte(uint8_t Value)
{
    WriteTagged(dtByte, &Value, 1);
}

void TExStream::WriteInteger(int32_t Value)
{
    WriteTagged(dtInteger, &Value, 4);
}

void TExStream::WriteObjectID(int32_t Value)
{
    WriteTagged(dtObjectID, &Value, 4);
}

// An empty text is stored as the tag dtNone alone, so null and empty strings both read back as
// null. Others are the tag, the count of UTF-16 units and the units: "Ab" takes 1 + 4 + 4 = 9
// bytes.
void TExStream::WriteString(const QString &Value)
{
    if (Value.isEmpty()) {
        WriteDT(dtNone);
        return;
    }
    const int32_t count = int32_t(Value.size());
    WriteTagged(dtString, &count, 4);
    // Written straight to FStream: WriteTagged has already stored any attached stream, so nothing
    // can come between the count and the characters.
    FStream->WriteBuffer(Value.utf16(), int64_t(count) * 2);
}

// Unlike WriteString, an empty value keeps its own tag with a count of 0, and ReadASCII does not
// accept dtNone.
void TExStream::WriteASCII(const QByteArray &Value)
{
    const int32_t count = int32_t(Value.size());
    WriteTagged(dtASCII, &count, 4);
    FStream->WriteBuffer(Value.constData(), count);
}

// The tag is the value; no payload follows.
void TExStream::WriteBool(bool Value)
{
    WriteDT(Value ? dtTrue : dtFalse);
}

// Holds a full 8-byte double, as WriteDouble does; just the tag differs. ReadFloat and ReadDouble
// each insist on their own tag, while ReadVariant takes both.
void TExStream::WriteFloat(double Value)
{
    WriteTagged(dtFloat, &Value, 8);
}

void TExStream::WriteDouble(double Value)
{
    WriteTagged(dtDouble, &Value, 8);
}

void TExStream::WriteGUID(const TGUID &Value)
{
    WriteTagged(dtGUID, &Value, 16);
}

// The size is checked before anything goes out, so a block that is too large leaves the stream as
// it was. The head is the raw tag and a tagged integer: a block of 10 bytes takes 6 + 10 = 16.
void TExStream::WriteRawBlock(const void *Buffer, int64_t Size)
{
    if (Size > MaxRawSize)
        RaiseTooLarge(Size);
    unsigned char head[6] = {dtRaw, dtInteger};
    const int32_t n = int32_t(Size);
    std::memcpy(head + 2, &n, 4);
    // Comes before the head is written, or the attached block would land between this head and its
    // bytes. When FlushAttached itself is the caller, nothing is pending any more and this does
    // nothing.
    FlushAttached();
    FStream->WriteBuffer(head, 6);
    if (Size > 0)
        FStream->WriteBuffer(Buffer, Size);
}

void TExStream::WriteRaw(const void *Buffer, int32_t Size)
{
    // A size of 0 or less is stored as it is, with no bytes; readers take a
    // negative size for an empty block.
    WriteRawBlock(Buffer, Size);
}

void TExStream::WriteNullRaw()
{
    WriteRawBlock(nullptr, 0);
}

// Stores the whole content from its start, whatever the position of Stream, and leaves that
// position alone.
void TExStream::WriteMemStream(TCustomMemoryStream &Stream)
{
    WriteRawBlock(Stream.Memory(), Stream.Size());
}

// The type is not always kept: the integer kinds other than varByte share one tag and come back as
// a 32-bit integer, and single and currency values come back as doubles. An empty variant reads
// back as Null.
void TExStream::WriteVariant(const Variant &V)
{
    switch (V.VarType()) {
    case varEmpty:
    case varNull:
        WriteDT(dtNone);
        break;
    case varSmallint:
    case varInteger:
    case varShortInt:
    case varWord:
    case varLongWord:
        // 32-bit unsigned values keep their bits, as the integer they were.
        WriteInteger(static_cast<int32_t>(V.RawInt()));
        break;
    case varByte:
        WriteByte(static_cast<uint8_t>(V.RawInt()));
        break;
    case varSingle:
        WriteFloat(V.RawDouble());
        break;
    case varDouble:
        WriteDouble(V.RawDouble());
        break;
    case varCurrency:
        WriteDouble(V.AsDouble());
        break;
    case varOleStr:
    case varUString:
        WriteString(V.RawString());
        break;
    case varBoolean:
        WriteBool(V.RawInt() != 0);
        break;
    default:
        throw ERWError(Format("Unsupported variant type %x", int(V.VarType())));
    }
}

void TExStream::WriteArray(uint8_t ElemDT, const void *Data, int32_t Count, int ElemSize)
{
    if (Count < 0)
        throw ERWError(QStringLiteral("Invalid array size"));
    // The element tag and the count follow the array tag, then the elements without tags: three
    // integers take 6 + 12 = 18 bytes.
    unsigned char head[5];
    head[0] = ElemDT;
    std::memcpy(head + 1, &Count, 4);
    WriteTagged(dtArray, head, 5);
    FStream->WriteBuffer(Data, int64_t(Count) * ElemSize);
}

void TExStream::WriteIntArray(const int32_t *Data, int32_t Count)
{
    WriteArray(dtInteger, Data, Count, 4);
}

void TExStream::WriteIntArray(std::span<const int32_t> Data)
{
    WriteArray(dtInteger, Data.data(), int32_t(Data.size()), 4);
}

void TExStream::WriteBegin()
{
    WriteDT(dtBegin);
}

// An end mark is two bytes, dtFalse and dtEnd. ReadBool, asked at the end of a block, thus answers
// false and leaves dtEnd, which ReadVariant passes over; SkipUpToTheEnd takes the first byte for a
// value and ends its block at the second.
void TExStream::WriteEnd()
{
    const uint8_t end = dtEnd;
    WriteTagged(dtFalse, &end, 1);
}

// ---------------------------------------------------------------------------
// Reading

uint8_t TExStream::ReadDT()
{
    uint8_t dt;
    FStream->ReadBuffer(&dt, 1);
    return dt;
}

void TExStream::ExpectDT(uint8_t Expected)
{
    // Begin marks in front of a value are passed over, so a block may start
    // with a value that a reader reads without ReadBegin.
    for (;;) {
        const uint8_t dt = ReadDT();
        // The match is tested before the begin mark is passed over, so ReadBegin, which expects
        // dtBegin, takes exactly one.
        if (dt == Expected)
            return;
        if (dt != dtBegin)
            throw ERWError::CreateWrongDT(Expected, dt);
    }
}

// Payload must have room for Size bytes, and Size must be the length the tag is stored with:
// nothing in the stream repeats it for these values.
void TExStream::ReadTagged(uint8_t DT, void *Payload, int64_t Size)
{
    ExpectDT(DT);
    FStream->ReadBuffer(Payload, Size);
}

uint8_t TExStream::ReadByte()
{
    uint8_t v;
    ReadTagged(dtByte, &v, 1);
    return v;
}

int32_t TExStream::ReadInteger()
{
    int32_t v;
    ReadTagged(dtInteger, &v, 4);
    return v;
}

int32_t TExStream::ReadObjectID()
{
    int32_t v;
    ReadTagged(dtObjectID, &v, 4);
    return v;
}

// Two tags are valid here, so the tag is read directly, and a begin mark in front is not passed
// over as ExpectDT would do.
QString TExStream::ReadString()
{
    const uint8_t dt = ReadDT();
    if (dt == dtNone)
        return QString();
    if (dt != dtString)
        throw ERWError::CreateWrongDT(dtString, dt);
    QString s;
    ReadItems(*FStream, s, ReadInt32(*FStream), 2);
    return s;
}

QByteArray TExStream::ReadASCII()
{
    ExpectDT(dtASCII);
    QByteArray s;
    ReadItems(*FStream, s, ReadInt32(*FStream), 1);
    return s;
}

// Reads the tag itself, since either of two is an answer; a begin mark in front raises.
bool TExStream::ReadBool()
{
    const uint8_t dt = ReadDT();
    if (dt == dtTrue)
        return true;
    if (dt == dtFalse)
        return false;
    throw ERWError::CreateWrongDT(dtFalse, dt);
}

double TExStream::ReadFloat()
{
    double v;
    ReadTagged(dtFloat, &v, 8);
    return v;
}

double TExStream::ReadDouble()
{
    double v;
    ReadTagged(dtDouble, &v, 8);
    return v;
}

TGUID TExStream::ReadGUID()
{
    TGUID v;
    ReadTagged(dtGUID, &v, 16);
    return v;
}

Variant TExStream::ReadVariant()
{
    uint8_t dt = ReadDT();
    // One dtEnd in front is passed over: it is what remains of an end mark whose dtFalse has been
    // read as a Boolean.
    if (dt == dtEnd)
        dt = ReadDT();
    switch (dt) {
    case dtNone:
        return Variant::Null();
    case dtByte: {
        uint8_t v;
        FStream->ReadBuffer(&v, 1);
        return Variant(v);
    }
    case dtInteger:
        return Variant(ReadInt32(*FStream));
    case dtString: {
        QString s;
        ReadItems(*FStream, s, ReadInt32(*FStream), 2);
        return Variant(std::move(s));
    }
    case dtTrue:
        return Variant(true);
    case dtFalse:
        return Variant(false);
    case dtFloat:
    case dtDouble: {
        double v;
        FStream->ReadBuffer(&v, 8);
        return Variant(v);
    }
    default:
        throw ERWError(Format("Unsupported data type %x", int(dt)));
    }
}

// The size may be negative, for a block written that way; the callers deal with it.
int32_t TExStream::ReadRawSize()
{
    ExpectDT(dtRaw);
    return ReadInteger();
}

void TExStream::ReadRaw(void *Buffer, int32_t ExpectedSize)
{
    // The stored size has to match exactly, so Buffer needs room for ExpectedSize bytes and no
    // more. On a mismatch the header has been consumed, but none of the bytes.
    const int32_t size = ReadRawSize();
    if (size != ExpectedSize)
        throw ERWError(QStringLiteral("Invalid raw data size"));
    if (ExpectedSize > MaxRawSize)
        RaiseTooLarge(ExpectedSize);
    if (size > 0)
        FStream->ReadBuffer(Buffer, size);
}

void TExStream::ReadIntoMemStream(TMemoryStream &Stream, int32_t Size)
{
    if (Size > MaxRawSize)
        RaiseTooLarge(Size);
    Size = std::max<int32_t>(Size, 0);   // a block written with a size below 0
    // The caller's position outlives the reload, cut to the new size at the end: at 10, a block of
    // 4 bytes leaves it at 4.
    const int64_t keep = Stream.Position();
    // Small blocks don't ask the stream what it holds; the 0 is a placeholder that the tests below
    // don't use for them.
    const int64_t avail = Size > kTrustedBytes ? Available(*FStream) : 0;
    if (Size <= kTrustedBytes || avail >= 0) {
        if (Size > kTrustedBytes && Size > avail)
            RaiseReadError();
        Stream.SetSize(Size);
        FStream->ReadBuffer(Stream.Memory(), Size);
    } else {
        // Inflating: grow with the data (see ReadItems).
        int64_t done = 0;
        int64_t step = kTrustedBytes;
        while (done < Size) {
            const int64_t n = std::min<int64_t>(Size - done, step);
            Stream.SetSize(done + n);
            // The address is fetched again after each SetSize, as growing may move the memory.
            FStream->ReadBuffer(Stream.Memory() + done, n);
            done += n;
            step = std::max(step, done);
        }
    }
    Stream.SetPosition(std::min<int64_t>(keep, Size));
}

void TExStream::ReadMemStream(TMemoryStream &Stream)
{
    ReadIntoMemStream(Stream, ReadRawSize());
}

// Length is the exact count expected, not an upper limit. Element tag and count are both checked
// before the first byte goes into Data, which must hold Length elements of ElemSize bytes.
void TExStream::ReadArray(uint8_t ElemDT, void *Data, int32_t Length, int ElemSize)
{
    ExpectDT(dtArray);
    const uint8_t dt = ReadDT();
    if (dt != ElemDT)
        throw ERWError::CreateWrongDT(ElemDT, dt);
    const int32_t count = ReadInt32(*FStream);
    if (count != Length || count < 0)
        throw ERWError(QStringLiteral("Invalid array size"));
    FStream->ReadBuffer(Data, int64_t(count) * ElemSize);
}

void TExStream::ReadBegin()
{
    ExpectDT(dtBegin);
}

void TExStream::Skip(int64_t Count)
{
    if (Count < 0)
        RaiseReadError();
    if (Count == 0)
        return;
    const int64_t pos = FStream->Position();
    const int64_t size = FStream->Size();
    if (size >= 0) {
        // Tested before moving, so a false length raises here and not at some later read.
        // Subtracting keeps the sum of position and count from overflowing.
        if (Count > size - pos)
            RaiseReadError();
        // With an unknown size the seek itself has to show whether the data sufficed: it must
        // arrive exactly Count bytes further.
        FStream->Seek(Count, TSeekOrigin::soCurrent);
    } else if (FStream->Seek(Count, TSeekOrigin::soCurrent) != pos + Count) {
        RaiseReadError();
    }
}

// Reads on to the end mark of the block whose begin mark the caller has already taken, passing
// over each value by the length its tag implies. For the tags begin, end, end the depth goes 2, 1,
// 0, and the last one returns.
void TExStream::SkipUpToTheEnd(bool Silent)
{
    // Nested blocks are counted, not recursed into: a damaged stream full of
    // begin marks must not exhaust the stack.
    int64_t depth = 1;
    for (;;) {
        const uint8_t dt = ReadDT();
        switch (dt) {
        case dtNone:
        case dtTrue:
        case dtFalse:
            break;
        case dtByte:
            Skip(1);
            break;
        case dtInteger:
        case dtObjectID:
            Skip(4);
            break;
        case dtString:
            // The count is in UTF-16 units of two bytes; a negative one raises in Skip.
            Skip(int64_t(ReadInt32(*FStream)) * 2);
            break;
        case dtFloat:
        case dtDouble:
            Skip(8);
            break;
        case dtPoint:
        case dtGUID:
            Skip(16);
            break;
        case dtVector:
            Skip(24);
            break;
        case dtQuaternion:
        case dtRect:
            Skip(32);
            break;
        case dtMatrix:
            Skip(128);
            break;
        case dtASCII:
            Skip(ReadInt32(*FStream));
            break;
        case dtRaw: {
            // The size of a raw block carries its own integer tag, unlike the bare counts of
            // strings and arrays.
            const int32_t size = ReadInteger();
            if (size > MaxRawSize)
                RaiseTooLarge(size);
            Skip(std::max<int32_t>(size, 0));
            break;
        }
        case dtArray: {
            const uint8_t elem = ReadDT();
            const int32_t count = ReadInt32(*FStream);
            const int elemSize = ArrayElemSize(elem);
            if (elemSize < 0) {
                // Elements of unknown size can't be passed over.
                if (!Silent)
                    throw ERWError(Format("Unknown data type %x", int(elem)));
                break;
            }
            if (count < 0)
                RaiseReadError();
            // The product is taken in 64 bits, so a large count can't wrap round to a short skip.
            Skip(int64_t(count) * elemSize);
            break;
        }
        case dtBegin:
            ++depth;
            break;
        case dtEnd:
            if (--depth == 0)
                return;
            break;
        default:
            if (!Silent)
                throw ERWError(Format("Unknown data type %x", int(dt)));
            break;
        }
    }
}

// ---------------------------------------------------------------------------
// Attached stream

TMemoryStream *TExStream::WriteStream()
{
    // An earlier attached stream still pending is stored first. The caller fills the returned
    // stream, which this object owns, and the next write puts its content out as a raw block; the
    // pointer must not be used after that.
    FlushAttached();
    FMemStream = std::make_unique<TMemoryStream>();
    FMemStreamPending = true;
    return FMemStream.get();
}

TMemoryStream *TExStream::ReadStream()
{
    // Frees the attached stream before, dropping one from WriteStream that is still unwritten.
    FMemStream.reset();
    FMemStreamPending = false;
    auto ms = std::make_unique<TMemoryStream>();
    ReadMemStream(*ms);
    // Attached only after the block has been read in full, so a failed read leaves no attached
    // stream. The result belongs to this object and lasts until the next ReadStream or
    // WriteStream.
    FMemStream = std::move(ms);
    return FMemStream.get();
}

// ---------------------------------------------------------------------------
// Sections

void TExStream::EndZStream()
{
    // FStream is turned back to the destination first, so it does not point to a zlib stream that
    // is gone.
    FStream = FDestStream;
    FDecompressor.reset();
    FCompressor.reset();
}

void TExStream::WriteSectionBegin(const QString &Name, int32_t Version, bool Compressed)
{
    if (FSectionOpened)
        throw ERWError(QStringLiteral("Section has been already opened"));
    WriteDT(dtSectionBegin);
    WriteString(Name);
    // The place of the size's tag, to which WriteSectionEnd returns. WriteDT has already stored
    // any pending attached stream, so nothing more can shift it.
    FSizePos = FStream->Position();
    WriteInteger(0);   // the size, filled in by WriteSectionEnd
    WriteInteger(Version);
    WriteBool(Compressed);
    if (Compressed) {
        // Compression starts behind the header, so OpenSection can read names, sizes and versions,
        // and skip whole sections, without inflating anything.
        FCompressor = std::make_unique<TZCompressionStream>(*FDestStream);
        FStream = FCompressor.get();
    }
    FSectVer = Version;
    FSectionOpened = true;
}

void TExStream::WriteSectionEnd()
{
    if (!FSectionOpened)
        throw ERWError(QStringLiteral("Section has not been opened"));
    // Has to come before the compressor is finished: a pending attached stream belongs to the
    // section's data.
    FlushAttached();
    if (FCompressor) {
        // Finish here rather than in the destructor, so a failure is reported.
        static_cast<TZCompressionStream &>(*FCompressor).Finish();
    }
    EndZStream();
    // Written after the return to the destination, so the mark lies outside the compressed data.
    WriteDT(dtSectionEnd);
    const int64_t end = FStream->Position();
    FStream->SetPosition(FSizePos);
    // The size counts from behind its own 5 bytes (tag and integer) to behind the end mark. With
    // the size at 20 and the end at 120 it is 95, and OpenSection, standing at 25 after reading
    // it, skips to 120.
    WriteInteger(int32_t(end - FSizePos - 5));
    // Back to the end, or the next write would go over the section's version and data.
    FStream->SetPosition(end);
    FSectionOpened = false;
}

// Searches from the first section header each time, so sections can be opened in any order; of
// equal names the first is found. The size of the stream must be known, as the loop ends by it.
bool TExStream::OpenSection(const QString &Name)
{
    if (FSectionOpened)
        throw ERWError(QStringLiteral("Section has been already opened"));
    FlushAttached();
    try {
        FStream->SetPosition(SectionHeaderPos);
        while (FStream->Position() < FStream->Size()) {
            ExpectDT(dtSectionBegin);
            if (ReadString() != Name) {
                // The size leads to the byte behind this section's end mark, where the next header
                // starts.
                Skip(ReadInteger());
                continue;
            }
            const int64_t sizePos = FStream->Position();
            // The size is needed for skipping only; here it is read to reach the version.
            ReadInteger();
            const int32_t version = ReadInteger();
            if (ReadBool()) {
                FDecompressor = std::make_unique<TInflateReader>(*FDestStream);
                FStream = FDecompressor.get();
            }
            // Set only when the whole header has been read, so a failure on the way leaves no
            // section open.
            FSizePos = sizePos;
            FSectVer = version;
            FSectionOpened = true;
            return true;
        }
    } catch (...) {
        ReadFailureMessage();   // a damaged section table has no such section; anything else passes on
        return false;
    }
    return false;
}

// May be called with no section open. The position stays where reading stopped, which does not
// matter to OpenSection, as it starts from the first header.
void TExStream::CloseSection()
{
    if (!FSectionOpened)
        return;
    EndZStream();
    FSectionOpened = false;
}

int32_t TExStream::SectVer() const
{
    // Outside a section the version is the greatest 32-bit integer, so a test for "at least
    // version n" holds.
    return FSectionOpened ? FSectVer : 2147483647;
}

// ---------------------------------------------------------------------------
// Other

bool TExStream::Eof()
{
    // An inflating stream has no known size and is asked through its look-ahead. In an
    // uncompressed section the answer below is about the end of the whole stream, not that of the
    // section.
    if (FDecompressor)
        return static_cast<TInflateReader &>(*FDecompressor).AtEnd();
    return FStream->Position() >= FStream->Size();
}

// Acts on FStream: in a compressed section open for reading that is the start of the inflated
// data, otherwise the start of the underlying stream.
void TExStream::Restart()
{
    FStream->Seek(0, TSeekOrigin::soBeginning);
}

void TExStream::AppendMsg(const QString &Msg, TRWMessageKind MsgType)
{
    FMessages.push_back(TRWMessage{Msg, MsgType});
}

void TExStream::ClearMsgs()
{
    // Swapping with an empty vector gives the memory back as well, which clear() need not do.
    std::vector<TRWMessage>().swap(FMessages);
}

// ---------------------------------------------------------------------------

TExMemStream::TExMemStream()
    : TExStream(std::make_unique<TMemoryStream>())
{
}

TExStrStream::TExStrStream()
    : TExStream(std::make_unique<TStringStream>())
{
}

// The file is opened while the base constructor's argument is made, so a failure to open raises
// before there is any TExStream.
TExFileStream::TExFileStream(const QString &AFileName, uint16_t Mode)
    : TExStream(std::make_unique<TFileStream>(AFileName, Mode))
{
}
