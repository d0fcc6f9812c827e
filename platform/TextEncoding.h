// Plain text files that people read with other programs (the exported
// specification lists) are written in the system's own encoding: on this
// system the user's locale encoding, UTF-8, without a byte-order mark.
// Reading tells the files of either system apart: a byte-order mark names
// its encoding, text that is valid UTF-8 is UTF-8, anything else is
// Windows-1251. A file that is appended to is written back in the encoding
// it was read in, so that it never holds two.
#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>

enum class TTextEncoding : uint8_t { Utf8, Utf8Bom, Utf16LE, Utf16BE, Ansi };

TTextEncoding SystemTextEncoding() noexcept;
QString DecodeText(const QByteArray &Bytes, TTextEncoding &Encoding);
// The byte-order mark of the encoding (if any), then the text.
QByteArray EncodeText(const QString &Text, TTextEncoding Encoding);
