// A door library: the door designs a user keeps together, with the door
// library file (".qdl", a structured binary document) they are read from and
// written to.
#pragma once

#include "doors/DoorsClasses.h"

#include "platform/Classes.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <vector>

class TDoorParamsCutting;
class TDoorParamsPanels;
class TXBSDoc;
class TXBSNode;

class TDoorsLibrary : public TObject
{
public:
    TDoorsLibrary();
    ~TDoorsLibrary() override;
    TDoorsLibrary(const TDoorsLibrary &) = delete;
    TDoorsLibrary &operator=(const TDoorsLibrary &) = delete;

    // --- the designs (owned) -----------------------------------------------
    // The designs of kinds this program reads; the stored designs of other
    // kinds are kept aside (see LoadFromRoot) and are not among them.
    int Count() const noexcept { return static_cast<int>(FItems.size()); }
    // EListError outside 0..Count-1.
    TDrParamsCustom *Items(int Index) const;
    // -1 when the design is not in the library.
    int IndexOf(const TDrParamsCustom *Item) const noexcept;
    // Appends; the library owns the design. Returns it.
    TDrParamsCustom *Add(std::unique_ptr<TDrParamsCustom> Item);
    // Frees the design at Index (EListError outside the list).
    void Delete(int Index);
    // Frees every design, the kept ones too.
    void Clear() noexcept;

    // The library differs from its file; the caller sets it when designs change.
    bool IsChanged() const noexcept { return FIsChanged; }
    void SetIsChanged(bool AValue) noexcept { FIsChanged = AValue; }
    // The UID the next new design gets.
    int NextUID() const noexcept { return FNextUID; }
    // One line per design read whose door sheet has no thickness (it builds
    // doors of none), naming the design and what is stored; emptied by Clear.
    const QStringList &SheetNotes() const noexcept { return FSheetNotes; }

    // --- files -------------------------------------------------------------------
    // Empties the library, then reads a ".qdl" file (the extension in any
    // case). False for a missing file, another extension, an old ".dat"
    // library (not imported) or a file the document reader rejects (the
    // library then holds what could be read). A design that fails to load
    // raises its error and adds nothing.
    bool LoadFromFile(const QString &FileName);
    // The next UID from "UID", then every child with a known kind of design
    // appended (the library is not emptied first). A child whose "Type"
    // names a kind no class is registered for (a design of a kind that came
    // later, or of a newer program) is kept as a copy of its node in its
    // place, so that saving writes it back unchanged; children without a
    // kind are skipped.
    void LoadFromRoot(TXBSNode *Node);
    // Replaces Node's children with "UID" and the designs, "Node0", "Node1" …
    // sorted by name (ordinal, case-sensitive; a kept node by its stored
    // "Name"); the library takes that order.
    void SaveToRoot(TXBSNode *Node);
    // The whole file, root "DoorsLibrary" with "Version" 1 first, written
    // through a temporary file renamed over the old one. Errors propagate.
    void SaveToFile(const QString &FileName);

    // --- new designs -------------------------------------------------------------
    // A new design of ItemClass (a TDrParamsCustom class with an invokable
    // constructor): the next UID, the kind's defaults and a name that no
    // design of that class (or a class derived from it) has, case ignored:
    // its default name, else that name with " 1", " 2" … Appended and owned
    // by the library. Kept designs count: a UID one of them holds is passed
    // over, and its name is taken for its own kind and the classes it
    // derives from.
    TDrParamsCustom *NewItem(TDrParamsClass ItemClass);
    template <class T>
    T *NewItem()
    {
        return static_cast<T *>(NewItem(&T::staticMetaObject));
    }
    TDoorParamsPanels *NewDoorPanels();
    TDoorParamsCutting *NewDoorCutting();

private:
    // A design in its place in the library: one of a kind this program
    // reads, or the node of a design of another kind, kept as it was read.
    struct TEntry
    {
        std::unique_ptr<TDrParamsCustom> Design;
        TXBSNode *Kept = nullptr;   // its copy in FKept; null for a design
        int32_t KeptType = 0;   // as stored: maybe no kind this program knows
        QString KeptName;
        std::optional<int32_t> KeptUID;
        const QString &Name() const noexcept { return Design ? Design->Name() : KeptName; }
    };

    // The first design of ItemClass or a class derived from it named Name,
    // case ignored; null when none.
    TDrParamsCustom *FindItem(const QString &Name, TDrParamsClass ItemClass) const;
    // Name is taken for a new design of ItemClass, whose own kind is Kind:
    // by a design (FindItem) or by a kept design that could be of that class.
    bool NameTaken(const QString &Name, TDrParamsClass ItemClass, TDrParamsCustom::TDrParamsType Kind) const;
    bool UIDTaken(int32_t UID) const noexcept;
    // The first of Base + " 1", " 2" … that NameTaken gives free.
    QString FreeNumberedName(const QString &Base, TDrParamsClass ItemClass, TDrParamsCustom::TDrParamsType Kind) const;
    void WriteDesigns(TXBSNode *Node);
    // LoadFromRoot; Owned, when given, is Node's document, which the library
    // may keep for the kept nodes instead of copying them.
    void ReadRoot(TXBSNode *Node, std::unique_ptr<TXBSDoc> Owned);

    std::vector<TEntry> FEntries;        // in the library's order, owning
    std::vector<TDrParamsCustom *> FItems;   // the designs of FEntries, in order
    std::unique_ptr<TXBSDoc> FKept;      // the kept nodes (in the file read, or copies)
    int FNextUID = 0;
    bool FIsChanged = false;
    QStringList FSheetNotes;
};

// The importer of the older binary door libraries (".dat"): their format is
// not read by this program, so every operation imports nothing.
class TDoorsImporter : public TObject
{
public:
    bool LoadLibraryFromFile(const QString &FileName, TDoorsLibrary *ADoorLib);
    bool LoadParamsFromFile(const QString &FileName, std::unique_ptr<TDoorParamsCustom> &ADoor);
    bool SupportFormat(const QString &Ver);
};
