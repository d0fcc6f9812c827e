// The banding-order dialog of the panel editor: the groups of bands applied
// together (one order number each) in order, the chosen group's signs
// highlighted in the editor, and moves up and down applied at once. Leaving
// without OK puts every band's order number and cut index back.
#pragma once

#include "core/ui/Forms.h"
#include "furniture/FurnParts.h"

#include <memory>
#include <vector>

class QListWidget;
class QPushButton;
class TFurnPanelCustomEditor;
class TXmlNode;

// One group: its bands (not owned) and its order number and cut index at opening.
class TFormButtsChangeOrderItem
{
public:
    TFurnButts Butts;
    int OldTag = -1;
    int OldCutIndex = -1;
};

class TFormButtsChangeOrder : public TForm
{
    Q_OBJECT
public:
    explicit TFormButtsChangeOrder(TFurnPanelCustomEditor *AEditor, QWidget *Parent = nullptr);
    ~TFormButtsChangeOrder() override;

    // True when closed with OK; otherwise the bands are as before.
    static bool ChangeOrder(TFurnPanelCustomEditor *AEditor);
    void SaveWindowSize(const TXmlNode &Node);
    void LoadWindowSize(const TXmlNode &Node);

    void CollectGroups();
    void FillList();
    void ListBoxClick();
    void SelectGroupBands(int Tag);
    // Up: towards the start of the list.
    void MoveGroup(bool Up);
    const std::vector<std::unique_ptr<TFormButtsChangeOrderItem>> &Groups() const noexcept { return FList; }

    QWidget *PanelEditor;
    QListWidget *ListBox;
    QWidget *Panel1;
    QPushButton *ButtonTop;
    QPushButton *ButtonBottom;
    QWidget *PanelBottom;
    QPushButton *BtnOK;
    QPushButton *BtnCancel;
    QPushButton *BtnHelp;

protected:
    // Every way of closing passes here: OK keeps the order, anything else restores it.
    void done(int Result) override;

private:
    void Refresh();
    TFurnPanelCustomEditor *FEditor;
    std::vector<std::unique_ptr<TFormButtsChangeOrderItem>> FList;
};
