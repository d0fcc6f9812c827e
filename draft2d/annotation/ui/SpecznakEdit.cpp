#include "draft2d/annotation/ui/SpecznakEdit.h"

void SpecznakStep(bool log)
{
    (void)log;
}
