// The fastener library as the drawing generator's hole symbols take it in:
// the fastener selector's cache walked depth first, each fitting file and
// parametric fastener built in a temporary model context.
#pragma once

#include "drawings/DrawingsLinks.h"

#include <QString>

namespace FormFastenerSelector {
class TFastenerCache;
}

class TDrawingsFastenerLibrary : public drawings::IFastenerLibrary
{
public:
    // The library of the settings' fastener and fragment folders.
    void ForEachFastener(const std::function<void(const TFastener &)> &Take) override;
    // The library of the given folders (ending with a delimiter).
    static void ForEachFastener(const QString &FastPath, const QString &FragmentPath,
                                const std::function<void(const TFastener &)> &Take);
};

// Installs it as the drawing generator's fastener library (start-up).
void RegisterDrawingsFastenerLibrary() noexcept;
