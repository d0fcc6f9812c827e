// dBase III tables held in memory: header, field descriptors and records of
// fixed width. Whole files are read and written; field values are read and
// written by field name and record number (from 1). Text fields hold the DOS
// (OEM, 866) code page.
//
// Field access reports through KodErr instead of raising, and a failed access
// leaves the table as it was. A Write with a record number of 0 or less first
// appends a blank record and writes into it; to fill a new record, write its
// first field with 0 and the others with the new Count().
#pragma once

#include "platform/Events.h"
#include "platform/SysUtils.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <vector>

// Error codes of KodErr.
enum : int32_t {
    dbfOk = 0,
    dbfErrRecord = 1,      // record number outside the table
    dbfErrNotSym = 2,      // not a C field (text) or not a D field (date)
    dbfErrNotNum = 3,      // not an N field
    dbfErrNotLog = 4,      // not an L field
    dbfErrNoField = 5,     // no field of that name, or no fields at all
    dbfErrTip = 6,         // AddDescriptor: type letter not C, D, N, L
    dbfErrTos = 7,         // AddDescriptor: N field with more decimals than length
    dbfErrDupName = 8,     // AddDescriptor: the name is taken
};

// The table header as the file holds it.
struct TZagolovok
{
    uint8_t Version = 3;
    uint8_t Data[3] = {0, 0, 0};   // year - 1900, month, day of the last update
    int32_t Count = 0;             // records
    uint8_t DeckriptorCount = 0;   // fields
    uint16_t DlZagol = 33;         // header length in bytes
    uint16_t DlRecord = 1;         // record length in bytes, the deletion flag included
};

// A field: name (upper case, at most 11 characters), type letter C, D, N or L
// (others as read from a file), length and decimals.
struct TDeskriptor
{
    QString Name;
    char Tip = 'C';
    uint8_t Dlina = 0;
    uint8_t Tos = 0;
};

// The records, kept in one block: record n (from 0) is RecordSize() bytes at
// Massiv(n); byte 0 is the deletion flag (blank for a live record), the
// fields follow in descriptor order. Each record also keeps the sort keys of
// the last SortField (empty text and 0 before any).
class TRecordList
{
public:
    int32_t Count() const noexcept { return FCount; }
    int RecordSize() const noexcept { return FSize; }
    char *Massiv(int32_t Index) noexcept { return FBytes.data() + size_t(Index) * size_t(FSize); }
    const char *Massiv(int32_t Index) const noexcept { return FBytes.data() + size_t(Index) * size_t(FSize); }
    QString Ctr(int32_t Index) const;
    double Num(int32_t Index) const;

private:
    friend class TDbfIII;
    // Appends a record of blanks.
    void AddBlank();
    // Gives every record ASize bytes, new bytes blank.
    void Resize(int ASize);
    void Clear(int ASize);

    std::vector<char> FBytes;
    int32_t FCount = 0;
    int FSize = 1;
    std::vector<QString> FCtr;   // empty until a sort
    std::vector<double> FNum;
    bool FByNum = true;          // the last sort was by number
};

class TDbfIII : public TObject
{
public:
    TDbfIII();
    ~TDbfIII() override;
    TDbfIII(const TDbfIII &) = delete;
    TDbfIII &operator=(const TDbfIII &) = delete;

    // Adds a field at the end (before any record is written). A lower-case
    // type letter is taken as upper case; D fields get length 8, L fields
    // length 1, all but N fields 0 decimals. Failures go to KodErr (6, 7, 8)
    // and add nothing; a 256th field raises ERangeError.
    void AddDescriptor(const QString &Name, QChar Tip, int Dlina, int Tos);

    // Reads a whole file into this (new) table. False when the file does not
    // exist, can't be opened, or its header is not that of a table whose
    // records fit it; EReadError when the file is shorter than its header
    // promises. The file is only read.
    bool LoadFromFile(const QString &NameFile);
    // Reads the header and the field descriptors of a file and appends the
    // descriptors to this table; the header then describes the table held.
    // EFOpenError when the file can't be opened, EReadError when it is damaged.
    void LoadDeskriptorFromFile(const QString &NameFile);
    // Writes the whole table (a temporary file renamed over the old one).
    // When the file can't be created the user is told why and the result is
    // false; errors while writing raise and keep the old file.
    bool SaveToFile(const QString &NameFile);

    // C fields. IsOEM converts from the OEM code page; without it the bytes
    // are taken as Windows-1251. Blanks and control characters around the
    // text are removed.
    QString ReadFieldSym(const QString &NameField, int32_t NomRec, bool IsOEM);
    void WriteFieldSym(const QString &NameField, int32_t NomRec, const QString &Txt);
    // D fields (YYYYMMDD). Digits that are no date raise EConvertError; a
    // failed access gives the current date.
    TDateTime ReadFieldData(const QString &NameField, int32_t NomRec);
    void WriteFieldData(const QString &NameField, int32_t NomRec, TDateTime D);
    // N fields, with a point as decimal separator. Text that is no number
    // raises EConvertError; a failed access gives 0. A number that does not
    // fit its field is stored as the field filled with "*".
    double ReadFieldNum(const QString &NameField, int32_t NomRec);
    void WriteFieldNum(const QString &NameField, int32_t NomRec, double Num);
    // L fields: "T" or "F".
    bool ReadFieldLog(const QString &NameField, int32_t NomRec);
    void WriteFieldLog(const QString &NameField, int32_t NomRec, bool Log);

    // Sorts the records by the first field, which NameField names: by number
    // when every record holds one there, else by text. Another name sorts by
    // the keys of the last sort. Not stable.
    void SortField(const QString &NameField);

    int32_t Count() const noexcept { return Zagolovok.Count; }

    int32_t KodErr = dbfOk;
    TZagolovok Zagolovok;
    std::vector<TDeskriptor> SpDeskriptor;
    TRecordList SpRecord;

private:
    // The field's index with the type, KodErr set otherwise (-1).
    int FindField(const QString &NameField, char Tip, int32_t ErrTip);
    // The record of a read, KodErr 1 when there is none.
    const char *ReadRecord(int32_t NomRec);
    // The record of a write; a number of 0 or less appends one.
    char *WriteRecord(int32_t NomRec);
    // The field's bytes in a record.
    QByteArray FieldBytes(const char *Rec, int Field) const;
    void StoreField(char *Rec, int Field, const QByteArray &Bytes);
    void AppendField(const TDeskriptor &D);

    std::vector<int> FOffset;   // of each field in a record
};
