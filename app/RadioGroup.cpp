/*
 * Builds the named controls of the door pages and runs a captioned group of exclusive radio
 * buttons. The free functions create each control under a parent widget, which then owns it, and
 * return it for further setup. In the radio group the position in the button list is the item
 * index: both reading and setting the choice go through that list, while the button group keeps
 * the choice exclusive and reports clicks.
 */
#include "app/RadioGroup.h"

#include "app/FrameParamFurnSelector.h"
#include "core/ui/ButtonGroups.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QScrollArea>
#include <QTabWidget>

QLineEdit *NewNumberEdit(QWidget *Parent, const QString &Name, int Width)
{
    auto *e = new QLineEdit(Parent);
    e->setObjectName(Name);
    e->setMaximumWidth(Width);
    return e;
}

QLineEdit *AddNumberRow(QGridLayout *Grid, int Row, int Column, const QString &Caption, const QString &Name)
{
    // The grid must already belong to a widget, since the label and edit take that widget as
    // parent.
    QWidget *parent = Grid->parentWidget();
    auto *label = new QLabel(Caption, parent);
    QLineEdit *e = NewNumberEdit(parent, Name);
    label->setBuddy(e);
    Grid->addWidget(label, Row, Column, Qt::AlignRight);
    Grid->addWidget(e, Row, Column + 1, Qt::AlignLeft);
    return e;
}

QCheckBox *NewCheckBox(QWidget *Parent, const QString &Name, const QString &Caption)
{
    auto *c = new QCheckBox(Caption, Parent);
    c->setObjectName(Name);
    return c;
}

TFrmParamFurnSelector *NewFurnSelector(QWidget *Parent, const QString &Name, const TParamFurnTypes &Filter)
{
    auto *s = new TFrmParamFurnSelector(Parent);
    s->setObjectName(Name);
    s->SetFilter(Filter);
    return s;
}

QWidget *AddScrolledPage(QTabWidget *Tabs, const QString &Name, const QString &Caption)
{
    auto *scroll = new QScrollArea(Tabs);
    scroll->setObjectName(Name + QStringLiteral("Scroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    auto *page = new QWidget(scroll);
    page->setObjectName(Name);
    // The scroll area takes ownership of the page, so deleting the tab's scroll area deletes the
    // page too.
    scroll->setWidget(page);
    Tabs->addTab(scroll, Caption);
    return page;
}

TRadioGroup::TRadioGroup(const QString &Caption, const QStringList &Items, QWidget *Parent, int Columns)
    : QGroupBox(Caption, Parent)
    , FColumns(Columns < 1 ? 1 : Columns)
{
    FLayout = new QGridLayout(this);
    FGroup = new QButtonGroup(this);
    FGroup->setExclusive(true);
    connect(FGroup, &QButtonGroup::buttonClicked, this, [this] { emit Clicked(); });
    // Needs the layout and button group made above. With no earlier choice it leaves nothing
    // chosen, hence the explicit first item next.
    SetItems(Items);
    SetItemIndex(0);
}

int TRadioGroup::ItemIndex() const
{
    for (int i = 0; i < FButtons.size(); ++i)
        if (FButtons[i]->isChecked())
            return i;
    return -1;
}

void TRadioGroup::SetItemIndex(int Index)
{
    PressGroupButton(FGroup, Index >= 0 && Index < FButtons.size() ? FButtons[Index] : nullptr);
}

void TRadioGroup::SetItems(const QStringList &Items)
{
    // Read before buttons are deleted, as the chosen one may be among them.
    const int index = ItemIndex();
    while (FButtons.size() > Items.size()) {
        QRadioButton *b = FButtons.takeLast();
        FGroup->removeButton(b);
        delete b;
    }
    // Rounds up: 5 items in 2 columns give 3 rows, so item 4 lands in row 1, column 1.
    const int rows = (int(Items.size()) + FColumns - 1) / FColumns;
    for (int i = 0; i < Items.size(); ++i) {
        if (i >= FButtons.size()) {
            auto *b = new QRadioButton(this);
            FGroup->addButton(b, i);
            FButtons.append(b);
            FLayout->addWidget(b, i % rows, i / rows);
        }
        FButtons[i]->setText(Items[i]);
    }
    // With item 3 chosen, cutting to 3 captions leaves none chosen.
    SetItemIndex(index < Items.size() ? index : -1);
}
