// "База фурнитуры": the fittings of the fittings cache browsed by kind in a
// fixed tree of categories, added, copied, edited in their kind's frame and
// deleted, the default colours of pieces and profiles, and imports of older
// lists and other databases. Everything is committed at once: OK saves the
// database and tells every open fitting selector; Cancel reloads the file.
// While the window is open the cache keeps its fittings (no reload). Main
// thread.
#pragma once

#include "doors/ParamFurn.h"

#include <QDialog>
#include <QToolButton>

#include <cstdint>
#include <memory>

class QAction;
class QComboBox;
class QLineEdit;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;
class QVBoxLayout;
class IFrameFurn;
class TFrame;
class TFurnCache;

// A colour in a window-colour value ($00BBGGRR; $1FFFFFFF: none), shown as
// a swatch; a click opens the colour dialog.
class TColorSwatch : public QToolButton
{
    Q_OBJECT
public:
    explicit TColorSwatch(QWidget *Parent);
    uint32_t Color() const noexcept { return FColor; }
    void SetColor(uint32_t Value);

signals:
    void ColorChosen(uint32_t Value);

protected:
    void paintEvent(QPaintEvent *Event) override;

private:
    uint32_t FColor = 0x1FFFFFFF;
};

class TFrmFurnDB : public QDialog
{
    Q_OBJECT
public:
    // Works on CacheFurnDir's database (not owned), held for the window's life.
    explicit TFrmFurnDB(TFurnCache *CacheFurnDir, QWidget *Parent = nullptr);
    ~TFrmFurnDB() override;

    // The window over the program's cache, shown modally; true after OK.
    static bool ViewFurnBase();

    // The category of a type code selected in the tree (as a click would).
    void SelectKind(int FurnType);
    TParamFurnType CurFurnType() const noexcept { return FCurFurnType; }
    TParamFurnCustom *CurFurn() const noexcept { return FCurFurn; }
    TParamFurnCustom *EditFurn() const noexcept { return FEditFurn.get(); }
    TFrame *CurrentFrame() const noexcept { return FCurrentFrame; }
    bool Editing() const noexcept { return FEditing; }

    // The item actions, as the toolbar runs them.
    void ItemAddClick();
    void ItemMakeCopyClick();
    void ItemDeleteClick();
    void ItemEditClick();
    // "Сохранить" (Save) or "Отменить".
    void ItemSaveClick(bool Save);
    void ButtonPreviousClick();
    void ButtonNextClick();
    void ButtonSelectMaterialClick();
    void ButtonImportNewClick();
    void ButtonImportOldClick();
    // OK: the colours into the environment, the database saved, the selectors
    // told; a failed save is shown and the window stays open.
    void ButtonOkClick();
    // The size of a first opening: room for the largest kind's frame with
    // the window's other rows, but no more than Room.
    QSize PreferredSize(const QSize &Room);
    // Something would be lost by Cancel: a fitting saved, added, copied or
    // deleted, an import done, a default colour changed.
    bool Modified() const;

    QTreeWidget *TreeView = nullptr;
    QComboBox *ComboBoxFurn = nullptr;
    QToolButton *ButtonPrevious = nullptr;
    QToolButton *ButtonNext = nullptr;
    QAction *ItemAdd = nullptr;
    QAction *ItemMakeCopy = nullptr;
    QAction *ItemDelete = nullptr;
    QAction *ItemEdit = nullptr;
    QAction *ItemSave = nullptr;
    QAction *ItemCancel = nullptr;
    QLineEdit *EditMaterial = nullptr;
    QLineEdit *EditArticle = nullptr;
    QToolButton *ButtonSelectMaterial = nullptr;
    TColorSwatch *ShapeColorBlock = nullptr;
    TColorSwatch *ShapeColorProfile = nullptr;
    TColorSwatch *ShapeColor = nullptr;
    QAction *ItemImportNew = nullptr;
    QAction *ItemImportOld = nullptr;
    QPushButton *ButtonOk = nullptr;
    QPushButton *ButtonCancel = nullptr;
    QWidget *PanelList = nullptr;
    QWidget *PanelMaterial = nullptr;

    // Cancel, Esc and the close box: an edit in progress is cancelled;
    // otherwise, after changes, the user is asked whether to save them (Yes
    // as OK, No drops them, Cancel stays in the window).
    void reject() override;

protected:
    void keyPressEvent(QKeyEvent *Event) override;
    void closeEvent(QCloseEvent *Event) override;

private:
    void BuildCategoryTree();
    void TreeViewChange(QTreeWidgetItem *Node, QTreeWidgetItem *Previous);
    void FillFurnList();
    void ComboBoxFurnChange();
    void LoadEditFurn();
    void SetEditMode(bool Value);
    void UpdateListButtons();
    void ReleaseFrame();
    // Cancel: the file read again, dropping every change since the window opened.
    void DropChanges();
    // The name and article typed into the material row, as one material text.
    QString TypedMaterial() const;
    // Another fitting of the shown kind has the name and article of Material
    // (letter case ignored).
    bool NameTaken(const QString &Material) const;

    TFurnCache *FCacheFurnDir;   // not owned
    TParamFurnDB *FParamDB;      // the cache's
    TParamFurnType FCurFurnType = TParamFurnCustom::pftNone;
    TParamFurnCustom *FCurFurn = nullptr;   // owned by the database
    std::unique_ptr<TParamFurnCustom> FEditFurn;
    TFrame *FCurrentFrame = nullptr;        // a child of the frame area
    IFrameFurn *FCurrentFrameInt = nullptr;
    QVBoxLayout *FFrameArea = nullptr;
    QWidget *FFrameScroll = nullptr;
    QTreeWidgetItem *FActiveNode = nullptr;
    bool FNewItem = false;
    bool FEditing = false;
    bool FModified = false;
    uint32_t FColorBlockLoaded = 0x1FFFFFFF;
    uint32_t FColorProfileLoaded = 0x1FFFFFFF;
    bool FHeld = false;
    bool FClosed = false;
};
