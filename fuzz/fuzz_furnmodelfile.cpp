// Model files: the native model document (magic, header document, main
// document), the header read alone, model XML in both forms, and what is
// made of them: the model, the thumbnail, the cabinet section, a fitting or
// a fragment block. The first byte picks the reader (bits 0-2): 0 the whole
// document with its model, saved and read back to as many objects; 1 the
// header alone; 2 model XML with its lights; 3 the thumbnail; 4 the cabinet
// section; 5 a fitting or fragment block; 6 the model XML thumbnail of the
// bytes put in the "QV80" envelope.
#include "FuzzKernel3D.h"

#include "furniture/FurnArticles.h"
#include "furniture/FurnPanel.h"
#include "furniture/XBS3DFileLoaders.h"
#include "kernel3d/FileFormatX3D.h"
#include "kernel3d/XBS3DFile.h"
#include "platform/ZLib.h"

#include <QImage>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    uint8_t mode = 0;
    if (!FuzzTakeMode(data, size, mode))
        return 0;
    RegisterFurnitureClasses();
    TDesigner3D ds;
    QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    try {
        TPointerStream in(bytes.constData(), bytes.size());
        switch (mode & 7) {
        case 0: {
            TXBS3DFile doc(&ds);
            doc.LoadFromStream(in);
            doc.LoadList(doc.ModelNode(), ds.Model());
            TXBS3DFile again(&ds);
            again.WriteHeader();
            again.ArticleNode()->Assign(doc.ArticleNode());
            again.SaveList(ds.Model(), again.ModelNode());
            TDesigner3D ds2;
            TXBS3DFile back(&ds2);
            back.SetRawByteStr(again.RawByteStr());
            back.LoadList(back.ModelNode(), ds2.Model());
            FuzzCheck(ds2.Model()->Count() == ds.Model()->Count());
            FuzzCheck(back.Version() == 13);
            break;
        }
        case 1: {
            TXBS3DFile doc(&ds);
            doc.LoadHeaderOnly = true;
            doc.LoadFromStream(in);
            FuzzCheck(doc.FindNode("Model") == nullptr);
            break;
        }
        case 2: {
            FileFormatX3D::TXml3D xml(&ds);
            xml.LoadFromStream(in);
            xml.LoadList(xml.ModelNode(), ds.Model());
            xml.LoadLights(&ds);
            break;
        }
        case 3:
        case 6: {
            if ((mode & 7) == 6)
                bytes = "QV80" + ZCompress(bytes.constData(), bytes.size());
            TPointerStream tin(bytes.constData(), bytes.size());
            QImage img;
            (void)TXBS3DFile::LoadThumbnailStream(tin, img);
            break;
        }
        case 4:
            (void)TXBS3DFile::LoadCabinet(in);
            break;
        default: {
            auto article = TObject3D::CreateTemp<TFurnArticle>(&ds);
            TObject3DPtr o = LoadFastenerOrFragement(in, &ds, article.get());
            FuzzCheck(o != nullptr);
            break;
        }
        }
    } catch (const Exception &) {
    }
    return 0;
}
