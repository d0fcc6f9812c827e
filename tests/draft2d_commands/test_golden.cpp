// A sheet drawn offscreen through the elements and the registered hooks:
// lines of every line type with end marks, the nine hatch kinds at 0 and 30
// degrees round an island, and the five spline kinds, at scales 1 and 1:2
// (the patterns keep their size on paper).
#include "CommandsFixtures.h"

#include "GoldenPicture.h"

#include "draft2d/model/Typebuf.h"
#include "draft2d/model/typePrim.h"
#include "draft2d/model/typeSplain.h"
#include "draft2d/model/typeStrih.h"

#include <gtest/gtest.h>

namespace {

class CommandsGolden : public CommandsTest
{
protected:
    static QImage Sheet(double Scale);
};

QImage CommandsGolden::Sheet(double Scale)
{
    const double k = 1 / Scale;   // paper millimetres to drawing units
    View(600, 401, 1, 0, 0, Scale);
    TImageTarget target(600, 401);
    TOblBufer layer(1);
    for (int type = 0; type <= 10; ++type)
        AddLin(&layer, TPColor{0x000000, false}, uint16_t(type), uint16_t(type % 4), uint16_t(type % 3 + 1), -1,
               LIN{{8 * k, (97 - 4 * type) * k}, {70 * k, (97 - 4 * type) * k}});
    for (int row = 0; row < 2; ++row)
        for (uint16_t kind = 1; kind <= 9; ++kind) {
            auto h = std::make_unique<TStrih>(TPColor{0xC00000, false});
            h->tips = kind;
            h->naks = int16_t(row * 30);
            h->steps = 2;
            const double x = (4 + 16 * (kind - 1)) * k, y = (row ? 10 : 28) * k, w = 14 * k;
            for (const LIN &l : {LIN{{x, y}, {x + w, y}}, LIN{{x + w, y}, {x + w, y + w}},
                                 LIN{{x + w, y + w}, {x, y + w}}, LIN{{x, y + w}, {x, y}}})
                AppendLin(h->Structur, TPColor{}, 1, 0, 0, -1, l);
            h->Structur.Add(std::make_unique<TOkr>(TPColor{}, 1, -1, OKR{{x + w / 2, y + w / 2}, 3.5 * k}));
            layer.Add(std::move(h));
            layer.Items(layer.Count() - 1)->Draw();
        }
    for (uint16_t kind = 1; kind <= 5; ++kind) {
        std::vector<double> x, y;
        for (int i = 0; i < 6; ++i) {
            x.push_back((80 + 12 * i) * k);
            y.push_back((96 - 9 * kind + (i % 2 ? 5 : -1) + (i == 3 ? 3 : 0)) * k);
        }
        auto sp = std::make_unique<TSplain>(TPColor{0x0000C0, false}, 2, kind, x, y);
        sp->Regenerate();
        sp->Draw();
        layer.Add(std::move(sp));
    }
    target.Painter.end();
    QImage shot = target.Image.copy();
    target.Painter.begin(&target.Image);
    return shot;
}

TEST_F(CommandsGolden, LineTypesHatchesAndSplinesOnASheet)
{
    ExpectGolden(Sheet(1), QStringLiteral("sheet_scale1.png"));
    ExpectGolden(Sheet(0.5), QStringLiteral("sheet_scale2.png"));
}

} // namespace
