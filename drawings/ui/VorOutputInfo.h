// The dialog "Тип выходной информации" a drawing run opens after its
// settings: material by material whether parts of that material get drawings
// and go into the specifications, the order of the materials (the order of
// the per-material specification tables), and which assembly sheets are made.
// The dialog edits copies of the maker's material list; when it closes, by OK
// or by Cancel, the maker's list takes the edited order and flags for the run.
// The assembly ticks go straight into the maker's assembly objects.
#pragma once

#include <QDialog>
#include <QPixmap>

#include <memory>
#include <vector>

class QAction;
class QCheckBox;
class QListWidget;
class QPushButton;
class QTabWidget;
class QTableWidget;

namespace drawings {
class TDrawingMaker;
class TDrawingMaterial;
class TDrawingObj;
class TDrawingObjects;
class TMaterials;
} // namespace drawings

class TFormOutputInfo : public QDialog
{
    Q_OBJECT
public:
    // AAsms may be null (no assembly sheets).
    TFormOutputInfo(drawings::TMaterials &AMaterials, drawings::TDrawingObjects *AAsms, QWidget *AParent = nullptr);
    ~TFormOutputInfo() override;

    // The material shown in data row Row (0 is the first row under the
    // titles), or null.
    drawings::TDrawingMaterial *RowMaterial(int Row) const;
    int SortType() const noexcept { return FSortType; }

    // Reorders the working list by sort style S (0 none: the initial order
    // with the current flags; 1 ascending; 2 descending; above 2 counts as 0),
    // shows it and sets the two "Все" boxes from the flags.
    void FillGrid(int S);
    // A click on the title cell of column Col.
    void GridTitleClick(int Col);
    // The mouse released over data cell (Row, Col).
    void GridCellMouseUp(int Row, int Col);
    // The material of data row From dragged to data row To.
    void GridRowMoved(int From, int To);
    // Ticks or unticks every assembly item and its object.
    void CheckAllAsm(bool Checked);

    QTabWidget *PageControl = nullptr;
    QWidget *TabDrawings = nullptr;
    QWidget *TabAsm = nullptr;
    QWidget *PanelTop = nullptr;
    QCheckBox *CheckBoxDrawing = nullptr;   // the first "Все": drawings
    QCheckBox *CheckBoxSpecific = nullptr;  // the second "Все": specifications
    QTableWidget *SGMaterials = nullptr;
    QListWidget *CheckListBox1 = nullptr;
    QAction *MenuCheckAll = nullptr;
    QAction *MenuUncheckAll = nullptr;
    QPushButton *ButtonOK = nullptr;
    QPushButton *ButtonCancel = nullptr;

    // The check-box pictures of the flag columns.
    const QPixmap &BmpCheck() const noexcept { return FBmpCheck; }
    const QPixmap &BmpUnCheck() const noexcept { return FBmpUnCheck; }

public slots:
    void done(int Result) override;

protected:
    bool eventFilter(QObject *Watched, QEvent *Event) override;

private:
    void ShowRows();
    void FillAsmList();
    void SetAllFlags(int Col, bool Value);
    void ArrangeColumns();

    drawings::TMaterials &FMaterialsAddr;           // not owned
    drawings::TDrawingObjects *FAsms;               // not owned, may be null
    std::vector<std::unique_ptr<drawings::TDrawingMaterial>> FMaterialsCopy;   // the initial order
    std::vector<std::unique_ptr<drawings::TDrawingMaterial>> FMaterialsWork;   // edited and shown
    int FSortType = 0;
    QWidget *FGridViewport = nullptr;
    QPixmap FBmpCheck;
    QPixmap FBmpUnCheck;
};

// The text of an assembly item: its kind in brackets, its name and its
// position.
QString OutputInfoAsmText(const drawings::TDrawingObj &Obj);

// Loads the materials' flags stored with the model's article, opens the
// dialog on the maker's current material list and assembly objects and, on
// OK, stores the flags with the article again. True on OK. The dialog stands
// over Parent (the active window when none is given).
bool ShowOutputInfo(drawings::TDrawingMaker &Maker, QWidget *Parent = nullptr);
