/*
 * Turns numbers and texts into bytes of a stream and back. Numbers pass through ReadLE and
 * WriteLE, which fix the byte order; the text methods combine those with raw block transfers. The
 * file reader and writer start the shared base without a stream, open one by name and hand it over
 * with SetStream, or else work on the caller's stream. Everything moves one common stream
 * position, so fields come back correctly when they are read in the order and widths in which they
 * were written.
 */
#include "core/VtReaderWriter.h"

#include "core/LibManager.h"
#include "core/ReadError.h"
#include "platform/SysUtils.h"

#include <QtEndian>
#include <QtGlobal>

#include <algorithm>
#include <cstring>
#include <exception>
#include <limits>

namespace {

// Reads the bytes as they lie and converts afterwards, so the bytes 34 12 (hex) give the uint16_t
// 0x1234 on a host of either byte order.
template <class T>
T ReadLE(TStream *S)
{
    T v;
    S->ReadBuffer(&v, sizeof v);
    return qFromLittleEndian(v);
}

template <class T>
void WriteLE(TStream *S, T v)
{
    v = qToLittleEndian(v);
    S->WriteBuffer(&v, sizeof v);
}

} // namespace

// ---------------------------------------------------------------------------

TVtStreamWrapper::TVtStreamWrapper(TStream *AStream) : FStream(AStream) {}

TVtStreamWrapper::~TVtStreamWrapper() = default;

int32_t TVtStreamWrapper::Position() const
{
    const int64_t pos = FStream->Position();
    // The stream counts in 64 bits; raising here keeps a truncated offset from being handed back
    // to Seek later.
    if (pos < 0 || pos > std::numeric_limits<int32_t>::max())
        RaiseRangeError();
    return int32_t(pos);
}

void TVtStreamWrapper::Seek(int32_t Offset)
{
    FStream->Seek(Offset, TSeekOrigin::soBeginning);
}

bool TVtStreamWrapper::Eof() const
{
    return FStream->Position() >= FStream->Size();
}

void TVtStreamWrapper::TrunCate()
{
    FStream->SetSize(0);
}

void TVtStreamWrapper::CheckAvailable(int64_t Count) const
{
    // The remainder is found by subtraction, so a large Count cannot overflow a sum. When the
    // position is past the end the remainder is negative, and even a Count of 0 raises.
    if (Count > FStream->Size() - FStream->Position())
        RaiseReadError();
}

// --- numbers ------------------------------------------------------------------

uint8_t TVtStreamWrapper::ReadByte() { return ReadLE<uint8_t>(FStream); }
int8_t TVtStreamWrapper::ReadShortInt() { return ReadLE<int8_t>(FStream); }
bool TVtStreamWrapper::ReadBoolean() { return ReadLE<uint8_t>(FStream) != 0; }
uint16_t TVtStreamWrapper::ReadWord() { return ReadLE<uint16_t>(FStream); }
int16_t TVtStreamWrapper::ReadSmallInt() { return ReadLE<int16_t>(FStream); }
int32_t TVtStreamWrapper::ReadInteger() { return ReadLE<int32_t>(FStream); }
uint32_t TVtStreamWrapper::ReadColor() { return ReadLE<uint32_t>(FStream); }

double TVtStreamWrapper::ReadDouble()
{
    // The byte order is settled on the integer; memcpy then moves the bits into the double without
    // a numeric conversion.
    const uint64_t bits = ReadLE<uint64_t>(FStream);
    double v;
    std::memcpy(&v, &bits, sizeof v);
    return v;
}

void TVtStreamWrapper::ReadDoubleArray(std::span<double> Arr)
{
    for (double &d : Arr)
        d = ReadDouble();
}

void TVtStreamWrapper::ReadBlock(void *Buffer, int32_t Count)
{
    FStream->ReadBuffer(Buffer, Count);
}

void TVtStreamWrapper::WriteByte(uint8_t Value) { WriteLE(FStream, Value); }
void TVtStreamWrapper::WriteShortInt(int8_t Value) { WriteLE(FStream, Value); }
void TVtStreamWrapper::WriteBoolean(bool Value) { WriteLE<uint8_t>(FStream, Value ? 1 : 0); }
void TVtStreamWrapper::WriteWord(uint16_t Value) { WriteLE(FStream, Value); }
void TVtStreamWrapper::WriteSmallInt(int16_t Value) { WriteLE(FStream, Value); }
void TVtStreamWrapper::WriteInteger(int32_t Value) { WriteLE(FStream, Value); }
void TVtStreamWrapper::WriteColor(uint32_t Value) { WriteLE(FStream, Value); }

void TVtStreamWrapper::WriteDouble(double Value)
{
    uint64_t bits;
    std::memcpy(&bits, &Value, sizeof bits);
    WriteLE(FStream, bits);
}

void TVtStreamWrapper::WriteDoubleArray(std::span<const double> Arr)
{
    for (double d : Arr)
        WriteDouble(d);
}

void TVtStreamWrapper::WriteBlock(const void *Buffer, int32_t Count)
{
    FStream->WriteBuffer(Buffer, Count);
}

// --- texts ----------------------------------------------------------------------

QString TVtStreamWrapper::ReadString(int Length)
{
    if (Length < 0)
        RaiseRangeError();
    // The length byte limits the text, not the read: the full width is consumed so that the stream
    // lands on the next field. With Length 10 and a length byte of 3, 11 bytes are consumed and 3
    // are converted.
    const int n = std::min<int>(ReadByte(), Length);
    if (Length <= 255) {
        char buf[255];
        FStream->ReadBuffer(buf, Length);
        return AnsiToUnicode(QByteArray(buf, n));
    }
    // Longer fields need a heap buffer, so the stream is asked for the bytes before the memory is
    // allocated.
    CheckAvailable(Length);
    QByteArray field(Length, Qt::Uninitialized);
    FStream->ReadBuffer(field.data(), Length);
    field.truncate(n);
    return AnsiToUnicode(field);
}

void TVtStreamWrapper::WriteString(const QString &Value, int Length)
{
    if (Length < 0)
        RaiseRangeError();
    const QByteArray text = UnicodeToAnsi(Value);
    // The length byte cannot state more than 255. A text of 12 bytes with Length 6 becomes the
    // length byte 6 and the first six bytes, 7 bytes in all.
    const int n = int(std::min<qsizetype>({text.size(), Length, 255}));
    QByteArray field(Length + 1, '\0');
    field[0] = char(n);
    std::memcpy(field.data() + 1, text.constData(), size_t(n));
    FStream->WriteBuffer(field.constData(), field.size());
}

QString TVtStreamWrapper::ReadStringNL(int Length)
{
    if (Length < 0)
        RaiseRangeError();
    CheckAvailable(Length);
    QByteArray text(Length, Qt::Uninitialized);
    FStream->ReadBuffer(text.data(), Length);
    return AnsiToUnicode(text);
}

QString TVtStreamWrapper::ReadStringUTF8()
{
    const int32_t count = ReadInteger();
    if (count <= 0)
        return QString();
    // The count comes from the file: nothing is allocated for bytes that
    // are not there.
    CheckAvailable(count);
    QByteArray text(count, Qt::Uninitialized);
    FStream->ReadBuffer(text.data(), count);
    return QString::fromUtf8(text);
}

void TVtStreamWrapper::WriteStringUTF8(const QString &Value)
{
    const QByteArray text = Value.toUtf8();
    if (text.size() > std::numeric_limits<int32_t>::max())
        RaiseRangeError();
    WriteInteger(int32_t(text.size()));
    FStream->WriteBuffer(text.constData(), text.size());
}

// ---------------------------------------------------------------------------

TVtFileReader::TVtFileReader(const QString &FileName) : TVtStreamWrapper(nullptr)
{
    FOwnStream = GetLibManager().OpenFileStream(FileName, 0);
    // FOwnStream is a member of the derived class and does not exist while the base is
    // constructed, so the base learns of the stream only now.
    SetStream(FOwnStream.get());
}

TVtFileReader::TVtFileReader(TStream *AStream) : TVtStreamWrapper(AStream) {}

TVtFileReader::~TVtFileReader() = default;

// ---------------------------------------------------------------------------

TVtFileWriter::TVtFileWriter(const QString &FileName)
    : TVtStreamWrapper(nullptr), FExceptions(std::uncaught_exceptions())
{
    // A library document is written through its library.
    if (!ExtractLibraryFileName(FileName).isEmpty()) {
        FOwnStream = GetLibManager().OpenFileStream(FileName, fmCreate);
    } else {
        auto safe = std::make_unique<TSafeFileStream>(FileName);
        FSafe = safe.get();
        FOwnStream = std::move(safe);
    }
    SetStream(FOwnStream.get());
}

TVtFileWriter::TVtFileWriter(TStream *AStream) : TVtStreamWrapper(AStream) {}

TVtFileWriter::~TVtFileWriter()
{
    // Leaving by an exception keeps the old file; otherwise the writing is
    // finished as the caller left it.
    if (FSafe && std::uncaught_exceptions() <= FExceptions) {
        // An exception leaving a destructor would end the program, so a failed commit is logged
        // here.
        try {
            Commit();
        } catch (const Exception &e) {
            qWarning("%s", e.what());
        }
    }
}

void TVtFileWriter::Commit()
{
    if (!FSafe)
        return;
    TSafeFileStream *safe = FSafe;
    // Cleared before the commit, so that when it raises, the destructor does not try a second
    // time.
    FSafe = nullptr;
    safe->Commit();
}
