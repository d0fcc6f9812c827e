#include "core/LocaleTexts.h"

#include "core/Localization.h"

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
