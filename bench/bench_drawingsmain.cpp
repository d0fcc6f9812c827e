// The drawing settings window "Создание чертежей и таблиц" offscreen, with
// the maker's lists from a model of 2,000 objects (1,400 edge-banded panels
// of eight materials and 600 fasteners of 30 kinds in 20 blocks) and a model
// window's article and estimate data as the source:
// - opened on a fresh set: every page built, LoadAll of every page, the
//   fastener, band and block frames filled, shown and laid out (goal 150 ms);
// - SaveAll of every page into the set (goal one 60 Hz frame, 16.7 ms);
// - switching between two sets through the set bar: SaveAll, the maker's
//   filters, RefreshSetList and LoadAll (goal 50 ms);
// - the six naming previews after a length change (goal a tenth of a frame).
#include "FakeDrawingSource.h"
#include "BenchRatio.h"
#include "TempSettings.h"

#include "drawings/DrawingsMaker.h"
#include "drawings/DrawingsParams.h"
#include "drawings/ui/VorBlockSpecific.h"
#include "drawings/ui/VorButtsVisible.h"
#include "drawings/ui/VorDrawingsMain.h"
#include "drawings/ui/VorFastHolesVisible.h"
#include "furniture/Fasteners.h"
#include "furniture/FurnArticles.h"
#include "furniture/FurnBlocks.h"
#include "furniture/FurnPanel.h"
#include "kernel3d/Designer3D.h"
#include "kernel3d/Model3D.h"
#include "platform/NativeXml.h"
#include "tools/EstimateDataHelper.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

#include <memory>

using namespace drawings;

namespace {

// 20 blocks of 70 panels and 30 fasteners make the 2,000 objects. BM_OpenWindow derives its
// expected node counts from Blocks and FastenerKinds.
constexpr int Blocks = 20;
constexpr int PanelsPerBlock = 70;
constexpr int FastenersPerBlock = 30;
constexpr int FastenerKinds = 30;   // distinct names, two hole kinds each

// The iterator visits items at every depth, collapsed ones included, so a parent with two children
// counts as 3. It takes a non-const tree, hence the cast; nothing is changed.
int TreeNodes(const QTreeWidget *Tree)
{
    int n = 0;
    for (QTreeWidgetItemIterator it(const_cast<QTreeWidget *>(Tree)); *it; ++it)
        ++n;
    return n;
}

// Turns a set into bytes, so that two states of it can be compared whole instead of field by
// field.
QByteArray SetXml(const TCreateDrawingsParamsSet &Set)
{
    TNativeXml xml("Set");
    Set.SaveTo(xml.Root());
    return xml.SaveToBytes();
}

// The order of the members matters: Source refers to the model in DS, and Maker refers to Source.
// Destruction runs backwards, so the maker goes first and the designer outlives both.
struct TMainBench
{
    TTempSettings Settings;
    TDesigner3D DS;
    TFurnArticle *Article = nullptr;
    std::unique_ptr<TFakeDrawingSource> Source;
    TDrawingMaker Maker;
    int Objects = 0;

    TMainBench()
    {
        RegisterFurnitureClasses();
        // Settings is constructed before this body runs, so any parameters created from here on
        // start under the temporary settings.
        FreeCreateDrawingsParams();
        const QString materials[] = {QStringLiteral("ЛДСП Белый 16"), QStringLiteral("ЛДСП Дуб сонома 16"),
                                     QStringLiteral("ЛДСП Венге 16"),  QStringLiteral("ЛДСП Серый 16"),
                                     QStringLiteral("МДФ 19"),          QStringLiteral("ХДФ 3"),
                                     QStringLiteral("ЛДСП Белый 22"),   QStringLiteral("Стекло 4")};
        for (int b = 0; b < Blocks; ++b) {
            auto *block = TObject3D::CreateOwned<TFurnBlock>(DS.Model());
            block->SetName(QStringLiteral("Секция %1").arg(b + 1));
            for (int i = 0; i < PanelsPerBlock; ++i) {
                auto *p = TObject3D::CreateOwned<TFurnPanel>(block);
                // Lengths run from 400 to 590 and widths from 300 to 420. The cycles of 20 and 13
                // have no common factor, so the 70 panels of a block all differ in size.
                p->MakeRectangleContour(400 + 10 * (i % 20), 300 + 10 * (i % 13));
                p->SetThickness(16);
                p->SetName(QStringLiteral("Панель %1").arg(i));
                // Adding the block number shifts the materials from block to block: panel 7 of
                // block 3 takes index 10 % 8 = 2. The 8 must equal the length of the array.
                p->SetMaterialName(materials[(b + i) % 8]);
                // Opposite edges get the same thickness, 2 for even edges and 0.4 for odd ones.
                // With six colours for each thickness the model has 12 distinct band materials.
                for (int e = 0; e < 4; ++e) {
                    TFurnButt *butt = p->Butts().Add();
                    butt->SetElemIndex(e);
                    butt->SetThickness(e % 2 ? 0.4 : 2);
                    butt->SetMaterial(QStringLiteral("Кромка ПВХ %1 мм, цвет %2").arg(e % 2 ? 0.4 : 2).arg((b + i + e) % 6));
                }
                ++Objects;
            }
            for (int i = 0; i < FastenersPerBlock; ++i) {
                // With 30 fasteners per block and 30 kinds this equals i, so each block holds each
                // kind once. If the two constants differed, the kinds would run on from block to
                // block.
                const int kind = (b * FastenersPerBlock + i) % FastenerKinds;
                auto *f = TObject3D::CreateOwned<TFastener>(block);
                // Both %1 are padded to three digits, as in "Крепеж 007\rART-007".
                f->SetName(QStringLiteral("Крепеж %1\rART-%1").arg(kind, 3, 10, QLatin1Char('0')));
                // Kind 7 gets holes of 8 x 14 and 9 x 32. The first depth stays within 13 to 15
                // and the second within 30 to 34, so the two holes of a fastener never coincide
                // and show as two nodes.
                const double holes[2][2] = {{5.0 + kind % 4, 13.0 + kind % 3}, {8.0 + kind % 2, 30.0 + kind % 5}};
                for (const auto &k : holes) {
                    THole *h = f->Holes().NewHole();
                    h->Direction = TVector3d(0, 0, -1);
                    h->SetDiameter(k[0]);
                    h->Depth = k[1];
                    h->DrillMode = hdmBlind;
                }
                ++Objects;
            }
        }
        Article = TObject3D::CreateOwned<TFurnArticle>(DS.Model());
        Article->SetName(QStringLiteral("Шкаф-купе"));
        Article->SetCode(QStringLiteral("ШК-2400"));
        Article->SetOrderName(QStringLiteral("Заказ 17"));
        // Made after the blocks and the article, since it is handed both the model and the
        // article.
        Source = std::make_unique<TFakeDrawingSource>(DS.Model(), Article, 1, true);
        Source->HasEstimate = true;
        {
            TEstimateDataHelper h(false);
            h.SetOrderCount(2);
            h.SetOrderName(QStringLiteral("Заказ 17"));
            Source->Estimate = h.SaveToString(QByteArray());
        }
        // The source has to be set before BeforeMake, and the model must be complete by then.
        Maker.SetSource(Source.get());
        Maker.BeforeMake();
    }
};

// Freed before the application ends, so its temporary folders go with it.
std::unique_ptr<TMainBench> GBench;

// Builds the fixture on first use. That has to happen after main has created the QApplication, and
// main calls it once before anything is timed.
TMainBench &Bench()
{
    if (!GBench)
        GBench = std::make_unique<TMainBench>();
    return *GBench;
}

// What an opened window shows of the model: fastener nodes, band nodes of
// the drawing page, block nodes.
struct TShown
{
    int Fast = 0, Butts = 0, BlockNodes = 0;
    QString Preview, Title;
    // The default comparison covers all five members, so a change in any node count, the preview
    // or the title makes two openings unequal.
    bool operator==(const TShown &) const = default;
};

TShown Shown(const TFormDrawingsMain &F)
{
    TShown s;
    s.Fast = TreeNodes(F.FrameFastHolesVisible->VTFastTree());
    s.Butts = TreeNodes(F.FrameButtsVisibleDrawings->VTFastTree());
    s.BlockNodes = TreeNodes(F.FrameBlockSpecific->VTBlockModel);
    s.Preview = F.LabelFormat[0]->text();
    s.Title = F.windowTitle();
    return s;
}

// One opening on a fresh set: built, loaded, shown and laid out.
TShown OpenWindow()
{
    TFormDrawingsMain form(Bench().Maker);
    form.show();
    // Handles the show and layout events still pending, so their cost falls inside the measured
    // opening. The form is destroyed on return, after Shown has copied its values, so closing is
    // timed too.
    QApplication::processEvents();
    return Shown(form);
}

void BM_OpenWindow(benchmark::State &state)
{
    Bench();
    FreeCreateDrawingsParams();
    // The old parameters have just been freed, so the maker has to take up the new active set
    // before a window is opened on it.
    Bench().Maker.SetActiveParams();
    const TShown want = OpenWindow();
    // Each of the 30 kinds should show one node and two hole nodes, 90 in all. Blocks are checked
    // as a minimum because the tree may hold further nodes.
    if (!BenchExpect(state, want.Fast == FastenerKinds * 3 && want.Butts > 0 && want.BlockNodes >= Blocks,
                     "every fastener kind with its holes, the bands and the blocks shown"))
        return;
    WarmUp(OpenWindow);
    TShown last;
    for (auto _ : state)
        last = OpenWindow();
    BenchExpect(state, last == want, "the same window every time");
}
BENCHMARK(BM_OpenWindow)->Unit(benchmark::kMillisecond);

void BM_SaveAll(benchmark::State &state)
{
    Bench();
    FreeCreateDrawingsParams();
    Bench().Maker.SetActiveParams();
    TFormDrawingsMain form(Bench().Maker);
    form.show();
    QApplication::processEvents();
    // The reference is taken after a first save, so what is tested is that further saves of an
    // untouched window change nothing.
    form.SaveAll();
    const QByteArray want = SetXml(*CreateDrawingsParams().ActiveSet());
    WarmUp([&] { form.SaveAll(); });
    bool ok = true;
    for (auto _ : state)
        ok = form.SaveAll() && ok;
    if (!BenchExpect(state, ok && SetXml(*CreateDrawingsParams().ActiveSet()) == want, "saving keeps the set"))
        return;
    // A changed box reaches the set.
    form.CheckBoxTablO->setChecked(!form.CheckBoxTablO->isChecked());
    form.SaveAll();
    BenchExpect(state, CreateDrawingsParams().ActiveSet()->Drawing->AdvParams->TableOperCreate == form.CheckBoxTablO->isChecked(),
                "a changed control is saved");
}
BENCHMARK(BM_SaveAll)->Unit(benchmark::kMillisecond);

void BM_SwitchSets(benchmark::State &state)
{
    Bench();
    FreeCreateDrawingsParams();
    TCreateDrawingsParams &params = CreateDrawingsParams();
    // The clone becomes the active set, so the name and the flag below go to it. Going back to
    // index 0 makes the window open on the first set, where the box is expected to be off.
    params.ParamsSetList.CloneActiveParams();
    params.ActiveSet()->Name = QStringLiteral("Вторая");
    params.ActiveSet()->Drawing->AdvParams->TableOperCreate = true;
    params.ParamsSetList.ActiveSetIndex = 0;
    Bench().Maker.SetActiveParams();
    TFormDrawingsMain form(Bench().Maker);
    form.show();
    QApplication::processEvents();
    const bool first = form.CheckBoxTablO->isChecked();
    // 1 - index alternates between sets 0 and 1, so each call is a real switch.
    auto Switch = [&] { form.ComboSetListChange(1 - params.ParamsSetList.ActiveSetIndex); };
    WarmUp(Switch);
    for (auto _ : state)
        Switch();
    // Where the loop ends depends on whether the number of switches was odd or even, so the
    // expected box, list entry and title are worked out from the final index.
    const int at = params.ParamsSetList.ActiveSetIndex;
    BenchExpect(state,
                !first && form.CheckBoxTablO->isChecked() == (at == 1) && form.ComboSetList->currentIndex() == at &&
                    form.windowTitle().endsWith(at ? QStringLiteral("[Вторая]") : QStringLiteral("[Стандартная]")),
                "the window shows the set switched to");
}
BENCHMARK(BM_SwitchSets)->Unit(benchmark::kMillisecond);

void BM_NamingPreviews(benchmark::State &state)
{
    Bench();
    FreeCreateDrawingsParams();
    Bench().Maker.SetActiveParams();
    TFormDrawingsMain form(Bench().Maker);
    form.show();
    QApplication::processEvents();
    form.cbUseLength->setChecked(true);
    // The texts for lengths 3 and 10 are recorded first and must differ; otherwise the check after
    // the loop could not tell whether the preview had followed.
    form.spLengthIzdelie->setValue(3);
    const QString shortText = form.LabelFormat[0]->text();
    form.spLengthIzdelie->setValue(10);
    const QString longText = form.LabelFormat[0]->text();
    if (!BenchExpect(state, shortText != longText, "the length changes the preview"))
        return;
    // Starts at 10, the value the spin box now holds, so the first pass sets 3. QSpinBox signals
    // only real changes, and setting the same value again would time nothing.
    int length = 10;
    for (auto _ : state) {
        length = length == 10 ? 3 : 10;
        form.spLengthIzdelie->setValue(length);   // writes the lengths, redoes the six previews
    }
    BenchExpect(state, form.LabelFormat[0]->text() == (length == 3 ? shortText : longText),
                "the preview follows the length");
}
BENCHMARK(BM_NamingPreviews)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char **argv)
{
    // Qt reads the platform when QApplication is constructed, so this must come first. A value
    // already set in the environment is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // Builds the model ahead of the cold call, which then measures only the opening of the window.
    Bench();
    ColdCall("Settings window opened, 2,000 objects", "BM_OpenWindow", [] { OpenWindow(); });
    const int rc = RunWithRatios(argc, argv, [](const RatioReporter &rep) {
        PrintTimeGoal(rep, "Settings window opened, 2,000 objects", "BM_OpenWindow", 150, "ms");
        PrintTimeGoal(rep, "SaveAll of every page", "BM_SaveAll", 16.7, "ms");
        PrintTimeGoal(rep, "Switching sets (save, list, load)", "BM_SwitchSets", 50, "ms");
        // 1670 us is a tenth of the 16.7 ms frame, given in microseconds like the benchmark's own
        // unit.
        PrintTimeGoal(rep, "Six naming previews after a length change", "BM_NamingPreviews", 1670, "us");
    });
    // Done by hand because GBench is a global and would otherwise be destroyed only after app has
    // gone.
    GBench.reset();
    return rc;
}
