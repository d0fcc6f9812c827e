// The contour check: the faults of a contour (nothing drawn, broken elements,
// doubled and crossing elements, chains that do not close or are too many),
// listed in the notification window "Ошибки контура". The contour editor that
// refuses to close on a faulty contour, and the entry that selects the faulty
// elements in it, are here too; the model tools call the check without an
// editor before they apply a stretched contour. Main thread.
#pragma once

#include "editing/ActionNotify.h"
#include "editing/ContourEditor.h"

#include <QString>

#include <vector>

class IActionNotificationWindow;
class T2DElemList;
class TObject3D;

// Stored by ordinal.
enum TAllowedContourTypes { actAny, actCloset, actOpen };

// A contour fault; choosing it selects its elements in the editor that
// listed it.
class TFurnContourError : public TActionNotify
{
public:
    using TActionNotify::TActionNotify;
    // Not owned; the editor clears its window before it ends.
    void SetEditor(TContourEditorAction *Value) noexcept { FEditor = Value; }
    // OnSelect; then, with an editor, its selection becomes the entry's
    // elements (ids past the contour's end are passed over) and the view
    // fits them.
    void Select() override;

private:
    TContourEditorAction *FEditor = nullptr;
};

class TContourCheckEditorAction : public TContourEditorAction
{
public:
    using TContourEditorAction::TContourEditorAction;
    ~TContourCheckEditorAction() override;
    QString ClassName() const override { return QStringLiteral("TContourCheckEditorAction"); }

    // True when no fault was found. Checks, in this order:
    //   1. fewer than MinContourNumber elements: "Контур не задан";
    //   2. elements shorter than GeomAccuracy are deleted from Contour
    //      (freed when it owns them); the indices below count without them;
    //   3. arcs whose ends lie at different distances from the centre;
    //   4. elements equal to an earlier one (reported from the last down);
    //   5. pairs of elements crossing anywhere but at common end points
    //      (i ascending, then j; overlapping arcs and lines count as none);
    //   6. the chains: an open contour required but a closed one found, more
    //      than MaxContourNumber contours (when above 0), a chain that does
    //      not close when closed ones are required; the first such fault
    //      ends the check.
    // Every fault becomes an entry of NotifyWnd (shown with the caption
    // "Ошибки контура" when hidden): with ContourEditor a TFurnContourError
    // holding the indices of the faulty elements in Contour as it was
    // passed (before step 2), selected at once; else with CheckedObject an
    // entry of that object; else a plain entry. Each of the three may be null.
    static bool CheckContour(T2DElemList &Contour, TAllowedContourTypes ContourTypes, int MinContourNumber,
                             int MaxContourNumber, IActionNotificationWindow *NotifyWnd,
                             TContourEditorAction *ContourEditor, TObject3D *CheckedObject);

    bool OneContour() const noexcept { return FOneContour; }
    void SetOneContour(bool Value) noexcept { FOneContour = Value; }
    TAllowedContourTypes AllowedContourTypes() const noexcept { return FAllowedContourTypes; }
    void SetAllowedContourTypes(TAllowedContourTypes Value) noexcept { FAllowedContourTypes = Value; }
    // Anything but closed contours only.
    bool NotClosedContour() const noexcept { return FAllowedContourTypes != actCloset; }
    void SetNotClosedContour(bool Value) noexcept { FAllowedContourTypes = Value ? actAny : actCloset; }
    // At least this many elements.
    int MinContourNumber() const noexcept { return FMinContourNumber; }
    void SetMinContourNumber(int Value) noexcept { FMinContourNumber = Value; }
    // At most this many contours; 0 or less: any number.
    int MaxContourNumber() const noexcept { return FMaxContourNumber; }
    void SetMaxContourNumber(int Value) noexcept { FMaxContourNumber = Value; }

    // Lists the faults of the edited contour anew (the window, when there is
    // one, cleared first); true when there are faults. The edited contour
    // itself is not changed: its short elements are left to the user.
    virtual bool CheckEditedContour();

    void Created() override;
    void DoneAction() override;
    bool UpdateNotifyWindow() override;
    // Only a faultless contour closes the editor.
    bool CanClose() override;

private:
    bool FOneContour = false;
    TAllowedContourTypes FAllowedContourTypes = actAny;
    int FMinContourNumber = 0;
    int FMaxContourNumber = 0;
};
