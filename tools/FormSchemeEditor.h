// "Редактор схем расстановки крепежа": the fastening schemes of one scheme
// group of the parametric base: how fittings are placed along a panel joint
// (kind, indents, step, how many fittings a joint length gets, the main and
// an additional fitting). The fittings are chosen in a second selector on the
// caller's library.
#pragma once

#include "furniture/FurnTypes.h"

#include <QDialog>

class QAction;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QPushButton;
class QSplitter;
class QTableWidget;
class QToolButton;
class TInstallSchemes;
class TMaterialList;
class TInstallationScheme;
class TParamFastGroup;
class TParamFastener;

// How the scheme editor picks a fitting: a modal choice on the caller's
// library (the selector lends itself).
class IFrmFastenerSelector
{
public:
    virtual ~IFrmFastenerSelector() = default;
    // MtList (may be null) is only kept by the window: the materials are the
    // caller's, not the preview's.
    virtual bool SelectFastener(QString &ActiveFile, QString &Code, const TParamFastener *&Param, TFastFilter Filter,
                                TParamFastFilter ParamFilter, const TMaterialList *MtList) = 0;
};

class TFrmSchemeEditor : public QDialog
{
    Q_OBJECT
public:
    explicit TFrmSchemeEditor(QWidget *Parent = nullptr);
    ~TFrmSchemeEditor() override;

    // The group's schemes are edited as copies; on OK they replace the
    // group's, sorted by name, without those marked deleted.
    static bool Edit(TParamFastGroup &Schemes, IFrmFastenerSelector *Selector);
    // Edits the list in place; the schemes marked deleted are removed
    // afterwards whatever the answer.
    static bool Edit(TInstallSchemes &Schemes, IFrmFastenerSelector *Selector, TInstallationScheme *SelectedScheme);

    // What Edit does before showing the window.
    void Setup(TInstallSchemes &Schemes, IFrmFastenerSelector *Selector, TInstallationScheme *SelectedScheme);
    // The width of the scheme list, left of the splitter; kept in the
    // settings as "SplitterPos" with the window's placement.
    int SplitterPos() const;
    void SetSplitterPos(int Pos);
    // Every scheme not marked deleted is valid.
    bool SchemesValidation() const;
    // OK: closes when every scheme is valid; otherwise marks the invalid ones,
    // shows the first and tells the user.
    void OkClicked();

    void SelectScheme(TInstallationScheme *Scheme);
    TInstallationScheme *SelectedScheme() const noexcept { return FSelectedScheme; }
    // The list's texts, in list order.
    QStringList ListTexts() const;

    void AddScheme();
    void CopyScheme();
    void DeleteScheme();   // toggles the mark
    void ChooseMainFitting();
    void ChooseSecondFitting();
    void ClearSecondFitting();
    // The table into the scheme (its empty cells become "0" first).
    void StoreRelations();

    QLineEdit *NameEdit() const noexcept { return FName; }
    QComboBox *KindBox() const noexcept { return FKind; }
    QLineEdit *StartEdit() const noexcept { return FStart; }
    QLineEdit *EndEdit() const noexcept { return FEnd; }
    QLineEdit *StepEdit() const noexcept { return FStep; }
    QLineEdit *OffsetEdit() const noexcept { return FOffset; }
    QLineEdit *MainEdit() const noexcept { return FMain; }
    QLineEdit *SecondEdit() const noexcept { return FSecond; }
    QCheckBox *FixBox() const noexcept { return FFix; }
    QCheckBox *PercentBox() const noexcept { return FPercent; }
    QCheckBox *FewBox() const noexcept { return FFew; }
    QTableWidget *Relations() const noexcept { return FRelations; }
    QAction *DeleteAction() const noexcept { return FDel; }
    QAction *CopyAction() const noexcept { return FCopy; }

protected:
    void showEvent(QShowEvent *Event) override;
    void keyPressEvent(QKeyEvent *Event) override;

private:
    void FillList();
    void ListSelectionChanged();
    void ShowScheme();
    void ClearFields(bool Disable);
    void ApplyLayout();
    void ShowSecond();
    void ColorFaults();
    void RefreshListText(TInstallationScheme *Scheme);
    QString ListText(const TInstallationScheme *Scheme) const;
    bool ChooseFitting(bool Main);
    bool AskName(const QString &Title, const QString &Prompt, const QString &Again, QString &Name);

    TInstallSchemes *FSchemes = nullptr;
    TInstallationScheme *FSelectedScheme = nullptr;
    bool FIncorrectSchemes = false;
    bool FShowing = false;
    IFrmFastenerSelector *FIFastenerSelector = nullptr;

    QAction *FAdd, *FDel, *FCopy;
    void ApplySplitterPos();
    QSplitter *FSplitter;
    int FPendingSplitterPos = -1;   // to place when shown; -1 none
    QListWidget *FList;
    QLineEdit *FName, *FMain, *FStart, *FEnd, *FStep, *FSecond, *FOffset;
    QLabel *FStartLabel, *FEndLabel, *FStepLabel, *FSecondLabel, *FOffsetLabel;
    QComboBox *FKind;
    QToolButton *FMainButton, *FSecondButton, *FSecondClear;
    QCheckBox *FFix, *FPercent, *FFew;
    QWidget *FRelationsPanel;
    QTableWidget *FRelations;
};
