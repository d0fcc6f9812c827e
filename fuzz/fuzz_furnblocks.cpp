// Blocks with opening animations, model limits and the article read from
// model documents: the bytes are a structured binary document (or model XML)
// whose "Model" node holds blocks and limits and whose "Article" node holds
// the article. The first byte picks the options: bit 0 reads model XML, bit 1
// opens and closes every animated block on a driven clock, bit 2 saves what
// was read and reads it once more.
#include "FuzzKernel3D.h"

#include "furniture/FurnArticles.h"
#include "furniture/FurnBlocks.h"
#include "furniture/FurnPanel.h"
#include "FuzzSupport.h"
#include "platform/Classes.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    // The replaying main calls no initialiser: registering is done once.
    RegisterFurnitureClasses();
    const uint8_t mode = data[0];
    TDesigner3D ds;
    uint32_t now = 1000;
    ds.SetTickSource([&now] { return now; });
    auto article = TObject3D::Create<TFurnArticle>(&ds);
    try {
        TPointerStream in(data + 1, int64_t(size - 1));
        if (mode & 1) {
            TXml3D xml(&ds);
            xml.LoadFromStream(in);
            if (TXmlNode a = xml.Root().FindNode("Article"))
                article->LoadFromXml(a);
            xml.LoadList(xml.ModelNode(), ds.Model());
        } else {
            TXBS3D doc(&ds);
            doc.LoadFromStream(in);
            if (const TXBSNode *a = doc.FindNode("Article"))
                article->LoadFromXBS(a);
            doc.LoadList(doc.ModelNode(), ds.Model());
        }
    } catch (const Exception &) {
        // A damaged document is an error; the objects read so far stay.
    }
    if (mode & 2) {
        for (int round = 0; round < 2; ++round) {
            TAnimBlock3D::ToogleAnimationRecursive(ds.Model());
            for (int i = 0; i < 4; ++i) {
                now += 400;
                ds.Model()->AnimatedModel();
            }
        }
    }
    if (mode & 4) {
        // What was read is written whole and reads back whole.
        TXBS3D again(&ds);
        again.SaveList(ds.Model(), again.ModelNode());
        article->SaveToXBS(again.NodeNew("Article"));
        TDesigner3D ds2;
        TXBS3D back(&ds2);
        back.SetRawByteStr(again.RawByteStr());
        back.LoadList(back.ModelNode(), ds2.Model());
        auto a2 = TObject3D::Create<TFurnArticle>(&ds2);
        a2->LoadFromXBS(back.FindNode("Article"));
        FuzzCheck(ds2.Model()->Count() == ds.Model()->Count());
        FuzzCheck(a2->FileType() == article->FileType() && a2->Code() == article->Code());
    }
    return 0;
}
