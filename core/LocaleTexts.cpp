#include "core/LocaleTexts.h"

#include "core/LibManager.h"
#include "core/Localization.h"
#include "platform/OsError.h"
#include "platform/SysUtils.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileDevice>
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

namespace {

struct TSystemText
{
    int Err;
    const char *Text;
    const char *English;   // the system's text, as Qt's file classes give it
};
constexpr TSystemText SystemTexts[] = {
    {EACCES, "Отказано в доступе", "Permission denied"},
    {EPERM, "Операция не позволена", "Operation not permitted"},
    {ENOENT, "Нет такого файла или папки", "No such file or directory"},
    {ENOTDIR, "Часть пути не является папкой", "Not a directory"},
    {EISDIR, "Это папка", "Is a directory"},
    {ENOSPC, "На диске не осталось места", "No space left on device"},
    {EDQUOT, "Превышена дисковая квота", "Disk quota exceeded"},
    {EROFS, "Диск доступен только для чтения", "Read-only file system"},
    {ENAMETOOLONG, "Слишком длинное имя файла", "File name too long"},
    {EEXIST, "Файл уже существует", "File exists"},
    {EBUSY, "Файл занят", "Device or resource busy"},
    {ETXTBSY, "Файл занят", "Text file busy"},
    {EWOULDBLOCK, "Файл занят другой программой", "Resource temporarily unavailable"},
    {EIO, "Ошибка ввода-вывода", "Input/output error"},
    {EFBIG, "Файл слишком велик", "File too large"},
    {EMFILE, "Слишком много открытых файлов", "Too many open files"},
    {ENFILE, "Слишком много открытых файлов", "Too many open files in system"},
    {ELOOP, "Слишком много символических ссылок в пути", "Too many levels of symbolic links"},
};

} // namespace

QString SystemErrorText(int Err)
{
    for (const auto &t : SystemTexts)
        if (t.Err == Err)
            return TranslateText(t.Text);
    // A code without a text of ours: its number, never the system's English.
    return TranslateFormat("Системная ошибка %d", Err);
}

QString FileDeviceErrorText(const QFileDevice &File)
{
    // The file classes give the system's text of the code (in English, or in
    // the system's language): the code is found from it.
    const QString reason = File.errorString();
    for (const auto &t : SystemTexts)
        if (reason == QLatin1String(t.English) || reason == QCoreApplication::translate("QIODevice", t.English) ||
            reason == QString::fromLocal8Bit(std::strerror(t.Err)))
            return TranslateText(t.Text);
    switch (File.error()) {
    case QFileDevice::NoError:
        return QString();
    case QFileDevice::ReadError:
        return TranslateText("Ошибка чтения файла");
    case QFileDevice::WriteError:
    case QFileDevice::ResizeError:
        return TranslateText("Ошибка записи в файл.");
    case QFileDevice::PermissionsError:
        return TranslateText("Отказано в доступе");
    case QFileDevice::ResourceError:
        return TranslateText("Не хватает ресурсов системы");
    default:
        return TranslateText("Не удалось открыть файл");
    }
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
        if (!folder.isDir()) {
            // A part of the path that is a file, not a folder, is named:
            // "not found" would send the user looking for a folder that is there.
            for (QFileInfo part(info.absolutePath());; part = QFileInfo(part.absolutePath())) {
                if (part.isFile())
                    return TranslateFormat("«%s» — это файл, а не папка", QDir::toNativeSeparators(part.absoluteFilePath()));
                if (part.exists() || part.isRoot())
                    break;
            }
            return TranslateText("папка не найдена");
        }
        if (info.isDir())
            return TranslateText("это папка, а не файл");
        if (info.exists() && !info.isWritable())
            return TranslateText("нет прав на запись в файл");
        if (!folder.isWritable())
            return TranslateText("нет прав на запись в папку");
    }
    return ErrorReasonText(E);
}
