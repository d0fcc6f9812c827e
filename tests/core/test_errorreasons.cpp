// The reason of a failure as the user reads it: the runtime layer's English
// messages and the system's codes come out in the program's language.
#include "core/LocaleTexts.h"
#include "platform/Classes.h"
#include "platform/OsError.h"
#include "platform/SysUtils.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cerrno>
#include <memory>
#include <stdexcept>

namespace {

// A write error with the system's code, as the file streams raise it.
class EWriteWithCode : public EWriteError, public TOsErrorCode
{
public:
    EWriteWithCode(const QString &Msg, int Err) : EWriteError(Msg), TOsErrorCode(Err) {}
};

} // namespace

TEST(ErrorReasons, RuntimeMessagesAndSystemCodesAreToldInTheProgramsLanguage)
{
    QTemporaryDir dir;
    bool raised = false;
    try {
        TFileStream f(dir.filePath(QStringLiteral("нет.qdl")), fmOpenRead);
    } catch (const EFOpenError &e) {
        raised = true;
        EXPECT_EQ(ErrorReasonText(e), QStringLiteral("Нет такого файла или папки"));
    }
    EXPECT_TRUE(raised);

    const struct
    {
        const char *Name;
        std::shared_ptr<std::exception> Error;
        QString Reason;
    } cases[] = {
        {"read", std::make_shared<EReadError>(QString::fromLatin1(SysConst::SReadError)),
         QStringLiteral("Данные обрываются: файл повреждён или записан не до конца.")},
        {"write", std::make_shared<EWriteError>(QString::fromLatin1(SysConst::SWriteError)),
         QStringLiteral("Ошибка записи в файл.")},
        {"list index", std::make_shared<EListError>(Format(SysConst::SListIndexError, 5)),
         QStringLiteral("Индекс списка вне допустимых пределов (5).")},
        {"float", std::make_shared<EConvertError>(Format(SysConst::SInvalidFloat, QStringLiteral("1,2,3"))),
         QStringLiteral("\"1,2,3\" не является числом.")},
        {"range", std::make_shared<ERangeError>(QString::fromLatin1(SysConst::SRangeError)),
         QStringLiteral("Значение вне допустимых пределов.")},
        // A save in place refused for want of room for its recovery copy
        // names the copy's folder beside the system's reason.
        {"recovery copy",
         std::make_shared<EWriteWithCode>(Format(SysConst::SRecoveryCopyErrorEx, QStringLiteral("/дом/двери.qdl"),
                                                 QStringLiteral("/home/u/.cache/Talvenors/saves"),
                                                 QStringLiteral("No space left on device")),
                                          ENOSPC),
         QStringLiteral("Не удалось сохранить файл \"/дом/двери.qdl\": в папку \"/home/u/.cache/Talvenors/saves\" "
                        "нельзя записать его копию для восстановления. На диске не осталось места")},
        // Texts of the program's own stay as they are.
        {"own", std::make_shared<EReadError>(QStringLiteral("Файл не является базой фурнитуры")),
         QStringLiteral("Файл не является базой фурнитуры")},
        {"other", std::make_shared<std::runtime_error>("boom"), QStringLiteral("Непредвиденная ошибка: boom")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(ErrorReasonText(*c.Error), c.Reason);
    }
}

// A failed Qt file operation gives its reason in the program's language, not
// the system's English of errorString().
TEST(ErrorReasons, FileDeviceFailuresAreToldInTheProgramsLanguage)
{
    QTemporaryDir dir;
    QFile missing(dir.filePath(QStringLiteral("нет.txt")));
    ASSERT_FALSE(missing.open(QIODevice::ReadOnly));
    EXPECT_EQ(FileDeviceErrorText(missing), QStringLiteral("Нет такого файла или папки")) << missing.errorString().toStdString();
    QFile folder(dir.path());
    ASSERT_FALSE(folder.open(QIODevice::WriteOnly));
    EXPECT_EQ(FileDeviceErrorText(folder), QStringLiteral("Это папка"));
}
