// Folder watcher: a worker thread that blocks on the system's change
// notification for a folder (or for one file in a folder) and calls a handler
// on the main thread for each change.
#pragma once

#include "platform/Events.h"
#include "platform/Threads.h"

#include <QString>

#include <cstdint>

// Change-notification filter bits. The values are those callers and stored
// options use.
inline constexpr uint32_t FILE_NOTIFY_CHANGE_FILE_NAME = 0x001;
inline constexpr uint32_t FILE_NOTIFY_CHANGE_DIR_NAME = 0x002;
inline constexpr uint32_t FILE_NOTIFY_CHANGE_ATTRIBUTES = 0x004;
inline constexpr uint32_t FILE_NOTIFY_CHANGE_SIZE = 0x008;
inline constexpr uint32_t FILE_NOTIFY_CHANGE_LAST_WRITE = 0x010;
inline constexpr uint32_t FILE_NOTIFY_CHANGE_LAST_ACCESS = 0x020;
inline constexpr uint32_t FILE_NOTIFY_CHANGE_CREATION = 0x040;
inline constexpr uint32_t FILE_NOTIFY_CHANGE_SECURITY = 0x100;

// The state of one watched file; all zero for a file that is not there.
// Attributes are the file's mode bits; times are nanoseconds since 1970
// (creation is 0 where the file system does not keep it). Only compared in
// memory, never stored, so it keeps natural alignment.
struct TFileState {
    uint8_t Exists;
    uint32_t SizeLow;
    uint32_t SizeHigh;
    uint32_t Attributes;
    uint64_t LastWriteTime;
    uint64_t CreationTime;
    uint64_t LastAccessTime;
};

TFileState GetFileState(const QString &FileName);

// Changed when the file appeared or vanished, or when a member the filter
// selects differs (0x4 attributes, 0x8 size, 0x10 last write, 0x20 last
// access, 0x40 creation).
bool FileStateChanged(const TFileState &Old, const TFileState &New, uint32_t Filter) noexcept;

class TDirThread : public TThread
{
public:
    using TDirEvent = TMethod<>;

    // Watches ADirectory (with its subfolders when ASubtree), or, when
    // AFileName is not empty, that one file in its folder. Starts at once, one
    // step below normal priority. A folder that can't be watched ends the
    // thread silently.
    TDirThread(const QString &ADirectory, const QString &AFileName, bool ASubtree, uint32_t ANotifyFilter,
               const TDirEvent &AEvent);
    ~TDirThread() override;

    // The folder a single file is watched through: the part before the last
    // separator ('/' or '\'); "/" for a file in the root; empty without a
    // separator.
    static QString FolderOfFile(const QString &FileName);

protected:
    void Execute() override;

private:
    void Notify();

    QString prDirectory;
    QString prFileName;
    TEvent prKillEvent;   // auto-reset
    bool prSubtree;
    uint32_t prNotifyFilter;
    TDirEvent prEvent;
};
