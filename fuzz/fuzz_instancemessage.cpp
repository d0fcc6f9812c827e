// The message a later copy of the program sends to the running one: the bytes
// are what arrives on the socket. A length no message has is refused, a short
// message waits for more, and a whole one never reads past what it claims.
#include "FuzzSupport.h"

#include "app/multinst.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArrayView bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    QString text;
    qsizetype used = 0;
    const TInstanceChannel::TRead r = TInstanceChannel::DecodeMessage(bytes, text, used);
    if (r != TInstanceChannel::TRead::Done)
        return 0;
    FuzzCheck(used >= 6 && used <= bytes.size() && used % 2 == 0);
    FuzzCheck(text.size() <= (used - 4) / 2 && !text.contains(QChar(0)));
    // The text sent again arrives as it is.
    QString again;
    qsizetype againUsed = 0;
    const QByteArray msg = TInstanceChannel::EncodeMessage(text);
    FuzzCheck(TInstanceChannel::DecodeMessage(msg, again, againUsed) == TInstanceChannel::TRead::Done);
    FuzzCheck(again == text && againUsed == msg.size());
    return 0;
}
