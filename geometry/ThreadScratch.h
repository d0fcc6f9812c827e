// Scratch arrays kept per thread from call to call.
#pragma once

#include <memory>

// Lends the calling thread's TStore to one user at a time: a user made while
// another one on the same thread holds it (a nested call) gets a store of its
// own. Arrays that are built over and over would otherwise cost an
// allocation and page faults every time. On return the thread's store is
// handed to TStore::Recycle(), which empties it or lets go of arrays that
// grew large; a store of its own just dies.
template <class TStore>
class TThreadScratch
{
    std::unique_ptr<TStore> FOwn;   // declared before Store, which Take sets

public:
    TThreadScratch() : Store(Take()) {}
    ~TThreadScratch()
    {
        if (FOwn)
            return;
        Store.Recycle();
        Slot().Busy = false;
    }
    TThreadScratch(const TThreadScratch &) = delete;
    TThreadScratch &operator=(const TThreadScratch &) = delete;

    TStore &Store;

private:
    struct TSlot
    {
        TStore Store;
        bool Busy = false;
    };
    static TSlot &Slot()
    {
        thread_local TSlot slot;
        return slot;
    }
    TStore &Take()
    {
        TSlot &slot = Slot();
        if (!slot.Busy) {
            slot.Busy = true;
            return slot.Store;
        }
        FOwn = std::make_unique<TStore>();
        return *FOwn;
    }
};
