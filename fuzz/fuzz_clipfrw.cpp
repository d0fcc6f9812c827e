// The drafting elements' clipboard payload read from bytes (base point,
// scale, then element records of version 100), with the legacy panel model
// registered. What was read is written and read twice more: the base point
// and scale come back bit for bit, and the third writing is no longer than
// the second (a block holding only an empty block loses it in each round).
#include "draft2d/commands/DraftCommandHooks.h"
#include "draft2d/editor/VtClipBrd.h"
#include "draft2d/legacy/Karkas3D.h"
#include "draft2d/model/Typebuf.h"
#include "draft2d/model/TypebufOkn.h"

#include "platform/SysUtils.h"

#include "FuzzSupport.h"

#include <cstring>

namespace {

// The payload read and written again; empty when it does not read.
QByteArray ClipFrwRound(const QByteArray &Bytes)
{
    TOblOkn sheet(QString(), 1);
    sheet.Activate();
    TOblBufer buf(TempLayerNumber);
    TPointerStream in(Bytes.constData(), Bytes.size());
    Pnt base;
    double scale = 0;
    try {
        ReadExtClipFRW(in, buf, base, scale);
    } catch (const EStreamError &) {
        return QByteArray();
    }
    DraftState().PendingError.clear();
    TMemoryStream out;
    WriteExtClipFRW(out, buf, base, scale);
    return out.ToByteArray();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *Data, size_t Size)
{
    static const bool registered = (RegisterLegacyPanelModel(), RegisterDraftCommands(), true);
    (void)registered;
    DraftState().QuietMode = true;
    const QByteArray bytes(reinterpret_cast<const char *>(Data), qsizetype(Size));
    const QByteArray s1 = ClipFrwRound(bytes);
    if (s1.isEmpty())
        return 0;
    FuzzCheck(s1.size() >= 24 && std::memcmp(s1.constData(), bytes.constData(), 24) == 0);
    const QByteArray s2 = ClipFrwRound(s1);
    FuzzCheck(s2.size() >= 24 && std::memcmp(s2.constData(), s1.constData(), 24) == 0);
    const QByteArray s3 = ClipFrwRound(s2);
    FuzzCheck(s3.size() <= s2.size());
    FuzzCheck(s3.size() < s2.size() || s3 == s2);
    return 0;
}
