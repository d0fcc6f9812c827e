// A view without a window for the ray caster's tests, and a small scene of a
// floor and a block with lights and materials of the tests' choosing.
#pragma once

#include "render/RayCast.h"

#include "kernel3d/Camera3D.h"
#include "kernel3d/Designer3D.h"
#include "kernel3d/Light3D.h"
#include "kernel3d/Materials3D.h"
#include "kernel3d/Meshes3D.h"
#include "kernel3d/Model3D.h"

#include <QCoreApplication>
#include <QStringList>

#include <memory>
#include <mutex>
#include <vector>

// A view without a window: its picture is a plain array; the render window
// is not wanted here.
class TFakeView : public IRayCastView
{
public:
    // The window size must be set before a trace, because ViewWidth and ViewHeight read it back
    // and the pixel array takes its size from them.
    TFakeView(int W, int H) : Bg(nullptr)
    {
        Designer.SetWindowSize(W, H);
        Designer.Camera()->SetPerspective(false);
        Bg.SetMode(bmFillColor);
        // The low byte is red, so this is red 0x10, green 0x20, blue 0x40: a dark blue.
        Bg.SetColor(0x402010);
    }
    TDesigner3D *DS() const override { return const_cast<TDesigner3D *>(&Designer); }
    const TGLBackground *Background() const override { return &Bg; }
    bool GetTextureData(TMaterial *, int &Width, int &Height, std::vector<uint8_t> &Data) override
    {
        // A 2 x 2 checker of white and dark blue.
        Width = Height = 2;
        // Three bytes a pixel and rows without padding: 2 x 2 x 3 = 12 bytes.
        Data = {255, 255, 255, 0, 0, 128, 0, 0, 128, 255, 255, 255};
        return true;
    }
    int ViewWidth() const override { return Designer.Width(); }
    int ViewHeight() const override { return Designer.Height(); }
    bool Rendering() const override { return FRendering; }
    // Turning rendering off destroys the scene, and the null pointer is what ends the wait in
    // Render. Nothing may use V.Scene after that.
    void SetRendering(bool Value) override
    {
        FRendering = Value;
        if (!Value)
            Scene.reset();
    }
    // Sizes the array as well as clearing it. SetPixel and GetPixel index it without a range
    // check, so this has to run before either.
    void PrepareImage() override { Pixels.assign(size_t(ViewWidth()) * ViewHeight(), 0); }
    void Repaint() override {}
    void Invalidate() override {}
    // Rows lie one after another: in a view 48 wide, pixel (5, 2) is element 2 * 48 + 5 = 101.
    void SetPixel(int x, int y, uint32_t Color) override { Pixels[size_t(y) * ViewWidth() + x] = Color; }
    uint32_t GetPixel(int x, int y) const override { return Pixels[size_t(y) * ViewWidth() + x]; }
    void FillLine(int y, uint32_t Color) override
    {
        for (int x = 0; x < ViewWidth(); ++x)
            SetPixel(x, y, Color);
    }
    IRayCastTarget *CreateRenderWindow(int, int) override { return nullptr; }
    void WriteLog(const QString &Text) override
    {
        // Lets several threads log at once. Log is public, so a test should read it only when no
        // thread can still be writing.
        std::lock_guard<std::mutex> lock(LogLock);
        Log << Text;
    }

    TDesigner3D Designer;
    TGLBackground Bg;
    std::unique_ptr<TRayCastScene> Scene;
    std::vector<uint32_t> Pixels;
    std::mutex LogLock;
    QStringList Log;
    bool FRendering = false;
};

// A box of a material.
inline TTriMesh *Box(TDesigner3D &DS, const TVector3d &A, const TVector3d &B, TMaterial *Mt)
{
    auto *m = TObject3D::CreateOwned<TTriMesh>(DS.Model());
    m->SetMaterial(Mt);
    // The list has no material of its own, so the mesh's material serves.
    TTriangleList *l = m->NewTriList(nullptr);
    const TVector3d d = B - A;
    // In each call the cross product of the first edge and the second points out of the box,
    // provided A is the lowest corner. Here (0, d.y, 0) x (d.x, 0, 0) gives (0, 0, -d.x * d.y),
    // which is down. Swapping two edges would turn that face inwards.
    l->AddRect(A, {0, d.y, 0}, {d.x, 0, 0}, false, false);
    l->AddRect({A.x, A.y, B.z}, {d.x, 0, 0}, {0, d.y, 0}, false, false);
    l->AddRect(A, {0, 0, d.z}, {0, d.y, 0}, false, false);
    l->AddRect({B.x, A.y, A.z}, {0, d.y, 0}, {0, 0, d.z}, false, false);
    l->AddRect(A, {d.x, 0, 0}, {0, 0, d.z}, false, false);
    l->AddRect({A.x, B.y, A.z}, {0, 0, d.z}, {d.x, 0, 0}, false, false);
    for (T3DTriangle &t : *l)
        t.CalcAllNormals();
    m->SizeChanged();
    return m;
}

inline TMaterial *Colour(TDesigner3D &DS, const char *Name, uint32_t Color)
{
    TMaterial *m = DS.MtList()->AddMaterial(QString::fromLatin1(Name));
    m->SetColorUse(true);
    m->SetDiffuseColor(Color);
    return m;
}

// Runs the scene to its end and gives the view's picture.
inline std::vector<uint32_t> Render(TFakeView &V, int Threads, bool AA = true, std::vector<int> *Progress = nullptr)
{
    V.Scene = std::make_unique<TRayCastScene>(&V);
    V.Scene->AA = AA;
    V.Scene->MultiThread = Threads != 1;
    V.Scene->ThreadCount = Threads;
    // The lambda captures nothing; the vector reaches it as the plain pointer P. The vector must
    // live until the scene is gone, which holds for a caller's local because Render waits for
    // that.
    if (Progress)
        V.Scene->OnProgress = T3DProgressEvent::FromFunction(
            [](void *P, int Value) { static_cast<std::vector<int> *>(P)->push_back(Value); }, Progress);
    V.Scene->AddObjects(V.Designer.Model(), IdentityMatrix);
    V.Scene->Trace();
    // The trace needs the event loop to finish, so a QCoreApplication must exist. There is no time
    // limit: a scene that never turns rendering off hangs the test.
    while (V.Scene)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return V.Pixels;
}


constexpr int GW = 48, GH = 36;

// A floor with a block on it, seen from above at an angle.
inline void FloorAndBlock(TFakeView &V, TMaterial *Floor, TMaterial *Block)
{
    TDesigner3D &DS = V.Designer;
    // The floor's top and the block's bottom share the plane z = 0, so the block stands on the
    // floor without a gap.
    Box(DS, {-50, -50, -2}, {50, 50, 0}, Floor);
    Box(DS, {-12, -12, 0}, {12, 12, 24}, Block);
    DS.SetAngleX(-35);
    DS.SetAngleY(20);
    // Comes after the boxes and the angles so that the view is fitted to the finished scene.
    DS.ViewAll(-1, false);
}

inline TLightSource *Light(TFakeView &V, const TVector3d &P, TLightSourceStyle Style, TShadowType Shadow, double Softness)
{
    TLightSource *l = V.Designer.LightList()->AddLight();
    l->SetGPosition(P);
    l->SetLightStyle(Style);
    l->ShadowType = Shadow;
    l->Softness = Softness;
    // Set whatever the shadow type, so a test can switch types without further setup.
    l->ShadowMapSize = 64;
    l->ShadowMapRadius = 1;
    l->SetBrightness(1);
    return l;
}
