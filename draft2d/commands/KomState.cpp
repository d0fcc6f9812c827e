/*
 * Makes the geometry commands' scratch on first request and stores it together with the function
 * that deletes it.
 */
#include "KomStateImpl.h"

namespace {

void FreeCommandState(TDraftCommandState *State)
{
    delete State;
}

} // namespace

TDraftCommandState &CommandState()
{
    TDraftState &s = DraftState();
    if (!s.CommandState)
        s.CommandState = {new TDraftCommandState, &FreeCommandState};
    return *s.CommandState;
}
