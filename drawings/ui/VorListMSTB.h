// The dialog "Подбор масштабов чертежей": the table from which the generator
// picks a drawing's scale by its largest overall size, and the coefficient
// from which the scales can be recalculated.
#pragma once

#include "core/ui/Forms.h"

class QLineEdit;
class QPushButton;
class QTableWidget;

namespace drawings {
class TMstbList;
}

class TFormListMSTB : public TForm
{
    Q_OBJECT
public:
    // Edits AList (the active set's table): only "Сброс" and OK write into it.
    explicit TFormListMSTB(drawings::TMstbList &AList, QWidget *AParent = nullptr);

    // Shows the dialog modally on List; true when it was closed with "ОК".
    static bool Execute(drawings::TMstbList &List, QWidget *Parent = nullptr);

    // The coefficient and the rows into the controls (an empty list: one empty row).
    void FillControls();
    void AddRow();
    void DeleteRow();
    // "Сброс": the list takes the default table at once.
    void ResetList();
    // "Пересчитать": the scales of the rows with a size from the coefficient.
    void Recalc();
    // The checks and stores of "ОК"; false keeps the dialog open.
    bool StoreList();

    // The text of a data cell (an open editor's text counts).
    QString CellText(int Row, int Col) const;

    QTableWidget *StringGrid1 = nullptr;
    QLineEdit *EditKoef = nullptr;
    QPushButton *ButtonRecalc = nullptr;
    QPushButton *BitBtnAdd = nullptr;
    QPushButton *BitBtnDel = nullptr;
    QPushButton *BitBtnReset = nullptr;
    QPushButton *BitBtnOk = nullptr;
    QPushButton *BitBtnCancel = nullptr;

public slots:
    void done(int Result) override;

protected:
    bool eventFilter(QObject *Watched, QEvent *Event) override;

private:
    void SetCell(int Row, int Col, const QString &Text);

    drawings::TMstbList *FList;   // not owned
};
