/*
 * Tests the settings object from file to memory and back, then its parts. The fixture supplies a
 * temporary folder tree and a separate drafting state; Make() builds a TVtParams over them,
 * Reload() fills its sections from Settings.xml and SaveToIni() merges them into that file. Tests
 * usually read the result through a second object, so values can't come from memory. Warnings
 * gather in Messages(), and failures reach a recording dialog interface. The later tests feed
 * single sections, the folder table and property-based objects from XML documents in memory.
 * Language, program folders and the dialog interface are program-wide and are put back after use.
 */
#include "core/CutParameters.h"
#include "core/DraftModule.h"
#include "core/LocaleTexts.h"
#include "core/Localization.h"
#include "core/MessageList.h"
#include "core/SettingsValues.h"
#include "core/MessageDialogs.h"
#include "core/VorParams.h"
#include "core/VorParamsPaths.h"
#include "core/VorParamsSections.h"
#include "core/XmlObject.h"
#include "platform/NativeXml.h"
#include "platform/Registry.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "NullDialogs.h"

#include "MoFile.h"
#include "TempSettings.h"

#include <functional>
#include <map>
#include <sys/stat.h>
#include <unistd.h>
#include <string>
#include <vector>

namespace {

// A file that can't be opened reads as an empty array without a failure of its own; the comparison
// in the calling test has to notice it.
QByteArray ReadAll(const QString &Name)
{
    QFile f(Name);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Creates the parent folders too. Writing to FileName + "/inside" therefore puts a folder where
// the settings file belongs, which the failed-save tests use.
void WriteAll(const QString &Name, const QByteArray &Data)
{
    QDir().mkpath(QFileInfo(Name).path());
    QFile f(Name);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(Data);
}

// Program, settings, home and configuration folders of their own: nothing is
// written under the real user profile.
class VorParamsTest : public ::testing::Test
{
protected:
    // The exclude list and the shared drafting state outlive a test, so they are reset for the
    // next one.
    void TearDown() override
    {
        TDialogs::ClearExcludeList();
        DraftModuleState() = TDraftModuleState();
    }
    QString Dir(const QString &Sub) const { return Temp.Dir(Sub); }
    // The object isn't loaded yet: a test calls Reload() when it wants the file's content. The
    // false turns off saving on destruction, so dropping the object leaves the file alone.
    std::unique_ptr<TVtParams> Make(IRegistry *Registry = nullptr)
    {
        return std::make_unique<TVtParams>(FileName, false, &Draft, Registry);
    }

    // Has to stay the first member: the constants below are initialised from it, in order of
    // declaration.
    TTempSettings Temp;
    const QString Program = Temp.Program, Settings = Temp.Settings;
    const QString Documents = Temp.Dir("home/Documents/Vorta10/");
    const QString FileName = Settings + "Settings.xml";
    TDraftModuleState Draft;
};

// ---------------------------------------------------------------------------
// Folders

TEST_F(VorParamsTest, SettingsFolderBesideTheProgramElseInTheUsersConfiguration)
{
    SetProgramFolders(Program);
    // The settings folder beside the program exists here, so it is chosen and no folder is made in
    // the user's configuration.
    EXPECT_EQ(SettingsFolder(), Settings);
    EXPECT_FALSE(QDir(Dir("home/.config/Vorta10")).exists());

    QDir(Settings).removeRecursively();
    // The choice is made in this call, so it is repeated after the folder is removed; the fallback
    // folder is then created.
    SetProgramFolders(Program);
    EXPECT_EQ(SettingsFolder(), Dir("home/.config/Vorta10") + "/");
    EXPECT_TRUE(QDir(SettingsFolder()).exists());
    EXPECT_FALSE(QDir(Settings).exists());   // never made beside the program
    SetProgramFolders(Program, Settings);
}

// ---------------------------------------------------------------------------
// The settings file

TEST_F(VorParamsTest, SavesMergeIntoTheFileAndRepeatByteForByte)
{
    WriteAll(FileName, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                       "<Options><Foreign><Key>Keep me</Key></Foreign>"
                       "<Main><Language>en</Language><Stale>x</Stale></Main></Options>");
    auto p = Make();
    p->Reload();   // a root of another name is read through
    EXPECT_EQ(p->Main()->ActiveLanguage, "en");
    p->Main()->AddFileToList("/home/u/a.q3d");
    p->GetFormParams(QByteArray("TMainForm")).WriteInteger("Left", 12);
    p->SaveToIni();
    const QByteArray first = ReadAll(FileName);
    // The second save merges into the first one's result. Equal bytes show that the merge replaces
    // our sections instead of adding them again.
    p->SaveToIni();
    EXPECT_EQ(ReadAll(FileName), first);

    TNativeXml doc;
    doc.LoadFromBytes(first);
    const TXmlNode root = doc.Root();
    // The file's root was called Options; saving renames it.
    EXPECT_EQ(root.Name(), "Settings");
    // The foreign section stays first; ours follow in their order.
    ASSERT_GE(root.NodeCount(), 16);
    EXPECT_EQ(root.Nodes(0).Name(), "Foreign");
    EXPECT_EQ(root.Nodes(0).ReadString("Key"), "Keep me");
    EXPECT_EQ(root.Nodes(1).Name(), "Main");
    // An unknown section is carried over, but an unknown key within one of our own sections is
    // dropped.
    EXPECT_FALSE(root.Nodes(1).FindNode("Stale"));
    EXPECT_EQ(root.Nodes(2).Name(), "Furniture");
    // Fifteen sections of ours take places 1 to 15 after the foreign one at 0, which makes the
    // sixteen nodes asked for above.
    EXPECT_EQ(root.Nodes(15).Name(), "FormData");
    EXPECT_TRUE(first.startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Settings>\n  <"));

    auto q = Make();
    q->Reload();
    EXPECT_EQ(q->Main()->ListOpenFiles, QStringList{"/home/u/a.q3d"});
    EXPECT_EQ(q->GetFormParams(QByteArray("TMainForm")).ReadInteger("Left"), 12);
}

TEST_F(VorParamsTest, EveryValueSurvivesASaveAndReload)
{
    auto p = Make();
    p->Main()->DigitsCount = 5;
    p->Main()->ListOpenCabinets = {"a", "b c"};
    p->GLPar()->ActiveColor = 0x00123456;
    p->GLPar()->CapturePlaneTransparency = 0.125;
    // Kept as a float, and it must come back as exactly the same float, unlike 0.125, which binary
    // holds without rounding.
    p->GLPar()->SmoothArc = 0.1f;
    p->GLPar()->Scripts->SetHotKey("/s/one.js", 113);
    p->Colors()->LskSize = 7;
    p->Mebel()->Gabarits()->Width = 640.5;
    p->Mebel()->Offsets()->Top = 3;
    p->Lines()->WidthCustom = 0.35;
    // The drafting values live outside the settings object, which saves them through the pointer
    // given in Make().
    Draft.LineTypeColors[2] = {0x0000FF, false};
    p->Text()->Napravlen = -2;
    p->Text()->FontName = "Осифонт";
    Draft.ParRazmer.tosuraz = 3;
    Draft.ParStrih.SetTypStrih(4);
    Draft.HatchLinePattern = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 255};
    Draft.ZoomFactor = 2.5;
    p->Drawing()->MasStep = {"7"};
    p->PrintModelParams()->FastDrawStyle = fdsOnlyBody;
    // A mask, a blank and a quote mark, so the list's quoting is exercised on the way out and
    // back.
    p->PrintModelParams()->PositionsExceptions = {"*fasad*", "two words", "q\"uote"};
    p->ModelTree()->FFlat = true;
    TFurnPositionOptions fp{};
    fp.SetDefault();
    fp.FRecursivePositions = true;
    fp.FComparisonAccuracyType = 4;
    p->SetFurnPositions(fp);
    p->Paths()->TEMP.SetPath(Dir("autosave"));
    // A missing autosave folder would be replaced by the default one on loading, so it has to
    // exist before q reads the file.
    QDir().mkpath(Dir("autosave"));
    p->SaveToIni();

    // A drafting state of its own: with the shared one, the checks would see what p's side had put
    // there.
    TDraftModuleState other;
    TVtParams q(FileName, false, &other);
    q.Reload();
    EXPECT_EQ(q.Main()->DigitsCount, 5);
    EXPECT_EQ(q.Main()->ListOpenCabinets, (QStringList{"a", "b c"}));
    EXPECT_EQ(q.GLPar()->ActiveColor, 0x00123456u);
    EXPECT_EQ(q.GLPar()->CapturePlaneTransparency, 0.125);
    EXPECT_EQ(q.GLPar()->SmoothArc, 0.1f);
    // Script paths are matched without regard to case.
    EXPECT_EQ(q.GLPar()->Scripts->GetHotKey("/S/ONE.JS"), 113);
    EXPECT_EQ(q.Colors()->LskSize, 7);
    EXPECT_EQ(q.Mebel()->Gabarits()->Width, 640.5);
    EXPECT_EQ(q.Mebel()->Offsets()->Top, 3);
    EXPECT_EQ(q.Lines()->WidthCustom, 0.35);
    EXPECT_EQ(other.LineTypeColors[2].Color, 0x0000FFu);
    // CurrentColor wasn't set by this test; after loading it equals entry 2 of LineTypeColors.
    EXPECT_FALSE(other.CurrentColor.PoSloy);
    EXPECT_EQ(other.CurrentColor.Color, 0x0000FFu);
    EXPECT_EQ(q.Text()->Napravlen, -2);
    EXPECT_EQ(q.Text()->FontName, "Осифонт");
    EXPECT_EQ(other.ParRazmer.tosuraz, 3);
    EXPECT_EQ(other.ParStrih.TypStrihV, 4);
    EXPECT_EQ(other.HatchLinePattern, Draft.HatchLinePattern);
    EXPECT_EQ(other.ZoomFactor, 2.5);
    EXPECT_EQ(q.Drawing()->MasStep, QStringList{"7"});
    EXPECT_EQ(q.PrintModelParams()->FastDrawStyle, fdsOnlyBody);
    EXPECT_EQ(q.PrintModelParams()->PositionsExceptions, p->PrintModelParams()->PositionsExceptions);
    EXPECT_TRUE(q.ModelTree()->FFlat);
    EXPECT_TRUE(q.FurnPositions().FRecursivePositions);
    EXPECT_EQ(q.FurnPositions().FComparisonAccuracyType, 4);
    EXPECT_EQ(q.Paths()->AutoSavePath(), Dir("autosave") + "/");
}

TEST_F(VorParamsTest, AReloadedFileSavesToTheSameBytes)
{
    auto p = Make();
    p->Reload();   // no file yet: the defaults, as at the first start
    // Makes room for the ten names added below, since a longer list is cut.
    p->Main()->ListFilesMaxCount = 10;
    for (int i = 0; i < 10; ++i)
        p->Main()->AddFileToList(QStringLiteral("/home/u/Проект %1.q3d").arg(i));
    p->GLPar()->Scripts->SetHotKey("/s/a.js", 112);
    p->PrintModelParams()->PositionsExceptions = {"*fasad*", "handle ?"};
    p->GetFormParams(QByteArray("TForm1")).WriteInteger("Left", 3);
    p->SaveToIni();
    const QByteArray first = ReadAll(FileName);
    auto q = Make();
    q->Reload();
    q->SaveToIni();
    // Compared as text rather than bytes, so a failure prints readable XML.
    EXPECT_EQ(QString::fromUtf8(ReadAll(FileName)), QString::fromUtf8(first));
}

TEST_F(VorParamsTest, DamagedOrMissingFileGivesDefaults)
{
    for (const QByteArray &content : {QByteArray(), QByteArray("<Settings><Main>"), QByteArray("\xff\xfe garbage")}) {
        // The null array stands for no file at all: the old one is removed and nothing is written
        // in its place.
        QFile::remove(FileName);
        if (!content.isNull())
            WriteAll(FileName, content);
        auto p = Make();
        // A value that is not the default, so the 3 below can only come from Reload() resetting
        // it.
        p->Main()->AutoSaveTime = 99;
        EXPECT_NO_THROW(p->Reload());
        EXPECT_EQ(p->Main()->AutoSaveTime, 3);
        EXPECT_EQ(p->Drawing()->MasGridStep.size(), 9);
    }
}

// Each key holds a value a hand edit might leave; the rest of the file is read.
TEST_F(VorParamsTest, ValuesOutOfRangeTakeTheirDefaults)
{
    WriteAll(FileName, R"(<Settings>
  <Main><DigitsCount>300</DigitsCount><AutoSaveTime>7</AutoSaveTime><CursorSize>$20</CursorSize></Main>
  <Set3D><CapturePlaneColor>$zz</CapturePlaneColor><DepthUndo>lots</DepthUndo>
    <Scripts><Script><Path>/a</Path><Key>70000</Key></Script><Script><Path>/b</Path><Key>5</Key></Script>
      <Script><Path>/B</Path><Key>7</Key></Script><Script><Path>/c</Path><Key>0</Key></Script></Scripts></Set3D>
  <Colors><LCSSize>11</LCSSize><BackgroundColor>0</BackgroundColor><LayerColor>0</LayerColor></Colors>
  <Lines><LineType>12</LineType><ThinLineThickness>70000</ThinLineThickness><CustomLineThickness>0,005</CustomLineThickness></Lines>
  <Text><TextAlignment>40000</TextAlignment><TextHeight>1e300</TextHeight></Text>
  <Drawings><Sizes><ArrowType>300</ArrowType><TextHeight>nan</TextHeight></Sizes>
    <Hatch><ShtrihType>12</ShtrihType><ShtrihAngle>99999</ShtrihAngle><ShtrihStep>0.001</ShtrihStep></Hatch>
    <GridStep>0.004</GridStep><ShowGrid>Y</ShowGrid></Drawings>
  <ModelTree><ShowBlocks>maybe</ShowBlocks><Flat>1</Flat></ModelTree>
  <PrintModelParams><FastDrawStyle>9</FastDrawStyle></PrintModelParams>
</Settings>)");
    auto p = Make();
    ASSERT_NO_THROW(p->Reload());
    EXPECT_EQ(p->Main()->DigitsCount, 3);
    EXPECT_EQ(p->Main()->AutoSaveTime, 7);
    // A leading $ marks a hexadecimal number, so $20 is 32; $zz below is none and gives the
    // default colour.
    EXPECT_EQ(p->Main()->CursorSize, 32);
    EXPECT_EQ(p->GLPar()->CapturePlaneColor, 0xFF5555u);
    EXPECT_EQ(p->GLPar()->UndoCount, 100);
    // Key 70000 becomes 0, and a script with key 0 isn't kept, so /a and /c vanish. /b and /B are
    // one script: it keeps the first spelling and takes the later key, 7.
    ASSERT_EQ(p->GLPar()->Scripts->Count(), 1);   // out of range counts as key 0
    EXPECT_EQ(p->GLPar()->Scripts->GetFile(0), "/b");
    EXPECT_EQ(p->GLPar()->Scripts->GetHotKeyByIndex(0), 7);
    EXPECT_EQ(p->Colors()->LskSize, 3);
    // The file asks for layer colour 0, but the background is 0 as well, and the background
    // decides.
    EXPECT_EQ(Draft.DefaultLayerColor, 0xFFFFFFu);   // white on black
    EXPECT_EQ(p->Lines()->LineType, 1);
    EXPECT_EQ(p->Lines()->WidthTonk, 1);
    EXPECT_EQ(p->Lines()->WidthCustom, 2.0);
    EXPECT_EQ(p->Text()->Napravlen, 0);
    EXPECT_EQ(p->Text()->HSimStr, 3.5);
    EXPECT_EQ(Draft.ParRazmer80.strraz, 1);
    EXPECT_EQ(Draft.ParRazmer80.htxtrn, 5.0);
    EXPECT_EQ(Draft.ParStrih.TypStrihV, 1);
    EXPECT_EQ(Draft.ParStrih.NaklStrihV, 45);
    EXPECT_EQ(Draft.ParStrih.StepStrihV, 3.0);
    // The file turns the grid on, yet a step of 0.004 is too fine to show; the limit lies at
    // 0.005, as the drawing test below shows.
    EXPECT_FALSE(p->Drawing()->ShowGrig());
    EXPECT_TRUE(p->ModelTree()->FShowBlocks);
    EXPECT_TRUE(p->ModelTree()->FFlat);
    EXPECT_EQ(p->PrintModelParams()->FastDrawStyle, fdsBodyAndHoles);
}

// A value the file holds that is no value of its key (no number, a number
// none, beyond any setting or out of its key's range) takes the default, and
// the user is told once: the file, each key and the text the file holds.
// Values that are missing or empty, or that read as they are, are no news.
TEST_F(VorParamsTest, ValuesReadAsDefaultsAreTold)
{
    WriteAll(FileName, R"(<Settings>
  <Main><DigitsCount>300</DigitsCount><AutoSaveTime>1e9</AutoSaveTime><CursorSize>$20</CursorSize>
    <RecentFilesCount></RecentFilesCount></Main>
  <Furniture><Gabarits><Width>NaN</Width><Height>1e999</Height><Depth>1e9</Depth><GridSize>5</GridSize>
    <LimitsVisible>maybe</LimitsVisible></Gabarits><Offsets><Left>-inf</Left></Offsets></Furniture>
  <Lines><LineType>12</LineType><CustomLineThickness>0,005</CustomLineThickness></Lines>
  <FurnPositions><StartArtPos>NaN</StartArtPos></FurnPositions>
</Settings>)");
    auto p = Make();
    p->Reload();
    EXPECT_EQ(p->Main()->DigitsCount, 3);
    EXPECT_EQ(p->Main()->AutoSaveTime, 3);
    // Read as 32 without loss, so it isn't listed among the told values; nor is the empty
    // RecentFilesCount.
    EXPECT_EQ(p->Main()->CursorSize, 32);
    EXPECT_EQ(p->Mebel()->Gabarits()->Width, 200);
    EXPECT_EQ(p->Mebel()->Gabarits()->Height, 300);
    EXPECT_EQ(p->Mebel()->Gabarits()->Depth, 100);
    EXPECT_EQ(p->Mebel()->Gabarits()->GridSize, 5);
    // Ten replaced values make one message, not ten.
    ASSERT_EQ(p->Messages().Count(), 1);
    EXPECT_EQ(p->Messages()[0].Kind, imkWarning);
    const QString told = p->Messages()[0].Text;
    EXPECT_TRUE(told.contains(QDir::toNativeSeparators(FileName))) << told.toStdString();
    // Told in the order the sections read their keys.
    QStringList lines = told.split(QLatin1Char('\n')).mid(1);
    // Both lists are sorted before comparing, so the order in which sections are read isn't fixed
    // by this test.
    lines.sort();
    QStringList expected({"Main/DigitsCount = 300", "Main/AutoSaveTime = 1e9", "Furniture/Gabarits/Width = NaN",
                                  "Furniture/Gabarits/Height = 1e999", "Furniture/Gabarits/Depth = 1e9",
                                  "Furniture/Gabarits/LimitsVisible = maybe", "Furniture/Offsets/Left = -inf",
                                  "Lines/LineType = 12", "Lines/CustomLineThickness = 0,005",
                                  "FurnPositions/StartArtPos = NaN"});
    expected.sort();
    EXPECT_EQ(lines.join(QLatin1Char('\n')).toStdString(), expected.join(QLatin1Char('\n')).toStdString());

    // Saved, the defaults stand in the file; read again, nothing is told.
    p->SaveToIni();
    auto again = Make();
    again->Reload();
    EXPECT_TRUE(again->Messages().IsEmpty());
    // A reload of the same object tells its own file's news only.
    p->Reload();
    EXPECT_TRUE(p->Messages().IsEmpty());
}

TEST_F(VorParamsTest, AFailedSaveIsNotReportedAndLeavesNothingBehind)
{
    // A folder where the file should be: the rename over it fails.
    WriteAll(FileName + "/inside", "x");
    auto p = Make();
    p->Main()->ActiveLanguage = "fr";
    EXPECT_NO_THROW(p->SaveToIni());
    EXPECT_EQ(p->Main()->ActiveLanguage, "fr");
    EXPECT_EQ(ReadAll(FileName + "/inside"), "x");
    // The entry named Settings.xml is the folder itself. A leftover temporary file would appear
    // beside it.
    EXPECT_EQ(QDir(Settings).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{"Settings.xml"});
}

TEST_F(VorParamsTest, EmptyFileNameNeverTouchesADisk)
{
    {
        // Saving on destruction is on, so leaving this block also tries the save path; without a
        // name it must write nothing.
        TVtParams p(QString(), true, &Draft);
        p.Reload();
        EXPECT_TRUE(p.CutEdgeFileName().isEmpty());
        ASSERT_NE(p.CutEdgeDoc(), nullptr);
        // The groove document exists even so, but without a file name it has no place to be saved
        // to.
        EXPECT_TRUE(p.CutEdgeDoc()->FileName().isEmpty());
    }
    EXPECT_TRUE(QDir(Settings).entryList(QDir::Files).isEmpty());

    // With a name, save-on-destroy writes the file.
    { TVtParams p(FileName, true, &Draft); }
    EXPECT_TRUE(QFile::exists(FileName));
}

TEST_F(VorParamsTest, GrooveDocumentBesideTheSettingsFile)
{
    auto p = Make();
    p->Reload();
    TCutEdgeDocument *doc = p->CutEdgeDoc();
    ASSERT_NE(doc, nullptr);
    // A second call returns the same document, so callers share its changes.
    EXPECT_EQ(p->CutEdgeDoc(), doc);
    EXPECT_EQ(p->CutEdgeFileName(), Settings + "CutEdge.xml");
    EXPECT_EQ(doc->FileName(), Settings + "CutEdge.xml");
    // Removed first, so the file found after the save must have been written by it.
    QFile::remove(Settings + "CutEdge.xml");
    p->SaveToIni();   // saved with the settings once it exists
    EXPECT_TRUE(QFile::exists(Settings + "CutEdge.xml"));
    WriteAll(Settings + "CutEdge.xml", "<CutEdge><Cuts>");   // damaged: kept as far as read
    EXPECT_NO_THROW(p->Reload());
}

TEST_F(VorParamsTest, GridColumnsFromTheFirstNonFixedColumn)
{
    auto p = Make();
    TXmlNode cols = p->FormData().NodeNew("Grid").NodeNew("ColWidths");
    cols.WriteInteger("Col0", 11);
    cols.WriteInteger("Col1", 22);
    cols.WriteInteger("Col2", 33);
    std::vector<int> widths{5, 6, 7};
    // The 1 is the first column that isn't fixed: widths[0] keeps 5 although the file holds 11 for
    // Col0, and the others become 22 and 33.
    p->LoadGridColumns("Grid", 1, widths);
    EXPECT_EQ(widths, (std::vector<int>{5, 22, 33}));

    std::vector<int> only{1};   // no column besides the fixed one
    p->SaveGridColumns("Other", 1, only);
    // With nothing to store, not even an empty node is created.
    EXPECT_FALSE(p->FormData().FindNode("Other"));
    p->SaveGridColumns("Other", 1, std::vector<int>{1, 2, 3});
    // Keys carry the column's own index, not its distance from the first stored one: the third
    // width is Col2.
    EXPECT_EQ(p->FormData().FindNode("Other").FindNode("ColWidths").ReadInteger("Col2"), 3);
    EXPECT_FALSE(p->FormData().FindNode("Other").FindNode("ColWidths").FindNode("Col0"));
}

class TRecordingDialogs : public TNullDialogsUI
{
public:
    std::vector<TMessageBox> Boxes;
    // Fills in both results itself, as a user pressing OK would, so no window is needed.
    bool ShowMessageBox(const TMessageBox &Box, int &Result, bool &Checked) override
    {
        Boxes.push_back(Box);
        Result = mrOk;
        Checked = false;
        return true;
    }
};

TEST_F(VorParamsTest, RunApplicationReportsTheShellsReason)
{
    auto p = Make();
    QString exe, params, dir;
    int answer = 2;
    // Stands in for the system's program start, recording what it was given. The lambda returns
    // answer by reference to the local, so the test changes the outcome between calls.
    p->SetLauncher([&](const QString &e, const QString &a, const QString &d) {
        exe = e;
        params = a;
        dir = d;
        return answer;
    });
    TRecordingDialogs ui;
    IDialogsUI *old = TDialogs::SetUI(&ui);
    EXPECT_FALSE(p->RunApplication("tool", "my file.txt", "-x"));
    // A bare name is looked for in the program folder; an absolute one, as in /bin/x below, is
    // taken as it is.
    EXPECT_EQ(exe, Program + "tool");
    // The file name has a blank and is quoted to stay one argument, while the extra parameters are
    // passed unchanged.
    EXPECT_EQ(params, "\"my file.txt\" -x");
    EXPECT_EQ(dir, Program);
    ASSERT_EQ(ui.Boxes.size(), 1u);
    EXPECT_EQ(ui.Boxes[0].Text, "Ошибка запуска файла " + Program + "tool: Файл не найден");
    answer = 77;
    // The double negation expects true: 77 counts as started. This follows ShellExecute, where
    // results above 32 mean success.
    EXPECT_FALSE(p->RunApplication("/bin/x", QString(), QString()) == false);
    EXPECT_EQ(exe, "/bin/x");
    // Gives 4, a failure code shown by its number, where 2 had a text of its own.
    answer = 1234 % 30;
    p->RunApplication("/bin/x", QString(), QString());
    EXPECT_EQ(ui.Boxes.back().Text, "Ошибка запуска файла /bin/x: Код ошибки = 4");
    // The registered pointer must not outlast ui, which is a local.
    TDialogs::SetUI(old);
}

TEST_F(VorParamsTest, AFailedSaveIsToldOncePerRunOfFailures)
{
    // chmod and symlink take bytes in the file system's encoding, not a QString.
    const QByteArray file = QFile::encodeName(FileName);
    const struct
    {
        const char *Name;
        std::function<void()> Break;
        // The system error the save is expected to meet, whose text closes the message.
        int Error;
    } cases[] = {
        {"read-only file", [&] { WriteAll(FileName, "<Settings/>"); ::chmod(file.constData(), 0444); }, EACCES},
        {"link loop", [&] { ::symlink(file.constData(), file.constData()); }, ELOOP},
        {"folder in its place", [&] { WriteAll(FileName + "/inside", "x"); }, EISDIR},
    };
    TRecordingDialogs ui;
    IDialogsUI *old = TDialogs::SetUI(&ui);
    // One object serves all three cases, because it remembers whether the last failure has already
    // been told.
    auto p = Make();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        ui.Boxes.clear();
        c.Break();
        p->SaveToIni();
        // The second failure in a row adds no box.
        p->SaveToIni();
        ASSERT_EQ(ui.Boxes.size(), 1u);
        EXPECT_EQ(ui.Boxes[0].DlgType, mtError);
        EXPECT_EQ(ui.Boxes[0].Text, "Не удалось сохранить настройки в файл \"" + QDir::toNativeSeparators(FileName) +
                                        "\".\n" + SystemErrorText(c.Error));
        // A save that succeeds ends the run: the next failure is told again.
        QDir(FileName).removeRecursively();
        // Takes away a plain file or a link; the line above deals with the folder. Between them
        // the next save finds the place free.
        QFile::remove(FileName);
        p->SaveToIni();
        EXPECT_TRUE(QFileInfo(FileName).isFile());
        EXPECT_EQ(ui.Boxes.size(), 1u);
        // Leaves the path empty for the next case: symlink fails when the name already exists.
        QFile::remove(FileName);
    }
    TDialogs::SetUI(old);
}

TEST_F(VorParamsTest, DeeplyNestedElementsAreCutAtADepthBound)
{
    // Window data nested a million levels deep, written by no window of ours.
    QByteArray deep = "<Settings><Foreign><Keep>1</Keep></Foreign>"
                      "<FormData><TFrmGrid><ColWidths><Col1>44</Col1></ColWidths></TFrmGrid><TFrmDeep>";
    // Opening and closing tags add 7 bytes a level, so the file comes to about 7 MB.
    for (int i = 0; i < 1000000; ++i)
        deep += "<a>";
    for (int i = 0; i < 1000000; ++i)
        deep += "</a>";
    deep += "</TFrmDeep></FormData></Settings>";
    WriteAll(FileName, deep);

    auto p = Make();
    p->Reload();
    ASSERT_EQ(p->Messages().Count(), 1);
    EXPECT_EQ(p->Messages()[0].Kind, imkWarning);
    EXPECT_TRUE(p->Messages()[0].Text.contains(QDir::toNativeSeparators(FileName)));
    std::vector<int> widths{0, 0};
    // Data beside the deep branch must come through whole, even though that branch is cut.
    p->LoadGridColumns("TFrmGrid", 1, widths);
    EXPECT_EQ(widths[1], 44);
    // The branch is shortened, not removed: its upper levels remain.
    EXPECT_TRUE(p->GetFormParams(QByteArray("TFrmDeep")).FindNode("a").FindNode("a"));

    p->SaveToIni();
    const QByteArray saved = ReadAll(FileName);
    // A file under 64 KiB shows that the cut tree, not the original depth, was written.
    EXPECT_LT(saved.size(), 64 * 1024);
    EXPECT_TRUE(saved.contains("<Keep>1</Keep>"));
    // What is left reloads without a note and saves to the same bytes.
    auto again = Make();
    again->Reload();
    EXPECT_TRUE(again->Messages().IsEmpty());
    again->SaveToIni();
    EXPECT_EQ(ReadAll(FileName), saved);

    // A file made deep by another program after the last load: the merging
    // save cuts it too.
    WriteAll(FileName, deep);
    // p holds a short tree in memory, but the merge parses the file on disk, so the bound must
    // work there as well.
    p->SaveToIni();
    EXPECT_LT(ReadAll(FileName).size(), 64 * 1024);
}

// ---------------------------------------------------------------------------
// The folder table

class TFakeRegistry : public IRegistry
{
public:
    QString Maindir;
    // Returning true with an empty Maindir means the value exists but holds nothing, which differs
    // from false, where it isn't found. The test below uses both.
    bool ReadString(const QString &Key, const QString &Name, QString &Value) override
    {
        if (Key != "SOFTWARE\\Blum\\DYNALOG" || Name != "Maindir")
            return false;
        Value = Maindir;
        return true;
    }
};

TEST_F(VorParamsTest, PathsInsideTheProgramFolderAreStoredRelative)
{
    TVtParamsPath e;
    e.SetPath(".\\Textures\\");   // as the earlier program wrote it
    // Path() gives the usable form: backslashes become slashes and the leading dot is replaced by
    // the program folder.
    EXPECT_EQ(e.Path(), Program + "Textures/");
    e.SetPath(Program + "Textures/");
    // RealPath() gives the stored form, where the program folder's part is cut to "./". Settings
    // then keep working if the program folder moves.
    EXPECT_EQ(e.RealPath(), "./Textures/");
    e.SetPath(Program);
    EXPECT_EQ(e.RealPath(), "./");
    EXPECT_EQ(e.Path(), Program);
    e.SetPath("/srv/shared");
    EXPECT_EQ(e.RealPath(), "/srv/shared");
    // A folder's Path() closes with a slash even when it was set without one; for ptFile none is
    // added, as the last check shows.
    EXPECT_EQ(e.Path(), "/srv/shared/");
    e.PathType = ptFile;
    EXPECT_EQ(e.Path(), "/srv/shared");
}

TEST_F(VorParamsTest, MissingFoldersFollowTheirRules)
{
    // This folder exists, so its stored path is kept, in contrast to the deleted PathTEMP below.
    QDir().mkpath(Program + "Textures");
    TNativeXml doc("Paths");
    TXmlNode n = doc.Root();
    n.WriteString("PathTEMP", Dir("deleted"));
    n.WriteString("PathTEXTUR", ".\\Textures\\");
    n.WriteString("PathMtBase", "C:\\Base\\materials.fdb");
    n.WriteString("PathBlumDir", "/opt/blum-gone");
    n.NodeNew("_CUSTOM_").NodeNew("Path").WriteString("Path", Program + "mine/");

    TVtParamsPaths paths;
    EXPECT_EQ(paths.Documents(), Documents);
    EXPECT_TRUE(QDir(Documents).exists());
    EXPECT_EQ(paths.Blum.Path(), Documents);   // the stand-in registry finds nothing
    paths.LoadFromXml(n);
    // The stored folder is gone, so the default takes its place and is created on disk.
    EXPECT_EQ(paths.AutoSavePath(), Documents + "Autosave/");
    EXPECT_TRUE(QDir(Documents + "Autosave").exists());
    EXPECT_EQ(paths.TEXTUR.RealPath(), "./Textures/");
    EXPECT_EQ(paths.MtBase.Path(), "C:/Base/materials.fdb");   // never a default, no delimiter
    EXPECT_EQ(paths.Blum.Path(), "/opt/blum-gone/");           // a chosen folder stays
    EXPECT_EQ(paths.Q3D.Path(), Documents);
    EXPECT_EQ(paths.FRW.Path(), Documents + "Фрагменты/");
    ASSERT_EQ(paths.CustomPaths.size(), 1u);
    // Custom folders go through the same shortening, so a path within the program folder is stored
    // relative here too.
    EXPECT_EQ(paths.CustomPaths[0]->RealPath(), "./mine/");
    EXPECT_EQ(paths.GetTexturesPath(), Program + "Textures/");

    TFakeRegistry reg;
    reg.Maindir = "C:\\Blum\\DYNALOG\\";
    TVtParamsPaths withBlum(&reg);
    // The registry names a folder inside the one wanted: its last part, DYNALOG, is cut off.
    EXPECT_EQ(withBlum.Blum.Path(), "C:/Blum/");
    reg.Maindir.clear();
    TVtParamsPaths emptyValue(&reg);
    // An empty value is treated like an absent one.
    EXPECT_EQ(emptyValue.Blum.Path(), Documents);
}

TEST_F(VorParamsTest, SectionPathsWritesEveryEntryInTableOrder)
{
    TVtParamsPaths paths;
    TNativeXml doc("Paths");
    paths.SaveToXml(doc.Root());
    const TXmlNode n = doc.Root();
    // One LastActive, four nodes per table entry, then SavePaths and _CUSTOM_. Entry i starts at
    // node 1 + 4 * i; with SavePaths at 1 + 4 * 38 there are 38 entries and 155 nodes.
    ASSERT_EQ(n.NodeCount(), 1 + 4 * TVtParamsPaths::EntryCount + 2);
    EXPECT_EQ(n.Nodes(0).Name(), "LastActive");
    EXPECT_EQ(n.Nodes(0).ValueAsString(), "Фрагменты");
    EXPECT_EQ(n.Nodes(1).Name(), "PathQ3D");
    EXPECT_EQ(n.Nodes(2).Name(), "PathQ3D_ext");
    EXPECT_EQ(n.Nodes(1 + 4 * 32).Name(), "PathShAntr");
    EXPECT_EQ(n.Nodes(1 + 4 * 33).Name(), "PathShAngleAn");
    EXPECT_EQ(n.Nodes(1 + 4 * 38).Name(), "SavePaths");
    EXPECT_EQ(n.Nodes(2 + 4 * 38).Name(), "_CUSTOM_");
    EXPECT_EQ(paths.TXT.DescrWithExt(),
              "Текстовые документы (*.txt;*.dbf;*.xml;*.xls;*.doc;*.spc;*.spt;*.stm)");
    EXPECT_EQ(paths.TEMP.DescrWithExt(), "Временные файлы");
    TVtParamsPath custom;
    custom.Descr = "Mine";
    // The extension text splits at its dots. What precedes the first dot goes before the star, so
    // "a.b.c" gives "a*.b" and "*.c".
    for (auto [ext, expected] : {std::pair{".a", "Mine (*.a)"}, {"a.b.c", "Mine (a*.b;*.c)"}}) {
        custom.Ext = ext;
        EXPECT_EQ(custom.DescrWithExt(), expected) << ext;
    }

    TVtParamsPaths copy;
    paths.Q3D.SetPath("/models");
    paths.Q3D.Descr = "changed";
    paths.SetSavePath(false);
    copy.Assign(paths);
    EXPECT_EQ(copy.Q3D.Path(), "/models/");
    // Assign takes over folders and the save flag, but descriptions stay those of the receiving
    // table.
    EXPECT_EQ(copy.Q3D.Descr, "Модели");
    EXPECT_FALSE(copy.SavePath());

    std::shared_ptr<IPathInterface> intf = std::make_shared<TVtParamsPaths>();
    EXPECT_EQ(intf->GetModelsPath(), Documents);
}

TEST_F(VorParamsTest, DescriptionsFollowTheLanguage)
{
    const QString folder = Dir("locale");
    // The entry with the empty key is the catalogue's header; it names the character set of the
    // other texts.
    WriteAll(folder + "/en/LC_MESSAGES/default.mo",
             MakeMo({{"", "Content-Type: text/plain; charset=UTF-8\n"},
                     {"Модели", "Models"},
                     {"Файлы заготовок", "Blanks"}}));
    TLocalization::SetCatalogueFolder(folder);
    TVtParamsPaths paths;
    TLocalization::SetLanguage("ru");
    paths.GTTranslate();
    EXPECT_EQ(paths.Q3D.Lang, "ru");
    EXPECT_EQ(paths.Raskr.Descr, "Файлы заготовок");
    // Edited to make a rewrite visible: a second call in the same language leaves it alone.
    paths.Q3D.Descr = "edited";
    paths.GTTranslate();   // same language: nothing changes
    EXPECT_EQ(paths.Q3D.Descr, "edited");
    TLocalization::SetLanguage("en");
    paths.GTTranslate();
    // Translation starts from the original description, so the edited text is lost on a switch.
    EXPECT_EQ(paths.Q3D.Descr, "Models");
    EXPECT_EQ(paths.Raskr.Descr, "Blanks");
    EXPECT_EQ(paths.Q3D.OrigDescr(), "Модели");
    // An empty description must stay empty. Looking up the empty text in a gettext catalogue would
    // return its header.
    EXPECT_TRUE(paths.BOXX.Descr.isEmpty());
    // The program's settings follow a switch by themselves.
    TVtParamsPaths &program = *Temp.Params()->Paths();
    // No GTTranslate() is called on this table; SetLanguage() alone has updated it.
    EXPECT_EQ(program.Q3D.Descr, "Models");
    EXPECT_EQ(program.Q3D.Lang, "en");
    TLocalization::SetLanguage("ru");
    EXPECT_EQ(program.Q3D.Descr, "Модели");
    EXPECT_EQ(program.Q3D.Lang, "ru");
    // Puts the program-wide catalogue folder and language back for the tests that follow.
    TLocalization::SetCatalogueFolder(QString());
    TLocalization::SetLanguage("ru");
    TLocalization::SetLanguage(QString());
}

// ---------------------------------------------------------------------------
// Sections

TEST(VorParamsSections, RecentFileLists)
{
    struct TCase
    {
        int MaxCount;
        QStringList Expected;
    } cases[] = {
        {3, {"C:\\A.q3d", "b", "c"}},
        {2, {"C:\\A.q3d", "b"}},
        {0, {}},
    };
    for (const TCase &c : cases) {
        QStringList list{"b", "c:\\a.q3d", "c"};
        // The name matches c:\a.q3d without regard to case, so that entry goes and the new
        // spelling comes first. The list is then cut to MaxCount: with 2, "c" falls off.
        TVtParamsMain::AddFileToListExt("C:\\A.q3d", list, c.MaxCount);
        EXPECT_EQ(list, c.Expected) << c.MaxCount;
    }
    TVtParamsMain m;
    m.ListOpenFiles = {"x"};
    // An empty name isn't added.
    m.AddFileToList(QString());
    EXPECT_EQ(m.ListOpenFiles, QStringList{"x"});
    EXPECT_TRUE(m.DeleteFileInList("X"));
    EXPECT_FALSE(m.DeleteFileInList("X"));
}

TEST(VorParamsSections, ColorsSetTheLayerColourFromTheBackground)
{
    TDraftModuleState draft;
    TVtParamsColors colors(&draft);
    TNativeXml doc("Colors");
    TXmlNode n = doc.Root();
    // 0 and 11 fall outside the accepted range and give 3, while 10 is still inside it.
    for (auto [size, expected] : {std::pair{0, 3}, {11, 3}, {10, 10}}) {
        n.WriteInteger("LCSSize", size);
        colors.LoadFromXml(n);
        EXPECT_EQ(colors.LskSize, expected);
    }
    // The document has no background colour, so its default applies and makes the layers black,
    // where a black background made them white.
    EXPECT_EQ(draft.DefaultLayerColor, 0u);
    colors.SaveToXml(n);
    EXPECT_EQ(n.ReadInteger("LayerColor", -1), 0);
    // Saving reuses the LCSSize node already there, so five keys stand in the document and none
    // twice.
    EXPECT_EQ(n.NodeCount(), 5);
}

TEST(VorParamsSections, HotKeys)
{
    TFileHotKeys keys;
    keys.SetHotKey("/a", 0);   // absent with 0: nothing
    EXPECT_EQ(keys.Count(), 0);
    keys.SetHotKey("/a", 5);
    keys.SetHotKey("/b", 6);
    // Updates the entry of /a, which keeps its first spelling; key 5 then leads nowhere.
    keys.SetHotKey("/A", 7);
    EXPECT_EQ(keys.Count(), 2);
    EXPECT_EQ(keys.HotKeyFile(7), "/a");
    EXPECT_TRUE(keys.HotKeyFile(5).isEmpty());
    // Key 0 removes an existing entry.
    keys.SetHotKey("/B", 0);
    EXPECT_EQ(keys.Count(), 1);
    EXPECT_THROW(keys.GetFile(1), EListError);
}

TEST(VorParamsSections, DrawingsListsAndSnappingModes)
{
    TDraftModuleState draft;
    TVtParamsDrawing d(&draft);
    TNativeXml doc("Drawings");
    TXmlNode n = doc.Root();
    n.WriteString("Steps", QString());
    n.WriteString("Scales", "3\r\n");
    n.NodeNew("AutoBinding").SetValueAsString(QString::fromLatin1(QByteArray(16, '\0').toBase64()));
    d.LoadFromXml(n);
    // An empty list text gives the nine default steps, while "3" with its line break gives one
    // item, not a second empty one.
    EXPECT_EQ(d.MasStep.size(), 9);
    EXPECT_EQ(d.MasStep.first(), "10.0");
    EXPECT_EQ(d.MasMstb, QStringList{"3"});
    // Sixteen zero bytes mean no mode is set, which is read as the default set.
    EXPECT_EQ(d.AutoBinding()->AutoBindingStyle, TVtParamsAutoBinding::DefaultStyle());
    // Member n is bit n % 8 of byte n / 8. 0x1E in byte 0 is therefore members 1 to 4, and 0x04 in
    // byte 1 is member 10.
    EXPECT_EQ(d.AutoBinding()->AutoBindingStyle[0], 0x1E);
    EXPECT_EQ(d.AutoBinding()->AutoBindingStyle[1], 0x04);
    EXPECT_EQ(d.CurrentStep, 10.0);

    QByteArray one(16, '\0');
    one[1] = 0x04;   // member 10 alone
    n.FindNode("AutoBinding").SetValueAsString(QString::fromLatin1(one.toBase64()));
    d.LoadFromXml(n);
    EXPECT_EQ(QByteArray(reinterpret_cast<const char *>(d.AutoBinding()->AutoBindingStyle.data()), 16), one);

    d.GridStep = 0.004;
    d.SetShowGrig(true);
    // The flag is stored but held back by the step. At 0.005 the grid shows without another
    // SetShowGrig().
    EXPECT_FALSE(d.ShowGrig());
    d.GridStep = 0.005;
    EXPECT_TRUE(d.ShowGrig());
}

TEST(VorParamsSections, ModelViewSets)
{
    TVtModelViewParams a, b;
    EXPECT_TRUE(a.CanPosition("anything"));
    a.PositionsExceptions = {"*fasad*"};
    EXPECT_FALSE(a.CanPosition("Fasad left"));
    // The star also matches nothing at all, and case is ignored.
    EXPECT_FALSE(a.CanPosition("FASAD"));
    EXPECT_TRUE(a.CanPosition("Door"));
    a.ViewStyle = 5;
    a.InterFast = true;
    a.OptimizeLines = false;
    b.Assign(a);
    EXPECT_EQ(b.ViewStyle, 5);
    EXPECT_EQ(b.PositionsExceptions, a.PositionsExceptions);
    // Assign leaves InterFast and OptimizeLines out, so b keeps its own values although both were
    // changed in a.
    EXPECT_FALSE(b.InterFast);
    EXPECT_TRUE(b.OptimizeLines);
    b.ClearInterfaceParams();
    // Clearing restores the defaults, which aren't all false.
    EXPECT_TRUE(b.InterWithObjInBlocks);
    EXPECT_FALSE(b.InterWithGagSizes);
}

TEST(VorParamsSections, FurnPositions)
{
    // Starts zeroed, so the true values below come from loading.
    TFurnPositionOptions o{};
    TNativeXml doc("FurnPositions");
    o.LoadFromXml(doc.Root());   // no "Compare": every comparison at its default
    EXPECT_TRUE(o.FComparePanelHoles);
    EXPECT_TRUE(o.FArrangeFasteners);
    EXPECT_EQ(o.FComparisonAccuracyType, 2);
    o.SetDefault();
    // SetDefault() doesn't touch this field: it stays true after the load and false in the zeroed
    // object below.
    EXPECT_TRUE(o.FArrangeFasteners);   // left as it was
    TFurnPositionOptions z{};
    z.SetDefault();
    EXPECT_FALSE(z.FArrangeFasteners);
    EXPECT_EQ(z.FArtPosGap, 3);

    o.FRecursivePositions = true;
    o.SaveToXml(doc.Root());
    // The accuracy is stored by its number, in a child element of its own.
    EXPECT_EQ(doc.Root().FindNode("Compare").ReadString("Accuracy"), "2");
    TFurnPositionOptions r{};
    r.LoadFromXml(doc.Root());
    EXPECT_TRUE(r.FRecursivePositions);
}

TEST(VorParamsSections, CommaTextOfTheExceptionList)
{
    TVtModelViewParams a;
    a.PositionsExceptions = {"plain", "two words", "say \"hi\"", ""};
    TNativeXml doc("Set");
    a.SaveToXml(doc.Root());
    // Plain text stays bare, a blank or a quote mark calls for quotes, and inner quotes are
    // doubled. The empty last item leaves just the closing comma, which reads back as an empty
    // item.
    EXPECT_EQ(doc.Root().ReadString("PositionsExceptions"), "plain,\"two words\",\"say \"\"hi\"\"\",");
    TVtModelViewParams b;
    b.LoadFromXml(doc.Root());
    EXPECT_EQ(b.PositionsExceptions, a.PositionsExceptions);
}

// A NUL inside the text used to stop the split on it for ever.
TEST(VorParamsSections, CommaTextEndsAtANul)
{
    // The length 7 is given because the text would otherwise end at the NUL before the splitter
    // saw it. Everything after the NUL is left out.
    EXPECT_EQ(CommaTextToLines(QString::fromUtf16(u"a,b\0c,d", 7)), QStringList({"a", "b"}));
    // The NUL also ends a quoted item whose closing quote hasn't been reached, and what was read
    // so far is kept.
    EXPECT_EQ(CommaTextToLines(QString::fromUtf16(u"\"x\0y\",z", 7)), QStringList({"x"}));
    EXPECT_EQ(CommaTextToLines(QString(1, QChar(0))), QStringList());
}

TEST(VorParamsSections, KeyIndexFindsTheFirstOfEachName)
{
    TNativeXml doc("S");
    TXmlNode n = doc.Root();
    for (int i = 0; i < 40; ++i)
        n.NodeNew("K" + QByteArray::number(i)).SetValueAsString(QString::number(i));
    // A second K7 at the end; the index has to keep the first one, 7.
    n.NodeNew("K7").SetValueAsString("second");
    const TXmlKeyIndex keys(n);
    EXPECT_EQ(keys.ReadInteger("K7", -1), 7);
    EXPECT_EQ(keys.ReadInteger("K39", -1), 39);
    EXPECT_EQ(keys.ReadInteger("K40", -1), -1);
    // An index over an empty node finds nothing, so callers needn't check for a missing section
    // first.
    EXPECT_FALSE(TXmlKeyIndex(TXmlNode()).FindNode("K1"));
}

TEST(DraftModule, MakeValidFileName)
{
    // Each bad character becomes one '_', so the length stays the same. Character 31 and the tab
    // are replaced as control characters, while 32, the blank, is kept.
    const struct
    {
        QString In;
        bool OnlyName;
        QString Out;
    } cases[] = {
        // The name part alone: the folders stay, even with odd characters.
        {"/home/u?/a:b?.q3d", true, "/home/u?/a_b_.q3d"},
        {"C:\\x|y\\n*\t.ldw", true, "C:\\x|y\\n__.ldw"},
        // The whole text is one name: separators and the drive's colon too.
        {"Дверь 1/2: \"вариант\"?", false, "Дверь 1_2_ _вариант__"},
        {"C:\\a<b>.ldw", false, "C__a_b_.ldw"},
        {QString("a") + QChar(31) + QChar(32) + "b", false, "a_ b"},
        {"", false, ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(MakeValidFileName(c.In, c.OnlyName), c.Out) << c.In.toStdString();
}

// ---------------------------------------------------------------------------
// Option objects kept through their published properties

class TXmlSample : public TXmlObject
{
    Q_OBJECT
public:
    enum TKind { kOne, kTwo };
    // Registers the identifiers with Qt, so a value is stored as "kTwo" instead of a number.
    Q_ENUM(TKind)
    Q_PROPERTY(int Count MEMBER FCount)
    Q_PROPERTY(uchar Small MEMBER FSmall)
    Q_PROPERTY(TKind Kind MEMBER FKind)
    Q_PROPERTY(double Size MEMBER FSize)
    Q_PROPERTY(QString Name MEMBER FName)
    Q_PROPERTY(bool On MEMBER FOn)
    Q_PROPERTY(qlonglong Big MEMBER FBig)
    Q_PROPERTY(TXmlSample *Child READ Child)
public:
    // Invokable so that the list can create items from the meta object alone.
    Q_INVOKABLE TXmlSample() = default;
    // Repeats the initial values of the fields below, and the two must agree: loading starts from
    // these, so a key absent from the file ends up here.
    void SetDefaults() override
    {
        FCount = 1;
        FSmall = 2;
        FKind = kOne;
        FSize = 0.5;
        FName = "n";
        FOn = true;
        FBig = 0;
    }
    // Has no setter: loading fills the held object in place. It is null until MakeChild(), since a
    // child made in the constructor would make its own child without end.
    TXmlSample *Child() const { return FChild.get(); }
    void MakeChild() { FChild = std::make_unique<TXmlSample>(); }

    int FCount = 1;
    uchar FSmall = 2;
    TKind FKind = kOne;
    double FSize = 0.5;
    QString FName = "n";
    bool FOn = true;
    qlonglong FBig = 0;
    std::unique_ptr<TXmlSample> FChild;
};

class TXmlSampleList : public TXmlObjList
{
    Q_OBJECT
    Q_CLASSINFO("XmlItem", "Sample")
public:
    // The meta object tells the list what to create for an element; the class info above gives the
    // element's name on saving.
    TXmlSampleList() : TXmlObjList(TXmlSample::staticMetaObject) {}
};

TEST(XmlObject, PublishedPropertiesRoundTrip)
{
    TXmlSample a;
    a.MakeChild();
    a.FCount = -7;
    a.FKind = TXmlSample::kTwo;
    // Stored with eight decimals, so the value comes back as 0.33333333, not as the original
    // third.
    a.FSize = 1.0 / 3;
    a.FName = "Имя";
    a.FOn = false;
    // Needs more than 32 bits, so a narrower conversion on the way would lose it.
    a.FBig = 1LL << 40;
    a.Child()->FCount = 99;
    TNativeXml doc("Obj");
    a.SaveTo(doc.Root());
    const TXmlNode n = doc.Root();
    EXPECT_EQ(n.ReadString("Kind"), "kTwo");
    EXPECT_EQ(n.ReadString("On"), "false");
    EXPECT_EQ(n.ReadString("Size"), "0.33333333");
    EXPECT_EQ(n.FindNode("Child").ReadString("Count"), "99");

    TXmlSample b;
    b.MakeChild();
    // Differs from both the saved 99 and the default 1, so either outcome can be told from no
    // change.
    b.Child()->FCount = 5;
    b.LoadFrom(n);
    EXPECT_EQ(b.FCount, -7);
    EXPECT_EQ(b.FKind, TXmlSample::kTwo);
    EXPECT_DOUBLE_EQ(b.FSize, 0.33333333);
    EXPECT_EQ(b.FName, "Имя");
    EXPECT_FALSE(b.FOn);
    EXPECT_EQ(b.FBig, 1LL << 40);
    EXPECT_EQ(b.Child()->FCount, 99);

    TNativeXml empty("Obj");
    b.LoadFrom(empty.Root());   // a missing child element resets the held object
    EXPECT_EQ(b.Child()->FCount, 1);
    b.Assign(a);
    // The child's values are copied into the object b holds; each side keeps its own child.
    EXPECT_EQ(b.Child()->FCount, 99);
}

TEST(XmlObject, ValuesThatDoNotConvert)
{
    struct TCase
    {
        const char *Key, *Text;
        // Marks text that is a proper number but doesn't fit: 300 exceeds the 255 of a uchar. The
        // others don't convert at all.
        bool Range;
    } cases[] = {
        {"On", "maybe", false}, {"Size", "wide", false}, {"Count", "12a", false}, {"Small", "300", true},
    };
    for (const TCase &c : cases) {
        TNativeXml doc("Obj");
        doc.Root().WriteString(c.Key, c.Text);
        TXmlSample s;
        if (c.Range)
            EXPECT_THROW(s.LoadFrom(doc.Root()), ERangeError) << c.Key;
        else
            EXPECT_THROW(s.LoadFrom(doc.Root()), EConvertError) << c.Key;
        // Lenient loading keeps the default for the bad key and still resets the rest, so 42 gives
        // way to 1.
        s.FCount = 42;
        s.SetLenient(true);
        EXPECT_NO_THROW(s.LoadFrom(doc.Root())) << c.Key;
        EXPECT_EQ(s.FCount, 1);
    }
    TNativeXml doc("Obj");
    doc.Root().WriteString("Kind", "kThree");
    doc.Root().WriteString("Size", "2,5");
    TXmlSample s;
    s.FKind = TXmlSample::kTwo;
    s.LoadFrom(doc.Root());   // an unknown identifier leaves the default
    EXPECT_EQ(s.FKind, TXmlSample::kOne);
    // A decimal comma is accepted even without lenient mode.
    EXPECT_EQ(s.FSize, 2.5);
}

TEST(XmlObject, ListsNameTheirItems)
{
    TXmlSampleList list;
    list.AddNew();
    list.Item<TXmlSample>(0)->FCount = 3;
    list.AddNew();
    TNativeXml doc("Samples");
    list.SaveTo(doc.Root());
    ASSERT_EQ(doc.Root().NodeCount(), 2);
    EXPECT_EQ(doc.Root().Nodes(1).Name(), "Sample");
    doc.Root().NodeNew("Other");   // any name reads as an item
    TXmlSampleList back;
    back.LoadFrom(doc.Root());
    EXPECT_EQ(back.Count(), 3);
    EXPECT_EQ(back.Item<TXmlSample>(0)->FCount, 3);
    EXPECT_THROW(back.Items(3), EListError);
    // The item is of another class than the list was built for, so it is refused.
    EXPECT_THROW(back.Add(std::make_unique<TVtModelTreeOptions>()), EInvalidOperation);
    EXPECT_EQ(back.RootName(), QByteArray());

    // An item that fails to read is not kept half read.
    doc.Root().NodeNew("Sample").WriteString("Count", "many");
    EXPECT_THROW(back.LoadFrom(doc.Root()), EConvertError);
    // The document now holds four elements and the fourth fails. The three before it remain, and
    // the earlier content was replaced, not added to.
    EXPECT_EQ(back.Count(), 3);
}

} // namespace

#include "test_vorparams.moc"
