// What the drawing maker shares with its specification pass and its
// delivery list: the block tree offered for block specifications and the
// tables a pass makes. The maker's header includes this one, not theirs, so
// the three units lean on it and never on each other's headers.
#pragma once

#include "drawings/DrawingSpecif.h"

#include <QString>

#include <memory>
#include <vector>

class TObject3D;

namespace drawings {

class TOutInfoFormat;

// One node of the block tree offered for block specifications. The tree is
// kept only by Parent links; a node owns its object list, not the objects.
class TBlockModel
{
public:
    TBlockModel(const QString &AName, TBlockModel *AParent);
    ~TBlockModel();
    TBlockModel(const TBlockModel &) = delete;
    TBlockModel &operator=(const TBlockModel &) = delete;

    QString Name;
    TBlockModel *Parent = nullptr;
    QString Separator = QStringLiteral("_");
    bool Checked = true;
    QString BlockSize;

    // Null once freed (an unchecked node hands its objects upwards).
    std::vector<TObject3D *> *Model() const noexcept { return FModel.get(); }
    // The names from the root down, each after the root's preceded by the
    // active set's block separator.
    QString Caption();
    void Add(TObject3D *Obj);
    // All objects of Block (nothing when it has no list).
    void Add(const TBlockModel &Block);
    void FreeModel() noexcept { FModel.reset(); }
    std::unique_ptr<TBlockModel> MakeCopy() const;
    // "X x Y x Z мм" with two decimals.
    void SetBlockSize(double X, double Y, double Z);

private:
    std::unique_ptr<std::vector<TObject3D *>> FModel;
};
using TBlockModelList = std::vector<std::unique_ptr<TBlockModel>>;

// A table made by the pass and the column set it is shown or stored by.
struct TSpecifTableEntry
{
    std::unique_ptr<TSpecificTable> Table;
    TOutInfoFormat *Format = nullptr;
};
using TSpecifTables = std::vector<TSpecifTableEntry>;

} // namespace drawings
