/*
 * Binds read-only edit boxes to holes and changes a hole through a library choice or a reset. Add
 * creates one TEditHole per box; FEditHoles owns these records, FBoxes finds them by box, and
 * FWatched remembers which boxes already have the event filter. A double click or a menu action
 * leads to ChooseHole or ResetHole, which look up the binding, assign the new values to the bound
 * hole and then call its update procedure to rewrite the boxes.
 */
#include "app/EditHoleSelector.h"

#include "app/DoorKernel.h"
#include "core/Localization.h"
#include "furniture/ParamFastenerKinds.h"

#include <QAction>
#include <QEvent>
#include <QLineEdit>
#include <QPalette>

TEditHoleSelector::TEditHoleSelector() = default;
TEditHoleSelector::~TEditHoleSelector() = default;

void TEditHoleSelector::Add(THoleFastener *AHole, const QList<QLineEdit *> &AEdits, TEditHoleUpdateProc AUpdateProc,
                            bool ACanRemove)
{
    for (QLineEdit *edit : AEdits) {
        auto hole = std::make_unique<TEditHole>();
        hole->Hole = AHole;
        hole->CanRemove = ACanRemove;
        hole->UpdateProc = AUpdateProc;
        edit->setReadOnly(true);
        QPalette pal = edit->palette();
        pal.setColor(QPalette::Base, QColor::fromRgba(ColorHoleBox));
        edit->setPalette(pal);
        edit->setToolTip(
            TranslateText("Чтобы задать параметры отверстия, выполните двойной щелчек левой кнопкой мыши"));
        // The box's menu offers the choice (and the removal) in place of the
        // editing commands a read-only box has no use for.
        for (QAction *a : edit->actions()) {
            // Registering a box again would otherwise double its menu entries. deleteLater keeps
            // an action alive until the event loop runs, which matters if Add is reached from that
            // action's own handler.
            edit->removeAction(a);
            a->deleteLater();
        }
        edit->setContextMenuPolicy(Qt::ActionsContextMenu);
        auto *choose = new QAction(TranslateText("Выбрать"), edit);
        choose->setObjectName(QStringLiteral("ActionChooseHole"));
        connect(choose, &QAction::triggered, this, [this, edit] { ChooseHole(edit); });
        edit->addAction(choose);
        if (ACanRemove) {
            auto *remove = new QAction(TranslateText("Удалить"), edit);
            remove->setObjectName(QStringLiteral("ActionResetHole"));
            connect(remove, &QAction::triggered, this, [this, edit] { ResetHole(edit); });
            edit->addAction(remove);
        }
        // FWatched outlives Clear, so a box registered again gets no second filter or destroyed
        // handler.
        if (!FWatched.contains(edit)) {
            FWatched.insert(edit);
            edit->installEventFilter(this);
            // A box that goes away takes its binding's entry with it.
            connect(edit, &QObject::destroyed, this, [this, edit] {
                FBoxes.remove(edit);
                FWatched.remove(edit);
            });
        }
        // The raw pointer stays valid when the vector grows, since the record itself does not
        // move. For a box bound before, this replaces the entry, while the old record stays in
        // FEditHoles until Clear.
        FBoxes.insert(edit, hole.get());
        FEditHoles.push_back(std::move(hole));
    }
}

void TEditHoleSelector::Clear()
{
    // The lookup goes first because its pointers lead into FEditHoles.
    FBoxes.clear();
    FEditHoles.clear();
}

const TEditHole *TEditHoleSelector::Binding(const QLineEdit *Edit) const
{
    return FBoxes.value(Edit, nullptr);
}

THoleFastener *TEditHoleSelector::HoleOf(const QLineEdit *Edit) const
{
    const TEditHole *b = Binding(Edit);
    return b ? b->Hole : nullptr;
}

void TEditHoleSelector::ChooseHole(QLineEdit *Edit)
{
    const TEditHole *b = Binding(Edit);
    if (!b || !b->Hole)
        return;
    const std::unique_ptr<TParamFastener> chosen = TDoorKernel::SelectFast(nullptr, TParamFastFilter{b->Hole->Type()});
    // Only a hole of the same kind is taken, whatever the library answered.
    if (!chosen || chosen->Type() != b->Hole->Type())
        return;
    // The values are written into the existing hole object, so the pointer held by this and other
    // bindings of the hole stays good.
    b->Hole->Assign(chosen.get());
    if (b->UpdateProc)
        b->UpdateProc();
}

void TEditHoleSelector::ResetHole(QLineEdit *Edit)
{
    const TEditHole *b = Binding(Edit);
    if (!b || !b->Hole || !b->CanRemove)
        return;
    const THoleFastener none;
    b->Hole->Assign(&none);
    if (b->UpdateProc)
        b->UpdateProc();
}

bool TEditHoleSelector::eventFilter(QObject *Watched, QEvent *Event)
{
    if (Event->type() == QEvent::MouseButtonDblClick) {
        auto *edit = qobject_cast<QLineEdit *>(Watched);
        if (edit && Binding(edit)) {
            ChooseHole(edit);
            // Reporting the event as handled keeps the line edit from selecting a word; a box
            // without a binding gets its usual double click.
            return true;
        }
    }
    return QObject::eventFilter(Watched, Event);
}
