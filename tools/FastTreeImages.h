// The pictures of the fastener library tree: one per kind of fastener, of
// placement mode of a fitting file, and for folders; an "Ext" variant carries
// a small mark at its bottom-right corner for entries with parts of their own.
#pragma once

#include <QIcon>

namespace FormFastenerSelector {

class TCacheFast;

// The picture index of a node, and whether it takes the marked variant: a
// fastener with nested parts, a file holding no fitting of its own. Groups,
// folders and sections are never marked.
int FastTreeImageIndex(const TCacheFast *Item, bool &Ext);
// The picture of an index (0..15), drawn once and kept.
QIcon FastTreeIcon(int Index, bool Ext);

} // namespace FormFastenerSelector
