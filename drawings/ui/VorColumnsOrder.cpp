#include "drawings/ui/VorColumnsOrder.h"

bool ShowColumnsOrder(drawings::TOutInfoFormat *, QWidget *)
{
    return false;
}
