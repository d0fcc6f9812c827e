/*
 * Keeps lights as tree objects whose aim is held in two parts: the rotation of the local z axis
 * and a separate length. A light enters its designer's list in Created and leaves it in the
 * destructor, so the list's plain pointers follow the lights' lifetimes. Callers work in world
 * coordinates, and the setters convert through the owner's placement. Loading runs the base class
 * first, then fills in the light's own values. Style and shadow type are checked on the way in,
 * because a file may hold numbers outside the enums.
 */
#include "kernel3d/Light3D.h"

#include "kernel3d/Designer3D.h"
#include "kernel3d/Model3D.h"
#include "core/XBSFormat.h"
#include "platform/NativeXml.h"

#include <algorithm>
#include <cmath>

namespace {
// A stored shadow method the light does not know (a damaged or newer file)
// keeps the current one, as the light style does.
TShadowType StoredShadowType(int Value, TShadowType Current) noexcept
{
    return Value == stShadowMap || Value == stRayTrace ? static_cast<TShadowType>(Value) : Current;
}
} // namespace

TV_3D_CLASS_IMPL(TLightSource, TObject3D);

TLightSource::TLightSource() = default;

TLightSource::~TLightSource()
{
    // FListed is set only when Created found a designer. The list holds plain pointers, so a light
    // that stayed in it would dangle.
    if (FListed && DS()) {
        auto &l = DS()->LightList()->FList;
        l.erase(std::remove(l.begin(), l.end(), this), l.end());
    }
}

void TLightSource::Created()
{
    TObject3D::Created();
    if (DS()) {
        DS()->LightList()->FList.push_back(this);
        FListed = true;
    }
    SetColor(0xFFFFFF);
    // Splits into a length of 100 and a z axis turned to point down the world's z.
    SetDirection(TVector3d(0, 0, -100));
    FLightStyle = lsOmni;
}

void TLightSource::SetLightStyle(int Value)
{
    // Only the known styles: a damaged stored value keeps the current one.
    if (Value != lsSpot && Value != lsOmni)
        return;
    FLightStyle = static_cast<TLightSourceStyle>(Value);
    UpdateScene();
}

void TLightSource::SetSpotAttenuation(double Value)
{
    // Out-of-range values are pulled to the nearest limit: 1.5 becomes 1, -0.2 becomes 0.
    FSpotAttenuation = std::clamp(Value, 0.0, 1.0);
    UpdateScene();
}

void TLightSource::SetSpotCutOff(double Value)
{
    FSpotCutOff = std::clamp(Value, 0.0, 90.0);
    UpdateScene();
}

void TLightSource::SetLightDistance(double Value)
{
    FLightDistance = Value;
    UpdateScene();
}

void TLightSource::SetBrightness(double Value)
{
    FBrightness = Value;
    UpdateScene();
}

// Rebuilds the vector SetDirection took apart: the local z axis turned into the world, times the
// stored length. For an axis of (0, 0, -1) and a length of 100 this gives (0, 0, -100).
TVector3d TLightSource::Direction() const
{
    return NObjectToGlobal(ZAxis) * FDirLength;
}

void TLightSource::SetDirection(const TVector3d &V)
{
    const double len = V.Length();
    // Written as a negated test so that a NaN length is refused along with zero; infinity needs
    // the second check.
    if (!(len > 0) || !std::isfinite(len))
        return;
    // The length comes from the world vector, before the conversion into the owner's coordinates:
    // (0, 3, 4) stores 5, and only the unit direction goes into the rotation.
    FDirLength = len;
    // V is a world direction: the rotation is the light's own, inside its owner.
    SetRotMatrix(MakeRotationBetween(ZAxis, VectorNormalized(NGlobalToLocal(V))));
    UpdateScene();
}

// Direction is a world vector, so the target is taken from the world position:
// the local one would be off in a moved or turned group.
TVector3d TLightSource::TargetPoint() const
{
    return GPosition() + Direction();
}

// The light stays where it is; only its rotation and length change. At (0, 0, 50) with the target
// at the origin, the direction becomes (0, 0, -50). A target on the light itself gives a zero
// vector, which SetDirection ignores.
void TLightSource::SetTargetPoint(const TVector3d &P)
{
    SetDirection(P - GPosition());
    UpdateScene();
}

TVector3d TLightSource::GPosition() const
{
    // Position is relative to the owner; a light without one already has world coordinates.
    return Owner() ? Owner()->ObjectToGlobal(Position()) : Position();
}

void TLightSource::SetGPosition(const TVector3d &P)
{
    SetPosition(Owner() ? Owner()->GlobalToObject(P) : P);
}

void TLightSource::SaveToXBS(TXBSNode *Node) const
{
    TObject3D::SaveToXBS(Node);
    Node->WriteBool("Visible", Visible(), true);
    Node->WriteFloat("Brightness", FBrightness);
    // Only the length is written here, while the XML form stores the whole world vector.
    // LoadFromXBS leaves the rotation as the base class loaded it.
    Node->WriteFloat("DirLength", FDirLength);
    Node->WriteBool("Attached", FAttached);
    Node->WriteInteger("Style", FLightStyle);
    Node->WriteFloat("SpotAttenuation", FSpotAttenuation);
    Node->WriteFloat("SpotCutOff", FSpotCutOff);
    Node->WriteFloat("Distance", FLightDistance);
    TXBSNode *s = Node->NodeNew("Shadow");
    s->WriteBool("Enabled", ShadowEnabled);
    s->WriteFloat("Softness", Softness);
    s->WriteInteger("Type", ShadowType);
    s->WriteInteger("MapSize", ShadowMapSize);
    s->WriteInteger("MapRadius", ShadowMapRadius);
}

void TLightSource::LoadFromXBS(const TXBSNode *Node)
{
    TObject3D::LoadFromXBS(Node);
    SetVisible(Node->ReadBool("Visible", true));
    FBrightness = Node->ReadFloat("Brightness", 0);
    // A damaged length (not a number, negative) would turn or void the
    // direction: the current one stays.
    const double dirLength = Node->ReadFloat("DirLength", 0);
    if (std::isfinite(dirLength) && dirLength >= 0)
        FDirLength = dirLength;
    FAttached = Node->ReadBool("Attached", false);
    // Goes through the setter for its check: a stored 7 keeps the current style, while a missing
    // value reads as 0, which is lsSpot.
    SetLightStyle(Node->ReadInteger("Style", 0));
    FSpotAttenuation = Node->ReadFloat("SpotAttenuation", 0);
    FSpotCutOff = Node->ReadFloat("SpotCutOff", 0);
    FLightDistance = Node->ReadFloat("Distance", 0);
    const TXBSNode *s = Node->FindNode("Shadow");
    // Without a Shadow node the shadow is off, its numbers are zero and its type is stShadowMap.
    ShadowEnabled = s && s->ReadBool("Enabled", false);
    Softness = s ? s->ReadFloat("Softness", 0) : 0;
    ShadowType = StoredShadowType(s ? s->ReadInteger("Type", 0) : 0, ShadowType);
    ShadowMapSize = s ? s->ReadInteger("MapSize", 0) : 0;
    ShadowMapRadius = s ? s->ReadInteger("MapRadius", 0) : 0;
}

void TLightSource::SaveToXml(TXmlNode Node) const
{
    TObject3D::SaveToXml(Node);
    Node.WriteBool("Visible", Visible(), true);
    WriteVectorXml(Node, "Direction", Direction());
    Node.WriteBool("Attached", FAttached);
    Node.WriteInteger("Style", FLightStyle);
    Node.WriteFloat("SpotAttenuation", FSpotAttenuation);
    Node.WriteFloat("SpotCutOff", FSpotCutOff);
    Node.WriteFloat("Distance", FLightDistance);
    Node.WriteFloat("Brightness", FBrightness);
    TXmlNode s = Node.NodeNew("Shadow");
    s.WriteBool("Enabled", ShadowEnabled);
    s.WriteFloat("Softness", Softness);
    s.WriteInteger("Type", ShadowType);
    s.WriteInteger("MapSize", ShadowMapSize);
    s.WriteInteger("MapRadius", ShadowMapRadius);
}

void TLightSource::LoadFromXml(TXmlNode Node)
{
    TObject3D::LoadFromXml(Node);
    SetVisible(Node.ReadBool("Visible", true));
    TVector3d dir;
    ReadVectorXml(Node, "Direction", dir);
    // The stored vector is in world coordinates, so this needs the owner's placement. It also sets
    // the length, and it must follow the base load because it replaces the rotation.
    SetDirection(dir);
    FAttached = Node.ReadBool("Attached");
    SetLightStyle(Node.ReadInteger("Style"));
    FSpotAttenuation = Node.ReadFloat("SpotAttenuation");
    FSpotCutOff = Node.ReadFloat("SpotCutOff");
    FLightDistance = Node.ReadFloat("Distance");
    FBrightness = Node.ReadFloat("Brightness");
    const TXmlNode s = Node.FindNode("Shadow");
    ShadowEnabled = s && s.ReadBool("Enabled");
    Softness = s ? s.ReadFloat("Softness") : 0;
    ShadowType = StoredShadowType(s ? s.ReadInteger("Type") : 0, ShadowType);
    ShadowMapSize = s ? s.ReadInteger("MapSize") : 0;
    ShadowMapRadius = s ? s.ReadInteger("MapRadius") : 0;
}

// --- TLightSourceList -------------------------------------------------------------------

TLightSource *TLightSourceList::GetLight(int Index) const
{
    if (Index < 0 || Index >= Count())
        RaiseListIndexError(Index);
    return FList[size_t(Index)];
}

int TLightSourceList::IndexOf(const TLightSource *ALight) const noexcept
{
    const auto it = std::find(FList.begin(), FList.end(), ALight);
    return it == FList.end() ? -1 : static_cast<int>(it - FList.begin());
}

TLightSource *TLightSourceList::AddLight()
{
    // The light gets into FList through TLightSource::Created, so nothing is added to the list
    // here.
    TLightSource *l = TObject3D::CreateOwned<TLightSource>(FDS->ActiveRoot());
    TModel3D *m = FDS->Model();
    // At the model's centre in the world: the active root may be a moved group.
    l->SetGPosition(m->ObjectToGlobal(m->GCenter()));
    // A model with practically no extent keeps the direction from Created. Otherwise the length
    // follows its size: a radius of 1000 gives (0, 0, 300).
    if (m->SphereRad() > 0.001)
        l->SetDirection(TVector3d(0, 0, 0.3 * m->SphereRad()));
    return l;
}

void TLightSourceList::Clear()
{
    // The loop ends because each light's destructor takes it out of FList. An iterator over the
    // list would be invalidated by that removal.
    while (!FList.empty())
        FList.back()->Free();
}
