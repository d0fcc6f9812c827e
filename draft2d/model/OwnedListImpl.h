// Checked access to the owning lists of the drafting records. Private to the
// drafting model's sources.
#pragma once

#include "platform/SysUtils.h"

#include <memory>
#include <vector>

// Item I of an owning list; EListError when I is out of range.
template <typename T, typename A>
T &OwnedItem(const std::vector<std::unique_ptr<T>, A> &Items, int I)
{
    if (I < 0 || I >= int(Items.size()))
        RaiseListIndexError(I);
    return *Items[size_t(I)];
}
