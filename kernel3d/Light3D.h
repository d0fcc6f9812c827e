// Lights: ordinary objects of the model tree that the designer also lists
// for the renderers. The kernel only stores, clamps and streams their values.
#pragma once

#include "kernel3d/Object3D.h"

#include <vector>

enum TLightSourceStyle : uint8_t { lsSpot, lsOmni };
enum TShadowType : uint8_t { stShadowMap, stRayTrace };

class TLightSource : public TObject3D
{
    TV_3D_CLASS(TLightSource)
public:
    TLightSource();
    ~TLightSource() override;

    // Values other than lsSpot and lsOmni are refused.
    TLightSourceStyle LightStyle() const noexcept { return FLightStyle; }
    void SetLightStyle(int Value);
    bool Attached() const noexcept { return FAttached; }
    void SetAttached(bool Value) noexcept { FAttached = Value; }
    double SpotAttenuation() const noexcept { return FSpotAttenuation; }
    void SetSpotAttenuation(double Value);
    double SpotCutOff() const noexcept { return FSpotCutOff; }
    void SetSpotCutOff(double Value);
    double LightDistance() const noexcept { return FLightDistance; }
    void SetLightDistance(double Value);
    double Brightness() const noexcept { return FBrightness; }
    void SetBrightness(double Value);
    double DirLength() const noexcept { return FDirLength; }
    // The light's z axis in world coordinates, DirLength long; set in world
    // coordinates too, whatever the owner's placement. A zero or non-finite
    // vector has no direction: the light keeps the one it has.
    TVector3d Direction() const;
    void SetDirection(const TVector3d &V);
    // The world point the light shines at: GPosition + Direction.
    TVector3d TargetPoint() const;
    void SetTargetPoint(const TVector3d &P);
    TVector3d GPosition() const;
    void SetGPosition(const TVector3d &P);

    bool ShadowEnabled = true;
    double Softness = 0.5;
    TShadowType ShadowType = stShadowMap;
    int ShadowMapSize = 256;
    int ShadowMapRadius = 6;

    void SaveToXml(TXmlNode Node) const override;
    void LoadFromXml(TXmlNode Node) override;
    void SaveToXBS(TXBSNode *Node) const override;
    void LoadFromXBS(const TXBSNode *Node) override;

protected:
    void Created() override;

private:
    TLightSourceStyle FLightStyle = lsOmni;
    bool FAttached = true;
    double FSpotAttenuation = 1;
    double FSpotCutOff = 60;
    double FLightDistance = 0;
    double FBrightness = 0;
    double FDirLength = 100;
    bool FListed = false;
};

// The lights of one designer in creation order (not owning: the lights
// belong to the model tree).
class TLightSourceList : public TObject
{
public:
    explicit TLightSourceList(TDesigner3D *ADS) : FDS(ADS) {}
    TLightSourceList(const TLightSourceList &) = delete;
    TLightSourceList &operator=(const TLightSourceList &) = delete;

    int Count() const noexcept { return static_cast<int>(FList.size()); }
    // EListError outside the list.
    TLightSource *GetLight(int Index) const;
    int IndexOf(const TLightSource *ALight) const noexcept;
    // A new light in the active root at the model's centre.
    TLightSource *AddLight();
    // Frees every light.
    void Clear();
    bool EnableLighting() const noexcept { return FEnableLighting; }
    void SetEnableLighting(bool V) noexcept { FEnableLighting = V; }
    const TNotifyEvent &OnChange() const noexcept { return FOnChange; }
    void SetOnChange(const TNotifyEvent &E) noexcept { FOnChange = E; }

private:
    friend class TLightSource;
    TDesigner3D *FDS;
    std::vector<TLightSource *> FList;
    bool FEnableLighting = true;
    TNotifyEvent FOnChange;
};
