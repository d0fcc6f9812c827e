// The legacy furniture records of sheets and fragments: panels in both
// header layouts, furniture items and assemblies, read by every version.
//
// Input layout: FuzzLegacySeeds.h. What is read is copied, written and freed;
// an item of version 100 written, read and written again gives the same bytes.
#include "draft2d/legacy/Karkas3D.h"

#include "draft2d/model/typePrim.h"

#include "platform/SysUtils.h"

#include "FuzzLegacySeeds.h"
#include "FuzzSupport.h"

#include <iterator>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *Data, size_t Size)
{
    uint8_t mode, v;
    if (!FuzzTakeMode(Data, Size, mode) || !FuzzTakeMode(Data, Size, v))
        return 0;
    RegisterLegacyPanelModel();
    const int version = FuzzLegacyVersions[v % std::size(FuzzLegacyVersions)];
    const int kind = mode & 3;
    TDraftValueScope<bool> off(DraftState().DrawOff, true);
    TMemoryStream ms;
    ms.Write(Data, int64_t(Size));
    ms.SetPosition(0);
    TVtStreamWrapper s(&ms);
    TOblBufer target(TempLayerNumber);
    const TElemRecordReader nested = [](TVtStreamWrapper &S, TOblBufer &Target, int32_t Count) {
        for (int32_t i = 0; i < Count; ++i) {
            if (S.ReadWord() != 1 || S.ReadInteger() != 32)
                throw EReadError(QStringLiteral("Stream read error"));
            LIN l;
            l.LoadFrom(S);
            AddLin(&Target, {}, 1, 0, 0, -1, l);
        }
    };
    TElement *e = nullptr;
    try {
        switch (kind) {
        case 0:
        case 1:
            e = LegacyHooks().ReadPanelRecord(s, target, version, kind == 1, nested);
            break;
        case 2:
            e = LegacyHooks().ReadFurnitureRecord(s, target, version);
            break;
        default:
            e = LegacyHooks().ReadSborkaRecord(s, target, version, 3, nested);
        }
    } catch (const EReadError &) {
    }
    for (int i = 0; i < target.Count(); ++i) {
        std::unique_ptr<TElement> c;
        target.Items(i)->Copy(c);
        TMemoryStream out;
        TVtStreamWrapper w(&out);
        target.Items(i)->SaveToFile(w, 100);
    }
    if (e && kind == 2 && version == 100) {
        auto write = [](TElement &E) {
            TMemoryStream out;
            TVtStreamWrapper w(&out);
            E.SaveToFile(w, 100);
            return out.ToByteArray();
        };
        const QByteArray first = write(*e);
        TMemoryStream again;
        again.Write(first.constData() + 6, first.size() - 6);
        again.SetPosition(0);
        TVtStreamWrapper r(&again);
        TElement *g = ReadFurnitureRecord(r, target, 100);
        FuzzCheck(write(*g) == first);
    }
    target.AllClear();
    SetLegacyHooks(nullptr);
    return 0;
}
