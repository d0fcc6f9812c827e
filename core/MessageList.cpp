/*
 * Appends messages in call order and hands them back by index, raising an error for an index
 * outside the list.
 */
#include "core/MessageList.h"

#include "platform/SysUtils.h"

void TMessageList::Msg(const QString &AMsg, TInfoMessageKind MsgType, TObject *Data)
{
    FItems.push_back(TInfoMessage{AMsg, MsgType, Data});
}

const TInfoMessage &TMessageList::Items(int Index) const
{
    if (Index < 0 || Index >= Count())
        RaiseListIndexError(Index);
    return FItems[size_t(Index)];
}
