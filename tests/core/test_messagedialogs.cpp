/*
 * Checks the message, input and file dialogs without opening a window. TDialogs is static and
 * hands each request to an IDialogsUI; the fixture installs TFakeDialogs there, which records the
 * request and gives back an answer queued beforehand. A test therefore queues answers, calls
 * TDialogs, then looks at the result, the recorded boxes and the list of remembered answers. That
 * list, MessageID and the language outlive a test, so the fixture resets them. Tests outside the
 * fixture cover the functions that build boxes and requests, and the remembered list as an object
 * of its own.
 */
#include "core/DialogsSettings.h"
#include "core/Localization.h"
#include "core/MessageDialogs.h"
#include "platform/NativeXml.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <deque>
#include <vector>

namespace {

// Windows that record what they were asked to show and answer as scripted.
class TFakeDialogs : public IDialogsUI
{
public:
    // One scripted reply. Shown set to false stands for a window that could not be opened, in
    // which case callers must ignore the other two members.
    struct TAnswer
    {
        bool Shown = true;
        int Result = 0;
        bool Checked = false;
    };
    // Taken from the front, one for each message box. When none is left, the box counts as shown
    // and closed with result 0 and no tick.
    std::deque<TAnswer> Answers;
    std::vector<TMessageBox> Boxes;

    bool InputResult = false;
    QString InputText;
    QStringList InputItems;
    bool FileResult = false;
    QString FileChosen;
    std::vector<TFileDialogRequest> FileRequests;
    bool DirResult = false;
    QString DirChosen;

    // Fills in Result and Checked even when it reports that the box was not shown, so that a test
    // can tell whether the caller wrongly uses them. The box is recorded in that case too.
    bool ShowMessageBox(const TMessageBox &Box, int &Result, bool &Checked) override
    {
        Boxes.push_back(Box);
        const TAnswer a = Answers.empty() ? TAnswer{} : Answers.front();
        if (!Answers.empty())
            Answers.pop_front();
        Result = a.Result;
        Checked = a.Checked;
        return a.Shown;
    }
    bool InputBox(const QString &, const QString &, const QStringList *List, QString &Text) override
    {
        // Copied at the time of the call, because InputQuery may add to the caller's list
        // afterwards. No list at all is recorded as an empty one.
        InputItems = List ? *List : QStringList();
        // Text changes only on acceptance, as with the directory and file answers below, so tests
        // can check that a cancelled dialog leaves the caller's value alone.
        if (InputResult)
            Text = InputText;
        return InputResult;
    }
    bool ColorDialog(uint32_t &Color) override
    {
        Color = 0x00332211;
        return true;
    }
    bool SelectDirectory(const QString &, QString &Directory) override
    {
        if (DirResult)
            Directory = DirChosen;
        return DirResult;
    }
    bool FileDialog(const TFileDialogRequest &Request, QString &FileName) override
    {
        FileRequests.push_back(Request);
        if (FileResult)
            FileName = FileChosen;
        return FileResult;
    }
    void OpenExplorerOnFile(const QString &) override {}
};

QStringList Captions(const TMessageBox &Box)
{
    QStringList r;
    for (const TMessageBoxButton &b : Box.Buttons)
        r << b.Caption;
    return r;
}

std::vector<int> Results(const TMessageBox &Box)
{
    std::vector<int> r;
    for (const TMessageBoxButton &b : Box.Buttons)
        r.push_back(b.Result);
    return r;
}

// The caption of the default button, empty when none is marked.
QString DefaultCaption(const TMessageBox &Box)
{
    QString r;
    for (const TMessageBoxButton &b : Box.Buttons)
        if (b.Default) {
            // Doubles as a check that at most one button is marked, in every test that asks for
            // the default caption.
            EXPECT_TRUE(r.isEmpty()) << "two default buttons";
            r = b.Caption;
        }
    return r;
}

class DialogsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // SetUI returns the interface that was installed before, which is kept so that TearDown
        // can put it back.
        FOld = TDialogs::SetUI(&UI);
        TDialogs::ClearExcludeList();
        TDialogs::MessageID.clear();
    }
    void TearDown() override
    {
        // The fake is a member of the fixture and is destroyed with it, so TDialogs must let go of
        // it here.
        TDialogs::SetUI(FOld);
        TDialogs::ClearExcludeList();
        TDialogs::MessageID.clear();
        // One of the tests switches the language, which is static and would otherwise carry over
        // to later tests.
        TLocalization::SetLanguage(QStringLiteral("ru"));
        TLocalization::SetLanguage(QString());
    }
    // The order of arguments differs from that of the members: the result comes first here, and
    // Shown, rarely needed, comes last.
    void Answer(int Result, bool Checked = false, bool Shown = true) { UI.Answers.push_back({Shown, Result, Checked}); }

    TFakeDialogs UI;

private:
    IDialogsUI *FOld = nullptr;
};

} // namespace

TEST(MessageBoxMaking, ButtonsFollowTheEnumerationOrderWithTheirResultsAndDefault)
{
    struct TCase
    {
        TMsgDlgButtons Buttons;
        QStringList Captions;
        std::vector<int> Results;
        QString Default;
    };
    // The sets are listed out of order on purpose, as the order must come from the enumeration:
    // Cancel, Yes, OK is shown as Yes, OK, Cancel with results 6, 1, 2. The default is OK where
    // present, then Yes, then Retry. The case holding all the buttons fixes the complete order,
    // from Save to SaveAs.
    const std::vector<TCase> cases = {
        {{mbOK}, {"ОК"}, {1}, "ОК"},
        {{mbNo, mbYes}, {"Да", "Нет"}, {6, 7}, "Да"},
        {{mbCancel, mbYes, mbOK}, {"Да", "ОК", "Отмена"}, {6, 1, 2}, "ОК"},
        {{mbIgnore, mbAbort, mbRetry}, {"Остановить", "Повторить", "Игнорировать"}, {3, 4, 5}, "Повторить"},
        // The default would be Retry, which is absent: no button is marked.
        {{mbNo, mbCancel}, {"Нет", "Отмена"}, {7, 2}, ""},
        {{mbSaveAs, mbHelp, mbClose, mbSave, mbAll, mbNoToAll, mbYesToAll},
         {"Сохранить", "Все", "Нет для всех", "Да для всех", "Помощь", "Закрыть", "Сохранить как..."},
         {100, 12, 13, 14, -1, 8, 101},
         ""},
        {{mbSave, mbYes, mbNo, mbOK, mbCancel, mbAbort, mbRetry, mbIgnore, mbAll, mbNoToAll, mbYesToAll, mbHelp,
          mbClose, mbSaveAs},
         {"Сохранить", "Да", "Нет", "ОК", "Отмена", "Остановить", "Повторить", "Игнорировать", "Все", "Нет для всех",
          "Да для всех", "Помощь", "Закрыть", "Сохранить как..."},
         {100, 6, 7, 1, 2, 3, 4, 5, 12, 13, 14, -1, 8, 101},
         "ОК"},
    };
    for (const TCase &c : cases) {
        const TMessageBox box = MakeMessageBox("cap", "text", mtWarning, c.Buttons, false);
        EXPECT_EQ(Captions(box), c.Captions);
        EXPECT_EQ(Results(box), c.Results);
        EXPECT_EQ(DefaultCaption(box), c.Default) << qPrintable(c.Captions.join(','));
        EXPECT_FALSE(box.ShowCheck);
    }
    // "ОК" is Cyrillic.
    EXPECT_EQ(TDialogs::ButtonCaptions(mbOK), QString::fromUtf8("\xD0\x9E\xD0\x9A"));
}

TEST(MessageBoxMaking, CustomCaptionsSkipEmptyOnesAndKeepTheirIndexes)
{
    // A result is 500 plus the index in the list as given, empty captions included. "Третья" is
    // the second button shown but has index 2, hence 502; the default index counts the same way.
    const TMessageBox box = MakeCustomMessageBox("c", "t", mtConfirmation, QStringList{"Первая", "", "Третья"}, 2, false);
    EXPECT_EQ(Captions(box), (QStringList{"Первая", "Третья"}));
    EXPECT_EQ(Results(box), (std::vector<int>{500, 502}));
    EXPECT_EQ(DefaultCaption(box), QStringLiteral("Третья"));
    // A default index naming an empty caption marks nothing.
    EXPECT_EQ(DefaultCaption(MakeCustomMessageBox("c", "t", mtConfirmation, QStringList{"A", ""}, 1, false)), QString());
}

TEST(MessageBoxMaking, CheckBoxTextDependsOnTheButtons)
{
    // A lone OK gives nothing to decide, so the text speaks of showing; with a second button it
    // speaks of asking. Custom captions get the asking form even for one button, and a text passed
    // in replaces either.
    EXPECT_EQ(MakeMessageBox("c", "t", mtInformation, {mbOK}, true).CheckText, QStringLiteral("Больше не показывать"));
    EXPECT_EQ(MakeMessageBox("c", "t", mtInformation, {mbOK, mbCancel}, true).CheckText,
              QStringLiteral("Больше не спрашивать"));
    EXPECT_EQ(MakeCustomMessageBox("c", "t", mtInformation, QStringList{"A"}, 0, true).CheckText,
              QStringLiteral("Больше не спрашивать"));
    EXPECT_EQ(MakeMessageBox("c", "t", mtInformation, {mbOK}, true, "своё").CheckText, QStringLiteral("своё"));
    EXPECT_TRUE(MakeMessageBox("c", "t", mtInformation, {mbOK}, true).ShowCheck);
}

TEST(MessageBoxMaking, CaptionByDialogType)
{
    EXPECT_EQ(MsgDlgTypeCaption(mtWarning), QStringLiteral("Предупреждение"));
    EXPECT_EQ(MsgDlgTypeCaption(mtError), QStringLiteral("Ошибка"));
    EXPECT_EQ(MsgDlgTypeCaption(mtInformation), QStringLiteral("Информация"));
    EXPECT_EQ(MsgDlgTypeCaption(mtConfirmation), QStringLiteral("Подтверждение"));
    // Compared with the running application's name, as this type has no caption of its own.
    EXPECT_EQ(MsgDlgTypeCaption(mtCustom), QCoreApplication::applicationName());
}

TEST_F(DialogsTest, BoxesHaveTheirCaptionIconKindAndButtons)
{
    TDialogs::ErrBox("сбой");
    TDialogs::MsgBox("сведения");
    // Queued only now, because the two boxes above would have taken it. They run on the default
    // reply.
    Answer(mrYes);
    EXPECT_TRUE(TDialogs::MsgDlgYesNo("да?", mtConfirmation));
    ASSERT_EQ(UI.Boxes.size(), 3u);
    EXPECT_EQ(UI.Boxes[0].Caption, QStringLiteral("Ошибка"));
    EXPECT_EQ(UI.Boxes[0].DlgType, mtError);
    EXPECT_EQ(UI.Boxes[0].Text, QStringLiteral("сбой"));
    EXPECT_EQ(Captions(UI.Boxes[0]), QStringList{"ОК"});
    EXPECT_FALSE(UI.Boxes[0].ShowCheck);
    EXPECT_EQ(UI.Boxes[1].Caption, QStringLiteral("Информация"));
    EXPECT_EQ(UI.Boxes[1].DlgType, mtInformation);
    EXPECT_EQ(Captions(UI.Boxes[2]), (QStringList{"Да", "Нет"}));
    EXPECT_EQ(UI.Boxes[2].Caption, QStringLiteral("Подтверждение"));
}

TEST_F(DialogsTest, YesNoIsFalseForNoAndWhenTheBoxCannotBeShown)
{
    Answer(mrNo);
    EXPECT_FALSE(TDialogs::MsgDlgYesNo("q", mtConfirmation));
    Answer(mrYes, true, false);   // the window failed: its answer does not count
    EXPECT_FALSE(TDialogs::MsgDlgYesNo("q", mtConfirmation));
    // Both a result and a tick are scripted, yet the call must give 0 and remember nothing, or a
    // window that failed once would silence the question for good.
    Answer(mrYes, true, false);
    EXPECT_EQ(TDialogs::MessageDlgCheck("q", mtConfirmation, {mbYes, mbNo}), 0);
    EXPECT_TRUE(TDialogs::IsExcludeListEmpty());
}

TEST_F(DialogsTest, WithoutWindowsEveryBoxAnswersNothing)
{
    // With no interface installed, each call must return its "nothing" value instead of using a
    // null pointer, and InputQuery must leave the text as it was.
    TDialogs::SetUI(nullptr);
    EXPECT_EQ(TDialogs::MessageDlg("x", mtWarning, {mbOK, mbCancel}), 0);
    EXPECT_EQ(TDialogs::MessageDlgCheck("x", mtWarning, {mbOK, mbCancel}), 0);
    EXPECT_FALSE(TDialogs::MsgDlgYesNoCheck("x", mtWarning));
    QString v = "keep";
    EXPECT_FALSE(TDialogs::InputQuery("c", "p", v));
    EXPECT_EQ(v, QStringLiteral("keep"));
    EXPECT_TRUE(TDialogs::IsExcludeListEmpty());
}

TEST_F(DialogsTest, TickedBoxIsRememberedAndNotShownAgain)
{
    Answer(mrOk, true);
    TDialogs::ErrBoxCheck("Нет связи");
    ASSERT_EQ(UI.Boxes.size(), 1u);
    EXPECT_TRUE(UI.Boxes[0].ShowCheck);
    EXPECT_EQ(UI.Boxes[0].CheckText, QStringLiteral("Больше не показывать"));
    EXPECT_EQ(UI.Boxes[0].Caption, QStringLiteral("Ошибка"));
    TDialogs::ErrBoxCheck("Нет связи");
    // The key is the message text alone, so a tick in an error box also silences an information
    // box with the same words.
    TDialogs::MsgBoxCheck("Нет связи");   // same key, whatever the kind
    EXPECT_EQ(UI.Boxes.size(), 1u);
    // A different text is asked.
    TDialogs::ErrBoxCheck("Другое");
    EXPECT_EQ(UI.Boxes.size(), 2u);
}

TEST_F(DialogsTest, UntickedBoxIsAskedAgain)
{
    // Both answers must be used up: without a tick, the first is not remembered and the second
    // call asks again.
    Answer(mrYes, false);
    Answer(mrNo, false);
    EXPECT_TRUE(TDialogs::MsgDlgYesNoCheck("Удалить?", mtConfirmation));
    EXPECT_FALSE(TDialogs::MsgDlgYesNoCheck("Удалить?", mtConfirmation));
    EXPECT_EQ(UI.Boxes.size(), 2u);
    EXPECT_TRUE(TDialogs::IsExcludeListEmpty());
}

TEST_F(DialogsTest, RememberedCancelIsReturnedFromThenOn)
{
    Answer(mrCancel, true);
    EXPECT_EQ(TDialogs::MessageDlgCheck("Сохранить?", mtConfirmation, {mbYes, mbNo, mbCancel}), mrCancel);
    EXPECT_EQ(TDialogs::MessageDlgCheck("Сохранить?", mtConfirmation, {mbYes, mbNo, mbCancel}), mrCancel);
    // The remembered result is returned without looking at the buttons offered: this call has no
    // Cancel and still gets mrCancel. Callers have to expect a result that is not among their
    // buttons.
    EXPECT_EQ(TDialogs::MessageDlgFmtCheck("Сохранить?", {}, mtConfirmation, {mbYes, mbNo}), mrCancel);
    EXPECT_EQ(UI.Boxes.size(), 1u);
    // The unremembered operation still asks.
    Answer(mrNo);
    // MessageDlg does not consult the remembered answers, although the same text is in the list.
    EXPECT_EQ(TDialogs::MessageDlg("Сохранить?", mtConfirmation, {mbYes, mbNo, mbCancel}), mrNo);
    EXPECT_EQ(UI.Boxes.size(), 2u);
}

TEST_F(DialogsTest, LineBreaksInTheKeyBecomeUnderscores)
{
    Answer(mrOk, true);
    TDialogs::MsgBoxCheck("Строка 1\r\nСтрока 2");
    // Each of the two characters becomes an underscore of its own, so "\r\n" gives two.
    // ClearExcludeItem makes no such change and needs the key in its stored form.
    EXPECT_TRUE(TDialogs::ExcludeList().Contains(QStringLiteral("Строка 1__Строка 2")));
    // The box shows the text as it is.
    EXPECT_EQ(UI.Boxes[0].Text, QStringLiteral("Строка 1\r\nСтрока 2"));
    TDialogs::ClearExcludeItem("Строка 1\r\nСтрока 2");   // not the stored form: nothing removed
    EXPECT_FALSE(TDialogs::IsExcludeListEmpty());
    TDialogs::ClearExcludeItem("Строка 1__Строка 2");
    EXPECT_TRUE(TDialogs::IsExcludeListEmpty());
}

TEST_F(DialogsTest, MessageIdIsUsedOnceAsTheKey)
{
    Answer(mrYes, true);
    // Stands in for the text as the key, so that one tick covers the question for every block
    // name. It holds for a single call and must be set again before each one.
    TDialogs::MessageID = "Destroy_block_2d";
    EXPECT_TRUE(TDialogs::MsgDlgYesNoCheck("Удалить блок \"A\"?", mtConfirmation));
    EXPECT_TRUE(TDialogs::MessageID.isEmpty());
    EXPECT_TRUE(TDialogs::ExcludeList().Contains("Destroy_block_2d"));
    // Another text under the same key: answered from the list, key cleared again.
    TDialogs::MessageID = "Destroy_block_2d";
    EXPECT_TRUE(TDialogs::MsgDlgYesNoCheck("Удалить блок \"B\"?", mtConfirmation));
    // Has to be cleared on this path too, where no box is shown. Left set, it would become the key
    // of the next, unrelated question.
    EXPECT_TRUE(TDialogs::MessageID.isEmpty());
    EXPECT_EQ(UI.Boxes.size(), 1u);
    // Without the key the text itself is asked.
    Answer(mrNo);
    // The text was never stored, only the identifier, so without it the question is asked.
    EXPECT_FALSE(TDialogs::MsgDlgYesNoCheck("Удалить блок \"B\"?", mtConfirmation));
    EXPECT_EQ(UI.Boxes.size(), 2u);
}

TEST_F(DialogsTest, MessageIdIsClearedByPlainBoxesButNotByTheCallerCheckBox)
{
    TDialogs::MessageID = "SelectBlocks";
    // A plain box has no use for the key but still clears it, so that it does not wait for a later
    // box.
    TDialogs::MsgBox("x");
    EXPECT_TRUE(TDialogs::MessageID.isEmpty());

    TDialogs::MessageID = "SelectBlocks";
    // In this form the caller owns the tick: it goes in and comes back through check, and neither
    // the remembered list nor MessageID is touched. Result 501 is the second caption, "B".
    bool check = true;
    Answer(501, true);
    EXPECT_EQ(TDialogs::MessageDlg("y", mtWarning, QStringList{"A", "B"}, check, "Запомнить", 0), 501);
    EXPECT_EQ(TDialogs::MessageID, QStringLiteral("SelectBlocks"));
    EXPECT_TRUE(check);
    EXPECT_TRUE(TDialogs::IsExcludeListEmpty());
    ASSERT_EQ(UI.Boxes.size(), 2u);
    EXPECT_TRUE(UI.Boxes[1].ShowCheck);
    EXPECT_EQ(UI.Boxes[1].CheckText, QStringLiteral("Запомнить"));
    EXPECT_EQ(UI.Boxes[1].Caption, QStringLiteral("Предупреждение"));
}

TEST_F(DialogsTest, CallerCheckBoxShownOnlyWhenAskedAndClearedWhenTheBoxFails)
{
    bool check = false;
    Answer(500, true);
    // False on entry means the box gets no check box.
    EXPECT_EQ(TDialogs::MessageDlg("y", mtWarning, QStringList{"A"}, check, QString(), 0), 500);
    EXPECT_FALSE(UI.Boxes.back().ShowCheck);
    check = true;
    Answer(500, true, false);
    EXPECT_EQ(TDialogs::MessageDlg("y", mtWarning, QStringList{"A"}, check, QString(), 0), 0);
    // The scripted tick is dropped with the failed box, and the true that went in does not survive
    // either. The empty check text falls back to the standard one.
    EXPECT_FALSE(check);
    EXPECT_EQ(UI.Boxes.back().CheckText, QStringLiteral("Больше не спрашивать"));
}

TEST_F(DialogsTest, CustomButtonsRememberTheirResult)
{
    Answer(502, true);
    EXPECT_EQ(TDialogs::MessageDlgCheck("Выбор", mtCustom, QStringList{"Один", "", "Три"}, 0), 502);
    // Answered from the list with the same 502, 500 plus index 2, so a remembered custom result
    // depends on the order of the captions staying the same.
    EXPECT_EQ(TDialogs::MessageDlgCheck("Выбор", mtCustom, QStringList{"Один", "", "Три"}, 0), 502);
    EXPECT_EQ(UI.Boxes.size(), 1u);
    EXPECT_EQ(Captions(UI.Boxes[0]), (QStringList{"Один", "Три"}));
}

TEST_F(DialogsTest, FormattedBoxesFormatTheUntranslatedMessage)
{
    // The arguments take the place of %s and %d in order; strings and integers can both be given.
    TDialogs::MsgBoxFmt("Библиотека %s не найдена", {QStringLiteral("VortaResource.dll")});
    Answer(mrOk);
    EXPECT_EQ(TDialogs::MessageDlgFmt("%d из %d", {3, 7}, mtWarning, {mbOK}), mrOk);
    EXPECT_EQ(UI.Boxes[0].Text, QStringLiteral("Библиотека VortaResource.dll не найдена"));
    EXPECT_EQ(UI.Boxes[1].Text, QStringLiteral("3 из 7"));
}

TEST_F(DialogsTest, ClearExcludeListCountsWhatItRemoved)
{
    Answer(mrOk, true);
    Answer(mrOk, true);
    TDialogs::MsgBoxCheck("a");
    TDialogs::MsgBoxCheck("b");
    EXPECT_FALSE(TDialogs::IsExcludeListEmpty());
    // The count is of entries removed, so a second call on the emptied list gives 0.
    EXPECT_EQ(TDialogs::ClearExcludeList(), 2);
    EXPECT_EQ(TDialogs::ClearExcludeList(), 0);
    TDialogs::ClearExcludeItem("missing");   // no effect, no error
}

TEST_F(DialogsTest, ExcludeListInTheDialogsSection)
{
    Answer(mrCancel, true);
    Answer(mrOk, true);
    TDialogs::MessageDlgCheck("Первый", mtConfirmation, {mbOK, mbCancel});
    TDialogs::MsgBoxCheck("Второй");

    TNativeXml doc("Settings");
    TXmlNode section = doc.Root().NodeNew("Dialogs");
    // Saving clears the section first: two nodes remain afterwards, not three.
    section.NodeNew("Old");   // replaced by the save
    TDialogs::SaveToXml(section);
    ASSERT_EQ(section.NodeCount(), 2);
    EXPECT_EQ(section.Nodes(0).Name(), QByteArray("Exclude"));
    EXPECT_EQ(section.Nodes(0).ReadString("Message"), QStringLiteral("Первый"));
    EXPECT_EQ(section.Nodes(0).ReadInteger("Value"), 2);
    EXPECT_EQ(section.Nodes(1).ReadString("Message"), QStringLiteral("Второй"));
    EXPECT_EQ(section.Nodes(1).ReadInteger("Value"), 1);

    // Emptied so that the answers below can come only from the XML that is read back.
    TDialogs::ClearExcludeList();
    TNativeXml reread("Settings");
    reread.LoadFromBytes(doc.SaveToBytes());
    TDialogs::LoadFromXml(reread.Root().FindNode("Dialogs"));
    // Both messages are now answered from the loaded list. The count stays at the two boxes shown
    // before saving.
    EXPECT_EQ(TDialogs::MessageDlgCheck("Первый", mtConfirmation, {mbOK, mbCancel}), mrCancel);
    TDialogs::MsgBoxCheck("Второй");
    EXPECT_EQ(UI.Boxes.size(), 2u);
}

TEST(DialogsExcludeList, LoadReadsEveryChildFirstKeyWinsMissingPartsDefault)
{
    TNativeXml doc("Dialogs");
    // Six children give five entries, as the second "a" is ignored and its value 6 stands. The
    // element name does not matter, nor does the order of the parts. A missing message gives the
    // empty key, and a missing or unreadable value gives 0.
    doc.LoadFromBytes("<Dialogs>"
                      "<Exclude><Message>a</Message><Value>6</Value></Exclude>"
                      "<Anything><Value>7</Value><Message>b</Message></Anything>"
                      "<Exclude><Message>a</Message><Value>2</Value></Exclude>"
                      "<Exclude><Message>c</Message></Exclude>"
                      "<Exclude><Value>14</Value></Exclude>"
                      "<Exclude><Message>d</Message><Value>junk</Value></Exclude>"
                      "</Dialogs>");
    TDialogsExcludeList list;
    // Present before loading, to show that loading replaces the list and does not add to it.
    list.Add("stale", 1);
    list.LoadFromXml(doc.Root());
    ASSERT_EQ(list.Count(), 5);
    // Carried from one lookup to the next, so the 0 found for "c" must have been written by Find:
    // the variable held 7 before.
    int32_t v = -1;
    EXPECT_TRUE(list.Find("a", v));
    EXPECT_EQ(v, 6);
    EXPECT_TRUE(list.Find("b", v));
    EXPECT_EQ(v, 7);
    EXPECT_TRUE(list.Find("c", v));
    EXPECT_EQ(v, 0);
    EXPECT_TRUE(list.Find("", v));
    EXPECT_EQ(v, 14);
    EXPECT_TRUE(list.Find("d", v));
    EXPECT_EQ(v, 0);
    EXPECT_FALSE(list.Contains("stale"));
    EXPECT_FALSE(list.Contains("A"));   // keys are case-sensitive

    list.LoadFromXml(TXmlNode());   // no node: an empty list
    EXPECT_TRUE(list.IsEmpty());
}

TEST(DialogsExcludeList, SaveWritesEveryEntryEvenWhenDefaultsAreSkipped)
{
    TDialogsExcludeList list;
    // An entry made up of nothing but default values. With writing of defaults switched off below,
    // it would come back damaged or not at all unless the list writes its parts regardless.
    list.Add("", 0);
    list.Add("x", -1);
    // Adding an existing key changes its value and keeps its place, so two entries are expected
    // and "x" stays second.
    list.Add("x", 5);   // replaces
    TNativeXml doc("Settings");
    doc.SetWriteOnDefault(false);
    list.SaveToXml(doc.Root());
    TDialogsExcludeList back;
    back.LoadFromXml(doc.Root());
    ASSERT_EQ(back.Count(), 2);
    EXPECT_EQ(back.Entries()[0], (TDialogsExcludeList::TEntry{"", 0}));
    EXPECT_EQ(back.Entries()[1], (TDialogsExcludeList::TEntry{"x", 5}));
    EXPECT_TRUE(back.Remove("x"));
    EXPECT_FALSE(back.Remove("x"));
}

TEST_F(DialogsTest, InputQueryTrimsAndAppendsToTheValueList)
{
    UI.InputResult = true;
    UI.InputText = "  новое имя  ";
    QString v = "старое";
    QStringList history{"a", "b"};
    // On success the trimmed text goes both into the value and to the end of the list. The window
    // itself was given the list as it stood before.
    EXPECT_TRUE(TDialogs::InputQuery("Имя", "Введите имя", &history, v));
    EXPECT_EQ(v, QStringLiteral("новое имя"));
    EXPECT_EQ(history, (QStringList{"a", "b", "новое имя"}));
    EXPECT_EQ(UI.InputItems, (QStringList{"a", "b"}));

    UI.InputResult = false;
    EXPECT_FALSE(TDialogs::InputQuery("Имя", "Введите имя", &history, v));
    EXPECT_EQ(v, QStringLiteral("новое имя"));
    EXPECT_EQ(history.size(), 3);

    // A blank entry is never accepted.
    UI.InputResult = true;
    UI.InputText = "   ";
    // The window accepts, but nothing is left after trimming, so the call counts as refused and
    // keeps the old value.
    EXPECT_FALSE(TDialogs::InputQuery("Имя", "Введите имя", v));
    EXPECT_EQ(v, QStringLiteral("новое имя"));
}

TEST(FileDialogFilter, CreateSplitsExtensionsAtCommas)
{
    // The given text serves as both names. Each part between commas becomes a mask of its own, and
    // masks are joined by semicolons: "q3d,f3d" gives "*.q3d;*.f3d".
    const TFileDialogFilter one = TFileDialogFilter::Create("q3d");
    EXPECT_EQ(one.Name, QStringLiteral("q3d"));
    EXPECT_EQ(one.FilterName, QStringLiteral("q3d"));
    EXPECT_EQ(one.Filter, QStringLiteral("*.q3d"));
    EXPECT_EQ(one.DlgClass, dcNone);
    EXPECT_EQ(TFileDialogFilter::Create("q3d,f3d").Filter, QStringLiteral("*.q3d;*.f3d"));
}

TEST(FileDialogRequest, FilterDefaultExtensionAndDialogClass)
{
    TFileDialogFilter models{"m", "Модели", "*.q3d;*.f3d", dcSave, {}, {}};
    TFileDialogFilter pictures{"p", "Рисунки", "*.bmp", dcSave, {}, {}};
    TFileDialogRequest r = MakeFileDialogRequest({models, pictures}, "a.q3d", "Заголовок", dcNone, "/tmp/x");
    // Each filter adds a pair, the label with its masks and then the masks alone, divided by bars.
    // A pair for all files closes the string, even when no filter is given.
    EXPECT_EQ(r.Filter, QStringLiteral("Модели (*.q3d;*.f3d)|*.q3d;*.f3d|Рисунки (*.bmp)|*.bmp|Все файлы (*.*)|*.*"));
    EXPECT_EQ(r.DefaultExt, QStringLiteral("f3d"));   // after the last point of the first filter
    EXPECT_EQ(r.DlgType, dcSave);                      // the common class
    EXPECT_EQ(r.FileName, QStringLiteral("a.q3d"));
    EXPECT_EQ(r.Title, QStringLiteral("Заголовок"));
    EXPECT_EQ(r.InitialDir, QStringLiteral("/tmp/x"));
    EXPECT_TRUE(r.OverwritePrompt);

    pictures.DlgClass = dcOpen;
    // With dcNone passed, the class comes from the filters. When they disagree, or there are none,
    // it falls back to dcOpen.
    EXPECT_EQ(MakeFileDialogRequest({models, pictures}, "", "", dcNone, "").DlgType, dcOpen);   // mixed
    EXPECT_EQ(MakeFileDialogRequest({models, pictures}, "", "", dcOpen, "").DlgType, dcOpen);   // given
    const TFileDialogRequest none = MakeFileDialogRequest({}, "", "", dcNone, "");
    EXPECT_EQ(none.DlgType, dcOpen);
    EXPECT_EQ(none.DefaultExt, QString());
    EXPECT_EQ(none.Filter, QStringLiteral("Все файлы (*.*)|*.*"));
}

TEST_F(DialogsTest, OpenAndSaveDialogsReturnTheChosenNameOrEmpty)
{
    UI.FileResult = true;
    UI.FileChosen = "/data/door.q3d";
    // The request recorded for this call shows the whole path: the extension becomes a filter, and
    // the filter gives the mask, the label and the default extension.
    EXPECT_EQ(TDialogs::SaveDialog("q3d", "Сохранить"), QStringLiteral("/data/door.q3d"));
    ASSERT_EQ(UI.FileRequests.size(), 1u);
    EXPECT_EQ(UI.FileRequests[0].DlgType, dcSave);
    EXPECT_EQ(UI.FileRequests[0].Filter, QStringLiteral("q3d (*.q3d)|*.q3d|Все файлы (*.*)|*.*"));
    EXPECT_EQ(UI.FileRequests[0].DefaultExt, QStringLiteral("q3d"));
    EXPECT_EQ(TDialogs::OpenDialog("ldw", "Открыть"), QStringLiteral("/data/door.q3d"));
    EXPECT_EQ(UI.FileRequests[1].DlgType, dcOpen);

    UI.FileResult = false;
    // Cancelling gives an empty string here, whereas ExecDialog reports false and leaves the name
    // passed in as it was.
    EXPECT_EQ(TDialogs::OpenDialog("ldw", "Открыть"), QString());
    QString name = "keep.ldw";
    EXPECT_FALSE(TDialogs::ExecDialog({}, name, "c", dcOpen, ""));
    EXPECT_EQ(name, QStringLiteral("keep.ldw"));
}

TEST_F(DialogsTest, SelectPathAddsTheDelimiterOnlyOnSuccess)
{
    QString dir = "/start";
    UI.DirResult = false;
    EXPECT_FALSE(TDialogs::SelectPath("Папка", dir));
    EXPECT_EQ(dir, QStringLiteral("/start"));
    UI.DirResult = true;
    UI.DirChosen = "/home/user/doors";
    EXPECT_TRUE(TDialogs::SelectPath("Папка", dir));
    EXPECT_EQ(dir, QStringLiteral("/home/user/doors/"));
    UI.DirChosen = "/";
    // The root already ends in the delimiter, so no second one may be added.
    EXPECT_TRUE(TDialogs::SelectPath("Папка", dir));
    EXPECT_EQ(dir, QStringLiteral("/"));
    uint32_t colour = 7;
    EXPECT_TRUE(TDialogs::ColorDialog(colour));
    EXPECT_EQ(colour, 0x00332211u);
}

TEST_F(DialogsTest, ButtonCaptionsFollowTheLanguage)
{
    TLocalization::SetLanguage("en");
    // Captions are looked up at the time of the call, so a change of language takes effect at once
    // for buttons and box titles alike.
    EXPECT_EQ(TDialogs::ButtonCaptions(mbYes), QStringLiteral("Yes"));
    EXPECT_EQ(TDialogs::ButtonCaptions(mbCancel), QStringLiteral("Cancel"));
    Answer(mrOk, false);
    TDialogs::MsgBoxCheck("m");
    EXPECT_EQ(UI.Boxes.back().Caption, QStringLiteral("Information"));
    EXPECT_EQ(Captions(UI.Boxes.back()), QStringList{"OK"});
    TLocalization::SetLanguage("ru");
    EXPECT_EQ(TDialogs::ButtonCaptions(mbYes), QStringLiteral("Да"));
}
