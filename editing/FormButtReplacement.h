// The band-material replacement dialog: the band materials in use, one row
// each, a new material picked for any of them, and the (current, new) pairs
// handed back to the caller, which applies them. The dialog changes no model.
#pragma once

#include "core/MaterialDB.h"
#include "core/ui/Forms.h"

#include <QByteArray>

#include <functional>
#include <memory>
#include <vector>

class QGroupBox;
class QPushButton;
class QRadioButton;
class QTableWidget;
class TXmlNode;

// The bottom row of the band dialogs: OK (default), Cancel and Help at the right.
struct TDialogBottomPanel
{
    QWidget *Panel;
    QPushButton *BtnOK, *BtnCancel, *BtnHelp;
};
TDialogBottomPanel MakeDialogBottomPanel(QWidget *Parent);

// The band materials in use (those of the selected panels with Selected).
using TGetMaterialsEvent = std::function<std::shared_ptr<IButtMaterialBase>(bool Selected)>;
// Entry i of New replaces entry i of Old.
using TReplaceMaterialEvent =
    std::function<void(const IButtMaterialBase &Old, const IButtMaterialBase &New, bool Selected)>;
// The user will indicate the panels by hand.
using TReplaceMaterialHandEvent = std::function<void()>;
// The band-material picker of the materials library: the chosen material or nil.
using TButtMaterialPicker =
    std::function<std::shared_ptr<IButtMaterial>(const TButtSelectOptions &Options, const IButtMaterial &Old)>;

class TFrmButtReplacement : public TFrame
{
    Q_OBJECT
public:
    // Form: the owning window, whose settings node keeps the column share.
    explicit TFrmButtReplacement(QWidget *Form, QWidget *Parent = nullptr);
    ~TFrmButtReplacement() override;

    void Replace(TGetMaterialsEvent Get, TReplaceMaterialEvent ReplaceEvent, bool Selected,
                 TReplaceMaterialHandEvent Hand);
    void ReplaceContourEditor(TGetMaterialsEvent Get, TReplaceMaterialEvent ReplaceEvent);
    void ReplaceForFiles(TGetMaterialsEvent Get, TReplaceMaterialEvent ReplaceEvent);
    // The OK of the dialog.
    void ReplaceOk();

    void UpdateList();
    // Picks a new material for the current row.
    void MtTableDblClick();
    void BtnCancelMaterialClick();
    void UpdateEditor();
    void UpdateColumnWidths();
    void LoadColumnWidth();
    double WidthColumn() const noexcept { return FWidthColumn; }
    static QString MaterialText(const IButtMaterial &Mt);
    const std::vector<std::shared_ptr<IButtMaterial>> &NewMaterials() const noexcept { return FNewMaterials; }

    // The picker used; the process-wide one when empty.
    TButtMaterialPicker Picker;
    static TButtMaterialPicker &DefaultPicker();

    QWidget *PanelOptions;
    QGroupBox *GroupBox1;
    QRadioButton *rbBySelect;
    QRadioButton *rbSelected;
    QRadioButton *rbAll;
    QTableWidget *MtTable;
    QWidget *PanelEditor;
    QPushButton *BtnChoose;
    QPushButton *BtnCancelMaterial;

protected:
    void resizeEvent(QResizeEvent *E) override;
    bool eventFilter(QObject *Obj, QEvent *E) override;

private:
    TXmlNode SettingsNode(bool Create) const;
    // The owning window's class, whose settings node keeps the column share.
    QByteArray FFormClass;
    TGetMaterialsEvent FGetEvent;
    TReplaceMaterialEvent FReplaceEvent;
    TReplaceMaterialHandEvent FReplaceHandEvent;
    std::shared_ptr<IButtMaterialBase> FMaterials;
    std::vector<std::shared_ptr<IButtMaterial>> FNewMaterials;
    double FWidthColumn = 0.5;
};

class TFormButtReplacement : public TForm
{
    Q_OBJECT
public:
    explicit TFormButtReplacement(QWidget *Parent = nullptr);
    ~TFormButtReplacement() override;

    static void Replace(TGetMaterialsEvent Get, TReplaceMaterialEvent ReplaceEvent, bool Selected,
                        TReplaceMaterialHandEvent Hand);
    static void ReplaceContourEditor(TGetMaterialsEvent Get, TReplaceMaterialEvent ReplaceEvent);
    static void ReplaceForFiles(TGetMaterialsEvent Get, TReplaceMaterialEvent ReplaceEvent);
    void SaveWindowSize(const TXmlNode &Node);
    void LoadWindowSize(const TXmlNode &Node);

    QWidget *PanelEditor;
    TFrmButtReplacement *Frame;
    QWidget *PanelBottom;
    QPushButton *BtnOK;
    QPushButton *BtnCancel;
    QPushButton *BtnHelp;

private:
    static void Run(const std::function<void(TFrmButtReplacement *)> &Setup);
};
