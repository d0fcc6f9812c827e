#include "draft2d/annotation/ui/FormTablica.h"

namespace {
TEditTableDialogHook &TableDialogHook()
{
    static TEditTableDialogHook Hook;
    return Hook;
}
} // namespace

void SetEditTableDialog(TEditTableDialogHook Hook)
{
    TableDialogHook() = std::move(Hook);
}

bool EditTableDialog()
{
    if (TableDialogHook())
        return TableDialogHook()();
    return false;
}

QChar ChooseTableSeparator(QWidget *, QChar)
{
    return QChar();
}

void PlaceTableStep(bool)
{
}
