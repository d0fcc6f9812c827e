// The autosave copies of a running host. Every host writes into a folder of
// its own below the settings' autosave folder ("Talvenor2D-<pid>-<n>"),
// claimed by a lock file beside it ("<folder>.lock") that the host holds
// while it runs, so that two hosts never write over each other's copies.
// The system releases the lock of a host that dies; the next host to start
// finds the folder with a lock nobody holds and offers its copies back.
// Copies named the old way directly in the autosave folder
// ("AutoSave<n>_<caption>.ldw") have no owner and are offered too.
#pragma once

#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

class QLockFile;

class THostAutoSaves
{
public:
    // Root: the autosave folder (with or without its trailing slash).
    explicit THostAutoSaves(const QString &Root);
    // Lets the folder go as it is (a normal exit calls Remove first).
    ~THostAutoSaves();
    THostAutoSaves(const THostAutoSaves &) = delete;
    THostAutoSaves &operator=(const THostAutoSaves &) = delete;

    // This host's folder with a trailing slash, made and locked on first
    // use; empty when it cannot be made.
    QString Folder();
    // The folder as made so far: empty before the first Folder and after
    // Remove (never makes one).
    const QString &MadeFolder() const noexcept { return FFolder; }
    // The host's folder with its copies deleted and its lock let go.
    void Remove();

    // The copies no running host owns: those of folders whose lock nobody
    // holds (locked now by this object until Keep, Forget or destruction)
    // and the old-style ones.
    class TOrphans
    {
    public:
        TOrphans();
        ~TOrphans();
        TOrphans(TOrphans &&) noexcept;
        TOrphans &operator=(TOrphans &&) noexcept;

        // The sheet copies, oldest first.
        QStringList Files;
        // The window caption each copy was written for.
        static QString CaptionOf(const QString &File);
        // Every copy deleted with the folders found (a copy taken over was
        // deleted before); the locks let go.
        void Forget();
        // The copies left for the next start; the locks let go.
        void Keep();

    private:
        friend class THostAutoSaves;
        QStringList FFolders;
        std::vector<std::unique_ptr<QLockFile>> FLocks;
    };
    // The orphans in Root; folders of gone hosts with no sheet copy in them
    // are cleared away on the way.
    static TOrphans FindOrphans(const QString &Root);

private:
    QString FRoot;
    QString FFolder;
    std::unique_ptr<QLockFile> FLock;
};
