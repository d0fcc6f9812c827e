// A list of name masks with an edit box and "+" / "-" buttons: the masks of
// objects that drawings leave out. A click on a mask takes it into the edit
// box, where Enter replaces it; otherwise Enter adds the edit text. Masks
// that differ only in letter case are one mask.
#pragma once

#include <QStringList>
#include <QWidget>

class QLineEdit;
class QListWidget;
class QPushButton;

class QGroupBox;

class TMaskListWidget : public QWidget
{
    Q_OBJECT
public:
    explicit TMaskListWidget(QWidget *AParent = nullptr);

    QStringList Masks() const;
    void SetMasks(const QStringList &AMasks);
    // The mask in the edit box came from the list: Enter replaces it.
    bool EditedItem() const noexcept { return FEditedItem; }
    // The list in a group box "Исключать по маске" (object name
    // "GroupBoxMask") made in Parent.
    static TMaskListWidget *InGroupBox(QWidget *Parent, QGroupBox *&Box);

    QListWidget *ListBoxMask() const noexcept { return FList; }
    QLineEdit *EditMask() const noexcept { return FEdit; }
    QPushButton *ButtonMaskAdd() const noexcept { return FAdd; }
    QPushButton *ButtonMaskDel() const noexcept { return FDel; }

    void ButtonMaskAddClick();
    void ButtonMaskDelClick();
    void ListBoxMaskClick();
    // Enter in the edit box.
    void EditMaskEnter();

signals:
    // The user added a mask ("+" or Enter) or replaced one with Enter;
    // not sent by SetMasks nor by a deletion.
    void MaskEntered();

protected:
    bool eventFilter(QObject *Watched, QEvent *Event) override;

private:
    QListWidget *FList;
    QLineEdit *FEdit;
    QPushButton *FAdd, *FDel;
    bool FEditedItem = false;
};
