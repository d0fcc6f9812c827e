/*
 * Builds the refusal text of a bounded field, writing both limits with the number format of
 * FormatSettings.
 */
#include "core/FieldBounds.h"

#include "core/Localization.h"
#include "platform/SysUtils.h"

QString FieldIntervalError(const QString &Caption, double Min, double Max)
{
    return TranslateFormat("Значение поля \"%s\" должно быть в интервале от %s до %s.", Caption,
                           FloatToStr(Min, FormatSettings), FloatToStr(Max, FormatSettings));
}
