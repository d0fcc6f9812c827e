#include "core/VorParams.h"
#include "core/ui/VorParamsUI.h"
#include "platform/NativeXml.h"

#include <QDialog>
#include <QStandardItemModel>
#include <QTableView>

#include <gtest/gtest.h>

#include "TempSettings.h"

namespace {

class TSizedDialog : public QDialog
{
    Q_OBJECT
};

TEST(VorParamsUI, WindowPlacementAndColumnWidthsUnderFormData)
{
    TTempSettings temp;
    TVtParams &params = *temp.Params();
    TSizedDialog w;
    w.move(20, 30);
    w.resize(320, 240);
    SaveWindowSize(params, &w);
    EXPECT_EQ(params.FormData().FindNode("TSizedDialog").ReadInteger("Width"), 320);
    TSizedDialog v;
    LoadWindowSize(params, &v);
    EXPECT_EQ(v.size(), QSize(320, 240));

    QStandardItemModel model(2, 3);
    QTableView grid;
    grid.setModel(&model);
    grid.setColumnWidth(0, 40);
    grid.setColumnWidth(1, 50);
    grid.setColumnWidth(2, 60);
    SaveGridColumns(params, &grid, "Grid", 1);
    const TXmlNode cols = params.FormData().FindNode("Grid").FindNode("ColWidths");
    EXPECT_FALSE(cols.FindNode("Col0"));
    EXPECT_EQ(cols.ReadInteger("Col2"), 60);
    QTableView other;
    other.setModel(&model);
    other.setColumnWidth(0, 45);
    LoadGridColumns(params, &other, "Grid", 1);
    EXPECT_EQ(other.columnWidth(0), 45);
    EXPECT_EQ(other.columnWidth(1), 50);
    EXPECT_EQ(other.columnWidth(2), 60);
}

} // namespace

#include "test_vorparamsui.moc"
