// The tool bars of the annotation editors: at the size each opens with,
// every command is on its bar or in the "»" menu (the requirements editor
// shows all of its six), and at every narrower width "»" lists what the
// window hides.
#include "../draft2d_editor/Child2DHarness.h"
#include "draft2d/annotation/ui/FormSpecif.h"
#include "draft2d/annotation/ui/FormTT.h"
#include "draft2d/annotation/ui/FormTablica.h"

#include <QMenu>
#include <QTest>
#include <QToolBar>
#include <QToolButton>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>

namespace {

struct EditorToolBars : ::testing::Test, TChild2DFixture
{
    void SetUp() override { NewWindow()->MakeSheetCurrent(); }

    // The name of a bar's command: a button put on the bar by its action
    // or its menu.
    static QString NameOf(QToolBar *Bar, QAction *A)
    {
        auto *b = qobject_cast<QToolButton *>(Bar->widgetForAction(A));
        if (b && b->defaultAction())
            return b->defaultAction()->text();
        if (b && b->menu() && A->text().isEmpty())
            return b->menu()->title();
        return A->text();
    }
    // The commands of Bar the user reaches: shown on it, or listed by "»".
    static QStringList Reachable(QToolBar *Bar)
    {
        QStringList r;
        for (QAction *a : Bar->actions())
            if (QWidget *w = Bar->widgetForAction(a); w && w->isVisible() && !a->isSeparator())
                r << NameOf(Bar, a);
        auto *more = Bar->findChild<QToolButton *>(QStringLiteral("qt_toolbar_ext_button"));
        if (more && more->isVisible()) {
            QMenu *menu = more->menu();
            // A grey "»" opens nothing.
            if (!menu || !more->isEnabled())
                return r;
            Q_EMIT menu->aboutToShow();
            for (QAction *a : menu->actions())
                if (!a->isSeparator())
                    r << a->text();
        }
        r.sort();
        return r;
    }
    static QStringList Commands(QToolBar *Bar)
    {
        QStringList r;
        for (QAction *a : Bar->actions())
            if (!a->isSeparator())
                r << NameOf(Bar, a);
        r.sort();
        return r;
    }
};

} // namespace

TEST_F(EditorToolBars, EveryCommandIsReachableAtTheDefaultSizeAndNarrowed)
{
    const std::function<std::unique_ptr<QWidget>()> editors[] = {
        [] { return std::make_unique<TFormTT>(); },
        [] { return std::make_unique<TFormSpecif>(); },
        [] { return std::make_unique<TFormTablica>(); },
    };
    for (const auto &make : editors) {
        std::unique_ptr<QWidget> f = make();
        SCOPED_TRACE(f->windowTitle().toStdString());
        f->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(f.get()));
        auto *bar = f->findChild<QToolBar *>();
        ASSERT_NE(bar, nullptr);
        const QStringList all = Commands(bar);
        EXPECT_EQ(Reachable(bar), all);
        if (dynamic_cast<TFormTT *>(f.get())) {
            for (QAction *a : bar->actions())
                EXPECT_TRUE(bar->widgetForAction(a)->isVisible()) << a->text().toStdString();
        }
        // At every width what the bar hides, "»" lists (also where all it
        // hides is a button of its own, as the sections' menu).
        // Up to the whole bar, wider than the screen may allow.
        const int full = std::max(f->width(), bar->sizeHint().width() + 40);
        for (int width = 260; width <= full; width += 12) {
            f->resize(width, f->height());
            QCoreApplication::processEvents();
            ASSERT_EQ(Reachable(bar), all) << width;
        }
        f->hide();
    }
}
