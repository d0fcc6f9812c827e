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
class TChooserModel;

struct TChooserItem
{
    QString Text;                       // shown and searched
    std::optional<uint32_t> Color;      // 0xRRGGBB swatch; none: no swatch
    QString Texture;                    // a picture file drawn in place of the colour
};

class TFormMaterialChooser : public QDialog
{
    Q_OBJECT
public:
    TFormMaterialChooser(const QString &Caption, std::vector<TChooserItem> Items, QWidget *Parent = nullptr);
    ~TFormMaterialChooser() override;

    // The index of the chosen entry in the items given; -1 when cancelled.
    static int Choose(const QString &Caption, std::vector<TChooserItem> Items);

    void SetFilter(const QString &Filter);
    // The entries shown now (indices into the items given), in their order.
    const std::vector<int> &Shown() const;
    int Current() const;

    QLineEdit *EditFilter = nullptr;
    QListView *ListItems = nullptr;
    QLabel *LabelSwatch = nullptr;

protected:
    bool eventFilter(QObject *Watched, QEvent *Event) override;

private:
    void UpdateSwatch();
    void AcceptCurrent();

    std::vector<TChooserItem> FItems;
    TChooserModel *FModel = nullptr;
};
