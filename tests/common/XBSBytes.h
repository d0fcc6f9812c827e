// Builds byte sequences of the structured binary document format by hand,
// for tests that compare written documents with their layout.
#pragma once

#include <QByteArray>

#include <cstdint>
#include <initializer_list>

struct Bytes
{
    QByteArray b;
    Bytes &u8(int v)
    {
        b.append(char(uint8_t(v)));
        return *this;
    }
    Bytes &i32(int32_t v)
    {
        b.append(reinterpret_cast<const char *>(&v), 4);
        return *this;
    }
    Bytes &f64(double v)
    {
        b.append(reinterpret_cast<const char *>(&v), 8);
        return *this;
    }
    Bytes &raw(const QByteArray &v)
    {
        b.append(v);
        return *this;
    }
    // The format magic and the flags byte (1 compressed, 2 password).
    Bytes &header(int flags = 0) { return u8(0x01).u8(0).u8(0).u8(0xFF).u8(flags); }
    // An identifier table of plain (unscrambled) names.
    Bytes &table(std::initializer_list<QByteArray> names)
    {
        i32(int32_t(names.size()));
        for (const QByteArray &n : names)
            i32(int32_t(n.size())).raw(n);
        return *this;
    }
    Bytes &record(int32_t nameIndex, int32_t count, int type) { return i32(nameIndex).i32(count).u8(type); }
    // A node holding a block of raw data.
    Bytes &data(int32_t nameIndex, const QByteArray &d) { return record(nameIndex, 0, 7).i32(int32_t(d.size())).raw(d); }
    operator QByteArray() const { return b; }
};
