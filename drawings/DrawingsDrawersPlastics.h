// The facing table of a panel drawing ("Таблица облицовки пласти": one row
// per facing of the front face from the outside in, one for the panel, one
// per facing of the other face) and the drawer of one aligned text line.
#pragma once

#include "drawings/DrawingsAlignViewsParams.h"
#include "drawings/DrawingsDrawersTables.h"

class TFurnPanel;
class TFurnPlasticList;
class TOblBufer;

namespace drawings {

class TTablePlasticsListDrawer : public TStringTableMerged
{
public:
    // No rows and columns; the columns of the active set's facing table.
    TTablePlasticsListDrawer();
    // The table of APanel's facings APlastics, inside a block of the
    // table's name. Exception "Not found plastic in panel drawing" for a
    // facing without a specification row.
    void Draw(const TFurnPlasticList &APlastics, TFurnPanel &APanel);

private:
    using TStringTableMerged::Draw;
};

class TTextDrawer
{
public:
    // One text line at Center, TxtHeight high (paper millimetres): moved left
    // by its width (taRightJustify) or half of it (taCenter), down by the
    // height (alTop) or half of it (alClient); nothing for an empty text.
    static void DrawText(TOblBufer &Layer, const QString &Text, const Pnt &Center, double TxtHeight,
                         TAlignment HorizAlign, TAlign VertAlign);
};

} // namespace drawings
