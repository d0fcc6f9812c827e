/*
 * Fills, copies and names the nodes of a block tree. Caption follows the Parent links up to the
 * root, so a parent must outlive its children. The object lists hold bare pointers: Add and
 * MakeCopy pass on the pointers and never duplicate an object.
 */
#include "drawings/DrawingsSpecifTables.h"

#include "drawings/DrawingsParams.h"

namespace drawings {

TBlockModel::TBlockModel(const QString &AName, TBlockModel *AParent)
    : Name(AName), Parent(AParent), FModel(std::make_unique<std::vector<TObject3D *>>())
{
}

TBlockModel::~TBlockModel() = default;

QString TBlockModel::Caption()
{
    Separator.clear();
    std::vector<const TBlockModel *> chain;
    for (const TBlockModel *b = this; b; b = b->Parent)
        chain.push_back(b);
    QString result;
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        if (it != chain.rbegin())
            result += Separator;
        result += (*it)->Name;
        // Read once, after the root's name, so the whole caption uses one separator: A, then B,
        // with "-" gives A-B. Separator keeps the value afterwards.
        if (it == chain.rbegin())
            Separator = CreateDrawingsParams().ActiveSet()->Specif->SeparatorBlocks;
    }
    return result;
}

void TBlockModel::Add(TObject3D *Obj)
{
    // FreeModel may have dropped the list, so it is made anew.
    if (!FModel)
        FModel = std::make_unique<std::vector<TObject3D *>>();
    FModel->push_back(Obj);
}

void TBlockModel::Add(const TBlockModel &Block)
{
    if (!Block.FModel)
        return;
    for (TObject3D *o : *Block.FModel)
        Add(o);
}

std::unique_ptr<TBlockModel> TBlockModel::MakeCopy() const
{
    auto copy = std::make_unique<TBlockModel>(Name, Parent);
    // A freed list stays freed in the copy.
    if (FModel)
        *copy->FModel = *FModel;
    else
        copy->FModel.reset();
    copy->BlockSize = BlockSize;
    copy->Checked = Checked;
    copy->Separator = Separator;
    return copy;
}

void TBlockModel::SetBlockSize(double X, double Y, double Z)
{
    BlockSize = QString::asprintf("%.2f x %.2f x %.2f ", X, Y, Z) + QStringLiteral("мм");
}

} // namespace drawings
