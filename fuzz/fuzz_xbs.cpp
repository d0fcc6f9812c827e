// Loads arbitrary bytes as a structured binary document. The first byte picks
// the options: bit 0 a password, bit 1 a separate identifier table (its length
// in the next byte, its bytes after it), bit 2 a stop after some nodes (bits
// 5-7 tell after how many), bit 3 a save and reload of what was read, which
// must then be stable, bit 4 the rest is a body in clear that is put behind a
// header with the compression flag, stored uncompressed in a sound zlib
// stream, so that bodies of 16 KB and more reach the whole-body inflater.
#include "core/XBSFormat.h"

#include "platform/Classes.h"
#include "platform/SysUtils.h"
#include "platform/ZLib.h"

#include <cstddef>
#include <cstdint>

namespace {

struct TStopper
{
    int left;
    void Loaded(TXBSNode *, bool &stop)
    {
        if (--left <= 0)
            stop = true;
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    const uint8_t mode = data[0];
    ++data;
    --size;
    try {
        TXBSDoc doc;
        if (mode & 1)
            doc.SetPassword("pw");
        if (mode & 2) {
            if (size < 1)
                return 0;
            const size_t len = std::min<size_t>(data[0], size - 1);
            doc.SetHeaderDataString(AnsiToUnicode(QByteArray(reinterpret_cast<const char *>(data + 1), qsizetype(len))));
            data += 1 + len;
            size -= 1 + len;
        }
        QByteArray wrapped;
        if (mode & 16) {
            wrapped = QByteArray::fromHex("010000FF01") + ZCompress(data, int64_t(size), 0);
            data = reinterpret_cast<const uint8_t *>(wrapped.constData());
            size = size_t(wrapped.size());
        }
        TStopper stopper{1 + (mode >> 5) * 3};
        if (mode & 4)
            doc.SetOnNodeLoaded(TXBSNodeLoadEvent(&stopper, &TStopper::Loaded));

        TPointerStream in(data, int64_t(size));
        doc.LoadFromStream(in);
        if (in.Position() > int64_t(size))
            __builtin_trap();

        if (mode & 8) {
            // Unknown value types read as unassigned and save as null, so the
            // first reload may differ; from then on the bytes are stable.
            doc.SetOnNodeLoaded(nullptr);
            TXBSDoc once, twice;
            once.SetPassword(doc.Password());
            twice.SetPassword(doc.Password());
            once.SetRawByteStr(doc.RawByteStr());
            twice.SetRawByteStr(once.RawByteStr());
            if (once.RawByteStr() != twice.RawByteStr())
                __builtin_trap();
            // A NaN makes two equal trees compare as "can't be ordered" (-2).
            const int same = TXBSNode::Compare(&once, &twice);
            if (same != 0 && same != -2)
                __builtin_trap();
            // Copies by Assign enter the names anew: copies of copies are equal.
            TXBSDoc copy, copy2;
            copy.Assign(&once);
            copy2.Assign(&copy);
            if (copy.RecursiveCount() != once.RecursiveCount() || copy.RawByteStr() != copy2.RawByteStr())
                __builtin_trap();
            QStringList xml;
            once.WriteAsXml(xml, QString(), 1000);
        }
    } catch (const Exception &) {
    }
    return 0;
}
