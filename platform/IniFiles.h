// The abstract ini file of the earlier platform: the typed readers and writers
// are built on ReadString / WriteString, which a concrete ini class provides.
#pragma once

#include <QString>
#include <QStringList>

#include <cstdint>

class TCustomIniFile
{
public:
    explicit TCustomIniFile(const QString &AFileName) : FFileName(AFileName) {}
    virtual ~TCustomIniFile();
    TCustomIniFile(const TCustomIniFile &) = delete;
    TCustomIniFile &operator=(const TCustomIniFile &) = delete;

    const QString &FileName() const noexcept { return FFileName; }

    virtual QString ReadString(const QString &Section, const QString &Ident, const QString &Default) = 0;
    virtual void WriteString(const QString &Section, const QString &Ident, const QString &Value) = 0;
    // Default for an empty value or one that is no number ("." as separator).
    virtual double ReadFloat(const QString &Section, const QString &Ident, double Default);
    virtual void ReadSection(const QString &Section, QStringList &Strings) = 0;
    virtual void ReadSections(QStringList &Strings) = 0;
    virtual void ReadSectionValues(const QString &Section, QStringList &Strings) = 0;
    virtual void EraseSection(const QString &Section) = 0;
    virtual void DeleteKey(const QString &Section, const QString &Ident) = 0;
    virtual void UpdateFile() = 0;

    // Decimal or hexadecimal ("$" or "0x"); Default when the value is no integer.
    int32_t ReadInteger(const QString &Section, const QString &Ident, int32_t Default);
    void WriteInteger(const QString &Section, const QString &Ident, int32_t Value);
    // Stored as the integers 1 and 0; any other integer reads as true.
    bool ReadBool(const QString &Section, const QString &Ident, bool Default);
    void WriteBool(const QString &Section, const QString &Ident, bool Value);
    // Written in the general form with "." as separator.
    void WriteFloat(const QString &Section, const QString &Ident, double Value);

private:
    QString FFileName;
};
