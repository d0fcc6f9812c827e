// Pieces the door pages are laid out with: a captioned group of radio items,
// one of which is chosen (the items form an exclusive button group, so that
// the arrow keys move the choice within the group and Tab leaves it), a tab
// page that scrolls, and the named controls the pages are made of.
#pragma once

#include "doors/ParamFurn.h"

#include <QGroupBox>
#include <QStringList>

class QButtonGroup;
class QCheckBox;
class QGridLayout;
class QLineEdit;
class QRadioButton;
class QTabWidget;
class TFrmParamFurnSelector;

// The widest a number edit of the pages grows.
inline constexpr int NumberEditWidth = 80;
QLineEdit *NewNumberEdit(QWidget *Parent, const QString &Name, int Width = NumberEditWidth);
// A caption and its number edit on Row of Grid, from Column on; the caption
// names the edit in error reports.
QLineEdit *AddNumberRow(QGridLayout *Grid, int Row, int Column, const QString &Caption, const QString &Name);
QCheckBox *NewCheckBox(QWidget *Parent, const QString &Name, const QString &Caption);
// A fitting selector offering the kinds of Filter.
TFrmParamFurnSelector *NewFurnSelector(QWidget *Parent, const QString &Name, const TParamFurnTypes &Filter);

// Adds a page to Tabs whose content (returned, named Name) scrolls when the
// window is smaller than it, so that a long page never widens or lengthens
// the main window.
QWidget *AddScrolledPage(QTabWidget *Tabs, const QString &Name, const QString &Caption);

class TRadioGroup : public QGroupBox
{
    Q_OBJECT
public:
    // Items: the captions, top to bottom and then column by column when
    // Columns > 1; the first item is chosen.
    TRadioGroup(const QString &Caption, const QStringList &Items, QWidget *Parent = nullptr, int Columns = 1);

    // The chosen item, or -1 when none is.
    int ItemIndex() const;
    // Chooses Index; outside the items, none.
    void SetItemIndex(int Index);
    int Count() const noexcept { return int(FButtons.size()); }
    QRadioButton *Item(int Index) const { return FButtons.at(Index); }
    // New captions; the chosen index stays where it still exists.
    void SetItems(const QStringList &Items);
    QButtonGroup *Group() const noexcept { return FGroup; }

signals:
    // The user chose an item (not emitted by SetItemIndex).
    void Clicked();

private:
    QGridLayout *FLayout = nullptr;
    QButtonGroup *FGroup = nullptr;
    QList<QRadioButton *> FButtons;
    int FColumns = 1;
};
