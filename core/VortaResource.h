// The suite's named resource streams: files "<type>/<name>" under the Qt
// resource folder ":/VortaResource", or else under the folder "VortaResource"
// beside the program or in the shared data folder (ShippedFile).
#pragma once

#include <QString>

#include <memory>

class TStream;

class TVortaResource
{
public:
    // A read-only stream over the resource (the caller owns it); null when
    // there is no such resource, ResName is empty or the resources are not
    // there. The first call looks for them and, when they are missing, tells
    // the user once for the whole run.
    static std::unique_ptr<TStream> GetStream(const QString &ResName, const QString &ResType);
    // The same on the resources under Root (no message).
    static std::unique_ptr<TStream> GetStream(const QString &Root, const QString &ResName, const QString &ResType);
};
