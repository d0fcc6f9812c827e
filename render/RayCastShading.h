// What a ray-cast hit looks like: copies of the kernel's materials, lights
// and the view's background, made before a render starts so that the workers
// read them without locks, and the cube shadow maps whose texels the workers
// fill on first use.
#pragma once

#include "render/GLBackground.h"
#include "render/RayCastTriangle.h"

#include "kernel3d/Light3D.h"
#include "kernel3d/Materials3D.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

class TRayTree;
class TRayCastScene;

// A shading copy of a kernel material, with its texture pixels.
class TRCMaterial : public TMaterial
{
public:
    explicit TRCMaterial(const TMaterial *ASource);
    const TMaterial *Source() const noexcept { return FSource; }
    // Bilinear, wrapping in both directions; Color in 0..1.
    void InterpolateTexture(const TVector2f &TexCoord, TVector3d &Color) const noexcept;
    bool HasPixels() const noexcept { return RWidth > 0 && RHeight > 0; }

    int RWidth = 0, RHeight = 0;
    std::vector<uint8_t> RPixels;   // R, G, B per pixel, top row first

private:
    const TMaterial *FSource;
};

// One shading copy per kernel material.
class TRCMtList
{
public:
    TRCMaterial *Add(const TMaterial *Mt);
    int Count() const noexcept { return int(FItems.size()); }
    TRCMaterial *Get(int Index) const { return FItems.at(size_t(Index)).get(); }

private:
    std::vector<std::unique_ptr<TRCMaterial>> FItems;
};

// What a light and its shadow map need of the scene, copied at creation.
struct TRCSceneBounds
{
    TVector3d Min{}, Max{}, Center{};
    double Radius = 0;
    bool Shadows = true;
};

class TRCLight;
class TRCShadowMap;

enum TShadowTextureSide : uint8_t { stsXPos, stsXNeg, stsYPos, stsYNeg, stsZPos, stsZNeg };

// One face of a cube shadow map. Texels are computed on first use by whichever
// worker needs them; two workers computing one texel store the same value.
class TShadowTexture
{
public:
    TShadowTexture(TRCShadowMap *Map, TShadowTextureSide Side);
    // Lit fraction 0..1 of a point at Distance from the light whose direction
    // falls on face point (Tx, Ty) in -1..1.
    double Interpolate(double Tx, double Ty, double Distance);
    int TextureSize() const noexcept { return FTextureSize; }
    // −1 while not computed.
    float Texel(int i, int j) const noexcept { return FData[size_t(j) * FTextureSize + i].load(std::memory_order_relaxed); }

private:
    double TexelDepth(int i, int j) const;
    // Computed on first use.
    double Depth(int i, int j) const;
    TRCShadowMap *FMap;
    TShadowTextureSide FSide;
    int FSize, FRadius, FBorderSize, FTextureSize;
    std::unique_ptr<std::atomic<float>[]> FData;
    double FHalfSize;
    double FRayDistance, FShadowOffset, FMaxDistSqr;
};

class TRCShadowMap
{
public:
    TRCShadowMap(TRCLight *L, TRayTree *Tree, const TRCSceneBounds &Bounds);
    ~TRCShadowMap();
    // Lit fraction of a point at Distance from the light in direction Dir;
    // 1 when the face it falls on was not made.
    double Interpolate(const TVector3d &Dir, double Distance);
    TShadowTexture *Face(TShadowTextureSide Side) const noexcept { return FTextures[Side].get(); }
    TRCLight *Light() const noexcept { return FLight; }
    TRayTree *Tree() const noexcept { return FTree; }
    int Size() const noexcept { return FSize; }
    int Radius() const noexcept { return FRadius; }
    const TRCSceneBounds &Bounds() const noexcept { return FBounds; }

private:
    TRCLight *FLight;
    TRayTree *FTree;
    TRCSceneBounds FBounds;
    int FSize, FRadius;
    std::unique_ptr<TShadowTexture> FTextures[6];
};

class TRCLight
{
public:
    TRCLight(TRayTree *Tree, const TRCSceneBounds &Bounds, const TLightSource *L);
    ~TRCLight();

    const TLightSource *FLight;
    std::unique_ptr<TRCShadowMap> ShadowMap;
    TLightSourceStyle LightStyle;
    TVector3d Position;
    double ConstAttenuation, QuadraticAttenuation, LightDistance;
    bool ShadowEnabled;
    double Softness;
    TShadowType ShadowType;
    int ShadowMapSize, ShadowMapRadius;
    TVector3d RayTraceDiffuse;
    TVector3d RayTraceDirection{0, 0, 1};
    float RayTraceCosCutAngle = 0, RayTraceCosAttAngle = 0;
    double RayTraceCosAngleDelta = 0;
};

class TRCLightList
{
public:
    TRCLightList(TRayTree *Tree, const TRCSceneBounds &Bounds, const TLightSourceList *Lights);
    int LightCount() const noexcept { return int(LightList.size()); }
    std::vector<std::unique_ptr<TRCLight>> LightList;
};

// A copy of the view's background.
class TRCBackground : public TGLBackground
{
public:
    explicit TRCBackground(const TGLBackground &Src);
    // Pixel (x, y) of a W x H picture, y from the bottom; a picture without
    // pixels gives the fill colour.
    uint32_t PixelColor(int x, int y, int W, int H) const;
    std::unique_ptr<TRCMaterial> PictureMt;
};
