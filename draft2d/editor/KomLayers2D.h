// The layers dialog of a drafting view, "Параметры слоев": one grid row per
// layer (layer 0, the base layer, is never shown) with its current, visible
// and active marks, colour and name. The user makes a layer current, switches
// visibility and activity, changes colours and names, adds and deletes layers
// and sets the rule that only the current layer is active.
//
// The dialog works on the view's layers directly and puts them back from its
// snapshots when it is cancelled: a layer added in the dialog is removed again,
// a layer marked for deletion (state 0) gets its old state back. OK frees the
// marked layers and numbers the rest 1, 2, 3 ... in grid order.
#pragma once

#include "core/ui/Forms.h"

#include <QString>

#include <cstdint>
#include <vector>

class QCheckBox;
class QPushButton;
class QTableWidget;
class QToolButton;
class TOblBufer;
class TOblWid;

// One layer as it was when the dialog opened.
struct TOldParam
{
    QString ImjS;
    bool New = false;
    uint32_t Color = 0;
    uint8_t SostS = 0;
    bool Dostup = true;
};

class TFormSloy2D : public TForm
{
public:
    // Grid columns.
    enum : int { colCurrent = 0, colVisible = 1, colActive = 2, colColor = 3, colName = 4 };

    explicit TFormSloy2D(QWidget *Parent = nullptr);
    ~TFormSloy2D() override;

    // Rows are numbered as in the grid: row 0 is the header, row r >= 1 a layer.
    int RowCount() const;
    TOblBufer *RowLayer(int Row) const;
    QString RowName(int Row) const;

    // A mouse press on cell (Row, Col) of a layer row.
    void CellPressed(int Row, int Col);
    void ButtonNewClick();
    // Deletes the layer of the selected row (refused with a message box when
    // it is layer 1, the current one or holds elements besides the frame).
    void ButtonDelClick();
    void CheckBoxNotAllClick();
    void NoActiveVisibleClick();
    void NoActiveNoVisibleClick();
    // The selected layer row (0 when none).
    int SelectedRow() const;
    void SelectRow(int Row);

    // Closing with OK or not puts the view in order (FormCloseQuery).
    void done(int Result) override;

    QTableWidget *StringGrid1 = nullptr;
    QPushButton *ButtonNew = nullptr;
    QPushButton *ButtonDel = nullptr;
    QToolButton *NoActiveVisible = nullptr;
    QToolButton *NoActiveNoVisible = nullptr;
    QCheckBox *CheckBoxNotAll = nullptr;
    QPushButton *Button1 = nullptr;
    QPushButton *Button2 = nullptr;

    std::vector<TOldParam> OldSost;   // index 0 left empty
    int NewTek = 0;                   // the row of the layer that will be current
    int Column = -1;
    int Rown = -1;
    bool TmpTekslDostup = false;

protected:
    bool eventFilter(QObject *Watched, QEvent *Event) override;

private:
    void AppendRow(TOblBufer *Layer);
    void UpdatePictureButtons();
    void Repaint();
    void CloseQuery(bool Ok);

    TOblWid *FView = nullptr;
    std::vector<TOblBufer *> FRows;   // the layer of each row, row 0 empty
    bool FClosed = false;
};

// Runs the layers dialog of the current view modally; true for OK, with the
// row (= layer number) that became current.
bool ShowLayersDialog(int &NewTek);

// The largest number of layers a view holds (the layer table's size).
inline constexpr int MaxLayers2D = 256;
