// Included by the targets that make 3D objects: the kernel's classes are
// registered once, before the first input, as the program does at start-up.
#pragma once

#include "kernel3d/Kernel3D.h"

#include "FuzzSupport.h"
#include "platform/Classes.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    RegisterKernel3DClasses();
    return 0;
}

// Reads a model document (model XML when Xml) from the bytes into the
// designer's model; a damaged document is an error that ends the reading,
// and the objects read so far stay.
inline void FuzzLoadModel(TDesigner3D &DS, const uint8_t *Data, size_t Size, bool Xml)
{
    try {
        TPointerStream in(Data, int64_t(Size));
        if (Xml) {
            TXml3D xml(&DS);
            xml.LoadFromStream(in);
            xml.LoadList(xml.ModelNode(), DS.Model());
        } else {
            TXBS3D doc(&DS);
            doc.LoadFromStream(in);
            doc.LoadList(doc.ModelNode(), DS.Model());
        }
    } catch (const Exception &) {
    }
}

// What was read is written whole (with a fitting list when FurnList) and
// reads back whole.
inline void FuzzSaveAndReload(TDesigner3D &DS, bool FurnList)
{
    TXBS3D again(&DS);
    if (FurnList)
        again.FurnNode();
    again.SaveList(DS.Model(), again.ModelNode());
    TDesigner3D ds2;
    TXBS3D back(&ds2);
    back.SetRawByteStr(again.RawByteStr());
    back.LoadList(back.ModelNode(), ds2.Model());
    FuzzCheck(ds2.Model()->Count() == DS.Model()->Count());
}
