// The readers of older data. The first byte picks one (bits 0-1):
// 0 an old fastener list file, 1 an old furniture list file, 2 estimate data
// read and written back by TEstimateDataHelper, 3 a drafting sheet read and
// then converted into a 3D model. Each gives a result or the reader's error,
// never a crash, a hang or unbounded memory; an estimate that parses whole
// is written back with its order data, one that does not is given back
// unchanged.
#include "FuzzSupport.h"

#include "tools/EstimateDataHelper.h"
#include "tools/OldFastenerLists.h"
#include "tools/VortaToFurn.h"

#include "draft2d/legacy/Karkas3D.h"
#include "draft2d/model/RWFiles.h"
#include "draft2d/model/TypebufOkn.h"
#include "draft2d/model/gprdat.h"
#include "furniture/FurnPanel.h"
#include "furniture/ParamFastenerKinds.h"
#include "kernel3d/Designer3D.h"
#include "kernel3d/Model3D.h"
#include "platform/SysUtils.h"

#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *Data, size_t Size)
{
    static const bool registered =
        (RegisterFurnitureClasses(), RegisterLegacyPanelModel(), RegisterParamFastenerKinds(), true);
    (void)registered;
    uint8_t mode = 0;
    if (!FuzzTakeMode(Data, Size, mode))
        return 0;
    const QByteArray bytes(reinterpret_cast<const char *>(Data), qsizetype(Size));
    switch (mode & 3) {
    case 0:
    case 1: {
        QTemporaryDir dir;
        const QString name = dir.filePath(QStringLiteral("old.dat"));
        FuzzWriteFile(name, Data, Size);
        try {
            if ((mode & 3) == 0) {
                TSpisokKrepej list;
                if (list.LoadKrepejDat(name)) {
                    FuzzCheck(list.Count() >= 13);
                    for (int g = 0; g < list.Count(); ++g)
                        for (int i = 0; i < list.Items(g)->Count(); ++i)
                            FuzzCheck(list.Items(g)->Items(i)->MasCount ==
                                      int(list.Items(g)->Items(i)->MasParam.size()));
                }
            } else {
                TFurnReader r;
                r.LoadVorShFurnDat(name);
                for (int l = 0; l < TFurnReader::ListCount; ++l)
                    for (int i = 0; i < r.List(l).Count(); ++i) {
                        const TFurnSh &f = r.List(l).Items(i);
                        FuzzCheck(f.Count() >= 1 && f.Count() <= 100);
                    }
            }
        } catch (const EStreamError &) {
        }
        break;
    }
    case 2: {
        TEstimateDataHelper h(true);
        h.LoadFromString(bytes);
        bool written = false;
        const QByteArray out = h.SaveToString(bytes, &written);
        if (!written) {
            FuzzCheck(out == bytes);
        } else {
            TEstimateDataHelper again(true);
            again.LoadFromString(out);
            FuzzCheck(again.OrderCount() == h.OrderCount());
        }
        break;
    }
    default: {
        TDraftState &st = DraftState();
        st.QuietMode = true;
        TOblOkn sheet(QString(), 1);
        TStringStream in(bytes);
        try {
            if (!TRWFiles::ReadLDWFromStream(in, &sheet))
                break;
        } catch (const EStreamError &) {
            break;
        }
        TDesigner3D ds;
        TLDWImporter imp;
        const bool drawOff = st.DrawOff;
        try {
            imp.Convert(sheet, ds.Model());
        } catch (const Exception &) {
            // A damaged sheet may hold values the kernel refuses.
        }
        FuzzCheck(st.DrawOff == drawOff);
        break;
    }
    }
    return 0;
}
