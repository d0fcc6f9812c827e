// The 3D previews of the fastener selector, the group editor and the hole
// editor drawn in a real GL context and compared with the golden pictures
// beside this file (3 levels per channel, see GoldenPicture.h). The views have
// a fixed size, so that fonts and layouts do not change the pictures.
#include "editing/Control3D.h"
#include "furniture/Fasteners.h"
#include "furniture/FurnPanel.h"
#include "furniture/ParamFastenerKinds.h"
#include "furniture/ParamFasteners.h"
#include "kernel3d/Designer3D.h"
#include "kernel3d/Model3D.h"
#include "tools/FormFastenerEditor.h"
#include "tools/FormFastenerSelector.h"
#include "tools/FormParamFastEditors.h"
#include "tools/HelperControls.h"

#include <QAction>
#include <QCheckBox>
#include <QDir>
#include <QImage>
#include <QTemporaryDir>
#include <QTreeView>

#include "EventLoop.h"
#include "GoldenPicture.h"

#include <gtest/gtest.h>

using namespace FormFastenerSelector;

namespace {

constexpr int W = 160, H = 120;

// Shows the view at the fixed size and draws it into a picture.
QImage Draw(QWidget &Window, TControl3D *View)
{
    View->setFixedSize(W, H);
    Window.show();
    EXPECT_TRUE(PumpUntil([&] { return View->RCAvailable(); }, 10000));
    View->DS()->ViewAll(-1, false);
    // A picture taken before is not handed out again.
    View->SetDrawFromBitmap(false);
    QImage img;
    View->DrawPictureToBitmap(img);
    EXPECT_EQ(img.size(), QSize(W, H));
    return img;
}

// Something other than the background (its corner) is drawn in the middle third.
bool DrawnInTheMiddle(const QImage &Img)
{
    const QRgb back = Img.pixel(1, 1);
    for (int y = H / 3; y < 2 * H / 3; ++y)
        for (int x = W / 3; x < 2 * W / 3; ++x)
            if (Img.pixel(x, y) != back)
                return true;
    return false;
}

} // namespace

TEST(PreviewsGL, SelectorShowsTheChosenParametricFastener)
{
    RegisterParamFastenerKinds();
    TFrmFastenerSelector::ResetRemembered();
    QTemporaryDir dir;
    const QString fast = dir.path() + "/fast/", frag = dir.path() + "/frag/";
    QDir().mkpath(fast);
    QDir().mkpath(frag);
    TFastenerCache cache;
    cache.Load(fast, frag);
    auto *pin = static_cast<TPinFastener *>(cache.ParamDB().AddGroup(pftPin, "Мои шканты")->AddNew());
    pin->SetName("Шкант 8x30");
    pin->d = 8;
    pin->h = 30;
    cache.ParamDB().Flush();
    TFrmFastenerSelector f(&cache, {}, {pftPin}, "Мои шканты\\Шкант 8x30");
    f.PreviewBox()->setChecked(true);
    ASSERT_NE(f.Preview(), nullptr);
    ASSERT_EQ(f.ParamFastener(), pin);
    const QImage img = Draw(f, f.Preview());
    EXPECT_TRUE(DrawnInTheMiddle(img));
    ExpectGolden(img, QStringLiteral("selector_pin.png"));
    // The base's own fastener keeps its thicknesses.
    EXPECT_NE(pin->Thickness1(), 16);
}

// The fitting with its hole cylinders and its limits box, shaded and as lines.
TEST(PreviewsGL, GroupEditorShowsTheCurrentRow)
{
    RegisterParamFastenerKinds();
    TFormParamFastEditor::ResetRemembered();
    TParamFastGroup g(pftScrew);
    g.SetName("Евровинты");
    auto *screw = static_cast<TScrewFastener *>(g.AddNew());
    screw->SetName("Евровинт 7x50");
    screw->d1 = 7;
    screw->d2 = 5;
    screw->h = 50;
    TScrewParamEditor e;
    e.Load(g);
    const QImage img = Draw(e, e.Preview());
    EXPECT_TRUE(DrawnInTheMiddle(img));
    ExpectGolden(img, QStringLiteral("group_editor_screw.png"));
    e.WireAction()->trigger();
    const QImage lines = Draw(e, e.Preview());
    EXPECT_NE(lines, img);
    ExpectGolden(lines, QStringLiteral("group_editor_screw_lines.png"));
}

TEST(PreviewsGL, HoleEditorShowsTheFittingModel)
{
    RegisterFurnitureClasses();
    QTemporaryDir dir;
    const QString file = dir.path() + "/holes.f3d";
    {
        TControl3D c;
        for (int i = 0; i < 2; ++i) {
            T3DPtr<TFastenerHole> h = TObject3D::Create<TFastenerHole>(c.DS());
            h->Hole().SetDiameter(i ? 8 : 35);
            h->Hole().Depth = i ? 20 : 12;
            h->Hole().Position = TVector3d{i ? 30.0 : 0.0, 0, 0};
            h->Build();
            c.Model()->Add(std::move(h));
        }
        c.SaveFile(file);
    }
    TFrmFastenerEditor e;
    QString err;
    ASSERT_TRUE(e.LoadFile(file, err)) << err.toStdString();
    const QImage img = Draw(e, e.Editor());
    EXPECT_TRUE(DrawnInTheMiddle(img));
    ExpectGolden(img, QStringLiteral("hole_editor_holes.png"));
}
