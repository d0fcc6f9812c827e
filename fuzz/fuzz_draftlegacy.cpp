// The legacy furniture records of sheets and fragments: panels in both
// header layouts, furniture items and assemblies, read by every version.
//
// Input layout: FuzzLegacySeeds.h. What is read is copied, written and freed;
// an item of version 100 written, read and written again gives the same bytes.
// Every panel read (with its facings and hole bodies) is built by the
// wireframe engine, projected and drawn, asked its one-panel points and drawn
// in a rotated picture.
#include "draft2d/legacy/Karkas3D.h"
#include "draft2d/legacy/Unit3DDatDraw.h"
#include "draft2d/legacy/UnitMebD.h"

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
    // The post-read processing as a fragment read runs it.
    MergePanelHoles(version < 70, nullptr, &target, version);
    RenumberFastenersInBuffer(target);
    {
        using namespace legacy;
        using namespace legacy::karkas;
        TOblBufer out(TempLayerNumber);
        TModel3D model(0, QString());
        model.OblViwoda = &out;
        model.MetodDrawModel = mode & 4 ? mdShtrihLine : mdKarkasLine;
        model.LoadModelObl(target);
        model.ZapolniSpLine3D();
        model.GetGabarit();
        if (model.Count() > 0) {
            model.PanelVPlane(model.Items[0]->NomPan, TNaprVzgl((mode >> 3) % 6));
            model.GetAngleFromPanels(model.Items[0]->NomPan, model.Items.back()->NomPan);
        }
        // Hidden lines cost the square of the prisms: a few are enough here.
        size_t prisms = 0;
        for (const auto &p : model.Items)
            prisms += p->Items.size();
        if (prisms <= 64)
            model.HideLine();
        TDraftValueScope<TKudaDraw> where(KarkasScena().KudaDraw, kdUserObl);
        model.Draw();
        FuzzCheck(KarkasState().KarkasMatrix.Depth() == 0);
        for (int i = 0; i < target.Count(); ++i) {
            if (target.Items(i)->nom != ekBlockM)
                continue;
            auto &p = static_cast<TBlockM &>(*target.Items(i));
            ZPoint3D z;
            PanelPlastikPoint(p, z, 3);
            PanelDrawingPoint3D(p, {1, 2}, z, 4);
            int tip = 0;
            bool flag = false;
            Pnt3 box;
            PanelTurnCheck(mode % 3, p, tip, flag, box);
            std::unique_ptr<TBlockM> body;
            PanelEdgeHoleBody(p, {5, 5}, body, 8, 30, 0.5, 3);
            TOblBufer pic(TempLayerNumber);
            unit3d::DrawBlockMPrizma(pic, p, 1, 0.5, 0, 0.25);
            // Its picture, banding, trimmed contour and sizes.
            p.NewDraw();
            p.NewKromka();
            if (const TOblBufer *k = p.KonturPaneli()) {
                TOblBufer trimmed(TempLayerNumber);
                p.UrezaliNew(*k, trimmed, mode & 16 ? 1 : 0);
            }
            TMasDl parts;
            double g1, g2, sq, dl, d1, d2, d3;
            p.Dai_ParamPaneli(g1, g2, sq, dl, d1, d2, d3, parts);
        }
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
