// The base of every object of a 3D model: identity, place in the tree,
// placement, bounds, change protocol, appearance, parameter store and copies.
#pragma once

#include "kernel3d/Kernel3DIDs.h"
#include "geometry/Geometry3D.h"
#include "platform/Variants.h"

#include <QString>

#include <memory>
#include <type_traits>

class TXBSDoc;
class TAppEnvironment;
class TRayInfo;

class TObject3D : public TObject
{
public:
    static const T3DObjectClass ClassInfo;
    static const T3DObjectClass *StaticClass() noexcept { return &ClassInfo; }
    virtual const T3DObjectClass *ClassType() const noexcept { return &ClassInfo; }
    bool InheritsFrom(const T3DObjectClass *Cls) const noexcept { return ClassType()->InheritsFrom(Cls); }

    TObject3D();
    ~TObject3D() override;
    TObject3D(const TObject3D &) = delete;
    TObject3D &operator=(const TObject3D &) = delete;

    // --- creation: every object is made through these, so that it is
    // registered and measured once its whole class is constructed ----------
    template <class T>
    static T3DPtr<T> MakeObject(TDesigner3D *DS, int ID)
    {
        static_assert(std::is_base_of_v<TObject3D, T>);
        T3DPtr<T> obj(new T());
        obj->Construct(DS, ID, nullptr);
        return obj;
    }
    template <class T = TObject3D>
    static T3DPtr<T> Create(TDesigner3D *DS) { return MakeObject<T>(DS, 0); }
    template <class T = TObject3D>
    static T3DPtr<T> CreateID(TDesigner3D *DS, int ID) { return MakeObject<T>(DS, ID); }
    template <class T = TObject3D>
    static T3DPtr<T> CreateTemp(TDesigner3D *DS) { return MakeObject<T>(DS, -1); }
    // Made in AOwner's designer and placed into AOwner, which owns it.
    template <class T = TObject3D>
    static T *CreateOwned(T3DObjectList *AOwner) { return CreateOwnedImpl<T>(AOwner, 0); }
    // E3DError "Can not create 3d object outside DS" without owner.
    template <class T = TObject3D>
    static T *CreateOwnedID(T3DObjectList *AOwner, int ID) { return CreateOwnedImpl<T>(AOwner, ID); }

    // Frees the object: a placed object is taken from its owner first.
    void Free() noexcept;

    // --- identity and tree ------------------------------------------------
    TDesigner3D *DS() const noexcept { return FDS; }
    TModel3D *Model() const noexcept { return FModel; }
    T3DObjectList *Owner() const noexcept { return FOwner; }
    // Moves a placed object into another list (ownership goes with it). A
    // free object is placed with T3DObjectList::Add, a placed one taken out
    // with Detach; SetOwner(nullptr) on a placed object frees it.
    void SetOwner(T3DObjectList *Value);
    TObject3DPtr Detach();
    int OwnerIndex() const noexcept;
    void SetOwnerIndex(int Value);
    int UID() const noexcept { return FUID; }
    int OldUID() const noexcept { return FOldUID; }
    void SetOldUID(int Value) noexcept { FOldUID = Value; }
    const QString &Name() const noexcept { return FName; }
    void SetName(const QString &Value) { FName = Value; }
    const QString &ArtPos() const noexcept { return FArtPos; }
    void SetArtPos(const QString &Value) { FArtPos = Value; }
    TObject3DFlags Flags() const noexcept { return FObjFlags; }
    bool HasFlag(TObject3DFlag F) const noexcept { return (FObjFlags & F) != 0; }

    bool IsOwner(const TObject3D *Obj) const noexcept;
    T3DObjectList *FindOwner(const T3DObjectClass *OwnerClass) const noexcept;
    TObject3D *FindOwnerEquals(const T3DObjectClass *OwnerClass) const noexcept;
    T3DObjectList *FindOwnerByParamSection(QByteArrayView Section) const;
    T3DObjectList *FindCommonOwner(const TObject3D *Obj) const noexcept;
    bool List() const noexcept { return HasFlag(o3fList); }
    T3DObjectList *AsList();
    bool IsMesh() const noexcept { return HasFlag(o3fMesh); }
    // Interface queries: whether the object's class implements I.
    template <class I>
    bool Support() const noexcept { return dynamic_cast<const I *>(this) != nullptr; }
    template <class I>
    bool QueryIntf(I *&Obj) noexcept { Obj = dynamic_cast<I *>(this); return Obj != nullptr; }
    TAppEnvironment *Environment() const;

    // --- state ------------------------------------------------------------
    bool Visible() const noexcept { return FVisible; }
    void SetVisible(bool Value);
    bool IsVisible() const noexcept;
    bool Selected() const noexcept { return HasFlag(o3fSelected); }
    void SetSelected(bool Value);
    bool IsSelected() const noexcept;
    bool Highlighted() const noexcept { return HasFlag(o3fHighlighted); }
    void SetHighlighted(bool Value);
    bool IsHighlighted() const noexcept;
    bool Picked() const noexcept { return Selected() || Highlighted(); }
    void SetPicked(bool Value);
    bool IsSelectable() const noexcept;
    bool Animated() const;
    void SetAnimated(bool Value);
    uint32_t Color() const noexcept { return FColor; }
    void SetColor(uint32_t Value);
    void ResetColor();
    uint32_t DrawColor() const noexcept;
    bool CollisionDetection() const noexcept { return FCollisionDetection; }
    void SetCollisionDetection(bool Value) noexcept { FCollisionDetection = Value; }
    double zOrder = 0;

    // --- change protocol ----------------------------------------------------
    void BeginUpdate() noexcept { ++FUpdateLevel; }
    void EndUpdate(bool Update = true);
    bool Updating() const noexcept { return FUpdateLevel > 0; }
    void UpdateScene();
    void FullBuild();
    void BuildIfCSG();
    bool IsPartOfCSG() const noexcept;
    void AddNotification(TObject3D *Obj);
    void RemoveNotification(TObject3D *Obj);
    void NotifyChanges();
    const TList3D *Notifications() const noexcept { return FNotifications.get(); }

    // --- bounds -------------------------------------------------------------
    const TVector3d &GMin() const noexcept { return FGMin; }
    const TVector3d &GMax() const noexcept { return FGMax; }
    const TVector3d &GCenter() const noexcept { return FGCenter; }
    TVector3d GSize() const noexcept { return FGMax - FGMin; }
    double SphereRad() const noexcept { return FSphereRad; }
    TVector3d GabMin() const;
    TVector3d GabMax() const;
    void GetGlobalGabarits(TVector3d &Min, TVector3d &Max) const;
    virtual double DistanceToPoint(const TVector3d &Pos) const;

    // --- placement ----------------------------------------------------------
    const TVector3d &Position() const noexcept { return FPosition; }
    void SetPosition(const TVector3d &Value);
    double PositionX() const noexcept { return FPosition.x; }
    double PositionY() const noexcept { return FPosition.y; }
    double PositionZ() const noexcept { return FPosition.z; }
    void SetPositionX(double Value);
    void SetPositionY(double Value);
    void SetPositionZ(double Value);
    const TQuaternion &Rotation() const noexcept { return FRotation; }
    void SetRotation(const TQuaternion &Value);
    TTransformation Transformation() const noexcept { return {FPosition, FRotation}; }
    void SetTransformation(const TTransformation &Value);
    bool IsDefaultTransform() const noexcept;
    bool DefaultTransform() const noexcept { return FDefaultTransform; }
    const TMatrix4 &LocalMatrix() const noexcept;
    void SetLocalMatrix(const TMatrix4 &Value);
    const TMatrix4 &InvLocalMatrix() const noexcept;
    TMatrix4 RotMatrix() const noexcept;
    void SetRotMatrix(const TMatrix4 &Value);

    void SetDefaultTransform();
    void AssignTransform(const TObject3D *Src);
    void Transform(const TTransformation &Trans);
    void TransformGCS(const TTransformation &Trans);
    void ReTransform(const T3DObjectList *OldOwner, const T3DObjectList *NewOwner);
    TMatrix4 GlobalMatrix() const noexcept;
    TMatrix4 RelativeMatrix(const TObject3D *Obj) const noexcept;

    TVector3d ObjectToLocal(const TVector3d &V) const noexcept;
    TVector3d ObjectToGlobal(const TVector3d &V) const noexcept;
    TVector3d GlobalToObject(const TVector3d &V) const noexcept;
    TVector3d ObjectToObject(const TObject3D *SrcObj, const TVector3d &V) const noexcept;
    TVector3d ToGlobal(const TVector3d &V) const noexcept { return ObjectToGlobal(V); }
    TVector3d ToObject(const TVector3d &V) const noexcept { return GlobalToObject(V); }
    TVector3d NObjectToLocal(const TVector3d &N) const noexcept;
    TVector3d NObjectToGlobal(const TVector3d &N) const noexcept;
    TVector3d NGlobalToObject(const TVector3d &N) const noexcept;
    TVector3d NGlobalToLocal(const TVector3d &N) const noexcept;
    TVector3d NObjectToObject(const TObject3D *SrcObj, const TVector3d &N) const noexcept;
    TVector3d NToGlobal(const TVector3d &N) const noexcept { return NObjectToGlobal(N); }
    TVector3d NToObject(const TVector3d &N) const noexcept { return NGlobalToObject(N); }

    void Translate(double x, double y, double z) { Translate(TVector3d(x, y, z)); }
    void Translate(const TVector3d &V);
    void TranslateInCurSys(double x, double y, double z) { TranslateLCS(TVector3d(x, y, z)); }
    void TranslateLCS(const TVector3d &V);
    void TranslateGCS(const TVector3d &V);
    void Rotate(const TVector3d &Axis, double Angle);
    void Rotate(const TQuaternion &Q);
    void RotateX(double Angle) { Rotate(TVector3d(1, 0, 0), Angle); }
    void RotateY(double Angle) { Rotate(TVector3d(0, 1, 0), Angle); }
    void RotateZ(double Angle) { Rotate(TVector3d(0, 0, 1), Angle); }
    void RotateInCurSys(const TVector3d &Axis, double Angle);
    void RotateGCS(const TVector3d &Axis, double Angle);
    void RotateGCS(const TQuaternion &Q);
    void Rotate(const TVector3d &Center, const TVector3d &Axis, double Angle);
    void RotateAroundCenter(const TVector3d &Axis, double Angle);
    void RotateInCurSysAroundCenter(const TVector3d &Axis, double Angle);
    void Orient(const TVector3d &ZDir, const TVector3d &YDir);
    void OrientGCS(const TVector3d &ZDir, const TVector3d &YDir);

    // --- parameter store and user properties ----------------------------------
    TXBSNode *Params();
    void SetParams(const TXBSNode *Value);
    bool HasParams() const noexcept { return FParams != nullptr; }
    TXBSNode *ParamSectionNode(QByteArrayView Section, bool Create);
    void ParamRemoveSection(QByteArrayView Section);
    int UserPropCount() const;
    QString GetUserPropertyName(int Index) const;
    void SetUserPropertyName(int Index, const QString &Value);
    Variant GetUserProperty(const Variant &NameOrIndex) const;
    void SetUserProperty(const Variant &NameOrIndex, const Variant &Value);
    QString GetUserPropertyVariants(const Variant &NameOrIndex) const;
    void SetUserPropertyVariants(const Variant &NameOrIndex, const QString &Value);

    // --- edges ------------------------------------------------------------------
    // Made empty on first use.
    T3DEdgeList *Edges() { return GetEdges(); }
    // 0 while the edge list was never made.
    int EdgesCount() const noexcept;
    bool HasEdges() const noexcept { return FEdges != nullptr; }
    // Frees the edge list (made again on demand).
    void ClearBindings() noexcept;
    // Appends copies of Src's edges; with Transform each is moved by Src's
    // world matrix.
    void AddBindings(const TObject3D *Src, bool Transform);

    // --- copies ---------------------------------------------------------------
    void Assign(const TObject3D *Src);
    TObject3DPtr Clone() const;
    TObject3DPtr Clone(TDesigner3D *Dest) const;
    TObject3DPtr CloneWithID(TDesigner3D *Dest) const;
    TObject3DPtr CloneTemp() const;
    // A snapshot of the object and its subtree, to restore it later.
    std::shared_ptr<class IObject3DMem> Memorize() const;
    // Puts Replacement in this object's place and frees this object; the
    // replacement (placed, or owned by the caller when this object was free)
    // is returned. Replacement must be a free object.
    TObject3D *Replace(TObject3DPtr Replacement, bool DoAssign);
    TObject3D *Replace(const T3DObjectClass *ReplacementClass);
    int DebugWrite(void *Data, int MaxSize) const;

    // --- class registration (the global registry) -------------------------------
    static void RegisterClass(const T3DObjectClass *Cls, int ID, QByteArrayView XmlName);
    int GetRegisteredID() const;
    QByteArray GetRegisteredXml() const;
    static const T3DObjectClass *Find3DClass(int ID);
    static const T3DObjectClass *Find3DClass(QByteArrayView Xml);
    bool ClassRegistered() const noexcept;

    // --- drawing -------------------------------------------------------------------
    void DrawInRenderer(TRenderer *Renderer);

    // --- virtual operations ----------------------------------------------------------
    virtual T3DEdgeList *GetEdges();
    virtual double GetMaxSize() const;
    virtual void PrepareToDraw(const TMatrix4 &M);
    virtual void Draw(TRenderer *) {}
    virtual void Animate(uint32_t /*Tick*/) {}
    virtual void SaveToXml(TXmlNode Node) const;
    virtual void LoadFromXml(TXmlNode Node);
    virtual void SaveToXBS(TXBSNode *Node) const;
    virtual void LoadFromXBS(const TXBSNode *Node);
    virtual void Build();
    virtual double ObjectAccuracy() const noexcept;
    virtual void SizeChanged();
    virtual void Transforming() {}
    virtual void TransformationChanged();
    virtual void TextureCoordsChanged() {}
    virtual bool CalculateGabarits(TVector3d &, TVector3d &, const TMatrix4 &) const { return false; }
    virtual bool CalculateSurroundGabarits(TVector3d &Min, TVector3d &Max, const TMatrix4 &M) const
    {
        return CalculateGabarits(Min, Max, M);
    }
    virtual bool IsMaterialUse(const TObject *) const { return false; }
    virtual double MaterialSurfaceArea(const TObject *) const { return 0; }
    // Intersects a picking ray with the object's geometry (lists forward it
    // to their children along the ray's object path).
    virtual void RayIntersect(TRayInfo &) {}
    virtual void UpdateEdges() {}
    virtual int RayTraced() const { return FVisible ? 1 : 0; }
    virtual void ApplyObjectLimits(TVector3d &) {}

protected:
    // The virtual constructor's work after the C++ constructors: identity,
    // defaults, the first box; then Created for descendants that need a
    // complete object (the model root).
    void Construct(TDesigner3D *DS, int ID, T3DObjectList *AOwner);
    virtual void Created() {}
    // False for an object that may not be picked (a layer switched off).
    virtual bool SelectableSelf() const noexcept { return true; }
    void SetFlag(TObject3DFlag F, bool On) noexcept
    {
        FObjFlags = On ? (FObjFlags | F) : (FObjFlags & ~F);
    }
    void MarkModelChanged() const noexcept;
    // Leaves the selection, the highlight list and the owner (once).
    void BeforeDestruction() noexcept;
    // The owner change itself; Hold keeps the object while it is free. A
    // refused move leaves the object where it was.
    virtual void DoSetOwner(T3DObjectList *Value, TObject3DPtr &Hold);

    TModel3D *FModel = nullptr;
    TVector3d FGMax{}, FGMin{}, FGCenter{};
    double FSphereRad = 0;

private:
    friend struct TObject3DDelete;
    friend class T3DObjectList;
    friend class TModel3D;
    friend class TUIDGenerator;

    template <class T>
    static T *CreateOwnedImpl(T3DObjectList *AOwner, int ID);
    static TObject3D *PlaceNew(TObject3DPtr Obj, T3DObjectList *AOwner);
    void UpdateMatrices() const noexcept;
    void CloneInto(TDesigner3D *Dest, bool KeepIDs, TXBSDoc &Scratch, TObject3DPtr &Result) const;
    TXBSNode *UserVarNode(const Variant &NameOrIndex) const;

    int FUID = 0;
    int FOldUID = 0;
    QString FName;
    QString FArtPos;
    TDesigner3D *FDS = nullptr;
    T3DObjectList *FOwner = nullptr;
    bool FDefaultTransform = true;
    bool FVisible = true;
    bool FCollisionDetection = true;
    bool FLeft = false;
    mutable TObject3DFlags FObjFlags = 0;
    uint32_t FColor = clNoColor3D;
    int FUpdateLevel = 0;
    TVector3d FPosition{0, 0, 0};
    TQuaternion FRotation = IdentityQuaternion;
    mutable TMatrix4 FLocalMatrix = IdentityMatrix, FInvLocalMatrix = IdentityMatrix;
    std::unique_ptr<TList3D> FNotifications;
    std::unique_ptr<TXBSDoc> FParams;
    std::unique_ptr<T3DEdgeList> FEdges;
};

// Without owner there would be nobody to free the object: a free object is
// made with Create and placed with T3DObjectList::Add.
template <class T>
T *TObject3D::CreateOwnedImpl(T3DObjectList *AOwner, int ID)
{
    static_assert(std::is_base_of_v<TObject3D, T>);
    if (!AOwner)
        throw E3DError(QStringLiteral("Can not create 3d object outside DS"));
    T3DPtr<T> obj(new T());
    obj->Construct(nullptr, ID, AOwner);
    return static_cast<T *>(PlaceNew(TObject3DPtr(obj.release()), AOwner));
}
