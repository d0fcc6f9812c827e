#include "draft2d/annotation/ui/FormTextParam.h"

bool EditTextParamsDialog(QWidget *)
{
    return false;
}
