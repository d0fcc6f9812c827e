// A database file that is there but can't be read must not be replaced by
// what the program fell back to (the list it had, the defaults): the user's
// data would be gone at the next save. The guard remembers such a failed load
// until the file loads, is removed, or is written on purpose.
#pragma once

#include <QString>

#include <functional>

class TXBSNode;

class TUnreadFileGuard
{
public:
    // After a load of FileName; Failed when it raised. A missing file is no
    // failure: writing it loses nothing.
    void Loaded(const QString &FileName, bool Failed);
    // An explicit save wrote FileName, which may be written again from now.
    void Saved(const QString &FileName);
    // The last load failed on a file that was there.
    bool Failed() const noexcept { return !FFileName.isEmpty(); }
    // EWriteError with MessageFormat translated (%s: the file name) when the
    // last load of FileName failed and the file is still there.
    void CheckOverwrite(const QString &FileName, const char *MessageFormat) const;

private:
    QString FFileName;   // the file whose load failed; empty when none
};

// One line of a base's warning about a member it left out: the member's name
// (its stored text under NameKey, else "без имени") and the field that could
// not be read with what is stored there ("«Конфирмат»: L = NAN"). The field is
// found by reading the member again with Read, one field left out at a time
// (nested ones too); Reason stands where no field alone is at fault.
QString StoredMemberNote(const TXBSNode *Member, const char *NameKey, const QString &Reason,
                         const std::function<void(TXBSNode *)> &Read);
