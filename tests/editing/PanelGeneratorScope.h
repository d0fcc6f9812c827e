// The drawing generator installed for the panel editor while a test runs,
// on fresh drawing settings (the defaults: no settings file is read from the
// test's folders).
#pragma once

#include "drawings/DrawingsParams.h"
#include "editing/PanelButtSpecznaks.h"
#include "tools/DrawingsPanelGenerator.h"

struct TPanelGeneratorScope
{
    TPanelGeneratorScope()
    {
        drawings::FreeCreateDrawingsParams();
        SetPanelDrawingGenerator(&Generator);
    }
    ~TPanelGeneratorScope()
    {
        SetPanelDrawingGenerator(nullptr);
        drawings::FreeCreateDrawingsParams();
    }
    TPanelGeneratorScope(const TPanelGeneratorScope &) = delete;
    TPanelGeneratorScope &operator=(const TPanelGeneratorScope &) = delete;

    TDrawingsPanelGenerator Generator;
};
