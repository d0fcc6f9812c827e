// The page of cutting doors: a row of 1 to 20 equal doors whose glazing is
// split into fields by straight cuts. The cuts of the chosen door (or of the
// layout shared by the row) are edited as a contour in a 3D view looking at
// the door plane, with the doors built underneath, each field in the colour
// of its material; a tree shows the cuts by layer, fields below it take the
// two ends of the chosen cut, and the materials of the design are listed in a
// grid whose rows are dragged onto the fields.
//
// Every change goes straight into the adapter's copy of the design and posts
// one deferred rebuild of the page (UpdateLayout): many quick changes give
// one rebuild.
#pragma once

#include "app/FrameDoorParams.h"
#include "doors/DoorsDoorCutting.h"
#include "geometry/Geometry2DElements.h"

#include <QDoubleSpinBox>

#include <array>
#include <functional>
#include <memory>
#include <vector>

class QAction;
class QActionGroup;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLineEdit;
class QMenu;
class QSpinBox;
class QTableWidget;
class QToolBar;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;
class T2DElemList;
class TContour3D;
class TControl3D;
class TCuttingContourEditorAction;
class TCuttingGrid;
class TDoorsFrameAdapterCutting;
class TDynTBXParameters;
class TDynTBXPos;
class TFurnBlock;
class TObject3D;
struct TPreviewMaterials;
class TTriMesh;

// A size box with arrows that takes any typing and judges it on Enter or
// when left: a number within its range (decimal comma or point) becomes its
// value; anything else (text, 0, a sign, an exponent, too many digits) is
// refused with the message naming the field (its accessible name) and its
// bounds, and the box shows its old value again. A plain spin box would drop
// what it can't take without a word ("1e9" became 19, "-5" 5).
class TSizeSpinBox : public QDoubleSpinBox
{
    Q_OBJECT
public:
    explicit TSizeSpinBox(QWidget *Parent = nullptr);

    QValidator::State validate(QString &Input, int &Pos) const override;
    double valueFromText(const QString &Text) const override;
    QString textFromValue(double Value) const override;
    void fixup(QString &Input) const override;
    // Runs after a refusal's message is closed.
    std::function<void()> OnBoxClosed;

protected:
    void keyPressEvent(QKeyEvent *Event) override;
    void focusOutEvent(QFocusEvent *Event) override;

private:
    bool Takes(const QString &Text, double *Value = nullptr) const;
    // Later: the box is left by a click, told once the click is over.
    void Refuse(bool Later = false);

    bool FRefusing = false;   // the message is up
};

// --- the page's rules, apart from its window ------------------------------------------------

inline constexpr uint32_t CuttingNoMaterialColor = 0x808080;
inline constexpr uint32_t CuttingProfileColor = 0xC0C0C0;

// A cut coordinate whose unit switches: millimetres to a fraction of Extent
// and back.
double SwitchCutUnit(double Value, bool ToMM, double Extent);

// One root node of the layer tree: "Новый слой" on top (layer -1), a node per
// layer from 0 to the highest used, "Новый слой" at the bottom (the next
// number). Lines: indices (in contour order) of the lines of that layer; a
// line of a negative layer shows under layer 0.
struct TCutLayerNode
{
    int Layer;
    bool NewLayer;
    std::vector<int> Lines;
};
std::vector<TCutLayerNode> CutLayerNodes(const std::vector<int> &LayerOfLine);
// Dropping Dragged onto the node of TargetLayer: on the top "Новый слой" (-1)
// every other cut moves one layer up and Dragged takes layer 0; otherwise
// Dragged takes TargetLayer.
void DropCutOnLayer(const std::vector<TDoorParamsCuttingDoorCut *> &Cuts, TDoorParamsCuttingDoorCut *Dragged,
                    int TargetLayer);

// The fields of a door Width by Height split by Segments (door
// millimetres): each field a convex polygon, counterclockwise. A segment
// splits a field only where it crosses it from edge to edge, so a cut that
// stops inside a field leaves it whole; segments end to end on one line
// (a cut split in parts) split as the one cut they make.
using TCutPolygon = std::vector<T2DPoint>;
std::vector<TCutPolygon> SplitDoorFields(double Width, double Height,
                                         const std::vector<std::pair<T2DPoint, T2DPoint>> &Segments);

// Removes material Index from the design: every layout's cells of it (the
// shared layout's too) become empty and the greater indices move down.
void DeleteCuttingMaterial(TDoorParamsCutting &Params, int Index);

// ----------------------------------------------------------------------------------------------

class TFrmDoorParamsCutting : public TFrame
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TFrmDoorParamsCutting(QWidget *parent = nullptr);
    ~TFrmDoorParamsCutting() override;

    // The columns of the material grid.
    enum { MatColColour, MatColName, MatColArticle, MatColThickness, MatColTexture, MatColCount };
    // The four ends of a cut: X1, Y1, X2, Y2.
    enum { EndX1, EndY1, EndX2, EndY2, EndCount };
    // The message that the update posts itself as.
    static constexpr int UpdateMessage = 0x0890;

    TDoorsFrameAdapterCutting *FAdapter = nullptr;

    QComboBox *ComboBoxKolDoors = nullptr;
    QWidget *PanelDoors = nullptr;
    QToolButton *SpeedButtonAllDoors = nullptr;
    QTableWidget *SGMaterials = nullptr;
    QMenu *PopupMenuMaterials = nullptr;
    QMenu *nTexture = nullptr;
    std::array<QAction *, 3> nTextureItems{};
    std::array<QAction *, 3> nTextureAllItems{};
    std::array<QAction *, 3> nTextureDefItems{};
    QMenu *nTextureAll = nullptr;
    QMenu *nTextureDef = nullptr;
    QAction *nMaterialAdd = nullptr;
    QAction *nMaterialReplace = nullptr;
    QAction *nMaterialDelete = nullptr;
    // The view's context menu: the chosen material to the chosen field.
    QMenu *PopupMenuView = nullptr;
    QAction *nFieldMaterial = nullptr;
    QGroupBox *GroupBoxCuts = nullptr;
    QTreeWidget *tvLayers = nullptr;
    QGroupBox *GroupBoxEditor = nullptr;
    std::array<QLineEdit *, EndCount> EditEnds{};
    std::array<QCheckBox *, EndCount> cbInMM{};
    std::array<QCheckBox *, EndCount> cbOrient{};
    QToolBar *tbStroit2D = nullptr;
    QToolBar *tbParamPanel = nullptr;
    QAction *a1Line = nullptr, *a1PolyLine = nullptr, *a1Perpendikular = nullptr, *a1VspomPostr = nullptr,
            *a1Rectangle = nullptr, *a3CutElemAuto = nullptr, *a1CutElemByElem = nullptr,
            *a1CutElemsByElem = nullptr, *a1Razbit = nullptr, *a1CutElem2Points = nullptr,
            *aSymmetrHoriz = nullptr, *aSymmetrVert = nullptr, *aViewAll = nullptr, *aGrid = nullptr;
    TSizeSpinBox *editGridX = nullptr;
    TSizeSpinBox *editGridY = nullptr;
    TSizeSpinBox *EditDoorWidth = nullptr;
    TSizeSpinBox *EditDoorHeight = nullptr;
    QWidget *PanelPreview = nullptr;

    TControl3D *Control() const noexcept { return FControl; }
    TDynTBXParameters *ParamPanel() const noexcept { return FParamPanel.get(); }
    TCuttingGrid *CuttingGrid() const noexcept { return FCuttingGrid; }
    TCuttingContourEditorAction *EditorAction() const noexcept { return FEditorAction; }
    int ActiveDoorInd() const noexcept { return FActiveDoorInd; }
    T2DElement *EditedElem() const noexcept { return FEditedElem; }
    TFurnBlock *Block(int Index) const { return FBlocks.at(size_t(Index)); }
    int BlockCount() const noexcept { return int(FBlocks.size()); }
    // How many times the page was rebuilt (UpdateLayout ran through).
    int UpdateCount() const noexcept { return FUpdateCount; }
    bool UpdatePending() const noexcept { return FMessageUpdateSended; }
    // The door buttons after the all-doors one, in door order.
    std::vector<QToolButton *> DoorButtons() const;

    // The door box of door i: (W*i, 0, 0) to (W*i + W, H, 16).
    void GetDoorBox(int Index, TVector3d &Min, TVector3d &Max) const;
    TContour3D *GetDoorContour(int Index) const;
    TContour3D *GetDoorRectContour(int Index) const;
    // The colour of material Index of the list (a window colour, blue in
    // the high byte): the colour the 3D preview gives it, from the
    // materials base; grey for no material.
    uint32_t GetMaterialColor(int Index) const;
    // Where the colours come from: the program's materials base unless a
    // caller (a test) says otherwise. Read once, and again after a material
    // was chosen (the chooser may have changed the base).
    std::function<TPreviewMaterials()> MaterialsSource;

    void SetDoorCount(int N);
    void PostUpdate();
    void UpdateLayout();
    void BuildPreview(int DoorIndex);
    void ShowEditedCut();
    void FillMaterialsGrid();
    // The material row under a drop: the index of the dragged material
    // (-1 when the drag carries none).
    static int DraggedMaterial(const class QMimeData *Data);
    // A field of the preview: its door and its number among the door's
    // fields (DoorFields order); Door -1 for none.
    struct TFieldRef
    {
        int Door = -1;
        int Field = -1;
        bool Valid() const noexcept { return Door >= 0; }
        bool operator==(const TFieldRef &) const = default;
    };
    // The fields of a door are drawn as one mesh, a list of triangles per
    // material, so that a rebuild of many doors stays within a frame.
    int FieldCount(int Door) const;
    uint32_t FieldColour(int Door, int Field) const;
    // The field under the view's point (picked through the designer).
    TFieldRef FieldAt(const QPoint &Pos) const;
    // The field a drag is over: drawn selected on its own.
    TFieldRef HighlightedField() const noexcept { return FHotField; }
    void HighlightField(TFieldRef Field);
    // Gives the material of grid row Row (0-based material index) to the
    // field under the view's point; false when nothing was there.
    bool DropMaterial(int Material, const QPoint &Pos);
    // The field chosen by the last press on a field in the view (kept
    // through rebuilds while a field covers its point); Door -1 for none.
    TFieldRef SelectedField() const;
    // Chooses the field under the view's point (none when there is none).
    void SelectFieldAt(const QPoint &Pos);
    // Gives Material to the chosen field (the view's menu item and Enter on
    // the material grid); false when there is no field or no such material.
    bool AssignMaterialToSelectedField(int Material);
    void PopupMenuViewPopup();
    // Handles a key of the page's shortcuts without modifiers (the cursor
    // moves on the bare Ctrl, Alt and Shift); Key becomes 0 when handled.
    void ExecuteActionShortCut(int &Key);
    void UpdateActionsChecked();
    // Every field of every door (not only of the door shown) has a material
    // of the list: the fields the preview would show grey.
    bool EveryFieldHasMaterial() const;
    // The first field without a material of the list: its door and a point
    // inside it (door millimetres); false when every field has one.
    bool FieldWithoutMaterial(int &Door, T2DPoint &At) const;
    // Chooses the field at At of Door and shows it highlighted.
    void ChooseField(int Door, const T2DPoint &At);
    // A field's material: the majority of its cells, or for a field too
    // narrow to hold a cell the material of the cell it lies in.
    uint8_t FieldMaterial(const TDoorParamsCuttingDoor *Door, const TCutPolygon &Field) const;
    // The cut whose ends are shown, or null.
    TDoorParamsCuttingDoorCut *EditedCut() const;
    // Enter, Tab or leaving an end field: the typed formula (comma or point)
    // goes into that end in its unit and edge; false when it is no number or
    // lies beyond the door (0 to 1 as a fraction, 0 to the door's or row's
    // size in mm): a message names the field and the field shows the end's
    // value again.
    // Leaving the field by the mouse (Later) shows the field's value again at
    // once and the message only once the click is over.
    bool CommitEnd(int End, bool Later = false);
    // The field of End holds other text than its end's value.
    bool EndEdited(int End);
    // The units and edges of the shown cut follow the boxes.
    void InMMChange(int End);
    void OrientChange(int End);
    // Drops the cut of Line onto the root node of Layer (-1: the top
    // "Новый слой").
    void DropCutOnLayerNode(T2DElement *Line, int Layer);
    // What a drag of the tree's cut node carries (null for other nodes),
    // and the cut of the edited door a drag carries (null for none).
    class QMimeData *CutDragData(QTreeWidgetItem *Node) const;
    TDoorParamsCuttingDoorCut *DraggedCut(const class QMimeData *Data) const;

    // Material handlers.
    void nMaterialAddClick();
    void nMaterialReplaceClick();
    void nMaterialDeleteClick();
    void nTextureClick(int Tag);
    void nTextureClickAll(int Tag);
    void NTextureDefClick(int Tag);
    void PopupMenuMaterialsPopup();
    // The current material row (0-based material index), -1 when none.
    int CurrentMaterial() const;

    void ComboBoxKolDoorsChange();
    void SpeedButtonDoorClick(QToolButton *Sender);
    void PanelDoorsResize();
    // A design only viewed shows no 3D cursor.
    void HideViewCursor();
    void EditDoorWidthValueChanged();
    void GridStepsChanged();
    void SymmetrHoriz();
    void SymmetrVert();
    void ViewAll();
    // The view paints again at once (the widget's own update leaves the
    // picture of its GL window as it is).
    void RedrawView();
    // Holds the lock during synchronous handlers; an update asked for
    // meanwhile runs when it is released.
    void SetLockUpdate(bool Value);
    // A button is held on the layer tree.
    bool TreeHeld() const;

protected:
    bool eventFilter(QObject *Watched, QEvent *Event) override;
    bool event(QEvent *Event) override;
    void resizeEvent(QResizeEvent *Event) override;

private:
    friend class TDoorsFrameAdapterCutting;
    void CreateControls();
    void CreateView();
    void SetupEditorAction();
    void ContentChanged(TObject *Sender);
    void BuildDoorContours();
    void BuildDoorBlock(int Index);
    std::vector<TCutPolygon> DoorFields(int Index) const;
    // Evens the door's cells under Field to its majority and gives the
    // field its material's colour.
    void ColourDoorPiece(int Door, int Field);
    // Fills the door's meshes from its fields: the highlighted field apart.
    void FillDoorMeshes(int Door);
    void RebuildTree(const TDoorParamsCuttingDoorCut *Remembered);
    void ViewKeyPress(class QKeyEvent *Event, bool &Handled);
    double EndExtent(int End) const;
    void RunTool(QAction *Action);
    void TreeDragDrop(TDoorParamsCuttingDoorCut *Cut, QTreeWidgetItem *Target);
    bool CanDropCut(const TDoorParamsCuttingDoorCut *Cut, const QTreeWidgetItem *Target) const;
    // The view's drags: materials of the grid onto fields.
    void ViewDrag(QEvent *Event);
    // The door and the point in its own coordinates under the view's point.
    bool DoorPointAt(const QPoint &Pos, int &Door, T2DPoint &At) const;
    TFieldRef FieldOfPoint(int Door, const T2DPoint &At) const;

    int FActiveDoorInd = -1;
    TControl3D *FControl = nullptr;
    TCuttingGrid *FCuttingGrid = nullptr;
    std::unique_ptr<TDynTBXPos> FDynPos;
    std::unique_ptr<TDynTBXParameters> FParamPanel;
    TCuttingContourEditorAction *FEditorAction = nullptr;
    bool FIsDestroying = false;
    std::vector<TFurnBlock *> FBlocks;
    // Per door, as last built: the fields, their material (-1 for none),
    // the mesh of the fields and the mesh of the highlighted one.
    struct TDoorFields
    {
        std::vector<TCutPolygon> Fields;
        std::vector<int> Materials;
        TTriMesh *Mesh = nullptr;
        TTriMesh *HotMesh = nullptr;
    };
    std::vector<TDoorFields> FDoorFields;
    TFieldRef FHotField;
    // The chosen field, as a point of its door (Door -1: none).
    int FSelectedDoor = -1;
    T2DPoint FSelectedAt{};
    // A drag is over the view: its field is highlighted, not the chosen one.
    bool FDragOver = false;
    TContour3D *FContourAll = nullptr;
    TContour3D *FContourRectAll = nullptr;
    std::vector<TContour3D *> FContours;
    std::vector<TContour3D *> FContourRects;
    bool FLockUpdate = false;
    bool FUpdateWhileLocked = false;
    // A message box took the mouse: a button pressed on the tree before it
    // can no longer be held there.
    void ReleaseLostPress();
    // No field is chosen or highlighted.
    void ForgetChosenField();
    bool FMessageUpdateSended = false;
    T2DElement *FEditedElem = nullptr;
    bool FViewAllAfterBuild = false;
    // The camera as the last fit left it: a view resized while the user has
    // not moved it since is fitted again (the tools' bar appearing, the
    // window restored), else the row jumped and ran outside the view.
    std::vector<double> FFittedCamera;
    std::vector<double> CameraState() const;
    void RememberFit();
    int FUpdateCount = 0;
    bool FInLayout = false;   // UpdateLayout hands the editor its contour
    QLineEdit *FEditX = nullptr, *FEditY = nullptr, *FEditZ = nullptr;
    mutable std::unique_ptr<TPreviewMaterials> FLooks;
    // The controls the running tools hold, freed with the root editor.
    std::vector<std::shared_ptr<void>> FRootControls;
};

class TDoorsFrameAdapterCutting : public TDoorsFrameAdapter
{
public:
    TFrmDoorParamsCutting *Frame() const noexcept { return static_cast<TFrmDoorParamsCutting *>(FFrame); }
    TDoorParamsCutting *Params() const noexcept { return static_cast<TDoorParamsCutting *>(FParams.get()); }

    static TDrParamsClass DoorParamsClass() { return &TDoorParamsCutting::staticMetaObject; }
    // "Расстекловка" (translated).
    static QString TabName();
    TDrParamsClass GetDoorParamsClass() const override { return DoorParamsClass(); }
    QString GetTabName() const override { return TabName(); }

    void SetEnabledDoor(bool Value) override;
    void OnKeyDown(int &Key, Qt::KeyboardModifiers Shift) override;

protected:
    void BindFrame() override;
    void PrepareFrame() override {}
    bool IsControlFixed(QWidget *) const override { return false; }
    const QMetaObject *GetFrameClass() const override { return &TFrmDoorParamsCutting::staticMetaObject; }
    void LoadControls() override;
    void ApplyControls(QStringList *ErrorList) override;

public:
    // The design differs from what the page made of it when it was loaded.
    bool HasUnsavedChanges() const override;
    // The page's first rebuild after a load evens the fields' cells: what
    // it leaves is the design as loaded.
    void TakeLoadedState();

private:
    friend class TDoorsFrameAdapter;
    TDoorsFrameAdapterCutting() = default;
    std::unique_ptr<TDrParamsCustom> FLoaded;
    bool FLoadedPending = false;
};
