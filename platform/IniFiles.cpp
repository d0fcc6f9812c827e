/*
 * Builds the number and boolean accessors of an ini file on the string ones that a derived class
 * supplies. Floats are written and parsed with the invariant format settings, so they do not
 * depend on the user's locale.
 */
#include "platform/IniFiles.h"

#include "platform/SysUtils.h"

TCustomIniFile::~TCustomIniFile() = default;

double TCustomIniFile::ReadFloat(const QString &Section, const QString &Ident, double Default)
{
    const QString s = ReadString(Section, Ident, QString());
    double v;
    if (!s.isEmpty() && TryStrToFloat(s, v, TFormatSettings::Invariant()))
        return v;
    return Default;
}

int32_t TCustomIniFile::ReadInteger(const QString &Section, const QString &Ident, int32_t Default)
{
    QString s = ReadString(Section, Ident, QString());
    // StrToIntDef takes hexadecimal with "$", so "0x1F" becomes "$1F"; a bare "0x" has no digits
    // and stays as it is.
    if (s.size() > 2 && s[0] == QLatin1Char('0') && (s[1] == QLatin1Char('x') || s[1] == QLatin1Char('X')))
        s = QLatin1Char('$') + s.mid(2);
    return StrToIntDef(s, Default);
}

void TCustomIniFile::WriteInteger(const QString &Section, const QString &Ident, int32_t Value)
{
    WriteString(Section, Ident, IntToStr(Value));
}

bool TCustomIniFile::ReadBool(const QString &Section, const QString &Ident, bool Default)
{
    // The default travels as 1 or 0, so a value that is no integer gives it back unchanged.
    return ReadInteger(Section, Ident, Default ? 1 : 0) != 0;
}

void TCustomIniFile::WriteBool(const QString &Section, const QString &Ident, bool Value)
{
    WriteString(Section, Ident, Value ? QStringLiteral("1") : QStringLiteral("0"));
}

void TCustomIniFile::WriteFloat(const QString &Section, const QString &Ident, double Value)
{
    WriteString(Section, Ident, FloatToStr(Value, TFormatSettings::Invariant()));
}
