// Joints stored in the model: the joint-data string of a joint block and the
// "Joints" records of an elastic block. The first byte picks the reader: bit 0
// clear reads the rest as a joint-data string (the bytes of its text) and,
// with bit 1, remounts a joint block with it; bit 0 set reads the rest as the
// "Joints" section of an elastic block holding a shelf, a side and a fitting
// of joint 1, rebuilds its joints and, with bit 1, remounts them all.
#include "core/XBSFormat.h"
#include "furniture/FurnBlocks.h"
#include "furniture/FurnPanel.h"
#include "furniture/FurnitureSchemes.h"
#include "FuzzSupport.h"
#include "kernel3d/Designer3D.h"
#include "kernel3d/Model3D.h"

#include <cstddef>
#include <cstdint>

namespace {

TFurnPanel *Panel(T3DObjectList *Owner, double W, double H, const TVector3d &Z, const TVector3d &Y,
                  const TVector3d &Pos)
{
    auto *p = TObject3D::CreateOwned<TFurnPanel>(Owner);
    p->MakeRectangleContour(W, H);
    p->SetThickness(16);
    p->Orient(Z, Y);
    p->SetPosition(Pos);
    p->Build();
    p->ParamSectionNode("Joints", true)->NodeNew("J")->SetAsInteger(1);
    return p;
}

void JointData(TDesigner3D &DS, const QByteArray &Bytes, bool Remount)
{
    const QString text = AnsiToUnicode(Bytes);
    TBaseFurnJointData data(&DS);
    try {
        data.LoadFromString(text);
    } catch (const Exception &) {
        return;   // damaged data is an error, nothing else
    }
    // What was read writes and reads back to the same document.
    TBaseFurnJointData back(&DS, data.DataString());
    FuzzCheck(back.DataString() == data.DataString());
    if (Remount) {
        auto *block = TObject3D::CreateOwned<TFurnBlock>(DS.Model());
        block->SetJointData(text);
        try {
            TFurnPlaneJoint::RemountFurnBlock(block, data.Size(), true);
        } catch (const Exception &) {
        }
    }
}

void JointRecords(TDesigner3D &DS, const QByteArray &Bytes, bool Mount)
{
    auto *elastic = TObject3D::CreateOwned<TFurnBlock>(DS.Model());
    Panel(elastic, 400, 600, TVector3d(1, 0, 0), TVector3d(0, 1, 0), TVector3d(0, 0, 0));
    Panel(elastic, 500, 400, TVector3d(0, 1, 0), TVector3d(0, 0, -1), TVector3d(16, 300, 0));
    auto *fitting = TObject3D::CreateOwned<TFastener>(elastic);
    fitting->ParamSectionNode("Joint", true)->SetAsInteger(1);
    TXBSDoc doc;
    try {
        doc.SetRawByteStr(Bytes);
    } catch (const Exception &) {
        return;
    }
    elastic->ParamSectionNode("Joints", true)->AssignChildren(&doc);
    TFurnitureJointsList joints;
    try {
        joints.AddFromElasticBlock(elastic, QString(), false);
        if (Mount)
            joints.MountAll(elastic);
    } catch (const Exception &) {
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    uint8_t mode = 0;
    if (!FuzzTakeMode(data, size, mode))
        return 0;
    // The replaying main calls no initialiser: registering is done once.
    RegisterFurnitureClasses();
    TDesigner3D ds;
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    if (mode & 1)
        JointRecords(ds, bytes, mode & 2);
    else
        JointData(ds, bytes, mode & 2);
    return 0;
}
