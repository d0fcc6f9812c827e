#include "core/DraftModule.h"
#include "core/VorParams.h"
#include "core/ui/VorParamsUI.h"
#include "platform/NativeXml.h"

#include <QDialog>
#include <QStandardItemModel>
#include <QTableView>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

class TSizedDialog : public QDialog
{
    Q_OBJECT
};

// The settings object on temporary folders: nothing under the user's profile.
TEST(VorParamsUI, WindowPlacementAndColumnWidthsUnderFormData)
{
    QTemporaryDir temp;
    ASSERT_TRUE(temp.isValid());
    const QByteArray home = qgetenv("HOME"), config = qgetenv("XDG_CONFIG_HOME");
    qputenv("HOME", temp.path().toUtf8());
    qputenv("XDG_CONFIG_HOME", (temp.path() + "/.config").toUtf8());
    SetProgramFolders(temp.path() + "/program", temp.path() + "/settings");
    {
        TDraftModuleState draft;
        TVtParams params(QString(), false, &draft);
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
    qputenv("HOME", home);
    config.isNull() ? qunsetenv("XDG_CONFIG_HOME") : qputenv("XDG_CONFIG_HOME", config);
}

} // namespace

#include "test_vorparamsui.moc"
