#include "core/VorFileDialog.h"

#include "core/DraftModule.h"
#include "core/Localization.h"
#include "core/MessageDialogs.h"
#include "core/VorParams.h"
#include "core/VorParamsPaths.h"
#include "platform/SysUtils.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <array>
#include <utility>

IFileDialogRunner::~IFileDialogRunner() = default;

namespace {

struct TDialogRow
{
    TFileDialogType Type;
    TVtParamsPath TVtParamsPaths::*Entry;
    const char *Caption;
    // Pieces joined with "|", each translated on its own.
    std::array<const char *, 9> Filter;
};

// One row per type except LPRK, OPackage, OCustom and Snil. The texts are
// translated when a row is looked up, so they follow the language.
const TDialogRow DialogRows[] = {
    {OALL, &TVtParamsPaths::Q3D, "Введите имя файла",
     {"Документы (*.q3d,*.f3d,*.fr3d,*.ldw,*.qyf,*.qyn,*.qsl, *.shn)|*.q3d;*.f3d;*.fr3d;*.ldw;*.qyf;*.qyn;*.qsl;*.shn",
      "Трехмерные модели (*.q3d)|*.q3d",
      "Модели фурнитуры (*.f3d)|*.f3d",
      "Трехмерные фрагменты (*.fr3d)|*.fr3d",
      "Чертежи (*.ldw)|*.ldw",
      "Шкафы (*.shn)|*.shn",
      "Библиотеки документов (*.qyn,*.qyf)|*.qyn;*.qyf",
      "Все файлы (*.*)|*.*"}},
    {OPackageFile, &TVtParamsPaths::Q3D, "Введите имя файла",
     {"Документы (*.pack,*.q3d,*.ldw,,*.qyn,*.qyf,*.shn,*.qprj)|*.pack;*.q3d;*.ldw;*.qyn;*.qyf; *.shn; *.qprj",
      "Упаковка (*.pack)|*.pack",
      "Трехмерные модели (*.q3d)|*.q3d",
      "Чертежи (*.ldw)|*.ldw",
      "Библиотеки документов (*.qyn,*.qyf)|*.qyn;*.qyf",
      "Шкафы (*.shn)|*.shn",
      "Проекты (*.qprj)|*.qprj;"}},
    {OPictureIE, &TVtParamsPaths::ImportExport3D, "Открыть изображение", {"JPEG (*.jpg)|*.jpg|BMP (*.bmp)|*.bmp"}},
    {OPictureTexture, &TVtParamsPaths::TEXTUR, "Открыть изображение", {"JPEG (*.jpg)|*.jpg|BMP (*.bmp)|*.bmp"}},
    {ODBF, &TVtParamsPaths::CMT, "Загрузить из DBF", {"DBF 3 (dBASE III) (*.dbf)|*.dbf"}},
    {ODXF, &TVtParamsPaths::ImportExport3D, "Загрузить из DXF", {"DXF (*.dxf)|*.dxf"}},
    {OSVG, &TVtParamsPaths::ImportExport3D, "Загрузить из SVG", {"Векторное изображение SVG (*.svg)|*.svg"}},
    {OFRW, &TVtParamsPaths::FRW, "Чтение фрагмента", {"Фрагменты (*.frw)|*.frw"}},
    {OQ3DLDW, &TVtParamsPaths::Q3D, "Открытие файла",
     {"Трехмерные модели (*.q3d)|*.q3d",
      "Чертежи (*.ldw)|*.ldw"}},
    {OLDW, &TVtParamsPaths::LDW, "Открытие файла",
     {"Чертежи (*.ldw)|*.ldw",
      "Трехмерные модели (*.q3d)|*.q3d"}},
    {OSDB, &TVtParamsPaths::ImportExport3D, "Загрузить шаблон DBF", {"Файлы шаблонов DBF (*.sdb)|*.sdb"}},
    {OQ3D, &TVtParamsPaths::Q3D, "Открытие файла", {"Трехмерные модели (*.q3d)|*.q3d"}},
    {OQSL, &TVtParamsPaths::Q3D, "Открытие файла", {"Трехмерные модели (*.qsl)|*.qsl"}},
    {OQYF, &TVtParamsPaths::QYF, "Введите имя библиотеки чертежей",
     {"Библиотеки документов (*.qyn,*.qyf)|*.qyn;*.qyf",
      "Библиотеки документов Vorta (*.qyn)|*.qyn",
      "Библиотеки документов Vorta7 (*.qyf)|*.qyf",
      "Копии библиотек (*.$$$)|*.$$*",
      "Все файлы (*.*)|*.*"}},
    {OFR3DFRW, &TVtParamsPaths::FRW, "Открытие файла",
     {"Фрагменты (*.fr3d,*.frw)|*.fr3d;*.frw",
      "Трехмерные фрагменты (*.fr3d)|*.fr3d",
      "Фрагменты (*.frw)|*.frw"}},
    {OBBB, &TVtParamsPaths::BOXES, "Открыть библиотеку ящиков",
     {"Библиотеки ящиков (*.bb,*.bbb)|*.bb;*.bbb",
      "Библиотеки ящиков (*.bb)|*.bb",
      "Библиотеки ящиков (*.bbb)|*.bbb"}},
    {OBOX, &TVtParamsPaths::BOXX, "Открыть параметры установки ящиков",
     {"Параметры установки ящиков (*.box,*.boxx)|*.box;*.boxx",
      "Параметры установки ящиков (*.box)|*.box",
      "Параметры установки ящиков (*.boxx)|*.boxx"}},
    {ODoors, &TVtParamsPaths::DOORS, "Открыть библиотеку дверей", {"Библиотеки дверей (*.qdl)|*.qdl"}},
    {ODoor, &TVtParamsPaths::DOORX, "Открыть параметры установки дверей",
     {"Параметры установки дверей (*.doorx)|*.doorx"}},
    {OQYN, &TVtParamsPaths::QYF, "Открытие файла", {"Библиотеки документов Vorta (*.qyn)|*.qyn"}},
    {OTXT, &TVtParamsPaths::TXT, "Открытие файла", {"Текстовые файлы (*.txt)|*.txt"}},
    {OFFRW_Picture, &TVtParamsPaths::FRW, "Открытие файла",
     {"Фрагменты и изображения (*.frw,*.bmp,*.jpg)|*.frw;*.bmp;*.jpg"}},
    {ORaskr, &TVtParamsPaths::Raskr, "Открытие файла",
     {"Модели, библиотеки, заготовки (*.q3d,*.qyn,*.obl,*.qsl)|*.q3d;*.qyn;*.obl;*.qsl",
      "Трехмерные модели (*.q3d)|*.q3d",
      "Шкафы (*.shn)|*.shn",
      "Библиотеки документов Vorta (*.qyn)|*.qyn",
      "Чертежи (*.ldw)|*.ldw",
      "Текстовые файлы (*.txt)|*.txt",
      "Файлы заготовок (*.obl)|*.obl",
      "Данные проекта bCAD (*.xml)|*.xml",
      "Данные проекта К3 (*.k3vt)|*.k3vt"}},
    {OBir, &TVtParamsPaths::Raskr, "Открытие файла", {"Файлы бирок (*.bir)|*.bir"}},
    {OBr, &TVtParamsPaths::Package, "Открытие файла", {"Шаблон бирки (*.br,*.brx,*.bsd)|*.br;*.brx;*.bsd"}},
    {OZPack, &TVtParamsPaths::Package, "Открытие файла", {"Архив упаковки (*.zpack)|*.zpack"}},
    {OExcel, &TVtParamsPaths::Excel, "Открытие файла", {"Файлы  Microsoft Excel (*.xls, *.xlsx)|*.xls;*.xlsx"}},
    {OExcelCSV, &TVtParamsPaths::Excel, "Открытие файла",
     {"Файлы  Microsoft Excel (*.xls, *.xlsx, *.csv)|*.xls;*.xlsx;*.csv"}},
    {OXLS, &TVtParamsPaths::Excel, "Открыть документ XLS", {"Файлы Microsoft Excel (*.xls)|*.xls"}},
    {OCFG, &TVtParamsPaths::Raskr, "Открытие файла", {"Файлы настройки (*.cfg)|*.cfg"}},
    {OPNC, &TVtParamsPaths::LDW, "Открытие файла",
     {"Модели, чертежи (*.q3d, *.ldw)|*.q3d;*.ldw",
      "Трехмерные модели (*.q3d)|*.q3d",
      "Чертежи (*.ldw)|*.ldw",
      "Данные проекта bCAD (*.xml)|*.xml",
      "Данные проекта К3 (*.k3vt)|*.k3vt"}},
    {OPRK, &TVtParamsPaths::PRK, "Открыть проект", {"Проекты (*.qprj)|*.qprj;"}},
    {OPRKZ, &TVtParamsPaths::PRK, "Открыть архив проекта", {"Архив проекта (*.zqprj)|*.zqprj;"}},
    {OPRKInst, &TVtParamsPaths::Q3D, "Открытие файла",
     {"Документы (*.q3d,*.ldw,*.qyn,*.qyf,*.qprj,*.obl,*.fr3d)|*.q3d;*.ldw;*.qyn;*.qyf;*.qprj;*.obl;*.fr3d",
      "Трехмерные модели (*.q3d)|*.q3d",
      "Чертежи (*.ldw)|*.ldw",
      "Библиотеки документов Vorta (*.qyn)|*.qyn",
      "Шкафы (*.shn)|*.shn",
      "Проекты (*.qprj)|*.qprj",
      "Файлы заготовок (*.obl)|*.obl",
      "Трехмерные фрагменты (*.fr3d)|*.fr3d"}},
    {OEXE, &TVtParamsPaths::ImportExport3D, "Введите имя файла", {"Приложение (*.exe)|*.exe"}},
    {OBXF, &TVtParamsPaths::BlumFiles, "Открытие файла", {"Корпус Blum Dynalog (*.bxf)|*.bxf"}},
    {O3DFormat, &TVtParamsPaths::ImportExport3D, "Импорт файла",
     {"3D модели (*.3ds,*.wrl,*.wrz,*.obj,*.x3d,*.x3dv,*.md3,*.lumet,*.dae)|*.3ds;*.wrl;*.wrz;*.obj;*.x3d;*.x3dv;*.md3;*.lumet;*.dae"}},
    {OAllMPL, &TVtParamsPaths::FRW, "Открытие файла",
     {"Документы (*.q3d,*.f3d,*.ldw,*.qyf,*.qyn,*.fr3d,*.frw)|*.q3d;*.f3d;*.ldw;*.qyf;*.qyn;*.fr3d;*.frw"}},
    {OBCAD, &TVtParamsPaths::ImportExport3D, "Введите имя файла", {"Данные проекта bCAD (*.xml)|*.xml"}},
    {OK3, &TVtParamsPaths::ImportExport3D, "Введите имя файла", {"Данные проекта К3 (*.k3vt)|*.k3vt"}},
    {OFurnNew, &TVtParamsPaths::FAST, "Открытие файла", {"Файл базы фурнитуры (Furniture.config)|Furniture.config"}},
    {OFurnOld, &TVtParamsPaths::DocumentsPath, "Открытие файла",
     {"Файл базы фурнитуры (VorShFurn.dat)|VorShFurn.dat"}},
    {OSIM, &TVtParamsPaths::Raskr, "Открытие файла", {"Файлы Cutting Simulator (*.sim)|*.sim"}},
    {OFurnDB, &TVtParamsPaths::FAST, "Открытие файла", {"Файл базы фурнитуры (*.config)|*.config"}},
    {SALL, &TVtParamsPaths::Q3D, "Сохранение файла", {"Все файлы (*.*)|*.*"}},
    {S3SM, &TVtParamsPaths::ImportExport3D, "Экспорт", {"Трехмерные модели VMRL |*.wrl"}},
    {SBBB, &TVtParamsPaths::BOXES, "Сохранить библиотеку ящиков", {"Библиотеки ящиков (*.bbb)|*.bbb"}},
    {SBOX, &TVtParamsPaths::BOXX, "Сохранить параметры установки ящиков",
     {"Параметры установки ящиков (*.boxx)|*.boxx"}},
    {SDoors, &TVtParamsPaths::DOORS, "Сохранить библиотеку дверей", {"Библиотеки дверей (*.qdl)|*.qdl"}},
    {SDoor, &TVtParamsPaths::DOORX, "Сохранить параметры установки дверей",
     {"Параметры установки дверей (*.doorx)|*.doorx"}},
    {SQYN, &TVtParamsPaths::QYF, "Создание библиотеки", {"Библиотеки документов Vorta (*.qyn)|*.qyn"}},
    {SPictureIE, &TVtParamsPaths::ImportExport3D, "Сохранение изображения", {"JPEG (*.jpg)|*.jpg|BMP (*.bmp)|*.bmp"}},
    {SPictureTexture, &TVtParamsPaths::TEXTUR, "Сохранение изображения", {"JPEG (*.jpg)|*.jpg|BMP (*.bmp)|*.bmp"}},
    {SCMT, &TVtParamsPaths::CMT, "Сохранение сметы", {"Сметы (*.cmt)|*.cmt"}},
    {SDBF, &TVtParamsPaths::CMT, "Сохранение в DBF", {"DBF 3 (dBASE III) (*.dbf)|*.dbf"}},
    {SDXF, &TVtParamsPaths::ImportExport3D, "Сохранение в DXF", {"DXF (*.dxf)|*.dxf"}},
    {SXLS, &TVtParamsPaths::Excel, "Сохранение документа в XLS", {"Файлы Microsoft Excel (*.xls)|*.xls"}},
    {SFRW, &TVtParamsPaths::FRW, "Сохранение фрагмента", {"Фрагменты (*.frw)|*.frw"}},
    {SLDR, &TVtParamsPaths::LDW, "Сохранение файла DOS", {"Чертежи (*.ldr)|*.ldr"}},
    {SOBL, &TVtParamsPaths::Raskr, "Сохранение панелей", {"Файлы заготовок (*.obl)|*.obl"}},
    {SPRK, &TVtParamsPaths::PRK, "Сохранение проекта", {"Проекты (*.qprj)|*.qprj"}},
    {SPRKZ, &TVtParamsPaths::PRK, "Сохранение архива проекта", {"Архив Проекта (*.zqprj)|*.zqprj"}},
    {SSDB, &TVtParamsPaths::ImportExport3D, "Сохранение шаблона DBF", {"Файлы шаблонов DBF (*.sdb)|*.sdb"}},
    {SSHR, &TVtParamsPaths::SHN, "Открытие файла", {"Шкафы и трехмерные модели (*.shn,*.sh,*.q3d)|*.shn;*.sh;*.q3d"}},
    {SSHW, &TVtParamsPaths::SHN, "Сохранение файла", {"Шкафы (*.shn)|*.shn"}},
    {SSHPR, &TVtParamsPaths::ShPatts, "Открытие файла", {"Шаблоны секции шкафа (*.shp)|*.shp"}},
    {SSHPW, &TVtParamsPaths::ShPatts, "Сохранение файла", {"Шаблоны секции шкафа (*.shp)|*.shp"}},
    {SSNSH, &TVtParamsPaths::ShNormSh, "Введите имя файла", {"Параметры прямого шкафа (*.nsh)|*.nsh"}},
    {SSYSH, &TVtParamsPaths::ShAngleSh, "Введите имя файла", {"Параметры углового шкафа (*.ysh)|*.ysh"}},
    {SSKSH, &TVtParamsPaths::ShFasts, "Введите имя файла", {"Параметры расстановки крепежа (*.ksh)|*.ksh"}},
    {SSOSH, &TVtParamsPaths::ShKroms, "Введите имя файла", {"Параметры облицовки (*.osh) |*.osh"}},
    {SSISH, &TVtParamsPaths::ShNames, "Введите имя файла", {"Наименования панелей (*.ish)|*.ish"}},
    {SSASH, &TVtParamsPaths::ShAntr, "Введите имя файла", {"Параметры антресоли (*.ash)|*.ash"}},
    {SSUSH, &TVtParamsPaths::ShAngleSec, "Введите имя файла", {"Параметры угловой секции (*.ush)|*.ush"}},
    {SSPSH, &TVtParamsPaths::ShBuilds, "Введите имя файла", {"Параметры построения (*.psh)|*.psh"}},
    {SSYAN, &TVtParamsPaths::ShAngleAn, "Введите имя файла", {"Параметры угловой антресоли (*.yan)|*.yan"}},
    {STXT, &TVtParamsPaths::TXT, "Сохранение текстового файла", {"Текстовые файлы (*.txt)|*.txt"}},
    {SWMF, &TVtParamsPaths::ImportExport3D, "Сохранение в WMF", {"Метафайл Windows (*.wmf)|*.wmf"}},
    {SSVG, &TVtParamsPaths::ImportExport3D, "Сохранение в SVG", {"Векторное изображение SVG (*.svg)|*.svg"}},
    {SZKZ, &TVtParamsPaths::BazaZakaz, "Сохранение заявки", {"Заявки (*.zkz)|*.zkz"}},
    {SLDW, &TVtParamsPaths::LDW, "Сохранение файла",
     {"Чертежи (*.ldw)|*.ldw",
      "Чертежи Vorta 9 (*.ldw)|*.ldw"}},
    {SQ3D, &TVtParamsPaths::Q3D, "Сохранение файла",
     {"Трехмерные модели (*.q3d)|*.q3d",
      "Трехмерные модели Vorta 9 (*.q3d)|*.q3d",
      "Трехмерные фрагменты (*.fr3d)|*.fr3d",
      "Модели фурнитуры (*.f3d)|*.f3d"}},
    {SF3D, &TVtParamsPaths::FAST, "Сохранение файла",
     {"Модели фурнитуры (*.f3d)|*.f3d",
      "Трехмерные модели (*.q3d)|*.q3d",
      "Трехмерные фрагменты (*.fr3d)|*.fr3d"}},
    {SFR3D, &TVtParamsPaths::FRW, "Сохранение файла",
     {"Трехмерные фрагменты (*.fr3d)|*.fr3d",
      "Трехмерные модели (*.q3d)|*.q3d",
      "Модели фурнитуры (*.f3d)|*.f3d"}},
    {SRaskr, &TVtParamsPaths::Raskr, "Сохранение файла",
     {"Файлы заготовок (*.obl)|*.obl",
      "Текстовые файлы (*.txt)|*.txt",
      "Файлы Microsoft Word (*.doc)|*.doc"}},
    {SBir, &TVtParamsPaths::Raskr, "Сохранение файла", {"Файлы бирок (*.bir)|*.bir"}},
    {SPackage, &TVtParamsPaths::Package, "Сохранение упаковки", {"Упаковка (*.pack)|*.pack"}},
    {SZPack, &TVtParamsPaths::Package, "Сохранение файла", {"Архив упаковки (*.zpack)|*.zpack"}},
    {SExcel, &TVtParamsPaths::Excel, "Сохранение файла", {"Файлы  Microsoft Excel (*.xls, *.xlsx)|*.xls;*.xlsx"}},
    {SCFG, &TVtParamsPaths::Raskr, "Сохранение файла", {"Файлы настройки (*.cfg)|*.cfg"}},
    {SRasrkExprort, &TVtParamsPaths::ImportExport3D, "Сохранение файла",
     {"Файлы системы Cut Rite (*.pnx)|*.pnx",
      "Файлы системы OptiPro (*.csv)|*.csv",
      "DBF 3 (dBASE III) (*.dbf)|*.dbf",
      "Список всех материалов (*.svm)|*.svm",
      "Файлы XML (*.xml)|*.xml"}},
    {STwinCam, &TVtParamsPaths::PNC, "Сохранение файла", {"Multiple programs (*.twn)|*.twn"}},
    {SSCMH800, &TVtParamsPaths::PNC, "Сохранение файла", {"SCM H800 (*.cnc)|*.cnc"}},
    {SOfficeToMachine, &TVtParamsPaths::PNC, "Сохранение файла", {"OfficeToMachine (*.csv)|*.csv"}},
    {SQYNDr, &TVtParamsPaths::QYF, "Выбор или создание библиотеки", {"Библиотеки документов Vorta (*.qyn)|*.qyn"}},
    {SFurnDB, &TVtParamsPaths::FAST, "Сохранение файла", {"Файл базы фурнитуры (*.config)|*.config"}},
    {sMW208, &TVtParamsPaths::PNC, "Сохранение файла", {"MW208 (*.LBR)|*.LBR"}},
    {STPAxmlst, &TVtParamsPaths::PNC, "Сохранение файла", {"List file (*.xmlst)|*.xmlst"}},
};

IFileDialogRunner *GRunner = nullptr;

// The folder part of a name, with its delimiter; empty without one.
QString FilePathOf(const QString &FileName)
{
    const qsizetype p = std::max(FileName.lastIndexOf(QLatin1Char('/')), FileName.lastIndexOf(QLatin1Char('\\')));
    return FileName.left(p + 1);
}

QString WithoutTrailingDelimiter(const QString &Folder)
{
    if (Folder.size() > 1 && (Folder.endsWith(QLatin1Char('/')) || Folder.endsWith(QLatin1Char('\\'))))
        return Folder.chopped(1);
    return Folder;
}

// The folder the user last chose for the entry in this run when the settings
// remember it, else Fallback.
QString InitialFolder(const TVtParamsPath &Entry, const QString &Fallback)
{
    const bool remember = VtParams && VtParams->Paths()->SavePath();
    return WithoutTrailingDelimiter(remember && !Entry.SavePath.isEmpty() ? Entry.SavePath : Fallback);
}

void RememberFolder(TVtParamsPath &Entry, const QString &FileName)
{
    if (VtParams && VtParams->Paths()->SavePath())
        Entry.SavePath = FilePathOf(FileName);
}

bool Execute(const TFileDialogSetup &Setup, QStringList &Files, int &FilterIndex)
{
    return GRunner && GRunner->Execute(Setup, Files, FilterIndex) && !Files.isEmpty();
}

// Whether FileName ends in one of the extensions of the filter's pair
// FilterIndex (true for a pair of wildcards, which names no extension).
bool HasExtOfFilter(const QString &FileName, const QString &Filter, int FilterIndex)
{
    const QStringList pieces = Filter.split(QLatin1Char('|'));
    const qsizetype i = qsizetype(FilterIndex) * 2 - 1;
    if (FilterIndex < 1 || i >= pieces.size())
        return true;
    for (QString ext : pieces[i].split(QLatin1Char(';'))) {
        ext = ext.trimmed();
        if (!ext.startsWith(QLatin1String("*.")))
            continue;
        ext = ext.mid(1);
        if (ext.contains(QLatin1Char('*')) || ext.contains(QLatin1Char('?')) ||
            FileName.endsWith(ext, Qt::CaseInsensitive))
            return true;
    }
    return false;
}

bool RunSaveDialog(TFileDialogType DialogType, QString &FileName, int &FilterIndex, bool Overwrite)
{
    const TCustomDialogProperty row = FindDialogProperty(DialogType);
    TFileDialogSetup setup;
    setup.Kind = fdkSave;
    setup.OverwritePrompt = Overwrite;
    setup.Title = row.Caption;
    setup.InitialDir = InitialFolder(*row.Path, row.Path->Path());
    // Only the name is proposed, so every character a name may not hold goes.
    setup.FileName = MakeValidFileName(FileName.mid(FilePathOf(FileName).size()), true);
    setup.Filter = row.Filter;
    setup.FilterIndex = FilterIndex;
    QStringList files;
    int index = FilterIndex;
    if (Execute(setup, files, index)) {
        FileName = files.constFirst();
        // A name made of a product's or part's name may hold a dot ("Шкаф
        // 600.004 (Полка)"): what follows it is no extension of the chosen
        // kind, so the kind's extension is added, as for a name without one.
        const QString ext = DefaultExtOfFilter(setup.Filter, index);
        if (!ext.isEmpty() && !HasExtOfFilter(FileName, setup.Filter, index)) {
            FileName += QLatin1Char('.') + ext;
            if (Overwrite && QFileInfo::exists(FileName) &&
                TDialogs::MessageDlg(TranslateFormat("Файл \"%s\" уже существует.\nЗаменить его?",
                                                     QDir::toNativeSeparators(FileName)),
                                     mtConfirmation, {mbYes, mbNo}) != mrYes) {
                FileName.clear();
                return false;
            }
        }
        RememberFolder(*row.Path, FileName);
        FilterIndex = index;
    } else {
        FileName.clear();
    }
    return !FileName.isEmpty();
}

} // namespace

TCustomDialogProperty FindDialogProperty(TFileDialogType DialogType)
{
    for (const TDialogRow &row : DialogRows) {
        if (row.Type != DialogType)
            continue;
        if (!VtParams)
            throw Exception(QStringLiteral("The settings object does not exist"));
        QStringList pieces;
        for (const char *piece : row.Filter)
            if (piece)
                pieces << TranslateText(piece);
        return {DialogType, &(VtParams->Paths()->*row.Entry), pieces.join(QLatin1Char('|')),
                TranslateText(row.Caption)};
    }
    throw Exception(TranslateText("Не найден тип диалога"));
}

QString DefaultExtOfFilter(const QString &Filter, int FilterIndex)
{
    const QStringList pieces = Filter.split(QLatin1Char('|'));
    const qsizetype i = qsizetype(FilterIndex) * 2 - 1;
    if (FilterIndex < 1 || i >= pieces.size())
        return QString();
    QString ext = pieces[i].section(QLatin1Char(';'), 0, 0);
    ext.remove(QLatin1String("*."));
    ext = ext.trimmed();
    // "*.*" leaves a wildcard, which is no extension.
    if (ext.contains(QLatin1Char('*')) || ext.contains(QLatin1Char('?')))
        return QString();
    return ext;
}

bool RunFileDialog(const TFileDialogSetup &Setup, QStringList &Files, int &FilterIndex)
{
    return Execute(Setup, Files, FilterIndex);
}

IFileDialogRunner *SetFileDialogRunner(IFileDialogRunner *Runner)
{
    return std::exchange(GRunner, Runner);
}

bool SaveFileDialogEx(TFileDialogType DialogType, QString &FileName, int &FilterIndex)
{
    return RunSaveDialog(DialogType, FileName, FilterIndex, true);
}

bool SaveFileDialog(TFileDialogType DialogType, QString &FileName, int FilterIndex)
{
    return RunSaveDialog(DialogType, FileName, FilterIndex, true);
}

bool ChooseSaveFileDialog(TFileDialogType DialogType, QString &FileName)
{
    int index = 1;
    return RunSaveDialog(DialogType, FileName, index, false);
}

bool OpenFileDialog(TFileDialogType DialogType, QString &FileName, bool MultiSelect)
{
    const TCustomDialogProperty row = FindDialogProperty(DialogType);
    const TFileDialogKind kind = row.Path->DialogType == dtPreview   ? fdkOpenPreview
                                 : row.Path->DialogType == dtPicture ? fdkOpenPicture
                                                                     : fdkOpen;
    return RunOpenDialog(kind, DialogType, FileName, MultiSelect);
}

bool RunOpenDialog(TFileDialogKind Kind, TFileDialogType DialogType, QString &FileName, bool MultiSelect)
{
    const TCustomDialogProperty row = FindDialogProperty(DialogType);
    QString start = FilePathOf(FileName);
    if (start.isEmpty())
        start = row.Path->Path();
    TFileDialogSetup setup;
    setup.Kind = Kind;
    setup.Title = row.Caption;
    setup.InitialDir = InitialFolder(*row.Path, start);
    setup.FileName = FileName;
    setup.Filter = row.Filter;
    setup.FilterIndex = 1;
    setup.MultiSelect = MultiSelect;
    QStringList files;
    int index = 1;
    if (!Execute(setup, files, index)) {
        FileName.clear();
        return false;
    }
    if (files.size() < 2) {
        FileName = files.constFirst();
    } else {
        FileName.clear();
        for (const QString &f : std::as_const(files))
            FileName += f + QLatin1String("\r\n");
    }
    RememberFolder(*row.Path, files.constFirst());
    return true;
}
