// Projected pictures of a cabinet of legacy panels and rotated panel
// pictures, drawn offscreen and compared with the golden pictures (written
// instead with TV_WRITE_GOLDEN=1).
#include "draft2d/legacy/Unit3DDatDraw.h"

#include "KarkasFixtures.h"

#include <gtest/gtest.h>

#include <QFile>

#include <numbers>

using namespace legacy;
using namespace legacy::karkas;

extern const char LegacyGoldenDir[];

namespace {

constexpr double Pi = std::numbers::pi;

// The picture equals the golden one but for a few pixels (a rounding in the
// last place may move a line end by one).
void ExpectGoldenPicture(const QImage &Img, const QString &Name)
{
    const QString path = QString::fromUtf8(LegacyGoldenDir) + QLatin1Char('/') + Name + QStringLiteral(".png");
    if (qEnvironmentVariableIntValue("TV_WRITE_GOLDEN")) {
        ASSERT_TRUE(Img.save(path, "PNG"));
        return;
    }
    QImage g(path);
    ASSERT_FALSE(g.isNull()) << path.toStdString();
    g = g.convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(g.size(), Img.size());
    int diff = 0;
    for (int y = 0; y < g.height(); ++y)
        for (int x = 0; x < g.width(); ++x)
            diff += g.pixel(x, y) != Img.pixel(x, y);
    EXPECT_LE(diff, 12) << Name.toStdString();
}

class KarkasGolden : public testing::Test
{
protected:
    void SetUp() override { DraftState().DrawOff = true; }
    void TearDown() override
    {
        KarkasScena().AllClear();
        KarkasScena().KudaDraw = kdPanelObl;
        KarkasScena().FiX = KarkasScena().FiY = KarkasScena().FiZ = 0;
        DraftState().DrawOff = false;
    }
};

} // namespace

TEST_F(KarkasGolden, CabinetInSixDirections)
{
    auto cabinet = KarkasCabinet();
    TOblBufer sheet(1);
    for (auto &p : cabinet)
        sheet.Add(std::move(p));
    struct View
    {
        const char *Name;
        double Fx, Fy;
    };
    const View views[6] = {{"front", 0, 0},        {"back", 0, Pi},       {"left", 0, Pi / 2},
                           {"top", Pi / 2, 0},     {"right", 0, -Pi / 2}, {"bottom", -Pi / 2, 0}};
    const char *methods[4] = {"wire", "dashed", "hidden", "alldashed"};
    for (const View &v : views)
        for (int m = 0; m < 4; ++m) {
            TScena &sc = KarkasScena();
            sc.AllClear();
            sc.FiX = v.Fx;
            sc.FiY = v.Fy;
            TOblBufer out(TempLayerNumber);
            auto model = std::make_unique<TModel3D>(0, QString());
            model->OblViwoda = &out;
            model->LoadModelObl(sheet);
            ASSERT_EQ(model->Count(), 10);   // eight panels and two facings
            sc.Add(std::move(model));
            sc.SetNewMetodDrawModel3D(TMetodDraw(m));
            sc.Draw();
            ExpectGoldenPicture(DrawBufferPicture(out),
                                QStringLiteral("cabinet_%1_%2").arg(QLatin1String(v.Name), QLatin1String(methods[m])));
        }
}

TEST_F(KarkasGolden, RotatedPanelPictures)
{
    auto cabinet = KarkasCabinet();
    struct View
    {
        const char *Name;
        double fix, fiz;
    };
    // The three pictures of a panel: front, the second view (fix a quarter)
    // and the third (fiz a quarter).
    const View views[3] = {{"front", 0, 0}, {"second", Pi / 2, 0}, {"third", 0, Pi / 2}};
    const int panels[3] = {0, 4, 6};   // a side, the shelf, a door with its facing
    for (const int p : panels)
        for (const View &v : views) {
            TOblBufer out(TempLayerNumber);
            unit3d::DrawBlockMPrizma(out, *cabinet[size_t(p)], 1, v.fix, 0, v.fiz);
            ExpectGoldenPicture(DrawBufferPicture(out, 120),
                                QStringLiteral("rotated_%1_%2").arg(p + 1).arg(QLatin1String(v.Name)));
        }
}
