// A price base drawn into a QTreeWidget: the widget behind ICenaTreeView.
#pragma once

#include "draft2d/model/gprdatCenaTree.h"

#include <QIcon>
#include <QList>

class QTreeWidget;
class QTreeWidgetItem;

class TCenaTreeWidgetView : public ICenaTreeView
{
public:
    // Tree is not owned; Images are the pictures of the image indices.
    explicit TCenaTreeWidgetView(QTreeWidget *Tree, const QList<QIcon> &Images = {});

    // The roles the nodes keep their object and image index under.
    static constexpr int DataRole = Qt::UserRole;
    static constexpr int ImageRole = Qt::UserRole + 1;

    static QTreeWidgetItem *Item(TNode Node) { return static_cast<QTreeWidgetItem *>(Node); }

    void BeginUpdate() override;
    void EndUpdate() override;
    void Clear() override;
    TNode AddChild(TNode Parent, const QString &Text, TElGruppa *Data, int Image) override;
    TNode Parent(TNode Node) const override;
    QString Text(TNode Node) const override;
    TElGruppa *Data(TNode Node) const override;
    int Image(TNode Node) const override;
    void SetImage(TNode Node, int Image) override;
    void SortAll() override;
    void CollapseAll() override;
    void ExpandAll() override;
    void Expand(TNode Node) override;
    void Select(TNode Node) override;

private:
    void SetIcon(QTreeWidgetItem *Item, int Image) const;

    QTreeWidget *FTree;
    QList<QIcon> FImages;
    int FLocks = 0;
    bool FWasEnabled = true;
};
