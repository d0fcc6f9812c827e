/*
 * Loads a fastener library into a cache that lives for one call and hands its fittings to a
 * callback one by one. The folders come from the settings or from the caller, and both entries end
 * in the same recursive walk. Saved fittings are read from disk, parametric ones are made anew,
 * and what is not a fitting or cannot be read is passed over.
 */
#include "tools/DrawingsFastenerLibrary.h"

#include "tools/FastenerCache.h"

#include "core/VorParams.h"
#include "core/VorParamsPaths.h"
#include "furniture/ParamFasteners.h"
#include "furniture/XBS3DFileLoaders.h"
#include "kernel3d/Designer3D.h"
#include "platform/SysUtils.h"

namespace {

// Named one by one: the namespace's own TFastenerCache must not meet the
// furniture one in the units compiled with this one.
using FormFastenerSelector::TCacheFast;
using FormFastenerSelector::TCacheFastDir;
using FormFastenerSelector::TCacheFastFile;
using FormFastenerSelector::TCacheFastList;
using FormFastenerSelector::TCacheFastParam;

void Walk(TCacheFastDir &Dir, const std::function<void(const TFastener &)> &Take)
{
    TCacheFastList &list = Dir.List();
    for (size_t i = 0; i < list.size(); ++i) {
        TCacheFast *node = list[i].get();
        if (auto *dir = dynamic_cast<TCacheFastDir *>(node)) {
            Walk(*dir, Take);
        } else if (auto *file = dynamic_cast<TCacheFastFile *>(node)) {
            // The context is declared first, so it outlives the fitting built in it; Take gets a
            // reference that is good for the length of the call.
            TDesigner3D temp;
            T3DPtr<TFastener> fastener;
            try {
                fastener = LoadFastener(file->Path, &temp);
            } catch (const Exception &) {
                continue;   // not a fitting, or a file that cannot be read
            }
            // Take runs outside the try, so an exception it throws reaches the caller instead of
            // passing for an unreadable file.
            if (fastener)
                Take(*fastener);
        } else if (auto *param = dynamic_cast<TCacheFastParam *>(node)) {
            if (!param->Param)
                continue;
            TDesigner3D temp;
            TObject3DPtr made = param->Param->MakeObject(&temp);
            if (auto *fastener = dynamic_cast<TFastener *>(made.get()))
                Take(*fastener);
        }
    }
}

} // namespace

void TDrawingsFastenerLibrary::ForEachFastener(const QString &FastPath, const QString &FragmentPath,
                                               const std::function<void(const TFastener &)> &Take)
{
    FormFastenerSelector::TFastenerCache cache;
    cache.Load(FastPath, FragmentPath);
    Walk(cache, Take);
}

void TDrawingsFastenerLibrary::ForEachFastener(const std::function<void(const TFastener &)> &Take)
{
    // Without loaded settings there are no folders to read, and Take is not called.
    if (!VtParams)
        return;
    ForEachFastener(VtParams->Paths()->FAST.Path(), VtParams->Paths()->FRW.Path(), Take);
}

void RegisterDrawingsFastenerLibrary() noexcept
{
    static TDrawingsFastenerLibrary library;
    drawings::SetFastenerLibrary(&library);
}
