// Runs actions without a window: a fake view over a real designer, a fake
// parameter panel with its 3D cursor item, an action that records its hooks,
// and scripted mouse and key sequences.
#pragma once

#include "editing/ActionOptions.h"
#include "editing/ActionView.h"
#include "editing/BaseAction.h"
#include "editing/DynParameters.h"
#include "kernel3d/Designer3D.h"

#include <QCoreApplication>
#include <QPoint>
#include <QStringList>

#include <algorithm>
#include <cmath>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

// Lets a test play a user against an action: TActionDriver turns scripted presses, moves and keys
// into calls of the action's event handlers, with the fake view's designer as sender. The view and
// the panel keep what they are told in public fields, which a test sets beforehand and reads
// afterwards. TRecordingAction takes its name and script from static lists in order of
// construction, so Reset has to come before the first action is made. TActionHost drops the action
// in Done; a driver built on the host's pointer refers to that same pointer, so its later events
// find it null and do nothing.
class TFakeActionView : public IActionView
{
public:
    TFakeActionView(int W = 400, int H = 300)
    {
        Designer.SetWindowSize(W, H);
        Designer.SetAnimateTime(0);
    }

    TDesigner3D Designer;
    // Where the client area lies on the screen.
    TPoint Origin{100, 50};
    TPoint SystemCursor{0, 0};
    // When false, GetCursorPos reports failure, though it still fills in the position.
    bool CursorKnown = true;
    // Any value but 0 makes SetCursorPos fail with that code and leave the cursor where it was, so
    // CursorMoves counts successful moves only.
    int CursorError = 0;
    int CursorMoves = 0;
    bool Focused = false, Captured = false;
    Qt::CursorShape Shape = Qt::ArrowCursor;
    bool Bitmap = false, IsRendering = false, FSAA = false;
    int Aborts = 0;
    // The view does not advance it, so events share one tick until a test raises it. Going from
    // 10000 to 10501 puts two events further apart than the default double-click time of 500.
    uint32_t Tick = 10000;
    uint32_t DblClickTime = 500;
    int Screen = 1800;
    bool IsTerminating = false;
    // Steps a modal wait runs, one per pass of the loop; with none left the
    // posted events are delivered and the wait is told the program ends.
    std::deque<std::function<void()>> Steps;

    // The method is const but must hand out a designer that can be changed, and the designer is
    // held by value, so the const is cast away. The view object itself must therefore not be
    // declared const.
    TDesigner3D *DS() const override { return const_cast<TDesigner3D *>(&Designer); }
    bool HandleAllocated() const override { return true; }
    // The designer is the one source of the size, so resizing it in a test changes what the view
    // reports as well.
    int Width() const override { return Designer.Width(); }
    int Height() const override { return Designer.Height(); }
    // A plain shift by Origin: by default the client point (10, 20) is (110, 70) on the screen,
    // and ScreenToClient takes it back.
    TPoint ClientToScreen(TPoint P) const override { return TPoint{P.X + Origin.X, P.Y + Origin.Y}; }
    TPoint ScreenToClient(TPoint P) const override { return TPoint{P.X - Origin.X, P.Y - Origin.Y}; }
    bool GetCursorPos(TPoint &S) const override
    {
        S = SystemCursor;
        return CursorKnown;
    }
    int SetCursorPos(TPoint S) override
    {
        if (CursorError)
            return CursorError;
        SystemCursor = S;
        ++CursorMoves;
        return 0;
    }
    bool CanFocus() const override { return true; }
    void SetFocus() override { Focused = true; }
    void SetCapture(bool C) override { Captured = C; }
    void SetCursor(Qt::CursorShape S) override { Shape = S; }
    bool DrawFromBitmap() const override { return Bitmap; }
    void LeaveBitmap() override { Bitmap = false; }
    bool Rendering() const override { return IsRendering; }
    void AbortRendering() override
    {
        ++Aborts;
        IsRendering = false;
    }
    bool FullSceneAntialiasing() const override { return FSAA; }
    uint32_t TickCount() const override { return Tick; }
    uint32_t DoubleClickTime() const override { return DblClickTime; }
    int ScreenWidth() const override { return Screen; }
    void ProcessMessage() override
    {
        // This ends a wait that the script did not end, which would otherwise loop for ever.
        // Posted events go out first, so their handlers still see Terminating false. Nothing here
        // lowers the flag again; a later wait needs it reset by the test.
        if (Steps.empty()) {
            QCoreApplication::sendPostedEvents();
            IsTerminating = true;
            return;
        }
        // The step leaves the queue before it runs, because it may add steps or start a nested
        // wait that comes back here. With steps A and B, a wait started inside A runs B; left in
        // place, A would run again.
        auto step = std::move(Steps.front());
        Steps.pop_front();
        step();
    }
    bool Terminating() const override { return IsTerminating; }
};

// Setting a coordinate only stores it; no change is reported to anyone.
class TFakeDynPos : public IDynPos
{
public:
    double V[3] = {0, 0, 0};
    double X() const override { return V[0]; }
    double Y() const override { return V[1]; }
    double Z() const override { return V[2]; }
    void SetX(double A) override { V[0] = A; }
    void SetY(double A) override { V[1] = A; }
    void SetZ(double A) override { V[2] = A; }
};

// Items of the fake panel: what the program set and what a user typed.
template <class Base>
class TFakeDynControl : public Base
{
public:
    bool FEnabled = true, FVisible = true, FAutoFocus = false;
    QString FCaption, FHint;
    int FTag = 0;
    TDynChangeEvent OnChange;
    bool Enabled() const override { return FEnabled; }
    void SetEnabled(bool V) override { FEnabled = V; }
    bool Visible() const override { return FVisible; }
    void SetVisible(bool V) override { FVisible = V; }
    QString Caption() const override { return FCaption; }
    void SetCaption(const QString &V) override { FCaption = V; }
    int Tag() const override { return FTag; }
    void SetTag(int V) override { FTag = V; }
    void SetOnChange(const TDynChangeEvent &H) override { OnChange = H; }
    bool AutoFocus() const override { return FAutoFocus; }
    void SetAutoFocus(bool V) override { FAutoFocus = V; }
    void SetHint(const QString &V) override { FHint = V; }
    // Reports a change made by the user; Click and Type call it. The setters store without
    // reporting, so a handler that sets values through them does not call itself again.
    void Changed()
    {
        if (OnChange)
            OnChange(this);
    }
};

// Where a panel item lies: on the bar or in a section of the context menu.
enum class TFakeSection { Bar, Top, Middle, Bottom };

// A click treats the button in one of three ways: in a radio group (FGroup not 0) it becomes
// checked, with FAutoCheck alone it toggles, and otherwise the check stays as the program set it.
class TFakeDynButton : public TFakeDynControl<IDynButton>
{
public:
    bool FChecked = false, FAutoCheck = false, FShowText = false;
    int FImage = -1;
    int FGroup = 0;   // radio group, 0 none
    TFakeSection Section = TFakeSection::Bar;
    std::function<void()> OnClick;
    // Other radio buttons of the group lose their check on a click.
    std::function<void(TFakeDynButton *)> OnRadio;
    int ImageIndex() const override { return FImage; }
    void SetImageIndex(int V) override { FImage = V; }
    bool Checked() const override { return FChecked; }
    // Changes this button alone; the rest of a radio group loses its check only through a click.
    void SetChecked(bool V) override { FChecked = V; }
    void SetAutoCheck(bool V) override { FAutoCheck = V; }
    bool ShowText() const override { return FShowText; }
    void SetShowText(bool V) override { FShowText = V; }
    void SetOnClick(const std::function<void()> &H) override { OnClick = H; }
    // Caption, hint, enabled state and section stay the target's own.
    void Assign(const IDynButton &Source) override
    {
        FShowText = Source.ShowText();
        FImage = Source.ImageIndex();
        FChecked = Source.Checked();
        FVisible = Source.Visible();
        FTag = Source.Tag();
        // Another kind of IDynButton gives only the five properties above; the handlers and the
        // group come over from a fake button alone.
        if (auto *b = dynamic_cast<const TFakeDynButton *>(&Source)) {
            FAutoCheck = b->FAutoCheck;
            FGroup = b->FGroup;
            OnClick = b->OnClick;
            OnChange = b->OnChange;
            // The copied handler still walks the items of the panel that made the group, so that
            // panel must outlive the copy's clicks.
            OnRadio = b->OnRadio;
        }
    }
    // A user's click: the handler may free the button, so nothing of it is
    // touched after the handlers ran.
    void Click()
    {
        if (!FEnabled)
            return;
        // The group goes before FAutoCheck: clicking a radio button that is already checked leaves
        // it checked instead of toggling it.
        if (FGroup) {
            FChecked = true;
            if (OnRadio)
                OnRadio(this);
        } else if (FAutoCheck)
            FChecked = !FChecked;
        // Copied out first, because the change handler may release this button and OnClick with
        // it. The check is already updated here, so OnChange and then OnClick both see the new
        // state.
        auto click = OnClick;
        Changed();
        if (click)
            click();
    }
};

template <class Base, class T>
class TFakeDynNumber : public TFakeDynControl<Base>
{
public:
    T FValue{};
    bool FFixed = false, FReadOnly = false;
    T Value() const override { return FValue; }
    // A value set by the program leaves the fixed mark as it is; only Type changes the mark on its
    // own.
    void SetValue(T V) override { FValue = V; }
    bool Fixed() const override { return FFixed; }
    void SetFixed(bool V) override { FFixed = V; }
    void SetReadOnly(bool V) override { FReadOnly = V; }
    // FWhole is false only while Type reports a text that is no whole number, so it means
    // something only inside the change handler.
    bool FWholeOnly = false, FWhole = true;
    // A user's typed text accepted with Enter: a number (either decimal
    // separator) is stored, fixed and reported; an empty text clears the
    // fixed mark. False when the field takes no input or the text is no number.
    bool Type(const QString &Text)
    {
        if (FReadOnly || !this->FEnabled)
            return false;
        QString t = Text.trimmed();
        // Blanks alone count as empty too. The value stays and no change is reported, so a test
        // must look at the fixed mark.
        if (t.isEmpty()) {
            FFixed = false;
            return true;
        }
        t.replace(QLatin1Char(','), QLatin1Char('.'));
        bool ok = false;
        const double v = t.toDouble(&ok);
        // Testing ok matters because a failed conversion gives 0, which would pass as whole. "2.5"
        // and "abc" both end here, with value and fixed mark untouched and true returned; "3.0"
        // goes on and is stored as 3.
        if (FWholeOnly && (!ok || v != std::round(v))) {
            // As the panel's whole-number field: reported, value unchanged.
            FWhole = false;
            this->Changed();
            FWhole = true;
            return true;
        }
        if (!ok)
            return false;
        FValue = T(v);
        // Value and mark are both set before the report, so the handler reads the finished state.
        FFixed = true;
        this->Changed();
        return true;
    }
};
using TFakeDynFloat = TFakeDynNumber<IDynFloat, double>;
// Adds the whole-number methods of IDynInteger; their flags live in the template because Type
// needs them.
class TFakeDynInteger : public TFakeDynNumber<IDynInteger, int>
{
public:
    void SetWholeOnly(bool V) override { FWholeOnly = V; }
    bool Whole() const override { return FWhole; }
};

// Items owns every control, and the three popup lists only point into it. The bar has no list of
// its own: it is whatever in Items belongs to no popup section.
class TFakeDynParameters : public IDynParameters
{
public:
    int Updates = 0;   // open BeginUpdate brackets
    int Brackets = 0;  // closed brackets
    int Activations = 0;
    TFakeDynPos Position;
    // Every item in the order of creation.
    std::vector<std::unique_ptr<IDynControl>> Items;

    // The index counts menu items and separators too, and moves down when an earlier item is
    // released. An index out of range, negative included, throws from at(); an item of another
    // type gives null.
    template <class T>
    T *Item(int Index) const
    {
        return dynamic_cast<T *>(Items.at(size_t(Index)).get());
    }
    IDynSeparator *AddSeparator() override { return Add<TFakeDynControl<IDynSeparator>>(QString()); }
    IDynButton *AddButton(const QString &Caption) override { return Add<TFakeDynButton>(Caption); }
    IDynInteger *AddInteger(const QString &Caption, int Value) override
    {
        auto *i = Add<TFakeDynInteger>(Caption);
        i->FValue = Value;
        // Number fields start with AutoFocus on, unlike buttons and separators, which keep the
        // default false.
        i->FAutoFocus = true;
        return i;
    }
    IDynFloat *AddFloat(const QString &Caption, double Value) override
    {
        auto *f = Add<TFakeDynFloat>(Caption);
        f->FValue = Value;
        f->FAutoFocus = true;
        return f;
    }
    void Activate() override { ++Activations; }
    int Decimals = 2;
    int DecimalsCount() const override { return Decimals; }
    void SetDecimalsCount(int V) override { Decimals = V; }
    void BeginUpdate() override { ++Updates; }
    // Nested brackets count one by one: two begins and two ends leave Updates at 0 and Brackets at
    // 2. An end without its begin shows as a negative Updates.
    void EndUpdate() override
    {
        --Updates;
        ++Brackets;
    }
    IDynPos *Pos() override { return &Position; }

    // The context menu, top to bottom; separators have an empty caption.
    std::vector<IDynControl *> PopupTop, PopupMiddle, PopupBottom;
    IDynButton *AddPopupTopItem(const QString &Caption) override
    {
        auto *b = Add<TFakeDynButton>(Caption);
        b->Section = TFakeSection::Top;
        // Top items go in at the front, so adding A and then B shows B above A; the middle and
        // bottom sections keep the order of adding.
        PopupTop.insert(PopupTop.begin(), b);
        return b;
    }
    IDynButton *AddPopupMiddleItem(const QString &Caption) override
    {
        auto *b = Add<TFakeDynButton>(Caption);
        b->Section = TFakeSection::Middle;
        PopupMiddle.push_back(b);
        return b;
    }
    IDynButton *AddPopupBottomItem(const QString &Caption) override
    {
        auto *b = Add<TFakeDynButton>(Caption);
        b->Section = TFakeSection::Bottom;
        PopupBottom.push_back(b);
        return b;
    }
    IDynSeparator *AddPopupMiddleSeparator() override
    {
        auto *s = Add<TFakeDynControl<IDynSeparator>>(QString());
        PopupMiddle.push_back(s);
        return s;
    }
    IDynSeparator *AddPopupBottomSeparator() override
    {
        auto *s = Add<TFakeDynControl<IDynSeparator>>(QString());
        PopupBottom.push_back(s);
        return s;
    }
    int Groups = 0;
    void SetRadioGroup(const std::vector<IDynButton *> &Buttons) override
    {
        // Raised before use, so the first group is 1 and 0 keeps its meaning of no group.
        ++Groups;
        bool first = true;
        for (IDynButton *i : Buttons) {
            auto *b = dynamic_cast<TFakeDynButton *>(i);
            if (!b)
                continue;
            b->FGroup = Groups;
            // The first button of the list starts checked and the others unchecked, whatever they
            // were before; no handler is told.
            b->FChecked = first;
            first = false;
            // Searches Items by group number at the time of the click instead of keeping the list
            // passed in. Buttons released since are thus not touched, and a panel button that took
            // the group through Assign takes part.
            b->OnRadio = [this](TFakeDynButton *Checked) {
                for (auto &it : Items)
                    if (auto *o = dynamic_cast<TFakeDynButton *>(it.get()); o && o != Checked && o->FGroup == Checked->FGroup)
                        o->FChecked = false;
            };
        }
    }
    std::vector<QPoint> Popups;   // where the menu was opened
    void PopupMenu(int X, int Y) override { Popups.push_back(QPoint(X, Y)); }
    // Destroys the item, so the caller's pointer is dead afterwards. The popup lists let go of it
    // first, so they never point to a freed control. A pointer the panel does not hold changes
    // nothing.
    void ReleaseItem(IDynControl *Item) override
    {
        auto drop = [Item](std::vector<IDynControl *> &V) { std::erase(V, Item); };
        drop(PopupTop);
        drop(PopupMiddle);
        drop(PopupBottom);
        std::erase_if(Items, [Item](const std::unique_ptr<IDynControl> &C) { return C.get() == Item; });
    }

    // The captions of the visible context items, top to bottom ("-" for a
    // visible separator).
    QStringList PopupCaptions() const
    {
        QStringList r;
        for (const auto *section : {&PopupTop, &PopupMiddle, &PopupBottom})
            for (IDynControl *c : *section)
                if (c->Visible())
                    r << (dynamic_cast<IDynSeparator *>(c) ? QStringLiteral("-") : c->Caption());
        return r;
    }
    // The captions of the visible bar items in their order ("-" for a separator).
    QStringList BarCaptions() const
    {
        QStringList r;
        for (const auto &it : Items) {
            auto *b = dynamic_cast<TFakeDynButton *>(it.get());
            if (b && b->Section != TFakeSection::Bar)
                continue;
            // A separator carries no Section, so whether it belongs to a menu can only be found by
            // looking it up in the popup lists.
            if (!b && IsPopup(it.get()))
                continue;
            if (it->Visible())
                r << (dynamic_cast<IDynSeparator *>(it.get()) ? QStringLiteral("-") : it->Caption());
        }
        return r;
    }
    // The last button of that caption (bar or menu), null when none.
    TFakeDynButton *Button(const QString &Caption, TFakeSection Section) const
    {
        // Searched from the newest item back, so when a caption was added again the latest button
        // answers.
        for (auto it = Items.rbegin(); it != Items.rend(); ++it)
            if (auto *b = dynamic_cast<TFakeDynButton *>(it->get()); b && b->FCaption == Caption && b->Section == Section)
                return b;
        return nullptr;
    }
    // A user's click on the last item of that caption; false when there is none.
    bool Click(const QString &Caption, TFakeSection Section = TFakeSection::Bar)
    {
        TFakeDynButton *b = Button(Caption, Section);
        if (!b)
            return false;
        // The handler may release the button, so b is not used after this call. A disabled button
        // ignores the click, yet the result is still true: it tells that the button was found.
        b->Click();
        return true;
    }

private:
    bool IsPopup(IDynControl *C) const
    {
        for (const auto *section : {&PopupTop, &PopupMiddle, &PopupBottom})
            if (std::find(section->begin(), section->end(), C) != section->end())
                return true;
        return false;
    }
    template <class T>
    T *Add(const QString &Caption)
    {
        auto item = std::make_unique<T>();
        item->FCaption = Caption;
        // Taken before the move, which leaves item empty. The control itself stays at its address
        // on the heap, so the pointer holds while Items grows.
        T *r = item.get();
        Items.push_back(std::move(item));
        return r;
    }
};

// Every hook an action runs, as "<name>.<hook>", in one shared log.
using THookLog = std::vector<std::string>;

// What a recording action does in a hook; set per test.
struct TActionScript
{
    std::function<void(TBaseAction *)> OnExecute, OnClick, OnDblClick, OnChildFinishing;
    // The key comes by reference, so a script can change it before TBaseAction::KeyDown gets it.
    std::function<void(TBaseAction *, uint16_t &)> OnKeyDown;
    // An empty text leaves the action's own hint alone.
    QString Hint;
    bool KeyPreview = false;
};

// Apart from Created, a hook is logged before the base method or the script runs, so whatever
// these set off stands after it in the log. Execute, Click and DblClick run only the script,
// without the base method.
class TRecordingAction : public TBaseAction
{
public:
    // Set before creating an action; each new action takes the next name.
    static inline THookLog *Log = nullptr;
    static inline std::vector<std::string> Names;
    static inline std::vector<TActionScript> Scripts;

    TRecordingAction(IActionView *V, IDynParameters *P, TActionOptions *O, TUndo3D *U) : TBaseAction(V, P, O, U)
    {
        Take();
    }
    // Child actions draw from the same counter as top-level ones, so Names and Scripts must be
    // listed in the order in which all of them are constructed.
    explicit TRecordingAction(TBaseAction *Owner) : TBaseAction(Owner) { Take(); }

    std::string Name;
    TActionScript Script;

    QString ClassName() const override { return QStringLiteral("TRecordingAction"); }
    void Rec(const std::string &What)
    {
        if (!Log)
            return;
        // Appended piece by piece: GCC 12 warns falsely on a chain of string sums.
        std::string line = Name;
        line.append(1, '.').append(What);
        Log->push_back(std::move(line));
    }
    void Created() override
    {
        // The base goes first here, so hooks it runs on the way are logged before "Created".
        TBaseAction::Created();
        SetKeyPreview(Script.KeyPreview);
        Rec("Created");
    }
    void UpdateHint() override
    {
        Rec("UpdateHint");
        // Compared first, so repeated calls do not set the same hint again.
        if (!Script.Hint.isEmpty() && Hint() != Script.Hint)
            SetHint(Script.Hint);
    }
    void Execute() override
    {
        Rec("Execute");
        if (Script.OnExecute)
            Script.OnExecute(this);
    }
    void DoneAction() override
    {
        Rec("DoneAction");
        TBaseAction::DoneAction();
    }
    void MouseDown(TMouseButton B, TShiftState S, int X, int Y) override
    {
        Rec("MouseDown");
        TBaseAction::MouseDown(B, S, X, Y);
    }
    void MouseUp(TMouseButton B, TShiftState S, int X, int Y) override
    {
        Rec("MouseUp");
        TBaseAction::MouseUp(B, S, X, Y);
    }
    void DblClick(TMouseButton, int, int) override
    {
        Rec("DblClick");
        if (Script.OnDblClick)
            Script.OnDblClick(this);
    }
    void Click() override
    {
        Rec("Click");
        if (Script.OnClick)
            Script.OnClick(this);
    }
    void KeyDown(uint16_t &Key, TShiftState Shift) override
    {
        Rec("KeyDown");
        if (Script.OnKeyDown)
            Script.OnKeyDown(this, Key);
        TBaseAction::KeyDown(Key, Shift);
    }
    void ChildStarted() override { Rec("ChildStarted"); }
    void ChildFinishing() override
    {
        Rec("ChildFinishing");
        if (Script.OnChildFinishing)
            Script.OnChildFinishing(this);
    }
    void ChildFinished() override { Rec("ChildFinished"); }
    void BeforePopupMenu() override { Rec("BeforePopupMenu"); }

private:
    void Take()
    {
        // The counter rises for every action, named or not: with Names holding only "root", the
        // first action is "root" and the second "a1".
        const size_t i = Index++;
        if (i < Names.size())
            Name = Names[i];
        else
            Name.assign(1, 'a').append(std::to_string(i));
        if (i < Scripts.size())
            Script = Scripts[i];
    }
    static inline size_t Index = 0;

public:
    // The only way to bring the counter back to 0; without it a second test would go on numbering
    // where the first stopped and miss its names and scripts.
    static void Reset(THookLog *L, std::vector<std::string> N = {}, std::vector<TActionScript> S = {})
    {
        Log = L;
        Names = std::move(N);
        Scripts = std::move(S);
        Index = 0;
    }
};

// What a view control does: holds the top-level action and frees it when
// it finishes.
struct TActionHost : TObject
{
    TActionPtr Action;
    int Finished = 0;
    bool WasCanceled = false;
    void Done(TObject *)
    {
        ++Finished;
        // Read while the action is still held, since the next step drops it. Action must not be
        // null when Done is called.
        WasCanceled = Action->Canceled();
        Action.reset();
    }
};

// Mouse and key sequences as a user makes them: the shift state carries the
// held buttons, time passes between events only when a test says so.
class TActionDriver
{
public:
    TActionDriver(TFakeActionView &V, TActionPtr &A) : View(V), Action(A) {}
    TFakeActionView &View;
    // A reference to the owner's pointer, not a copy: a handler may finish the action in the
    // middle of a gesture, so each event tests the pointer afresh.
    TActionPtr &Action;
    // Modifier keys, set by the test and added to each mouse event; Press and Release keep the
    // buttons in Held. Key events get Keys alone.
    TShiftState Keys = 0;
    TShiftState Held = 0;

    static TShiftState ButtonState(TMouseButton B)
    {
        return B == mbLeft ? ssLeft : B == mbRight ? ssRight : B == mbMiddle ? ssMiddle : 0;
    }
    void Press(TMouseButton B, int X, int Y)
    {
        // Changed before the event goes out, so a left press carries ssLeft and its release no
        // longer does. It is kept up even without an action, so one started later sees the right
        // buttons.
        Held |= ButtonState(B);
        if (Action)
            Action->OnMouseDownEvent(&View.Designer, B, Held | Keys, X, Y);
    }
    void Release(TMouseButton B, int X, int Y)
    {
        Held &= TShiftState(~ButtonState(B));
        if (Action)
            Action->OnMouseUpEvent(&View.Designer, B, Held | Keys, X, Y);
    }
    void Move(int X, int Y)
    {
        if (Action)
            Action->OnMouseMoveEvent(&View.Designer, Held | Keys, X, Y);
    }
    void Click(TMouseButton B, int X, int Y)
    {
        Press(B, X, Y);
        Release(B, X, Y);
    }
    void Drag(TMouseButton B, int X0, int Y0, int X1, int Y1, int Steps = 4)
    {
        Press(B, X0, Y0);
        // Multiplying before dividing keeps the integer path on target: from 0 to 10 in 4 steps it
        // visits 2, 5, 7 and 10, the last move falling exactly on the end point. With Steps 0
        // there is no move, only a press and a release at the end.
        for (int i = 1; i <= Steps; ++i)
            Move(X0 + (X1 - X0) * i / Steps, Y0 + (Y1 - Y0) * i / Steps);
        Release(B, X1, Y1);
    }
    void Wheel(int Delta)
    {
        // Required by the handler's signature but not passed on, so a test cannot tell from Wheel
        // whether the action used the turn.
        bool handled = false;
        if (Action)
            Action->OnMouseWheelEvent(&View.Designer, Held | Keys, Delta, TPoint{}, handled);
    }
    // Returns the key as the handler left it, so a test can see whether the action changed it;
    // with no action it comes back as given.
    uint16_t Key(uint16_t K)
    {
        if (Action)
            Action->OnKeyDown(&View.Designer, K, Keys);
        return K;
    }
    uint16_t KeyUp(uint16_t K)
    {
        if (Action)
            Action->OnKeyUp(&View.Designer, K, Keys);
        return K;
    }
};
