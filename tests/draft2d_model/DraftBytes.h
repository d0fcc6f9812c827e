// Expected bytes of the legacy drafting records, put together field by field.
#pragma once

#include "core/VtReaderWriter.h"
#include "platform/Classes.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <cstring>
#include <functional>

// Little-endian bytes put together by hand, field by field, as the record
// layouts give them; independent of the stream wrapper under test.
class TBytes
{
public:
    TBytes &U8(uint8_t v) { return Raw(&v, 1); }
    TBytes &U16(uint16_t v) { return Le(v, 2); }
    TBytes &I16(int16_t v) { return Le(uint16_t(v), 2); }
    TBytes &I32(int32_t v) { return Le(uint32_t(v), 4); }
    TBytes &F64(double v)
    {
        uint64_t u;
        std::memcpy(&u, &v, 8);
        return Le(u, 8);
    }
    TBytes &Pt(double x, double y) { return F64(x).F64(y); }
    // N + 1 bytes: the length, the Windows-1251 text, zero filler.
    TBytes &Fixed(int N, const QByteArray &Ansi)
    {
        U8(uint8_t(Ansi.size()));
        B += Ansi;
        B += QByteArray(N - Ansi.size(), '\0');
        return *this;
    }
    TBytes &Utf8(const QString &S)
    {
        const QByteArray u = S.toUtf8();
        I32(int32_t(u.size()));
        B += u;
        return *this;
    }
    QByteArray B;

private:
    TBytes &Raw(const void *p, int n)
    {
        B.append(static_cast<const char *>(p), n);
        return *this;
    }
    TBytes &Le(uint64_t v, int n)
    {
        for (int i = 0; i < n; ++i)
            B.append(char((v >> (8 * i)) & 0xFF));
        return *this;
    }
};

// The bytes Write puts into a stream.
inline QByteArray Written(const std::function<void(TVtStreamWrapper &)> &Write)
{
    TMemoryStream ms;
    TVtStreamWrapper w(&ms);
    Write(w);
    return ms.ToByteArray();
}
