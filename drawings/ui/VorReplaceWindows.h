// The dialog a drawing run shows when sheets of the same model are already
// open: one tab for the parts and one for the assemblies that have open
// windows, each a grid whose rows are marked "Заменить" (made again, old
// windows closed) or "Оставить" (left as they are), beside a preview of the
// selected object's open sheet; below, whether the title page is replaced.
// The marks are written straight into the drawing objects.
#pragma once

#include "drawings/DrawingsReplaceWindows.h"

#include <QDialog>
#include <QPixmap>

#include <vector>

class QCheckBox;
class QPushButton;
class QSplitter;
class QTabWidget;
class QTableWidget;
class TPaintBoxWMF;

namespace drawings {
class TDrawingObj;
}

enum TSortStyle { ssNone, ssMinToMax, ssMaxToMin };

class TFormReplaceWindows : public QDialog
{
    Q_OBJECT
public:
    explicit TFormReplaceWindows(const drawings::TReplaceWindowsData &AData, QWidget *AParent = nullptr);
    ~TFormReplaceWindows() override;

    // Shows the dialog modally on Data: true on OK with Data taking the
    // dialog's answer; false leaves Data as it was (the marks set in the
    // grids stay in the objects either way).
    static bool GetReplaceWindows(drawings::TReplaceWindowsData &Data);

    const drawings::TReplaceWindowsData &Data() const noexcept { return FData; }

    // The object shown in data row Row (0 is the first row under the titles)
    // of Grid, or null.
    drawings::TDrawingObj *RowObject(const QTableWidget *Grid, int Row) const;
    TSortStyle SortStyle(const QTableWidget *Grid) const noexcept;
    TPaintBoxWMF *Preview(const QTableWidget *Grid) const noexcept;

    // Refills Grid from its data list in sort style S, selects the first row
    // and refreshes the preview.
    void FillGrid(QTableWidget *Grid, TSortStyle S);
    // A click on the title cell of column Col.
    void GridTitleClick(QTableWidget *Grid, int Col);
    // The mouse released over data cell (Row, Col).
    void GridCellMouseUp(QTableWidget *Grid, int Row, int Col);
    // Space: the current row's mark goes to the other column.
    void ToggleCurrentRow(QTableWidget *Grid);
    // Draws the open sheet of the current row's object into the grid's preview.
    void RefreshPreview(QTableWidget *Grid);

    QTabWidget *PageControl = nullptr;
    QWidget *TabDrawing = nullptr;
    QWidget *TabAsm = nullptr;
    QTableWidget *StringGridDrawing = nullptr;
    QTableWidget *StringGridAsm = nullptr;
    QWidget *PanelBottom = nullptr;
    QCheckBox *CheckBoxRepTitlePage = nullptr;
    QPushButton *ButtonOK = nullptr;
    QPushButton *ButtonCancel = nullptr;

    // The check-box pictures the mark columns show.
    const QPixmap &BmpCheck() const noexcept { return FBmpCheck; }
    const QPixmap &BmpUnCheck() const noexcept { return FBmpUnCheck; }

public slots:
    void done(int Result) override;

protected:
    bool eventFilter(QObject *Watched, QEvent *Event) override;

private:
    QWidget *MakeTab(QTableWidget *&Grid, TPaintBoxWMF *&Preview);
    drawings::TDrawingObjects *DataList(const QTableWidget *Grid) const noexcept;
    std::vector<drawings::TDrawingObj *> &ShownList(const QTableWidget *Grid) noexcept;
    const std::vector<drawings::TDrawingObj *> &ShownList(const QTableWidget *Grid) const noexcept;
    TSortStyle &SortStyleRef(const QTableWidget *Grid) noexcept;

    drawings::TReplaceWindowsData FData;
    std::vector<drawings::TDrawingObj *> FObjectsDrawing;   // not owned
    std::vector<drawings::TDrawingObj *> FObjectsAsm;       // not owned
    TSortStyle FSortTypeDrawing = ssNone;
    TSortStyle FSortTypeAsm = ssNone;
    QPixmap FBmpCheck;
    QPixmap FBmpUnCheck;
    TPaintBoxWMF *FPreviewDrawing = nullptr;
    TPaintBoxWMF *FPreviewAssembly = nullptr;
};

// An assembly or part row's caption: "[kind] " for assemblies, the name
// ("Модель" for the model) and " (поз.<position>)" when it has one.
QString DrawingObjRowCaption(const drawings::TDrawingObj &Obj);
// The caption of an object's row and whether it changed since its sheet was
// made.
QString ReplaceWindowsRowText(const drawings::TDrawingObj &Obj);
