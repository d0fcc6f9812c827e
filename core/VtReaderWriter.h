// Reader and writer of the suite's older binary formats: untagged
// little-endian records of fixed-size numbers and fixed-width 8-bit text
// fields whose first byte holds the text's length. The record layouts belong
// to the formats; this unit fixes the encoding of each kind of value.
//
// Every read demands all its bytes: a stream that ends early raises
// EReadError "Stream read error". 8-bit texts are Windows-1251.
#pragma once

#include "platform/Classes.h"
#include "platform/Events.h"

#include <QString>

#include <cstdint>
#include <memory>
#include <span>

class TVtStreamWrapper : public TObject
{
public:
    // Widths of the named fixed-width text fields (the field takes one more
    // byte for the length).
    static constexpr int AlfLen3 = 3;
    static constexpr int AlfLen4 = 4;
    static constexpr int AlfLenKW = 6;
    static constexpr int StrLen10 = 10;
    static constexpr int AlfLen15 = 15;
    static constexpr int StrLen40 = 40;
    static constexpr int AlfLenOld = 80;
    static constexpr int KommentLen = 80;
    static constexpr int ShortStrLen = 255;

    // Works on AStream, which the caller keeps owning.
    explicit TVtStreamWrapper(TStream *AStream);
    ~TVtStreamWrapper() override;
    TVtStreamWrapper(const TVtStreamWrapper &) = delete;
    TVtStreamWrapper &operator=(const TVtStreamWrapper &) = delete;

    TStream *Stream() const noexcept { return FStream; }

    // The stream position; ERangeError when it does not fit in 32 bits.
    int32_t Position() const;
    // Sets the absolute position.
    void Seek(int32_t Offset);
    // True when the position is at or past the end of the stream.
    bool Eof() const;
    // Empties the stream.
    void TrunCate();

    uint8_t ReadByte();
    int8_t ReadShortInt();
    // Any non-zero byte is true.
    bool ReadBoolean();
    uint16_t ReadWord();
    int16_t ReadSmallInt();
    int32_t ReadInteger();
    // $00BBGGRR, or a system colour code.
    uint32_t ReadColor();
    double ReadDouble();
    // Fills every element of Arr, first to last; the length is the caller's.
    void ReadDoubleArray(std::span<double> Arr);
    void ReadBlock(void *Buffer, int32_t Count);

    void WriteByte(uint8_t Value);
    void WriteShortInt(int8_t Value);
    void WriteBoolean(bool Value);
    void WriteWord(uint16_t Value);
    void WriteSmallInt(int16_t Value);
    void WriteInteger(int32_t Value);
    void WriteColor(uint32_t Value);
    void WriteDouble(double Value);
    void WriteDoubleArray(std::span<const double> Arr);
    void WriteBlock(const void *Buffer, int32_t Count);

    // A fixed-width text field of Length + 1 bytes: the length byte, then the
    // text and filler. A length byte above Length reads as Length.
    // ERangeError for a negative Length.
    QString ReadString(int Length);
    // Writes at most Length (and at most 255) characters; the filler bytes
    // are zero.
    void WriteString(const QString &Value, int Length);
    // Exactly Length bytes of text without a length byte.
    QString ReadStringNL(int Length);
    QString ReadStringNL6() { return ReadStringNL(6); }
    // An int32 byte count, then that many bytes of UTF-8; a count of 0 or
    // less is empty text with nothing after it.
    QString ReadStringUTF8();
    void WriteStringUTF8(const QString &Value);

    QString ReadAlf3() { return ReadString(AlfLen3); }
    QString ReadAlf4() { return ReadString(AlfLen4); }
    QString ReadAlfKW() { return ReadString(AlfLenKW); }
    QString ReadString10() { return ReadString(StrLen10); }
    QString ReadAlf15() { return ReadString(AlfLen15); }
    QString ReadString40() { return ReadString(StrLen40); }
    QString ReadAlfOld() { return ReadString(AlfLenOld); }
    QString ReadKommentF() { return ReadString(KommentLen); }
    QString ReadShortString() { return ReadString(ShortStrLen); }

    void WriteAlf3(const QString &Value) { WriteString(Value, AlfLen3); }
    void WriteAlf4(const QString &Value) { WriteString(Value, AlfLen4); }
    void WriteAlfKW(const QString &Value) { WriteString(Value, AlfLenKW); }
    void WriteString10(const QString &Value) { WriteString(Value, StrLen10); }
    void WriteAlf15(const QString &Value) { WriteString(Value, AlfLen15); }
    void WriteString40(const QString &Value) { WriteString(Value, StrLen40); }
    void WriteAlfOld(const QString &Value) { WriteString(Value, AlfLenOld); }
    void WriteKommentF(const QString &Value) { WriteString(Value, KommentLen); }
    void WriteShortString(const QString &Value) { WriteString(Value, ShortStrLen); }

protected:
    void SetStream(TStream *AStream) noexcept { FStream = AStream; }

private:
    // Demands Count more bytes before anything is allocated for them.
    void CheckAvailable(int64_t Count) const;

    TStream *FStream;
};

// A reader over a file, a document inside a model library (a library path
// name), or a given stream.
class TVtFileReader : public TVtStreamWrapper
{
public:
    // Opens the file for reading, others may read it too. Errors of opening
    // propagate.
    explicit TVtFileReader(const QString &FileName);
    // Works on AStream, not owned.
    explicit TVtFileReader(TStream *AStream);
    ~TVtFileReader() override;

    // The caller's note about the reading, for its own later use.
    QString ReadError;

private:
    std::unique_ptr<TStream> FOwnStream;
};

// A writer over a file, a library document, or a given stream.
//
// A plain file is written safely: the bytes go to a temporary file that
// Commit() renames over the file, so a failed or interrupted writing leaves
// the old file as it was. Destroying the writer commits too, unless an
// exception is passing (then the old file stays); call Commit() to learn
// whether the file was written.
class TVtFileWriter : public TVtStreamWrapper
{
public:
    // Creates the file or empties it (a plain file only when committed).
    explicit TVtFileWriter(const QString &FileName);
    // Works on AStream, not owned.
    explicit TVtFileWriter(TStream *AStream);
    ~TVtFileWriter() override;

    // Finishes the file; EWriteError when it could not be written. Nothing
    // to do for a given stream or a library document.
    void Commit();

private:
    std::unique_ptr<TStream> FOwnStream;
    TSafeFileStream *FSafe = nullptr;   // FOwnStream, for a plain file
    int FExceptions = 0;                // exceptions in flight at creation
};
