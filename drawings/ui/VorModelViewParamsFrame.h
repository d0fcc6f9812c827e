// The parameters of turning 3D objects into a flat view, as the user edits
// them: display style, hidden lines, dimensions, blocks, scales, texture
// direction, fasteners and position leaders; and the dialog "Параметры
// вставки" shown before 3D objects are pasted into a drawing as a view.
#pragma once

#include <QDialog>
#include <QWidget>

#include <cstdint>

class QAbstractButton;
class QButtonGroup;
class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QTabWidget;
class QToolButton;
class TMaskListWidget;
class TVtModelViewParams;

class TFrameModelViewParams : public QWidget
{
    Q_OBJECT
public:
    explicit TFrameModelViewParams(QWidget *AParent = nullptr);

    void LoadParams(const TVtModelViewParams &Params);
    void SaveParams(TVtModelViewParams &Params) const;

    // Handlers, also for tests.
    void CheckBoxSetPosClick();
    void PaintBox1Click();

    uint32_t HideLineColor() const noexcept { return FHideLineColor; }
    void SetHideLineColor(uint32_t Value);
    TMaskListWidget *MaskList() const noexcept { return FMasks; }

protected:
    bool eventFilter(QObject *Watched, QEvent *Event) override;

private:
    QTabWidget *FPages = nullptr;
    QWidget *FTabModel = nullptr, *FTabFast = nullptr, *FTabPositions = nullptr;
    QToolButton *FBtnNoHidden = nullptr, *FBtnHidden = nullptr, *FBtnKarkas = nullptr;
    QToolButton *FBtnHideLineSolid = nullptr, *FBtnHideLineDot = nullptr;
    QLabel *FSwatch = nullptr;
    uint32_t FHideLineColor = 0;
    QCheckBox *FCheckGabSizes = nullptr, *FCheckBoxObjBlocks = nullptr, *FCheckBoxTextureDirection = nullptr;
    QGroupBox *FGroupBoxMstbView = nullptr, *FGroupBoxMstbFast = nullptr;
    QLineEdit *FEditDrawMstb = nullptr, *FEditFastMstb = nullptr;
    QButtonGroup *FFastDrawStyle = nullptr, *FPositionsType = nullptr;
    QGroupBox *FRadioGroupFastDrawStyle = nullptr, *FRadioSBPositonsType = nullptr, *FGroupBoxPosFor = nullptr;
    QCheckBox *FCheckBoxSetPos = nullptr, *FPosForFast = nullptr, *FPosForDetails = nullptr, *FPosForAsm = nullptr;
    QCheckBox *FCheckBoxAsmDelDuplicates = nullptr;
    TMaskListWidget *FMasks = nullptr;
};

class TFormClipboardPasteParam : public QDialog
{
    Q_OBJECT
public:
    TFormClipboardPasteParam(TVtModelViewParams &AModelViewParams, QWidget *AParent = nullptr);

    TFrameModelViewParams *Frame() const noexcept { return FFrame; }
    // OK saves the frame into the record before the dialog closes.
    void done(int Result) override;

private:
    TVtModelViewParams *FModelViewParams;
    TFrameModelViewParams *FFrame;
};

// Shows "Параметры вставки" for Params (its caption InterCaption when
// that is set); true when closed with OK, Params then holds the choice.
bool ShowClipboardPasteParams(TVtModelViewParams &Params);
