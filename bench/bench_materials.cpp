// The material chooser over a base of 5,000 sheet materials, offscreen:
// opening it (the entries given, the list filled and painted) and filtering
// as the user types, one keystroke at a time (a Cyrillic key or a backspace
// taking the filter's text, the shown entries found again, the list painted).
// The goal of a keystroke is one frame at 60 Hz. The peer is the usual Qt
// way of the same list: a string list model behind a sort-filter proxy that
// matches fixed text ignoring case, in a list view; both lists are checked
// to show the same entries after the same keys.
#include "BenchRatio.h"

#include "app/FormMaterialChooser.h"
#include "core/MaterialBase.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListView>
#include <QSortFilterProxyModel>
#include <QStringListModel>

#include <cstdio>
#include <memory>

namespace {

constexpr int kMaterials = 5000;

// Texts as the chooser shows sheets: name, article, thickness.
const std::vector<TChooserItem> &Items()
{
    static const std::vector<TChooserItem> items = [] {
        const char *const names[] = {"ДСП Дуб сонома", "ДСП Бук", "МДФ Белый глянец", "ЛДСП Венге", "ЛДСП Орех",
                                     "Стекло матовое", "ДВП белый", "МДФ Ясень шимо"};
        std::vector<TChooserItem> out;
        for (int i = 0; i < kMaterials; ++i)
            out.push_back({QStringLiteral("%1 %2 (Артикул A-%3), %4")
                               .arg(QString::fromUtf8(names[i % 8]))
                               .arg(i / 8)
                               .arg(i)
                               .arg(16 + i % 4),
                           0x808080u + uint32_t(i), QString()});
        return out;
    }();
    return items;
}

// The keys typed in turn, then taken back: lower case against the names'
// capitals, a blank and a number.
const QString kTyped = QStringLiteral("дуб сонома 1");

void Key(QWidget *Edit, int Step)
{
    const int n = int(kTyped.size());
    const int i = Step % (2 * n);
    if (i < n) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(kTyped[i]));
        QApplication::sendEvent(Edit, &press);
    } else {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Backspace, Qt::NoModifier);
        QApplication::sendEvent(Edit, &press);
    }
    QApplication::processEvents();
}

// The peer's window: a filter box over a proxied list.
struct TPeer
{
    QWidget Window;
    QLineEdit *Edit = new QLineEdit(&Window);
    QListView *List = new QListView(&Window);
    QStringListModel Model;
    QSortFilterProxyModel Proxy;

    TPeer()
    {
        QStringList texts;
        for (const TChooserItem &i : Items())
            texts << i.Text;
        Model.setStringList(texts);
        Proxy.setSourceModel(&Model);
        Proxy.setFilterCaseSensitivity(Qt::CaseInsensitive);
        List->setUniformItemSizes(true);
        List->setModel(&Proxy);
        List->setGeometry(0, 30, 460, 330);
        Edit->setGeometry(0, 0, 460, 24);
        QObject::connect(Edit, &QLineEdit::textChanged, &Proxy, &QSortFilterProxyModel::setFilterFixedString);
        Window.resize(480, 420);
        Window.show();
        QApplication::processEvents();
    }
};

int Expected(const QString &Filter)
{
    int n = 0;
    for (const TChooserItem &i : Items())
        n += MaterialMatches(i.Text, Filter);
    return n;
}

void BM_Open_Ours(benchmark::State &state)
{
    auto work = [] {
        TFormMaterialChooser form(QStringLiteral("Выбор материала"), Items());
        form.show();
        QApplication::processEvents();
        benchmark::DoNotOptimize(form.Shown().size());
    };
    WarmUp(work);
    for (auto _ : state)
        work();
}

// Types the whole text and checks what Shown counts, takes it back, then
// measures one key after another.
template <class F>
void MeasureKeys(benchmark::State &state, QWidget *Edit, F Shown)
{
    const int n = int(kTyped.size());
    for (int i = 0; i < n; ++i)
        Key(Edit, i);
    if (!BenchExpect(state, Shown() == Expected(kTyped) && Expected(kTyped) > 0, "other entries shown"))
        return;
    for (int i = n; i < 2 * n; ++i)
        Key(Edit, i);
    int step = 0;
    WarmUp([&] { Key(Edit, step++); });
    for (auto _ : state)
        Key(Edit, step++);
}

void BM_Keystroke_Ours(benchmark::State &state)
{
    TFormMaterialChooser form(QStringLiteral("Выбор материала"), Items());
    form.show();
    QApplication::processEvents();
    MeasureKeys(state, form.EditFilter, [&] { return int(form.Shown().size()); });
}

void BM_Keystroke_Proxy(benchmark::State &state)
{
    TPeer peer;
    MeasureKeys(state, peer.Edit, [&] { return peer.Proxy.rowCount(); });
}

BENCHMARK(BM_Open_Ours)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Keystroke_Ours)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Keystroke_Proxy)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    std::printf("material chooser: %d sheet materials, keys \"%s\" typed and taken back\n", kMaterials,
                kTyped.toUtf8().constData());
    {
        // The process's first chooser and its first keystroke, the entries made first.
        Items();
        const std::unique_ptr<TFormMaterialChooser> form =
            ColdCall("opening the chooser, first of the process", "BM_Open_Ours", [] {
                auto f = std::make_unique<TFormMaterialChooser>(QStringLiteral("Выбор материала"), Items());
                f->show();
                QApplication::processEvents();
                return f;
            });
        ColdCall("first keystroke", "BM_Keystroke_Ours", [&] { Key(form->EditFilter, 0); });
        if (int(form->Shown().size()) != Expected(kTyped.left(1)))
            return 1;
    }
    return RunWithRatios(argc, argv, [](const RatioReporter &r) {
        PrintTimeGoal(r, "a keystroke (one 60 Hz frame)", "BM_Keystroke_Ours", 1000.0 / 60, "ms");
        PrintTimeGoal(r, "opening the chooser", "BM_Open_Ours", 100, "ms");
        PrintTimeRatio(r, "a keystroke against a filter proxy", "BM_Keystroke_Ours", "BM_Keystroke_Proxy", 0);
    });
}
