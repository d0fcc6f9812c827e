// The elastic stretch (a rubber thread) of 3D objects: a box spanned through a
// view's camera over part of a model is dragged by an offset, and every object
// the box touches follows as a rubber band would. Contour points inside the box
// move, whole objects inside move, lines and dimensions stretch at their caught
// ends, extrusions and shaped holes grow or shrink at a caught face, fastener
// blocks and opening axes follow, elastic blocks and limits resize or tilt,
// joints remount, boolean results are rebuilt.
//
// TElasticTransformer never changes an object itself: Prepare makes one adapter
// (a TElasticObject) per affected object, chosen from an ordered registry of
// adapter classes, and Move, DrawPreview and Apply go to the adapters. The
// calling order is Prepare, any number of Move and DrawPreview, then Apply (or
// destruction, which leaves the model as it was). Main thread only.
#pragma once

#include "geometry/Geometry2D.h"
#include "geometry/Geometry3D.h"
#include "kernel3d/Kernel3DIDs.h"
#include "platform/Events.h"

#include <memory>
#include <vector>

class IActionNotificationWindow;
class T2DElemList;
class T2DTrajectoryBody;
class T3DObjectList;
class TCamera3D;
class TContour3D;
class TDesigner3D;
class TExtrusionBody;
class TFastenerHole;
class TFurnPanel;
class TModelLimits;
class TObject3D;
class TRenderer;
class TSize3D;
class TUndo3D;

// The stretch box: a screen rectangle extruded along the view direction, so
// depth does not matter. Lives only inside Prepare; adapters copy what they
// need of it.
class TElasticRect : public TObject
{
public:
    // Both corners are projected through ACamera; they may come in any order.
    TElasticRect(TCamera3D *ACamera, const TVector3d &APos1, const TVector3d &APos2);

    // Strictly inside the screen rectangle widened by GeomAccuracy on every side.
    bool PosInRect(const TVector3d &Pos) const;

    TVector3d Pos1, Pos2;
    T2DPoint ScreenMin{0, 0}, ScreenMax{0, 0};
    TCamera3D *Camera;
};

// One affected object: the test, the current offset, the preview and the
// change of the model.
class TElasticObject : public TObject
{
public:
    explicit TElasticObject(TObject3D *AObj);
    ~TElasticObject() override;
    TElasticObject(const TElasticObject &) = delete;
    TElasticObject &operator=(const TElasticObject &) = delete;

    // Run once, right after creation, with the object given to the
    // constructor: whether the box affects it; stores what later steps need.
    virtual bool IsAffected(TObject3D *Obj, TElasticRect &Rect) = 0;
    // The preview for the current offset; never changes the model.
    virtual void Draw(TRenderer *RD) = 0;
    // The offset in world coordinates, measured from the start of the drag
    // (replaces the previous one).
    virtual void Move(const TVector3d &Dir) = 0;
    // Changes the model for the last offset; records undo when Undo is given;
    // contour checks report to Notify (either may be null).
    virtual void Apply(TUndo3D *Undo, IActionNotificationWindow *Notify) = 0;

    TObject3D *Obj() const noexcept { return FObj; }

protected:
    TDesigner3D *FDS;
    TObject3D *FObj;
};

// An adapter class: its virtual constructor.
using TElasticObjectClass = std::unique_ptr<TElasticObject> (*)(TObject3D *Obj);

template <class T>
std::unique_ptr<TElasticObject> MakeElasticObject(TObject3D *Obj)
{
    return std::make_unique<T>(Obj);
}

// An adapter of class Cls for Obj when the box affects Obj, else null.
std::unique_ptr<TElasticObject> GetElastic(TElasticObjectClass Cls, TObject3D *Obj, TElasticRect &Rect);

// Nothing caught, only the first end, only the second, both (the whole object moves).
enum class TObjMoveMode : uint8_t { mmNone, mmPos1, mmPos2, mmMove };

// Any object whose projected box lies wholly (strictly) inside the stretch box.
class TMovingElasticObject : public TElasticObject
{
public:
    using TElasticObject::TElasticObject;
    bool IsAffected(TObject3D *Obj, TElasticRect &Rect) override;
    void Draw(TRenderer *RD) override;
    void Move(const TVector3d &Dir) override { FMove = Dir; }
    void Apply(TUndo3D *Undo, IActionNotificationWindow *Notify) override;

private:
    TVector3d FMove{0, 0, 0};
};

class TLine3DElasticObject : public TElasticObject
{
public:
    using TElasticObject::TElasticObject;
    bool IsAffected(TObject3D *Obj, TElasticRect &Rect) override;
    void Draw(TRenderer *RD) override;
    void Move(const TVector3d &Dir) override { FDir = Dir; }
    void Apply(TUndo3D *Undo, IActionNotificationWindow *Notify) override;
    TObjMoveMode MoveMode() const noexcept { return FMoveMode; }

private:
    TObjMoveMode FMoveMode = TObjMoveMode::mmNone;
    TVector3d FPos1{0, 0, 0}, FPos2{0, 0, 0}, FDir{0, 0, 0};
};

class TSize3DElasticObject : public TElasticObject
{
public:
    explicit TSize3DElasticObject(TObject3D *AObj);
    ~TSize3DElasticObject() override;
    bool IsAffected(TObject3D *Obj, TElasticRect &Rect) override;
    void Draw(TRenderer *RD) override;
    void Move(const TVector3d &Dir) override { FDir = Dir; }
    void Apply(TUndo3D *Undo, IActionNotificationWindow *Notify) override;
    TObjMoveMode MoveMode() const noexcept { return FMoveMode; }

private:
    // Places S for the current offset; ends that meet leave S as it was.
    void PlaceSize(TSize3D *S) const;

    TObjMoveMode FMoveMode = TObjMoveMode::mmNone;
    TVector3d FPos1{0, 0, 0}, FPos2{0, 0, 0}, FDir{0, 0, 0};
    TObject3DPtr FTempSize;   // a TSize3D
};

// A fastener block whose origin (its mounting point) is in the box: the
// origin follows, the contents keep their world places.
class TFastenerBlockElasticObject : public TElasticObject
{
public:
    using TElasticObject::TElasticObject;
    bool IsAffected(TObject3D *Obj, TElasticRect &Rect) override;
    void Draw(TRenderer *) override {}
    void Move(const TVector3d &Dir) override { FMove = Dir; }
    void Apply(TUndo3D *Undo, IActionNotificationWindow *Notify) override;

private:
    TVector3d FMove{0, 0, 0};
};

// An animated block with an end of its opening axis in the box.
class TAnimationElasticObject : public TElasticObject
{
public:
    using TElasticObject::TElasticObject;
    bool IsAffected(TObject3D *Obj, TElasticRect &Rect) override;
    void Draw(TRenderer *) override {}
    void Move(const TVector3d &Dir) override { FMove = Dir; }
    void Apply(TUndo3D *Undo, IActionNotificationWindow *Notify) override;

private:
    TVector3d FMove{0, 0, 0}, FAxisStart{0, 0, 0}, FAxisEnd{0, 0, 0};
    bool FMoveAxisStart = false, FMoveAxisEnd = false;
};

// A boolean operation, rebuilt after its operands were stretched.
class TCSGElasticObject : public TElasticObject
{
public:
    using TElasticObject::TElasticObject;
    bool IsAffected(TObject3D *Obj, TElasticRect &Rect) override;
    void Draw(TRenderer *) override {}
    void Move(const TVector3d &) override {}
    void Apply(TUndo3D *Undo, IActionNotificationWindow *Notify) override;
};

// The objects made of a 2D contour in their XY plane extruded or swept along
// Z. The stretch frame turns the object's XY plane so that the stretch axis
// lies along +X.
class TContourElasticObject : public TElasticObject
{
public:
    // The drag changes the contour, the low Z face or the high Z face.
    enum class TMoveMode : uint8_t { mmContour, mmLowZ, mmHighZ };

    explicit TContourElasticObject(TObject3D *AObj);
    ~TContourElasticObject() override;
    bool IsAffected(TObject3D *Obj, TElasticRect &Rect) override;
    void Draw(TRenderer *RD) override;
    void Move(const TVector3d &Dir) override;
    // The whole-object translation; subclasses call it first.
    void Apply(TUndo3D *Undo, IActionNotificationWindow *Notify) override;

    // The wrapped object's contour (owned by the object).
    virtual T2DElemList *GetContour() = 0;
    virtual void GetZLimits(double &ZMin, double &ZMax) = 0;

    const T2DElemList &NewContour() const noexcept { return *FNewContour; }
    bool MoveOnly() const noexcept { return FMoveOnly; }
    TMoveMode MoveMode() const noexcept { return FMoveMode; }
    const TVector3d &PanelMove() const noexcept { return FPanelMove; }

protected:
    // The stretch frame along Axis (world); true when the contour and the box
    // overlap in it.
    bool SetupFrame(const TVector3d &Axis, bool BoundY, bool BoundX);
    // The Z-face rule of the side views; Result is set when it decides alone.
    bool ZFaceRule(bool FirstSideView, const TVector3d &ViewDir, const TVector3d &UpDir, bool &Result);
    // List rotated into the frame, stretched by M, rotated back.
    void StretchList(T2DElemList &List, const T2DPoint &M) const;
    // The in-object Z offset of the last drag for the face modes, else 0.
    double FaceOffset(const TVector3d &Dir) const;

    std::unique_ptr<T2DElemList> FNewContour;
    bool FElasticXAxisOnly = false;
    bool FMoveOnly = false;
    TMoveMode FMoveMode = TMoveMode::mmContour;
    TVector3d FPanelMove{0, 0, 0};
    double FAngle = 0;
    T2DPoint FRectMin{0, 0}, FRectMax{0, 0};
    T2DPoint FLastMove{0, 0};
    bool FCanMoveZ = true;
    bool FCanMoveAlongZ = true;

private:
    // The box corners in object coordinates (z1 <= z2) and the Z limits,
    // valid during the test.
    TVector3d FP1{0, 0, 0}, FP2{0, 0, 0};
    double FZ1 = 0, FZ2 = 0;
    double FLo = 0, FHi = 0;
};

class TPanelElasticObject : public TContourElasticObject
{
public:
    explicit TPanelElasticObject(TObject3D *AObj);
    bool IsAffected(TObject3D *Obj, TElasticRect &Rect) override;
    void Apply(TUndo3D *Undo, IActionNotificationWindow *Notify) override;
    T2DElemList *GetContour() override;
    void GetZLimits(double &ZMin, double &ZMax) override;

private:
    TFurnPanel *FPanel = nullptr;
};

class TExtrusionElasticObject : public TContourElasticObject
{
public:
    using TContourElasticObject::TContourElasticObject;
    bool IsAffected(TObject3D *Obj, TElasticRect &Rect) override;
    void Move(const TVector3d &Dir) override;
    void Apply(TUndo3D *Undo, IActionNotificationWindow *Notify) override;
    T2DElemList *GetContour() override;
    void GetZLimits(double &ZMin, double &ZMax) override;

private:
    TExtrusionBody *FExtr = nullptr;
    double FDz = 0;
};

// Shaped holes only: a round hole has no contour to stretch.
class TFastenerHoleObject : public TContourElasticObject
{
public:
    using TContourElasticObject::TContourElasticObject;
    bool IsAffected(TObject3D *Obj, TElasticRect &Rect) override;
    void Move(const TVector3d &Dir) override;
    void Apply(TUndo3D *Undo, IActionNotificationWindow *Notify) override;
    T2DElemList *GetContour() override;
    void GetZLimits(double &ZMin, double &ZMax) override;

private:
    TFastenerHole *FHole = nullptr;
    double FDz = 0;
};

class TTrajectoryElasticObject : public TContourElasticObject
{
public:
    using TContourElasticObject::TContourElasticObject;
    bool IsAffected(TObject3D *Obj, TElasticRect &Rect) override;
    void Apply(TUndo3D *Undo, IActionNotificationWindow *Notify) override;
    T2DElemList *GetContour() override;
    void GetZLimits(double &ZMin, double &ZMax) override;

private:
    T2DTrajectoryBody *FTraj = nullptr;
};

class TContour3DElasticObject : public TContourElasticObject
{
public:
    using TContourElasticObject::TContourElasticObject;
    bool IsAffected(TObject3D *Obj, TElasticRect &Rect) override;
    void Apply(TUndo3D *Undo, IActionNotificationWindow *Notify) override;
    T2DElemList *GetContour() override;
    void GetZLimits(double &ZMin, double &ZMax) override;

private:
    TContour3D *FCont = nullptr;
};

// Which face of an object's local box the stretch box holds: FStretchAxis -1
// when all of the box is inside; FShift when the held face is the low one.
// False when no face is held.
bool ClassifyElasticFaces(const TObject3D *Obj, const TVector3d &GMin, const TVector3d &GMax, TElasticRect &Rect,
                          int &StretchAxis, bool &Shift);

// An elastic block (a list with an "Elastic" section) resized, moved or
// tilted by the face the box holds.
class TElasticBlockElasticObject : public TElasticObject
{
public:
    using TElasticObject::TElasticObject;
    bool IsAffected(TObject3D *Obj, TElasticRect &Rect) override;
    void Draw(TRenderer *RD) override;
    void Move(const TVector3d &Dir) override { FMove = Dir; }
    void Apply(TUndo3D *Undo, IActionNotificationWindow *Notify) override;

    static bool FindTransformAndSize(T3DObjectList *Block, int StretchAxis, bool Shift, const TVector3d &Move,
                                     TTransformation &Transform, TVector3d &NewSize);

    int StretchAxis() const noexcept { return FStretchAxis; }
    bool Shift() const noexcept { return FShift; }

private:
    TVector3d FMove{0, 0, 0};
    bool FShift = false;
    int FStretchAxis = -1;
    TVector3d FAxisStart{0, 0, 0}, FAxisEnd{0, 0, 0};
    bool FMoveAxisStart = false, FMoveAxisEnd = false;
};

// The limits box of a block (not of a whole library model).
class TLimitsElasticObject : public TElasticObject
{
public:
    using TElasticObject::TElasticObject;
    bool IsAffected(TObject3D *Obj, TElasticRect &Rect) override;
    void Draw(TRenderer *RD) override;
    void Move(const TVector3d &Dir) override { FMove = Dir; }
    void Apply(TUndo3D *Undo, IActionNotificationWindow *Notify) override;

    static bool FindTransformAndSize(TModelLimits *Limits, int StretchAxis, bool Shift, const TVector3d &Move,
                                     TTransformation &Transform, TVector3d &NewSize);

    int StretchAxis() const noexcept { return FStretchAxis; }
    bool Shift() const noexcept { return FShift; }

private:
    TModelLimits *FLimits = nullptr;
    TVector3d FMove{0, 0, 0};
    bool FShift = false;
    int FStretchAxis = -1;
};

// A joint block: a caught end moves and the joint logic turns and remounts
// the fittings.
class TJointElasticObject : public TElasticObject
{
public:
    using TElasticObject::TElasticObject;
    bool IsAffected(TObject3D *Obj, TElasticRect &Rect) override;
    void Draw(TRenderer *) override {}
    void Move(const TVector3d &Dir) override { FGlobalMove = Dir; }
    void Apply(TUndo3D *Undo, IActionNotificationWindow *Notify) override;

    bool Resize() const noexcept { return FResize; }

private:
    TVector3d FGlobalMove{0, 0, 0};
    bool FMovePointStart = false, FMovePointEnd = false;
    bool FResize = false;
};

// The adapters of one operation in the order they were found; owning.
class TElasticObjectList : public TObject
{
public:
    int Count() const noexcept { return static_cast<int>(FItems.size()); }
    TElasticObject *Items(int Index) const { return FItems.at(size_t(Index)).get(); }
    TElasticObject *operator[](int Index) const { return Items(Index); }
    void Add(std::unique_ptr<TElasticObject> Item) { FItems.push_back(std::move(Item)); }
    void Clear() noexcept { FItems.clear(); }
    bool ContainsObj(const TObject3D *Obj) const noexcept;

private:
    std::vector<std::unique_ptr<TElasticObject>> FItems;
};

class TElasticTransformer : public TObject
{
public:
    // Hidden: invisible objects are stretched too.
    explicit TElasticTransformer(bool Hidden);
    // Frees the adapters not applied; the model stays as it is.
    ~TElasticTransformer() override;
    TElasticTransformer(const TElasticTransformer &) = delete;
    TElasticTransformer &operator=(const TElasticTransformer &) = delete;

    // Puts Editor in front of the registry: tried before every class
    // registered earlier.
    static void RegistryEditor(TElasticObjectClass Editor);

    // Finds the objects under Root that the box SelStart-SelEnd (world,
    // seen through Camera) affects and makes their adapters; true when a
    // registered adapter took at least one object below Root.
    bool Prepare(T3DObjectList *Root, TCamera3D *Camera, const TVector3d &SelStart, const TVector3d &SelEnd,
                 bool SelectedOnly);
    void Move(const TVector3d &Dir);
    void DrawPreview(TRenderer *RD);
    // The change, as one undo group "Резиновая нить" when Undo is given; the
    // adapter list is empty afterwards (also when an adapter raised).
    void Apply(TUndo3D *Undo, IActionNotificationWindow *Notify);

    const TElasticObjectList &Objs() const noexcept { return FObjs; }

private:
    void PrepareList(T3DObjectList *List, TElasticRect &Rect, bool SelectedOnly, bool &Result);

    TElasticObjectList FObjs;
    bool FTrasformHidden;
};

// Fills the adapter registry with the built-in classes in their order (done
// on first use otherwise). Called at start-up; calling it again changes nothing.
void RegisterElasticTools();
