// Still pictures of a 3D view by ray casting: one ray per pixel through the
// hierarchy of boxes over the model's triangles, shaded with the view's lights, then an
// adaptive supersampling pass over lines whose pixels differ strongly from
// their neighbours. Whole scan lines are handed out to one worker thread per
// processor, each pinned to its processor.
//
// The workers render into the scene's own picture; the main thread copies
// finished lines into the view's pixel copy or the render window, so a
// window's paint never races a worker. Progress, repaints and the end of the
// render reach the main thread as queued calls: no worker ever waits for it.
//
// The picture does not depend on the number of workers or their timing: the
// supersampling decision reads the lines as first rendered, and the random
// sample offsets of a line are seeded from the line's number.
#pragma once

#include "render/GLControl.h"
#include "render/RayCastShading.h"
#include "render/RayCastTriangle.h"

#include <QString>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

class TDesigner3D;
class TMaterial;

// The render window as the scene uses it (main thread only).
class IRayCastTarget
{
public:
    virtual ~IRayCastTarget() = default;
    // Set while the scene renders into it; cleared when the user closes it.
    virtual bool Rendering() const = 0;
    virtual void SetRendering(bool Value) = 0;
    // y from the bottom; colours 0x00BBGGRR.
    virtual void SetColor(int x, int y, uint32_t Color) = 0;
    virtual uint32_t GetColor(int x, int y) const = 0;
    virtual void Progress(double Value) = 0;
    virtual void InvalidatePicture() = 0;
    // Frees the window (it was closed while the render ran).
    virtual void Release() = 0;
};

// What the scene needs of its view (main thread only, but for WriteLog).
class IRayCastView
{
public:
    virtual ~IRayCastView() = default;
    virtual TDesigner3D *DS() const = 0;
    virtual const TGLBackground *Background() const = 0;
    // A material's picture: width, height, R G B bytes from the top row.
    virtual bool GetTextureData(TMaterial *Mt, int &Width, int &Height, std::vector<uint8_t> &Data) = 0;
    virtual int ViewWidth() const = 0;
    virtual int ViewHeight() const = 0;
    virtual bool Rendering() const = 0;
    // Off frees the scene.
    virtual void SetRendering(bool Value) = 0;
    // Freezes the current view into the pixel copy.
    virtual void PrepareImage() = 0;
    virtual void Repaint() = 0;
    virtual void Invalidate() = 0;
    // The pixel copy, y from the bottom.
    virtual void SetPixel(int x, int y, uint32_t Color) = 0;
    virtual uint32_t GetPixel(int x, int y) const = 0;
    virtual void FillLine(int y, uint32_t Color) = 0;
    // A shown render window of W x H pixels, or null when there is none.
    virtual IRayCastTarget *CreateRenderWindow(int W, int H) = 0;
    // Any thread.
    virtual void WriteLog(const QString &Text) = 0;
};

// Makes and shows the render window of a view's still rendering; set once at
// start-up by the program (none: pictures of another size are not rendered).
using TRayCastWindowFactory = std::function<IRayCastTarget *(int W, int H)>;
TRayCastWindowFactory &RayCastWindowFactory();

class TRayCastScene;

// One worker: five row buffers around the line it works on.
class TRayTraceThread
{
public:
    TRayTraceThread(TRayCastScene *Scene, int Number);
    ~TRayTraceThread();
    void Start(int Processor);
    void Terminate() noexcept { FTerminated.store(true, std::memory_order_relaxed); }
    bool Terminated() const noexcept { return FTerminated.load(std::memory_order_relaxed); }
    void Join();
    int Number() const noexcept { return FNumber; }

private:
    friend class TRayCastScene;
    void Execute();
    TRayCastScene *FScene;
    int FNumber;
    std::atomic<bool> FTerminated{false};
    std::vector<uint32_t> FColorData[5];
    std::thread FThread;
};

class TRayCastScene : public IRayCastScene
{
public:
    enum TTaskKind { tkRender, tkSuperSample, tkWait };

    explicit TRayCastScene(IRayCastView *View);
    ~TRayCastScene() override;

    void AddObjects(T3DObjectList *List, const TMatrix4 &OwnerMt);
    // Starts the render and returns at once; once per scene.
    void Trace();
    // The preparation step of Trace: copies of the view, the tree, the
    // window or the view's picture; no worker yet.
    void PrepareRender();
    // Stops every worker, waits for them, then finishes the render.
    void Stop();
    void StopAndWait() override { Stop(); }
    // The processors this process may run on.
    static int CPUCount();
    // The workers a render starts: one, or ThreadCount (0: one per processor)
    // when multithreading on more than one processor.
    int WorkerCount() const;

    bool AA = true;
    bool Shadows = true;
    int MaxRayDepth = 5;
    bool MultiThread = true;
    // Workers when multithreading (0: one per processor).
    int ThreadCount = 0;
    int RenderWidth = 0, RenderHeight = 0;
    T3DProgressEvent OnProgress;
    TNotifyEvent OnFinish;

    bool RenderInWindow() const noexcept { return FRenderForm != nullptr; }

    // --- the workers' side (any thread) ---------------------------------------------------
    // Next task; false when nothing is left. Waits while only supersampling
    // passes are pending and none is ready.
    bool GetTask(int &Index, TTaskKind &Kind, TRayTraceThread *Thread);
    void RenderLine(int L, TRayTraceThread *Thread);
    void SuperSampleLine(int L, TRayTraceThread *Thread);
    // Packed 0x01BBGGRR for a hit, 0x00BBGGRR for the background.
    uint32_t TraceRay(TRCRayInfo &Ray);
    void ShadePoint(const TRTriangle &Tri, const TRCRayInfo &Ray, const TVector3d &HitPoint, TVector3d &Colour);
    void EyeRay(double X, double Y, int XScreen, int YScreen, TRCRayInfo &Ray) const;

private:
    friend class TRayTraceThread;
    struct TLink
    {
        TRayCastScene *Scene;
    };
    void FinishRender();
    // Main thread: copies lines written since the last call to the view or window.
    void Flush();
    void UpdateResult(bool Force);
    void PostProgress();
    void PostToMain(void (TRayCastScene::*Method)());
    // Main thread: the posted call, unless the scene has gone.
    static void RunPosted(const std::weak_ptr<TLink> &Link, void (TRayCastScene::*Method)());
    void DoProgress();
    void WorkerDone();
    void Log(const QString &Text);
    void WriteLine(int L, const uint32_t *Buffer, bool Primary);
    void ReadLine(int L, uint32_t *Buffer, bool Primary);
    void SuperSamplePixel(int x, int L, int Level, uint32_t &Pixel, uint64_t &Seed);

    IRayCastView *FView;
    TDesigner3D *FDS;
    TRCMtList FMaterials;
    std::unique_ptr<TRCBackground> FBackground;
    std::unique_ptr<TRCLightList> FLightList;
    TVector3d FNullColor{1, 1, 1};
    double FSceneAmbient = 0.5;
    bool FFromViewer = true;
    TMatrix4 TrMt = IdentityMatrix, NormalTrMt = IdentityMatrix;
    double Distance = 0;
    IRayCastTarget *FRenderForm = nullptr;
    bool FRenderActive = false;
    bool FTraced = false;
    std::shared_ptr<TLink> FLink;

    // Hand-out state, under FGetTaskLock.
    std::mutex FGetTaskLock;
    std::condition_variable FTaskReady;
    int FCurLine = 0;
    std::vector<bool> FScanFlag, FAAFlag;
    int FActiveWorkers = 0;

    // Repaint pacing, under FUpdateResultLock.
    std::mutex FUpdateResultLock;
    std::chrono::steady_clock::time_point FLastDrawTime;

    // The picture: lines as first rendered, the lines shown, and those not yet
    // copied out; under FPixelsLock.
    std::mutex FPixelsLock;
    std::vector<uint32_t> FPrimary, FResult;
    std::vector<uint8_t> FDirty;

    std::atomic<bool> FProgressPosted{false}, FFlushPosted{false};
    std::vector<std::unique_ptr<TRayTraceThread>> FThreadList;
    TRayTree FTree;
};
