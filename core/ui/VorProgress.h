// The progress window of long jobs: an information line, a bar for the
// current stage, a bar for the whole job when it has several stages, and a
// Cancel button that the job polls.
//
// Modeless: the caller creates it, passes OnProgress to its job, calls
// NextProgress between stages, reads Cancel and frees it. Modal: the job is
// handed to the constructor, runs on the main thread once the window shows,
// and the constructor returns when the job has returned and the window has
// closed. The window stays responsive only through the event processing of
// the progress calls.
#pragma once

#include "core/ui/Forms.h"
#include "platform/Events.h"

#include <QString>

#include <exception>
#include <functional>

class QLabel;
class QProgressBar;
class QPushButton;
class TFormProgress;

// (Progress in percent, Cancel in/out, Info: a new information line or empty).
using TFormProgressEvent = TMethod<double, bool &, const QString &>;
using TFormProgressExecuteEvent = std::function<void(TFormProgress *)>;

class TFormProgress : public TForm, public TObject
{
    Q_OBJECT
public:
    // Modeless: shown at once, without waiting. Application-modal, the
    // window alone takes the user's input while the job runs on.
    TFormProgress(const QString &FormCaption, int AProgressCount, Qt::WindowModality Modality = Qt::NonModal);
    // Modal: runs AExecuteProc with the window and returns when it has closed.
    // An exception of the job is raised again here.
    TFormProgress(const QString &FormCaption, TFormProgressExecuteEvent AExecuteProc, int AProgressCount);
    ~TFormProgress() override;

    const TFormProgressEvent &OnProgress() const noexcept { return FOnProgress; }
    void SetOnProgress(const TFormProgressEvent &Value) { FOnProgress = Value; }
    const TNotifyEvent &OnNextProgress() const noexcept { return FOnNextProgress; }
    void SetOnNextProgress(const TNotifyEvent &Value) { FOnNextProgress = Value; }
    // Set once the user pressed Cancel; never reset.
    bool Cancel() const noexcept { return FCancel; }
    int ProgressCount() const noexcept { return FProgressCount; }
    // 1 hides the overall bar and its label for good.
    void SetProgressCount(int Value);
    int CurrentProgress() const noexcept { return FCurrentProgress; }

    // Calls OnNextProgress (the window's own handler counts a finished stage).
    void NextProgress();
    // Turns the stage bar into a busy indicator and processes pending events.
    void InfinityProgress();
    void ButtonCancelClick();

    // The window's own progress handler.
    void DoProgress(double Progress, bool &Cancel, const QString &Info);

    QLabel *LabelProc = nullptr;
    QProgressBar *ProgressBar = nullptr;
    QLabel *LabelAll = nullptr;
    QProgressBar *ProgressBarAll = nullptr;
    QWidget *PanelCancel = nullptr;
    QLabel *LabelPercent = nullptr;
    QPushButton *ButtonCancel = nullptr;

public slots:
    void reject() override;

protected:
    bool event(QEvent *e) override;

private:
    void Setup(const QString &FormCaption, int AProgressCount);
    void DoNextProgress(TObject *Sender);
    void RunJob();
    void UpdateSize();

    TFormProgressEvent FOnProgress;
    TNotifyEvent FOnNextProgress;
    int FProgressCount = 0;
    int FCurrentProgress = 0;
    bool FCancel = false;
    bool FJobStarted = false;
    TFormProgressExecuteEvent FExecuteProc;
    std::exception_ptr FJobError;
};
