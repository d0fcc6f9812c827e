// Drilling: which holes of the fittings placed in a model go into which
// bodies, where each enters, how deep it goes and whether it ends through or
// blind. Installation, the fastening schemes, the model inspector, drawings
// and machining exports read the answer.
#pragma once

#include "furniture/Fasteners.h"
#include "kernel3d/RayInfo3D.h"

#include <functional>
#include <memory>
#include <vector>

class TExtrusionBody;
class TList3D;
class TModel3D;
class TObject3D;
class T3DObjectList;

// The ray of a drilling: it sees hidden bodies, and only lists and solid
// bodies (never a fitting's mesh); fittings skip their holes for it (Tag 2).
class TDrillRay : public TRayInfo
{
public:
    TDrillRay();
    bool CanIntersect(const TObject3D *Obj) const override;
};

// One hole found drilled into one body, in world coordinates: Position is
// the entry point, Depth the length inside the body, DrillMode the resolved
// mode (through or blind).
class TDrilledHole : public THole
{
public:
    TDrilledHole(TObject3D *ABody, TFastener *AFastener) noexcept : Body(ABody), Fastener(AFastener) {}

    TObject3D *Body = nullptr;        // not owned
    TFastener *Fastener = nullptr;    // not owned; null for a hole read directly
    const THole *OldHole = nullptr;   // the fitting's hole it was made from; not owned

    // As THole::Assign, and the hole it was made from (not body and fitting).
    void Assign(const TDrilledHole &Src);
    // The same body and fitting, assigned from this hole.
    std::unique_ptr<TDrilledHole> MakeCopy() const;
    // An extrusion of the outline (or of a circle of Radius) over Depth,
    // placed by the hole's frame and built, made in Owner.
    TExtrusionBody *MakeHoleBody(T3DObjectList *Owner) const;
};

// Drilled holes; owns them.
class TDrillHoleList
{
public:
    int Count() const noexcept { return static_cast<int>(FItems.size()); }
    // EListError outside 0..Count-1.
    TDrilledHole *Items(int Index) const;
    TDrilledHole *operator[](int Index) const { return Items(Index); }
    TDrilledHole *Add(std::unique_ptr<TDrilledHole> Hole);
    void Clear() noexcept { FItems.clear(); }
    void SetCapacity(int Value) { FItems.reserve(Value > 0 ? size_t(Value) : 0); }
    // Appends Source's holes: copies when Copy, else the holes themselves,
    // which leave Source.
    void AddList(TDrillHoleList &Source, bool Copy);

    // One child "DrilledHole" per hole with the hole's keys.
    void SaveToXBS(TXBSNode *Node) const;
    // One hole (without body and fitting) per child, whatever its name.
    void LoadFromXBS(const TXBSNode *Node);
    void SaveToXml(TXmlNode Node) const;
    void LoadFromXml(TXmlNode Node);

private:
    std::vector<std::unique_ptr<TDrilledHole>> FItems;
};

// The holes drilled into one body.
class TBodyDrillInfo
{
public:
    explicit TBodyDrillInfo(TObject3D *ABody) noexcept : Body(ABody) {}
    TObject3D *Body = nullptr;   // not owned
    TDrillHoleList Holes;
};

// The same holes seen from one fitting.
class TFastenerDrillInfo
{
public:
    explicit TFastenerDrillInfo(TFastener *AFastener) noexcept : Fastener(AFastener) {}
    TFastener *Fastener = nullptr;   // not owned
    TDrillHoleList Holes;
    // Every hole of the fitting was drilled into some body.
    bool IsAllHolesDrilled() const;
};

class TBodyDrillInfoList
{
public:
    int Count() const noexcept { return static_cast<int>(FItems.size()); }
    // EListError outside 0..Count-1.
    TBodyDrillInfo *Items(int Index) const;
    TBodyDrillInfo *operator[](int Index) const { return Items(Index); }
    TBodyDrillInfo *Add(TObject3D *Body);
    void Clear() noexcept { FItems.clear(); }
    TBodyDrillInfo *FindBodyInfo(const TObject3D *Body) const noexcept;
    TBodyDrillInfo *FindBodyInfoByUID(int UID) const noexcept;

private:
    std::vector<std::unique_ptr<TBodyDrillInfo>> FItems;
};

class TFastenerDrillInfoList
{
public:
    int Count() const noexcept { return static_cast<int>(FItems.size()); }
    // EListError outside 0..Count-1.
    TFastenerDrillInfo *Items(int Index) const;
    TFastenerDrillInfo *operator[](int Index) const { return Items(Index); }
    TFastenerDrillInfo *Add(TFastener *Fastener);
    void Clear() noexcept { FItems.clear(); }

private:
    std::vector<std::unique_ptr<TFastenerDrillInfo>> FItems;
};

// The percentage done; setting Abort ends the run at once.
using TDrillProgressEvent = std::function<void(int Percent, bool &Abort)>;

// Every hole of every fitting against every body. Bodies and fittings are
// not owned: a drilling lives only while the model does not change.
class THoleDrilling
{
public:
    TBodyDrillInfoList Bodies;
    TFastenerDrillInfoList Fasteners;
    TDrillProgressEvent OnProgress;

    void Clear() noexcept;
    void AddBody(TObject3D *Body) { Bodies.Add(Body); }
    void AddFastener(TFastener *Fastener) { Fasteners.Add(Fastener); }
    // Root's subtree: clones stand for their originals, lists are walked,
    // everything but fittings is a body.
    void AddBodies(const T3DObjectList *Root);
    // Root's subtree: every fitting.
    void AddFasteners(const T3DObjectList *Root);
    // Every hole of every fitting into every body, bodies first; through holes
    // of the fittings are adjusted to the bodies they leave.
    void DrillHoles();

    // The ray test of one hole against one body: the drilled hole (the caller
    // owns it) or null. Without Fastener the hole is in world coordinates.
    // With AdjustThrough a through hole of the fitting is lengthened (or
    // shortened) to end at the body's far side.
    static std::unique_ptr<TDrilledHole> DrillHole(TObject3D *Body, TFastener *Fastener, THole *Hole,
                                                   bool AdjustThrough);
    // A fitting drills its holes into Body; a list only when all its children
    // do (the first failure stops); anything else is true.
    static bool DrillFastenersInto(TObject3D *Obj, TObject3D *Body);

    // The fittings of Obj's model with at least one hole in Obj, appended to
    // Fasteners (when given) in model order; true when there is any.
    static bool FindConnectedFasteners(TObject3D *Obj, TList3D *Fasteners);
    // The same for the objects of ObjList taken as one body; false when empty.
    static bool FindConnectedFasteners(const TList3D &ObjList, TList3D *Fasteners);
    // The fittings connected to Obj1 that are connected to Obj2 too.
    static bool FindConnectedFasteners(TObject3D *Obj1, TObject3D *Obj2, TList3D *Fasteners);
    // As the list form over the selection; selected fittings are not appended.
    static bool FindConnectedFastenersSelection(TModel3D *Model, TList3D *Fasteners);
    // Any hole (optional ones too) drills into Obj.
    static bool IsConnected(TFastener *Fastener, TObject3D *Obj);
    // Every hole drills into Obj (true without holes).
    static bool IsFullyConnected(TFastener *Fastener, TObject3D *Obj);
    static bool IsObjectsFastened(TObject3D *Obj1, TObject3D *Obj2);
    // The searches and the Is... queries change no hole of any fitting.

private:
    static bool ConnectedInto(TObject3D *Body, TModel3D *Model, TList3D *Fasteners);
    // Whether the run lengthens the fittings' through holes (a search does not).
    bool FAdjustThrough = true;
};
