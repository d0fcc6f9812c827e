#include "draft2d/editor/Form47_19.h"

TForm47_19::TForm47_19(QWidget *Owner) : TForm(Owner) {}

QStringList TForm47_19::Lines() const
{
    return {};
}

bool EditPositionGroup(QStringList &)
{
    return false;
}
