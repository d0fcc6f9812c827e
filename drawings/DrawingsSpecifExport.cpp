// Specification tables written as files: .spc, .txt, .dbf and .xlsx.
#include "drawings/DrawingsSpecifExport.h"

#include "core/DBFDat.h"
#include "core/DraftModule.h"
#include "core/LocaleTexts.h"
#include "core/Localization.h"
#include "core/MaterialDB.h"
#include "core/MessageDialogs.h"
#include "core/VorParams.h"
#include "core/VorParamsPaths.h"
#include "drawings/DrawingsOutInfoFormat.h"
#include "platform/Classes.h"
#include "platform/SysUtils.h"
#include "platform/TextEncoding.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <xlsxwriter.h>

#include <functional>
#include <map>
#include <tuple>

namespace drawings {

namespace {

// ---------------------------------------------------------------------------
// Text files

// The lines of a text file and the encoding they were read in.
QStringList SpxReadLines(const QString &FileName, TTextEncoding &Encoding)
{
    QFile f(FileName);
    // An unreadable file throws, so a caller that appends stops here and does not overwrite a file
    // whose old lines it could not get.
    if (!f.open(QIODevice::ReadOnly))
        throw EFOpenError(Format(SysConst::SFOpenErrorEx, FileName, FileDeviceErrorText(f)));
    QString text = DecodeText(f.readAll(), Encoding);
    // CRLF goes first: with lone CRs replaced before it, "a\r\nb" would turn into "a\n\nb" and
    // gain an empty line.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QChar('\r'), QChar('\n'));
    // Splitting an empty text gives one empty string, which the check below removes, so an empty
    // file yields no lines.
    QStringList lines = text.split(QChar('\n'));
    // A last line break ends the last line; it opens no empty one.
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

// Ends lines with CRLF on any platform. Lines from SpxReadLines written back through here get CRLF
// even where the file had lone LF or CR.
void SpxAppendLine(QString &Out, const QString &Line)
{
    Out += Line;
    Out += QStringLiteral("\r\n");
}

void SpxAppendLines(QString &Out, const QStringList &Lines)
{
    for (const QString &l : Lines)
        SpxAppendLine(Out, l);
}

// A table row: its cells joined by TAB, every "$" left out.
void SpxAppendRow(QString &Out, const TSpecificTable &Table, int Row)
{
    for (int c = 0; c < Table.ColCount(); ++c) {
        // The TAB precedes all cells but the first, so n cells are joined by n - 1 tabs and an
        // empty cell still holds its place. No line break is added; the callers do that.
        if (c)
            Out += QChar('\t');
        const QString &cell = Table.Cells(c, Row);
        // A cell without "$" goes in whole; one such as "$12$" is copied character by character
        // and comes out as "12".
        if (!cell.contains(QChar('$'))) {
            Out += cell;
            continue;
        }
        for (const QChar ch : cell)
            if (ch != QChar('$'))
                Out += ch;
    }
}

// Bytes is the whole content of the file. Appending is done earlier by the callers, which put the
// old lines in front of the new ones before encoding.
void SpxWriteBytes(const QString &FileName, const QByteArray &Bytes)
{
    TSafeFileStream out(FileName);
    out.WriteBuffer(Bytes.constData(), Bytes.size());
    out.Commit();
}

void SpxMakeFolder(const QString &FileName)
{
    const QString dir = QFileInfo(FileName).absolutePath();
    // mkpath also returns true for a folder that already exists, so the exception means the folder
    // is really not available.
    if (!QDir().mkpath(dir))
        throw EFCreateError(Format(SysConst::SFCreateErrorEx, FileName, TranslateText("Не удалось создать папку")));
}

// S is taken by value, so the caller's text keeps its dollars.
QString SpxNoDollars(QString S)
{
    S.remove(QChar('$'));
    return S;
}

QString SpxRowText(const TSpecificTable &Table, int Row)
{
    QString r;
    SpxAppendRow(r, Table, Row);
    return r;
}

// The reference belongs to the set active at the moment of the call, so callers fetch it anew for
// each operation instead of storing it across a change of sets.
TCrDrawingParSpecif &SpxSpecif()
{
    return *CreateDrawingsParams().ActiveSet()->Specif;
}

// The name of a text or dBase file with the characters not allowed in file
// names replaced in its name part.
QString SpxValidName(const QString &FileName)
{
    return MakeValidFileName(FileName, true);
}

// Where a text or dBase file goes: the library (Write gives the bytes or
// the file to add), the disk, or both, by the set's switches.
template <class WriteFile>
void SpxPlaceFile(const QString &FileName, ILibrary *Lib, bool AddDataToFile, WriteFile Write,
                  const std::function<void(ILibrary &, const QString &)> &ToLibrary)
{
    (void)AddDataToFile;
    TCreateDrawingsParamsSet &set = *CreateDrawingsParams().ActiveSet();
    // With SaveToLibrary off the file goes to disk whatever TxtSaveMode says. With it on,
    // txtsmToDisk writes to disk, txtsmToLibrary to the library and txtsmToAll to both; the
    // library step also needs a non-null Lib.
    bool toDisk = true;
    if (set.SaveToLibrary) {
        toDisk = set.TxtSaveMode == txtsmToDisk || set.TxtSaveMode == txtsmToAll;
        if (Lib && (set.TxtSaveMode == txtsmToLibrary || set.TxtSaveMode == txtsmToAll)) {
            // The path inside the library is its active path, a backslash and the bare file name:
            // with "A\B" active, "out/x.txt" becomes "A\B\x.txt". With an empty active path the
            // bare name is used, without a leading backslash.
            QString inner = Lib->GetActivePath();
            if (!inner.isEmpty() && !inner.endsWith(QChar('\\')))
                inner += QChar('\\');
            ToLibrary(*Lib, inner + QFileInfo(FileName).fileName());
        }
    }
    // The disk comes after the library, so an exception from the library step leaves the disk file
    // unwritten.
    if (toDisk)
        Write(FileName);
}

// What the table is about, taken from its first caption line: "Спецификация на панели" gives
// "панели", and a caption without that prefix is kept whole. The prefix is translated first, so it
// matches captions in the current language.
QString SpxSubject(const QString &FirstCaption)
{
    const QString prefix = TranslateText("Спецификация на") + QChar(' ');
    QString subject = FirstCaption.startsWith(prefix) ? FirstCaption.mid(prefix.size()) : FirstCaption;
    // A carriage return marks the subject as a material string, which WriteMaterial turns into
    // either its display form or its bare name.
    if (subject.contains(QChar('\r')))
        subject = SpxSpecif().WriteMaterial ? MaterialToDisplayName(subject) : ExtractMaterialName(subject);
    return subject;
}

// ---------------------------------------------------------------------------
// dBase

struct TSpxField
{
    // Kind, Sub and Assembly together form the lookup key. Assembly has to be part of it because
    // kinds such as ctNumber are listed for both sorts of table.
    int Kind;   // column kind
    int Sub;    // sub-column
    const char *Name;
    // 'N' for a number, 'C' for text; it decides the stored width and how the cell text is
    // converted.
    char Tip;
    // Decimals of an 'N' field: above 0 the cell is read as a floating number, at 0 as an integer.
    int Dec;
    bool Assembly;
};

// Field names longer than the format's 11 characters keep their first ten
// and their last, so that no two fields of a table share a stored name.
constexpr TSpxField SpxFields[] = {
    {ctNumber, 0, "N", 'N', 0, false},
    {ctDescription, 0, "DESCRIPTION", 'C', 0, false},
    {ctUserProperty1, 0, "USERPROPERTY1", 'C', 0, false},
    {ctUserProperty2, 0, "USERPROPERTY2", 'C', 0, false},
    {ctUserProperty3, 0, "USERPROPERTY3", 'C', 0, false},
    {octPosition, 0, "POZ", 'C', 0, false},
    {octName, 0, "NAME", 'C', 0, false},
    {octDetail, 0, "DETAIL", 'C', 0, false},
    {octMaterial, 0, "MATERIAL", 'C', 0, false},
    {octArticul, 0, "KODMAT", 'C', 0, false},
    {octThickness, 0, "THICKNESS", 'N', 2, false},
    {octCount, 0, "COUNT", 'N', 0, false},
    {octZagotovka, 0, "LENGTHZ", 'N', 2, false},
    {octZagotovka, 1, "WIDTHZ", 'N', 2, false},
    {octDetalBezOblic, 0, "LENGTHDNO", 'N', 2, false},
    {octDetalBezOblic, 1, "WIDTHDNO", 'N', 2, false},
    {octGotovayaDetal, 0, "LENGTHD", 'N', 2, false},
    {octGotovayaDetal, 1, "WIDTHD", 'N', 2, false},
    {octPaz, 0, "PAZ", 'C', 0, false},
    {octOblicovkeL1Art, 0, "KROMKALA1", 'C', 0, false},
    {octOblicovkaL1, 0, "KROMKAL1", 'C', 0, false},
    {octOblicovkeL2Art, 0, "KROMKALA2", 'C', 0, false},
    {octOblicovkaL2, 0, "KROMKAL2", 'C', 0, false},
    {octOblicovkeW1Art, 0, "KROMKAWA1", 'C', 0, false},
    {octOblicovkaW1, 0, "KROMKAW1", 'C', 0, false},
    {octOblicovkeW2Art, 0, "KROMKAWA2", 'C', 0, false},
    {octOblicovkaW2, 0, "KROMKAW2", 'C', 0, false},
    {octOblicovkaLLWW, 0, "KROMKA", 'C', 0, false},
    {octPlasticTop, 0, "PLASTICTOP", 'C', 0, false},
    {octPlasticTopArt, 0, "PLASTICTOPART", 'C', 0, false},
    {octPlasticBottom, 0, "PLASTICBOTTOM", 'C', 0, false},
    {octPlasticBottomArt, 0, "PLASTICbOTTOMART", 'C', 0, false},
    {octOrient, 0, "ORIENT", 'C', 0, false},
    {ctNumber, 0, "N", 'N', 0, true},
    {ctDescription, 0, "DESCRIPTION", 'C', 0, true},
    {ctUserProperty1, 0, "USERPROPERTY1", 'C', 0, true},
    {ctUserProperty2, 0, "USERPROPERTY2", 'C', 0, true},
    {ctUserProperty3, 0, "USERPROPERTY3", 'C', 0, true},
    {actPosition, 0, "POZ", 'C', 0, true},
    {actName, 0, "NAME", 'C', 0, true},
    {actDetail, 0, "DETAIL", 'C', 0, true},
    {actArticul, 0, "KODMAT", 'C', 0, true},
    {actCount, 0, "COUNT", 'N', 0, true},
};

// Upper case comes first, then the shortening: "USERPROPERTY1" becomes "USERPROPER1" and
// "PLASTICbOTTOMART" becomes "PLASTICBOTT". "DESCRIPTION" has exactly 11 characters and stays
// whole. Check a new long name against the others for a clash after shortening.
QString SpxStoredName(const char *Name)
{
    QString n = QString::fromLatin1(Name).toUpper();
    if (n.size() > 11)
        n = n.left(10) + n.right(1);
    return n;
}

// Returns the first entry that matches the whole key, or null for a column that has no dBase
// field; callers skip such columns. The pointer refers to the static table, so it stays valid.
const TSpxField *SpxFindField(int Kind, int Sub, bool Assembly)
{
    for (const TSpxField &f : SpxFields)
        if (f.Kind == Kind && f.Sub == Sub && f.Assembly == Assembly)
            return &f;
    return nullptr;
}

// Builds the field list from the visible format items, creates or loads the table, maps table
// columns to fields, then adds a record for each row from FirstRow on. Rows above FirstRow are
// headings and are left out.
void SpxWriteDbf(TSpecificTable &Table, TOutInfoFormat &Cols, bool Assembly, int FirstRow, const QString &FileName,
                 bool AddDataToFile)
{
    TDbfIII db;
    // The fields of the visible items, in their order.
    std::vector<const TSpxField *> fields;
    for (int i = 0; i < Cols.Count(); ++i) {
        const TOutInfoFormatItem *item = Cols.Item(i);
        if (!item->Visible)
            continue;
        // An item with ColCount 0 still stands for one column. With two sub-columns octZagotovka
        // gives LENGTHZ and then WIDTHZ.
        for (int k = 0; k < std::max(item->ColCount, 1); ++k)
            if (const TSpxField *f = SpxFindField(item->Column, k, Assembly))
                fields.push_back(f);
    }
    // When the old file loads, its own field descriptors are kept and none are added. Otherwise,
    // also when loading fails, the table gets new descriptors and the file is written afresh.
    const bool append = AddDataToFile && QFile::exists(FileName) && db.LoadFromFile(FileName);
    if (!append)
        for (const TSpxField *f : fields)
            db.AddDescriptor(SpxStoredName(f->Name), QChar(f->Tip), f->Tip == 'N' ? 20 : 80, f->Dec);

    // Each table column's field: by the kind it shows; a table filled
    // otherwise takes the fields in column order.
    std::vector<const TSpxField *> colField(size_t(Table.ColCount()), nullptr);
    for (int c = 0; c < Table.ColCount(); ++c) {
        // ColKinds packs the kind and sub-column into one number, kind * 2 + sub: 15 means kind 7,
        // sub-column 1. Columns beyond the end of ColKinds get no field.
        if (!Table.ColKinds.empty()) {
            if (c < int(Table.ColKinds.size()))
                colField[size_t(c)] = SpxFindField(Table.ColKinds[size_t(c)] / 2, Table.ColKinds[size_t(c)] % 2, Assembly);
        } else if (c < int(fields.size())) {
            colField[size_t(c)] = fields[size_t(c)];
        }
    }
    for (int r = FirstRow; r < Table.RowCount(); ++r) {
        // Without descriptors there is no field through which a record could be created; the file
        // is still saved below.
        if (db.SpDeskriptor.empty())
            break;
        // A new blank record, then its fields by name.
        const TDeskriptor &first = db.SpDeskriptor.front();
        // Writing to record number 0 through the first field adds the record. The call must suit
        // that field's type, which in an appended file comes from the file itself.
        if (first.Tip == 'N')
            db.WriteFieldNum(first.Name, 0, 0);
        else
            db.WriteFieldSym(first.Name, 0, QString());
        // The record just added is the last one, so the count is its number for the writes below.
        const int32_t rec = db.Count();
        for (int c = 0; c < Table.ColCount(); ++c) {
            const TSpxField *f = colField[size_t(c)];
            if (!f)
                continue;
            const QString name = SpxStoredName(f->Name);
            const QString text = Table.Cells(c, r);
            if (f->Tip == 'C') {
                db.WriteFieldSym(name, rec, text);
            } else if (f->Dec > 0) {
                double v = 0;
                // Text that is not a number, an empty cell included, is stored as -1, which keeps
                // it apart from a real 0. The integer branch below does the same.
                db.WriteFieldNum(name, rec, TryStrToFloat(text.trimmed(), v, FormatSettings) ? v : -1);
            } else {
                int32_t v = 0;
                db.WriteFieldNum(name, rec, TryStrToInt(text.trimmed(), v) ? double(v) : -1);
            }
        }
    }
    if (!db.SaveToFile(FileName))
        throw EFCreateError(Format(SysConst::SFCreateErrorEx, FileName, QString()));
}

// Shared by the panel and assembly exports: chooses the format, finds where the data rows begin
// and passes the writing to SpxPlaceFile.
void SpxSaveDbf(TSpecificTable &Table, ILibrary *Lib, bool AddDataToFile, const QString &AFileName, bool Assembly)
{
    TCrDrawingParSpecif &specif = SpxSpecif();
    TOutInfoFormat &format = Assembly ? static_cast<TOutInfoFormat &>(specif.OutInfoFormatAssembly)
                                      : static_cast<TOutInfoFormat &>(specif.OutInfoFormatPanel);
    int firstRow = 1;
    if (!Assembly) {
        // The heading is as tall as the tallest visible item, and at least one row: items with
        // RowCount 1 and 2 give 2, so data starts at row index 2. Hidden items do not count.
        for (int i = 0; i < format.Count(); ++i)
            if (format.Item(i)->Visible)
                firstRow = std::max(firstRow, format.Item(i)->RowCount);
    } else if (CreateDrawingsParams().Mode() == dmSpecifProject) {
        firstRow = 2;
    }
    const QString fileName = Assembly ? AFileName : SpxValidName(AFileName);
    SpxMakeFolder(fileName);
    SpxPlaceFile(
        fileName, Lib, AddDataToFile,
        [&](const QString &Name) { SpxWriteDbf(Table, format, Assembly, firstRow, Name, AddDataToFile); },
        [&](ILibrary &L, const QString &Inner) {
            // The library takes a file here, so the table is first written to a temporary folder.
            // That folder is deleted when tmp goes out of scope, hence AddFile must be called
            // inside this lambda.
            QTemporaryDir tmp;
            const QString temp = tmp.filePath(QFileInfo(fileName).fileName());
            // The temporary file is new, so there is nothing to append to and the flag is false.
            SpxWriteDbf(Table, format, Assembly, firstRow, temp, false);
            L.AddFile(temp, Inner);
        });
}

} // namespace

// ---------------------------------------------------------------------------
// TTableSpecifExport

QString TTableSpecifExport::DbfFieldName(int ColumnKind, int SubColumn, bool Assembly)
{
    // Uses the same lookup and shortening as the export, so the name equals the one stored in the
    // file; empty when the column has no field.
    const TSpxField *f = SpxFindField(ColumnKind, SubColumn, Assembly);
    return f ? SpxStoredName(f->Name) : QString();
}

// Appends to Strings without clearing it, so several tables can be gathered in one list. Rows
// start at 0, which keeps the table's heading rows.
void TTableSpecifExport::TableToStrings(const TSpecificTable &Table, QStringList &Strings, bool WithFooter,
                                        bool WithHeaderAndCaption)
{
    if (WithHeaderAndCaption) {
        for (int i = 0; i < Table.Header.size(); ++i)
            Strings.append(Table.HeaderName(i) + QChar('\t') + Table.HeaderValue(i));
        // The caption as the sheet shows it: "Спецификация на панели и
        // профили", not a bare "панели и профили".
        for (const QString &line : Table.Caption)
            if (!line.isEmpty())
                Strings.append(line);
    }
    for (int r = 0; r < Table.RowCount(); ++r)
        Strings.append(SpxRowText(Table, r));
    if (WithFooter) {
        Strings.append(QString());
        for (const QString &line : Table.Footer)
            Strings.append(SpxNoDollars(line));
    }
}

// Builds the whole file in memory and writes it in one go. When appending, the old lines are read
// first and the new rows follow them.
void TTableSpecifExport::SaveToSPC(TSpecificTable &Table, const QString &FileName, bool AddDataToFile)
{
    SpxMakeFolder(FileName);
    // The system encoding holds for a new file; SpxReadLines replaces it with the encoding found
    // in the old file, so appended text does not mix two encodings.
    TTextEncoding enc = SystemTextEncoding();
    QString text;
    // A size guess of 16 characters a cell; it affects speed and not the result.
    text.reserve(qsizetype(Table.RowCount()) * 16 * std::max(Table.ColCount(), 1));
    if (AddDataToFile && QFile::exists(FileName))
        SpxAppendLines(text, SpxReadLines(FileName, enc));
    if (!AddDataToFile)
        SpxAppendLine(text, QStringLiteral("*Таблица Vorta v60*"));
    const bool gost = SpxSpecif().AddGOSTMater;
    if (gost) {
        const QString subject = Table.Caption.isEmpty() ? QString() : SpxSubject(Table.Caption.first());
        // Four tabs before the subject and two after make a row of seven cells with the subject in
        // the fifth.
        SpxAppendLine(text, QStringLiteral("\t\t\t\t") + subject + QStringLiteral("\t\t"));
    }
    // Row 0 is left out here, unlike in SaveToTXT, which writes the table from row 0.
    for (int r = 1; r < Table.RowCount(); ++r) {
        SpxAppendRow(text, Table, r);
        text += QStringLiteral("\r\n");
    }
    if (gost)
        text += QStringLiteral("\r\n\r\n\r\n");
    SpxWriteBytes(FileName, EncodeText(text, enc));
}

// Lays out the old lines when appending, then header, caption, rows, footer and separator, with an
// empty line after the rows and another after the footer.
void TTableSpecifExport::SaveToTXT(TSpecificTable &Table, ILibrary *Lib, const QString &Separator, bool AddDataToFile,
                                   const QString &AFileName)
{
    const QString fileName = SpxValidName(AFileName);
    SpxMakeFolder(fileName);
    TTextEncoding enc = SystemTextEncoding();
    QString text;
    text.reserve(qsizetype(Table.RowCount()) * 16 * std::max(Table.ColCount(), 1));
    if (AddDataToFile && QFile::exists(fileName))
        SpxAppendLines(text, SpxReadLines(fileName, enc));
    for (int i = 0; i < Table.Header.size(); ++i)
        SpxAppendLine(text, Table.HeaderName(i) + QChar('\t') + Table.HeaderValue(i));
    // The caption as the sheet shows it ("Спецификация на ..." whole).
    for (const QString &line : Table.Caption)
        if (!line.isEmpty())
            SpxAppendLine(text, line);
    for (int r = 0; r < Table.RowCount(); ++r) {
        SpxAppendRow(text, Table, r);
        text += QStringLiteral("\r\n");
    }
    text += QStringLiteral("\r\n");
    for (const QString &line : Table.Footer)
        SpxAppendLine(text, SpxNoDollars(line));
    text += QStringLiteral("\r\n");
    if (!Separator.isEmpty()) {
        SpxAppendLine(text, Separator);
        text += QStringLiteral("\r\n");
    }
    // Encoded once, so the disk file and the library entry get the same bytes.
    const QByteArray bytes = EncodeText(text, enc);
    SpxPlaceFile(
        fileName, Lib, AddDataToFile, [&](const QString &Name) { SpxWriteBytes(Name, bytes); },
        [&](ILibrary &L, const QString &Inner) {
            TMemoryStream ms;
            ms.WriteBuffer(bytes.constData(), bytes.size());
            // Writing leaves the position at the end; it is set back to the start so that the
            // library reads from the first byte.
            ms.SetPosition(0);
            L.AddFromStream(Inner, ms);
        });
}

void TTableSpecifExport::SaveToDBF(TSpecificTable &Table, ILibrary *Lib, bool AddDataToFile, const QString &FileName)
{
    SpxSaveDbf(Table, Lib, AddDataToFile, FileName, false);
}

void TTableSpecifExport::SaveToDBFAssembly(TSpecificTable &Table, ILibrary *Lib, bool AddDataToFile,
                                           const QString &FileName)
{
    SpxSaveDbf(Table, Lib, AddDataToFile, FileName, true);
}

// ---------------------------------------------------------------------------
// TSaveToXLS

struct TSaveToXLS::TCell
{
    // Tells which of Int, Num and Text holds the value; the other two keep their defaults and are
    // not read.
    enum TKind : uint8_t { ckEmpty, ckInt, ckNum, ckText };
    TKind Kind = ckEmpty;
    int64_t Int = 0;
    double Num = 0;
    QString Text;
    bool Border = false;
    // 0 none; 1 left, 2 centre, 3 right / 1 top, 2 centre, 3 bottom.
    uint8_t HAlign = 0, VAlign = 0;
};

// One sheet kept in memory. WriteWorkbook rebuilds the file from these, so they must stay until
// the last table is saved.
struct TSaveToXLS::TSheet
{
    QString Name;
    std::map<std::pair<int, int>, TCell> Cells;   // (row, column)
    struct TMerge
    {
        // Zero-based sheet rows and columns, both ends included.
        int Row1, Col1, Row2, Col2;
    };
    std::vector<TMerge> Merges;
};

namespace {

// A table text as a cell value: an integer (unless it holds a capital X), a
// number, or a text.
void SpxSetValue(TSaveToXLS::TCell &Cell, const QString &Text)
{
    // An empty text makes an empty cell, not a zero; such a cell may still carry a border.
    if (Text.isEmpty()) {
        Cell.Kind = TSaveToXLS::TCell::ckEmpty;
        return;
    }
    int64_t i = 0;
    double d = 0;
    // The integer test comes first, since "12" would pass as a floating number too. A text with a
    // capital X skips that test but is still tried as a number.
    if (!Text.contains(QChar('X')) && TryStrToInt64(Text, i)) {
        Cell.Kind = TSaveToXLS::TCell::ckInt;
        Cell.Int = i;
    } else if (TryStrToFloat(Text, d, FormatSettings)) {
        Cell.Kind = TSaveToXLS::TCell::ckNum;
        Cell.Num = d;
    } else {
        Cell.Kind = TSaveToXLS::TCell::ckText;
        Cell.Text = Text;
    }
}

} // namespace

TSaveToXLS::TSaveToXLS(const QString &AName, const QString &Folder)
{
    QString folder = Folder;
    // An empty Folder falls back to the program's TXT path. If that is empty too, no slash is
    // added and the file name stays relative.
    if (folder.isEmpty() && VtParams)
        folder = VtParams->Paths()->TXT.Path();
    if (!folder.isEmpty() && !folder.endsWith(QChar('/')))
        folder += QChar('/');
    FileName = folder + MakeValidFileName(AName, false) + QStringLiteral(".xlsx");
    // Kept as given, without the file-name cleaning; NameSheet cleans it when it becomes a sheet
    // name.
    ProjectName = AName;
}

TSaveToXLS::~TSaveToXLS() = default;

// The last column, counted from 0, that header, caption and footer merges reach: 8 table columns
// give 7, 2 columns give 3. The minimum of 3 keeps these merges wider than one cell, as
// libxlsxwriter refuses to merge a single cell.
int TSaveToXLS::WithTableColumn(const TSpecificTable &Table)
{
    return std::max(Table.ColCount() - 1, 3);
}

// N is the number used to tell a repeated name apart; a negative N switches the check off.
QString TSaveToXLS::NameSheet(const QString &AName, int N) const
{
    // The sheet reads as its table ("панели и профили"); a number tells only
    // a repeated name apart, after it, as sheet names must differ.
    QString r = MakeValidFileName(AName, false);
    // Also the sheet names' own forbidden characters.
    for (QChar &c : r)
        if (c == QChar('[') || c == QChar(']'))
            c = QChar('_');
    if (r.isEmpty())
        r = QStringLiteral("_");
    // The last sheet is the one being named and is passed over, otherwise a sheet that receives a
    // second table would clash with its own name. Case is ignored because Excel treats "Box" and
    // "box" as the same sheet name.
    const auto taken = [this](const QString &Name) {
        for (size_t i = 0; i + 1 < FSheets.size(); ++i)
            if (FSheets[i]->Name.compare(Name, Qt::CaseInsensitive) == 0)
                return true;
        return false;
    };
    // Excel allows 31 characters in a sheet name, so the cut name is the one compared.
    if (N < 0 || !taken(r.left(31)))
        return r.left(31);
    // The name is cut to make room for the number: for N = 12 the suffix " (12)" takes 5
    // characters and leaves 26 for the name.
    const QString number = QStringLiteral(" (") + QString::number(N) + QStringLiteral(")");
    return r.left(31 - number.size()) + number;
}

// Puts each name in column 0 and its value in column 1, merged up to the last column. CountRow is
// the next free sheet row, shared by the four Fill methods, which must run in the order the parts
// appear.
void TSaveToXLS::FillHeader(const TSpecificTable &Table, TSheet &Sheet)
{
    const int C = WithTableColumn(Table);
    for (int i = 0; i < Table.Header.size(); ++i) {
        TCell name;
        name.Kind = TCell::ckText;
        name.Text = Table.HeaderName(i);
        Sheet.Cells[{CountRow, 0}] = name;
        TCell value;
        value.Kind = TCell::ckText;
        value.Text = Table.HeaderValue(i);
        value.HAlign = 1;
        value.VAlign = 2;
        Sheet.Cells[{CountRow, 1}] = value;
        Sheet.Merges.push_back({CountRow, 1, CountRow, C});
        ++CountRow;
    }
}

void TSaveToXLS::FillCaption(const TSpecificTable &Table, TSheet &Sheet)
{
    const int C = WithTableColumn(Table);
    for (const QString &line : Table.Caption) {
        TCell cell;
        cell.Kind = TCell::ckText;
        cell.Text = line;
        Sheet.Cells[{CountRow, 0}] = cell;
        Sheet.Merges.push_back({CountRow, 0, CountRow, C});
        ++CountRow;
    }
}

// Works on a copy of the texts, since the table is const and some texts move below. Merged ranges
// are handled first, then the cells are stored with their final text and alignment.
void TSaveToXLS::FillCells(const TSpecificTable &Table, TSheet &Sheet)
{
    const int rows = Table.RowCount(), cols = Table.ColCount();
    std::vector<QString> texts(size_t(rows) * size_t(cols));
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < cols; ++c)
            texts[size_t(r) * size_t(cols) + size_t(c)] = Table.Cells(c, r);
    std::vector<uint8_t> halign(texts.size(), 0), valign(texts.size(), 0);
    for (int i = 0; i < Table.MergedCells().Count(); ++i) {
        const TMergedCell &m = *Table.MergedCells().Items(i);
        // Ranges are clipped to the table, so the indexes below stay inside the arrays; a range
        // wholly outside it comes out reversed and is skipped.
        const int c1 = std::max(m.Col1, 0), r1 = std::max(m.Row1, 0);
        const int c2 = std::min(m.Col2, cols - 1), r2 = std::min(m.Row2, rows - 1);
        if (c1 > c2 || r1 > r2)
            continue;
        // Alignment 1..9 runs by rows from top left to bottom right: 6 gives h = 5 % 3 + 1 = 3
        // (right) and v = 5 / 3 + 1 = 2 (centre). Other values mean centred both ways.
        uint8_t h = 2, v = 2;
        if (m.TextAlign >= 1 && m.TextAlign <= 9) {
            h = uint8_t((m.TextAlign - 1) % 3 + 1);
            v = uint8_t((m.TextAlign - 1) / 3 + 1);
        }
        if (c2 > c1) {
            // The ranges count rows from the table's top, so CountRow shifts them to their place
            // on the sheet. A range of a single cell takes neither branch and just sets the
            // alignment.
            Sheet.Merges.push_back({CountRow + r1, c1, CountRow + r2, c2});
        } else if (r2 > r1) {
            // A range within one column is not merged: its text goes down to
            // its last row.
            QString &top = texts[size_t(r1) * size_t(cols) + size_t(c1)];
            // For rows 2 to 4 the text moves to row 4 and row 2 becomes empty. Here r2 > r1, so
            // source and target differ and the clear does not wipe the moved text.
            texts[size_t(r2) * size_t(cols) + size_t(c1)] = top;
            top.clear();
        }
        for (int r = r1; r <= r2; ++r)
            for (int c = c1; c <= c2; ++c) {
                halign[size_t(r) * size_t(cols) + size_t(c)] = h;
                valign[size_t(r) * size_t(cols) + size_t(c)] = v;
            }
    }
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < cols; ++c) {
            const size_t k = size_t(r) * size_t(cols) + size_t(c);
            TCell cell;
            SpxSetValue(cell, texts[k]);
            cell.Border = true;
            cell.HAlign = halign[k];
            cell.VAlign = valign[k];
            Sheet.Cells[{CountRow + r, c}] = cell;
        }
    // Advanced after the loop, because both the merges and the cells above are placed relative to
    // the table's first row.
    CountRow += rows;
}

void TSaveToXLS::FillFooter(const TSpecificTable &Table, TSheet &Sheet)
{
    const int C = WithTableColumn(Table);
    for (const QString &line : Table.Footer) {
        TCell cell;
        cell.Kind = TCell::ckText;
        cell.Text = SpxNoDollars(line);
        Sheet.Cells[{CountRow, 0}] = cell;
        Sheet.Merges.push_back({CountRow, 0, CountRow, C});
        ++CountRow;
    }
}

// Adds one table to the sheets in memory and rewrites the whole workbook, so the file on disk is
// complete after each successful call. Tables saved in a row share FSheets, CountRow and
// NameLastTable.
void TSaveToXLS::Save(const TSpecificTable &Table)
{
    // After one failed write later tables are skipped, so the user sees a single message instead
    // of one for each table.
    if (IsError)
        return;
    TCrDrawingParSpecif &specif = SpxSpecif();
    // Starting a new book drops the sheets gathered so far; the flag is cleared after the write
    // below, so later tables add to this book.
    if (isNewXLS) {
        FSheets.clear();
        CountRow = 0;
    }
    // Without HierarchyBlock each table opens a sheet. With it a sheet opens when the block
    // changes: blocks A, A, B give two sheets. OutPutXLSinOneSheet overrides both, and the first
    // table gets a sheet in any case.
    const bool newSheet = !specif.OutPutXLSinOneSheet &&
                          (!specif.HierarchyBlock || (!NameLastTable.isEmpty() && Table.BlockName != NameLastTable));
    if (newSheet || FSheets.empty()) {
        FSheets.push_back(std::make_unique<TSheet>());
        CountRow = 0;
    }
    NameLastTable = Table.BlockName;
    TSheet &sheet = *FSheets.back();
    // The name is set again for each table, so a sheet holding several tables takes the name
    // worked out for the last one.
    if (specif.OutPutXLSinOneSheet)
        sheet.Name = NameSheet(ProjectName, -1);
    else if (specif.ModelBlocks())
        sheet.Name = NameSheet(ExtractMaterialName(Table.BlockName), int(FSheets.size()));
    else
        sheet.Name = NameSheet(Table.TableName, int(FSheets.size()));
    FillHeader(Table, sheet);
    FillCaption(Table, sheet);
    FillCells(Table, sheet);
    FillFooter(Table, sheet);
    // Leaves an empty row before a next table on the same sheet.
    ++CountRow;

    const QString error = WriteWorkbook();
    isNewXLS = false;
    if (!error.isEmpty()) {
        IsError = true;
        TDialogs::ErrBox(Format(TranslateText("Ошибка записи файла %s: %s"), FileName, error));
    }
}

namespace {

// The properties that make up a cell format. Cells alike in all three share one format; a new
// property must also enter the comparison, or cells that differ in it would be given the same
// format.
struct TSpxFormatKey
{
    bool Border;
    uint8_t H, V;
    bool operator<(const TSpxFormatKey &o) const noexcept
    {
        return std::tie(Border, H, V) < std::tie(o.Border, o.H, o.V);
    }
};

} // namespace

// Builds the book in a temporary file and copies it to FileName at the end, so an error while
// building leaves an existing file as it was. Returns an empty string on success, otherwise the
// message to show.
QString TSaveToXLS::WriteWorkbook() const
{
    QTemporaryDir tmp;
    if (!tmp.isValid())
        return TranslateText("Не удалось создать временную папку");
    const QString temp = tmp.filePath(QStringLiteral("book.xlsx"));
    const QByteArray tempName = QFile::encodeName(temp);
    lxw_workbook *wb = workbook_new(tempName.constData());
    if (!wb)
        return TranslateText("Не удалось создать книгу");
    // The formats belong to the workbook, which frees them in workbook_close; the map just finds
    // them again.
    std::map<TSpxFormatKey, lxw_format *> formats;
    auto format = [&](const TCell &Cell) -> lxw_format * {
        // Null stands for the workbook's default format.
        if (!Cell.Border && !Cell.HAlign && !Cell.VAlign)
            return nullptr;
        const TSpxFormatKey key{Cell.Border, Cell.HAlign, Cell.VAlign};
        auto it = formats.find(key);
        if (it != formats.end())
            return it->second;
        lxw_format *f = workbook_add_format(wb);
        if (Cell.Border) {
            format_set_border(f, LXW_BORDER_THIN);
            format_set_border_color(f, LXW_COLOR_BLACK);
        }
        // Both tables are indexed by the cell's alignment, which must therefore stay within 0..3.
        static constexpr uint8_t H[] = {LXW_ALIGN_NONE, LXW_ALIGN_LEFT, LXW_ALIGN_CENTER, LXW_ALIGN_RIGHT};
        static constexpr uint8_t V[] = {LXW_ALIGN_NONE, LXW_ALIGN_VERTICAL_TOP, LXW_ALIGN_VERTICAL_CENTER,
                                        LXW_ALIGN_VERTICAL_BOTTOM};
        if (Cell.HAlign)
            format_set_align(f, H[Cell.HAlign]);
        if (Cell.VAlign)
            format_set_align(f, V[Cell.VAlign]);
        formats.emplace(key, f);
        return f;
    };
    lxw_error err = LXW_NO_ERROR;
    for (const auto &sheet : FSheets) {
        const QByteArray name = sheet->Name.toUtf8();
        lxw_worksheet *ws = workbook_add_worksheet(wb, name.constData());
        // The loop is left without returning, because workbook_close below must still run to free
        // the workbook.
        if (!ws) {
            err = LXW_ERROR_SHEETNAME_ALREADY_USED;
            break;
        }
        auto write = [&](int Row, int Col, const TCell &Cell) {
            lxw_format *f = format(Cell);
            switch (Cell.Kind) {
            case TCell::ckInt:
                return worksheet_write_number(ws, lxw_row_t(Row), lxw_col_t(Col), double(Cell.Int), f);
            case TCell::ckNum:
                return worksheet_write_number(ws, lxw_row_t(Row), lxw_col_t(Col), Cell.Num, f);
            case TCell::ckText: {
                // The library copies the string, so the temporary UTF-8 buffer may go when the
                // call returns.
                const QByteArray t = Cell.Text.toUtf8();
                return worksheet_write_string(ws, lxw_row_t(Row), lxw_col_t(Col), t.constData(), f);
            }
            default:
                // An empty cell is written if it has a format, so that its border shows; without
                // one there is nothing to store.
                return f ? worksheet_write_blank(ws, lxw_row_t(Row), lxw_col_t(Col), f) : LXW_NO_ERROR;
            }
        };
        // Merged ranges first (they write their first cell as text), then
        // every cell with its kind.
        for (const TSheet::TMerge &m : sheet->Merges) {
            // The merge gets the format of its first cell, which spreads the border and alignment
            // over the range. The cells written afterwards replace the empty text, so a number
            // stays a number.
            const auto it = sheet->Cells.find({m.Row1, m.Col1});
            const TCell first = it != sheet->Cells.end() ? it->second : TCell();
            worksheet_merge_range(ws, lxw_row_t(m.Row1), lxw_col_t(m.Col1), lxw_row_t(m.Row2), lxw_col_t(m.Col2), "",
                                  format(first));
        }
        // Writing goes on after a failed cell, but the first error is the one kept and reported.
        for (const auto &[at, cell] : sheet->Cells)
            if (lxw_error e = write(at.first, at.second, cell); e != LXW_NO_ERROR && err == LXW_NO_ERROR)
                err = e;
    }
    // Closing is what writes the file and frees the workbook, so wb and its formats must not be
    // used after it. Its error counts if no earlier one was met.
    const lxw_error closed = workbook_close(wb);
    if (err == LXW_NO_ERROR)
        err = closed;
    if (err != LXW_NO_ERROR)
        return QString::fromUtf8(lxw_strerror(err));
    // Exceptions from making the folder or writing the file become the returned message, so Save
    // handles them like the library's errors. The file object closes at the end of this block,
    // before tmp removes the folder.
    try {
        QFile f(temp);
        if (!f.open(QIODevice::ReadOnly))
            return FileDeviceErrorText(f);
        const QByteArray bytes = f.readAll();
        SpxMakeFolder(FileName);
        SpxWriteBytes(FileName, bytes);
    } catch (const Exception &e) {
        return e.Message();
    }
    return {};
}

} // namespace drawings
