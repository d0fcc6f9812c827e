#include "ScriptOptions.h"

TScriptOptions::TScriptOptions() = default;
TScriptOptions::~TScriptOptions() = default;
