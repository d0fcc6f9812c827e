// The title-block editor "Формирование основной надписи": the form, format,
// multiplicity, orientation, auxiliary columns and roughness mark of the
// current sheet's title block, and its cell texts typed into a live preview
// of the block or taken from value lists. On OK the sheet's format layer is
// built again (the technical requirements placed anew above it); "Удалить"
// takes the title block and its layer's elements away. In the specification
// mode only the texts of the text-document form are edited.
#pragma once

#include <QDialog>
#include <QPointF>
#include <QWidget>

#include <array>
#include <functional>
#include <memory>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QToolButton;
class TListStamp;
class TFormShtamp;

// The preview of the block: 185 x 55 mm fitted into the box.
class TShtampPreview : public QWidget
{
public:
    explicit TShtampPreview(TFormShtamp &Form, QWidget *Parent = nullptr);
    // Pixels per millimetre and the pixel of the block's lower left corner.
    double Scale() const;
    QPointF Origin() const;
    QPointF ToPixel(double X, double Y) const;
    QPointF ToMm(const QPointF &Pixel) const;
    // The whole preview drawn on a painter of the box's size.
    void PaintTo(class QPainter &P) const;

protected:
    void paintEvent(QPaintEvent *Event) override;
    void mousePressEvent(QMouseEvent *Event) override;
    void mouseDoubleClickEvent(QMouseEvent *Event) override;

private:
    TFormShtamp &FForm;
};

class TFormShtamp : public QDialog
{
public:
    // The result of "Удалить".
    static constexpr int ResultDelete = 3;

    explicit TFormShtamp(bool OformSpecif, QWidget *Parent = nullptr);
    ~TFormShtamp() override;

    // The list edited: the current sheet's.
    TListStamp *List() const;
    bool OformSpecif() const { return FOformSpecif; }
    // 0: none, else the list index + 1 of the cell being edited.
    int SelectedCell() const { return FSelected; }
    int RoughnessKind() const { return FRoughness; }

    void FormActivate();
    // Selects the first value cell strictly holding the point (mm).
    void SelectCellAt(const QPointF &Mm);
    // The value list of the selected cell.
    void ChooseFromList();
    // Writes the edits into the selected cell and ends the edit.
    void BitBtnWwodClick();

    void done(int Result) override;

    // What the hint says when a cell line is full.
    static QString LineLimitText();

    QWidget *UpperPanel = nullptr;
    QComboBox *ComboBoxForma = nullptr;
    QComboBox *ComboBoxFormat = nullptr;
    QSpinBox *SpinEditKrat = nullptr;
    QToolButton *ButtonHorizontal = nullptr;
    QToolButton *ButtonVertical = nullptr;
    QCheckBox *CheckBoxWsp = nullptr;
    std::array<QToolButton *, 6> ButtonsS{};
    QComboBox *ComboBoxRough = nullptr;
    TShtampPreview *PaintBox1 = nullptr;
    QLabel *LabelHint = nullptr;
    std::array<QLineEdit *, 3> Editstr{};
    QPushButton *BitBtnWwod = nullptr;
    QPushButton *SpeedButtonMaterialList = nullptr;
    QPushButton *ButtonOk = nullptr;
    QPushButton *ButtonCancel = nullptr;
    QPushButton *ButtonDelete = nullptr;

protected:
    void showEvent(QShowEvent *Event) override;
    bool eventFilter(QObject *Watched, QEvent *Event) override;

private:
    void ComboBoxFormaChange();
    void ComboBoxFormatChange();
    void SpeedButtonSClick(int Kind);
    void EditstrChange();
    // The hint under the preview: the cell's title, and why a line takes no
    // more when it is full.
    void ShowLineLimit(bool Reached);
    void WriteEdits();
    void HideEdits();
    // Cells without a title lose their first line and their fixed flag.
    void ClearUntitled();
    void CloseDrafting(int Result);

    bool FOformSpecif;
    bool FActivated = false;
    bool FClosed = false;
    bool FDeletStamp = false;
    int FSelected = 0;
    int FRoughness = 0;
    std::unique_ptr<TListStamp> FBackup;
    std::unique_ptr<TListStamp> FListStampTMP;
};

// Runs the editor modally on the current sheet; its result (QDialog's
// Accepted, Rejected or TFormShtamp::ResultDelete). Fill, when given, writes
// the texts the editor opens with into the title block it has laid out.
int ShowShtampDialog(bool OformSpecif, const std::function<void(TListStamp &)> &Fill = {});
