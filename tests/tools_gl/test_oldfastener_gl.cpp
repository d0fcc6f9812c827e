// An old fastener written as a fastener model file with its thumbnail drawn
// in a real GL context: a 48 x 48 PNG in the "Thumbnail" section.
#include "tools/VorFastenerImport.h"

#include "draft2d/legacy/UnitMebD.h"
#include "furniture/FurnPanel.h"
#include "furniture/ParamFastenerKinds.h"
#include "kernel3d/Designer3D.h"
#include "kernel3d/FileFormatX3D.h"
#include "platform/NativeXml.h"

#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

TEST(OldFastenerFile, TheThumbnailIsA48PixelPicture)
{
    RegisterFurnitureClasses();
    RegisterParamFastenerKinds();
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("Евровинт.f3d"));
    TParamKrepej pk(2);
    pk.imj = QStringLiteral("Евровинт");
    pk.MasParam = {7, 50, 5, 0};
    TFastenerImporter imp;
    imp.SetPictureMaker(&FastenerPicture);
    ASSERT_TRUE(imp.ImportFastener(pk, file));
    TDesigner3D ds;
    FileFormatX3D::TXml3D doc(&ds);
    doc.LoadFromFile(file);
    const QByteArray png = QByteArray::fromBase64(doc.ThumbnailNode().ValueAsString().toLatin1());
    QImage img;
    ASSERT_TRUE(img.loadFromData(png, "PNG"));
    EXPECT_EQ(img.size(), QSize(48, 48));
    // Something other than the background is drawn.
    const QRgb back = img.pixel(0, 0);
    bool drawn = false;
    for (int y = 0; y < 48 && !drawn; ++y)
        for (int x = 0; x < 48 && !drawn; ++x)
            drawn = img.pixel(x, y) != back;
    EXPECT_TRUE(drawn);
}
