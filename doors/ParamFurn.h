// Parametric fittings: door and cabinet hardware (rails, rollers, handles,
// supports, hangers, rods, locks, lifts, profiles …) described by a handful of
// dimensions, from which a furniture block or an extruded body is built on
// demand. The kinds register their classes at start-up; this unit holds the
// common base, the type codes with their category names, the stored form, the
// list of fittings and the database file "Furniture.config".
#pragma once

#include "core/UnreadFileGuard.h"
#include "core/XBSObject.h"
#include "furniture/FurnTypes.h"
#include "furniture/ParamFastenerKinds.h"
#include "kernel3d/Kernel3DIDs.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <vector>

class T3DObjectList;
class TDesigner3D;
class TExtrusionBody;
class TFurnBlock;
class TXBSDoc;
class TXBSNode;

class TParamFurnCustom : public TXBSObject
{
    Q_OBJECT
    Q_PROPERTY(QString Material READ Material WRITE SetMaterial)
    Q_PROPERTY(int Color READ Color WRITE SetColor)
public:
    // The type codes, stored as integers under "FurnType". Scoped in the
    // class: the fastener codes of the furniture layer use the same names.
    enum TParamFurnType : uint8_t {
        pftNone, pftRailUnivers, pftRailTop, pftRailBottom, pftRollerBlockUnivers, pftRollerBlockTop,
        pftRollerBlockBottom, pftPozitioner, pftStop, pftHandleBracket, pftHandleButton, pftHandleSinkRound,
        pftHandleSinkRectangular, pftSupportCustom, pftSupportCylindrical, pftSupportKitchen, pftSupportWheel,
        pftSuspensionCustom, pftSuspensionFrontWall, pftSuspensionRearWall, pftSuspensionCutOnRear,
        pftSuspensionPlankOnSide, pftSuspensionCornetOnCover, pftSuspensionHingeOnSide, pftSaddle, pftRodTubeCircle,
        pftRodTubeEllipseSide, pftRodTubeEllipseTop, pftRodTelescopic, pftLight, pftCastleCustom, pftPlank,
        pftProfileEnd, pftProfileSeparator, pftProfileConnector, pftProfileAmortized, pftProfileDust,
        pftLiftTelescopic, pftLiftHinge, pftClip, pftCastleKey, pftCastleLock, pftRodHolder, pftProfileMask
    };
    static constexpr int LastType = pftProfileMask;
    // How a fitting is counted: by the piece or by running length.
    enum TParamFurnMatType : uint8_t { pfmtItem, pfmtPogon };

    Q_INVOKABLE TParamFurnCustom();
    ~TParamFurnCustom() override;

    const QString &Material() const noexcept { return FMaterial; }
    void SetMaterial(const QString &AValue) { FMaterial = AValue; }
    int Color() const noexcept { return FColor; }
    void SetColor(int AValue) noexcept { FColor = AValue; }
    TParamFurnType FurnType() const noexcept { return FFurnType; }
    TParamFurnMatType MatType() const noexcept { return FMatType; }
    TFastenerDatumMode DatumMode() const noexcept { return FDatumMode; }
    void SetDatumMode(TFastenerDatumMode AValue) noexcept { FDatumMode = AValue; }

    // --- the kinds ---------------------------------------------------------
    // A fitting of the code; E3DError "Invalid param Furn type" for 0, 13, 17,
    // codes past the table and codes whose kind is not registered.
    static std::unique_ptr<TParamFurnCustom> CreateNew(int AType);
    // Null for a null node; the kind of the node's "FurnType" (0 when absent,
    // which raises like CreateNew), loaded from the node.
    static std::unique_ptr<TParamFurnCustom> CreateFromNode(TXBSNode *Node);
    // The translated category name of the code; raises like CreateNew.
    static QString CategoryName(int AType);
    // The category name of a code as stored in the catalogue (untranslated);
    // empty past the table.
    static const char *CategoryText(int AType) noexcept;
    // Both stored forms equal; two nulls are equal, a null and a fitting not.
    static bool FurnEqual(const TParamFurnCustom *Furn1, const TParamFurnCustom *Furn2);

    // Kinds register their classes at start-up; a second registration of a
    // code replaces the first. Codes 0, 13 and 17 are never creatable.
    using TMaker = std::unique_ptr<TParamFurnCustom> (*)();
    static void RegisterKind(TParamFurnType Type, TMaker Maker);
    static TMaker KindMaker(int Type);

    // --- stored form -------------------------------------------------------
    // The published properties (own class first, "Material" and "Color"
    // last), then "FurnType".
    void SaveTo(TXBSNode *Node) const override;
    // The published properties present, then "FurnType" when present.
    void LoadFrom(TXBSNode *Node) override;

    // A new fitting of the same class with the same stored form; null for
    // null. Placement data and MatType/DatumMode are the constructor's.
    static std::unique_ptr<TParamFurnCustom> MakeCopy(const TParamFurnCustom *Source);
    std::unique_ptr<TParamFurnCustom> MakeCopy() const { return MakeCopy(this); }

    // --- building ----------------------------------------------------------
    // A block in DS filled by Build and built; the caller owns it. Kinds built
    // as extrusions answer with no object.
    virtual T3DPtr<TFurnBlock> MakeFurn(TDesigner3D *DS);
    // An extrusion in DS filled by BuildExtrusion and built.
    T3DPtr<TExtrusionBody> MakeExtrusion(TDesigner3D *DS);
    // Name, colour (own, else the environment's "ParamFurn"/"ColorBlock") and
    // datum mode; kinds call it first, then add their bodies and holes.
    virtual void Build(T3DObjectList *AFurn);
    // Name, texture repeat, colour ("ColorProfile") and material name.
    virtual void BuildExtrusion(TExtrusionBody *AFurn);
    // The category name of the kind, translated.
    virtual QString GetCategoryName() const;

    // "Name (Артикул 123)"; the name alone.
    QString MaterialFormat() const;
    QString MaterialFormatWithoutArt() const;

    // A hole drilled as AHole describes, at APosition in AOwner, along
    // ADirection; through holes take AThroughDepth. Nothing for a diameter
    // below the tolerance.
    static void PlaceHole(T3DObjectList *AOwner, THoleFastener *AHole, const TVector3d &APosition,
                          const TVector3d &ADirection, double AThroughDepth = 1.0);

protected:
    void SetFurnType(TParamFurnType AValue) noexcept { FFurnType = AValue; }
    void SetMatType(TParamFurnMatType AValue) noexcept { FMatType = AValue; }

private:
    QString FMaterial;
    int FColor = 0x1FFFFFFF;
    TParamFurnType FFurnType = pftNone;
    TParamFurnMatType FMatType = pfmtItem;
    TFastenerDatumMode FDatumMode = fdmFace;
};

using TParamFurnType = TParamFurnCustom::TParamFurnType;

// A set of type codes.
class TParamFurnTypes
{
public:
    constexpr TParamFurnTypes() = default;
    constexpr TParamFurnTypes(std::initializer_list<TParamFurnType> Types)
    {
        for (TParamFurnType t : Types)
            FBits |= uint64_t(1) << t;
    }
    constexpr bool Contains(int Type) const noexcept
    {
        return Type >= 0 && Type <= TParamFurnCustom::LastType && (FBits >> Type) & 1;
    }
    constexpr bool Empty() const noexcept { return FBits == 0; }

private:
    uint64_t FBits = 0;
};

// One drilled hole of a lock or plank: its place and the hole it drills.
class TParamFurnHole : public TXBSObject
{
    Q_OBJECT
    Q_PROPERTY(double X READ X WRITE SetX)
    Q_PROPERTY(double Y READ Y WRITE SetY)
    Q_PROPERTY(TBlindHoleFastener *Hole READ Hole)
public:
    Q_INVOKABLE TParamFurnHole();
    ~TParamFurnHole() override;

    double X() const noexcept { return FX; }
    void SetX(double AValue) noexcept { FX = AValue; }
    double Y() const noexcept { return FY; }
    void SetY(double AValue) noexcept { FY = AValue; }
    TBlindHoleFastener *Hole() const noexcept { return &FHole; }

private:
    double FX = 0;
    double FY = 0;
    // Held in place: a fitting loads many holes, each its own allocation.
    mutable TBlindHoleFastener FHole;
};

// An ordered list of fittings; owns them unless made as a view of another list.
// A list read from a file also keeps, each in its place among the fittings,
// copies of the stored nodes of fittings that can't be made here (a kind not
// known or not registered, a node that fails to read), so that saving the list writes them back
// unchanged. They are not fittings: the items, counts and lists by type never
// show them.
class TParamFurnList
{
public:
    explicit TParamFurnList(bool AOwnsObjects = true);
    virtual ~TParamFurnList();
    TParamFurnList(const TParamFurnList &) = delete;
    TParamFurnList &operator=(const TParamFurnList &) = delete;

    bool OwnsObjects() const noexcept { return FOwnsObjects; }
    int Count() const noexcept { return static_cast<int>(FItems.size()); }
    // EListError outside 0..Count-1.
    TParamFurnCustom *Items(int Index) const;
    TParamFurnCustom *operator[](int Index) const { return Items(Index); }
    int IndexOf(const TParamFurnCustom *Item) const noexcept;
    // An owning list takes the fitting over; EListError for a list that does
    // not own its items.
    TParamFurnCustom *Add(std::unique_ptr<TParamFurnCustom> Item);
    // For a list that does not own its items.
    void Add(TParamFurnCustom *Item);
    // Frees the item when owned.
    void Delete(int Index);
    // The fittings and the kept nodes.
    void Clear() noexcept;
    // The stored nodes kept for fittings that can't be made.
    int KeptNodeCount() const noexcept { return static_cast<int>(FKept.size()); }

    // Appends to List every item whose code is in Types (shared, not copied).
    void GetListByTypes(const TParamFurnTypes &Types, TParamFurnList &List) const;
    // The same, as display lines with the fittings attached.
    void GetListByTypes(const TParamFurnTypes &Types, QStringList &Lines, std::vector<TParamFurnCustom *> &Objects,
                        bool AWithArt) const;
    // Appends one line per item (MaterialFormat, or without the article) and
    // the item itself to Objects.
    void FillStringList(QStringList &Lines, std::vector<TParamFurnCustom *> &Objects, bool AWithArt) const;

protected:
    // A stored node kept in the list, and the index of the fitting it stands
    // before (Count when after the last).
    struct TKeptNode
    {
        const TXBSNode *Node;
        int Before;
    };
    // The items and kept nodes of Source (a list owning its items like this
    // one), moved in after this list's are freed.
    void TakeItems(TParamFurnList &Source) noexcept;
    // Takes over the document a file was read into and keeps the given nodes
    // of it, in order, in place of the ones kept before.
    void KeepNodes(std::unique_ptr<TXBSDoc> Doc, std::vector<TKeptNode> Nodes) noexcept;
    // Appends to Root one copy of each fitting (its SaveTo) and kept node, in
    // list order, named "Fastener".
    void SaveItems(TXBSNode *Root) const;

private:
    std::vector<TParamFurnCustom *> FItems;
    bool FOwnsObjects;
    // The document the kept nodes belong to (the file as read: copying each
    // node out of it would cost far more than the read), and the nodes.
    std::unique_ptr<TXBSDoc> FKeptDoc;
    std::vector<TKeptNode> FKept;
};

// The fittings database: a list that remembers the file it came from.
class TParamFurnDB : public TParamFurnList
{
public:
    TParamFurnDB() : TParamFurnList(true) {}

    const QString &FileName() const noexcept { return FFileName; }
    // The file exists but could not be read at the last load: Flush then
    // refuses to write over it.
    bool LoadFailed() const noexcept { return FGuard.Failed(); }

    // A new fitting of the code, appended; raises like CreateNew.
    TParamFurnCustom *AddNew(int AType);
    // Some item stores the same form as Original (Original itself counts).
    bool FindDuplicate(const TParamFurnCustom *Original) const;

    // Remembers AFileName, then replaces the fittings with the file's "Fastener"
    // nodes; a node of a kind that can't be made here, or that can't be read,
    // is kept as it is stored. A missing or unreadable file
    // leaves the list as it was; never raises.
    void LoadFromFile(const QString &AFileName);
    // The root with one "Fastener" node per item and kept node; write errors
    // reach the caller.
    void SaveToFile(const QString &AFileName);
    // SaveToFile to FileName when there is one. Raises EWriteError, writing
    // nothing, when the file exists and its last load failed.
    void Flush();
    // The warning for the fittings of a known kind the last load could not
    // read (kept as stored), naming each and what is stored; empty when none.
    QString LeftOutMessage() const;

private:
    QString FFileName;
    TUnreadFileGuard FGuard;
    QStringList FUnreadNotes;
};
