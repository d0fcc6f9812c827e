/*
 * Checks that a TMessageList keeps messages in the order they were added, each with its kind and
 * an optional object pointer, and gives them back through operator[], Items and iteration. Indexes
 * outside the list must raise EListError.
 */
#include "core/MessageList.h"

#include "platform/Events.h"
#include "platform/SysUtils.h"

#include <QStringList>

#include <gtest/gtest.h>

TEST(MessageList, KeepsMessagesInOrderWithKindAndObjectUnowned)
{
    // Declared outside the list's scope, so that the list is destroyed first, while its second
    // message has pointed here.
    TObject subject;
    {
        TMessageList list;
        EXPECT_TRUE(list.IsEmpty());
        list.Msg(QStringLiteral("первое"), imkWarning);
        list.Msg(QStringLiteral("второе"), imkError, &subject);
        list.Msg(QStringLiteral("третье"), imkHint);
        ASSERT_EQ(list.Count(), 3);
        EXPECT_EQ(list[0].Text, QStringLiteral("первое"));
        EXPECT_EQ(list[0].Kind, imkWarning);
        EXPECT_EQ(list[0].Data, nullptr);
        EXPECT_EQ(list[1].Kind, imkError);
        EXPECT_EQ(list[1].Data, &subject);
        EXPECT_EQ(list.Items(2).Text, QStringLiteral("третье"));
        QStringList texts;
        for (const TInfoMessage &m : list)
            texts << m.Text;
        EXPECT_EQ(texts.join(QLatin1Char(',')), QStringLiteral("первое,второе,третье"));
        list.Clear();
        EXPECT_EQ(list.Count(), 0);
    }
    // The list never frees what its messages point to: still alive here.
    SUCCEED();
}

TEST(MessageList, IndexOutsideTheListRaisesListError)
{
    TMessageList list;
    list.Msg(QStringLiteral("x"), imkInfo);
    EXPECT_THROW(list.Items(1), EListError);
    EXPECT_THROW(list.Items(-1), EListError);
    try {
        // With one message, 0 is the only valid index; the text must name the rejected one, 5.
        list.Items(5);
    } catch (const EListError &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("List index out of bounds (5)"));
    }
}
