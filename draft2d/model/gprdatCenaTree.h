// The tree view a price base is drawn into: the few calls the drawing needs,
// so that the model draws without widgets (draft2d/ui has the QTreeWidget
// adapter).
#pragma once

#include <QString>

class TElGruppa;

class ICenaTreeView
{
public:
    // A node of the view; null stands for none.
    using TNode = void *;

    virtual ~ICenaTreeView();

    // Repainting and updates held back, and given back.
    virtual void BeginUpdate() = 0;
    virtual void EndUpdate() = 0;
    virtual void Clear() = 0;
    // A new last child of Parent (null: a top node) with the text, the
    // object it stands for and the image of both states (-1: none).
    virtual TNode AddChild(TNode Parent, const QString &Text, TElGruppa *Data, int Image) = 0;
    virtual TNode Parent(TNode Node) const = 0;
    virtual QString Text(TNode Node) const = 0;
    virtual TElGruppa *Data(TNode Node) const = 0;
    virtual int Image(TNode Node) const = 0;
    virtual void SetImage(TNode Node, int Image) = 0;
    // Every level sorted by text.
    virtual void SortAll() = 0;
    virtual void CollapseAll() = 0;
    virtual void ExpandAll() = 0;
    // Shows Node's children (not theirs).
    virtual void Expand(TNode Node) = 0;
    virtual void Select(TNode Node) = 0;
};

// The texts of Node and its ancestors from the top down, joined by "/".
QString TreeNodePath(const ICenaTreeView &Tree, ICenaTreeView::TNode Node);
