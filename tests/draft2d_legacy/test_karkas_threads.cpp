// The wireframe engine on two threads at once (run under ThreadSanitizer in
// the threads suite): each thread's results equal the serial ones.
#include "draft2d/legacy/Unit3DDatDraw.h"

#include "KarkasFixtures.h"

#include <gtest/gtest.h>

#include <numbers>
#include <thread>

namespace {

using namespace legacy;
using namespace legacy::karkas;

// What the engine answers for a cabinet: every routine's numbers in order.
std::vector<double> KarkasWork()
{
    TDraftValueScope<bool> off(DraftState().DrawOff, true);
    std::vector<double> r;
    auto cabinet = KarkasCabinet();
    for (auto &p : cabinet) {
        ZPoint3D z;
        PanelPlastikPoint(*p, z, 4);
        r.insert(r.end(), {z.x, z.y, z.z});
        PanelDrawingPoint3D(*p, {10, 20}, z, 2);
        r.insert(r.end(), {z.x, z.y, z.z});
        int tip = 0;
        bool flag = false;
        Pnt3 box;
        r.push_back(PanelTurnCheck(0, *p, tip, flag, box));
        r.insert(r.end(), {double(tip), double(flag), box.xp, box.yp, box.zp});
        std::unique_ptr<TBlockM> body;
        PanelEdgeHoleBody(*p, {30, 40}, body, 8, 30, 0.5, 6);
        if (body)
            r.insert(r.end(), {body->p.xp, body->p.yp, body->p.zp, body->fix, body->fiy, body->fiz});
        // The turn writes a new position and angles into the block it is given, so it gets a copy
        // with the panel's type, colour and position. The panel itself is still drawn and loaded
        // unturned further down.
        TBlockM copy(p->Tip, p->ColorEl);
        copy.p = p->p;
        PanelTurnAboutAxis(1, copy, {100, 50}, 5, 7, std::numbers::pi / 3);
        r.insert(r.end(), {copy.p.xp, copy.p.yp, copy.p.zp, copy.fix, copy.fiy, copy.fiz});
        TOblBufer pic(TempLayerNumber);
        unit3d::DrawBlockMPrizma(pic, *p, 1, 0.3, 0.2, 0.1);
        r.push_back(pic.Count());
    }
    // Moving leaves null pointers in cabinet, so this has to follow the loop above, which
    // dereferences each of them. The sheet is filled once and serves both drawing methods.
    TOblBufer sheet(1);
    for (auto &p : cabinet)
        sheet.Add(std::move(p));
    for (const TMetodDraw md : {mdShtrihLine, mdHideLine}) {
        TScena &sc = KarkasScena();
        sc.AllClear();
        sc.FiX = 0.4;
        sc.FiY = 0.7;
        TOblBufer out(TempLayerNumber);
        auto model = std::make_unique<TModel3D>(0, QString());
        model->OblViwoda = &out;
        model->LoadModelObl(sheet);
        // The count is read before the move below, which leaves model null.
        r.push_back(model->Count());
        sc.Add(std::move(model));
        sc.SetNewMetodDrawModel3D(md);
        sc.Draw();
        for (int i = 0; i < out.Count(); ++i) {
            Pnt a, b;
            out.Items(i)->Gabarit(a, b);
            r.insert(r.end(), {a.xp, a.yp, b.xp, b.yp, double(out.Items(i)->tipl)});
        }
        // The model handed to the scene points at out, so the scene is cleared while out still
        // exists.
        sc.AllClear();
        sc.KudaDraw = kdPanelObl;
        sc.FiX = sc.FiY = 0;
    }
    EXPECT_EQ(KarkasState().KarkasMatrix.M44, IdentityMatrix44());
    return r;
}

} // namespace

TEST(KarkasThreads, TwoThreadsAnswerAsOne)
{
    const std::vector<double> serial = KarkasWork();
    // Empty results would also compare equal, so the serial run must first show that it yields a
    // fair amount of numbers.
    ASSERT_GT(serial.size(), 200u);
    std::vector<double> a, b;
    std::thread t1([&] { a = KarkasWork(); });
    std::thread t2([&] { b = KarkasWork(); });
    t1.join();
    t2.join();
    // The vectors are read only after both joins. The comparison has no tolerance: one differing
    // bit in a value, or one value more or less, fails it.
    EXPECT_EQ(a, serial);
    EXPECT_EQ(b, serial);
}
