// The page of panel doors: a door cut from one sheet of material and edged on
// its four sides. The material and the bands are chosen in the fittings and
// materials library and go straight into the adapter's copy of the design;
// Apply writes the texture direction and the equal-bands option.
#pragma once

#include "app/FrameDoorParams.h"
#include "doors/DoorsDoorPanels.h"

class QButtonGroup;
class QCheckBox;
class QGroupBox;
class QMenu;
class QAction;
class QRadioButton;
class QTabWidget;
class QTableWidget;
class TDoorsFrameAdapterPanels;
class TFrmBoxParts;
class TFurnButt;

class TFrmDoorParamsPanels : public TFrame
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TFrmDoorParamsPanels(QWidget *parent = nullptr);

    // The rows of the band grid, top to bottom.
    enum { ButtRowLeft, ButtRowRight, ButtRowTop, ButtRowBottom, ButtRowCount };
    // The columns of the band grid.
    enum { ButtColName, ButtColThickness, ButtColClip, ButtColAllowance, ButtColCount };

    // Grid captions and texts follow a language switch.
    void GTTranslate() override;

    TDoorsFrameAdapterPanels *FAdapter = nullptr;

    QTabWidget *PageControl1 = nullptr;
    QWidget *TabSheetKonstr = nullptr;
    QWidget *TabSheetParts = nullptr;
    QGroupBox *GroupBoxMaterial = nullptr;
    QTableWidget *StringGridMat = nullptr;
    QGroupBox *GroupBoxButts = nullptr;
    QTableWidget *StringGridKromFas = nullptr;
    QMenu *PopupMenuGrid = nullptr;
    QAction *NGridRowDel = nullptr;
    QCheckBox *CheckBoxEqualsButts = nullptr;
    QGroupBox *RadioGroupTexture = nullptr;
    QRadioButton *RadioTextureVertical = nullptr;
    QRadioButton *RadioTextureHorizontal = nullptr;
    TFrmBoxParts *FrmBoxParts = nullptr;

public slots:
    void CheckBoxEqualsButtsClick();
    void NGridRowDelClick();
    // Row: the band grid's row (ButtRowLeft ...).
    void StringGridKromFasDblClick(int Row);
    // Pos: a point of the grid's viewport.
    void StringGridKromFasMouseMove(const QPoint &Pos);
    void StringGridMatDblClick();
    void UpdateControlsStand();

protected:
    bool eventFilter(QObject *Watched, QEvent *Event) override;

private:
    void SetGridHeaders();
};

class TDoorsFrameAdapterPanels : public TDoorsFrameAdapter
{
public:
    TFrmDoorParamsPanels *Frame() const noexcept { return static_cast<TFrmDoorParamsPanels *>(FFrame); }
    TDoorParamsPanels *Params() const noexcept { return static_cast<TDoorParamsPanels *>(FParams.get()); }

    static TDrParamsClass DoorParamsClass() { return &TDoorParamsPanels::staticMetaObject; }
    // "Панельные" (translated).
    static QString TabName();
    TDrParamsClass GetDoorParamsClass() const override { return DoorParamsClass(); }
    QString GetTabName() const override { return TabName(); }

    void SetEnabledDoor(bool Value) override;

    // Refill the grids from the copy.
    void UpdateMaterialGrid();
    void UpdateButtGrid(QTableWidget *Grid);
    // The band of a row of the band grid, or null.
    TFurnButt *ButtOfRow(int Row) const;

protected:
    void BindFrame() override;
    void PrepareFrame() override {}
    const QMetaObject *GetFrameClass() const override { return &TFrmDoorParamsPanels::staticMetaObject; }
    void LoadControls() override;
    void ApplyControls(QStringList *ErrorList) override;

private:
    friend class TDoorsFrameAdapter;
    TDoorsFrameAdapterPanels() = default;
};
