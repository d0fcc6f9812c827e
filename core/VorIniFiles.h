// An ini file held wholly in memory: read at construction, written back whole
// by UpdateFile. Unlike a plain ini reader it reads floating-point values with
// "," or "." as separator, can switch case sensitivity of section and key
// names at any time, and lets a bulk writer append keys unchecked
// (DisableCheck).
#pragma once

#include "platform/IniFiles.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>
#include <vector>

// The text encoding of an ini file. ieNone: detect from the byte-order mark
// when reading (no mark: Windows-1251); written as Windows-1251.
enum TIniEncoding : uint8_t { ieNone, ieAnsi, ieUTF8, ieUTF16LE, ieUTF16BE };

class TVtIniFile : public TCustomIniFile
{
public:
    explicit TVtIniFile(const QString &AFileName, TIniEncoding AEncoding = ieNone);
    ~TVtIniFile() override;

    void Clear();

    QString ReadString(const QString &Section, const QString &Ident, const QString &Default) override;
    void WriteString(const QString &Section, const QString &Ident, const QString &Value) override;
    // The first "," (or, when there is none, the first ".") is taken as the
    // decimal separator; an empty value gives Default, text that is no number
    // raises EConvertError.
    double ReadFloat(const QString &Section, const QString &Ident, double Default) override;
    void ReadSection(const QString &Section, QStringList &Strings) override;
    void ReadSections(QStringList &Strings) override;
    void ReadSectionValues(const QString &Section, QStringList &Strings) override;
    void EraseSection(const QString &Section) override;
    void DeleteKey(const QString &Section, const QString &Ident) override;
    // Writes the whole content in the stored encoding (with its byte-order
    // mark where it has one), through a temporary file.
    void UpdateFile() override;

    // The content as the lines of an ini file, and back.
    void GetStrings(QStringList &List) const;
    void SetStrings(const QStringList &List);
    // The reading step of the constructor on the file's bytes: detects the
    // encoding from the byte-order mark and takes the lines.
    void LoadFromBytes(const QByteArray &Data);

    TIniEncoding Encoding() const noexcept { return FEncoding; }
    void SetEncoding(TIniEncoding Value) noexcept { FEncoding = Value; }
    bool DisableCheck() const noexcept { return FDisableCheck; }
    void SetDisableCheck(bool Value) noexcept { FDisableCheck = Value; }
    bool CaseSensitive() const noexcept { return FCaseSensitive; }
    void SetCaseSensitive(bool Value);

private:
    struct TSection;
    TSection *FindSection(const QString &Name);
    TSection *AddSection(const QString &Name);
    QString HashKey(const QString &Name) const;
    void RebuildSectionIndex();

    std::vector<std::unique_ptr<TSection>> FSections;
    struct TIndex;
    std::unique_ptr<TIndex> FIndex;   // section name -> first section of that name
    TIniEncoding FEncoding;
    bool FDisableCheck = false;
    bool FCaseSensitive = false;
};
