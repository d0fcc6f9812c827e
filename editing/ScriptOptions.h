// The typed parameter tree of a tool's panel.
#pragma once

class TScriptOptions
{
public:
    TScriptOptions();
    virtual ~TScriptOptions();
};
