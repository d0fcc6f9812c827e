// "Расположение элементов на чертеже": how the elements of a panel sheet
// (title block, panel views, the bent panel's end view, hole tables, groove
// sections, band, plastic and operations tables) are laid out on one page by
// its layout, shown with sample pictures in place of real content. The
// samples are fragments of the resource library, type "DrawingDesigner",
// named "res" and the drawer class; a missing one leaves its element empty.
//
// The window also carries the layout's editors (a tree of groups and
// elements, docking and alignment of the selected element, the gap between
// elements, reordering, moving into groups); they start hidden, so the user
// sees the preview with OK and Cancel. Edits change the layout's parameters
// in place whatever the result.
//
// The designer lays out a tree of its own built from each layout's
// parameters and rebuilt after every change of structure; the tree of the
// model handed in is not used, and after a change of structure it no longer
// matches its parameters: build a new model from them. While the window
// lives the samples set the drafting scale the preview works at; the
// editor's current drafting scale, current sheet and fragment base point,
// and the scales of the layout's elements are given back when it closes.
#pragma once

#include <QDialog>

#include <cstdint>
#include <functional>
#include <memory>
#include <unordered_map>
#include <utility>
#include <vector>

class QButtonGroup;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabBar;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;
class TOblOkn;
class TPaintBoxWMF;
class TStream;

namespace drawings {
class TAlignObjectList;
class TAlignObjectParams;
class TAlignViewsModel;
class TCustomAlignObject;
class TCustomItemDrawer;
enum class TAlignObjectType : uint8_t;
} // namespace drawings

// Where the samples come from: a stream on resource ResName of type ResType,
// or null when there is none.
using TDesignerSampleSource =
    std::function<std::unique_ptr<TStream>(const QString &ResName, const QString &ResType)>;

// The resource type of the samples and the name of one element type's sample
// (empty for otNone).
extern const char *const DesignerSampleType;
QString DesignerSampleName(drawings::TAlignObjectType AType);
// The tree caption of an element type (translated but "None").
QString DesignerItemCaption(drawings::TAlignObjectType AType);

class TFrmDrawingDesigner : public QDialog
{
    Q_OBJECT
public:
    // ASource: the samples (empty: the resource library).
    explicit TFrmDrawingDesigner(TDesignerSampleSource ASource = {}, QWidget *AParent = nullptr);
    // Frees the placeholders (not the layouts) and gives the drafting state back.
    ~TFrmDrawingDesigner() override;

    // Shows the layout of AAlignModel modally: true on OK.
    static bool ShowEditor(drawings::TAlignViewsModel &AAlignModel);

    // Adds a page: placeholders for every element, the samples read into
    // them, a tab and a selector item "Лист N".
    void AddModel(drawings::TAlignViewsModel &AAlignModel);
    // Makes page Index the active one: the gap shown, the root selected,
    // tree and preview rebuilt.
    void ShowModel(int Index);
    int PageCount() const noexcept { return int(FPages.size()); }
    int ActivePage() const noexcept { return FActivePage; }
    // The designer's tree of the active page.
    drawings::TAlignViewsModel *ActiveModel() const noexcept { return FActiveModel; }
    drawings::TCustomAlignObject *LastItem() const noexcept { return FLastItem; }
    // The scale the preview is drawn at: the last sample's, else the
    // editor's at opening.
    double DesignMstb() const noexcept { return FDesignMstb; }

    // Selects Item (a node of the active tree; null: the root).
    void SelectItem(drawings::TCustomAlignObject *Item);
    // The selected element takes the pressed docking and alignment buttons
    // and the page the gap (10 when the text is no number); tree and
    // preview rebuilt.
    void ApplyParams();
    void MoveUp();
    void MoveDown();
    void DeleteGroup();
    void AddGroup();
    // Whether Src may be dropped onto Dest, and the drop itself.
    bool CanDrop(const drawings::TCustomAlignObject *Src, const drawings::TCustomAlignObject *Dest) const;
    void DropItem(drawings::TCustomAlignObject *Src, drawings::TCustomAlignObject *Dest);
    // The active page's defaults and samples again.
    void ResetPage();

    // Lays out the active page and draws it with its frames and the
    // selected element's frames (red) into Sheet's current layer, at the
    // drafting scale of the moment.
    void DrawPreviewSheet(TOblOkn &Sheet);
    // The preview redrawn on a temporary sheet "Предпросмотр чертежа".
    void RedrawPreview();

    // The tree's node of a layout node, and the other way round.
    QTreeWidgetItem *NodeOf(const drawings::TCustomAlignObject *Item) const;
    drawings::TCustomAlignObject *ItemOf(const QTreeWidgetItem *Node) const;

    QWidget *PanelPreview = nullptr;
    TPaintBoxWMF *FPaintBoxWMF = nullptr;
    QWidget *PanelList = nullptr;
    QTreeWidget *TreeViewModel = nullptr;
    QPushButton *BtnUp = nullptr;
    QPushButton *BtnDown = nullptr;
    QPushButton *BtnAddGroup = nullptr;
    QPushButton *BtnDelGroup = nullptr;
    QGroupBox *GroupBoxAlign = nullptr;
    QToolButton *BtnAlignTop = nullptr;
    QToolButton *BtnAlignBottom = nullptr;
    QToolButton *BtnAlignLeft = nullptr;
    QToolButton *BtnAlignRight = nullptr;
    QToolButton *BtnAlignClient = nullptr;
    QGroupBox *GroupBoxAlignment = nullptr;
    QToolButton *BtnAlignmentTop = nullptr;
    QToolButton *BtnAlignmentBottom = nullptr;
    QToolButton *BtnAlignmentLeft = nullptr;
    QToolButton *BtnAlignmentRight = nullptr;
    QToolButton *BtnAlignmentCenter = nullptr;
    QLabel *LabelPage = nullptr;
    QComboBox *ComboPage = nullptr;
    QLabel *LabelOffset = nullptr;
    QLineEdit *EditOffset = nullptr;
    QTabBar *TabPages = nullptr;
    QPushButton *ButtonOK = nullptr;
    QPushButton *ButtonCancel = nullptr;
    QPushButton *ButtonReset = nullptr;

protected:
    bool eventFilter(QObject *Watched, QEvent *Event) override;

private:
    struct TPage
    {
        drawings::TAlignViewsModel *Model = nullptr;   // not owned
        std::unique_ptr<drawings::TAlignViewsModel> Tree;
        // One placeholder per element, by the element's parameters.
        std::unordered_map<const drawings::TAlignObjectParams *, std::unique_ptr<drawings::TCustomItemDrawer>>
            Placeholders;
        // The scales the samples cleared, given back at closing.
        std::vector<std::pair<drawings::TAlignObjectParams *, double>> ClearedMstb;
    };

    void MakeSamples(TPage &Page);
    void ReadSample(drawings::TCustomItemDrawer &Drawer, drawings::TAlignObjectType AType);
    // A new tree from the page's parameters, the placeholders attached and
    // the selection kept.
    void RebuildTree(TPage &Page);
    void RefreshTree();
    void UpdateControls();
    void Rebuild();
    drawings::TAlignObjectList *OwnerOf(const drawings::TCustomAlignObject *Item) const;
    void MoveBy(int Delta);
    void RestoreMstb(TPage &Page);

    TDesignerSampleSource FSource;
    std::vector<TPage> FPages;
    // The shown layouts (not owned).
    std::vector<drawings::TAlignViewsModel *> FModelList;
    int FActivePage = -1;
    drawings::TAlignViewsModel *FActiveModel = nullptr;
    drawings::TCustomAlignObject *FLastItem = nullptr;
    drawings::TCustomAlignObject *FSrcObj = nullptr;
    drawings::TCustomAlignObject *FDestObj = nullptr;
    QButtonGroup *FAlignGroup = nullptr;
    QButtonGroup *FAlignmentGroup = nullptr;
    bool FUpdating = false;

    double FDesignMstb = 1;
    // The editor's drafting state at opening.
    struct TSavedState;
    std::unique_ptr<TSavedState> FSaved;
};
