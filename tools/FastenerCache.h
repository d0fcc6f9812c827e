// The fastener library as one tree: the parametric base's groups and
// fasteners, the fitting files of the fastener folder and the fragment files
// of the fragment folder. The selector shows, filters and searches it without
// reading the disks each time: folders are read lazily, one level at a time,
// and of each file only its head. The program's instance (GetFastenerCache)
// follows the fastener folder of the settings and is marked stale by two
// folder watchers; it reloads on its next use. Main thread only.
//
// The names live in a namespace of their own: the furniture model's mounting
// pool is also called TFastenerCache.
#pragma once

#include "core/VtSystem.h"
#include "furniture/FurnTypes.h"

#include <QString>
#include <QStringList>

#include <atomic>
#include <memory>
#include <vector>

class TDirThread;
class TParamFastDB;
class TParamFastGroup;
class TParamFastener;
class TStream;

namespace FormFastenerSelector {

enum TCacheFastSectionMode { fsmParamteric, fsmFreeForm, fsmFragment };

// A node of the tree.
class TCacheFast
{
public:
    virtual ~TCacheFast();
    // What the tree shows.
    QString Name;
    // The identity a node is found and reselected by: the full file name of a
    // file, the group's name for a group, the group's path, a backslash and
    // Name for a parametric fastener, the fastener folder for the root; empty
    // for folders and sections.
    QString Path;
};

class TCacheFastFile;
class TCacheFastSection;

using TCacheFastList = std::vector<std::unique_ptr<TCacheFast>>;

// A node with children; a disk folder when Folder is set.
class TCacheFastDir : public TCacheFast
{
public:
    TCacheFastDir();
    ~TCacheFastDir() override;

    const QString &Folder() const noexcept { return FFolder; }
    // Drops the children (even for the same folder): the next List rereads.
    void SetFolder(const QString &AValue);
    // The children; the folder is read first when they are not yet known.
    TCacheFastList &List();
    // The children are known (List would not read the folder).
    bool Loaded() const noexcept { return FList != nullptr; }

    // Replaces the children with Path's subfolders and its "*.f*3d" files.
    // A file that cannot be opened or read is left out; the messages naming
    // the files that could not be opened are kept in Messages.
    void LoadFolder(const QString &Path);
    TCacheFastDir *AddFolder(const QString &Path);
    // Reads the file's head; null, listing nothing, for a damaged file.
    // Raises when the file cannot be opened.
    TCacheFastFile *AddFile(const QString &FileName);
    TCacheFastSection *AddSection(const QString &AName, TCacheFastSectionMode Mode);
    // The messages of the last folder reading (files that could not be opened).
    const QStringList &Messages() const noexcept { return FMessages; }

    // The filtered view of the children: how many are shown, and the shown one
    // at a zero-based index among them (null past the end).
    int GetVisibleCount(TFastFilter Filter, TParamFastFilter ParamFilter);
    TCacheFast *GetVisibleItem(int Index, TFastFilter Filter, TParamFastFilter ParamFilter);
    // The test both apply to one child.
    static bool IsVisible(const TCacheFast *Item, TFastFilter Filter, TParamFastFilter ParamFilter);

private:
    // Appends without reading the folder first.
    void Append(std::unique_ptr<TCacheFast> Node);

    std::unique_ptr<TCacheFastList> FList;
    QString FFolder;
    QStringList FMessages;
};

// A group of the parametric base.
class TCacheFastGroup : public TCacheFastDir
{
public:
    TParamFastGroup *Group = nullptr;   // the base owns it
};

class TCacheFastSection : public TCacheFastDir
{
public:
    explicit TCacheFastSection(TCacheFastSectionMode AMode) : Mode(AMode) {}
    TCacheFastSectionMode Mode;
};

// A fitting or fragment file.
class TCacheFastFile : public TCacheFast
{
public:
    // How the fitting is placed; a stored value outside the modes becomes
    // 0xFF, which no filter shows.
    uint8_t FastSetupType = fdmNone;
    // The head says the file holds no fitting of its own ("Furniture" false).
    bool ExistItems = false;
    // The article code of the object's name.
    QString Code;
};

// A parametric fastener of the base.
class TCacheFastParam : public TCacheFast
{
public:
    TParamFastener *Param = nullptr;   // its group owns it
};

// Reads the head of a fitting file into File: the native form's header
// document, or the XML form up to its "DatumMode" element (inflated as it is
// read when the file is enveloped). EReadError (or another stream error) for
// a damaged head.
void ReadFastFileHead(TStream &Stream, TCacheFastFile &File);

class TFastenerCache : public TCacheFastDir
{
public:
    TFastenerCache();
    ~TFastenerCache() override;
    TFastenerCache(const TFastenerCache &) = delete;
    TFastenerCache &operator=(const TFastenerCache &) = delete;

    TParamFastDB &ParamDB() noexcept { return *FParamDB; }
    const QString &FragmentPath() const noexcept { return FFragmentPath; }
    TCacheFastSection *Standart() const noexcept { return FStandart; }
    TCacheFastSection *FreeForm() const noexcept { return FFreeForm; }
    TCacheFastSection *Fragment() const noexcept { return FFragment; }
    bool NeedUpdate() const noexcept { return FNeedUpdate.load(); }

    // Reads the base of APath ("Fasteners.config"), moves old schemes into it,
    // rebuilds the parametric section and points the other two at the
    // folders (read when first shown). Both folders end with a delimiter.
    // Never raises for a missing or unreadable base.
    void Load(const QString &APath, const QString &AFragmentPath);
    // Reloads when stale.
    void Prepare();
    // The base's warning about members the last load left out, once per
    // load: empty when none or when already taken.
    QString TakeLeftOutMessage();
    // Marks the cache stale (the watchers' event).
    void ContentChanged() noexcept { FNeedUpdate.store(true); }
    // Rebuilds the parametric section from the base.
    void RefreshParams();
    // "Group\Name": the first group of that name (case ignored), then its
    // first fastener whose stored or shown name equals Name. Null without a
    // backslash or when nothing matches.
    TParamFastener *FindFastener(const QString &FilePath) const;

    // Follows the settings' folders: a new fastener folder gets new watchers
    // (subfolders included) on both folders and marks the cache stale.
    void SetFolders(const QString &AFastPath, const QString &AFragPath);

    // Told when the base or the tree changed (open selectors redraw).
    TMulticastEvent ChangeEvent;

private:
    void MigrateOldSchemes();

    std::unique_ptr<TParamFastDB> FParamDB;
    QString FFragmentPath;
    std::atomic<bool> FNeedUpdate{false};
    bool FLeftOutTold = false;
    TCacheFastSection *FStandart;
    TCacheFastSection *FFreeForm;
    TCacheFastSection *FFragment;
    std::unique_ptr<TDirThread> FNotify;
    std::unique_ptr<TDirThread> FFragNotify;
};

// The shown name of a parametric fastener: its stored name; unnamed holes by
// their sizes (a blind hole "DxH", a through hole "D").
QString GetParamFastenerName(const TParamFastener *Fastener);

// The program's cache: made on first use, moved to the settings' fastener
// folder when that changed, reloaded when stale.
TFastenerCache *GetFastenerCache();
// Frees it (at the end of the program; tests start afresh).
void FreeFastenerCache();

} // namespace FormFastenerSelector
