// The door parameter frame: one page per kind of door design, each page run by
// an adapter that binds the kind's parameter class to its editor frame. The
// adapter keeps its own copy of the shown design, fills the frame from it,
// writes the frame back into it on Apply, and locks the frame while the design
// is only viewed.
#pragma once

#include "core/FieldBounds.h"
#include "core/ui/Forms.h"
#include "doors/DoorsClasses.h"

#include <QStringList>

#include <memory>
#include <vector>

class QLineEdit;
class QTabWidget;
class QWidget;
class TDoorsFrameAdapter;

// The largest size a field may give the model, in millimetres. The 3D view
// zooms out no further than a scale of 1e-6, at which its height shows
// 2,000,000 mm; a box of three such sides (diagonal 1,732,051 mm) still fits
// whole from any side. Beyond it a design draws nothing useful.
inline constexpr double MaxModelSize = 1e6;

enum class TFieldNumber { Ok, NotANumber, OutOfRange };
// Reads a number typed into a field: "," and "." both serve as the decimal
// separator, blanks around it are allowed. A number that is not finite or lies
// beyond ±MaxModelSize is OutOfRange; Value is set only when Ok.
TFieldNumber ReadFieldNumber(const QString &Text, double &Value);
// The caption of a field, as the user sees it: the text of the label that
// names it (its buddy), without the accelerator mark and a closing colon;
// else its accessible name; empty when nothing names it.
QString FieldCaption(const QWidget *Field);

// Field can be changed by the user within Frame: enabled, and neither it nor a
// box above it hidden by the options (a page not on show does not count).
bool FieldInUse(const QWidget *Field, const QWidget *Frame);

// What a size field takes beyond being a number: any value, none below 0,
// or only values above 0.
enum class TFieldRange { Any, NonNegative, Positive };
// The error that names the field Caption when Value lies outside Range or
// beyond ±MaxDoorSize; empty when it lies inside.
QString FieldRangeError(const QString &Caption, double Value, TFieldRange Range);

// A control that keeps a view-only button usable inside a locked door frame
// (the fitting selector's parameter view): a locked frame calls EnabledPreview
// on every such control below it.
class IEnabledPreview
{
public:
    virtual ~IEnabledPreview() = default;
    virtual void EnabledPreview() = 0;
};

// The page control of the door kinds. The pages' tabs can be hidden (the main
// window picks the kind on its own tab strip); only the active kind's page is
// ever shown.
class TFrmDoorParams : public TFrame
{
    Q_OBJECT
public:
    explicit TFrmDoorParams(QWidget *AOwner = nullptr);
    ~TFrmDoorParams() override;

    // Creates the page and adapter of every kind built so far, in the kinds'
    // order, and locks them.
    void InitDoors();
    // Shows a copy of Params on its kind's page, locked when ReadOnly; null
    // shows no page. Params is not kept beyond choosing the page.
    void LoadDoorParams(const TDrParamsCustom *Params, bool ReadOnly);
    // Writes the active page into its copy; false with the findings in
    // ErrorList (cleared first; may be null), or without an active page.
    bool ApplyDoorParams(QStringList *ErrorList);
    // The active page's copy of the design (owned by its adapter); null
    // without an active page.
    TDrParamsCustom *Params() const;
    // Keys the main window's shortcuts did not take; a handled key is set to 0.
    void OnKeyDown(int &Key, Qt::KeyboardModifiers Shift);

    // The active page is editable; false and no effect without one.
    bool EnabledDoor() const;
    void SetEnabledDoor(bool Value);
    bool TabsVisible() const noexcept { return FTabsVisible; }
    void SetTabsVisible(bool Value);

    // The adapter of the shown design's kind, or null.
    TDoorsFrameAdapter *ActiveAdapter() const noexcept { return FActiveAdapter; }
    // Every adapter, in the kinds' order.
    const std::vector<std::unique_ptr<TDoorsFrameAdapter>> &Adapters() const noexcept { return FAdapterList; }
    QTabWidget *PageControl() const noexcept { return FPageControl; }

    // Page captions follow a language switch.
    void GTTranslate() override;

private:
    // Shows Active (a kind's page, or none) alone.
    void UpdatePages(QWidget *Active);

    QTabWidget *FPageControl = nullptr;
    std::vector<std::unique_ptr<TDoorsFrameAdapter>> FAdapterList;
    // Chosen by the class of the design last loaded; the design itself is
    // not kept, since its owner may free it.
    TDoorsFrameAdapter *FActiveAdapter = nullptr;
    bool FTabsVisible = true;
};

// Binds one kind's parameter class to its editor frame. A kind derives from it,
// overrides the virtual operations it needs and is created through Create<>,
// which builds the frame once the kind's overrides are in place.
class TDoorsFrameAdapter
{
public:
    virtual ~TDoorsFrameAdapter();
    TDoorsFrameAdapter(const TDoorsFrameAdapter &) = delete;
    TDoorsFrameAdapter &operator=(const TDoorsFrameAdapter &) = delete;

    // A new adapter of kind T whose frame fills Parent (and is owned by it).
    template <class T>
    static std::unique_ptr<T> Create(QWidget *Parent)
    {
        std::unique_ptr<T> a(new T());
        a->InitFrame(Parent);
        return a;
    }

    // Replaces the copy by a copy of Params, fills the frame and locks or
    // unlocks it.
    virtual void LoadDoorParams(const TDrParamsCustom *Params, bool AEnabledDoor);
    // Writes the frame into the copy; true when nothing was wrong. ErrorList
    // (may be null) is cleared first, so it holds this call's findings only.
    bool ApplyDoorParams(QStringList *ErrorList);
    virtual void OnKeyDown(int &Key, Qt::KeyboardModifiers Shift);

    // The kind's parameter class and page caption (translated).
    virtual TDrParamsClass GetDoorParamsClass() const = 0;
    virtual QString GetTabName() const = 0;

    bool EnabledDoor() const noexcept { return FEnabledDoor; }
    virtual void SetEnabledDoor(bool Value);
    TDrParamsCustom *ParamsCustom() const noexcept { return FParams.get(); }
    TFrame *FrameCustom() const noexcept { return FFrame; }

    // Enables or disables every control below Container (not Container itself)
    // except the fixed ones.
    void EnableControls(QWidget *Container, bool Enabled);
    // The number typed into Edit (ReadFieldNumber for a float); an unreadable
    // or out-of-range text colours the edit aqua, focuses it, reports it with
    // the field's caption and gives 0. A float beyond ±MaxDoorSize is
    // flagged the same way (the number read is still given).
    int EditToInt(QLineEdit *Edit);
    double EditToFloat(QLineEdit *Edit);
    // The same, and a number outside Range (from Min to Max) is flagged the
    // same way with the field named; the number read is still given.
    double EditToFloat(QLineEdit *Edit, TFieldRange Range);
    int EditToInt(QLineEdit *Edit, int Min, int Max);
    // Flags Edit (coloured, its page shown, focused) with Text as a finding
    // of the Apply in progress.
    void FieldError(QLineEdit *Edit, const QString &Text);
    // The shortest text of Value in the user's number format.
    static void FloatToEdit(QLineEdit *Edit, double Value);

    // Dependent controls follow the option controls (their click handlers
    // call this).
    virtual void UpdateControls() {}
    // The page holds work that Cancel would throw away (asked before a
    // cancel); pages that cannot tell say no.
    virtual bool HasUnsavedChanges() const { return false; }

protected:
    TDoorsFrameAdapter();

    virtual void BindFrame() = 0;
    virtual void PrepareFrame() = 0;
    virtual bool IsControlFixed(QWidget *Control) const;
    // The kind's frame class (a TFrame with a Q_INVOKABLE (QWidget *) constructor).
    virtual const QMetaObject *GetFrameClass() const = 0;
    virtual void LoadControls() {}
    // The base clears ErrorList; kinds call it first.
    virtual void ApplyControls(QStringList *ErrorList);

    // Adds a finding of the Apply in progress.
    void AddError(const QString &Text);

    std::unique_ptr<TDrParamsCustom> FParams;
    TFrame *FFrame = nullptr;
    bool FEnabledDoor = true;
    QStringList *FErrorList = nullptr;
    bool FFirstLoadParams = true;

private:
    void InitFrame(QWidget *Parent);
    void FlagInvalid(QLineEdit *Edit, TFieldNumber Reason);
};

// Shows the pages and tabs above Control and gives it the focus.
void SetFocusControl(QWidget *Control);
// The edit carries the colour of a number that could not be read.
bool IsInvalidInputMarked(const QLineEdit *Edit);
// Colours Edit as holding a text that could not be taken; the colour goes
// as soon as its text changes.
void MarkInvalidInput(QLineEdit *Edit);
void ClearInvalidInput(QLineEdit *Edit);
// Clears the marks of every edit below Container.
void ClearInvalidInputMarks(QWidget *Container);
