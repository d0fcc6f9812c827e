// Each of the five kinds of door design built by the preview window on its
// build thread and drawn by its view in a real GL context, compared with the
// golden picture beside this file (3 levels per channel, see
// GoldenPicture.h).
#include "app/FormDoorPreview.h"
#include "editing/Control3D.h"
#include "render/GLControl.h"

#include <QImage>

#include "../doors/DoorKindSamples.h"
#include "GoldenPicture.h"
#include "PreviewWindow.h"

#include <gtest/gtest.h>

TEST(PreviewDoorKindsGL, EachKindInItsNicheMatchesItsGolden)
{
    constexpr int W = 160, H = 120;
    RegisterDoorClasses();
    const TDoorKindSamples samples;
    const std::vector<const TDrParamsCustom *> kinds = samples.All();
    for (size_t k = 0; k < kinds.size(); ++k) {
        const QString name = QString::fromLatin1(TDoorKindSamples::Name(int(k)));
        SCOPED_TRACE(name.toStdString());
        TFormPreviewDoor w(nullptr);
        ShowPreviewWindow(w, W, H, "1600", "2000", "600");
        if (HasFatalFailure())
            return;
        ShowDesign(w, *kinds[k]);
        if (HasFatalFailure())
            return;
        QImage img;
        w.Control()->DrawPictureToBitmap(img);
        ASSERT_EQ(img.size(), QSize(W, H));
        // Door leaves fill the middle of the niche, a system's too.
        EXPECT_NE(img.pixel(W / 2, H / 2), qRgb(255, 255, 255));
        ExpectGolden(img, name + QStringLiteral("_preview.png"));
    }
}
