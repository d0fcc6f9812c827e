/*
 * Drives the file dialog functions without opening a window. The fixture installs a scripted
 * runner; a dialog function builds a TFileDialogSetup from the type's table row and the folder
 * settings, and the runner records it and returns a prepared answer. Tests then compare the
 * recorded setup, the returned name and filter index, and the folder kept in the entry's SavePath.
 * The answer has to be set before the call, and it stays in force for later calls until changed.
 */
#include "core/VorFileDialog.h"

#include "core/VorParamsPaths.h"
#include "platform/SysUtils.h"

#include "TempSettings.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

// Records each dialog and answers as scripted.
class TScriptedRunner : public IFileDialogRunner
{
public:
    // Grows by one per dialog, so index n is the n-th dialog of the test, counted from 0.
    std::vector<TFileDialogSetup> Shown;
    QStringList Answer;   // empty: cancel
    int AnswerIndex = 0;  // 0: keep the index
    // A cancel still empties Files, while FilterIndex keeps the caller's value unless AnswerIndex
    // is set.
    bool Execute(const TFileDialogSetup &Setup, QStringList &Files, int &FilterIndex) override
    {
        Shown.push_back(Setup);
        Files = Answer;
        if (AnswerIndex)
            FilterIndex = AnswerIndex;
        return !Answer.isEmpty();
    }
};

class FileDialogsTest : public ::testing::Test
{
protected:
    // The previous runner is kept and put back in TearDown, which runs before the members are
    // destroyed. The program-wide pointer thus doesn't outlive Runner.
    void SetUp() override { FOld = SetFileDialogRunner(&Runner); }
    void TearDown() override { SetFileDialogRunner(FOld); }
    TVtParamsPaths &Paths() { return *Settings.Params()->Paths(); }

    TTempSettings Settings;
    TScriptedRunner Runner;

private:
    IFileDialogRunner *FOld = nullptr;
};

} // namespace

TEST_F(FileDialogsTest, TableHasARowForEveryTypeButFour)
{
    int rows = 0;
    // Walks the enum by number, so a type added between the two ends is tested too and needs
    // either a row or a place among the exceptions.
    for (int t = LPRK; t <= STPAxmlst; ++t) {
        const auto type = TFileDialogType(t);
        if (type == LPRK || type == OPackage || type == OCustom || type == Snil) {
            try {
                FindDialogProperty(type);
                ADD_FAILURE() << t;
            } catch (const Exception &e) {
                EXPECT_EQ(e.Message(), QStringLiteral("Не найден тип диалога"));
            }
            QString name;
            EXPECT_THROW(OpenFileDialog(type, name, false), Exception);
            continue;
        }
        const TCustomDialogProperty row = FindDialogProperty(type);
        EXPECT_EQ(row.DialogType, type);
        EXPECT_FALSE(row.Caption.isEmpty());
        // A filter of n pairs holds 2n - 1 bars: one for a single pair, five for three pairs. An
        // even count means a mask or a caption is absent.
        EXPECT_EQ(row.Filter.count(QLatin1Char('|')) % 2, 1) << t;   // whole pairs
        ++rows;
    }
    EXPECT_EQ(rows, 98);
    EXPECT_TRUE(Runner.Shown.empty());   // no dialog for a type without a row

    const TCustomDialogProperty doors = FindDialogProperty(SDoors);
    // Compares addresses: the row points into the live folder table, so a later change of the
    // folder reaches the dialog.
    EXPECT_EQ(doors.Path, &Paths().DOORS);
    EXPECT_EQ(doors.Caption, QStringLiteral("Сохранить библиотеку дверей"));
    EXPECT_EQ(doors.Filter, QStringLiteral("Библиотеки дверей (*.qdl)|*.qdl"));
    EXPECT_EQ(FindDialogProperty(OFurnOld).Path, &Paths().DocumentsPath);
    EXPECT_TRUE(FindDialogProperty(OExcelCSV).Filter.endsWith(QLatin1String(";*.csv")));
    EXPECT_EQ(FindDialogProperty(SFR3D).Filter,
              QStringLiteral("Трехмерные фрагменты (*.fr3d)|*.fr3d|Трехмерные модели (*.q3d)|*.q3d|"
                             "Модели фурнитуры (*.f3d)|*.f3d"));
}

TEST(FileDialogs, DefaultExtensionFollowsTheFilter)
{
    // Indexes count pairs from 1. Pair 2 has two masks and gives the first, q3d; pair 3 is *.* and
    // gives none; 0 and 5 lie outside and also give none.
    const QString filter = QStringLiteral("Фрагменты (*.fr3d)|*.fr3d|Модели|*.q3d;*.f3d|Все|*.*|LBR|*.LBR");
    EXPECT_EQ(DefaultExtOfFilter(filter, 1), QStringLiteral("fr3d"));
    EXPECT_EQ(DefaultExtOfFilter(filter, 2), QStringLiteral("q3d"));
    EXPECT_EQ(DefaultExtOfFilter(filter, 3), QString());
    EXPECT_EQ(DefaultExtOfFilter(filter, 4), QStringLiteral("LBR"));
    EXPECT_EQ(DefaultExtOfFilter(filter, 5), QString());
    EXPECT_EQ(DefaultExtOfFilter(filter, 0), QString());
}

TEST_F(FileDialogsTest, SaveStartsInTheEntryFolderAndRemembersTheChoice)
{
    const QString doors = Paths().DOORS.Path();
    // SavePath keeps its closing slash and InitialDir comes without one, hence the "/" added in
    // the comparisons.
    const QString other = Settings.Dir("other") + "/";
    // Just the name part of this proposal survives, with ':' and '?' turned into '_'. Its folder
    // is ignored in favour of the entry's.
    QString name = QStringLiteral("/somewhere/Двери: новые?.qdl");
    Runner.Answer = {other + "lib.qdl"};
    EXPECT_TRUE(SaveFileDialog(SDoors, name, 1));
    ASSERT_EQ(Runner.Shown.size(), 1u);
    // Refers into the vector, so it must not be used after the next dialog: another push_back can
    // move the elements.
    const TFileDialogSetup &first = Runner.Shown[0];
    EXPECT_EQ(first.Kind, fdkSave);
    EXPECT_TRUE(first.OverwritePrompt);
    EXPECT_EQ(first.Title, QStringLiteral("Сохранить библиотеку дверей"));
    EXPECT_EQ(first.InitialDir + "/", doors);
    EXPECT_EQ(first.FileName, QStringLiteral("Двери_ новые_.qdl"));
    EXPECT_EQ(name, other + "lib.qdl");
    EXPECT_EQ(Paths().DOORS.SavePath, other);

    // The next door-library dialog of this run opens there; others don't.
    Runner.Answer.clear();
    EXPECT_FALSE(ChooseSaveFileDialog(SDoors, name));
    // The cancelled chooser also empties the name, which still held the earlier choice.
    EXPECT_EQ(name, QString());
    EXPECT_EQ(Runner.Shown[1].InitialDir + "/", other);
    EXPECT_FALSE(Runner.Shown[1].OverwritePrompt);
    // ODoors and SDoors share one folder entry, so the folder remembered by the save serves the
    // open dialog as well.
    EXPECT_FALSE(OpenFileDialog(ODoors, name, false));
    EXPECT_EQ(Runner.Shown[2].InitialDir + "/", other);

    // With the flag off the entry's folder holds and nothing is remembered.
    Paths().SetSavePath(false);
    Runner.Answer = {Settings.Dir("third/x.qdl")};
    EXPECT_TRUE(SaveFileDialog(SDoors, name, 1));
    EXPECT_EQ(Runner.Shown[3].InitialDir + "/", doors);
    // The remembered folder is neither used nor overwritten while the flag is off.
    EXPECT_EQ(Paths().DOORS.SavePath, other);
}

TEST_F(FileDialogsTest, SaveReturnsTheChosenFilter)
{
    QString name = QStringLiteral("part");
    int index = 2;
    Runner.Answer = {Settings.Dir("part.f3d")};
    Runner.AnswerIndex = 3;
    EXPECT_TRUE(SaveFileDialogEx(SFR3D, name, index));
    EXPECT_EQ(Runner.Shown[0].FilterIndex, 2);
    EXPECT_EQ(index, 3);
    // The plain form does not hand it back.
    index = 2;
    // The runner still answers 3 here, so an unchanged 2 shows that the plain form drops the
    // answer.
    EXPECT_TRUE(SaveFileDialog(SFR3D, name, index));
    EXPECT_EQ(index, 2);
    // The chooser always starts on the first pair.
    EXPECT_TRUE(ChooseSaveFileDialog(SFR3D, name));
    EXPECT_EQ(Runner.Shown[2].FilterIndex, 1);
}

TEST_F(FileDialogsTest, OpenDialogKindFollowsTheEntryAndListsSeveralFiles)
{
    QString name;
    Runner.Answer = {Settings.Dir("a.frw")};
    for (const auto &[type, kind] : {std::pair{OFRW, fdkOpenPreview}, std::pair{OPictureTexture, fdkOpenPicture},
                                     std::pair{ODBF, fdkOpen}}) {
        // Without this the file chosen in the previous turn would become the next proposal.
        name.clear();
        EXPECT_TRUE(OpenFileDialog(type, name, false));
        EXPECT_EQ(Runner.Shown.back().Kind, kind);
        EXPECT_FALSE(Runner.Shown.back().MultiSelect);
        EXPECT_EQ(Runner.Shown.back().FilterIndex, 1);
    }

    // A proposal with a folder starts there.
    Paths().SetSavePath(false);
    name = Settings.Dir("start/x.txt");
    Runner.Answer = {Settings.Dir("p/1.txt"), Settings.Dir("p/2.txt"), Settings.Dir("p/3.txt")};
    EXPECT_TRUE(OpenFileDialog(OTXT, name, true));
    EXPECT_EQ(Runner.Shown.back().InitialDir, Settings.Dir("start"));
    // The open dialog gets the full proposed path, whereas the save dialog above got the bare
    // name.
    EXPECT_EQ(Runner.Shown.back().FileName, Settings.Dir("start/x.txt"));
    EXPECT_TRUE(Runner.Shown.back().MultiSelect);
    // Several files come back in one string, with CR LF after each name, the last included.
    EXPECT_EQ(name, Runner.Answer.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n"));
    EXPECT_TRUE(Paths().TXT.SavePath.isEmpty());

    Paths().SetSavePath(true);
    EXPECT_TRUE(OpenFileDialog(OTXT, name, true));
    EXPECT_EQ(Paths().TXT.SavePath, Settings.Dir("p") + "/");
}
