/*
 * Reads SVG elements into a tree of drawing objects and writes such a tree back. Loading runs down
 * from TSVGRoot: LoadContent takes an element's own attributes, then makes an object for each
 * child it knows and calls its LoadFrom. One TSVGReadContext goes along with the group depth, the
 * curve quality and the shared curve splitter. Polylines and paths then turn their text into line
 * and arc items. Saving runs down the same tree: SaveItems makes a child node, and the item's
 * SaveTo names and fills it.
 */
#include "SVGFormat.h"

#include "SVGCurve.h"

#include "platform/SysUtils.h"

#include <QHash>
#include <QRegularExpression>

#include <cctype>
#include <charconv>
#include <cmath>
#include <cstring>

namespace {

const char SvgFmtNamespace[] = "http://www.w3.org/2000/svg";

[[noreturn]] void SvgFmtBadNumber(const char *Begin, const char *End)
{
    throw EConvertError(Format(SysConst::SInvalidFloat, QString::fromUtf8(Begin, End - Begin)));
}

bool SvgFmtIsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// Separators between the numbers of path data and point lists.
bool SvgFmtIsSeparator(char c)
{
    return c == ' ' || c == ',' || c == '\r' || c == '\n' || c == '\t';
}

// Setting bit 0x20 turns a capital into its small letter, so 'M' (0x4D) is tested as 'm' (0x6D).
// The letter e is not a command, which lets ParsePathData read "1e3" as one number.
bool SvgFmtIsCommand(char c)
{
    switch (c | 0x20) {
    case 'a': case 'c': case 'h': case 'l': case 'm': case 'q': case 's': case 't': case 'v': case 'z':
        return true;
    default:
        return false;
    }
}

// The attribute's UTF-8 text, null when it is missing.
const char *SvgFmtAttr(const TXmlNode &Node, const char *Name)
{
    pugi::xml_attribute a = Node.Handle().attribute(Name);
    return a ? a.value() : nullptr;
}

// A missing attribute counts as 0, but one that is there and empty raises EConvertError, as
// SVGStrToFloat wants at least one digit.
double SvgFmtNumberAttr(const TXmlNode &Node, const char *Name)
{
    const char *v = SvgFmtAttr(Node, Name);
    return v ? SVGStrToFloat(v, v + std::strlen(v)) : 0;
}

// Splits at blanks; when that gives fewer than Wanted parts, at blanks and
// commas (files written under a comma locale separate numbers by spaces
// only, other writers by commas too).
QStringList SvgFmtSplitNumbers(const QString &Text, int Wanted)
{
    static const QRegularExpression blanks(QStringLiteral("[ \\t\\r\\n]+"));
    static const QRegularExpression blanksCommas(QStringLiteral("[ \\t\\r\\n,]+"));
    QStringList parts = Text.split(blanks, Qt::SkipEmptyParts);
    // Blanks alone go first to keep a comma as a decimal mark: with 3 wanted, "0 0 10,5" stays
    // three parts and the last reads as 10.5. "0,0,10,5" gives one part there and is split again
    // at commas into four.
    if (parts.size() < Wanted)
        parts = Text.split(blanksCommas, Qt::SkipEmptyParts);
    return parts;
}

// Built on the first call and kept to the end of the program, so the reference stays valid. Values
// hold red in the high byte, 0xRRGGBB, the reverse of the order SVGStrToColor returns.
const QHash<QString, uint32_t> &SvgFmtColorTable()
{
    static const QHash<QString, uint32_t> table = [] {
        static const struct {
            const char *Name;
            uint32_t Rgb;
        } keywords[] = {
            {"aliceblue", 0xF0F8FF}, {"antiquewhite", 0xFAEBD7}, {"aqua", 0x00FFFF}, {"aquamarine", 0x7FFFD4},
            {"azure", 0xF0FFFF}, {"beige", 0xF5F5DC}, {"bisque", 0xFFE4C4}, {"black", 0x000000},
            {"blanchedalmond", 0xFFEBCD}, {"blue", 0x0000FF}, {"blueviolet", 0x8A2BE2}, {"brown", 0xA52A2A},
            {"burlywood", 0xDEB887}, {"cadetblue", 0x5F9EA0}, {"chartreuse", 0x7FFF00}, {"chocolate", 0xD2691E},
            {"coral", 0xFF7F50}, {"cornflowerblue", 0x6495ED}, {"cornsilk", 0xFFF8DC}, {"crimson", 0xDC143C},
            {"cyan", 0x00FFFF}, {"darkblue", 0x00008B}, {"darkcyan", 0x008B8B}, {"darkgoldenrod", 0xB8860B},
            {"darkgray", 0xA9A9A9}, {"darkgreen", 0x006400}, {"darkgrey", 0xA9A9A9}, {"darkkhaki", 0xBDB76B},
            {"darkmagenta", 0x8B008B}, {"darkolivegreen", 0x556B2F}, {"darkorange", 0xFF8C00},
            {"darkorchid", 0x9932CC}, {"darkred", 0x8B0000}, {"darksalmon", 0xE9967A}, {"darkseagreen", 0x8FBC8F},
            {"darkslateblue", 0x483D8B}, {"darkslategray", 0x2F4F4F}, {"darkslategrey", 0x2F4F4F},
            {"darkturquoise", 0x00CED1}, {"darkviolet", 0x9400D3}, {"deeppink", 0xFF1493},
            {"deepskyblue", 0x00BFFF}, {"dimgray", 0x696969}, {"dimgrey", 0x696969}, {"dodgerblue", 0x1E90FF},
            {"firebrick", 0xB22222}, {"floralwhite", 0xFFFAF0}, {"forestgreen", 0x228B22}, {"fuchsia", 0xFF00FF},
            {"gainsboro", 0xDCDCDC}, {"ghostwhite", 0xF8F8FF}, {"gold", 0xFFD700}, {"goldenrod", 0xDAA520},
            {"gray", 0x808080}, {"grey", 0x808080}, {"green", 0x008000}, {"greenyellow", 0xADFF2F},
            {"honeydew", 0xF0FFF0}, {"hotpink", 0xFF69B4}, {"indianred", 0xCD5C5C}, {"indigo", 0x4B0082},
            {"ivory", 0xFFFFF0}, {"khaki", 0xF0E68C}, {"lavender", 0xE6E6FA}, {"lavenderblush", 0xFFF0F5},
            {"lawngreen", 0x7CFC00}, {"lemonchiffon", 0xFFFACD}, {"lightblue", 0xADD8E6}, {"lightcoral", 0xF08080},
            {"lightcyan", 0xE0FFFF}, {"lightgoldenrodyellow", 0xFAFAD2}, {"lightgray", 0xD3D3D3},
            {"lightgreen", 0x90EE90}, {"lightgrey", 0xD3D3D3}, {"lightpink", 0xFFB6C1}, {"lightsalmon", 0xFFA07A},
            {"lightseagreen", 0x20B2AA}, {"lightskyblue", 0x87CEFA}, {"lightslategray", 0x778899},
            {"lightslategrey", 0x778899}, {"lightsteelblue", 0xB0C4DE}, {"lightyellow", 0xFFFFE0},
            {"lime", 0x00FF00}, {"limegreen", 0x32CD32}, {"linen", 0xFAF0E6}, {"magenta", 0xFF00FF},
            {"maroon", 0x800000}, {"mediumaquamarine", 0x66CDAA}, {"mediumblue", 0x0000CD},
            {"mediumorchid", 0xBA55D3}, {"mediumpurple", 0x9370DB}, {"mediumseagreen", 0x3CB371},
            {"mediumslateblue", 0x7B68EE}, {"mediumspringgreen", 0x00FA9A}, {"mediumturquoise", 0x48D1CC},
            {"mediumvioletred", 0xC71585}, {"midnightblue", 0x191970}, {"mintcream", 0xF5FFFA},
            {"mistyrose", 0xFFE4E1}, {"moccasin", 0xFFE4B5}, {"navajowhite", 0xFFDEAD}, {"navy", 0x000080},
            {"oldlace", 0xFDF5E6}, {"olive", 0x808000}, {"olivedrab", 0x6B8E23}, {"orange", 0xFFA500},
            {"orangered", 0xFF4500}, {"orchid", 0xDA70D6}, {"palegoldenrod", 0xEEE8AA}, {"palegreen", 0x98FB98},
            {"paleturquoise", 0xAFEEEE}, {"palevioletred", 0xDB7093}, {"papayawhip", 0xFFEFD5},
            {"peachpuff", 0xFFDAB9}, {"peru", 0xCD853F}, {"pink", 0xFFC0CB}, {"plum", 0xDDA0DD},
            {"powderblue", 0xB0E0E6}, {"purple", 0x800080}, {"red", 0xFF0000}, {"rosybrown", 0xBC8F8F},
            {"royalblue", 0x4169E1}, {"saddlebrown", 0x8B4513}, {"salmon", 0xFA8072}, {"sandybrown", 0xF4A460},
            {"seagreen", 0x2E8B57}, {"seashell", 0xFFF5EE}, {"sienna", 0xA0522D}, {"silver", 0xC0C0C0},
            {"skyblue", 0x87CEEB}, {"slateblue", 0x6A5ACD}, {"slategray", 0x708090}, {"slategrey", 0x708090},
            {"snow", 0xFFFAFA}, {"springgreen", 0x00FF7F}, {"steelblue", 0x4682B4}, {"tan", 0xD2B48C},
            {"teal", 0x008080}, {"thistle", 0xD8BFD8}, {"tomato", 0xFF6347}, {"turquoise", 0x40E0D0},
            {"violet", 0xEE82EE}, {"wheat", 0xF5DEB3}, {"white", 0xFFFFFF}, {"whitesmoke", 0xF5F5F5},
            {"yellow", 0xFFFF00}, {"yellowgreen", 0x9ACD32},
        };
        QHash<QString, uint32_t> t;
        t.reserve(int(std::size(keywords)));
        for (const auto &k : keywords)
            t.insert(QString::fromLatin1(k.Name), k.Rgb);
        return t;
    }();
    return table;
}

uint32_t SvgFmtHexByte(const QString &Text, int From)
{
    bool ok = false;
    const uint32_t v = Text.mid(From, 2).toUInt(&ok, 16);
    // toUInt would take a sign or blanks; two hexadecimal digits only.
    for (int i = From; i < From + 2; ++i)
        if (!isxdigit(Text.at(i).toLatin1()) || Text.at(i).unicode() > 127)
            ok = false;
    if (!ok)
        throw EConvertError(Format("'%s' is not a valid integer value", QStringLiteral("$") + Text.mid(From, 2)));
    return v;
}

// The comma parts two coordinates here, and the path reader takes it for a separator, so
// SVGFloatToStr must not write a comma as its decimal mark.
QString SvgFmtPoint(double X, double Y)
{
    return SVGFloatToStr(X) + QLatin1Char(',') + SVGFloatToStr(Y);
}

} // namespace

// ---------------------------------------------------------------------------
// Texts

double SVGStrToFloat(const char *Begin, const char *End)
{
    const char *b = Begin, *e = End;
    while (b < e && SvgFmtIsBlank(*b))
        ++b;
    while (e > b && SvgFmtIsBlank(e[-1]))
        --e;
    // [sign] digits [mark digits] [exponent], at least one digit before the
    // exponent; "inf", "nan" and hexadecimal forms are refused.
    char buf[128];
    const size_t n = size_t(e - b);
    // An empty text is refused here, so b[0] below exists. Each character read from here on puts
    // at most one into buf, so n below 128 keeps k inside it.
    if (n == 0 || n >= sizeof buf)
        SvgFmtBadNumber(Begin, End);
    size_t k = 0, i = 0;
    // std::from_chars takes a leading minus but no plus, so the plus is left out of the copy.
    if (b[i] == '+' || b[i] == '-') {
        if (b[i] == '-')
            buf[k++] = '-';
        ++i;
    }
    int digits = 0;
    bool mark = false;
    // The first point or comma becomes the decimal mark: "1,5" is copied as "1.5". A second one,
    // as in "1.2.3", ends the loop and is refused by the i != n test.
    for (; i < n; ++i) {
        const char c = b[i];
        if (c >= '0' && c <= '9') {
            ++digits;
            buf[k++] = c;
        } else if ((c == '.' || c == ',') && !mark) {
            mark = true;
            buf[k++] = '.';
        } else
            break;
    }
    if (digits == 0)
        SvgFmtBadNumber(Begin, End);
    if (i < n && (b[i] == 'e' || b[i] == 'E')) {
        buf[k++] = 'e';
        ++i;
        if (i < n && (b[i] == '+' || b[i] == '-'))
            buf[k++] = b[i++];
        int expDigits = 0;
        for (; i < n && b[i] >= '0' && b[i] <= '9'; ++i, ++expDigits)
            buf[k++] = b[i];
        if (expDigits == 0)
            SvgFmtBadNumber(Begin, End);
    }
    if (i != n)
        SvgFmtBadNumber(Begin, End);
    double v = 0;
    const auto res = std::from_chars(buf, buf + k, v);
    // from_chars does not depend on the locale. It reports a number too large for a double, such
    // as 1e999, as an error, which ends here too.
    if (res.ec != std::errc() || res.ptr != buf + k || !std::isfinite(v))
        SvgFmtBadNumber(Begin, End);
    return v;
}

double SVGStrToFloat(const QString &Text)
{
    const QByteArray u = Text.toUtf8();
    return SVGStrToFloat(u.constData(), u.constData() + u.size());
}

QString SVGFloatToStr(double Value)
{
    if (Value == 0)
        return QStringLiteral("0");   // no "-0"
    return FloatToStr(Value, InvariantFormatSettings());
}

// The result holds red in the low byte, 0xBBGGRR: both "orange" (0xFFA500 in the table) and
// "#FFA500" give 0x00A5FF. Keywords match in small letters only, and a text that is neither a
// keyword nor seven characters long gives 0, black.
uint32_t SVGStrToColor(const QString &Text)
{
    QString t = Text;
    const auto &table = SvgFmtColorTable();
    if (auto it = table.constFind(Text); it != table.constEnd()) {
        const uint32_t rgb = *it;
        return (rgb >> 16) | (rgb & 0xFF00) | ((rgb & 0xFF) << 16);
    }
    if (t.size() != 7)
        return 0;
    return SvgFmtHexByte(t, 1) | (SvgFmtHexByte(t, 3) << 8) | (SvgFmtHexByte(t, 5) << 16);
}

QString SVGColorToStr(uint32_t Color)
{
    if (Color == 0x1FFFFFFF)
        Color = 0;
    // Undoes SVGStrToColor for the low three bytes: 0x00A5FF gives FF, A5 and 00, so "#FFA500".
    // Each byte is padded to two digits, since the reader counts seven characters; the top byte is
    // dropped.
    return QStringLiteral("#%1%2%3")
        .arg(Color & 0xFF, 2, 16, QLatin1Char('0'))
        .arg((Color >> 8) & 0xFF, 2, 16, QLatin1Char('0'))
        .arg((Color >> 16) & 0xFF, 2, 16, QLatin1Char('0'))
        .toUpper();
}

int SVGColorKeywordCount()
{
    return int(SvgFmtColorTable().size());
}

// A known two-letter ending sets the factor and is cut off: "21cm" gives 21 * 10 = 210 and "2in"
// gives 50.8. A bare number keeps factor 1, and an unknown ending makes SVGStrToFloat raise. The
// product can overflow to infinity, which TSVGRoot::LoadFrom tests for.
double SVGLengthToMM(const QString &Text)
{
    static const struct {
        const char *Suffix;
        double Factor;
    } units[] = {{"em", 1}, {"ex", 1}, {"px", 1}, {"pt", 1}, {"pc", 1}, {"cm", 10}, {"mm", 1}, {"in", 25.4}};
    QString t = Text.trimmed();
    double factor = 1;
    for (const auto &u : units)
        if (t.endsWith(QLatin1String(u.Suffix))) {
            t.chop(2);
            factor = u.Factor;
            break;
        }
    return SVGStrToFloat(t) * factor;
}

// ---------------------------------------------------------------------------
// TSVGCustomObject

TSVGCustomObject::~TSVGCustomObject() = default;

// Transform is reset, while Name and Color keep what they held when id or stroke is missing; that
// is how the names set in constructors last. Derived classes run this before their own part.
void TSVGCustomObject::LoadFrom(const TXmlNode &Node, TSVGReadContext &)
{
    Transform = Identity2DMatrix;
    const QString tr = Node.AttributeByName("transform").trimmed();
    // Only the matrix form is read; translate(), rotate() and the like are
    // passed over.
    if (tr.startsWith(QLatin1String("matrix("))) {
        QString t = tr;
        t.remove(QStringLiteral("matrix("));
        t.remove(QLatin1Char(')'));
        // "1,0,0,1,10,20" is one part at blanks and six at commas. In "1, 0, 0, 1, 10, 20" blanks
        // already give six, and SVGStrToFloat reads the comma left on "1," as a decimal mark with
        // nothing after it.
        const QStringList parts = SvgFmtSplitNumbers(t, 6);
        if (parts.size() < 6)
            throw ERangeError(QString::fromUtf8(SysConst::SRangeError));
        double m[6];
        for (int i = 0; i < 6; ++i)
            m[i] = SVGStrToFloat(parts[i]);
        // matrix(a b c d e f) maps (x, y) to (a x + c y + e, b x + d y + f).
        Transform = T2DMatrix{m[0], m[2], m[4], m[1], m[3], m[5]};
    }
    if (Node.HasAttribute("id"))
        Name = Node.AttributeByName("id");
    if (Node.HasAttribute("stroke"))
        Color = SVGStrToColor(Node.AttributeByName("stroke"));
}

void TSVGCustomObject::SaveTo(TXmlNode Node) const
{
    SaveCommon(Node);
}

void TSVGCustomObject::SaveCommon(TXmlNode &Node) const
{
    if (!Name.isEmpty())
        Node.AttributeAdd("id", Name);
    const T2DMatrix &m = Transform;
    // What the matrix differs by from the identity, which is not written because LoadFrom assumes
    // it. Parts below 1e-10 count as rounding, so a shift of 1e-11 is lost. The negated comparison
    // makes a NaN count as a difference.
    const double diff[6] = {m.m11 - 1, m.m12, m.m21, m.m22 - 1, m.m31, m.m32};
    bool identity = true;
    for (double d : diff)
        if (!(std::abs(d) < 1e-10))
            identity = false;
    if (!identity) {
        QString s = QStringLiteral("matrix(");
        for (double v : {m.m11, m.m12, m.m21, m.m22, m.m31, m.m32})
            s += SVGFloatToStr(v) + QLatin1Char(' ');
        s += QLatin1Char(')');
        Node.AttributeAdd("transform", s);
    }
}

// ---------------------------------------------------------------------------
// Lines, arcs, circles, rectangles

void TSVGLine::LoadFrom(const TXmlNode &Node, TSVGReadContext &Context)
{
    TSVGCustomObject::LoadFrom(Node, Context);
    x1 = SvgFmtNumberAttr(Node, "x1");
    y1 = SvgFmtNumberAttr(Node, "y1");
    x2 = SvgFmtNumberAttr(Node, "x2");
    y2 = SvgFmtNumberAttr(Node, "y2");
}

// The node comes from SaveItems as a "g" and takes its real name here; the other shapes do the
// same.
void TSVGLine::SaveTo(TXmlNode Node) const
{
    Node.SetName("line");
    SaveCommon(Node);
    Node.AttributeAdd("stroke", SVGColorToStr(Color));
    Node.AttributeAdd("stroke-width", QStringLiteral("0.3"));
    Node.AttributeAdd("stroke-linecap", QStringLiteral("round"));
    Node.AttributeAdd("x1", SVGFloatToStr(x1));
    Node.AttributeAdd("y1", SVGFloatToStr(y1));
    Node.AttributeAdd("x2", SVGFloatToStr(x2));
    Node.AttributeAdd("y2", SVGFloatToStr(y2));
}

// With WithMove false the start is left out, and the line goes on from where the path before it
// ended. A line from 0,0 to 10,5 gives "M0,0L10,5" or just "L10,5".
QString TSVGLine::PathStr(bool WithMove) const
{
    QString s;
    if (WithMove)
        s = QLatin1Char('M') + SvgFmtPoint(x1, y1);
    return s + QLatin1Char('L') + SvgFmtPoint(x2, y2);
}

void TSVGArc::SaveTo(TXmlNode Node) const
{
    Node.SetName("path");
    SaveCommon(Node);
    Node.AttributeAdd("fill", QStringLiteral("none"));
    Node.AttributeAdd("stroke", SVGColorToStr(Color));
    Node.AttributeAdd("stroke-width", QStringLiteral("0.3"));
    Node.AttributeAdd("stroke-linecap", QStringLiteral("round"));
    Node.AttributeAdd("stroke-linejoin", QStringLiteral("round"));
    Node.AttributeAdd("d", PathStr(true));
}

// Follows the order of SVG's A command, in which ParsePathData reads it back: radii, rotation, the
// two flags, end point. The flags are doubles and go through SvgFmtPoint only to be joined by a
// comma.
QString TSVGArc::PathStr(bool WithMove) const
{
    QString s;
    if (WithMove)
        s = QLatin1Char('M') + SvgFmtPoint(StartP.x, StartP.y);
    return s + QLatin1Char('A') + SvgFmtPoint(rx, ry) + QLatin1Char(' ') + SVGFloatToStr(x_axis_rotation) +
           QLatin1Char(' ') + SvgFmtPoint(large_arc_flag, sweep_flag) + QLatin1Char(' ') +
           SvgFmtPoint(EndP.x, EndP.y);
}

void TSVGCircle::LoadFrom(const TXmlNode &Node, TSVGReadContext &Context)
{
    TSVGCustomObject::LoadFrom(Node, Context);
    x = SvgFmtNumberAttr(Node, "cx");
    y = SvgFmtNumberAttr(Node, "cy");
    r = SvgFmtNumberAttr(Node, "r");
}

void TSVGCircle::SaveTo(TXmlNode Node) const
{
    Node.SetName("circle");
    SaveCommon(Node);
    Node.AttributeAdd("fill", QStringLiteral("none"));
    Node.AttributeAdd("stroke", SVGColorToStr(Color));
    Node.AttributeAdd("stroke-width", QStringLiteral("0.3"));
    Node.AttributeAdd("cx", SVGFloatToStr(x));
    Node.AttributeAdd("cy", SVGFloatToStr(y));
    Node.AttributeAdd("r", SVGFloatToStr(r));
}

// Goes to the centre, steps left by r and draws two half circles, there and back, since one arc
// whose ends meet would draw nothing. Centre 5,5 and r = 2 give "M5,5m-2,0a2,2 0 1,0 4,0a2,2 0 1,0
// -4,0".
QString TSVGCircle::PathStr() const
{
    const QString arc = QLatin1Char('a') + SvgFmtPoint(r, r) + QStringLiteral(" 0 1,0 ");
    return QLatin1Char('M') + SvgFmtPoint(x, y) + QLatin1Char('m') + SvgFmtPoint(-r, 0) + arc +
           SVGFloatToStr(2 * r) + QStringLiteral(",0") + arc + SVGFloatToStr(-2 * r) + QStringLiteral(",0");
}

void TSVGRect::LoadFrom(const TXmlNode &Node, TSVGReadContext &Context)
{
    TSVGCustomObject::LoadFrom(Node, Context);
    x = SvgFmtNumberAttr(Node, "x");
    y = SvgFmtNumberAttr(Node, "y");
    width = SvgFmtNumberAttr(Node, "width");
    height = SvgFmtNumberAttr(Node, "height");
}

void TSVGRect::SaveTo(TXmlNode Node) const
{
    Node.SetName("rect");
    SaveCommon(Node);
    Node.AttributeAdd("stroke", SVGColorToStr(Color));
    Node.AttributeAdd("stroke-width", QStringLiteral("0.3"));
    Node.AttributeAdd("stroke-linejoin", QStringLiteral("round"));
    Node.AttributeAdd("x", SVGFloatToStr(x));
    Node.AttributeAdd("y", SVGFloatToStr(y));
    Node.AttributeAdd("width", SVGFloatToStr(width));
    Node.AttributeAdd("height", SVGFloatToStr(height));
}

// ---------------------------------------------------------------------------
// Groups

TSVGGroup::TSVGGroup()
{
    Name = QStringLiteral("Группа");
}

TSVGGroup::~TSVGGroup() = default;

// The group owns the item. The returned pointer stays good while the item is in the group, even
// when FItems grows, since growing moves the owning pointers and not the objects.
TSVGCustomObject *TSVGGroup::Add(std::unique_ptr<TSVGCustomObject> Item)
{
    FItems.push_back(std::move(Item));
    return FItems.back().get();
}

void TSVGGroup::LoadFrom(const TXmlNode &Node, TSVGReadContext &Context)
{
    LoadContent(Node, Context);
}

// Polylines, paths and the root call this too before their own part. Items are appended to what
// the group already holds, and unknown elements are passed over with everything inside them.
void TSVGGroup::LoadContent(const TXmlNode &Node, TSVGReadContext &Context)
{
    TSVGCustomObject::LoadFrom(Node, Context);
    for (TXmlNode child : Node) {
        const char *raw = child.Handle().name();
        // Names are compared in small letters. The buffer takes nine characters and the closing 0;
        // the longest name looked for, "polyline", has eight.
        char name[10];
        size_t n = 0;
        for (; raw[n] && n < sizeof name - 1; ++n)
            name[n] = char(raw[n] >= 'A' && raw[n] <= 'Z' ? raw[n] + 32 : raw[n]);
        if (raw[n])
            continue;   // longer than any name read here
        name[n] = 0;
        std::unique_ptr<TSVGCustomObject> item;
        if (!std::strcmp(name, "g") || !std::strcmp(name, "symbol"))
            item = std::make_unique<TSVGGroup>();
        else if (!std::strcmp(name, "line"))
            item = std::make_unique<TSVGLine>();
        else if (!std::strcmp(name, "circle"))
            item = std::make_unique<TSVGCircle>();
        else if (!std::strcmp(name, "rect"))
            item = std::make_unique<TSVGRect>();
        else if (!std::strcmp(name, "path"))
            item = std::make_unique<TSVGPath>();
        else if (!std::strcmp(name, "polyline"))
            item = std::make_unique<TSVGPolyline>();
        else if (!std::strcmp(name, "polygon"))
            item = std::make_unique<TSVGPolygon>();
        else
            continue;
        // IsContainer may be true only for TSVGGroup and classes derived from it, since the casts
        // here and in SaveItems are not checked.
        if (item->IsContainer()) {
            // Each nested group is one more level of recursion, so the limit keeps a deeply nested
            // file from using up the stack. Depth is taken back after the call, so it counts
            // levels and not groups: two groups side by side have the same depth.
            if (Context.Depth >= SVGMaxGroupDepth)
                throw ERangeError(QStringLiteral("Groups nested deeper than %1 levels").arg(SVGMaxGroupDepth));
            ++Context.Depth;
            item->LoadFrom(child, Context);
            --Context.Depth;
            // A group in which nothing was read is dropped, and the item is freed on leaving the
            // round.
            if (static_cast<TSVGGroup &>(*item).Count() == 0)
                continue;
        } else
            item->LoadFrom(child, Context);
        FItems.push_back(std::move(item));
    }
}

void TSVGGroup::SaveTo(TXmlNode Node) const
{
    Node.SetName("g");
    SaveCommon(Node);
    SaveItems(Node);
}

// Each item gets a new node named "g", which its SaveTo may rename. Empty groups are left out, as
// on loading.
void TSVGGroup::SaveItems(TXmlNode &Node) const
{
    for (const auto &item : FItems) {
        if (item->IsContainer() && static_cast<const TSVGGroup &>(*item).Count() == 0)
            continue;
        item->SaveTo(Node.NodeNew("g"));
    }
}

// ---------------------------------------------------------------------------
// Polylines and polygons

TSVGPolyline::TSVGPolyline()
{
    Name = QStringLiteral("Полилиния");
    FWriteSubItems = false;
}

// A polygon is a polyline with FClosePath set: the flag adds the closing line on loading and picks
// the element name on saving.
TSVGPolygon::TSVGPolygon()
{
    Name = QStringLiteral("Полигон");
    FClosePath = true;
}

void TSVGPolyline::LoadFrom(const TXmlNode &Node, TSVGReadContext &Context)
{
    // Has to come first, because the lines made below copy the Color it reads.
    LoadContent(Node, Context);
    const char *p = SvgFmtAttr(Node, "points");
    std::vector<double> v;
    if (p) {
        const char *e = p + std::strlen(p);
        while (p < e) {
            // A comma is a separator here and never a decimal mark, so "1,5" is two numbers.
            while (p < e && SvgFmtIsSeparator(*p))
                ++p;
            const char *s = p;
            while (p < e && !SvgFmtIsSeparator(*p))
                ++p;
            if (p > s)
                v.push_back(SVGStrToFloat(s, p));
        }
    }
    if (v.size() < 2)
        throw EConvertError(QStringLiteral("Too few numbers in the points of a polyline"));
    const size_t pairs = v.size() / 2;
    for (size_t i = 1; i < pairs; ++i) {
        auto l = std::make_unique<TSVGLine>(v[2 * i - 2], v[2 * i - 1], v[2 * i], v[2 * i + 1]);
        l->Color = Color;
        FItems.push_back(std::move(l));
    }
    if (FClosePath) {
        auto l = std::make_unique<TSVGLine>(v[2 * pairs - 2], v[2 * pairs - 1], v[0], v[1]);
        l->Color = Color;
        FItems.push_back(std::move(l));
    }
}

void TSVGPolyline::SaveTo(TXmlNode Node) const
{
    Node.SetName(FClosePath ? "polygon" : "polyline");
    SaveCommon(Node);
    Node.AttributeAdd("fill", QStringLiteral("none"));
    Node.AttributeAdd("stroke", SVGColorToStr(Color));
    Node.AttributeAdd("stroke-width", QStringLiteral("0.3"));
    Node.AttributeAdd("stroke-linecap", QStringLiteral("round"));
    Node.AttributeAdd("stroke-linejoin", QStringLiteral("round"));
    QString pts;
    bool first = true;
    // Writes the start of the first line and then the end of each, which gives the points back as
    // long as each line starts where the one before ended. Items that are not lines are passed
    // over.
    for (const auto &item : FItems) {
        const auto *l = dynamic_cast<const TSVGLine *>(item.get());
        if (!l)
            continue;
        if (first)
            pts = SvgFmtPoint(l->x1, l->y1);
        pts += QLatin1Char(' ') + SvgFmtPoint(l->x2, l->y2);
        first = false;
    }
    Node.AttributeAdd("points", pts);
}

// ---------------------------------------------------------------------------
// Paths

TSVGPath::TSVGPath()
{
    Name = QStringLiteral("Путь");
    FWriteSubItems = false;
}

void TSVGPath::LoadFrom(const TXmlNode &Node, TSVGReadContext &Context)
{
    LoadContent(Node, Context);
    // A path without d adds no items and raises nothing, unlike a polyline without points.
    if (const char *d = SvgFmtAttr(Node, "d"))
        ParsePathData(d, d + std::strlen(d), Context);
}

void TSVGPath::ParsePathData(const QString &Data, TSVGReadContext &Context)
{
    const QByteArray u = Data.toUtf8();
    ParsePathData(u.constData(), u.constData() + u.size(), Context);
}

void TSVGPath::ParsePathData(const char *Begin, const char *End, TSVGReadContext &Context)
{
    const char *p = Begin;
    auto skip = [&] {
        while (p < End && SvgFmtIsSeparator(*p))
            ++p;
    };
    // A number runs to the next separator or command letter. Skipping after it as well leaves p at
    // a command, a number or the end; the main loop relies on that and would otherwise take
    // trailing blanks for one more set of numbers.
    auto number = [&]() -> double {
        skip();
        const char *s = p;
        while (p < End && !SvgFmtIsSeparator(*p) && !SvgFmtIsCommand(*p))
            ++p;
        if (p == s)
            throw EConvertError(QStringLiteral("A number is missing in path data"));
        const double v = SVGStrToFloat(s, p);
        skip();
        return v;
    };
    auto addLine = [&](const T2DPoint &A, const T2DPoint &B) {
        // A curve's points are worked out from its control points, whose
        // products can leave the doubles although the points themselves do not.
        if (!std::isfinite(A.x) || !std::isfinite(A.y) || !std::isfinite(B.x) || !std::isfinite(B.y))
            throw EConvertError(QStringLiteral("A point of path data is beyond the numbers"));
        auto l = std::make_unique<TSVGLine>(A.x, A.y, B.x, B.y);
        l->Color = Color;
        FItems.push_back(std::move(l));
    };
    // cur is where the next command starts, and start is where z goes back to. Both begin at the
    // origin, so data that opens with a line draws from 0,0.
    T2DPoint cur{0, 0}, start{0, 0};
    char cmd = 0;
    skip();
    // One round handles one command with one set of numbers. When no letter follows, cmd holds and
    // the next round reads another set, as in "L 1 1 2 2". A round consumes at least one character
    // or raises, so the loop ends.
    while (p < End) {
        if (SvgFmtIsCommand(*p))
            cmd = *p++;
        else if (cmd == 0 || cmd == 'z' || cmd == 'Z')
            // Numbers before any command, or after a close that takes none.
            throw EConvertError(QStringLiteral("Path data without a command: \"%1\"")
                                    .arg(QString::fromUtf8(p, std::min<qsizetype>(End - p, 20))));
        const bool rel = cmd >= 'a';
        // Small letters are relative to cur, capitals to the origin, so the cases below add base
        // without asking which it is.
        const T2DPoint base = rel ? cur : T2DPoint{0, 0};
        switch (cmd | 0x20) {
        case 'm': {
            const double x = number(), y = number();
            // Opens a new subpath without drawing. "m 5 5 10 0" sets both points to 5,5, and its
            // second pair then draws a relative line to 15,5.
            cur = start = T2DPoint{base.x + x, base.y + y};
            // Further pairs without a letter are lines.
            cmd = rel ? 'l' : 'L';
            break;
        }
        case 'l': {
            const double x = number(), y = number();
            const T2DPoint to{base.x + x, base.y + y};
            addLine(cur, to);
            cur = to;
            break;
        }
        case 'h': {
            const T2DPoint to{base.x + number(), cur.y};
            addLine(cur, to);
            cur = to;
            break;
        }
        case 'v': {
            const T2DPoint to{cur.x, base.y + number()};
            addLine(cur, to);
            cur = to;
            break;
        }
        case 'c': {
            double v[6];
            // All three points are relative to the point where the curve starts, not to one
            // another.
            for (double &x : v)
                x = number();
            // One splitter serves the curves read with this context and is made at the first of
            // them.
            if (!Context.Curve)
                Context.Curve = std::make_shared<TSVGCurveApproximation>();
            TSVGCurveApproximation &c = *Context.Curve;
            if (c.Quality() != Context.Quality)
                c.SetQuality(Context.Quality);
            // Curve appends, so without this the points of the curve before would be drawn again.
            // The vector keeps its memory for the next curve.
            c.Clear();
            c.Curve(cur.x, cur.y, base.x + v[0], base.y + v[1], base.x + v[2], base.y + v[3], base.x + v[4],
                    base.y + v[5]);
            const auto &pts = c.Points();
            for (size_t i = 1; i < pts.size(); ++i)
                addLine(pts[i - 1], pts[i]);
            cur = T2DPoint{base.x + v[4], base.y + v[5]};
            break;
        }
        case 'a': {
            // Arcs are kept as arcs, not cut into lines. StartP has to be taken before cur moves
            // to the end.
            auto a = std::make_unique<TSVGArc>();
            a->rx = number();
            a->ry = number();
            a->x_axis_rotation = number();
            a->large_arc_flag = number();
            a->sweep_flag = number();
            const double x = number(), y = number();
            a->StartP = cur;
            a->EndP = T2DPoint{base.x + x, base.y + y};
            a->Color = Color;
            cur = a->EndP;
            FItems.push_back(std::move(a));
            break;
        }
        case 'z':
            // A subpath already back at its start gets no closing line. The comparison is exact,
            // so a gap left by rounding does get one.
            if (cur.x != start.x || cur.y != start.y)
                addLine(cur, start);
            cur = start;
            // z reads no numbers, so nothing else skips what follows it; a trailing blank would be
            // taken for a number without a command and raise.
            skip();
            break;
        case 's':
        case 'q': {
            number();
            number();
            const double x = number(), y = number();
            cur = T2DPoint{base.x + x, base.y + y};
            break;
        }
        case 't': {
            const double x = number(), y = number();
            cur = T2DPoint{base.x + x, base.y + y};
            break;
        }
        default:
            break;
        }
        // Relative steps can add up beyond the doubles.
        if (!std::isfinite(cur.x) || !std::isfinite(cur.y))
            throw EConvertError(QStringLiteral("A point of path data is beyond the numbers"));
    }
}

QString TSVGPath::PathData() const
{
    QString d;
    bool first = true;
    // The first line or arc writes its start as an M, and those after it go on from the end of the
    // one before. A circle brings its own moves.
    for (const auto &item : FItems) {
        if (const auto *l = dynamic_cast<const TSVGLine *>(item.get())) {
            d += l->PathStr(first);
            first = false;
        } else if (const auto *a = dynamic_cast<const TSVGArc *>(item.get())) {
            d += a->PathStr(first);
            first = false;
        } else if (const auto *c = dynamic_cast<const TSVGCircle *>(item.get()))
            d += c->PathStr();
    }
    if (WriteClose)
        d += QLatin1Char('z');
    return d;
}

// Curves come out as the lines they were cut into on loading, since those are what FItems holds.
void TSVGPath::SaveTo(TXmlNode Node) const
{
    Node.SetName("path");
    SaveCommon(Node);
    Node.AttributeAdd("fill", QStringLiteral("none"));
    Node.AttributeAdd("stroke", SVGColorToStr(Color));
    Node.AttributeAdd("stroke-width", QStringLiteral("0.3"));
    Node.AttributeAdd("stroke-linecap", QStringLiteral("round"));
    Node.AttributeAdd("stroke-linejoin", QStringLiteral("round"));
    Node.AttributeAdd("d", PathData());
}

// ---------------------------------------------------------------------------
// The root

void TSVGRoot::LoadFrom(const TXmlNode &Node, TSVGReadContext &Context)
{
    LoadContent(Node, Context);
    // Scale is viewBox units per millimetre: width "210mm" and viewBox "0 0 21000 29700" give
    // 21000 / 210 = 100. It stays 1 when one of the three attributes is missing; of height only
    // the presence counts.
    Scale = 1;
    if (!Node.HasAttribute("width") || !Node.HasAttribute("height") || !Node.HasAttribute("viewBox"))
        return;
    const QString width = Node.AttributeByName("width").trimmed();
    // Only the third number, the width, is used, so three parts are enough. The count is tested
    // before the width, so a short viewBox raises even with a width in percent.
    const QStringList box = SvgFmtSplitNumbers(Node.AttributeByName("viewBox"), 3);
    if (box.size() < 3)
        throw ERangeError(QString::fromUtf8(SysConst::SRangeError));
    // A width relative to a viewport that a drafting sheet does not have
    // leaves one unit a millimetre.
    if (width.endsWith(QLatin1Char('%')))
        return;
    const double w = SVGLengthToMM(width);
    const double v = SVGStrToFloat(box[2]);
    // Neither an empty nor an infinite width scales the drawing.
    if (!(w > 0) || !std::isfinite(w) || !(v > 0) || !std::isfinite(v))
        return;
    // Two finite widths can still give 0 or infinity, as 1e-300 / 1e300 does, and Scale then stays
    // 1.
    const double s = v / w;
    if (s > 0 && std::isfinite(s))
        Scale = s;
}

void TSVGRoot::SaveTo(TXmlNode Node) const
{
    Node.SetName("svg");
    Node.AttributeAdd("xmlns", QString::fromLatin1(SvgFmtNamespace));
    Node.AttributeAdd("xml:space", QStringLiteral("preserve"));
    Node.AttributeAdd("version", QStringLiteral("1.0"));
    Node.AttributeAdd("style", QStringLiteral("shape-rendering:geometricPrecision; "
                                              "text-rendering:geometricPrecision; "
                                              "image-rendering:optimizeQuality; fill-rule:evenodd; "
                                              "clip-rule:evenodd"));
    // G1 and G2 are opposite corners in either order. For 10,20 and 0,0 the box starts at 0,0 and
    // is 10 by 20, so width is "10mm" and viewBox "0 0 10 20". The equal widths make LoadFrom find
    // a Scale of 1.
    const double lx = std::min(G1.x, G2.x), ly = std::min(G1.y, G2.y);
    const double w = std::abs(G2.x - G1.x), h = std::abs(G2.y - G1.y);
    Node.AttributeAdd("width", SVGFloatToStr(w) + QStringLiteral("mm"));
    Node.AttributeAdd("height", SVGFloatToStr(h) + QStringLiteral("mm"));
    Node.AttributeAdd("viewBox", SVGFloatToStr(lx) + QLatin1Char(' ') + SVGFloatToStr(ly) + QLatin1Char(' ') +
                                     SVGFloatToStr(w) + QLatin1Char(' ') + SVGFloatToStr(h));
    SaveCommon(Node);
    SaveItems(Node);
}
