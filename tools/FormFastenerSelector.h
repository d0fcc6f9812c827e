// The window every fitting is picked in, "Выбор фурнитуры, фрагментов и
// схем": tabs over the fastener library tree (parametric fasteners, fitting
// files, fragments, scheme groups), the parametric base's group commands and
// its import and export. The class functions open it modally on the
// program's library cache.
#pragma once

#include "furniture/FurnTypes.h"
#include "tools/FastenerCache.h"
#include "tools/FormSchemeEditor.h"

#include <QDialog>

#include <memory>
#include <vector>

class QAction;
class QCheckBox;
class QMenu;
class QPushButton;
class QTabBar;
class QTreeView;
class QSplitter;
class TControl3D;
class TMaterialList;
class TParamFastDB;
class TParamFastener;

namespace FormFastenerSelector {

enum TViewGroupType { vgtParams, vgtFiles, vgtFragments, vgtSchemes };

// Which tabs a filter pair shows and which one opens: the remembered tab, or
// the one the active file's extension names, moved to the last visible tab
// when hidden.
struct TSelectorTabs {
    bool Visible[4] = {true, true, true, true};
    TViewGroupType Active = vgtParams;
};
TSelectorTabs SelectorTabs(TFastFilter Filter, TParamFastFilter ParamFilter, const QString &ActiveFile,
                           TViewGroupType Remembered);
// fdmParallelFaces and fdmBox always come together.
TFastFilter CompleteFastFilter(TFastFilter Filter);
// The name a new group of Type is offered: the kind's name, followed by 1, 2
// … while a group of that name (any kind, case ignored) exists.
QString ProposeGroupName(const TParamFastDB &DB, TParamFastType Type);
// Natural order: case ignored, digit runs compared as numbers ("9" < "10").
int NaturalCompare(const QString &A, const QString &B);
// The tree's order: folders, groups and sections first, then by name in
// natural order (case ignored, digit runs as numbers).
bool FastTreeLess(const TCacheFast *A, const TCacheFast *B);

class TFastTreeModel;

class TFrmFastenerSelector : public QDialog, public IFrmFastenerSelector
{
    Q_OBJECT
public:
    TFrmFastenerSelector(TFastenerCache *CacheFastDir, TFastFilter Filter, TParamFastFilter ParamFilter,
                         const QString &ActiveFile, QWidget *Parent = nullptr);
    ~TFrmFastenerSelector() override;

    // Modal choice on the program's cache. True with the chosen path, its
    // article code and the parametric fastener (the cache's; null for a
    // file); false clears ActiveFile and keeps the rest. MtList (the caller's
    // materials, may be null) colours the preview.
    static bool ChooseFastener(QString &ActiveFile, QString &Code, const TParamFastener *&Param, TFastFilter Filter,
                               TParamFastFilter ParamFilter, const TMaterialList *MtList = nullptr);
    static bool ChooseFastenerFile(QString &ActiveFile, QString &Code, TFastFilter Filter,
                                   const TMaterialList *MtList = nullptr);
    // Null on cancel or when a file was chosen.
    static const TParamFastener *ChooseParamFastener(QString &ActiveFastener, TParamFastFilter Filter);
    // A second window on this window's cache (the scheme editor's choice).
    bool SelectFastener(QString &ActiveFile, QString &Code, const TParamFastener *&Param, TFastFilter Filter,
                        TParamFastFilter ParamFilter, const TMaterialList *MtList) override;
    // What the class functions remember for the program's run.
    static void ResetRemembered();

    const QString &ActiveFile() const noexcept { return FActiveFile; }
    const QString &Code() const noexcept { return FCode; }
    const TParamFastener *ParamFastener() const noexcept { return FParamFastener; }
    TViewGroupType ActiveGroupType() const noexcept { return FActiveGroupType; }

    QTabBar *Tabs() const noexcept { return FTabs; }
    QTreeView *Tree() const noexcept { return FTree; }
    QPushButton *OkButton() const noexcept { return FOk; }
    QAction *ParamsAction() const noexcept { return FParams; }
    QAction *RenameAction() const noexcept { return FRename; }
    QAction *DeleteAction() const noexcept { return FDelete; }
    QAction *ImportAction() const noexcept { return FImport; }
    QAction *ExportAction() const noexcept { return FExport; }
    QMenu *NewMenu() const noexcept { return FNewMenu; }
    QCheckBox *PreviewBox() const noexcept { return FPreviewBox; }

    // The caller's materials (not owned; may be null). With AddToPreview
    // they are copied into the preview's list now and whenever it is shown.
    void SetMtList(const TMaterialList *MtList, bool AddToPreview = true);
    const TMaterialList *MtList() const noexcept { return FMtList; }

    // The 3D preview of the chosen item under the tree; null while hidden.
    // Whether it shows is remembered for the program's run.
    TControl3D *Preview() const noexcept { return FPreview; }
    bool PreviewVisible() const noexcept { return FPreview != nullptr; }
    void SetPreviewVisible(bool Value);
    // Shows the chosen item: a parametric fastener is built from a copy (the
    // base's own description is never changed), a file is opened without its
    // limits box.
    void UpdatePreview();

    void SetActiveGroupType(int Index);
    // "Параметры": the hole editor of a file, the editor of a group (of the
    // focused fastener's group, at that fastener); a confirmed edit is saved.
    void EditParams();

    // Creates a group of Type after asking its name.
    void NewGroup(TParamFastType Type);
    void RenameGroup();
    void DeleteGroup();
    void ImportBase();
    void ExportBase();

private:
    void CacheChanged(TObject *Sender);
    void UpdateContent();
    void SelectionChanged();
    bool SelectActiveFile(const QModelIndex &Parent);
    TParamFastFilter CurrentParamFilter() const;
    TCacheFast *FocusedItem() const;
    TCacheFastGroup *FocusedGroup() const;
    void BaseChanged();
    void DoubleClicked();

    TFastenerCache *FCacheFastDir;
    TFastFilter FFilter;
    TParamFastFilter FParamFilter;
    QString FActiveFile;
    TViewGroupType FActiveGroupType = vgtParams;
    const TParamFastener *FParamFastener = nullptr;
    QString FCode;
    TCacheFastDir *FActiveGroup = nullptr;
    const TMaterialList *FMtList = nullptr;
    bool FAddMaterials = false;

    QTabBar *FTabs;
    QTreeView *FTree;
    std::unique_ptr<TFastTreeModel> FModel;
    QPushButton *FOk;
    QAction *FParams, *FNew, *FRename, *FDelete, *FImport, *FExport;
    QMenu *FNewMenu;
    QSplitter *FSplitter;
    QWidget *FPreviewPanel;
    QCheckBox *FPreviewBox;
    TControl3D *FPreview = nullptr;
};

// Puts the selector behind the door frames' fastener chooser (start-up).
void InstallFastenerChooser();

} // namespace FormFastenerSelector
