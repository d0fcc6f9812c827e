// The fastening scheme editor, offscreen, with a scripted fitting chooser.
#include "tools/FormSchemeEditor.h"

#include "core/VorParams.h"
#include "furniture/FurnitureSchemes.h"
#include "furniture/ParamFastenerKinds.h"
#include "furniture/ParamFasteners.h"

#include <gtest/gtest.h>

#include "NullDialogs.h"
#include "TempSettings.h"

#include <QApplication>
#include "platform/NativeXml.h"
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QTableWidget>
#include <QTest>
#include <QTimer>

namespace {

// Answers every choice with a parametric fastener of its own.
class TScriptedSelector : public IFrmFastenerSelector
{
public:
    // The name holds two parts split by a carriage return. The tests expect it back whole from
    // GetName, so the editor must not cut or reformat it.
    TScriptedSelector() : Screw(TParamFastener::CreateNew(pftScrew)) { Screw->SetName("Евровинт\rE-1"); }
    bool SelectFastener(QString &ActiveFile, QString &, const TParamFastener *&Param, TFastFilter Filter,
                        TParamFastFilter ParamFilter, const TMaterialList *) override
    {
        // Both filters are kept so a test can check what the editor asked for. Each call
        // overwrites them, so they describe the last choice.
        Filters = Filter;
        ParamFilters = ParamFilter;
        ActiveFile = "Евровинты\\Евровинт";
        // Param is a borrowed pointer: Screw keeps the ownership, so the selector must outlive any
        // use of it.
        Param = Screw.get();
        return true;
    }
    std::unique_ptr<TParamFastener> Screw;
    TFastFilter Filters;
    TParamFastFilter ParamFilters;
};

// Valid gives the scheme what OK demands: a main fitting and a relation with a count of 2. With
// false it stays as CreateEmptyScheme made it, which the OK test relies on being rejected.
TInstallationScheme *AddScheme(TInstallSchemes &List, const QString &Name, bool Valid)
{
    TInstallationScheme *s = List.CreateEmptyScheme();
    s->SetName(Name);
    if (Valid) {
        s->Furn().SetFileName("/lib/Евровинт.f3d");
        // Clearing first leaves exactly one relation, whatever a new scheme starts with.
        s->Relations().Clear();
        s->Relations().AddNewRelation(0, 2);
    }
    return s;
}

// setText alone does not count as user editing. The Return key makes the line edit emit
// returnPressed and editingFinished, as a user finishing the field would.
void Type(QLineEdit *E, const QString &Text)
{
    E->setText(Text);
    QTest::keyClick(E, Qt::Key_Return);
}

class SchemeEditorTest : public ::testing::Test
{
protected:
    // The kinds first: the selector makes a screw.
    const bool Registered = (RegisterParamFastenerKinds(), true);
    TInstallSchemes List{nullptr};
    // Members are initialised in declaration order, so this one has to stay below Registered.
    TScriptedSelector Selector;
};

} // namespace

TEST_F(SchemeEditorTest, FieldRules)
{
    TInstallationScheme *a = AddScheme(List, "А", true);
    AddScheme(List, "Б", true);
    TFrmSchemeEditor f;
    f.Setup(List, &Selector, a);
    EXPECT_EQ(f.SelectedScheme(), a);
    EXPECT_EQ(f.NameEdit()->text(), "А");

    // Symmetric in percent: a start indent above 50 becomes 50; a fixed base keeps it.
    f.KindBox()->setCurrentIndex(stSymmetric);
    // setCurrentIndex does not emit activated, which Qt keeps for a choice made by the user, so
    // the test emits it by hand.
    emit f.KindBox()->activated(stSymmetric);
    f.PercentBox()->click();
    EXPECT_TRUE(a->Percent);
    Type(f.StartEdit(), "60");
    EXPECT_EQ(a->StartIndent.Value, 50);
    EXPECT_EQ(f.StartEdit()->text(), "50");
    // The same 60 that was cut to 50 is typed again after the change of kind, so the kind alone
    // decides between the two results.
    a->SchType = stFix;
    f.KindBox()->setCurrentIndex(stFix);
    emit f.KindBox()->activated(stFix);
    Type(f.StartEdit(), "60");
    EXPECT_EQ(a->StartIndent.Value, 60);

    // Renaming to another scheme's name is refused silently.
    Type(f.NameEdit(), "Б");
    // The refusal also has to put the old name back in the field, or the dialog would show a name
    // the scheme does not have.
    EXPECT_EQ(a->Name(), "А");
    EXPECT_EQ(f.NameEdit()->text(), "А");
    Type(f.NameEdit(), "В");
    EXPECT_EQ(a->Name(), "В");

    // The additional fitting: its offset shows, and one below 0.1 takes the step.
    f.ChooseSecondFitting();
    // The chooser is limited to three datum modes and must not offer joints as an additional
    // fitting.
    EXPECT_EQ(Selector.Filters, (TFastFilter{fdmFaceFace, fdmFaceButt, fdmFaceEdge}));
    EXPECT_FALSE(Selector.ParamFilters.Contains(pftJoint));
    ASSERT_TRUE(a->SecondFurn().Exists());
    EXPECT_EQ(a->SecondFurn().GetName(), "Евровинт\rE-1");
    // The dialog is never shown in this test, so isVisible would be false for every field.
    // isVisibleTo tells whether the field would appear once the dialog does.
    EXPECT_TRUE(f.OffsetEdit()->isVisibleTo(&f));
    Type(f.StepEdit(), "64");
    // The comma is read as the decimal sign. 0.05 is replaced by the step, so 64 has to be typed
    // first. The -16 that follows is kept, so the limit of 0.1 goes by size and not by sign.
    Type(f.OffsetEdit(), "0,05");
    EXPECT_EQ(a->AdditStep, 64);
    Type(f.OffsetEdit(), "-16");
    EXPECT_EQ(a->AdditStep, -16);
    f.ClearSecondFitting();
    EXPECT_FALSE(a->SecondFurn().Exists());
    EXPECT_EQ(f.SecondEdit()->text(), "(отсутствует)");
    EXPECT_FALSE(f.OffsetEdit()->isVisibleTo(&f));
}

TEST_F(SchemeEditorTest, EightRelationsFromThreeFilledRows)
{
    TInstallationScheme *a = AddScheme(List, "А", true);
    TFrmSchemeEditor f;
    f.Setup(List, &Selector, a);
    const char *rows[][2] = {{"300", "2"}, {"600,5", "3"}, {"900", "x"}};
    for (int r = 0; r < 8; ++r)
        for (int c = 0; c < 2; ++c)
            f.Relations()->item(r, c)->setText(r < 3 ? rows[r][c] : "");
    // All eight rows are stored, the blank ones as zero length and zero count, and the table is
    // rewritten to match, so a blank cell then reads "0".
    f.StoreRelations();
    ASSERT_EQ(a->Relations().Count(), 8);
    EXPECT_EQ(a->Relations()[1].Length, 600.5);
    EXPECT_EQ(a->Relations()[1].Count, 3);
    EXPECT_EQ(a->Relations()[2].Count, 0);   // unreadable count
    for (int r = 3; r < 8; ++r) {
        EXPECT_EQ(a->Relations()[r].Length, 0);
        EXPECT_EQ(a->Relations()[r].Count, 0);
        EXPECT_EQ(f.Relations()->item(r, 0)->text(), "0");
    }
}

TEST_F(SchemeEditorTest, OkShowsTheFirstInvalidScheme)
{
    // Records the message box texts, so it has to exist before OK is clicked.
    TBoxRecorder boxes;
    TInstallationScheme *a = AddScheme(List, "А", true);
    TInstallationScheme *b = AddScheme(List, "Б", false);
    AddScheme(List, "В", false)->Deleted = true;   // not checked
    TFrmSchemeEditor f;
    f.Setup(List, &Selector, a);
    // The selection jumps from the valid first scheme to the second, whose list text gets the
    // error mark. The third is just as incomplete, but being deleted it neither blocks OK nor gets
    // the mark.
    f.OkClicked();
    EXPECT_EQ(f.result(), QDialog::Rejected);
    EXPECT_EQ(f.SelectedScheme(), b);
    EXPECT_EQ(f.ListTexts(), QStringList({"А", "(Ошибка в схеме) Б", "Схема удалена"}));
    EXPECT_EQ(boxes.Texts,
              QStringList({"Одна или несколько форм некорректны. Проверьте правильность заполнения форм."}));
    // The missing main fitting is chosen: the scheme needs relations still.
    f.ChooseMainFitting();
    EXPECT_EQ(b->Furn().GetName(), "Евровинт\rE-1");
    // There is no StoreRelations call here: the typed count has to reach the scheme on the way
    // through OK.
    f.Relations()->item(0, 1)->setText("2");
    f.OkClicked();
    EXPECT_EQ(f.result(), QDialog::Accepted);
}

TEST_F(SchemeEditorTest, DeletedSchemesGoOnOkAndStayOnCancel)
{
    TParamFastGroup group(pftJoint);
    group.SetName("Схемы");
    for (const char *name : {"Б", "А"}) {
        // The cast is unchecked and holds because the group was created for joints.
        auto *s = static_cast<TInstallationScheme *>(group.AddNew());
        s->SetName(name);
        s->Furn().SetFileName("/lib/x.f3d");
        s->Relations().Clear();
        s->Relations().AddNewRelation(0, 2);
    }
    group.SetSelectedIndex(0);
    // Cancel has to run first: it must leave both schemes in the group for the second pass, while
    // OK removes one for good.
    for (bool ok : {false, true}) {
        // Edit blocks in its own event loop, so the steps are queued beforehand and run once the
        // dialog is the active modal window.
        QTimer::singleShot(0, [ok] {
            auto *f = qobject_cast<TFrmSchemeEditor *>(QApplication::activeModalWidget());
            ASSERT_NE(f, nullptr);
            EXPECT_EQ(f->SelectedScheme()->Name(), "Б");
            // Deleting just marks the scheme: it stays selected, the action turns into restore,
            // and copying and renaming are disabled.
            f->DeleteScheme();
            EXPECT_EQ(f->DeleteAction()->text(), "Восстановить схему");
            EXPECT_FALSE(f->CopyAction()->isEnabled());
            EXPECT_FALSE(f->NameEdit()->isEnabled());
            if (ok)
                f->OkClicked();
            else
                f->reject();
        });
        EXPECT_EQ(TFrmSchemeEditor::Edit(group, &Selector), ok);
    }
    ASSERT_EQ(group.Count(), 1);
    EXPECT_EQ(group.Items(0)->Name(), "А");
}

TEST_F(SchemeEditorTest, AddAndCopyAskAgainForTakenNames)
{
    class TNames : public TBoxRecorder
    {
    public:
        QStringList Answers, Prompts;
        bool InputBox(const QString &, const QString &Prompt, const QStringList *, QString &Text) override
        {
            Prompts << Prompt;
            // An exhausted list of answers acts as Cancel.
            if (Answers.isEmpty())
                return false;
            Text = Answers.takeFirst();
            return true;
        }
    } names;
    TInstallationScheme *a = AddScheme(List, "А", true);
    TFrmSchemeEditor f;
    f.Setup(List, &Selector, a);
    // The first answer is taken, so a second prompt with another text follows. One answer fewer
    // would cancel the addition.
    names.Answers = {"А", "Новая"};
    f.AddScheme();
    EXPECT_EQ(names.Prompts, QStringList({"Введите имя схемы", "Такое имя уже существует. Введите новое имя схемы"}));
    ASSERT_EQ(List.Count(), 2);
    EXPECT_EQ(f.SelectedScheme()->Name(), "Новая");

    // Adding moved the selection to the new scheme, so the source of the copy is selected again.
    f.SelectScheme(a);
    names.Answers = {"А копия"};
    f.CopyScheme();
    ASSERT_EQ(List.Count(), 3);
    EXPECT_EQ(f.SelectedScheme()->Name(), "А копия");
    EXPECT_EQ(f.SelectedScheme()->Furn().FileName(), "/lib/Евровинт.f3d");
    names.Answers.clear();   // cancelled: nothing added
    f.CopyScheme();
    EXPECT_EQ(List.Count(), 3);
}

TEST(SchemeEditorSettings, SplitterAndPlacementKept)
{
    // Declared first and so destroyed last, after every dialog that reads or writes the settings.
    TTempSettings temp;
    {
        TFrmSchemeEditor f;
        // Wide enough for the list to take 300 beside the fields.
        f.resize(1300, 420);
        f.show();
        f.SetSplitterPos(300);
        EXPECT_EQ(f.SplitterPos(), 300);
    }
    // Read after the block above has destroyed the dialog, by which time its placement must have
    // been written.
    TXmlNode node = VtParams->GetFormParams(QByteArray("TFrmSchemeEditor"));
    EXPECT_EQ(node.ReadInteger("SplitterPos"), 300);
    EXPECT_EQ(node.ReadInteger("Width"), 1300);
    {
        TFrmSchemeEditor f;
        f.show();
        EXPECT_EQ(f.SplitterPos(), 300);
        EXPECT_EQ(f.size(), QSize(1300, 420));
    }
    // A damaged value leaves both sides some room.
    for (const int pos : {-5, 0, 100000}) {
        // Names the damaged value in a failure message, as the checks below are the same for each.
        SCOPED_TRACE(pos);
        node.WriteInteger("SplitterPos", pos, -1);
        TFrmSchemeEditor f;
        f.show();
        EXPECT_GT(f.SplitterPos(), 0);
        EXPECT_LT(f.SplitterPos(), f.width() - 50);
    }
}
