// Parametric fasteners: a fitting described by a few dimensions (a screw by
// its diameters and length, a cam tie by its bores, a hinge by its cup and
// plate bores …) from which a real fitting with its holes is made for the
// thicknesses of the panels it joins. Descriptions are grouped by kind; the
// groups form the user's database file. The kinds themselves:
// ParamFastenerKinds.h.
#pragma once

#include "core/UnreadFileGuard.h"
#include "core/XBSObject.h"
#include "furniture/Fasteners.h"
#include "furniture/FurnTypes.h"

#include <QString>

#include <memory>
#include <vector>

class T3DObjectList;
class TDesigner3D;
class TModelLimits;
class TXBSNode;
class TXmlNode;

class TParamFastener : public TXBSObject
{
    Q_OBJECT
    Q_PROPERTY(QString Name READ Name WRITE SetName)
    Q_PROPERTY(QString Elements READ Elements WRITE SetElements)
    Q_PROPERTY(int Color READ Color WRITE SetColor)
    Q_PROPERTY(QString Path READ Path WRITE SetPath)
public:
    Q_INVOKABLE TParamFastener();
    ~TParamFastener() override;

    // A new description of the kind's class; E3DError "Invalid param
    // fastener type" for a code no kind registered.
    static std::unique_ptr<TParamFastener> CreateNew(TParamFastType Type);
    // Null for a null node; the class from the node's "Class".
    static std::unique_ptr<TParamFastener> CreateFromNode(TXBSNode *Node);
    static std::unique_ptr<TParamFastener> CreateFromNodeXML(TXmlNode Node);
    // Both serialise to identical document data.
    static bool FastenerEqual(const TParamFastener *Fast1, const TParamFastener *Fast2);
    // Kinds register their class at start-up (RegisterParamFastenerKinds).
    // Codes 1 to 13; a second registration of a code replaces the first.
    using TMaker = std::unique_ptr<TParamFastener> (*)();
    static void RegisterKind(TParamFastType Type, TMaker Maker);
    // Null for a code no kind registered.
    static TMaker KindMaker(TParamFastType Type);

    TParamFastType Type() const noexcept { return FType; }
    const QString &Name() const noexcept { return FName; }
    void SetName(const QString &AValue) { FName = AValue; }
    // Component names, one per line, lines separated by the vertical tab.
    const QString &Elements() const noexcept { return FElements; }
    void SetElements(const QString &AValue) { FElements = AValue; }
    int Color() const noexcept { return FColor; }
    void SetColor(int AValue) noexcept { FColor = AValue; }
    // The group the description belongs to.
    const QString &Path() const noexcept { return FPath; }
    void SetPath(const QString &AValue) { FPath = AValue; }
    TFastenerDatumMode DatumMode() const noexcept { return FDatumMode; }
    void SetDatumMode(TFastenerDatumMode AValue) noexcept { FDatumMode = AValue; }
    double InterfacialAngle() const noexcept { return FInterfacialAngle; }
    void SetInterfacialAngle(double AValue) noexcept { FInterfacialAngle = AValue; }
    double HingeOffset() const noexcept { return FHingeOffset; }
    void SetHingeOffset(double AValue) noexcept { FHingeOffset = AValue; }
    double Thickness1() const noexcept { return FThickness1; }
    void SetThickness1(double AValue) noexcept { FThickness1 = AValue; }
    double Thickness2() const noexcept { return FThickness2; }
    void SetThickness2(double AValue) noexcept { FThickness2 = AValue; }
    double DefaultThroughDepth() const noexcept { return FDefaultThroughDepth; }
    void SetDefaultThroughDepth(double AValue) noexcept { FDefaultThroughDepth = AValue; }
    const QString &DefaultMaterial() const noexcept { return FDefaultMaterial; }
    void SetDefaultMaterial(const QString &AValue) { FDefaultMaterial = AValue; }
    // Only during MakeFastener.
    TFastener *Fast() const noexcept { return FFast; }
    T3DObjectList *BodyList() const noexcept { return FBodyList; }

    // The published members, then "Class".
    void SaveTo(TXBSNode *Node) const override;
    // Name, Elements, Color and Path as made; kinds reset their dimensions.
    void SetDefaults() override;
    // The XML attribute "Class", then SaveToXML.
    void SaveToNodeXML(TXmlNode Node) const;
    // A new description of the same class assigned from this one.
    std::unique_ptr<TParamFastener> MakeCopy() const;

    // The header of every kind's fitting; kinds call it first, then add
    // holes and bodies.
    virtual void Build(TFastener *AFast);
    // The name Build gives the fitting: the description's own, or what a
    // kind names an unnamed one after.
    virtual QString FastenerName() const { return FName; }
    virtual void WriteParData(TXBSNode *Node) const;
    virtual void ReadParData(const TXBSNode *Node);
    // A new fitting in Designer, owned by the caller.
    virtual T3DPtr<TFastener> MakeFastener(TDesigner3D *Designer);
    // What installing the description makes, owned by the caller: its
    // fitting, or what a kind makes instead.
    virtual TObject3DPtr MakeObject(TDesigner3D *Designer);
    // Re-makes the fitting From with this description.
    T3DPtr<TFastener> MakeFastener(const TFastener *From, TDesigner3D *Designer);
    virtual bool IsValid() const;
    virtual void SetLimitsSize(TModelLimits *Limits) const;
    virtual void SaveToXML(TXmlNode Node) const;
    virtual void LoadFromXML(TXmlNode Node);

    // A hole of the fitting being made; null for a diameter or depth of
    // 0.001 or less; a negative depth asks for a through hole.
    THole *AddHole(const TVector3d &Dir, THoleDrillMode DrillMode, double X, double Y, double Z, double D, double H);
    // A hole of the rotating part, given at Angle and turned to InterfacialAngle.
    THole *AddRotatedHole(const TVector3d &Dir, THoleDrillMode DrillMode, double X, double Y, double Z, double D,
                          double H, double Angle);

protected:
    // Kinds set their code and datum mode in their constructors.
    void SetType(TParamFastType AValue) noexcept { FType = AValue; }

private:
    TParamFastType FType = pftNone;
    QString FName;
    QString FElements;
    int FColor = 0x1FFFFFFF;
    QString FPath;
    TFastenerDatumMode FDatumMode = fdmNone;
    double FInterfacialAngle = HalfPi;
    double FHingeOffset = 0;
    double FThickness1 = 0;
    double FThickness2 = 0;
    double FDefaultThroughDepth = 1;
    QString FDefaultMaterial;
    TFastener *FFast = nullptr;
    T3DObjectList *FBodyList = nullptr;
    // AddHole called for a hole of the rotating part.
    bool FAddingRotated = false;
};

// The descriptions of one kind; owns them.
class TParamFastGroup
{
public:
    explicit TParamFastGroup(TParamFastType AType = pftNone);
    ~TParamFastGroup();

    TParamFastType Type() const noexcept { return FType; }
    // Another type clears the members.
    void SetFastType(TParamFastType AValue);
    const QString &Name() const noexcept { return FName; }
    void SetName(const QString &AValue) { FName = AValue; }
    int SelectedIndex() const noexcept { return FSelectedIndex; }
    void SetSelectedIndex(int AValue) noexcept { FSelectedIndex = AValue; }

    int Count() const noexcept { return static_cast<int>(FItems.size()); }
    // EListError outside 0..Count-1.
    TParamFastener *Items(int Index) const;
    TParamFastener *operator[](int Index) const { return Items(Index); }
    void Clear() noexcept { FItems.clear(); }
    void Delete(int Index);
    // A new member of the group's kind, its Path the group's name.
    TParamFastener *AddNew();
    void Assign(const TParamFastGroup &Source);
    bool FindDuplicate(const TParamFastener *Fastener) const;
    // Appends copies of the members of Group that have no duplicate here.
    void Merge(const TParamFastGroup &Group);
    void Merge(TXBSNode *Node);

    void SaveTo(TXBSNode *Node) const;
    void LoadFrom(TXBSNode *Node);
    void SaveToXML(TXmlNode Node) const;
    void LoadFromXML(TXmlNode Node);

    // Stored members that could not be read (a number that does not fit where
    // it is read as an integer, a value of the wrong type): left out of the
    // members, kept as stored and written back after them, so that a save
    // keeps them in the user's file. Merging never copies them.
    int UnreadCount() const noexcept;
    // One line per such member: its name and the field that could not be
    // read, with what is stored there ("«Конфирмат»: L = NAN").
    const QStringList &UnreadNotes() const noexcept { return FUnreadNotes; }

private:
    // Member, which could not be read for Reason, kept as stored and told.
    void LeaveOut(const TXBSNode *Member, const QString &Reason);

    TParamFastType FType;
    QString FName;
    int FSelectedIndex = 0;
    std::vector<std::unique_ptr<TParamFastener>> FItems;
    std::unique_ptr<TXBSDoc> FUnread;
    QStringList FUnreadNotes;
};

// The user's database of parametric fasteners: groups of descriptions, kept
// in one file.
class TParamFastDB
{
public:
    TParamFastDB();
    ~TParamFastDB();

    // The file the database was loaded from; empty when never loaded.
    const QString &FileName() const noexcept { return FFileName; }
    // The file exists but could be read in neither form at the last load:
    // Flush then refuses to write the defaults over it.
    bool LoadFailed() const noexcept { return FGuard.Failed(); }
    int Count() const noexcept { return static_cast<int>(FGroups.size()); }
    // EListError outside 0..Count-1.
    TParamFastGroup *Groups(int Index) const;
    TParamFastGroup *operator[](int Index) const { return Groups(Index); }
    void Clear() noexcept { FGroups.clear(); }
    void Delete(int Index);

    TParamFastGroup *AddGroup(TParamFastType Type, const QString &Name);
    // By name, ignoring case.
    TParamFastGroup *FindGroup(const QString &Name) const;
    TParamFastGroup *FindGroup(const QString &Name, TParamFastType Type) const;
    TParamFastGroup *FindGroup(TXBSNode *Node) const;
    TParamFastGroup *FindOrAddGroup(TXBSNode *Node);

    void LoadFrom(TXBSNode *Node, bool DoClear);
    void SaveTo(TXBSNode *Node) const;
    void SaveToXML(TXmlNode Node) const;
    void LoadFromXML(TXmlNode Node);

    // The document form, else the XML form, else the default groups; never raises.
    void LoadFromFile(const QString &AFileName);
    // Merges another database file; see the implementation for failures.
    void AddFromFile(const QString &AFileName);
    void SaveToFile(const QString &AFileName);
    // Saves to FileName when there is one. Raises EWriteError, writing
    // nothing, when the file exists and its last load failed.
    void Flush();
    // The thirteen default groups, empty.
    void LoadDefaults();
    // The warning for the members the last load left out, naming each and
    // what is stored for it; empty when none.
    QString LeftOutMessage() const;

private:
    QString FFileName;
    TUnreadFileGuard FGuard;
    std::vector<std::unique_ptr<TParamFastGroup>> FGroups;
};
