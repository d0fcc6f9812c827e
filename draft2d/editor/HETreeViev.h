// The tree control of the blocks window: a tree widget with bold items, a
// sort mode with its own text comparison, and the whole tree as an indented
// text list (one item per line, a blank or TAB per level).
#pragma once

#include <QStringList>
#include <QTreeWidget>

#include <functional>

class THETreeView : public QTreeWidget
{
public:
    enum class TSortType { stNone, stData, stText, stBoth };
    // Negative, zero or positive as A sorts before, with or after B.
    using TCompare = std::function<int(const QTreeWidgetItem *A, const QTreeWidgetItem *B)>;

    explicit THETreeView(QWidget *Parent = nullptr);

    void SetItemBold(QTreeWidgetItem *Node, bool Bold);
    bool IsItemBold(const QTreeWidgetItem *Node) const;

    TSortType SortType() const noexcept { return FSortType; }
    void SetSortType(TSortType Value);
    // Called by the "data" sort (null: none).
    void SetOnCompare(TCompare Compare) { FOnCompare = std::move(Compare); }

    bool AlphaSort();
    // Sorts the top level, then the children of every node (null: texts
    // compared the locale's way).
    bool CustomSort(const TCompare &Compare);

    QStringList GetItemList() const;
    // EConvertError "Неверный уровень TreeNode" for a line more than one
    // level below the one before it.
    void SetItemList(const QStringList &List);
    void SaveToFile(const QString &FileName) const;
    void LoadFromFile(const QString &FileName);

private:
    TSortType FSortType = TSortType::stNone;
    TCompare FOnCompare;
};
