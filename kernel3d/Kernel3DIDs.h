// Shared declarations of the 3D kernel: exceptions, object flags, class
// references and forward declarations. Kept free of heavy includes so that
// every kernel header can start from it.
#pragma once

#include "platform/Events.h"
#include "platform/SysUtils.h"

#include <cstdint>
#include <functional>
#include <memory>

class TObject3D;
class T3DObjectList;
class TModel3D;
class TDesigner3D;
class TUIDGenerator;
class TUIDList;
class TList3D;
class TRenderer;
class TXBSNode;
class TXmlNode;
class T3DEdgeList;

// The colour of an object or edge that has none of its own.
inline constexpr uint32_t clNoColor3D = 0x1FFFFFFF;

TV_DECLARE_EXCEPTION(E3DError, Exception);
// An object node names a stream ID that no class registered.
TV_DECLARE_EXCEPTION(E3DUnknownObj, E3DError);

// State flags of a 3D object, bit 0 first (kept in 16 bits).
enum TObject3DFlag : uint16_t {
    o3fList = 1u << 0,
    o3fStruct = 1u << 1,
    o3fMesh = 1u << 2,
    o3fClone = 1u << 3,
    o3fLayer = 1u << 4,
    o3fSize = 1u << 5,
    o3fSelected = 1u << 6,
    o3fHighlighted = 1u << 7,
    o3fSizeUpdate = 1u << 8,
    o3fTransformUpdate = 1u << 9,
    o3fMatrix = 1u << 10,
    o3fLimits = 1u << 11,
};
using TObject3DFlags = uint16_t;

// Frees a 3D object the way its owner would: it leaves the selection and its
// owner before its destructors run, so that listeners never see a half
// destroyed object.
struct TObject3DDelete
{
    void operator()(TObject3D *Obj) const noexcept;
};
template <class T>
using T3DPtr = std::unique_ptr<T, TObject3DDelete>;
using TObject3DPtr = T3DPtr<TObject3D>;

// The class reference of 3D objects: the factory that streaming, cloning and
// replacing use, and the parent link that "is an instance of the class or of
// a descendant" walks. Names written to files never come from here (the
// registry holds them); Name is the class's name for messages.
struct T3DObjectClass
{
    const char *Name;
    const T3DObjectClass *Parent;
    // Makes an object through the virtual constructor, asking for the UID ID
    // (0 = a new one, -1 = temporary). Null for abstract classes.
    TObject3DPtr (*Make)(TDesigner3D *DS, int ID);

    bool InheritsFrom(const T3DObjectClass *Cls) const noexcept
    {
        for (const T3DObjectClass *c = this; c; c = c->Parent)
            if (c == Cls)
                return true;
        return false;
    }
    // A free object of this class (E3DError for an abstract class).
    TObject3DPtr Create(TDesigner3D *DS) const { return CreateID(DS, 0); }
    TObject3DPtr CreateID(TDesigner3D *DS, int ID) const;
    // An object of this class placed into AOwner (owned there).
    TObject3D *CreateOwnedID(T3DObjectList *AOwner, int ID) const;
};

// The procedure that bulk operations call for each object.
using T3DObjectProc = std::function<void(TObject3D *)>;

// Declares a class's reference (StaticClass) and its virtual reader ClassType.
#define TV_3D_CLASS(Cls)                                                            \
public:                                                                              \
    static const T3DObjectClass ClassInfo;                                           \
    static const T3DObjectClass *StaticClass() noexcept { return &Cls::ClassInfo; } \
    const T3DObjectClass *ClassType() const noexcept override { return &Cls::ClassInfo; }

// Defines the reference of a class that can be made; Parent is the base class.
#define TV_3D_CLASS_IMPL(Cls, Parent)                                                           \
    const T3DObjectClass Cls::ClassInfo{#Cls, &Parent::ClassInfo,                              \
                                        [](TDesigner3D *DS, int ID) -> TObject3DPtr {           \
                                            return TObject3DPtr(                                \
                                                TObject3D::MakeObject<Cls>(DS, ID).release());  \
                                        }}
