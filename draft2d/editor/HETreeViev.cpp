#include "draft2d/editor/HETreeViev.h"

THETreeView::THETreeView(QWidget *Parent) : QTreeWidget(Parent) {}

void THETreeView::SetItemBold(QTreeWidgetItem *, bool) {}
bool THETreeView::IsItemBold(const QTreeWidgetItem *) const { return false; }
void THETreeView::SetSortType(TSortType Value) { FSortType = Value; }
bool THETreeView::AlphaSort() { return false; }
bool THETreeView::CustomSort(const TCompare &) { return false; }
QStringList THETreeView::GetItemList() const { return {}; }
void THETreeView::SetItemList(const QStringList &) {}
void THETreeView::SaveToFile(const QString &) const {}
void THETreeView::LoadFromFile(const QString &) {}
