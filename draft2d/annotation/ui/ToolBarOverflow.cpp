#include "draft2d/annotation/ui/ToolBarOverflow.h"

#include <algorithm>

#include <QEvent>
#include <QLayout>
#include <QMenu>
#include <QScreen>
#include <QToolBar>
#include <QToolButton>

namespace {

class TOverflowButtonKeeper : public QObject
{
public:
    explicit TOverflowButtonKeeper(QObject *Parent) : QObject(Parent) {}

protected:
    bool eventFilter(QObject *Watched, QEvent *Event) override
    {
        if (Event->type() == QEvent::EnabledChange)
            if (auto *w = qobject_cast<QWidget *>(Watched); w && !w->isEnabled())
                w->setEnabled(true);
        return false;
    }
};

} // namespace

void MakeToolBarOverflowMenu(QToolBar *Bar)
{
    auto *more = Bar->findChild<QToolButton *>(QStringLiteral("qt_toolbar_ext_button"));
    if (!more)
        return;
    auto *menu = new QMenu(Bar);
    QObject::connect(menu, &QMenu::aboutToShow, Bar, [Bar, menu] {
        menu->clear();
        for (QAction *a : Bar->actions()) {
            QWidget *w = Bar->widgetForAction(a);
            if (!a->isVisible() || (w && w->isVisibleTo(Bar)))
                continue;
            if (a->isSeparator()) {
                if (!menu->isEmpty())
                    menu->addSeparator();
            } else if (auto *b = qobject_cast<QToolButton *>(w); b && b->defaultAction())
                menu->addAction(b->defaultAction());
            else if (b && b->menu())
                menu->addMenu(b->menu());
            else if (!w || qobject_cast<QToolButton *>(w))
                menu->addAction(a);
        }
    });
    // The button's own toggle grows the bar only inside a main window.
    more->setCheckable(false);
    more->setMenu(menu);
    more->setPopupMode(QToolButton::InstantPopup);
    // The bar's layout disables the button whenever all it hides are widgets
    // (a button with a menu, one with its own action): this menu lists those
    // too, so the button stays usable whenever it shows.
    more->installEventFilter(new TOverflowButtonKeeper(more));
    more->setEnabled(true);
}

void WidenForToolBar(QWidget *Dialog, QToolBar *Bar)
{
    int margins = 0;
    if (QLayout *l = Dialog->layout()) {
        const QMargins m = l->contentsMargins();
        margins = m.left() + m.right();
    }
    int width = Bar->sizeHint().width() + margins;
    if (QScreen *s = Dialog->screen())
        width = std::min(width, s->availableGeometry().width() * 9 / 10);
    if (width > Dialog->width())
        Dialog->resize(width, Dialog->height());
}
