// The modal chooser of a material, an edge band or a groove name: a list
// filtered as the user types (letter case ignored), the entry's swatch or
// texture, Enter or a double click to choose, Esc to cancel.
#pragma once

#include <QDialog>
#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

class QLabel;
class QLineEdit;
class QListView;
class QPushButton;
class TChooserModel;

struct TChooserItem
{
    QString Text;                       // shown and searched
    std::optional<uint32_t> Color;      // 0xRRGGBB swatch; none: no swatch
    QString Texture;                    // a picture file drawn in place of the colour
};

// What lets a user keep the entries of a chooser: each operation works on
// the entry's index in Items() and answers whether the entries changed (a
// cancelled or failed change answers false and changes nothing).
class IChooserEditor
{
public:
    virtual ~IChooserEditor();
    virtual std::vector<TChooserItem> Items() const = 0;
    // False: the entries are shown but cannot be changed (the buttons are off).
    virtual bool CanEdit() const = 0;
    // Index: the new entry's index on success. From: the entry to start from, or -1.
    virtual bool Add(QWidget *Parent, int From, int &Index) = 0;
    virtual bool Edit(QWidget *Parent, int Index) = 0;
    // Asks first.
    virtual bool Delete(QWidget *Parent, int Index) = 0;
};

class TFormMaterialChooser : public QDialog
{
    Q_OBJECT
public:
    // With an Editor (not owned), the entries come from it and the buttons
    // "Добавить", "Изменить" and "Удалить" change them.
    TFormMaterialChooser(const QString &Caption, std::vector<TChooserItem> Items, QWidget *Parent = nullptr,
                         IChooserEditor *Editor = nullptr);
    ~TFormMaterialChooser() override;

    // The index of the chosen entry in the items given (in the editor's
    // entries as they are at the end); -1 when cancelled.
    static int Choose(const QString &Caption, std::vector<TChooserItem> Items, IChooserEditor *Editor = nullptr);

    void SetFilter(const QString &Filter);
    // The entries shown now (indices into the items given), in their order.
    const std::vector<int> &Shown() const;
    int Current() const;

    QLineEdit *EditFilter = nullptr;
    QListView *ListItems = nullptr;
    QLabel *LabelSwatch = nullptr;
    QPushButton *ButtonAdd = nullptr;      // with an editor only
    QPushButton *ButtonEdit = nullptr;
    QPushButton *ButtonDelete = nullptr;

public slots:
    void ButtonAddClick();
    void ButtonEditClick();
    void ButtonDeleteClick();

protected:
    bool eventFilter(QObject *Watched, QEvent *Event) override;

private:
    void UpdateSwatch();
    void UpdateButtons();
    void AcceptCurrent();
    // Takes the editor's entries and makes Index current when shown; an
    // entry just Written is shown whatever the filter.
    void Reload(int Index, bool Written);

    std::vector<TChooserItem> FItems;
    IChooserEditor *FEditor = nullptr;
    TChooserModel *FModel = nullptr;
};
