// The assembly-drawing frames of the drawing settings window: whether an
// assembly drawing is made and for which objects, which of the seven
// projected views it shows, the distance between the views and the model
// view parameters of its views; and, for the sheets made per door, drawer box
// and block, the same frame beside the specification options of such a sheet
// with its three column sets.
//
// The frames write into the parameter objects only when the window saves.
#pragma once

#include <QPixmap>
#include <QWidget>

#include <array>
#include <functional>

class QButtonGroup;
class QCheckBox;
class QGroupBox;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QToolButton;
class TFrameModelViewParams;

namespace drawings {
class TCrDrawingParAssembly;
class TCrDrawingParAssemblyOnBlock;
class TOutInfoFormat;
}

class TFrameAssemblyParams : public QWidget
{
    Q_OBJECT
public:
    explicit TFrameAssemblyParams(QWidget *AParent = nullptr);

    // Fills the controls. The object's model view parameters get the
    // interface flags of this frame (overall sizes, view scale and positions
    // shown, fastener scale hidden) and a fastener scale of 1 before the
    // embedded frame shows them; they stay so in the object.
    void LoadParams(drawings::TCrDrawingParAssembly &Params);
    // Writes the controls back. The front view is always stored; a distance
    // that is no number is stored as 10.
    void SaveParams(drawings::TCrDrawingParAssembly &Params) const;
    // The choice between all and selected objects is open exactly when
    // drawings are made for the selected panels only (ASelected).
    void UpdateSelected(bool ASelected);
    // Repaints the glyph of the view button Sender (every view button is
    // connected to it).
    void BtnViewClick(QToolButton *Sender);

    // Picture 0 (view left out) and 1 (view shown) of the view buttons; a
    // picture missing from the resources is a null pixmap.
    const QPixmap &ViewPicture(int Index) const { return FViewPictures[Index != 0]; }

    QCheckBox *CheckBoxCreateAssembly = nullptr;
    QGroupBox *RadioGroupAssemblyForAll = nullptr;
    QButtonGroup *AssemblyForAllItems = nullptr;   // ids 0 and 1, the items of the group
    QGroupBox *GroupBoxViews = nullptr;
    QToolButton *BtnViewFront = nullptr, *BtnViewBack = nullptr, *BtnViewLeft = nullptr, *BtnViewRight = nullptr;
    QToolButton *BtnViewTop = nullptr, *BtnViewBottom = nullptr, *BtnViewCustom = nullptr;
    QLineEdit *EditViewOffset = nullptr;
    TFrameModelViewParams *FrameModelViewParams = nullptr;

    // The seven buttons in the order of the views they stand for (front,
    // back, left, right, top, bottom, axonometric).
    std::array<QToolButton *, 7> ViewButtons() const;

protected:
    bool eventFilter(QObject *Watched, QEvent *Event) override;

private:
    std::array<QPixmap, 2> FViewPictures;
};

class TFrameAssemblyOnBlockParams : public QWidget
{
    Q_OBJECT
public:
    explicit TFrameAssemblyOnBlockParams(QWidget *AParent = nullptr);

    // Remembers Params for the column-set buttons (not owned: it must outlive
    // the frame or the next load).
    void LoadParams(drawings::TCrDrawingParAssemblyOnBlock &Params);
    void SaveParams(drawings::TCrDrawingParAssemblyOnBlock &Params) const;
    void UpdateSelected(bool ASelected);

    // The column dialog on the panels', the assemblies' and fasteners', and
    // the profiles' column set of the loaded object; nothing before a load.
    void Button4Click();
    void Button5Click();
    void Button6Click();

    drawings::TCrDrawingParAssemblyOnBlock *Params() const noexcept { return FParams; }

    // Opens the column dialog on a set; ShowColumnsOrder unless replaced.
    std::function<bool(drawings::TOutInfoFormat *, QWidget *)> ShowColumns;

    QTabWidget *PageControl = nullptr;
    QWidget *TabSheetAssembly = nullptr, *TabSheetSpecif = nullptr;
    TFrameAssemblyParams *FrameAssemblyParams = nullptr;
    QCheckBox *CheckBoxAssemblyOnBlocksSpecificPanels = nullptr;
    QCheckBox *CheckBoxAssemblyOnBlocksSpecificAsmFast = nullptr;
    QCheckBox *CheckBoxAssemblyOnBlocksSpecificProfiles = nullptr;
    QPushButton *Button4 = nullptr, *Button5 = nullptr, *Button6 = nullptr;

private:
    void OpenColumns(drawings::TOutInfoFormat *Format);

    drawings::TCrDrawingParAssemblyOnBlock *FParams = nullptr;
};
