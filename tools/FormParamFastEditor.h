// The editor of one group of the parametric fastener base, "Параметры
// крепежа": a table with one row per fastener and one column per dimension
// of the group's kind, a colour, a name and the nested parts; above it a
// picture of the dimension letters and a live 3D preview of the current row.
// The kinds' editors (FormParamFastEditors.h) only declare their columns.
#pragma once

#include "furniture/FurnTypes.h"

#include <QDialog>
#include <QString>
#include <QVariant>

#include <memory>
#include <vector>

class QAction;
class QLabel;
class QToolButton;
class TControl3D;
class TParamFastGroup;
class TParamFastener;
class TParamStringGrid;

// One column of the table.
struct TFastParamColumn {
    QString Caption;
    // The fastener's number property holding the column; empty for a column
    // with an editor of its own ("..." button).
    QString Field;
    bool Negative = false;   // a minus may be typed
    QString Hint;            // shown under the table while the column is current
};

class TFormParamFastEditor : public QDialog
{
    Q_OBJECT
public:
    ~TFormParamFastEditor() override;

    // Opens the editor of class T on a copy of Group; on OK the copy goes
    // back into Group and the answer is true. X, Y > 0 place the window.
    template <class T>
    static bool EditGroup(TParamFastGroup &Group, int X = -1, int Y = -1)
    {
        T form;
        return form.Execute(Group, X, Y);
    }
    bool Execute(TParamFastGroup &Group, int X = -1, int Y = -1);
    // Sets up the table of Group's copy (what EditGroup does before showing).
    void Load(const TParamFastGroup &Group);
    // The table as fasteners into the working copy; false (the failing rows
    // selected, the error shown) when a row is invalid or lacks a required name.
    bool Store();
    const TParamFastGroup &Group() const noexcept { return *FGroup; }

    const std::vector<TFastParamColumn> &Columns() const noexcept { return FColumns; }
    TParamStringGrid *Grid() const noexcept { return FGrid; }
    TControl3D *Preview() const noexcept { return FPreview; }
    QLabel *PreviewMessage() const noexcept { return FPreviewMessage; }
    QLabel *HintBar() const noexcept { return FHint; }
    QToolButton *EditButton() const noexcept { return FEditButton; }
    bool HideNameColumn() const noexcept { return FHideNameColumn; }
    bool NameColumnCanBeEmpty() const noexcept { return FNameColumnCanBeEmpty; }
    int NameColumn() const;
    int PartsColumn() const;

    // The table's commands.
    void AddRowCommand();
    void DeleteRowCommand();
    // A click on a column's header: sorts, alternating the direction.
    void HeaderClicked(int Column);
    // The "..." of the current cell.
    void EditCellCommand();
    void ClearColor();
    // Whether Key may be typed into Column of Row.
    bool KeyAccepted(int Row, int Column, QChar Key) const;
    // The hint line says how a name is given where none can be typed.
    void TellNameIsChosen();
    // Builds the current row's fastener and shows it; nothing when it
    // serialises as the one shown.
    void RefreshPreview();
    // The fastener shown in the preview (a copy; null before the first).
    const TParamFastener *PreviewFastener() const noexcept { return FPreviewFastener.get(); }

    // The preview's menu: "Каркас" (lines only) and "С заливкой" (shaded with
    // smoothed lines); the choice and the camera's angles are remembered for
    // the program's run.
    QAction *WireAction() const noexcept { return FWireAction; }
    QAction *FilledAction() const noexcept { return FFilledAction; }
    void SetPreviewFilled(bool Filled);
    static void ResetRemembered();

    // The picture of the dimension letters of a kind, drawn by the program.
    static QPixmap DimensionPicture(TParamFastType Type, const QStringList &Letters);

protected:
    explicit TFormParamFastEditor(QWidget *Parent = nullptr);

    // The kinds declare these.
    virtual TParamFastType PictureType() const { return pftNone; }
    virtual void AddColumns() {}
    virtual void GetCustomCell(const TParamFastener *Fastener, int Index, QVariant &Obj, QString &Text);
    virtual bool EditCustomCell(int Index, QVariant &Obj);
    virtual void SetCustomCell(int Index, const QVariant &Obj, TParamFastener *Fastener);

    // Kind 1: "При %s = 0 соответствующие отверстия не формируются"; kind 2:
    // "При %s < 0 формируется сквозное отверстие" and a minus allowed.
    TFastParamColumn &AddColumn(const QString &Caption, const QString &Field = QString(), int Kind = 0);

    bool FHideNameColumn = false;
    bool FNameColumnCanBeEmpty = false;
    bool FShowPanel = true;
    int FDefaultColumnWidth = 64;

    void keyPressEvent(QKeyEvent *Event) override;
    void resizeEvent(QResizeEvent *Event) override;
    bool eventFilter(QObject *Watched, QEvent *Event) override;
    // Activation refreshes the preview (a row may have changed meanwhile).
    bool event(QEvent *Event) override;

private:
    void FillRows();
    // A fastener of the group's kind from Row, appended to the working copy.
    TParamFastener *BuildRowFastener(int Row);
    bool RowEmpty(int Row) const;
    bool NameRequired() const { return !FHideNameColumn && !FNameColumnCanBeEmpty; }
    void Renumber();
    void PlaceEditButton();
    void CellClicked(int Row, int Column);
    void FitWidth();

    std::unique_ptr<TParamFastGroup> FGroup;
    std::vector<TFastParamColumn> FColumns;
    std::unique_ptr<TParamFastener> FPreviewFastener;
    bool FLoading = true;
    int FLastSortedRow = 0;

    QWidget *FTopPanel;
    QLabel *FPicture;
    QWidget *FPreviewPanel;
    QLabel *FPreviewMessage;
    TControl3D *FPreview;
    TParamStringGrid *FGrid;
    QLabel *FHint;
    QToolButton *FEditButton;
    QAction *FWireAction;
    QAction *FFilledAction;
};
