/*
 * Runs hole drilling and then position arranging from inside a modal dialog, and stays open when
 * there is something left to decide. Execute stores its arguments, queues Start and enters the
 * event loop; Run performs the steps, and their calls to Progress move the bar and carry a cancel
 * back to the working step. Conflicts arrive through TCompareMessageList as list lines holding raw
 * pointers to objects owned by FLineObjs, so lines and vector must be emptied together. The
 * buttons of the result panel run the arranging again or close the dialog. The caller's answer
 * comes from FCancel, not from the dialog's result code.
 */
#include "tools/VorPanelsCompare.h"

#include "core/Localization.h"
#include "core/MessageDialogs.h"
#include "core/VorParams.h"
#include "furniture/FastenersDrilling.h"
#include "kernel3d/Designer3D.h"
#include "kernel3d/Model3D.h"
#include "kernel3d/ObjectList3D.h"
#include "kernel3d/ObjectProperties.h"
#include "kernel3d/UndoRedo3D.h"
#include "platform/Variants.h"
#include "render/window/JointUpdater.h"

#include <QApplication>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QPixmap>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QSet>
#include <QStyle>
#include <QVBoxLayout>

namespace {

// Step not done: a grey ring; done: a green tick.
QPixmap StepPixmap(int Picture)
{
    // The size matches the 32 x 32 labels made in the constructor. The ring of 5 to 27 with a pen
    // of 3 reaches from 3.5 to 28.5, so nothing is cut off at the border.
    QPixmap pm(32, 32);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    if (Picture == 0) {
        p.setPen(QPen(QColor(150, 150, 150), 3));
        p.drawEllipse(QRectF(5, 5, 22, 22));
    } else {
        p.setPen(QPen(QColor(30, 150, 30), 4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.drawPolyline(QPolygonF({QPointF(6, 17), QPointF(13, 24), QPointF(26, 8)}));
    }
    return pm;
}

} // namespace

// --- the message list ---------------------------------------------------------------

TCompareMessageList::TCompareMessageList(QListWidget *ListBox, std::vector<std::unique_ptr<TListBoxObj>> &Owner)
    : FListBox(ListBox), FOwner(Owner)
{
}

// The line gets a raw pointer while FOwner keeps the pair alive. Each pair is a separate heap
// object, so the pointer stays good when the vector grows.
void TCompareMessageList::Msg(const QString &AMsg, TObject3D *Object1, TObject3D *Object2)
{
    TArrangeMessageList::Msg(AMsg, Object1, Object2);
    auto obj = std::make_unique<TListBoxObj>();
    obj->Obj1 = Object1;
    obj->Obj2 = Object2;
    auto *item = new QListWidgetItem(AMsg, FListBox);
    item->setData(Qt::UserRole, QVariant::fromValue<void *>(obj.get()));
    FOwner.push_back(std::move(obj));
}

// --- the dialog -----------------------------------------------------------------------

TFormPanelsCompare::TFormPanelsCompare(QWidget *Parent)
    : QDialog(Parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    setObjectName(QStringLiteral("FormPanelsCompare"));
    setWindowTitle(TranslateText("Сравнение..."));
    auto *layout = new QVBoxLayout(this);
    // The window follows its layout's size hint, so it shrinks and grows as the step, progress and
    // error panels are hidden and shown.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    // Image is a reference to the member pointer, so the row's label is stored in FImage1 or
    // FImage2 for SetStepPicture to change later.
    auto step = [&](QLabel *&Image, const char *Text, const char *Name) {
        auto *w = new QWidget(this);
        w->setObjectName(QLatin1String(Name));
        auto *h = new QHBoxLayout(w);
        h->setContentsMargins(0, 0, 0, 0);
        Image = new QLabel(w);
        Image->setFixedSize(32, 32);
        h->addWidget(Image);
        h->addWidget(new QLabel(TranslateText(Text), w), 1);
        layout->addWidget(w);
        return w;
    };
    FPanelDrill = step(FImage1, "Расстановка отверстий", "PanelDrill");
    FPanelPos = step(FImage2, "Проверка позиций (сравнение панелей)", "PanelPos");

    FPanelProgress = new QWidget(this);
    FPanelProgress->setObjectName(QStringLiteral("PanelProgress"));
    auto *pl = new QHBoxLayout(FPanelProgress);
    pl->setContentsMargins(0, 0, 0, 0);
    FProgressBar = new QProgressBar(FPanelProgress);
    FProgressBar->setObjectName(QStringLiteral("ProgressBar"));
    FProgressBar->setFixedWidth(550);
    FProgressBar->setRange(0, 100);
    pl->addWidget(FProgressBar);
    FButtonCancel = new QPushButton(TranslateText("Отмена"), FPanelProgress);
    FButtonCancel->setObjectName(QStringLiteral("ButtonCancel"));
    pl->addWidget(FButtonCancel);
    layout->addWidget(FPanelProgress);

    FPanelErrors = new QWidget(this);
    FPanelErrors->setObjectName(QStringLiteral("PanelErrors"));
    auto *el = new QVBoxLayout(FPanelErrors);
    el->setContentsMargins(0, 0, 0, 0);
    FLabel3 = new QLabel(TranslateText("Найденные ошибки"), FPanelErrors);
    el->addWidget(FLabel3);
    FListBoxErrors = new QListWidget(FPanelErrors);
    FListBoxErrors->setObjectName(QStringLiteral("ListBoxErrors"));
    FListBoxErrors->setFixedSize(656, 269);
    FListBoxErrors->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    el->addWidget(FListBoxErrors);
    auto *bar = new QHBoxLayout;
    FButtonRePos = new QPushButton(TranslateText("Расставить заново"), FPanelErrors);
    FButtonRePos->setObjectName(QStringLiteral("ButtonRePos"));
    FButtonFix = new QPushButton(TranslateText("Исправить"), FPanelErrors);
    FButtonFix->setObjectName(QStringLiteral("ButtonFix"));
    FButtonCancel2 = new QPushButton(TranslateText("Отмена"), FPanelErrors);
    FButtonCancel2->setObjectName(QStringLiteral("ButtonCancel2"));
    FButtonNext = new QPushButton(TranslateText("Продолжить"), FPanelErrors);
    FButtonNext->setObjectName(QStringLiteral("ButtonNext"));
    bar->addWidget(FButtonRePos);
    bar->addWidget(FButtonFix);
    bar->addStretch(1);
    bar->addWidget(FButtonCancel2);
    bar->addWidget(FButtonNext);
    el->addLayout(bar);
    layout->addWidget(FPanelErrors);
    FPanelErrors->hide();
    // The list, then the four buttons left to right.
    setTabOrder(FListBoxErrors, FButtonRePos);
    setTabOrder(FButtonRePos, FButtonFix);
    setTabOrder(FButtonFix, FButtonCancel2);
    setTabOrder(FButtonCancel2, FButtonNext);

    // Sets just the flag: Run is still on the stack under this click, and the working step learns
    // of the cancel when its Progress call returns.
    connect(FButtonCancel, &QPushButton::clicked, this, [this] { FCancel = true; });
    connect(FButtonCancel2, &QPushButton::clicked, this, [this] {
        FCancel = true;
        done(QDialog::Rejected);
    });
    connect(FButtonNext, &QPushButton::clicked, this, [this] { done(QDialog::Accepted); });
    connect(FButtonFix, &QPushButton::clicked, this, [this] { Guarded([this] { FixClick(); }); });
    connect(FButtonRePos, &QPushButton::clicked, this, [this] { Guarded([this] { RePosClick(); }); });

    SetStepPicture(0, 0);
    SetStepPicture(1, 0);
    FButtonCancel->setDefault(true);
}

// The lines are removed while their objects still exist. Left to the default order, FLineObjs
// would be freed before the child list box.
TFormPanelsCompare::~TFormPanelsCompare()
{
    ClearList();
}

int TFormPanelsCompare::StepPicture(int Step) const
{
    return Step >= 0 && Step < 2 ? FPictures[Step] : 0;
}

// Step must be 0 or 1, since it indexes FPictures unchecked; StepPicture, in contrast, answers 0
// for a step out of range.
void TFormPanelsCompare::SetStepPicture(int Step, int Picture)
{
    FPictures[Step] = Picture;
    (Step == 0 ? FImage1 : FImage2)->setPixmap(StepPixmap(Picture));
}

void TFormPanelsCompare::HidePanelDrill()
{
    FPanelDrill->hide();
}

void TFormPanelsCompare::HidePanelPos()
{
    FPanelPos->hide();
}

// Lines go first, because they point to the objects that the second call frees.
void TFormPanelsCompare::ClearList()
{
    FListBoxErrors->clear();
    FLineObjs.clear();
}

void TFormPanelsCompare::ShowProgressPanel()
{
    FPanelProgress->show();
    FPanelErrors->hide();
    FButtonCancel->setDefault(true);
}

void TFormPanelsCompare::ShowResultPanel()
{
    // The panel also appears without lines, after a failed arranging or an exception. The list,
    // its caption and the fix button then make no sense and are hidden; arranging afresh,
    // cancelling and continuing remain.
    const bool lines = FListBoxErrors->count() > 0;
    FButtonFix->setVisible(lines);
    FLabel3->setVisible(lines);
    FListBoxErrors->setVisible(lines);
    FPanelErrors->show();
    FPanelProgress->hide();
    FButtonNext->setDefault(true);
    // The new size must be settled before the centring below, which uses rect().
    adjustSize();
    if (QScreen *s = screen())
        move(s->availableGeometry().center() - rect().center());
    if (lines)
        FListBoxErrors->setFocus();
    else
        FButtonNext->setFocus();
}

void TFormPanelsCompare::Progress(int Value, bool &Cancel)
{
    FProgressBar->setValue(Value);
    // With FProgress at -1 the events are first pumped at 9, then at 19 if the values come one by
    // one. FCancel is read after the pumping, so a click handled here stops the step in the same
    // call.
    if (Value > FProgress + 9) {
        QCoreApplication::processEvents();
        FProgress = Value;
    }
    Cancel = FCancel;
}

void TFormPanelsCompare::reject()
{
    // Esc: during a step it cancels the step, on the result panel the dialog.
    FCancel = true;
    // Closing during a run would end exec while Run is still using the dialog; the flag alone is
    // enough there.
    if (!FRunning)
        QDialog::reject();
}

// Wraps the work started from the event loop, so that these exceptions do not pass through Qt. A
// throw skips Run's own reset of FRunning, so it is cleared here; otherwise Esc could no longer
// close the dialog.
void TFormPanelsCompare::Guarded(const std::function<void()> &Action)
{
    try {
        Action();
    } catch (const Exception &e) {
        FRunning = false;
        TDialogs::ErrBox(e.Message());
        ShowResultPanel();
    } catch (const std::exception &e) {
        FRunning = false;
        TDialogs::ErrBox(QString::fromLocal8Bit(e.what()));
        ShowResultPanel();
    }
}

void TFormPanelsCompare::Start()
{
    // Only the drilling is decided here; Run itself leaves out the arranging for pctDrill.
    Guarded([this] { Run(apmNew, FCompareType != pctPositions); });
}

// Does the optional drilling, then the arranging, and decides whether the dialog may close.
// FCancel is not cleared between the steps, so a cancel during drilling also reaches the arranging
// through its first Progress call.
void TFormPanelsCompare::Run(TArrangePositionMode Mode, bool Drilling)
{
    FRunning = true;
    FProgress = -1;
    if (Drilling && FHoleDrilling) {
        FHoleDrilling->OnProgress = [this](int Percent, bool &Abort) { Progress(Percent, Abort); };
        try {
            FHoleDrilling->DrillHoles();
        } catch (...) {
            // The callback captures this window, while the drilling object belongs to the caller
            // and can outlive it. It is therefore detached on the failing path as well as on the
            // normal one.
            FHoleDrilling->OnProgress = nullptr;
            throw;
        }
        FHoleDrilling->OnProgress = nullptr;
    }
    SetStepPicture(0, 1);
    // Without this reset a drilling that ended at 100 would keep the arranging from pumping events
    // until 110, and its cancel button would be dead.
    FProgress = -1;
    bool ok = true;
    if (FCompareType != pctDrill && FModel) {
        TCompareMessageList messages(FListBoxErrors, FLineObjs);
        NewArrangePositions::TAutoPositionMaker maker(FHoleDrilling, FModel->DS() ? FModel->DS()->Environment() : nullptr);
        TList3D list;
        NewArrangePositions::TAutoPositionMaker::FillArrangeListFromObjectList(FModel, list);
        maker.SetOnProgress([this](int Value, bool &Cancel) { Progress(Value, Cancel); });
        TFurnPositionOptions options{};
        if (VtParams)
            options = VtParams->FurnPositions();
        else
            options.SetDefault();
        maker.SetOptions(options);
        maker.SetArrangeMode(Mode);
        maker.SetCheckForWrongArtPos(true);
        maker.SetOutput(&messages);
        ok = maker.Arrange(list, FUndo);
        SetStepPicture(1, 1);
    }
    // Cleared before the message box and the result panel, so that Esc closes the dialog from here
    // on.
    FRunning = false;
    // Tested before the line count: a failed arranging may have listed nothing, and an empty list
    // would otherwise pass for success.
    if (!ok) {
        ShowResultPanel();
        TDialogs::MsgBox(TranslateText("Невозможно расставить позиции"));
        return;
    }
    if (FListBoxErrors->count() == 0) {
        done(QDialog::Accepted);
        return;
    }
    ShowResultPanel();
}

// Empties the position of each object in the list and arranges again in apmNew mode. Clearing and
// arranging lie between one BeginOper and EndOper, which are paired on the throwing path too. Undo
// is optional, hence the tests of FUndo.
void TFormPanelsCompare::FixClick()
{
    if (FUndo)
        FUndo->BeginOper(TranslateText("Расстановка позиций"));
    try {
        std::unique_ptr<TPropertyChange> change;
        if (FUndo) {
            change = std::make_unique<TPropertyChange>(FUndo);
            TObjectProperty prop(&TObj3DArtPosProperty::Instance());
            change->SetProp(&prop);
        }
        // Each object once, with the position it had before.
        QSet<TObject3D *> cleared;
        for (int i = 0; i < FListBoxErrors->count(); ++i) {
            auto *obj = static_cast<TListBoxObj *>(FListBoxErrors->item(i)->data(Qt::UserRole).value<void *>());
            for (TObject3D *o : {obj->Obj1, obj->Obj2}) {
                // An object can stand in several conflicts. With lines A-B and B-C, a second visit
                // to B would record the already emptied position as its old one.
                if (!o || cleared.contains(o))
                    continue;
                cleared.insert(o);
                // The old position has to be read before SetArtPos empties it.
                if (change)
                    change->AddPair(o, Variant(o->ArtPos()));
                o->SetArtPos(QString());
            }
        }
        // A change without pairs is dropped, so no empty entry reaches the undo list.
        if (change && change->ObjCount() > 0)
            FUndo->Add(std::move(change), TranslateText("Удаление позиций"));
        ShowProgressPanel();
        // Has to follow the loop above, which reads the lines' objects, and precede Run, which
        // takes leftover lines for new conflicts and would not close the dialog.
        ClearList();
        Run(apmNew, false);
    } catch (...) {
        if (FUndo)
            FUndo->EndOper();
        throw;
    }
    if (FUndo)
        FUndo->EndOper();
}

void TFormPanelsCompare::RePosClick()
{
    ShowProgressPanel();
    ClearList();
    Run(apmAll, false);
    // Run closes the dialog itself when nothing was listed, and a second done is then avoided. If
    // lines are left the dialog is accepted here all the same; after an exception this point is
    // not reached and it stays open.
    if (isVisible())
        done(QDialog::Accepted);
}

bool TFormPanelsCompare::Execute(THoleDrilling *HoleDrilling, TModel3D *Model, TPanelsCompareType CompareType,
                                 TUndo3D *Undo, const QString &AFileName)
{
    if (!AFileName.isEmpty())
        setWindowTitle(TranslateFormat("Расстановка позиций для файла %s", AFileName));
    // These must be set before exec, whose event loop delivers the queued Start that reads them.
    FHoleDrilling = HoleDrilling;
    FModel = Model;
    FUndo = Undo;
    FCompareType = CompareType;
    if (CompareType == pctPositions)
        HidePanelDrill();
    if (CompareType == pctDrill)
        HidePanelPos();
    // The run starts from the event loop, so the dialog shows before the work.
    QMetaObject::invokeMethod(this, [this] { Start(); }, Qt::QueuedConnection);
    exec();
    // A cancel during a step counts even if the user later presses the continue button, which
    // closes with Accepted.
    return !FCancel;
}

bool TFormPanelsCompare::ShowForm(THoleDrilling *HoleDrilling, TModel3D *Model, TPanelsCompareType CompareType,
                                  TUndo3D *Undo, const QString &AFileName)
{
    // Without an active window the parent is null and the dialog stands alone.
    TFormPanelsCompare form(QApplication::activeWindow());
    return form.Execute(HoleDrilling, Model, CompareType, Undo, AFileName);
}
