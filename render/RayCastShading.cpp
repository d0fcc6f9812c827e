/*
 * Gives the ray caster its own materials, lights and background, plus shadow maps that fill
 * themselves on demand. A light that uses a shadow map surrounds its position with up to six depth
 * textures, one per cube face. A shadow query picks a face from the direction's largest component,
 * then compares the point's distance with the depths stored there. Constructors only keep the
 * tree's pointer; the first query needing a texel casts the ray, so the tree must be ready by then
 * and outlive the lights. Queries change no state but those atomic texels.
 */
#include "render/RayCastShading.h"

#include "kernel3d/GLUtils.h"

#include <algorithm>
#include <cmath>
#include <numbers>

// ---------------------------------------------------------------------------
// Materials

TRCMaterial::TRCMaterial(const TMaterial *ASource) : TMaterial(ASource->MaterialName()), FSource(ASource)
{
    Assign(ASource);
}

void TRCMaterial::InterpolateTexture(const TVector2f &TexCoord, TVector3d &Color) const noexcept
{
    if (!HasPixels()) {
        Color = TVector3d(1, 1, 1);
        return;
    }
    // Texel centres lie at half-integers, hence the 0.5. With RWidth 4 and TexCoord.x 0, x is
    // -0.5, so x0 wraps to 3 and x1 is 0, each weighing half: the picture tiles without a seam.
    const double x = RWidth * double(TexCoord.x) - 0.5, y = RHeight * double(TexCoord.y) - 0.5;
    const double fx0 = std::floor(x), fy0 = std::floor(y);
    const double fx = x - fx0, fy = y - fy0;
    // Coordinates far outside 0..1 wrap like near ones; the modulo keeps them in range.
    const auto wrap = [](double a, int n) {
        const double m = std::fmod(a, double(n));
        return int(m < 0 ? m + n : m) % n;
    };
    const int x0 = wrap(fx0, RWidth), x1 = wrap(fx0 + 1, RWidth);
    const int y0 = wrap(fy0, RHeight), y1 = wrap(fy0 + 1, RHeight);
    const auto texel = [this](int a, int b) {
        const uint8_t *p = RPixels.data() + (size_t(b) * size_t(RWidth) + size_t(a)) * 3;
        return TVector3d(p[0], p[1], p[2]);
    };
    const TVector3d top = texel(x0, y0) * (1 - fx) + texel(x1, y0) * fx;
    const TVector3d bottom = texel(x0, y1) * (1 - fx) + texel(x1, y1) * fx;
    Color = (top * (1 - fy) + bottom * fy) * (1.0 / 255);
}

TRCMaterial *TRCMtList::Add(const TMaterial *Mt)
{
    // One copy per source, matched by address, so repeated calls share it. Items are held by
    // pointer, so a returned address stays good while the list grows.
    for (const auto &m : FItems)
        if (m->Source() == Mt)
            return m.get();
    FItems.push_back(std::make_unique<TRCMaterial>(Mt));
    return FItems.back().get();
}

// ---------------------------------------------------------------------------
// Shadow maps

TShadowTexture::TShadowTexture(TRCShadowMap *Map, TShadowTextureSide Side) : FMap(Map), FSide(Side)
{
    FSize = std::max(64, Map->Size());
    FHalfSize = FSize / 2;
    FRadius = Map->Radius();
    // The border holds texels past the face's edge, so a filter centred on the edge still finds
    // its neighbours without switching faces.
    FBorderSize = FRadius < 0 ? 1 : FRadius + 1;
    FMaxDistSqr = (FRadius + 0.5) * (FRadius + 0.5) + 0.001;
    FTextureSize = FSize + 2 * FBorderSize;
    const size_t n = size_t(FTextureSize) * size_t(FTextureSize);
    FData = std::make_unique<std::atomic<float>[]>(n);
    // -1 marks a texel not traced yet; real depths are never negative.
    for (size_t i = 0; i < n; ++i)
        FData[i].store(-1, std::memory_order_relaxed);
    const TRCSceneBounds &b = Map->Bounds();
    // Reaches from the light to the far side of the bounding sphere, so no part of the model lies
    // beyond the ray.
    FRayDistance = VectorDistance(Map->Light()->Position, b.Center) + b.Radius + 0.001;
    // Bias against surfaces shadowing themselves, growing as texels get coarser: 1% of the model's
    // radius at size 2048, 2% at 512.
    FShadowOffset = std::sqrt(2048.0 / FSize) * (b.Radius * 0.01);
}

double TShadowTexture::TexelDepth(int i, int j) const
{
    // Index FBorderSize maps to -1, the face's edge; border texels give values beyond -1..1. The
    // negative sides flip u and v because TRCShadowMap::Interpolate divides by a signed component,
    // and both must name the same direction.
    const double u = (i - FBorderSize) / FHalfSize - 1, v = (j - FBorderSize) / FHalfSize - 1;
    TVector3d d;
    switch (FSide) {
    case stsXPos: d = TVector3d(1, u, v); break;
    case stsXNeg: d = TVector3d(-1, -u, -v); break;
    case stsYPos: d = TVector3d(u, 1, v); break;
    case stsYNeg: d = TVector3d(-u, -1, -v); break;
    case stsZPos: d = TVector3d(u, v, 1); break;
    default: d = TVector3d(-u, -v, -1); break;
    }
    TRCRayInfo ray;
    ray.Pos = FMap->Light()->Position;
    ray.Dir = d.NormalizeVec();
    ray.Distance = FRayDistance;
    ray.RecurseLevel = 1;
    FMap->Tree()->RayCastIntersect(ray);
    return ray.Distance;
}

// Two workers may find the same texel empty and both trace it; they store the same depth, so no
// lock is needed. Relaxed order is enough because no other data is published through the texel.
double TShadowTexture::Depth(int i, int j) const
{
    std::atomic<float> &texel = FData[size_t(j) * FTextureSize + i];
    double depth = texel.load(std::memory_order_relaxed);
    if (depth < -0.001) {
        depth = TexelDepth(i, j);
        texel.store(float(depth), std::memory_order_relaxed);
    }
    return depth;
}

// Returns the lit share, from 0 for full shadow to 1. Tx and Ty are face coordinates in -1..1,
// Distance is measured from the light.
double TShadowTexture::Interpolate(double Tx, double Ty, double Distance)
{
    const double cx = (Tx + 1) * FHalfSize + FBorderSize, cy = (Ty + 1) * FHalfSize + FBorderSize;
    const int ix = int(std::nearbyint(cx)), iy = int(std::nearbyint(cy));
    if (FRadius <= 0) {
        // No filter: the texel the point falls in decides, wherever in it the point lies.
        if (ix < 0 || iy < 0 || ix >= FTextureSize || iy >= FTextureSize)
            return 1;
        return Depth(ix, iy) > Distance - FShadowOffset ? 1 : 0;
    }
    const int r = FRadius;
    double total = 0, lit = 0;
    for (int i = ix - r; i <= ix + r; ++i)
        for (int j = iy - r; j <= iy + r; ++j) {
            if (i < 0 || j < 0 || i >= FTextureSize || j >= FTextureSize)
                continue;
            const double e = (i - cx) * (i - cx) + (j - cy) * (j - cy);
            if (e >= FMaxDistSqr)
                continue;
            // Weight falls with squared distance from the point. With radius 1 and the point on a
            // texel centre, the weights are 2.251 there, 1.251 at the four sides and 0.251 at the
            // corners, 8.259 in all; one dark side texel leaves 7.008 / 8.259, about 0.85.
            const double w = FMaxDistSqr - e;
            total += w;
            if (Depth(i, j) > Distance - FShadowOffset)
                lit += w;
        }
    return total > 0.001 ? lit / total : 1;
}

TRCShadowMap::TRCShadowMap(TRCLight *L, TRayTree *Tree, const TRCSceneBounds &Bounds)
    : FLight(L), FTree(Tree), FBounds(Bounds), FSize(L->ShadowMapSize), FRadius(L->ShadowMapRadius)
{
    const TVector3d &p = L->Position;
    for (int k = 0; k < 3; ++k) {
        // A face is needed only if the model reaches past the light on that side. The cast relies
        // on the enum running positive then negative for x, y, z.
        if (p.V[k] + 0.001 < Bounds.Max.V[k])
            FTextures[2 * k] = std::make_unique<TShadowTexture>(this, TShadowTextureSide(2 * k));
        if (p.V[k] - 0.001 > Bounds.Min.V[k])
            FTextures[2 * k + 1] = std::make_unique<TShadowTexture>(this, TShadowTextureSide(2 * k + 1));
    }
}

TRCShadowMap::~TRCShadowMap() = default;

double TRCShadowMap::Interpolate(const TVector3d &Dir, double Distance)
{
    // Axes by falling magnitude, ties to the later axis as everywhere.
    const double a[3] = {std::abs(Dir.x), std::abs(Dir.y), std::abs(Dir.z)};
    int order[3];
    order[0] = a[0] > a[1] && a[0] > a[2] ? 0 : (a[1] > a[2] ? 1 : 2);
    {
        int o = 1;
        for (int k = 0; k < 3; ++k)
            if (k != order[0])
                order[o++] = k;
        if (a[order[2]] > a[order[1]])
            std::swap(order[1], order[2]);
    }
    for (int attempt = 0; attempt < 2; ++attempt) {
        const int k = order[attempt];
        // For the largest component this means a zero vector: the point is at the light itself and
        // counts as lit.
        if (Dir.V[k] == 0)
            return 1;
        // The same axis pairs as in TexelDepth. Dir (2, -4, 1) takes the negative y face with tx
        // -0.5 and ty -0.25, which TexelDepth turns back into (0.5, -1, 0.25).
        const int u = k == 0 ? 1 : 0, v = k == 2 ? 1 : 2;
        const double tx = Dir.V[u] / Dir.V[k], ty = Dir.V[v] / Dir.V[k];
        if (attempt == 0 && (tx <= -1.001 || tx >= 1.001 || ty <= -1.001 || ty >= 1.001))
            continue;
        TShadowTexture *face = FTextures[2 * k + (Dir.V[k] > 0 ? 0 : 1)].get();
        // A point on the model's boundary at the light's own coordinate finds
        // no face: it is lit.
        return face ? face->Interpolate(tx, ty, Distance) : 1;
    }
    return 1;
}

// ---------------------------------------------------------------------------
// Lights

TRCLight::TRCLight(TRayTree *Tree, const TRCSceneBounds &Bounds, const TLightSource *L) : FLight(L)
{
    LightStyle = L->LightStyle();
    RayTraceDiffuse = ColorToRGB(L->Color());
    Position = L->GPosition();
    ConstAttenuation = L->Brightness();
    LightDistance = L->LightDistance();
    // No distance: no fall-off, as the GL renderer sets the light up.
    QuadraticAttenuation = LightDistance != 0 ? 1 / (LightDistance * LightDistance) : 0;
    ShadowEnabled = L->ShadowEnabled;
    Softness = L->Softness;
    ShadowType = L->ShadowType;
    ShadowMapSize = L->ShadowMapSize;
    ShadowMapRadius = L->ShadowMapRadius;
    if (LightStyle == lsSpot) {
        const TVector3d d = L->Direction();
        RayTraceDirection = d.Length() > 0.001 ? d.NormalizeVec() : TVector3d(0, 0, 1);
        // Cut-off 60 degrees with attenuation 0.25 gives cosines 0.5 at the cut and about 0.707 at
        // 45 degrees, so the fall-off band is about 0.207 wide.
        const double cut = L->SpotCutOff() * std::numbers::pi / 180;
        RayTraceCosCutAngle = float(std::cos(cut));
        RayTraceCosAttAngle = float(std::cos((1 - L->SpotAttenuation()) * cut));
        RayTraceCosAngleDelta = double(RayTraceCosAttAngle) - double(RayTraceCosCutAngle);
    }
    // Must come last: the map's constructor reads Position, ShadowMapSize and ShadowMapRadius from
    // this light.
    if (Bounds.Shadows && ShadowEnabled && ShadowType == stShadowMap)
        ShadowMap = std::make_unique<TRCShadowMap>(this, Tree, Bounds);
}

TRCLight::~TRCLight() = default;

TRCLightList::TRCLightList(TRayTree *Tree, const TRCSceneBounds &Bounds, const TLightSourceList *Lights)
{
    if (!Lights)
        return;
    for (int i = 0; i < Lights->Count(); ++i)
        LightList.push_back(std::make_unique<TRCLight>(Tree, Bounds, Lights->GetLight(i)));
}

// ---------------------------------------------------------------------------
// Background

TRCBackground::TRCBackground(const TGLBackground &Src) : TGLBackground(nullptr)
{
    Src.AssignTo(*this);
    if (Src.Mode() == bmPicture && Src.Mt())
        PictureMt = std::make_unique<TRCMaterial>(Src.Mt());
}

uint32_t TRCBackground::PixelColor(int x, int y, int W, int H) const
{
    // y counts from the bottom, so b is 1 on the lowest line, which gets Color(), and nears 0 at
    // the top.
    const double b = 1 - double(y) / H;
    switch (Mode()) {
    case bmInterpolateColor: {
        uint32_t c = 0;
        // Blends each 8-bit channel by itself, so none carries into the next. With top 0, bottom
        // 200 and b 0.75 the channel is 150.
        for (int s = 0; s < 24; s += 8) {
            const double top = (TopColor() >> s) & 0xFF, bottom = (Color() >> s) & 0xFF;
            c |= uint32_t(std::nearbyint(top + (bottom - top) * b)) << s;
        }
        return c;
    }
    case bmPicture: {
        if (!PictureMt || !PictureMt->HasPixels())
            return Color();
        // Number of tiles across the view: a positive Image is the tile's size in pixels, 0 uses
        // the picture's own size, negative stretches one picture over the view. A width of 800
        // with Image 200 gives 4 tiles.
        const auto scale = [](int Size, int Image, int Pixels) {
            if (Image > 0)
                return double(Size) / Image;
            if (Image == 0)
                return double(Size) / Pixels;
            return 1.0;
        };
        const double sx = scale(W, ImageWidth(), PictureMt->RWidth), sy = scale(H, ImageHeight(), PictureMt->RHeight);
        TVector3d c;
        PictureMt->InterpolateTexture(TVector2f{float(x * sx / W), float(b * sy)}, c);
        return RGBToColor(c);
    }
    default:
        return Color();
    }
}
