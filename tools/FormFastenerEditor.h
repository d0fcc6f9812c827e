// The hole sizes of a fitting model file: the model in a 3D view and a table
// of its holes' diameters and depths; OK writes the file again, Cancel leaves
// it as it was.
#pragma once

#include <QDialog>

#include <vector>

class QTableWidget;
class TControl3D;
class TFastenerHole;

class TFrmFastenerEditor : public QDialog
{
    Q_OBJECT
public:
    explicit TFrmFastenerEditor(QWidget *Parent = nullptr);
    ~TFrmFastenerEditor() override;

    // Modal; true when the user confirmed and the file was saved.
    static bool Edit(const QString &FileName);

    // Opens the file; false (with the reason) when it cannot be read.
    bool LoadFile(const QString &FileName, QString &ErrMsg);
    // The table's sizes into the holes: a cell that does not read as a
    // number ("," or "." as the separator) keeps the hole's size.
    void ApplyTable();
    // Applies the table and writes the model to its file.
    void SaveFile();

    TControl3D *Editor() const noexcept { return FEditor; }
    QTableWidget *Grid() const noexcept { return FGrid; }
    const std::vector<TFastenerHole *> &Holes() const noexcept { return FHoles; }

private:
    void CellChanged();
    void RowSelected();

    TControl3D *FEditor;
    QTableWidget *FGrid;
    QString FFileName;
    std::vector<TFastenerHole *> FHoles;
};
