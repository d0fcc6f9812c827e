#include "core/LocaleTexts.h"

#include "core/LibManager.h"
#include "core/Localization.h"
#include "platform/OsError.h"
#include "platform/SysUtils.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <QStringList>

#include <algorithm>
#include <cerrno>
#include <cstring>

QLocale LocaleOfLanguage(const QString &Code)
{
    if (Code.isEmpty())
        return QLocale(QLocale::Russian, QLocale::Russia);
    if (Code == QLatin1String("ua"))
        return QLocale(QLocale::Ukrainian, QLocale::Ukraine);
    if (Code == QLatin1String("vm"))
        return QLocale(QLocale::Vietnamese, QLocale::Vietnam);
    const QLocale locale(Code);
    // An unknown code gives the C locale: the program's own language then.
    return locale.language() == QLocale::C ? QLocale(QLocale::Russian, QLocale::Russia) : locale;
}

QLocale LanguageLocale()
{
    return LocaleOfLanguage(TLocalization::CatalogueLanguage());
}

QString SystemErrorText(int Err)
{
    static constexpr struct
    {
        int Err;
        const char *Text;
    } texts[] = {
        {EACCES, "Отказано в доступе"},
        {EPERM, "Операция не позволена"},
        {ENOENT, "Нет такого файла или папки"},
        {ENOTDIR, "Часть пути не является папкой"},
        {EISDIR, "Это папка"},
        {ENOSPC, "На диске не осталось места"},
        {EDQUOT, "Превышена дисковая квота"},
        {EROFS, "Диск доступен только для чтения"},
        {ENAMETOOLONG, "Слишком длинное имя файла"},
        {EEXIST, "Файл уже существует"},
        {EBUSY, "Файл занят"},
        {ETXTBSY, "Файл занят"},
        {EWOULDBLOCK, "Файл занят другой программой"},
        {EIO, "Ошибка ввода-вывода"},
        {EFBIG, "Файл слишком велик"},
        {EMFILE, "Слишком много открытых файлов"},
        {ENFILE, "Слишком много открытых файлов"},
        {ELOOP, "Слишком много символических ссылок в пути"},
    };
    for (const auto &t : texts)
        if (t.Err == Err)
            return TranslateText(t.Text);
    return QString::fromLocal8Bit(std::strerror(Err));
}

namespace {

// The runtime layer's messages (English, kept so in files and logs) and the
// texts the user reads for them; %s and %d stand where the message holds a
// value, which the user's text shows too.
struct TRuntimeText
{
    const char *Message;
    const char *Text;
};
constexpr TRuntimeText RuntimeTexts[] = {
    {SysConst::SReadError, "Данные обрываются: файл повреждён или записан не до конца."},
    {SysConst::SWriteError, "Ошибка записи в файл."},
    {SysConst::SFOpenErrorEx, "Не удалось открыть файл \"%s\". %s"},
    {SysConst::SFCreateErrorEx, "Не удалось создать файл \"%s\". %s"},
    {SysConst::SListIndexError, "Индекс списка вне допустимых пределов (%d)."},
    {SysConst::SRangeError, "Значение вне допустимых пределов."},
    {SysConst::SInvalidFloat, "\"%s\" не является числом."},
    {SysConst::SInvalidInteger, "\"%s\" не является целым числом."},
    {SysConst::SInvalidPropertyElement, "Недопустимый элемент свойства: %s."},
    {SysConst::SInvalidVarCast, "Недопустимое преобразование типа значения."},
};

// The next "%s" or "%d" of Text from From on; -1 when none is left.
qsizetype NextField(const QString &Text, qsizetype From)
{
    const qsizetype s = Text.indexOf(QLatin1String("%s"), From);
    const qsizetype d = Text.indexOf(QLatin1String("%d"), From);
    return s < 0 ? d : d < 0 ? s : std::min(s, d);
}

// A message made from Fmt, read back: its values, or false when Message was
// not made from it.
bool MatchFormat(const QString &Fmt, const QString &Message, QStringList &Values)
{
    QString pattern;
    qsizetype at = 0;
    for (qsizetype field = NextField(Fmt, at); field >= 0; field = NextField(Fmt, at)) {
        pattern += QRegularExpression::escape(Fmt.mid(at, field - at));
        pattern += Fmt[field + 1] == QLatin1Char('s') ? QStringLiteral("(.*)") : QStringLiteral("(-?\\d+)");
        at = field + 2;
    }
    pattern += QRegularExpression::escape(Fmt.mid(at));
    const QRegularExpression re(QRegularExpression::anchoredPattern(pattern),
                                QRegularExpression::DotMatchesEverythingOption);
    const QRegularExpressionMatch m = re.match(Message);
    if (!m.hasMatch())
        return false;
    Values = m.capturedTexts().mid(1);
    return true;
}

} // namespace

QString ErrorReasonText(const std::exception &E)
{
    const int err = OsErrorOf(E);
    // A save refused for want of a recovery copy names the copy's folder too.
    QStringList copy;
    if (err && dynamic_cast<const Exception *>(&E) &&
        MatchFormat(QString::fromLatin1(SysConst::SRecoveryCopyErrorEx), static_cast<const Exception &>(E).Message(), copy))
        return TranslateFormat("Не удалось сохранить файл \"%s\": в папку \"%s\" нельзя записать его копию для восстановления. %s",
                               copy.value(0), copy.value(1), SystemErrorText(err));
    if (err)
        return SystemErrorText(err);
    const auto *e = dynamic_cast<const Exception *>(&E);
    if (!e)
        return TranslateFormat("Непредвиденная ошибка: %s", QString::fromLocal8Bit(E.what()));
    const QString &message = e->Message();
    // The XML reader's reason is the parser's own English: only the place is kept.
    if (QStringList xml; MatchFormat(QStringLiteral("Invalid XML document: %s at offset %d"), message, xml))
        return TranslateFormat("Ошибка в структуре XML-документа (позиция %s).", xml.value(1));
    for (const TRuntimeText &t : RuntimeTexts) {
        QStringList values;
        if (!MatchFormat(QString::fromLatin1(t.Message), message, values))
            continue;
        QString text = TranslateText(t.Text);
        // The values in their order, whatever kind of field held them.
        qsizetype at = 0;
        for (const QString &v : values) {
            at = NextField(text, at);
            if (at < 0)
                break;
            text.replace(at, 2, v);
            at += v.size();
        }
        return text;
    }
    return message;
}

QString FileReadFailureText(const QString &FileName, const std::exception &E)
{
    if (!FileName.isEmpty() && ExtractLibraryFileName(FileName).isEmpty()) {
        const QFileInfo info(FileName);
        if (!info.exists())
            return TranslateText("файл не найден");
        if (info.isDir())
            return TranslateText("это папка, а не файл");
        if (!info.isReadable())
            return TranslateText("нет прав на чтение файла");
    }
    return ErrorReasonText(E);
}

QString FileWriteFailureText(const QString &FileName, const std::exception &E)
{
    if (!FileName.isEmpty() && ExtractLibraryFileName(FileName).isEmpty()) {
        const QFileInfo info(FileName);
        const QFileInfo folder(info.absolutePath());
        if (!folder.isDir())
            return TranslateText("папка не найдена");
        if (info.isDir())
            return TranslateText("это папка, а не файл");
        if (info.exists() && !info.isWritable())
            return TranslateText("нет прав на запись в файл");
        if (!folder.isWritable())
            return TranslateText("нет прав на запись в папку");
    }
    return ErrorReasonText(E);
}
