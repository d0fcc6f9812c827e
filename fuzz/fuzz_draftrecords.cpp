// The drafting base records read from the bytes of a sheet or fragment.
//
// Input layout: a mode byte (bit 0: texts of version 81, else 100), then
// records, each a kind byte (mod 12: point, 3D point, segment, circle, arc,
// colour, text line, text line of the oldest 80-character form, older text
// line, parameter list read into a list of real, text, real, text, hole list,
// title-block cell) followed by the record's bytes. Reading stops at the end or at the
// first read error. With version 100 the records read are written, read and
// written again: the two writings must be the same bytes.
#include "draft2d/model/Lstamp.h"
#include "draft2d/model/gprdat.h"
#include "draft2d/model/gprdatM.h"
#include "draft2d/model/gprdatMater.h"

#include "core/VtReaderWriter.h"
#include "platform/SysUtils.h"

#include "FuzzSupport.h"

#include <cmath>

namespace {

enum : uint8_t {
    kPnt, kPnt3, kLin, kOkr, kDuga, kColor, kText, kTextOldest, kTextOld, kParams, kHoles, kStampCell, kKinds
};

// Reads records from In and writes each as it was read to Out (the oldest
// text form is written in the current one); false when a record was cut.
bool Copy(TVtStreamWrapper &In, TVtStreamWrapper &Out, int Version)
{
    while (!In.Eof()) {
        const uint8_t kind = uint8_t(In.ReadByte() % kKinds);
        try {
            switch (kind) {
            case kPnt: {
                Pnt r;
                r.LoadFrom(In);
                Out.WriteByte(kind);
                r.SaveTo(Out);
                break;
            }
            case kPnt3: {
                Pnt3 r;
                r.LoadFrom(In);
                Out.WriteByte(kind);
                r.SaveTo(Out);
                break;
            }
            case kLin: {
                LIN r;
                r.LoadFrom(In);
                Out.WriteByte(kind);
                r.SaveTo(Out);
                break;
            }
            case kOkr: {
                OKR r;
                r.LoadFrom(In);
                Out.WriteByte(kind);
                r.SaveTo(Out);
                break;
            }
            case kDuga: {
                DUGA r;
                r.LoadFrom(In);
                Out.WriteByte(kind);
                r.SaveTo(Out);
                break;
            }
            case kColor: {
                TPColor r;
                r.LoadFrom(In);
                Out.WriteByte(kind);
                r.SaveTo(Out);
                break;
            }
            case kText:
            case kTextOldest: {
                StrTxtNew r;
                r.LoadFrom(In, kind == kTextOldest, Version);
                Out.WriteByte(kText);
                r.SaveTo(Out, Version);
                break;
            }
            case kTextOld: {
                StrTxtOld r;
                r.LoadFrom(In);
                Out.WriteByte(kind);
                r.SaveTo(Out);
                break;
            }
            case kParams: {
                // A stored list refreshes a list of its own shape.
                TSPM r;
                r.AddParamR(0);
                r.AddParamS(QString());
                r.AddParamR(0);
                r.AddParamS(QString());
                r.LoadFile(In);
                Out.WriteByte(kind);
                r.SaveFile(Out);
                break;
            }
            case kHoles: {
                TmaspntOtw r;
                r.LoadFile(In, QStringLiteral("name"));
                // A list matches itself unless a value is no number.
                bool finite = true;
                for (int i = 0; i < r.Count(); ++i) {
                    const TpntOtw &p = r.Items(i);
                    for (double v : {p.tp2.xp, p.tp2.yp, p.diam, p.Gl, p.Ugolk, p.dx})
                        finite = finite && std::isfinite(v);
                }
                const bool same = r.SrawniOtw(r, true, 0, 0, 0, 0);
                FuzzCheck(same || !finite);
                Out.WriteByte(kind);
                r.SaveToFile(Out);
                break;
            }
            case kStampCell: {
                TMasStamp r;
                r.LoadFrom(In);
                Out.WriteByte(kind);
                r.SaveTo(Out);
                break;
            }
            }
        } catch (const EReadError &) {
            return false;
        }
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *Data, size_t Size)
{
    uint8_t mode = 0;
    if (!FuzzTakeMode(Data, Size, mode))
        return 0;
    const int version = mode & 1 ? 81 : DraftUtf8TextVersion;

    TStringStream input(QByteArray(reinterpret_cast<const char *>(Data), qsizetype(Size)));
    TVtStreamWrapper in(&input);
    TMemoryStream first;
    TVtStreamWrapper out(&first);
    Copy(in, out, version);
    if (version < DraftUtf8TextVersion)
        return 0;

    // What was written reads back whole and writes the same bytes.
    first.SetPosition(0);
    TVtStreamWrapper again(&first);
    TMemoryStream second;
    TVtStreamWrapper out2(&second);
    FuzzCheck(Copy(again, out2, version));
    FuzzCheck(first.ToByteArray() == second.ToByteArray());
    return 0;
}
