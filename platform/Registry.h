// The system registry of the earlier platform, of which the settings read one
// value. There is no registry here: the stand-in finds nothing, so callers take
// their documented fallback; tests pass a registry of their own.
#pragma once

#include <QString>

class IRegistry
{
public:
    virtual ~IRegistry();
    // The text value Name of the local-machine key Key ("SOFTWARE\Blum\DYNALOG").
    // False when the key does not exist or does not open, or has no such value.
    virtual bool ReadString(const QString &Key, const QString &Name, QString &Value) = 0;
};

// The stand-in: every key is missing.
IRegistry &LocalMachineRegistry();
