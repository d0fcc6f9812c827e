// Text files that name their encoding by a byte-order mark.
#pragma once

#include <QByteArrayView>
#include <QString>

// The Unicode encodings a text file names by its byte-order mark.
enum class TTextMark { Utf8, Utf16LE, Utf16BE };
// The text that follows a file's byte-order mark (Body holds no mark): a
// mark standing next is text, and what the encoding cannot hold (half a
// surrogate pair alone, a broken sequence) reads as U+FFFD, so that the text
// writes back in the same encoding as it was read.
QString DecodeMarkedText(QByteArrayView Body, TTextMark Mark);
