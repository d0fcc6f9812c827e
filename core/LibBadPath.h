// The error of a library path that names nothing valid.
#pragma once

#include "core/LibManager.h"
#include "core/Localization.h"

[[noreturn]] inline void RaiseBadPath()
{
    throw ELibraryError(TranslateText("Неправильно указан путь в библиотеке"));
}
