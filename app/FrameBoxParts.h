// The list of a door's additional parts: items of the fittings and materials
// library added to every door of the design (for the estimate). The frame
// edits a list that belongs to the design.
#pragma once

#include "core/ui/Forms.h"

#include <QStringList>

class QAction;
class QGroupBox;
class QListWidget;
class QMenu;
class QPushButton;

class TFrmBoxParts : public TFrame
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TFrmBoxParts(QWidget *parent = nullptr);

    // Shows and edits AList in place (null: nothing to edit). The list must
    // outlive the frame's use of it or be replaced by another SetParams.
    void SetParams(QStringList *AList);
    QStringList *Params() const noexcept { return FList; }

    void GTTranslate() override;

    QGroupBox *GroupBox = nullptr;
    QPushButton *ButtonAdd = nullptr;
    QPushButton *ButtonDelete = nullptr;
    QPushButton *ButtonClear = nullptr;
    QListWidget *ListBox = nullptr;
    QMenu *PopupMenu = nullptr;
    QAction *NAdd = nullptr;
    QAction *NReplace = nullptr;
    QAction *NDuplicate = nullptr;
    QAction *NDelete = nullptr;
    QAction *NClear = nullptr;

public slots:
    void ButtonAddClick();
    void ButtonDeleteClick();
    void ButtonClearClick();
    void NDuplicateClick();
    void NReplaceClick();
    void PopupMenuPopup();
    void ListBoxClick();
    void ListBoxKeyUp(int Key);

protected:
    bool eventFilter(QObject *Watched, QEvent *Event) override;

private:
    // Rebuilds the entries, keeping the selected index within the new range.
    void Refresh();
    int Selected() const;
    void Select(int Index);
    // The library's item choice; empty when cancelled or failed.
    QString ChooseItem();

    QStringList *FList = nullptr;
};
