#include "drawings/DrawingsProgress.h"

#include "draft2d/model/gprdat.h"

#include <algorithm>

namespace drawings {

IDrawingProgress::~IDrawingProgress() = default;

namespace {

class TSilentProgress final : public IDrawingProgress
{
public:
    void DoProgress(double, bool &, const QString &) override {}
    void NextProgress() override {}
    bool Cancel() const override { return false; }
};

// Installed once at start-up on the main thread, only read afterwards.
TDrawingProgressFactory &Installed()
{
    static TDrawingProgressFactory f;
    return f;
}

// The drafting state a sheet is being built in: the sheet scale, the view
// bounds, the current document, view, layer and add target, the drawing flag.
// A progress window lets the host repaint its drafting windows while it
// reports, and each repaint leaves the state of the active window behind
// (its scale above all): the sheet being built must find its own again, or
// its gaps, leaders and title-block texts are laid out at another scale.
class TDraftStateKeep
{
public:
    TDraftStateKeep()
    {
        const TDraftState &s = DraftState();
        FCanvas.SaveParamCanvas();
        FOffsetConst = s.OffsetConst;
        FOknoMmX = s.OknoMmX;
        FOknoMmY = s.OknoMmY;
        FPaintHeight = s.PaintHeight;
        FTekCanvas = s.TekCanvas;
        FTekPaintBox = s.TekPaintBox;
        FDrawOff = s.DrawOff;
        FTekNomSl = s.TekNomSl;
        FOblOkn = s.CurrentOblOkn;
        FLayers = s.CurrentLayers;
        FOut = s.OutBufer;
    }
    ~TDraftStateKeep()
    {
        TDraftState &s = DraftState();
        s.TekCanvas = FTekCanvas;
        s.TekPaintBox = FTekPaintBox;
        s.PaintHeight = FPaintHeight;
        s.OknoMmX = FOknoMmX;
        s.OknoMmY = FOknoMmY;
        FCanvas.LoadParamCanvas();
        s.OffsetConst = FOffsetConst;
        s.DrawOff = FDrawOff;
        s.TekNomSl = FTekNomSl;
        s.CurrentOblOkn = FOblOkn;
        s.CurrentLayers = FLayers;
        s.OutBufer = FOut;
    }
    TDraftStateKeep(const TDraftStateKeep &) = delete;
    TDraftStateKeep &operator=(const TDraftStateKeep &) = delete;

private:
    TParCanvas FCanvas;
    double FOffsetConst, FOknoMmX, FOknoMmY;
    int32_t FPaintHeight;
    QPainter *FTekCanvas;
    IDraftPaintBox *FTekPaintBox;
    bool FDrawOff;
    uint16_t FTekNomSl;
    TOblOkn *FOblOkn;
    TOblWid *FLayers;
    TOblBufer *FOut;
};

// A window whose reports give the sheet its drafting state back.
class TStateKeepingProgress final : public IDrawingProgress
{
public:
    explicit TStateKeepingProgress(std::unique_ptr<IDrawingProgress> AWindow) : FWindow(std::move(AWindow)) {}
    ~TStateKeepingProgress() override
    {
        // A window may process events as it closes.
        TDraftStateKeep keep;
        FWindow.reset();
    }
    void DoProgress(double Progress, bool &Cancel, const QString &Info) override
    {
        TDraftStateKeep keep;
        FWindow->DoProgress(Progress, Cancel, Info);
    }
    void NextProgress() override
    {
        TDraftStateKeep keep;
        FWindow->NextProgress();
    }
    bool Cancel() const override { return FWindow->Cancel(); }
    void Settle() override
    {
        TDraftStateKeep keep;
        FWindow->Settle();
    }

private:
    std::unique_ptr<IDrawingProgress> FWindow;
};

// A sheet's reports inside a run's window: its texts go to the window's
// stage bar, and so does its progress over its own steps (the steps done and
// the current one's percent), so that the bar moves through a sheet whose
// steps report no percent of their own (the numbers of each view); its steps
// stay off the run's step count.
class TInsideProgress final : public IDrawingProgress
{
public:
    TInsideProgress(IDrawingProgress &AOuter, int ACount) : FOuter(AOuter), FCount(ACount) {}
    void DoProgress(double Progress, bool &Cancel, const QString &Info) override
    {
        if (FCount > 0)
            Progress = (std::min(FDone, FCount) + std::clamp(Progress, 0.0, 100.0) / 100) * 100 / FCount;
        FOuter.DoProgress(std::min(Progress, 100.0), Cancel, Info);
    }
    void NextProgress() override { ++FDone; }
    bool Cancel() const override { return FOuter.Cancel(); }

private:
    IDrawingProgress &FOuter;
    int FCount;
    int FDone = 0;
};

std::unique_ptr<IDrawingProgress> Silent(const QString &, int)
{
    return std::make_unique<TSilentProgress>();
}

} // namespace

TDrawingProgressFactory DrawingProgressFactory()
{
    if (Installed())
        return Installed();
    return Silent;
}

void SetDrawingProgressFactory(TDrawingProgressFactory Value)
{
    Installed() = std::move(Value);
}

std::unique_ptr<IDrawingProgress> OpenDrawingProgress(const TDrawingProgressFactory &Factory, const QString &Caption,
                                                      int Count)
{
    std::unique_ptr<IDrawingProgress> p = Factory ? Factory(Caption, Count) : DrawingProgressFactory()(Caption, Count);
    if (!p)
        return Silent(Caption, Count);
    return std::make_unique<TStateKeepingProgress>(std::move(p));
}

TDrawingProgressFactory InsideDrawingProgress(IDrawingProgress &Outer)
{
    return [&Outer](const QString &, int Count) -> std::unique_ptr<IDrawingProgress> {
        return std::make_unique<TInsideProgress>(Outer, Count);
    };
}

} // namespace drawings
