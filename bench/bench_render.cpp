// The GL call table against direct GL calls, and the model's vertex buffers,
// in a real context (run under xvfb-run): a scene of 200,000 triangles drawn
// in immediate mode through TGLApi and, as the peer, through the same calls
// made directly; then the same triangles from one vertex buffer per material.
#define GL_GLEXT_PROTOTYPES
#include "render/GLApi.h"
#include "render/GLDataCache.h"

#include "BenchGL.h"

#include "kernel3d/Designer3D.h"
#include "kernel3d/Materials3D.h"
#include "kernel3d/Meshes3D.h"
#include "kernel3d/Model3D.h"
#include "kernel3d/Renderer3D.h"
#include "kernel3d/Triangles3D.h"

#include <memory>

namespace {
struct TScene : TGLBenchContext
{
    TGLContextApi GL;
    TDesigner3D DS;
    TMaterial Mt{QStringLiteral("panel")};
    TNullRenderer RD;
    std::unique_ptr<TGLDataCache> Cache;
    TTriMesh *Mesh = nullptr;

    bool Init()
    {
        if (!CreateContext(256, 256, QOpenGLFramebufferObject::Depth))
            return false;
        glViewport(0, 0, 256, 256);
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glOrtho(0, 1000, 0, 1000, -10, 10);
        glMatrixMode(GL_MODELVIEW);
        glEnable(GL_DEPTH_TEST);
        glEnable(GL_LIGHTING);
        glEnable(GL_LIGHT0);
        // 100,000 rectangles of 2 triangles over the window.
        Mesh = TObject3D::CreateOwned<TTriMesh>(DS.Model());
        TTriangleList *l = Mesh->NewTriList(&Mt);
        for (int i = 0; i < 250; ++i)
            for (int j = 0; j < 400; ++j)
                l->AddRect({i * 4.0, j * 2.5, 0}, {3, 0, 0}, {0, 2, 0}, false, false);
        Cache = std::make_unique<TGLDataCache>(GL, &RD);
        Cache->Update(DS.Model());
        return true;
    }
    void Done() { Cache.reset(); }
};

TScene *Scene = nullptr;

template <class Api>
void DrawImmediate(Api &GL, const TTriangleList &L)
{
    GL.Begin(GL_TRIANGLES);
    for (int i = 0; i < L.Count(); ++i) {
        const T3DTriangle &t = L[i];
        GL.Normal3d(t.Normal1.x, t.Normal1.y, t.Normal1.z);
        GL.TexCoord2f(t.TexCoord1.x, t.TexCoord1.y);
        GL.Vertex3d(t.Vertex1.x, t.Vertex1.y, t.Vertex1.z);
        GL.Normal3d(t.Normal2.x, t.Normal2.y, t.Normal2.z);
        GL.TexCoord2f(t.TexCoord2.x, t.TexCoord2.y);
        GL.Vertex3d(t.Vertex2.x, t.Vertex2.y, t.Vertex2.z);
        GL.Normal3d(t.Normal3.x, t.Normal3.y, t.Normal3.z);
        GL.TexCoord2f(t.TexCoord3.x, t.TexCoord3.y);
        GL.Vertex3d(t.Vertex3.x, t.Vertex3.y, t.Vertex3.z);
    }
    GL.End();
}

// The same calls straight into GL.
struct TDirectGL
{
    static void Begin(GLenum M) { glBegin(M); }
    static void End() { glEnd(); }
    static void Normal3d(double x, double y, double z) { glNormal3d(x, y, z); }
    static void TexCoord2f(float s, float t) { glTexCoord2f(s, t); }
    static void Vertex3d(double x, double y, double z) { glVertex3d(x, y, z); }
};

template <class Draw>
void Frame(benchmark::State &State, Draw &&D)
{
    const auto frame = [&] {
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        D();
        glFinish();
    };
    WarmUp(frame);
    for (auto _ : State)
        frame();
    State.SetItemsProcessed(State.iterations() * Scene->Mesh->GetTriList(0)->Count());
}

void BM_ImmediateTable(benchmark::State &State)
{
    TGLApi &gl = Scene->GL;
    Frame(State, [&] { DrawImmediate(gl, *Scene->Mesh->GetTriList(0)); });
}

void BM_ImmediateDirect(benchmark::State &State)
{
    TDirectGL gl;
    Frame(State, [&] { DrawImmediate(gl, *Scene->Mesh->GetTriList(0)); });
}

void BM_VertexBuffers(benchmark::State &State)
{
    Frame(State, [&] { Scene->Cache->DrawTriangles(&Scene->RD); });
}

// Mesa rasterises on threads of its own: the main thread's CPU time would miss
// most of a frame, so frames are measured by the wall clock.
BENCHMARK(BM_ImmediateTable)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ImmediateDirect)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_VertexBuffers)->Unit(benchmark::kMillisecond)->UseRealTime();
} // namespace

int main(int argc, char **argv)
{
    return RunGLScene(argc, argv, Scene, [](const RatioReporter &rep) {
        PrintRatio(rep, "immediate mode: table vs direct calls", "BM_ImmediateTable", "BM_ImmediateDirect",
                   0.9);
        PrintRatio(rep, "immediate (table) vs vertex buffers", "BM_ImmediateTable", "BM_VertexBuffers",
                   0.33);
    });
}
