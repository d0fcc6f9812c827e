// The hole sizes of a fitting file and the nested fittings list, offscreen,
// over real files in a temporary folder.
#include "tools/FormFastenerEditor.h"
#include "tools/FormFurnListEditor.h"

#include "editing/Control3D.h"
#include "furniture/Fasteners.h"
#include "furniture/FurnPanel.h"
#include "kernel3d/Designer3D.h"
#include "kernel3d/Model3D.h"
#include "tools/HelperControls.h"

#include <gtest/gtest.h>

#include "NullDialogs.h"
#include "ToolsTestSupport.h"

#include <QApplication>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTimer>

namespace {

// A fitting model with holes of the given diameters (depth 10 + i).
void WriteFittingWithHoles(const QString &FileName, const std::vector<double> &Diameters)
{
    TControl3D c;
    for (size_t i = 0; i < Diameters.size(); ++i) {
        T3DPtr<TFastenerHole> h = TObject3D::Create<TFastenerHole>(c.DS());
        h->Hole().SetDiameter(Diameters[i]);
        h->Hole().Depth = 10 + double(i);
        h->Build();
        c.Model()->Add(std::move(h));
    }
    c.SaveFile(FileName);
}

std::vector<std::pair<double, double>> HoleSizes(const QString &FileName)
{
    TFrmFastenerEditor e;
    QString err;
    EXPECT_TRUE(e.LoadFile(FileName, err)) << err.toStdString();
    std::vector<std::pair<double, double>> r;
    for (TFastenerHole *h : e.Holes())
        r.emplace_back(h->Hole().Diameter(), h->Hole().Depth);
    return r;
}

} // namespace

TEST(FastenerEditor, CommaDecimalsEmptyCellsAndCancel)
{
    RegisterFurnitureClasses();
    QTemporaryDir dir;
    const QString file = dir.path() + "/Петля.f3d";
    WriteFittingWithHoles(file, {35, 8});
    {
        TFrmFastenerEditor e;
        QString err;
        ASSERT_TRUE(e.LoadFile(file, err));
        ASSERT_EQ(e.Grid()->rowCount(), 2);
        EXPECT_EQ(e.Grid()->item(0, 0)->text(), "35");
        EXPECT_EQ(e.Grid()->item(1, 1)->text(), "11");
        e.Grid()->item(0, 0)->setText("35,5");   // comma as the separator
        e.Grid()->item(1, 0)->setText("");       // cleared: the size stays
        e.Grid()->item(1, 1)->setText("12.25");
        EXPECT_EQ(e.Holes()[0]->Hole().Diameter(), 35.5);   // shown at once
        e.SaveFile();
    }
    EXPECT_EQ(HoleSizes(file), (std::vector<std::pair<double, double>>{{35.5, 10}, {8, 12.25}}));

    // Cancel leaves the file byte-identical though the view showed the change.
    const QByteArray before = ReadBytes(file);
    QTimer::singleShot(0, [] {
        auto *e = qobject_cast<TFrmFastenerEditor *>(QApplication::activeModalWidget());
        ASSERT_NE(e, nullptr);
        e->Grid()->item(0, 0)->setText("20");
        EXPECT_EQ(e->Holes()[0]->Hole().Diameter(), 20);
        e->reject();
    });
    EXPECT_FALSE(TFrmFastenerEditor::Edit(file));
    EXPECT_EQ(ReadBytes(file), before);
}

TEST(FastenerEditor, NoHolesOneEmptyRowAndDamagedFiles)
{
    RegisterFurnitureClasses();
    QTemporaryDir dir;
    const QString file = dir.path() + "/Пустой.f3d";
    WriteFittingWithHoles(file, {});
    TFrmFastenerEditor e;
    QString err;
    ASSERT_TRUE(e.LoadFile(file, err));
    EXPECT_EQ(e.Grid()->rowCount(), 1);
    EXPECT_TRUE(e.Holes().empty());
    e.Grid()->setItem(0, 0, new QTableWidgetItem("5"));   // a row without a hole is ignored
    e.SaveFile();
    EXPECT_TRUE(HoleSizes(file).empty());

    TBoxRecorder boxes;
    WriteBytes(dir.path() + "/bad.f3d", "QV85 not a model");
    EXPECT_FALSE(TFrmFastenerEditor::Edit(dir.path() + "/bad.f3d"));
    EXPECT_EQ(boxes.Texts.size(), 1);
}

TEST(FurnListEditor, DisplayFormRoundTrip)
{
    QTemporaryDir dir;
    TFrmFurnListEditor e;
    // An empty list: one empty row, and OK gives an empty list.
    e.SetItems({});
    EXPECT_EQ(e.Grid()->rowCount(), 1);
    EXPECT_TRUE(e.Items().isEmpty());

    e.SetItems({"Планка\rP-1", "Винт 4x16", "Планка\rP-1"});   // twice is twice
    EXPECT_EQ(e.Grid()->Cell(0, 0), "Планка");
    EXPECT_EQ(e.Grid()->Cell(0, 1), "P-1");
    EXPECT_EQ(e.Items(), QStringList({"Планка\rP-1", "Винт 4x16", "Планка\rP-1"}));
    const QString file = dir.path() + "/list.txt";
    ASSERT_TRUE(e.SaveFile(file));
    // Every row is written, one without an article as its name alone.
    EXPECT_EQ(ReadBytes(file),
              QByteArray("Планка (Артикул P-1)\r\nВинт 4x16\r\nПланка (Артикул P-1)\r\n"));

    // Read back: the saved rows come back as they were; a hand-written line
    // and a line without the pattern are taken too.
    WriteBytes(file, ReadBytes(file) + "Ручка (Артикул R 128)\nЗаглушка\n");
    TFrmFurnListEditor f;
    f.SetItems({});
    f.OpenFile(file);
    EXPECT_EQ(f.Items(),
              QStringList({"Планка\rP-1", "Винт 4x16", "Планка\rP-1", "Ручка\rR 128", "Заглушка"}));
    f.Grid()->setCurrentCell(1, 0);
    f.DeleteCommand();
    EXPECT_EQ(f.Items().size(), 4);
}
