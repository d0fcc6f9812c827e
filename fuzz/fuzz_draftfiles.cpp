// Sheets, fragments and bare record streams read from bytes, with the legacy
// panel model registered so that panel, furniture and assembly records are
// read too.
//
// Input layout: a mode byte (bits 0-1: 0 a sheet, 1 a fragment, 2 a record
// stream of version 100, 3 one of version 70), then the bytes. What was read
// is written and read twice more; the third reading must be clean and its
// writing no longer than the second, and equal to it when as long (a block
// whose only content is an empty block loses it in each round: an empty
// composite writes no record of its own).
#include "draft2d/annotation/Regenerate.h"
#include "draft2d/commands/DraftCommandHooks.h"
#include "draft2d/legacy/Karkas3D.h"
#include "draft2d/model/RWFiles.h"
#include "draft2d/model/TypebufOkn.h"

#include "core/VtReaderWriter.h"
#include "platform/SysUtils.h"

#include "FuzzSupport.h"

#include <cstring>

namespace {

QByteArray SheetRound(const QByteArray &Bytes, bool Clean)
{
    TOblOkn doc(QString(), 1);
    TStringStream in(Bytes);
    try {
        const bool ok = TRWFiles::ReadLDWFromStream(in, &doc);
        FuzzCheck(ok || !Clean);
    } catch (const EStreamError &) {
        FuzzCheck(!Clean);
    }
    TMemoryStream ms;
    TVtStreamWrapper w(&ms);
    TRWFiles::WriteOblToStream(doc, w);
    return ms.ToByteArray();
}

QByteArray FragmentRound(const QByteArray &Bytes, bool Clean)
{
    TOblBufer buf(TempLayerNumber);
    TStringStream in(Bytes);
    const bool read = TRWFiles::ReadFrgFromStream(in, buf);
    FuzzCheck(read || !Clean);
    // Bytes that do not open with the fragment's magic are refused, never
    // taken as an empty fragment.
    static const QByteArray magic = QByteArray(1, char(std::strlen(FrwMagic))) + FrwMagic;
    if (!Bytes.startsWith(magic))
        FuzzCheck(!read && buf.Count() == 0);
    // What was read rescaled as a fragment of another scale is, on a copy
    // (the round trip below writes the reading itself).
    for (const double old : {0.37, 0.0, -1.0, 1e-300, 40.0}) {
        TOblBufer copy(TempLayerNumber);
        copy.CopyObl(buf);
        RescaleAnnotations(copy, false, old, true);
        RescaleAnnotations(copy, true, old, false);
    }
    TMemoryStream ms;
    TVtStreamWrapper w(&ms);
    TRWFiles::WriteFrgToStream(buf, w);
    return ms.ToByteArray();
}

QByteArray StreamRound(const QByteArray &Bytes, int Version, bool Clean)
{
    TOblBufer buf(TempLayerNumber);
    TStringStream in(Bytes);
    TVtStreamWrapper r(&in);
    FuzzCheck(TRWFiles::ReadOblFromStream(r, buf, Version) || !Clean);
    TMemoryStream ms;
    TVtStreamWrapper w(&ms);
    TRWFiles::WriteOblRecords(buf, w, LdwCurrentVersion);
    return ms.ToByteArray();
}

void Stable(const QByteArray &Before, const QByteArray &After)
{
    FuzzCheck(After.size() < Before.size() || After == Before);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *Data, size_t Size)
{
    static const bool registered = (RegisterLegacyPanelModel(), RegisterDraftCommands(), true);
    (void)registered;
    uint8_t mode = 0;
    if (!FuzzTakeMode(Data, Size, mode))
        return 0;
    const QByteArray bytes(reinterpret_cast<const char *>(Data), qsizetype(Size));
    TDraftState &st = DraftState();
    st.QuietMode = true;
    switch (mode & 3) {
    case 0: {
        const QByteArray s2 = SheetRound(SheetRound(bytes, false), false);
        if (!s2.isEmpty())
            Stable(s2, SheetRound(s2, true));
        break;
    }
    case 1: {
        const QByteArray s2 = FragmentRound(FragmentRound(bytes, false), false);
        if (!s2.isEmpty())
            Stable(s2, FragmentRound(s2, true));
        break;
    }
    default: {
        const int version = (mode & 3) == 2 ? 100 : 70;
        const QByteArray s2 = StreamRound(StreamRound(bytes, version, false), 100, false);
        Stable(s2, StreamRound(s2, 100, true));
        break;
    }
    }
    return 0;
}
