// Messages collected during a job (checks, imports, builds) to be
// shown together afterwards: each with its kind and, optionally, the object it
// is about (not owned: the list never frees it).
#pragma once

#include <QString>

#include <cstdint>
#include <vector>

class TObject;

enum TInfoMessageKind : uint8_t { imkInfo, imkHint, imkWarning, imkError };

struct TInfoMessage
{
    QString Text;
    TInfoMessageKind Kind = imkInfo;
    TObject *Data = nullptr;
};

class TMessageList
{
public:
    void Msg(const QString &AMsg, TInfoMessageKind MsgType) { Msg(AMsg, MsgType, nullptr); }
    void Msg(const QString &AMsg, TInfoMessageKind MsgType, TObject *Data);

    int Count() const noexcept { return int(FItems.size()); }
    bool IsEmpty() const noexcept { return FItems.empty(); }
    // EListError "List index out of bounds (%d)" outside 0..Count-1.
    const TInfoMessage &Items(int Index) const;
    const TInfoMessage &operator[](int Index) const { return Items(Index); }
    void Clear() noexcept { FItems.clear(); }

    std::vector<TInfoMessage>::const_iterator begin() const noexcept { return FItems.begin(); }
    std::vector<TInfoMessage>::const_iterator end() const noexcept { return FItems.end(); }

private:
    std::vector<TInfoMessage> FItems;
};
