// The drawing generator's settings tree and its file.
#include "DrawingsTestSupport.h"

#include "MoFile.h"

#include "drawings/DrawingsClasses.h"

#include "core/Localization.h"

#include <QDir>
#include <QRegularExpression>
#include <QSet>
#include <set>
#include <QTemporaryDir>

using namespace drawings;

// Defined in another translation unit. The extern matters: a const array at namespace scope would
// otherwise have internal linkage.
extern const char DrawingsGoldenDir[];

namespace {

// Gives an empty array when the file cannot be opened, so a caller has to tell a missing file from
// a difference; the first test asserts this before it compares.
QByteArray GoldenBytes()
{
    QFile f(QString::fromUtf8(DrawingsGoldenDir) + QStringLiteral("/CreateDrawings.xml"));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Adds no version element. A test that needs one, as the test of older files does, puts it into
// Body.
QByteArray Root(const QByteArray &Body)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Vorta_Create_Drawings>" + Body + "</Vorta_Create_Drawings>";
}

// SetBody goes inside the single set, Rest beside the list of sets under the root. No set name,
// version or active index is added, so whatever a test leaves out is read as missing.
QByteArray OneSet(const QByteArray &SetBody, const QByteArray &Rest = QByteArray())
{
    return Root("<CreateDrawingsSets><CreateDrawingsSet>" + SetBody + "</CreateDrawingsSet></CreateDrawingsSets>"
                + Rest);
}

// Goes to the active set of the list and not through P.ActiveSet(), whose answer depends on the
// mode.
TCreateDrawingsParamsDrawingAdvanced &Adv(TCreateDrawingsParams &P)
{
    return *P.ParamsSetList.ActiveSet()->Drawing->AdvParams;
}

} // namespace

// --- the file ---------------------------------------------------------------

TEST_F(DrawingsTest, DefaultTreeMatchesTheGoldenFileAndReadsBackUnchanged)
{
    // TV_WRITE_GOLDEN=1 writes the golden file anew from today's tree.
    if (qEnvironmentVariableIsSet("TV_WRITE_GOLDEN"))
        WriteFile(QString::fromUtf8(DrawingsGoldenDir) + QStringLiteral("/CreateDrawings.xml"), Params().SaveToBytes());
    // Read after the step above, so a run that writes the golden file compares the tree with its
    // own output, and what it still tests is the reading back.
    const QByteArray golden = GoldenBytes();
    ASSERT_FALSE(golden.isEmpty()) << "golden file missing";
    // The settings folder holds no file: the defaults, one set "Стандартная".
    TCreateDrawingsParams &p = Params();
    ASSERT_EQ(p.ParamsSetList.Count(), 1);
    EXPECT_EQ(p.ParamsSetList.Items[0]->Name, QStringLiteral("Стандартная"));
    const QByteArray saved = p.SaveToBytes();
    EXPECT_EQ(saved, golden);
    EXPECT_TRUE(saved.startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Vorta_Create_Drawings>\n  <ShowFormParams>Y</ShowFormParams>"));
    EXPECT_TRUE(saved.contains("<Version>9</Version>"));

    // Saved to the settings folder and to a ".pdrw" file: the same bytes, and
    // each reads back into the same tree.
    p.SaveToFile();
    const QString pdrw = FSettings.Dir("Set.pdrw");
    p.SaveToFile(pdrw);
    for (const QString &name : {TCreateDrawingsParams::DefaultFileName(), pdrw}) {
        QFile f(name);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << name.toStdString();
        EXPECT_EQ(f.readAll(), golden);
        // A tree of its own, so the bytes it saves come from the file just read and not from the
        // object behind the accessor.
        TCreateDrawingsParams back;
        back.LoadFromFile(name);
        const QByteArray again = back.SaveToBytes();
        EXPECT_TRUE(again == golden);
        if (again != golden)
            WriteFile(FSettings.Dir("again.xml"), again), WriteFile("/tmp/gensets-again.xml", again);
    }
}

TEST_F(DrawingsTest, AccessorLoadsOnceAndAgainAfterFree)
{
    // Has to be written before the first call of Params(), which reads the file and then keeps the
    // tree.
    WriteFile(TCreateDrawingsParams::DefaultFileName(), OneSet("<Name>Мой</Name>"));
    EXPECT_EQ(Params().ActiveSet()->Name, QStringLiteral("Мой"));
    // Later calls ignore the name; after freeing, the given file is read.
    const QString pdrw = FSettings.Dir("other.pdrw");
    WriteFile(pdrw, OneSet("<Name>Другой</Name>"));
    EXPECT_EQ(CreateDrawingsParams(pdrw).ActiveSet()->Name, QStringLiteral("Мой"));
    // References taken from Params() before this call must not be used after it.
    FreeCreateDrawingsParams();
    EXPECT_EQ(CreateDrawingsParams(pdrw).ActiveSet()->Name, QStringLiteral("Другой"));
}

TEST_F(DrawingsTest, DamagedFileGivesDefaults)
{
    WriteFile(TCreateDrawingsParams::DefaultFileName(), "<not xml");
    // No error reaches the caller, and equal bytes show that nothing of the damaged file is left
    // in the tree.
    EXPECT_EQ(Params().SaveToBytes(), GoldenBytes());
}

TEST_F(DrawingsTest, ActiveSetIndexOutOfRangeGivesTheFirstSet)
{
    auto p = Read(Root("<CreateDrawingsSets><CreateDrawingsSet><Name>A</Name></CreateDrawingsSet>"
                       "<CreateDrawingsSet><Name>B</Name></CreateDrawingsSet><ActiveSetIndex>5</ActiveSetIndex>"
                       "</CreateDrawingsSets>"));
    // Reading keeps the stored 5 although there are two sets; the first ActiveSet() call corrects
    // it to 0. The three checks therefore depend on their order.
    EXPECT_EQ(p->ParamsSetList.ActiveSetIndex, 5);
    EXPECT_EQ(p->ActiveSet()->Name, QStringLiteral("A"));
    EXPECT_EQ(p->ParamsSetList.ActiveSetIndex, 0);
}

TEST_F(DrawingsTest, LineTypesAndByteSets)
{
    struct Case
    {
        const char *Xml;
        uint8_t Contour, Butts;
    };
    // Above 9 reads as 8; values that are no byte read as the defaults (1, 5).
    const Case cases[] = {
        {"<ContourLineType>12</ContourLineType><ButtsLineType>9</ButtsLineType>", 8, 9},
        {"<ContourLineType>300</ContourLineType><ButtsLineType>-1</ButtsLineType>", 1, 5},
        {"<ContourLineType>256</ContourLineType><ButtsLineType>255</ButtsLineType>", 1, 8},
        {"<ContourLineType>x</ContourLineType>", 1, 5},
    };
    // 12 fits a byte but is above 9, so it becomes 8, while 9 itself is kept. 256 does not fit and
    // gives the default 1, whereas 255 still fits and becomes 8. A missing element, as in the last
    // row, gives the default too.
    for (const Case &c : cases) {
        auto p = Read(OneSet(QByteArray("<Drawing><AdvancedParams>") + c.Xml + "</AdvancedParams></Drawing>"));
        EXPECT_EQ(Adv(*p).ContourLineType, c.Contour) << c.Xml;
        EXPECT_EQ(Adv(*p).ButtsLineType, c.Butts) << c.Xml;
    }
    // A set of fewer than two hexadecimal digits reads as its default.
    auto p = Read(OneSet("<Specification><FileFormats>9</FileFormats></Specification>"
                         "<Assembly><SelectedViews>F</SelectedViews></Assembly>"
                         "<AssemblyOnBoxes><SelectedViews>0a</SelectedViews></AssemblyOnBoxes>"));
    TCreateDrawingsParamsSet &set = *p->ActiveSet();
    // The single digits "9" and "F" are not taken as values: the file formats and the views keep
    // their defaults. "0a" has the two digits needed, is accepted in lower case and is written
    // back in upper case.
    EXPECT_EQ(set.Specif->FileFormats, 1 << ffLDW);
    EXPECT_EQ(set.Assembly->AsmViews, 0x55);
    EXPECT_EQ(set.AssemblyOnBoxes->AsmViews, 0x0A);
    EXPECT_TRUE(p->SaveToBytes().contains("<SelectedViews>0A</SelectedViews>"));
}

// The name widths of a settings file are clamped to the window's range 1..100
// (a width of 2,000,000,000 would pad every name to 4 GB); the names are built
// with the clamped widths.
TEST_F(DrawingsTest, NameWidthsClampedToTheWindowsRange)
{
    struct Case
    {
        const char *Value;
        int Width;
    };
    const Case cases[] = {
        {"2000000000", 100}, {"101", 100}, {"100", 100}, {"7", 7}, {"1", 1}, {"0", 1}, {"-5", 1}, {"-2147483648", 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Value);
        // Without this switch the widths would be read but not used when the name is built.
        QByteArray xml = "<Drawing><FormatUseLength>Y</FormatUseLength>";
        for (const char *key : {"FormatLengthArtikul", "FormatLengthZakaz", "FormatLengthIzdelie", "FormatLengthPosition"})
            xml += QByteArray("<") + key + ">" + c.Value + "</" + key + ">";
        // Params() keeps the tree it has loaded; without this each row after the first would see
        // the first row's widths.
        FreeCreateDrawingsParams();
        WriteFile(TCreateDrawingsParams::DefaultFileName(), OneSet(xml + "</Drawing>"));
        const TCreateDrawingsParamsDrawing &d = *Params().ActiveSet()->Drawing;
        EXPECT_EQ(d.FormatLengthArtikul, c.Width);
        EXPECT_EQ(d.FormatLengthZakaz, c.Width);
        EXPECT_EQ(d.FormatLengthIzdelie, c.Width);
        EXPECT_EQ(d.FormatLengthPosition, c.Width);
        // FormatName takes its widths from the shared settings, which is why the file goes through
        // the accessor here and not through Read. At width 100 the result is the 7 behind 99
        // filling characters; at width 1 it is the 7 alone.
        EXPECT_EQ(TDrawingCalc::FormatName(QStringLiteral("%P"), {}, {}, {}, QStringLiteral("7"), {}).size(), c.Width);
    }
}

TEST_F(DrawingsTest, FilterMasks)
{
    // Missing: the default mask; present but empty: none; any child name counts.
    auto missing = Read(OneSet("<Drawing><AdvancedParams/></Drawing>"));
    EXPECT_EQ(Adv(*missing).FastFilter.Exceptions, QStringList{QStringLiteral("Гвоздь*")});
    EXPECT_EQ(Adv(*missing).ButtFilter.Exceptions, QStringList{QStringLiteral("Технологич*")});
    EXPECT_TRUE(Adv(*missing).FastFilter.DrawUnChecked);
    auto empty = Read(OneSet("<Drawing><AdvancedParams><FastenersExceptions/>"
                             "<FastenersUserChecked><x>b</x><y>a</y><z>b</z></FastenersUserChecked>"
                             "</AdvancedParams></Drawing>"));
    EXPECT_TRUE(Adv(*empty).FastFilter.Exceptions.isEmpty());
    // The stored b, a, b come out sorted and without the duplicate. The element names x, y and z
    // are ignored, and saving gives the entries numbered names in the new order.
    EXPECT_EQ(Adv(*empty).FastFilter.UserChecked, (QStringList{"a", "b"}));
    const QByteArray saved = empty->SaveToBytes();
    EXPECT_TRUE(saved.contains("<UserCheckedFastener0>a</UserCheckedFastener0>"));
    EXPECT_TRUE(saved.contains("<UserCheckedFastener1>b</UserCheckedFastener1>"));
    // An empty list must still be written as an element. If it were left out, the next reading
    // would take it as missing and bring the default mask back.
    EXPECT_TRUE(saved.contains("<FastenersExceptions />")) << saved.constData();
}

TEST_F(DrawingsTest, OlderFiles)
{
    // Version 8: names and drawing settings under keys of their own, the
    // active set by name.
    auto p = Read(Root("<Version>8</Version><ActiveSet>Второй</ActiveSet><CreateDrawingsSets>"
                       "<CreateDrawingsSet><SetName>Первый</SetName></CreateDrawingsSet>"
                       "<CreateDrawingsSet><SetName>Второй</SetName><MainParams><MstbDrawing>0.5</MstbDrawing>"
                       "<AutoMstbDraw>N</AutoMstbDraw></MainParams><AdvancedParams><ButtsLineType>2</ButtsLineType>"
                       "</AdvancedParams></CreateDrawingsSet></CreateDrawingsSets>"));
    EXPECT_EQ(p->FReadVersion, 8);
    ASSERT_EQ(p->ParamsSetList.Count(), 2);
    TCreateDrawingsParamsSet &second = *p->ActiveSet();
    // The file names its active set, and the name is turned into an index: "Второй" is the second
    // set, so 1.
    EXPECT_EQ(p->ParamsSetList.ActiveSetIndex, 1);
    EXPECT_EQ(second.Name, QStringLiteral("Второй"));
    // These values stood directly in the set in version 8, under MainParams and AdvancedParams;
    // reading moves them into Drawing and its AdvParams.
    EXPECT_EQ(second.Drawing->MstbDrawing, 0.5);
    EXPECT_FALSE(second.Drawing->AutoMstbDraw);
    EXPECT_EQ(second.Drawing->AdvParams->ButtsLineType, 2);
    // A clone copies it unchanged, name included, and becomes active.
    TNativeXml a, b;
    // Saved before the cloning, because afterwards ActiveSet() is the copy, placed at the end with
    // index 2.
    second.SaveTo(a.Root());
    p->ParamsSetList.CloneActiveParams();
    ASSERT_EQ(p->ParamsSetList.Count(), 3);
    EXPECT_EQ(p->ParamsSetList.ActiveSetIndex, 2);
    p->ActiveSet()->SaveTo(b.Root());
    EXPECT_EQ(a.SaveToBytes(), b.SaveToBytes());

    // An older rotation key and the older name-prefix keys.
    struct Case
    {
        const char *Drawing;
        TRotatePanel Rotate;
        const char *NameDrawing, *NameStamp;
    };
    const Case cases[] = {
        {"<AdvancedParams><AllowRotateContour>N</AllowRotateContour></AdvancedParams>", rpModel, "%I.%P (%N)", "%I.%P"},
        {"<AdvancedParams><AllowRotateContour>Y</AllowRotateContour><RotatePanel>3</RotatePanel></AdvancedParams>",
         rpLengthAxisY, "%I.%P (%N)", "%I.%P"},
        {"<AdvancedParams><AllowRotateContour>Y</AllowRotateContour></AdvancedParams>"
         "<AddNameToPozic>N</AddNameToPozic><NamePozicSeparator>-</NamePozicSeparator>",
         rpAuto, "-%P (%N)", "-%P"},
        {"<AddNameToPozic>Y</AddNameToPozic><FormatNameStamp>%P!</FormatNameStamp>", rpAuto, "%I.%P (%N)", "%P!"},
    };
    for (const Case &c : cases) {
        // A stored RotatePanel beats the older key: Y together with 3 gives rpLengthAxisY. Alone,
        // N gives rpModel and Y gives rpAuto. AddNameToPozic N puts the separator "-" where "%I."
        // stood, so the default turns into "-%P (%N)"; Y keeps "%I.". A template that is stored
        // itself, such as "%P!", is left alone.
        auto q = Read(OneSet(QByteArray("<Drawing>") + c.Drawing + "</Drawing>"));
        const TCreateDrawingsParamsDrawing &d = *q->ActiveSet()->Drawing;
        EXPECT_EQ(d.AdvParams->RotatePanel, c.Rotate) << c.Drawing;
        EXPECT_EQ(d.FormatNameDrawing, QString::fromUtf8(c.NameDrawing)) << c.Drawing;
        EXPECT_EQ(d.FormatNameStamp, QString::fromUtf8(c.NameStamp)) << c.Drawing;
        // The older prefix keys do not touch the library's template.
        EXPECT_EQ(d.FormatNameLibrary, QStringLiteral("%I"));
    }
    // Doors read from the older element when theirs is missing.
    auto doors = Read(OneSet("<AssemblyOnBlocks><AsseblyType>7</AsseblyType></AssemblyOnBlocks>"));
    EXPECT_EQ(doors->ActiveSet()->AssemblyOnDoors->AsseblyType, 7);
}

TEST_F(DrawingsTest, LayoutsAreThePresetsWhateverIsStored)
{
    auto p = Read(OneSet("<Drawing><AlignViews><Page1Index>7</Page1Index><Page2Index>1</Page2Index></AlignViews>"
                         "</Drawing>"));
    const TCreateDrawingsParamsDrawingAlignViews &v = *p->ActiveSet()->Drawing->AlignViews;
    // The stored 7 is ignored and the index is 0, the place of the preset layout.
    EXPECT_EQ(v.Page1Index, 0);
    ASSERT_EQ(v.Page1Items.Count(), 2);
    ASSERT_NE(v.GetPage1(), nullptr);
    // Both templates have a nested TPage1, so the second cast rules out that the page belongs to
    // the other template.
    EXPECT_NE(dynamic_cast<TAlignViewsTemplate1::TPage1 *>(v.GetPage1()), nullptr);
    EXPECT_EQ(dynamic_cast<TAlignViewsTemplate2::TPage1 *>(v.GetPage1()), nullptr);
    EXPECT_NE(v.GetPage1()->FindItem(TAlignObjectType::oTContourDrawers), nullptr);
    EXPECT_EQ(v.GetPage2()->FindItem(TAlignObjectType::oTContourDrawers), nullptr);
}

TEST_F(DrawingsTest, ModesAndBuiltInSets)
{
    TCreateDrawingsParams &p = Params();
    // Taken from the list, so this reference stays on the named set while p.ActiveSet() changes
    // with the mode.
    TCreateDrawingsParamsSet &named = *p.ParamsSetList.ActiveSet();
    EXPECT_EQ(p.ActiveSet(), &named);
    named.Drawing->AdvParams->ButtsLineType = 7;
    // Entering the preview takes over the named set's drawing settings, so the 7 written just
    // before arrives in the preview set.
    p.SetMode(dmPreview);
    EXPECT_EQ(p.ActiveSet(), &p.PreviewSet());
    EXPECT_EQ(p.PreviewSet().Drawing->AdvParams->ButtsLineType, 7);
    // The way back is closed: a value changed in the preview must not reach the named set, which
    // still has 7 after the mode is left.
    p.PreviewSet().Drawing->AdvParams->ButtsLineType = 2;
    p.SetMode(dmDefault);
    EXPECT_EQ(named.Drawing->AdvParams->ButtsLineType, 7);
    p.SetMode(dmContourEditor);
    EXPECT_EQ(p.ActiveSet(), &p.ContourEditorSet());
    p.SetMode(dmSpecifProject);
    EXPECT_EQ(p.ActiveSet(), &p.SpecifProjectSet());
    p.SetMode(dmCuttingBirka);
    EXPECT_EQ(p.ActiveSet(), &p.CuttingBirkaSet());

    // The built-in sets, one column each (preview, contour editor, labels).
    TCreateDrawingsParams fresh;
    // Taken from a fresh tree, since the preview set of the shared one was changed above; the
    // table expects line type 3 there.
    const TCreateDrawingsParamsSet *sets[3] = {&fresh.PreviewSet(), &fresh.ContourEditorSet(), &fresh.CuttingBirkaSet()};
    struct Row
    {
        const char *What;
        // Everything is compared as a double, so switches, enumerators, counts and sizes fit in
        // one table.
        std::function<double(const TCreateDrawingsParamsSet &)> Get;
        double Expected[3];
    };
    // The written return type keeps this a reference; a plain auto return would copy the settings
    // on each access. The same holds for the next lambda.
    const auto d = [](const TCreateDrawingsParamsSet &s) -> const TCreateDrawingsParamsDrawing & { return *s.Drawing; };
    const auto a = [](const TCreateDrawingsParamsSet &s) -> const TCreateDrawingsParamsDrawingAdvanced & {
        return *s.Drawing->AdvParams;
    };
    // The contour editor's column differs most: AutoMstbDraw is off, the fixed scale is 0.1 and
    // its scale table has no rows, while the other two have 29 rows and scale automatically. The
    // labels' column switches off much that the preview draws, such as the overall size, hole axes
    // and edges.
    const Row rows[] = {
        {"Shtamp", [](auto &s) { return s.Shtamp->ShtampType; }, {shtNone, shtNone, shtNone}},
        {"CurrentBase", [&](auto &s) { return d(s).CurrentBase; }, {bt2DLeftBottom, bt2DLeftBottom, bt2DLeftBottom}},
        {"GabaritSize", [&](auto &s) { return d(s).GabaritSize; }, {gsDetail, gsDetail, gsNone}},
        {"DrawFastSizes", [&](auto &s) { return d(s).DrawFastSizes; }, {0, 1, 0}},
        {"DrawFastImmediate", [&](auto &s) { return d(s).DrawFastImmediate; }, {0, 1, 0}},
        {"HoleGroupStyle", [&](auto &s) { return d(s).HoleGroupStyle; }, {hgsNone, hgsFastener, hgsNone}},
        {"FastSizeType", [&](auto &s) { return d(s).FastSizeType; }, {0, fstCepnoy, 0}},
        {"AutoMstbDraw", [&](auto &s) { return d(s).AutoMstbDraw; }, {1, 0, 1}},
        {"MstbDrawing", [&](auto &s) { return d(s).MstbDrawing; }, {1.0, 0.1, 1.0}},
        {"scale rows", [&](auto &s) { return d(s).MstbList.Count(); }, {29, 0, 29}},
        {"DrawUnChecked", [&](auto &s) { return a(s).FastFilter.DrawUnChecked && a(s).ButtFilter.DrawUnChecked; }, {1, 1, 1}},
        {"exclusions", [&](auto &s) { return a(s).FastFilter.Exceptions.size(); }, {0, 0, 0}},
        {"RotatePanel", [&](auto &s) { return a(s).RotatePanel; }, {rpModel, rpModel, rpModel}},
        {"ContourBlankType", [&](auto &s) { return a(s).ContourBlankType; }, {cbtDraw, cbtDraw, cbtNotDraw}},
        {"DrawTexturDirection", [&](auto &s) { return a(s).DrawTexturDirection; }, {1, 0, 0}},
        {"PanelBentAddTopView", [&](auto &s) { return a(s).PanelBentAddTopView; }, {0, 1, 0}},
        {"DrawSizesForArcCircle", [&](auto &s) { return a(s).DrawSizesForArcCircle; }, {0, 1, 0}},
        {"DrawTorecViews", [&](auto &s) { return a(s).DrawTorecViews; }, {0, 1, 0}},
        {"HoleAxisDraw", [&](auto &s) { return a(s).HoleAxisDraw; }, {1, 1, 0}},
        {"HoleAxisLength", [&](auto &s) { return a(s).HoleAxisLength; }, {2, 2, 2}},
        {"SizesHolesInfoCountSym", [&](auto &s) { return a(s).SizesHolesInfoCountSym; }, {5, 999, 5}},
        {"SizesHelpSizeDraw", [&](auto &s) { return a(s).SizesHelpSizeDraw; }, {1, 1, 0}},
        {"TableHolesCoordDrawHoleNumbers", [&](auto &s) { return a(s).TableHolesCoordDrawHoleNumbers; }, {0, 1, 0}},
        {"CutsDrawSpecznak", [&](auto &s) { return a(s).CutsDrawSpecznak; }, {1, 0, 0}},
        {"ButtsLineType", [&](auto &s) { return a(s).ButtsLineType; }, {3, 3, 1}},
        {"ButtsDrawType", [&](auto &s) { return a(s).ButtsDrawType; }, {bdFull, bdShort, bdNone}},
        {"ButtsSPCPositionForDrawing", [&](auto &s) { return a(s).ButtsSPCPositionForDrawing; }, {1, 1, 0}},
        {"PlasticsTableDraw", [&](auto &s) { return a(s).PlasticsTableDraw; }, {0, 1, 0}},
        {"band table width", [&](auto &s) { return a(s).OutInfoFormatButts.Item(0)->Width(); }, {65, 0, 65}},
        {"facing table width", [&](auto &s) { return a(s).OutInfoFormatPlastics.Item(0)->Width(); }, {0, 0, 0}},
        {"TableOperNextList", [&](auto &s) { return d(s).ElemsPage->TableOperNextList; }, {0, 0, 0}},
        {"page layouts", [&](auto &s) { return d(s).AlignViews->Page1Items.Count() + d(s).AlignViews->Page2Items.Count(); }, {2, 2, 2}},
        {"assembly overall sizes", [](auto &s) { return s.Assembly->ModelViewParams.ShowGabaritSizes; }, {1, 1, 1}},
    };
    // Expectations and not assertions, so one run reports each wrong cell, with its row and set.
    for (const Row &r : rows)
        for (int i = 0; i < 3; ++i)
            EXPECT_DOUBLE_EQ(r.Get(*sets[i]), r.Expected[i]) << r.What << " in set " << i;
    // The built-in set excludes nothing, as the row of exclusions shows, but the default mask is
    // still there in DefFilter.
    EXPECT_EQ(a(fresh.ContourEditorSet()).FastFilter.DefFilter, QStringLiteral("Гвоздь*"));
    // The project-specification set is read from the file; the others never are.
    EXPECT_TRUE(fresh.SaveToBytes().contains("<SpecifProjectSet>"));
}

TEST_F(DrawingsTest, SetListOperations)
{
    TCreateDrawingsParamsSetList &list = Params().ParamsSetList;
    list.CloneActiveParams();
    // The clone has the name of its source, so it needs a new one before the names can tell the
    // two apart.
    list.Items[1]->Name = QStringLiteral("Второй");
    QStringList names;
    list.GetSetList(names);
    EXPECT_EQ(names, (QStringList{"Стандартная", "Второй"}));
    list.SetIndexByName(QStringLiteral("нет такой"));
    // An unknown name leaves the index alone; it is still 1 from the cloning, which made the copy
    // active.
    EXPECT_EQ(list.ActiveSetIndex, 1);
    list.DeleteActiveParams();
    EXPECT_EQ(list.Count(), 1);
    // The set at index 1 is gone, so the index moves back to the one that is left.
    EXPECT_EQ(list.ActiveSetIndex, 0);
    // The last set stays: there is always a set to draw with.
    list.DeleteActiveParams();
    ASSERT_EQ(list.Count(), 1);
    EXPECT_NE(list.ActiveSet(), nullptr);
}

// --- scales, title block, specification, assemblies ----------------------------

TEST_F(DrawingsTest, ScaleTable)
{
    TCreateDrawingsParamsDrawing &d = *Params().ActiveSet()->Drawing;
    const TMstbList &table = d.MstbList;
    ASSERT_EQ(table.Count(), 29);
    EXPECT_EQ(table.Koef, 300);
    struct Case
    {
        double Size, Scale;
    };
    // The scales agree with 300 divided by a dimension and rounded to three places: 300 / 700
    // gives 0.429, 300 / 1600 gives 0.188. Size 1250 gives 0.231, which is 300 / 1300 and not 300
    // / 1250 = 0.24, so a size between two rows takes the larger dimension.
    for (const Case c : {Case{1250, 0.231}, {3500, 0.1}, {150, 1.5}, {700, 0.429}, {1600, 0.188}, {2400, 0.125}})
        EXPECT_DOUBLE_EQ(table.GetMstbDrawing(c.Size), c.Scale) << c.Size;
    d.AutoMstbDraw = false;
    d.MstbDrawing = 0.33333;
    // The table follows the drawing settings of the active set: with AutoMstbDraw off the size no
    // longer matters, and the fixed scale is rounded to three places, 0.33333 to 0.333.
    EXPECT_DOUBLE_EQ(table.GetMstbDrawing(1250), 0.333);
    // The plain quotient, without rounding and independent of the switch turned off above.
    EXPECT_DOUBLE_EQ(TMstbList::CalcMstbDrawing(300, 900), 300.0 / 900);

    TMstbList read;
    TNativeXml xml;
    xml.LoadFromBytes("<Scopes><Koef>250</Koef><Scope><Dimension>1000</Dimension><Scope_mstb>0.3</Scope_mstb></Scope>"
                      "<Scope><Dimension>500</Dimension><Scope_mstb>0.6</Scope_mstb></Scope>"
                      "<Scope><Dimension>800</Dimension><Scope_mstb>0</Scope_mstb></Scope>"
                      "<Scope><Dimension>900</Dimension><Scope_mstb>-2</Scope_mstb></Scope></Scopes>");
    read.LoadFrom(xml.Root());
    // Sorted; rows without a scale above 0 are dropped.
    ASSERT_EQ(read.Count(), 2);
    // The file has 1000 before 500; the rows are put in ascending order on reading.
    EXPECT_EQ(read.Items[0].MaxGab, 500);
    EXPECT_EQ(read.Items[1].MaxGab, 1000);
    EXPECT_EQ(read.Koef, 250);
    xml.LoadFromBytes("<Scopes><Koef>250</Koef></Scopes>");
    // Read into the same object again: a table without rows is replaced by the defaults as a
    // whole, so its 250 is dropped as well and Koef is 300.
    read.LoadFrom(xml.Root());
    EXPECT_EQ(read.Count(), 29);
    EXPECT_EQ(read.Koef, 300);

    // A fixed scale not above 0 reads as 1.
    for (const char *v : {"0", "-3"}) {
        auto p = Read(OneSet(QByteArray("<Drawing><MstbDrawing>") + v + "</MstbDrawing></Drawing>"));
        EXPECT_EQ(p->ActiveSet()->Drawing->MstbDrawing, 1.0) << v;
    }
}

TEST_F(DrawingsTest, TitleBlockSpecificationAndAssemblies)
{
    // A title block that belongs to no set has neither a type nor a file; the defaults tested next
    // are given by the set.
    TCrDrawingShtamp never;
    EXPECT_EQ(never.ShtampType, shtNone);
    EXPECT_TRUE(never.UserFileName.isEmpty());
    TCreateDrawingsParamsSet &set = *Params().ActiveSet();
    EXPECT_EQ(set.Shtamp->ShtampType, shtMebShtamp);
    EXPECT_EQ(set.Shtamp->UserFileName, QStringLiteral("MebStmpN.frw"));
    set.Shtamp->ShtampType = shtUser;
    EXPECT_FALSE(set.Shtamp->NeedWriteToFormat());
    // GetAutoWidth looks at the title block of the active set. While NeedWriteToFormat() is false,
    // as with the user's own block, it gives 0; with shtA4 it returns the width it was handed.
    EXPECT_EQ(TOutInfoFormat::GetAutoWidth(40), 0);
    set.Shtamp->ShtampType = shtA4;
    EXPECT_TRUE(set.Shtamp->NeedWriteToFormat());
    EXPECT_EQ(TOutInfoFormat::GetAutoWidth(40), 40);

    set.Specif->ModelBlocksValue = true;
    EXPECT_TRUE(set.Specif->ModelBlocks());
    Params().MakeForSelected = true;
    // ModelBlocks() combines the stored switch with MakeForSelected: drawing for selected objects
    // turns it off even where the set asks for it.
    EXPECT_FALSE(set.Specif->ModelBlocks());

    EXPECT_EQ(set.Assembly->AsmViews, (1 << avFront) | (1 << avLeft) | (1 << avTop) | (1 << avStandart));
    EXPECT_EQ(set.Assembly->AsseblyType, 40);
    // The mask is written in hexadecimal: 55 is 0101 0101, the bits 0, 2, 4 and 6 of the four
    // views above.
    EXPECT_TRUE(Params().SaveToBytes().contains("<SelectedViews>55</SelectedViews>"));
    EXPECT_EQ(set.Specif->FileFormats, 1 << ffLDW);
    EXPECT_EQ(Params().SchemeAssembly.SpreadY, 0.3);
    EXPECT_EQ(Params().FastenerTable.CellWidth, 30);
}

// --- column formats ----------------------------------------------------------------

TEST_F(DrawingsTest, ColumnFormats)
{
    TOutInfoFormatPanel panel;
    ASSERT_EQ(panel.Count(), 30);
    EXPECT_EQ(panel.VisibleCount(), 12);
    // The index counts sub-columns, not items. Position, name and count take 0 to 2, the three
    // size columns of two sub-columns each take 3 to 8, the groove is 9, the four edge signs take
    // 10 to 13 and the note is 14. Anything beyond gives null.
    EXPECT_EQ(panel.VisibleColItem(9)->Column, octPaz);
    EXPECT_EQ(panel.VisibleColItem(3)->Column, octZagotovka);
    EXPECT_EQ(panel.VisibleColItem(14)->Column, ctDescription);
    EXPECT_EQ(panel.VisibleColItem(15), nullptr);
    // The size columns have two header rows and set the height for the whole table.
    EXPECT_EQ(panel.MaxRowCount(), 2);
    EXPECT_EQ(panel.Item(12)->Caption(), QStringLiteral("Артикул[L1]"));
    panel.Item(7)->ShortCaption = QStringLiteral("Кол.");
    // A short caption, once set, takes the place of the full one.
    EXPECT_EQ(panel.Item(7)->Caption(), QStringLiteral("Кол."));
    panel.Item(7)->SetWidth(-5);
    // A negative width is stored as 0, here and when a file is read.
    EXPECT_EQ(panel.Item(7)->Width(), 0);
    std::vector<int> visible;
    panel.DoAction([&](TOutInfoFormatItem &, int n) { visible.push_back(n); });
    EXPECT_EQ(visible.size(), 12u);
    // DoAction numbers the visible items from 0, so the last of 12 is 11, although the same column
    // has index 14 when sub-columns are counted.
    EXPECT_EQ(visible.back(), 11);
    TOutInfoFormatAssemblyOnBlock onBlock;
    EXPECT_EQ(onBlock.VisibleCount(), 5);
    EXPECT_EQ(TOutInfoFormatGOST().Count(), 7);
    EXPECT_EQ(TOutInfoFormatButts().Item(0)->Width(), 65);
    onBlock.AddNumberColumn(true);
    EXPECT_EQ(onBlock.Item(0)->Column, ctNumber);
    // Index is renewed to match the place, so the columns behind the number column are counted on
    // from 1.
    EXPECT_EQ(onBlock.Item(0)->Index, 0);
    EXPECT_EQ(onBlock.Item(1)->Index, 1);

    // A stored list of two columns: those first, the other defaults near
    // their places; an unknown kind is passed over.
    TNativeXml xml;
    xml.LoadFromBytes("<F><FormatVersion>2</FormatVersion>"
                      "<Item><UID>octName</UID><Visible>N</Visible><Width>-4</Width></Item>"
                      "<Item><UID>noSuchColumn</UID></Item>"
                      "<Item><UID>octPosition</UID><ShortCaption>П</ShortCaption><Width>12.5</Width></Item>"
                      "<Item><UID>octName</UID><Visible>Y</Visible></Item></F>");
    TOutInfoFormatPanel read;
    read.LoadFrom(xml.Root());
    ASSERT_EQ(read.Count(), 30);
    // ctNumber keeps its place 0; the others follow the stored two in their order.
    EXPECT_EQ(read.Item(0)->Column, ctNumber);
    EXPECT_EQ(read.Item(1)->Column, octName);
    // The file has octName twice. The first entry, with N, decides, and the second neither shows
    // the column nor adds another.
    EXPECT_FALSE(read.Item(1)->Visible);
    EXPECT_EQ(read.Item(1)->Width(), 0);
    EXPECT_EQ(read.Item(2)->Column, octPosition);
    EXPECT_EQ(read.Item(2)->Caption(), QStringLiteral("П"));
    EXPECT_EQ(read.Item(2)->Width(), 12.5);
    EXPECT_EQ(read.Item(3)->Column, octDetail);
    // The defaults that are not stored keep their own order behind the stored two, so the note
    // column stays last.
    EXPECT_EQ(read.Item(29)->Column, ctDescription);
    // Every default column once.
    std::set<int> kinds;
    for (int i = 0; i < read.Count(); ++i)
        kinds.insert(read.Item(i)->Column);
    // Together with the count of 30 this proves that no column is doubled or lost.
    EXPECT_EQ(kinds.size(), 30u);
    // Written back and read again: the same columns.
    TNativeXml out;
    read.SaveTo(out.Root());
    TOutInfoFormatPanel again;
    again.LoadFrom(out.Root());
    for (int i = 0; i < 30; ++i)
        EXPECT_EQ(again.Item(i)->Column, read.Item(i)->Column) << i;
    // Without a version the defaults stay.
    xml.LoadFromBytes("<F><Item><UID>octName</UID></Item></F>");
    again.LoadFrom(xml.Root());
    EXPECT_EQ(again.Item(0)->Column, ctNumber);

    // Version 1 matches by caption, which a language change loses.
    const QByteArray v1 = "<F><FormatVersion>1</FormatVersion><Item><Caption>Поз.</Caption><Visible>N</Visible>"
                          "</Item></F>";
    xml.LoadFromBytes(v1);
    TOutInfoFormatPlastics plastics;
    // Built while the captions are Russian, so the stored "Поз." finds its column and hides it.
    plastics.LoadFrom(xml.Root());
    EXPECT_EQ(plastics.Item(0)->Column, pctPosition);
    EXPECT_FALSE(plastics.Item(0)->Visible);

    // The folder goes away with this object at the end of the test, one more reason to reset the
    // catalogue folder below.
    QTemporaryDir dir;
    QDir().mkpath(dir.filePath("en/LC_MESSAGES"));
    WriteFile(dir.filePath("en/LC_MESSAGES/default.mo"), MakeMo({{"Поз.", "Pos."}}));
    TLocalization::SetCatalogueFolder(dir.path());
    TLocalization::SetLanguage(QStringLiteral("en"));
    // Must be created after the language is set, so that its captions are English. The same bytes
    // are read again, but "Поз." now matches no column and the N has no effect.
    TOutInfoFormatPlastics english;
    english.LoadFrom(xml.Root());
    // Language and catalogue are global; they are put back before the checks, so later tests do
    // not meet English captions.
    TLocalization::SetCatalogueFolder(QString());
    TLocalization::SetLanguage(QStringLiteral("ru"));
    TLocalization::SetLanguage(QString());
    // Still "Pos." after the language has been put back: the caption was kept in the item and is
    // not looked up again.
    EXPECT_EQ(english.Item(0)->CaptionOrig, QStringLiteral("Pos."));
    EXPECT_TRUE(english.Item(0)->Visible);
}

// Every column of every default column set: kind, caption, shown or hidden,
// cell format, header rows x sub-columns and width, as the tables of the
// column formats give them.
TEST_F(DrawingsTest, DefaultColumnSetsCarryTheirCaptions)
{
    // Turns each column into one line of text, so a whole set can be compared as a list. Usual
    // values are left out: the 1x1 layout and the width 0 are not written, so a size column reads
    // "octZagotovka Заготовка float 2x2" and the first band column ends in "w65".
    const auto describe = [](const TOutInfoFormat &F) {
        QStringList r;
        // Indexed by ColFormat, so the order of these texts must follow the values of that
        // enumeration, with "-" for 0.
        static const char *const formats[] = {"-", "int", "float", "str"};
        for (int i = 0; i < F.Count(); ++i) {
            const TOutInfoFormatItem &c = *F.Item(i);
            QString line = QString::fromLatin1(OutInfoColumnTypeName(c.Column)) + QLatin1Char(' ') + c.Caption() +
                           (c.Visible ? QString() : QStringLiteral(" hidden")) + QLatin1Char(' ') +
                           QLatin1String(formats[c.ColFormat]);
            if (c.RowCount != 1 || c.ColCount != 1)
                line += QStringLiteral(" %1x%2").arg(c.RowCount).arg(c.ColCount);
            if (c.Width() != 0)
                line += QStringLiteral(" w%1").arg(c.Width());
            r << line;
        }
        return r;
    };
    const QStringList panel{
        "ctNumber № hidden int", "octPosition Поз. str", "octName Наименование str",
        "octDetail Код детали hidden str", "octMaterial Материал hidden str", "octArticul Артикул hidden str",
        "octThickness Толщина hidden float", "octCount Кол-во int", "octZagotovka Заготовка float 2x2",
        "octDetalBezOblic Деталь без облиц. float 2x2", "octGotovayaDetal Готовая деталь float 2x2",
        "octPaz Паз str", "octOblicovkeL1Art Артикул[L1] hidden str", "octOblicovkaL1 Обозначение[L1] str",
        "octOblicovkeL2Art Артикул[L2] hidden str", "octOblicovkaL2 Обозначение[L2] str",
        "octOblicovkeW1Art Артикул[W1] hidden str", "octOblicovkaW1 Обозначение[W1] str",
        "octOblicovkeW2Art Артикул[W2] hidden str", "octOblicovkaW2 Обозначение[W2] str",
        "octOblicovkaLLWW Облицовка[LLWW] hidden str", "octPlasticTop Пластик (лицевая) hidden str",
        "octPlasticTopArt Пластик (лицевая) Арт. hidden str", "octPlasticBottom Пластик (нелицевая) hidden str",
        "octPlasticBottomArt Пластик (нелицевая) Арт. hidden str", "octOrient Ориентация hidden str",
        "ctUserProperty1 Свойство1 hidden str", "ctUserProperty2 Свойство2 hidden str",
        "ctUserProperty3 Свойство3 hidden str", "ctDescription Примечание str"};
    // On a block sheet the same columns, five of them shown.
    QStringList onBlock = panel;
    // octOblicovkaLLWW is hidden in the panel's list and shown here, so the marks have to be set
    // anew and not just added.
    const QSet<QString> shownOnBlock{"octPosition", "octName", "octCount", "octZagotovka", "octOblicovkaLLWW"};
    for (QString &l : onBlock) {
        // Clears the mark on each line first; the lines not among the five get it back below.
        l.remove(QStringLiteral(" hidden"));
        // The kind is the first word of the line; captions may contain spaces, so the rest cannot
        // be split this way.
        if (!shownOnBlock.contains(l.section(QLatin1Char(' '), 0, 0))) {
            // The mark stands between caption and format, so the last format word is searched for
            // and not the end of the line, where a layout such as "2x2" may follow. "octPaz Паз
            // str" becomes "octPaz Паз hidden str".
            const qsizetype at = l.lastIndexOf(QRegularExpression(QStringLiteral(" (int|float|str)")));
            l.insert(at, QStringLiteral(" hidden"));
        }
    }
    struct Case
    {
        const char *Name;
        // Held through the base class, so one loop can handle the different sets; the virtual
        // behaviour of each comes from the object made in the table.
        std::unique_ptr<TOutInfoFormat> Format;
        QStringList Columns;
    };
    Case cases[] = {
        {"Panel", std::make_unique<TOutInfoFormatPanel>(), panel},
        {"AssemblyOnBlock", std::make_unique<TOutInfoFormatAssemblyOnBlock>(), onBlock},
        {"Assembly", std::make_unique<TOutInfoFormatAssembly>(),
         {"ctNumber № hidden int", "actPosition Поз. str", "actName Наименование str",
          "actDetail Код детали hidden str", "actArticul Артикул hidden str", "actCount Кол-во int",
          "ctUserProperty1 Свойство1 hidden str", "ctUserProperty2 Свойство2 hidden str",
          "ctUserProperty3 Свойство3 hidden str", "ctDescription Примечание str"}},
        {"GOST", std::make_unique<TOutInfoFormatGOST>(),
         {"gctNil Ф-т -", "gctNil Зона -", "octPosition Поз. -", "gctObozn Обозначение -",
          "octName Наименование -", "octCount Кол-во -", "ctDescription Примеч. -"}},
        {"Butts", std::make_unique<TOutInfoFormatButts>(),
         {"bctMaterial Наименование облиц. - w65", "bctSign Обозн. - w19", "bctThickness Толщина - w15",
          "bctWidth Ширина hidden - w15", "bctOverhung Свес hidden - w11", "bctButtType Лента hidden - w13",
          "bctClipPanel Подрез - w11", "bctCutIndex Отрез - w14"}},
        {"SpecifButts", std::make_unique<TOutInfoFormatSpecifButts>(),
         {"ctNumber № hidden int", "bctPosition Поз. str", "bctMaterial Наименование облиц. hidden str",
          "bctArticul Артикул hidden str", "bctSign Обозн. str", "bctCount Кол-во int", "bctLength Длина float",
          "bctWidth Ширина float", "bctThickness Толщина float", "ctDescription Примечание str"}},
        {"Plastics", std::make_unique<TOutInfoFormatPlastics>(),
         {"pctPosition Поз. str", "pctMaterial Материал str", "pctArticul Артикул str",
          "pctThickness Толщина float"}},
        {"PanelDeliveryList", std::make_unique<TOutInfoFormatPanelDeliveryList>(),
         {"octPosition Поз. str", "octMaterial Материал str", "octName Наименование str",
          "octDetail Код детали str", "octCountInProduc Количество int 2x2",
          "octGotovayaDetal Готовая деталь float 2x2"}},
        {"AssemblyDeliveryList", std::make_unique<TOutInfoFormatAssemblyDeliveryList>(),
         {"ctNumber № hidden int", "actPosition Поз. str", "actName Наименование str",
          "actCountInProduc Количество int 2x2"}},
        {"HierarchyBlock", std::make_unique<TOutInfoFormatHierarchyBlock>(), {"actName Наименование str"}},
    };
    for (Case &c : cases) {
        // The constructor has already filled the set, as the 30 columns of a new panel format
        // show, so Init() must build the list anew: appending would double each column.
        c.Format->Init();
        EXPECT_EQ(describe(*c.Format), c.Columns) << c.Name;
    }
}
