// Exclusive button groups.
#pragma once

#include <QAbstractButton>
#include <QButtonGroup>

// Presses Button of its exclusive Group, or, when Button is null, lets go of
// every button of the group (an exclusive group keeps one down otherwise).
inline void PressGroupButton(QButtonGroup *Group, QAbstractButton *Button)
{
    if (Button) {
        Button->setChecked(true);
        return;
    }
    const bool exclusive = Group->exclusive();
    Group->setExclusive(false);
    for (QAbstractButton *b : Group->buttons())
        b->setChecked(false);
    Group->setExclusive(exclusive);
}
