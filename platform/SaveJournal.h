// Recovery copies of files written in place. Where a folder takes no new
// file, a save overwrites the old bytes directly; a save killed half-way
// would leave new bytes up to the kill and old ones after it. So before the
// first byte is overwritten, the old content goes to a recovery copy in the
// user's cache folder (named after the file's path, with the path, the file's
// inode and a checksum in its header), synced with its folder; the copy goes
// once the new content is synced. Whoever opens the file next and finds the
// copy puts the old bytes back. A copy that is cut or damaged was being
// written when the save died, before the file was touched: it is removed.
// The save holds a lock on its copy, so that a copy found while its save is
// still going on is left alone.
#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>

class TInPlaceIo;

// Writes Size bytes at Data to Fd from offset At through Io, in pieces as
// the system takes them: 0, or the error (ENOSPC when nothing more goes in).
int WriteAll(TInPlaceIo &Io, int Fd, const char *Data, int64_t Size, int64_t At);

// The folder of the recovery copies: a folder of ours in the user's cache
// folder; empty when the system names none.
QString SaveJournalFolder();

// Puts back the old content of FileName when a save that wrote it in place
// was interrupted, and removes the recovery copy. 0 when the file is sound
// (no copy, the copy restored or dropped, or its save still going on), else
// the error that kept the old bytes from going back (the copy stays).
int RecoverInterruptedSave(const QString &FileName);
int RecoverInterruptedSave(const QString &FileName, TInPlaceIo &Io);
// The same for the file open at Fd.
int RecoverInterruptedSaveOf(int Fd, TInPlaceIo &Io);

// The recovery copy of one in-place save of the file open at Fd (for
// writing). Lock() first, before the old bytes are read: it takes the lock
// and puts back what an interrupted save left. Keep() writes the copy and
// syncs it; Drop() removes it once the file holds its new content, synced.
// The destructor releases the lock; a copy that was written and not dropped
// stays (the old bytes could not be put back after a failed write).
class TSaveJournal
{
public:
    // FileName finds the file's path where the system can't tell it from Fd.
    TSaveJournal(int Fd, const QString &FileName);
    ~TSaveJournal();
    TSaveJournal(const TSaveJournal &) = delete;
    TSaveJournal &operator=(const TSaveJournal &) = delete;

    int Lock(TInPlaceIo &Io);
    int Keep(const char *Old, int64_t Size, TInPlaceIo &Io);
    int Drop(TInPlaceIo &Io);
    // The copy could not be made (Lock or Keep failed): the save is refused
    // for want of room in Folder(), the file untouched.
    bool Failed() const noexcept { return FFailed; }
    const QString &Folder() const noexcept { return FFolder; }

private:
    int Fail(int Err);

    int FFd;
    QString FFileName;
    QString FFolder;
    QByteArray FCanonical;   // the file's path, links followed
    QByteArray FPath;        // the copy's path
    int FJournal = -1;
    bool FKept = false;
    bool FFailed = false;
};
