#include "core/VorParams.h"
#include "core/ui/VorParamsUI.h"
#include "platform/NativeXml.h"

#include <QApplication>
#include <QDialog>
#include <QGuiApplication>
#include <QLineEdit>
#include <QScreen>
#include <QTest>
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

// A window is brought whole into its screen's work area when it shows and
// on every move or resize the window manager makes after that, by the events
// themselves; once the user has pressed a key or a button in it, where it
// stands is left to the user, until it is shown again.
TEST(VorParamsUI, AWindowIsKeptWholeOnItsScreenUntilTheUserTakesIt)
{
    QDialog w;
    QLineEdit edit(&w);
    QScreen *screen = QGuiApplication::primaryScreen();
    ASSERT_NE(screen, nullptr);
    const QRect area = screen->availableGeometry();
    const auto inside = [&] { return area.contains(w.frameGeometry()); };
    w.resize(300, 200);
    w.move(area.right() - 100, area.bottom() - 50);
    KeepWindowOnScreen(&w);
    KeepWindowOnScreen(&w);   // one keeper, whatever the calls
    EXPECT_EQ(w.findChildren<QObject *>(QStringLiteral("ScreenKeeper")).size(), 1);
    w.show();
    EXPECT_TRUE(inside()) << w.frameGeometry().x() << "," << w.frameGeometry().y();

    const struct
    {
        const char *Name;
        QPoint At;
        QSize Size;
    } moves[] = {
        {"title above the top", {area.left() - 40, area.top() - 30}, {300, 200}},
        {"past the right edge", {area.right() - 20, area.top() + 10}, {300, 200}},
        {"larger than the area", {area.left(), area.top()}, {area.width() + 200, area.height() + 100}},
    };
    for (const auto &m : moves) {
        SCOPED_TRACE(m.Name);
        w.resize(m.Size);
        w.move(m.At);
        EXPECT_TRUE(inside()) << w.frameGeometry().x() << "," << w.frameGeometry().y() << " "
                              << w.frameGeometry().width() << "x" << w.frameGeometry().height();
    }

    // The user's key: the next move stays as it is made.
    w.resize(300, 200);
    QTest::keyClick(&edit, Qt::Key_A);
    w.move(area.right() - 20, area.top() + 10);
    EXPECT_FALSE(inside());
    // Shown again, it is fitted again.
    w.hide();
    w.show();
    QApplication::processEvents();
    EXPECT_TRUE(inside());
}

} // namespace

#include "test_vorparamsui.moc"
