// Tagged binary stream: every value is preceded by a one-byte type tag, so a
// reader checks what it reads and can skip what it does not know. On top of
// the values: begin/end blocks that old readers skip to their end, named and
// versioned sections (optionally zlib-compressed), raw byte blocks, an
// attached memory stream and a list of messages collected while reading.
#pragma once

#include "platform/Classes.h"
#include "platform/Events.h"
#include "platform/SysUtils.h"
#include "platform/Variants.h"

#include <QByteArray>
#include <QString>

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <type_traits>
#include <vector>

// The geometry values live in a library above this one; their operations here
// are templates that instantiate only where the caller has the complete type.
// Layouts (binding): T2DPoint 2 doubles; TVector3d 3 doubles; TQuaternion
// ImagPart (TVector3d) then RealPart (double); TMatrix4 16 doubles in memory
// order; T2DRect Left, Bottom, Right, Top doubles; TVector3f 3 floats.
struct T2DPoint;
struct TVector3d;
struct TQuaternion;
struct TMatrix4;
struct T2DRect;
struct TVector3f;

// A globally unique identifier in its binary layout.
struct TGUID
{
    uint32_t D1;
    uint16_t D2;
    uint16_t D3;
    uint8_t D4[8];

    friend bool operator==(const TGUID &a, const TGUID &b) = default;
};
static_assert(sizeof(TGUID) == 16);

class ERWError : public Exception
{
public:
    using Exception::Exception;
    // "Wrong data type. Expected %x but found %x" from the two tag bytes.
    static ERWError CreateWrongDT(int Expected, int Written);
};

enum TRWMessageKind { rwmkInfo, rwmkError };

struct TRWMessage
{
    QString Text;
    TRWMessageKind Kind = rwmkInfo;
};

class TExStream : public TObject
{
public:
    // Type tags of the stored values.
    static constexpr uint8_t dtNone = 0xA0;
    static constexpr uint8_t dtByte = 0xA1;
    static constexpr uint8_t dtInteger = 0xA2;
    static constexpr uint8_t dtString = 0xA3;
    static constexpr uint8_t dtTrue = 0xA4;
    static constexpr uint8_t dtFalse = 0xA5;
    static constexpr uint8_t dtFloat = 0xA6;
    static constexpr uint8_t dtDouble = 0xA7;
    static constexpr uint8_t dtPoint = 0xA8;
    static constexpr uint8_t dtVector = 0xA9;
    static constexpr uint8_t dtQuaternion = 0xAA;
    static constexpr uint8_t dtMatrix = 0xAB;
    static constexpr uint8_t dtVector3f = 0xAE;
    static constexpr uint8_t dtRect = 0xAF;
    static constexpr uint8_t dtRaw = 0xB0;
    static constexpr uint8_t dtObjectID = 0xB1;
    static constexpr uint8_t dtGUID = 0xB2;
    static constexpr uint8_t dtArray = 0xB3;
    static constexpr uint8_t dtASCII = 0xC0;
    static constexpr uint8_t dtSectionBegin = 0xF0;
    static constexpr uint8_t dtSectionEnd = 0xF1;
    static constexpr uint8_t dtBegin = 0xF3;
    static constexpr uint8_t dtEnd = 0xF4;

    // Largest raw block written or read (64 MiB).
    static constexpr int32_t MaxRawSize = 0x4000000;

    // `AStream` is not owned and must outlive the wrapper.
    explicit TExStream(TStream *AStream);
    ~TExStream() override;
    TExStream(const TExStream &) = delete;
    TExStream &operator=(const TExStream &) = delete;

    TStream *DestStream() const { return FDestStream; }
    // The stream values currently go to or come from (a zlib stream inside a
    // compressed section).
    TStream *Stream() const { return FStream; }

    // --- writing --------------------------------------------------------
    void WriteDT(uint8_t DT);
    void WriteByte(uint8_t Value);
    void WriteInteger(int32_t Value);
    void WriteObjectID(int32_t Value);
    void WriteString(const QString &Value);
    void WriteASCII(const QByteArray &Value);
    void WriteBool(bool Value);
    void WriteFloat(double Value);
    void WriteDouble(double Value);
    void WriteGUID(const TGUID &Value);
    void WriteRaw(const void *Buffer, int32_t Size);
    void WriteNullRaw();
    void WriteMemStream(TCustomMemoryStream &Stream);
    void WriteVariant(const Variant &V);
    void WriteIntArray(const int32_t *Data, int32_t Count);
    void WriteIntArray(std::span<const int32_t> Data);
    void WriteBegin();
    void WriteEnd();

    template <class P = T2DPoint>
    void WritePoint(const P &Value) { WriteFixed<P, 16>(dtPoint, Value); }
    template <class V = TVector3d>
    void WriteVector(const V &Value) { WriteFixed<V, 24>(dtVector, Value); }
    template <class Q = TQuaternion>
    void WriteQuaternion(const Q &Value) { WriteFixed<Q, 32>(dtQuaternion, Value); }
    template <class M = TMatrix4>
    void WriteMatrix(const M &Value) { WriteFixed<M, 128>(dtMatrix, Value); }
    template <class R = T2DRect>
    void WriteRect(const R &Value) { WriteFixed<R, 32>(dtRect, Value); }

    template <class V = TVector3d>
    void WriteVectorArray(const V *Data, int32_t Count)
    {
        CheckLayout<V, 24>();
        WriteArray(dtVector, Data, Count, 24);
    }
    template <class V, size_t N>
    void WriteVectorArray(const V (&Data)[N]) { WriteVectorArray<V>(Data, int32_t(N)); }
    template <class V = TVector3f>
    void WriteVector3fArray(const V *Data, int32_t Count)
    {
        CheckLayout<V, 12>();
        WriteArray(dtVector3f, Data, Count, 12);
    }
    template <class V, size_t N>
    void WriteVector3fArray(const V (&Data)[N]) { WriteVector3fArray<V>(Data, int32_t(N)); }

    // --- reading --------------------------------------------------------
    uint8_t ReadDT();
    uint8_t ReadByte();
    int32_t ReadInteger();
    int32_t ReadObjectID();
    QString ReadString();
    QByteArray ReadASCII();
    bool ReadBool();
    double ReadFloat();
    double ReadDouble();
    TGUID ReadGUID();
    Variant ReadVariant();
    void ReadRaw(void *Buffer, int32_t ExpectedSize);
    // Replaces the content of `Stream` by the next raw block; its position
    // is left as it was.
    void ReadMemStream(TMemoryStream &Stream);
    void ReadBegin();
    // Passes over everything up to and including the F4 that closes the
    // current block. Silent: unknown tags are passed over instead of raising.
    void SkipUpToTheEnd(bool Silent);

    template <class P = T2DPoint>
    P ReadPoint() { return ReadFixed<P, 16>(dtPoint); }
    template <class V = TVector3d>
    V ReadVector() { return ReadFixed<V, 24>(dtVector); }
    template <class Q = TQuaternion>
    Q ReadQuaternion() { return ReadFixed<Q, 32>(dtQuaternion); }
    template <class M = TMatrix4>
    M ReadMatrix() { return ReadFixed<M, 128>(dtMatrix); }
    template <class R = T2DRect>
    R ReadRect() { return ReadFixed<R, 32>(dtRect); }

    // Reads into an array of fixed length; "Invalid array size" when the
    // stored count differs from Length.
    template <class V = TVector3d>
    void ReadVectorArray(V *Data, int32_t Length)
    {
        CheckLayout<V, 24>();
        ReadArray(dtVector, Data, Length, 24);
    }
    template <class V, size_t N>
    void ReadVectorArray(V (&Data)[N]) { ReadVectorArray<V>(Data, int32_t(N)); }
    template <class V = TVector3f>
    void ReadVector3fArray(V *Data, int32_t Length)
    {
        CheckLayout<V, 12>();
        ReadArray(dtVector3f, Data, Length, 12);
    }
    template <class V, size_t N>
    void ReadVector3fArray(V (&Data)[N]) { ReadVector3fArray<V>(Data, int32_t(N)); }

    // --- attached memory stream -------------------------------------------
    // A new memory stream held by the wrapper; the caller fills it and the
    // next write operation writes it as a raw block and frees it.
    TMemoryStream *WriteStream();
    // Reads the next raw block into a new memory stream held by the wrapper,
    // valid until the next ReadStream or the wrapper's destruction.
    TMemoryStream *ReadStream();

    // --- sections ---------------------------------------------------------
    void WriteSectionBegin(const QString &Name, int32_t Version, bool Compressed);
    void WriteSectionEnd();
    bool OpenSection(const QString &Name);
    void CloseSection();
    int32_t SectVer() const;
    bool SectionOpened() const { return FSectionOpened; }

    // --- other --------------------------------------------------------------
    bool Eof();
    void Restart();
    void AppendMsg(const QString &Msg, TRWMessageKind MsgType);
    void ClearMsgs();
    const std::vector<TRWMessage> &Messages() const { return FMessages; }

    // Where OpenSection starts its search.
    int64_t SectionHeaderPos = 0;
    // Free for the caller.
    int32_t Tag = 0;

protected:
    // For the subclasses that own their stream.
    explicit TExStream(std::unique_ptr<TStream> AOwnedStream);

private:
    template <class T, size_t N>
    static constexpr void CheckLayout()
    {
        static_assert(sizeof(T) == N && std::is_trivially_copyable_v<T>,
                      "stored value must have the stored layout");
    }
    template <class T, size_t N>
    void WriteFixed(uint8_t DT, const T &Value)
    {
        CheckLayout<T, N>();
        WriteTagged(DT, &Value, N);
    }
    template <class T, size_t N>
    T ReadFixed(uint8_t DT)
    {
        CheckLayout<T, N>();
        std::array<std::byte, N> buf;
        ReadTagged(DT, buf.data(), N);
        return std::bit_cast<T>(buf);
    }

    void FlushAttached();
    void WriteTagged(uint8_t DT, const void *Payload, int64_t Size);
    void WriteRawBlock(const void *Buffer, int64_t Size);
    void WriteArray(uint8_t ElemDT, const void *Data, int32_t Count, int ElemSize);
    void ExpectDT(uint8_t Expected);
    void ReadTagged(uint8_t DT, void *Payload, int64_t Size);
    void ReadArray(uint8_t ElemDT, void *Data, int32_t Length, int ElemSize);
    int32_t ReadRawSize();
    void ReadIntoMemStream(TMemoryStream &Stream, int32_t Size);
    QByteArray ReadBytes(int64_t Count);
    void CheckAvailable(int64_t Count);
    void Skip(int64_t Count);
    void EndZStream();

    // Declared first so that it is destroyed after the zlib streams over it.
    std::unique_ptr<TStream> FOwnedStream;
    TStream *FDestStream;
    TStream *FStream;
    // The zlib stream of an open compressed section: a compressor while
    // writing, an inflating reader while reading.
    std::unique_ptr<TStream> FCompressor;
    std::unique_ptr<TStream> FDecompressor;
    std::unique_ptr<TMemoryStream> FMemStream;
    // The attached stream came from WriteStream and waits to be written.
    bool FMemStreamPending = false;
    std::vector<TRWMessage> FMessages;
    bool FSectionOpened = false;
    int32_t FSectVer = 0;
    int64_t FSizePos = 0;
};

class TExMemStream : public TExStream
{
public:
    TExMemStream();
    TMemoryStream &MemStream() const { return *static_cast<TMemoryStream *>(DestStream()); }
};

// The stream's text converts through the system 8-bit code page.
class TExStrStream : public TExStream
{
public:
    TExStrStream();
    TStringStream &StrStream() const { return *static_cast<TStringStream *>(DestStream()); }
};

class TExFileStream : public TExStream
{
public:
    // Mode: the platform file open mode (fmCreate, fmOpenRead | fmShareDenyWrite …).
    TExFileStream(const QString &AFileName, uint16_t Mode);
    TFileStream &FileStream() const { return *static_cast<TFileStream *>(DestStream()); }
};
