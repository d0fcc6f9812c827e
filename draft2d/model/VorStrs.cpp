/*
 * Looks up the names of hatch materials and line types by number and returns them translated, or
 * an empty string when the number is out of range.
 */
#include "draft2d/model/VorStrs.h"

#include "core/Localization.h"

namespace {

// The place in the table is the index, so reordering changes meanings; a missing entry would
// compile as a null pointer.
const char *const HatchMaterials[HatchMaterialCount] = {
    "Металл", "Неметалл", "Камень", "Керамика", "Бетон", "Стекло", "Вода", "Грунт", "Дерево",
};

const char *const LineTypes[LineTypeNameCount] = {
    "Вспомогательная",
    "Сплошная толстая основная",
    "Сплошная тонкая",
    "Штриховая",
    "Штрихпунктирная тонкая",
    "Штрихпунктирная утолщенная",
    "Сплошная волнистая",
    "Штрихпунктирная с двумя точками тонкая",
    "Заданной толщины",
    "Сплошная тонкая с изломами",
};

} // namespace

// Translated on every call, so that a switch of the language needs no refill.
QString HatchMaterialName(int Index)
{
    return Index >= 0 && Index < HatchMaterialCount ? TranslateText(HatchMaterials[Index]) : QString();
}

QString LineTypeName(int Code)
{
    return Code >= 0 && Code < LineTypeNameCount ? TranslateText(LineTypes[Code]) : QString();
}
