#include "draft2d/model/gprdat.h"
#include "draft2d/model/Typebuf.h"

#include "core/Localization.h"
#include "core/SettingsValues.h"
#include "platform/NativeXml.h"
#include "platform/SysUtils.h"
#include "platform/Threads.h"

#include <QGuiApplication>
#include <QPainter>
#include <QScreen>

#include <cmath>
#include <limits>

// ---------------------------------------------------------------------------
// The shared drafting state

namespace {

// The program's state is never destroyed: a settings object that is freed
// late in the exit may still write its values into it.
TDraftState &ProgramState()
{
    static TDraftState *const state = new TDraftState;
    return *state;
}

// The settings fill the program's drafting state from the start: installed
// while the program starts, before any settings object is made.
const bool ProgramStateInstalled = [] {
    InstallDraftModuleState(&ProgramState());
    return true;
}();

} // namespace

TDraftState::TDraftState() = default;

TDraftState::~TDraftState()
{
    // The buffers go first, while the rest of the state (the hooks their
    // elements may call) is still whole.
    OwnShapeList.reset();
    OwnPickedList.reset();
    OwnTempBufer.reset();
}

TDraftState &DraftState()
{
    if (IsMainThread())
        return ProgramState();
    thread_local TDraftState own;
    return own;
}

Mtip_okn NewZoomHistory()
{
    Mtip_okn h{};
    h[0] = {1, 0, 0};
    return h;
}

// ---------------------------------------------------------------------------
// Records

bool Pnt::Equals(const Pnt &P) const
{
    const double tol = DraftState().DraftTolerance;
    return std::fabs(xp - P.xp) < tol && std::fabs(yp - P.yp) < tol;
}

// ---------------------------------------------------------------------------
// Paint box and view

IDraftPaintBox::~IDraftPaintBox() = default;

TParCanvas::TParCanvas() = default;

void TParCanvas::Assign(const TParCanvas &Source)
{
    XoknoF = Source.XoknoF;
    YoknoF = Source.YoknoF;
    KFoknoF = Source.KFoknoF;
    mstbF = Source.mstbF;
    mas_oknoF = Source.mas_oknoF;
    nom_oknoF = Source.nom_oknoF;
}

void TParCanvas::NewPaint(IDraftPaintBox *APaintBox)
{
    PaintBox = APaintBox;
    SetPaint(APaintBox);
}

void TParCanvas::SetPaint(IDraftPaintBox *APaintBox)
{
    TDraftState &s = DraftState();
    s.TekPaintBox = APaintBox;
    s.TekCanvas = APaintBox ? APaintBox->Canvas() : nullptr;
    if (!APaintBox)
        return;
    if (s.TekCanvas)
        s.TekCanvas->setBrush(Qt::NoBrush);
    const int h = APaintBox->Height();
    s.PaintHeight = h - 1;
    s.OknoMmX = APaintBox->Width() / s.PixPerMmX / s.OutDivisor;
    s.OknoMmY = (h - 1) / s.PixPerMmY / s.OutDivisor;
}

void TParCanvas::LoadParamCanvas() const
{
    if (PaintBox)
        SetPaint(PaintBox);
    TDraftState &s = DraftState();
    s.Xokno = XoknoF;
    s.Yokno = YoknoF;
    s.KFokno = KFoknoF;
    s.mstb = mstbF;
    s.mas_okno = mas_oknoF;
    s.nom_okno = nom_oknoF;
    UpdateWindowBounds();
}

void TParCanvas::SaveParamCanvas()
{
    const TDraftState &s = DraftState();
    XoknoF = s.Xokno;
    YoknoF = s.Yokno;
    KFoknoF = s.KFokno;
    mstbF = s.mstb;
    mas_oknoF = s.mas_okno;
    nom_oknoF = s.nom_okno;
}

void UpdateWindowBounds()
{
    TDraftState &s = DraftState();
    const double k = 1 / s.KFokno / s.mstb;
    s.OknoMin = {s.Xokno, s.Yokno};
    s.OknoMax = {s.Xokno + k * s.OknoMmX, s.Yokno + k * s.OknoMmY};
}

void InitScreenMetrics()
{
    // Screens belong to the GUI thread; without a windowed application the
    // 96 dpi of the state's start stays.
    if (!IsMainThread() || !qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        return;
    const QScreen *screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    TDraftState &s = DraftState();
    s.PixPerMmX = screen->logicalDotsPerInchX() / 25.4;
    s.PixPerMmY = screen->logicalDotsPerInchY() / 25.4;
}

// ---------------------------------------------------------------------------
// Find and replace

TReplaceTextData::TReplaceTextData() = default;
TReplaceTextData::~TReplaceTextData() = default;

void TReplaceTextData::AddResult(const QString &Old, const QString &New)
{
    FResults.push_back(std::make_unique<TReplaceTextItem>(TReplaceTextItem{Old, New}));
}

void TReplaceTextData::NewFind()
{
    FindText.clear();
    ReplaceText.clear();
    FResults.clear();
}

void TReplaceTextData::ReslutsToList(QStringList &Items) const
{
    for (size_t i = 0; i < FResults.size(); ++i)
        Items.append(QString::number(i + 1) + QStringLiteral(":   ") + FResults[i]->Old + QStringLiteral(" -> ") +
                     FResults[i]->New);
}

void TReplaceTextData::SaveTo(TXmlNode &Node) const
{
    Node.WriteInteger("ReplaceType", ReplaceType, 0);
    TXmlNode objects = Node.NodeFindOrCreate("ReplacedObjects");
    WriteBase64(objects, QByteArray(1, char(ReplacedObjects.Bits())));
}

void TReplaceTextData::LoadFrom(const TXmlNode &Node)
{
    const int32_t type = Node.ReadInteger("ReplaceType", 0);
    ReplaceType = type >= rtCurrent && type <= rtLibrary ? TReplacedType(type) : rtCurrent;
    if (const TXmlNode objects = Node.FindNode("ReplacedObjects")) {
        const QByteArray data = ReadBase64(objects);
        ReplacedObjects = TReplacedObjects::FromByte(data.isEmpty() ? 0 : uint8_t(data.at(0)));
    } else {
        ReplacedObjects = TReplacedObjects::All();
    }
}

// ---------------------------------------------------------------------------
// Message boxes

void TDialogs2D::ErrDlg(const QString &Value)
{
    TDraftState &s = DraftState();
    if (s.QuietMode)
        return;
    ErrBox(Value);
    s.PendingError.clear();
}

void TDialogs2D::MsgDlg(const QString &Value)
{
    TDraftState &s = DraftState();
    if (s.QuietMode)
        return;
    MessageDlg(Value, mtError, {mbOK});
    s.PendingError.clear();
}

bool TDialogs2D::MsgDlgQuest(const QString &Value)
{
    return !DraftState().QuietMode && MsgDlgYesNo(Value, mtConfirmation);
}

bool TDialogs2D::MsgDlgQuestCheck(const QString &Value)
{
    return !DraftState().QuietMode && MsgDlgYesNoCheck(Value, mtConfirmation);
}

// ---------------------------------------------------------------------------
// Numbers

namespace {

// Drops trailing zeros after the separator, and the separator when nothing
// is left after it. A text without the separator (a whole number, or the
// general form that very large values take) keeps its digits.
QString TrimFraction(QString S, QChar Sep)
{
    if (!S.contains(Sep))
        return S;
    while (S.endsWith(QLatin1Char('0')))
        S.chop(1);
    if (S.endsWith(Sep))
        S.chop(1);
    return S;
}

// "-0" and the like, left when every digit was cut away, read as "0".
QString ZeroUnsigned(const QString &S)
{
    for (QChar c : S)
        if (c >= QLatin1Char('1') && c <= QLatin1Char('9'))
            return S;
    for (QChar c : S)
        if (c != QLatin1Char('-') && c != QLatin1Char('0') && c != FormatSettings.DecimalSeparator)
            return S;   // not a plain number ("NAN")
    return QStringLiteral("0");
}

// The display form "0.###" of the bounds of a range message.
QString FormatBound(double V)
{
    return ZeroUnsigned(
        TrimFraction(FloatToStrF(V, TFloatFormat::ffFixed, 15, 3, FormatSettings), FormatSettings.DecimalSeparator));
}

// How far below a half a stored value may lie and still round up: eight
// units of its last place. Larger moves values that are not halves; smaller
// misses decimal halves that arithmetic left a few units low.
constexpr double HalfSlack = 8 * std::numeric_limits<double>::epsilon();

} // namespace

bool SameReal(double A, double B)
{
    return std::fabs(B - A) < DraftState().DraftTolerance;
}

double RoundToDigits(int N, double X)
{
    if (N < -20 || N > 20)
        RaiseRangeError();
    if (SameReal(0, X))
        return 0;
    // Halves round up, as their decimal text reads, also where the stored
    // double lies a hair below the half (1.005 is 1.00499999...): the value
    // is nudged by a few units of its last place to decide, never by a fixed
    // amount that would move values with more decimals (2 kept to 6 decimals
    // stays 2). A value already on the grid, or too large to round, is kept.
    const double r = RoundTo(X, -N);
    if (r == X)
        return r;
    const double up = RoundTo(X + std::fabs(X) * HalfSlack, -N);
    return up > r ? up : r;
}

QString FloatToStrTrim(double X)
{
    if (SameReal(0, X))
        return QStringLiteral("0");
    const QChar sep = FormatSettings.DecimalSeparator;
    if (!(std::trunc(X) < 1))
        return TrimFraction(FloatToStrF(X, TFloatFormat::ffFixed, 15, 3, FormatSettings), sep);

    QString s = FloatToStrF(X, TFloatFormat::ffFixed, 15, 6, FormatSettings);
    const qsizetype p = s.indexOf(sep);
    if (p < 0)
        return s;
    while (s.endsWith(QLatin1Char('0')))
        s.chop(1);
    if (s.endsWith(sep)) {
        s.chop(1);
        return ZeroUnsigned(s);
    }
    if (s.at(p + 1) == QLatin1Char('0')) {
        // Two significant digits after the leading zeros, cut.
        qsizetype k = p + 1;
        while (k < s.size() && s.at(k) == QLatin1Char('0'))
            ++k;
        if (k >= s.size())
            return QStringLiteral("0");
        s.truncate(k + 2);
    } else {
        s.truncate(p + 4);
    }
    return ZeroUnsigned(s);
}

QString FloatToStrDigits(int N, double X)
{
    const double v = RoundToDigits(N, X);
    return ZeroUnsigned(TrimFraction(FloatToStrF(v, TFloatFormat::ffFixed, 15, std::max(N, 0), FormatSettings),
                                     FormatSettings.DecimalSeparator));
}

QString FloatToStrRazmer(double X)
{
    return FloatToStrDigits(DraftState().ParRazmer.toslraz, X);
}

QString FloatToStrExp(double X)
{
    return FloatToStrF(X, TFloatFormat::ffExponent, 15, 4, FormatSettings);
}

bool CheckNumberInput(const QString &Text, double &Value, double MinValue, double MaxValue, const QString &Field)
{
    QString t = Text;
    const qsizetype comma = t.indexOf(QLatin1Char(','));
    if (comma >= 0)
        t[comma] = QLatin1Char('.');
    if (!TryStrToFloat(t, Value, InvariantFormatSettings()) || std::isnan(Value)) {
        TDialogs2D::ErrDlg(Field.isEmpty() ? TranslateText("Ошибка при вводе числа")
                                           : TranslateFormat("Ошибка при вводе числа в поле \"%s\"", Field));
        return false;
    }
    if (Value < MinValue || Value > MaxValue) {
        TDialogs::MessageDlg(TranslateText("Значение должно быть в интервале от") + QLatin1Char(' ') +
                                 FormatBound(MinValue) + QLatin1Char(' ') + TranslateText("до") +
                                 QLatin1Char(' ') + FormatBound(MaxValue),
                             mtError, {mbOK});
        return false;
    }
    return true;
}

QChar FilterNumberKeyEx(QChar Key, bool AllowMinus, const QString &Text, bool AllowDecimal, bool AllowOperators,
                        qsizetype At)
{
    const QChar sep = FormatSettings.DecimalSeparator;
    const char16_t k = Key.unicode();
    if (k > 255)
        return QChar(0);
    // A real number may be typed with an exponent ("1e2", "2,5e-1"): its
    // letter and the sign after it pass, or "1e2" would become 12.
    const bool exponent = AllowDecimal && (k == u'e' || k == u'E');
    const qsizetype at = At < 0 || At > Text.size() ? Text.size() : At;
    const bool exponentSign = AllowDecimal && (k == u'-' || k == u'+') && at > 0 &&
                              (Text[at - 1] == QLatin1Char('e') || Text[at - 1] == QLatin1Char('E'));
    const bool decimal = AllowDecimal && (k == u',' || k == u'.' || Key == sep);
    const bool allowed = k == 8 || k == 13 || (k >= u'0' && k <= u'9') || decimal || exponent || exponentSign ||
                         (AllowMinus && k == u'-') || (AllowOperators && (k == u'*' || k == u'+' || k == u'/'));
    if (!allowed)
        return QChar(0);
    if (decimal) {
        // One separator per number; with operators a formula may hold several.
        if (!AllowOperators && Text.contains(sep))
            return QChar(0);
        return sep;
    }
    return Key;
}

QChar FilterNumberKey(QChar Key, bool AllowMinus, bool AllowDecimal)
{
    return FilterNumberKeyEx(Key, AllowMinus, QString(), AllowDecimal, false);
}

void SetPColor(uint32_t Color, bool PoSloy, TPColor &C)
{
    C.Color = Color;
    C.PoSloy = PoSloy;
}

// ---------------------------------------------------------------------------
// Paths

namespace {

bool IsPathDelimiter(QChar C)
{
    return C == QLatin1Char('/') || C == QLatin1Char('\\');
}

// The folder part "<d>...<d>" that is left when every folder was dropped.
bool IsDotsOnly(const QString &Folder)
{
    return Folder.size() == 5 && IsPathDelimiter(Folder.at(0)) && Folder.mid(1, 3) == QLatin1String("...") &&
           IsPathDelimiter(Folder.at(4));
}

bool StartsWithDots(const QString &Folder)
{
    return Folder.size() >= 4 && Folder.startsWith(QLatin1String("...")) && IsPathDelimiter(Folder.at(3));
}

// One step: the first folder (after a leading "..." of an earlier step) is
// replaced by "...".
QString ShortenFolder(QString Folder)
{
    if (Folder.size() == 1 && IsPathDelimiter(Folder.at(0)))
        return QString();
    QString lead;
    if (!Folder.isEmpty() && IsPathDelimiter(Folder.at(0))) {
        lead = Folder.left(1);
        Folder.remove(0, 1);
    }
    if (StartsWithDots(Folder))
        Folder.remove(0, 4);
    qsizetype d = 0;
    while (d < Folder.size() && !IsPathDelimiter(Folder.at(d)))
        ++d;
    if (d >= Folder.size())
        return QString();
    const QChar delimiter = Folder.at(d);
    Folder.remove(0, d + 1);
    return lead + QStringLiteral("...") + delimiter + Folder;
}

} // namespace

QString ShortenPathToWidth(const QString &FileName, const std::function<double(const QString &)> &TextWidth,
                           double MaxWidth)
{
    QString result = FileName;
    QString drive;
    if (FileName.size() >= 2 && FileName.at(1) == QLatin1Char(':'))
        drive = FileName.left(2);
    qsizetype nameStart = FileName.size();
    while (nameStart > drive.size() && !IsPathDelimiter(FileName.at(nameStart - 1)))
        --nameStart;
    QString folder = FileName.mid(drive.size(), nameStart - drive.size());
    const QString name = FileName.mid(nameStart);

    while ((!drive.isEmpty() || !folder.isEmpty()) && TextWidth(result) > MaxWidth) {
        if (IsDotsOnly(folder)) {
            drive.clear();
            folder.remove(0, 1);
        } else if (!folder.isEmpty()) {
            folder = ShortenFolder(folder);
        } else {
            drive.clear();
        }
        result = drive + folder + name;
    }
    return result;
}
