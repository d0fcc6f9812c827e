/*
 * Shows how far a long job has come and passes the user's wish to stop back to it. Both
 * constructors build the same widgets through Setup; the modal one then enters exec, where the
 * first show event queues the job, and the job's end is posted back as an event that closes the
 * window. The job reports through the progress handler, which moves the bars, processes pending
 * events and hands back the cancel flag. Cancelling is thus a request: the job runs on until it
 * looks at the flag and returns.
 */
#include "core/ui/VorProgress.h"

#include "platform/SysUtils.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMainWindow>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {

// Posted when the job of a modal window has returned.
const QEvent::Type JobDoneEvent = QEvent::Type(QEvent::User + 1167);
const int ClientWidth = 431;

// The application's main window, which the progress window stays in front of.
QWidget *MainForm()
{
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (qobject_cast<QMainWindow *>(w) && w->isVisible())
            return w;
    }
    // With no visible main window the active window becomes the parent; it may be null, and the
    // progress window then has no parent.
    return QApplication::activeWindow();
}

int Percent(double Value)
{
    // Infinities and NaN are sorted out before the clamp, which would let NaN through to an
    // undefined conversion to int. NaN fails the comparison and so gives 0.
    if (!std::isfinite(Value))
        return Value > 0 ? 100 : 0;
    // Cut, not rounded, so that a bar is full only at the real end: 99.9 gives 99.
    return int(Trunc(std::clamp(Value, 0.0, 100.0)));
}

} // namespace

TFormProgress::TFormProgress(const QString &FormCaption, int AProgressCount, Qt::WindowModality Modality)
    : TForm(MainForm(), Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    Setup(FormCaption, AProgressCount);
    setWindowModality(Modality);
    show();
    // Lets the window paint before the caller goes on to its work.
    QCoreApplication::processEvents();
}

TFormProgress::TFormProgress(const QString &FormCaption, TFormProgressExecuteEvent AExecuteProc, int AProgressCount)
    : TForm(MainForm(), Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    Setup(FormCaption, AProgressCount);
    FExecuteProc = std::move(AExecuteProc);
    // The job runs inside this call, which returns once event() has handled the job's end.
    exec();
    // Thrown from a constructor, so the caller gets the job's exception and no window object.
    if (FJobError)
        std::rethrow_exception(FJobError);
}

TFormProgress::~TFormProgress() = default;

void TFormProgress::Setup(const QString &FormCaption, int AProgressCount)
{
    setObjectName(QStringLiteral("FormProgress"));
    setWindowTitle(QStringLiteral("Процесс выполнения"));
    QFont f(QStringLiteral("Tahoma"));
    f.setPixelSize(13);
    setFont(f);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(3, 3, 3, 3);
    layout->setSpacing(6);
    // The window follows the layout's size hint: the user can't resize it, and it shrinks when the
    // overall bar is hidden.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    LabelProc = new QLabel(QStringLiteral("Загрузка..."), this);
    LabelProc->setObjectName(QStringLiteral("LabelProc"));
    ProgressBar = new QProgressBar(this);
    ProgressBar->setObjectName(QStringLiteral("ProgressBar"));
    ProgressBar->setRange(0, 100);
    ProgressBar->setValue(0);
    ProgressBar->setFixedHeight(25);
    // The side margins of 3 each are taken off: 431 - 6 = 425.
    ProgressBar->setMinimumWidth(ClientWidth - 6);
    LabelAll = new QLabel(QStringLiteral("Общий ход выполнения"), this);
    LabelAll->setObjectName(QStringLiteral("LabelAll"));
    ProgressBarAll = new QProgressBar(this);
    ProgressBarAll->setObjectName(QStringLiteral("ProgressBarAll"));
    ProgressBarAll->setRange(0, 100);
    ProgressBarAll->setValue(0);
    ProgressBarAll->setFixedHeight(25);

    PanelCancel = new QWidget(this);
    PanelCancel->setObjectName(QStringLiteral("PanelCancel"));
    PanelCancel->setFixedHeight(33);
    auto *panel = new QHBoxLayout(PanelCancel);
    panel->setContentsMargins(0, 0, 0, 0);
    LabelPercent = new QLabel(PanelCancel);
    LabelPercent->setObjectName(QStringLiteral("LabelPercent"));
    LabelPercent->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    ButtonCancel = new QPushButton(QStringLiteral("Отмена"), PanelCancel);
    ButtonCancel->setObjectName(QStringLiteral("ButtonCancel"));
    ButtonCancel->setFixedSize(85, 27);
    // Otherwise Enter in the dialog would press Cancel.
    ButtonCancel->setAutoDefault(false);
    connect(ButtonCancel, &QPushButton::clicked, this, [this] { ButtonCancelClick(); });
    panel->addWidget(LabelPercent, 1);
    panel->addWidget(ButtonCancel);

    layout->addWidget(LabelProc);
    layout->addWidget(ProgressBar);
    layout->addWidget(LabelAll);
    layout->addWidget(ProgressBarAll);
    layout->addWidget(PanelCancel);

    FOnProgress = TFormProgressEvent(this, &TFormProgress::DoProgress);
    FOnNextProgress = TNotifyEvent(this, &TFormProgress::DoNextProgress);
    setWindowTitle(FormCaption);
    // Needs the labels, bars and layout made above, since a count of 1 hides two of them and
    // resizes the window.
    SetProgressCount(AProgressCount);
    FCurrentProgress = 0;
    LabelPercent->clear();
    UpdateSize();
}

void TFormProgress::UpdateSize()
{
    // Brings the size hint up to date at once, so that adjustSize doesn't work with the size from
    // before a widget was hidden.
    layout()->activate();
    adjustSize();
    if (QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - QPoint(width() / 2, height() / 2));
}

void TFormProgress::SetProgressCount(int Value)
{
    FProgressCount = Value;
    // Asks isHidden, not isVisible: before the window is shown its children are not visible yet,
    // though not hidden either.
    if (Value == 1 && !LabelAll->isHidden()) {
        LabelAll->hide();
        ProgressBarAll->hide();
        UpdateSize();
    }
}

void TFormProgress::NextProgress()
{
    if (FOnNextProgress)
        FOnNextProgress(this);
}

void TFormProgress::DoNextProgress(TObject *)
{
    // Not limited to the stage count; past it, Percent holds the overall bar at 100.
    ++FCurrentProgress;
}

void TFormProgress::InfinityProgress()
{
    // DoProgress sets only the value, so the bar stays busy until it is given a range again.
    ProgressBar->setRange(0, 0);
    QCoreApplication::processEvents();
}

void TFormProgress::ButtonCancelClick()
{
    FCancel = true;
}

void TFormProgress::reject()
{
    // Escape answers the Cancel button; the job decides when to stop.
    ButtonCancel->click();
}

void TFormProgress::DoProgress(double Progress, bool &Cancel, const QString &Info)
{
    const int position = Percent(Progress);
    ProgressBar->setValue(position);
    if (!Info.isEmpty())
        LabelProc->setText(Info);
    // Without a sensible stage count the overall bar stays where it is.
    if (!ProgressBarAll->isHidden() && FProgressCount > 0) {
        const double stage = 100.0 / FProgressCount;
        // Finished stages plus the share of the current one: with 4 stages, 1 finished and the
        // current at 50, 0.5 * 25 + 25 * 1 = 37.5, shown as 37.
        ProgressBarAll->setValue(Percent(position / 100.0 * stage + stage * FCurrentProgress));
    }
    // A waiting click on Cancel is handled here, so the flag is read afterwards and this very call
    // can report it.
    QCoreApplication::processEvents();
    if (FCancel)
        Cancel = true;
}

void TFormProgress::RunJob()
{
    // Moved into a local so that whatever the job captured is released below, before the window
    // closes.
    TFormProgressExecuteEvent proc = std::move(FExecuteProc);
    FExecuteProc = nullptr;
    try {
        proc(this);
    } catch (...) {
        // Raised again by the constructor once the window has closed.
        FJobError = std::current_exception();
    }
    proc = nullptr;
    // Posted after a failed job too, since this event is what ends exec.
    QCoreApplication::postEvent(this, new QEvent(JobDoneEvent));
}

bool TFormProgress::event(QEvent *e)
{
    if (e->type() == JobDoneEvent) {
        done(QDialog::Accepted);
        return true;
    }
    const bool result = TForm::event(e);
    // The job starts once the window is on the screen (queued, so that it is
    // painted first).
    if (e->type() == QEvent::Show && FExecuteProc && !FJobStarted) {
        // The window may get further show events; the flag keeps the job from being queued twice.
        FJobStarted = true;
        QMetaObject::invokeMethod(this, [this] { RunJob(); }, Qt::QueuedConnection);
    }
    return result;
}
