/*
 * Wraps pugixml trees in light node handles that read and write typed child values, and loads and
 * saves whole documents. Named number and Boolean reads find the child first and pass it to the
 * ValueAs methods, so a missing child and unconvertible text both end in the default; named writes
 * find or append the child and end in SetText. A handle carries its document for the float format
 * and the WriteOnDefault switch. Loading or clearing a document frees the old tree, so handles
 * taken earlier must not be used afterwards. Depth walks follow parent and sibling links instead
 * of recursing.
 */
#include "platform/NativeXml.h"

#include "platform/Classes.h"
#include "platform/SysUtils.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>

namespace {

bool SameName(const pugi::xml_node &n, QByteArrayView name) noexcept
{
    // Without measuring the node's name first: sections look up dozens of
    // keys among their children.
    const char *s = n.name();
    const size_t len = size_t(name.size());
    // The order matters: s[len] is read only once the first len characters have matched. For the
    // name "Wid" and a node "Width" those three match, but s[3] is 't', so the node is passed
    // over.
    return std::strncmp(s, name.data(), len) == 0 && s[len] == '\0';
}

pugi::xml_node FirstElement(const pugi::xml_node &parent) noexcept
{
    pugi::xml_node n = parent.first_child();
    while (n && n.type() != pugi::node_element)
        n = n.next_sibling();
    return n;
}

pugi::xml_node NextElement(const pugi::xml_node &node) noexcept
{
    pugi::xml_node n = node.next_sibling();
    while (n && n.type() != pugi::node_element)
        n = n.next_sibling();
    return n;
}

pugi::xml_node ElementAt(const pugi::xml_node &parent, int index) noexcept
{
    if (index < 0)
        return {};
    pugi::xml_node n = FirstElement(parent);
    for (int i = 0; n && i < index; ++i)
        n = NextElement(n);
    return n;
}

pugi::xml_node FindElement(const pugi::xml_node &parent, QByteArrayView name) noexcept
{
    for (pugi::xml_node n = FirstElement(parent); n; n = NextElement(n))
        if (SameName(n, name))
            return n;
    return {};
}

// Removes Child from its parent. The library frees a removed node's
// descendants by recursion, which a file nested deep enough turns into a
// stack overflow: a subtree is taken apart from its deepest node upwards
// first, each removal then freeing a node without children.
void RemoveChild(pugi::xml_node parent, pugi::xml_node child) noexcept
{
    // Child must lie directly under parent, as the walk ends only on arriving there. For child a
    // holding b holding c: n moves to b, c is removed as a leaf, then b is removed from a and a
    // from parent.
    for (pugi::xml_node n = child; n != parent;) {
        pugi::xml_node first = n.first_child();
        if (!first.empty() && !first.first_child().empty()) {
            n = first;
            continue;
        }
        if (!first.empty()) {
            n.remove_child(first);
            continue;
        }
        pugi::xml_node up = n.parent();
        up.remove_child(n);
        n = up;
    }
}

void RemoveChildren(pugi::xml_node node) noexcept
{
    while (pugi::xml_node c = node.first_child())
        RemoveChild(node, c);
}

// Documents nested deeper than this are written without indentation.
constexpr int MaxIndentedDepth = 64;

pugi::xml_node AppendElement(pugi::xml_node &parent, QByteArrayView name)
{
    pugi::xml_node n = parent.append_child(pugi::node_element);
    // The name ended with a zero on the stack: a writer making a hundred
    // thousand elements makes no heap copy of each name.
    char buf[128];
    // One byte stays reserved for the zero: a name of 127 bytes still fits, one of 128 takes the
    // heap path.
    if (name.size() < qsizetype(sizeof buf)) {
        // An empty view may hold a null pointer, which memcpy must not be given even for zero
        // bytes.
        if (!name.isEmpty())
            std::memcpy(buf, name.data(), size_t(name.size()));
        buf[name.size()] = '\0';
        // The library copies the name into the document, so the stack buffer may go when the
        // function returns.
        n.set_name(buf);
    } else {
        n.set_name(QByteArray(name.data(), name.size()).constData());
    }
    return n;
}

bool IsText(const pugi::xml_node &n) noexcept
{
    return n.type() == pugi::node_pcdata || n.type() == pugi::node_cdata;
}

// A number's text as a QString without a heap copy when it is short ASCII
// (settings read hundreds of them per load); other texts are converted.
class TShortText
{
public:
    explicit TShortText(const char *Utf8)
    {
        size_t n = 0;
        // The bound is tested before the text is read. A text of exactly 48 ASCII characters fills
        // the buffer and still counts as short, because the check below then finds its zero at
        // index 48.
        while (n < sizeof(FBuf) / sizeof(FBuf[0]) && Utf8[n] && uint8_t(Utf8[n]) < 0x80) {
            FBuf[n] = char16_t(Utf8[n]);
            ++n;
        }
        if (Utf8[n] == '\0')
            FText = QString::fromRawData(reinterpret_cast<const QChar *>(FBuf), qsizetype(n));
        else
            FText = QString::fromUtf8(Utf8);
    }
    // FText may point into FBuf without owning it, so a copied object would refer to the buffer of
    // the first. For the same reason Text() must not outlive this object.
    TShortText(const TShortText &) = delete;
    TShortText &operator=(const TShortText &) = delete;
    void ReplaceComma() { FText.replace(QLatin1Char(','), QLatin1Char('.')); }
    const QString &Text() const { return FText; }

private:
    char16_t FBuf[48];
    QString FText;
};

struct TByteArrayWriter : pugi::xml_writer
{
    QByteArray Data;
    void write(const void *data, size_t size) override
    {
        Data.append(static_cast<const char *>(data), static_cast<qsizetype>(size));
    }
};

} // namespace

// ---------------------------------------------------------------------------
// TXmlNode

TXmlNode TXmlNode::Parent() const noexcept
{
    pugi::xml_node p = FNode.parent();
    // The root's parent is the document node, which is no element: the root therefore reports no
    // parent.
    if (p.type() != pugi::node_element)
        return {};
    return TXmlNode(p, FDoc);
}

QByteArray TXmlNode::Name() const { return QByteArray(FNode.name()); }

void TXmlNode::SetName(QByteArrayView AName)
{
    if (FNode)
        FNode.set_name(QByteArray(AName.data(), AName.size()).constData());
}

int TXmlNode::NodeCount() const noexcept
{
    int count = 0;
    for (pugi::xml_node n = FirstElement(FNode); n; n = NextElement(n))
        ++count;
    return count;
}

TXmlNode TXmlNode::Nodes(int Index) const
{
    // Each call counts from the first child, passing over text and comments, so a loop over all
    // indices costs quadratic time; begin and end walk the children once.
    pugi::xml_node n = ElementAt(FNode, Index);
    if (!n)
        RaiseListIndexError(Index);
    return TXmlNode(n, FDoc);
}

TXmlNode TXmlNode::NodeNew(QByteArrayView AName)
{
    if (!FNode)
        return {};
    return TXmlNode(AppendElement(FNode, AName), FDoc);
}

TXmlNode TXmlNode::NodeFindOrCreate(QByteArrayView AName)
{
    if (!FNode)
        return {};
    pugi::xml_node n = FindElement(FNode, AName);
    return TXmlNode(n ? n : AppendElement(FNode, AName), FDoc);
}

TXmlNode TXmlNode::FindNode(QByteArrayView AName) const noexcept
{
    pugi::xml_node n = FindElement(FNode, AName);
    return n ? TXmlNode(n, FDoc) : TXmlNode();
}

void TXmlNode::NodeDelete(int Index)
{
    pugi::xml_node n = ElementAt(FNode, Index);
    if (!n)
        RaiseListIndexError(Index);
    RemoveChild(FNode, n);
}

void TXmlNode::Delete() noexcept
{
    // Only this handle is emptied below. Copies of it, and handles to nodes inside the subtree,
    // refer to freed memory afterwards.
    if (FNode && FNode.parent())
        RemoveChild(FNode.parent(), FNode);
    FNode = pugi::xml_node();
}

void TXmlNode::DeleteAllNodes() noexcept
{
    pugi::xml_node n = FirstElement(FNode);
    while (n) {
        // The next element is fetched first because the removal frees n and its sibling link. Text
        // and comments between the elements stay.
        pugi::xml_node next = NextElement(n);
        RemoveChild(FNode, n);
        n = next;
    }
}

void TXmlNode::Clear() noexcept
{
    if (!FNode)
        return;
    RemoveChildren(FNode);
    FNode.remove_attributes();
}

bool TXmlNode::CutDeeperThan(int MaxDepth) noexcept
{
    if (!FNode)
        return false;
    if (MaxDepth <= 0) {
        const bool any = !FNode.first_child().empty();
        RemoveChildren(FNode);
        return any;
    }
    bool cut = false;
    // The level of n below this element. Text counts as a level too: with MaxDepth 1 a child
    // "<Width>600</Width>" keeps its element but loses the 600, which lies at level 2.
    int depth = 1;
    for (pugi::xml_node n = FNode.first_child(); n;) {
        if (n.first_child() && depth == MaxDepth) {
            RemoveChildren(n);
            cut = true;
        }
        if (n.first_child()) {
            n = n.first_child();
            ++depth;
            continue;
        }
        // Climbs until a node has a next sibling, and stops at this element so that its own
        // siblings are not walked.
        while (n != FNode && !n.next_sibling()) {
            n = n.parent();
            --depth;
        }
        if (n == FNode)
            break;
        n = n.next_sibling();
    }
    return cut;
}

// Advancing reads the sibling link of the current child, so a loop must not delete the child it
// stands on.
TXmlNode::Iterator TXmlNode::begin() const noexcept { return Iterator(FirstElement(FNode), FDoc); }

QString TXmlNode::ValueAsString() const { return QString::fromUtf8(FNode.text().get()); }

void TXmlNode::SetValueAsString(const QString &AValue)
{
    SetText(AValue.toUtf8());
}

void TXmlNode::SetText(const QByteArray &utf8)
{
    if (!FNode)
        return;
    // Every text and CDATA child goes, not just the first, while child elements stay. The new text
    // is put in front of them; an empty text leaves no text node at all.
    pugi::xml_node n = FNode.first_child();
    while (n) {
        pugi::xml_node next = n.next_sibling();
        if (IsText(n))
            FNode.remove_child(n);
        n = next;
    }
    if (!utf8.isEmpty())
        FNode.prepend_child(pugi::node_pcdata).set_value(utf8.constData());
}

// AValue must be finite, since the exponent of an infinity does not fit an int; SetValueAsFloat
// tests this before calling.
QByteArray FloatToPlainDecimal(double AValue, int Digits)
{
    Digits = std::clamp(Digits, 1, 17);
    // Round to the significant digits first, then print the rounded value
    // with just enough decimals to show them.
    const double rounded = QByteArray::number(AValue, 'g', Digits).toDouble();
    if (rounded == 0)
        return QByteArrayLiteral("0");
    // Taken from the rounded value because rounding can add a digit: 9.9996 at 4 digits becomes
    // 10, exponent 1, so 4 - 1 - 1 = 2 decimals print "10.00", cut to "10" below.
    const int exponent = int(std::floor(std::log10(std::fabs(rounded))));
    // Large numbers would give a negative count: 123456 at 3 digits is 123000 with exponent 5, and
    // -3 becomes 0. The upper end serves the smallest double, about 5e-324, which at 17 digits
    // needs 16 + 324 = 340.
    const int decimals = std::clamp(Digits - 1 - exponent, 0, 340);
    QByteArray text = QByteArray::number(rounded, 'f', decimals);
    // Zeros are cut only behind a point; otherwise "123000" would shrink to "123".
    if (text.contains('.')) {
        while (text.endsWith('0'))
            text.chop(1);
        if (text.endsWith('.'))
            text.chop(1);
    }
    return text;
}

void TXmlNode::SetValueAsFloat(double AValue)
{
    // A handle made without a document writes 8 digits, the same as a new document's setting.
    const int digits = FDoc ? FDoc->FloatSignificantDigits() : 8;
    if (FDoc && FDoc->FloatNoExponent() && std::isfinite(AValue)) {
        SetText(FloatToPlainDecimal(AValue, digits));
        return;
    }
    SetText(FloatToStrF(AValue, TFloatFormat::ffGeneral, digits, 0, InvariantFormatSettings()).toLatin1());
}

void TXmlNode::SetValueAsInteger(int32_t AValue)
{
    SetText(QByteArray::number(AValue));
}

void TXmlNode::SetValueAsBool(bool AValue)
{
    SetText(AValue ? QByteArrayLiteral("Y") : QByteArrayLiteral("N"));
}

bool TXmlNode::SkipDefault(bool isDefault) const noexcept
{
    // Without a document there is no switch to ask, so the value is written.
    return isDefault && FDoc && !FDoc->WriteOnDefault();
}

void TXmlNode::WriteText(QByteArrayView AName, const QByteArray &utf8)
{
    if (FNode)
        NodeFindOrCreate(AName).SetText(utf8);
}

const char *TXmlNode::ChildText(QByteArrayView AName) const noexcept
{
    pugi::xml_node n = FindElement(FNode, AName);
    // Null means no such child, while a child without text gives "". ReadString relies on the
    // difference: an empty element reads as an empty string, not as the default.
    return n ? n.text().get() : nullptr;
}

void TXmlNode::WriteFloat(QByteArrayView AName, double AValue, double ADefault)
{
    // NaN equals nothing, itself included, so it is written even when the default is NaN too.
    if (!SkipDefault(AValue == ADefault) && FNode)
        NodeFindOrCreate(AName).SetValueAsFloat(AValue);
}

double TXmlNode::ReadFloat(QByteArrayView AName, double ADefault) const
{
    // A missing child gives an empty handle, for which ValueAsFloat returns the default.
    return FindNode(AName).ValueAsFloat(ADefault);
}

double TXmlNode::ValueAsFloat(double ADefault) const
{
    if (!FNode)
        return ADefault;
    TShortText text(FNode.text().get());
    // Files written with a comma as the decimal separator read as well.
    text.ReplaceComma();
    double v = 0;
    return TryStrToFloat(text.Text(), v, InvariantFormatSettings()) ? v : ADefault;
}

bool TXmlNode::ValueIsNonFinite(double &AValue) const
{
    if (!FNode)
        return false;
    TShortText text(FNode.text().get());
    text.ReplaceComma();
    const QByteArray b = text.Text().trimmed().toLatin1();
    double v = 0;
    // Text that converts normally is no case for this method, and AValue is left untouched
    // whenever the result is false.
    if (b.isEmpty() || TryStrToFloat(QString::fromLatin1(b), v, InvariantFormatSettings()))
        return false;
    const char *p = b.constData();
    const char *const end = p + b.size();
    // The sign is taken off by hand, since from_chars accepts no leading plus, and is put back at
    // the end. "-1e999" is read as 1e999, found out of range, set to infinity and returned as
    // minus infinity.
    const bool negative = *p == '-';
    if (*p == '+' || *p == '-')
        ++p;
    const auto res = std::from_chars(p, end, v);
    // The whole text must be used up, so a number with other characters behind it is refused.
    if (res.ptr != end)
        return false;
    // Only a number too large fails the read above and is out of range here.
    if (res.ec == std::errc::result_out_of_range)
        v = HUGE_VAL;
    else if (res.ec != std::errc() || std::isfinite(v))
        return false;
    AValue = negative ? -v : v;
    return true;
}

void TXmlNode::WriteInteger(QByteArrayView AName, int32_t AValue, int32_t ADefault)
{
    if (!SkipDefault(AValue == ADefault) && FNode)
        NodeFindOrCreate(AName).SetValueAsInteger(AValue);
}

int32_t TXmlNode::ReadInteger(QByteArrayView AName, int32_t ADefault) const
{
    return FindNode(AName).ValueAsInteger(ADefault);
}

int32_t TXmlNode::ValueAsInteger(int32_t ADefault) const
{
    if (!FNode)
        return ADefault;
    int32_t v = 0;
    // The temporary lives until the whole expression ends, so its text stays valid throughout the
    // call.
    return TryStrToInt(TShortText(FNode.text().get()).Text(), v) ? v : ADefault;
}

void TXmlNode::WriteBool(QByteArrayView AName, bool AValue, bool ADefault)
{
    if (!SkipDefault(AValue == ADefault) && FNode)
        NodeFindOrCreate(AName).SetValueAsBool(AValue);
}

bool TXmlNode::ReadBool(QByteArrayView AName, bool ADefault) const
{
    return FindNode(AName).ValueAsBool(ADefault);
}

bool TXmlNode::ValueAsBool(bool ADefault) const
{
    if (!FNode)
        return ADefault;
    // Missing text reads as "", whose first character is the zero, and so gives the default.
    // Leading blanks are not skipped: " Y" gives the default as well.
    switch (FNode.text().get()[0]) {
    case 'T': case 't': case 'Y': case 'y': case '1':
        return true;
    case 'F': case 'f': case 'N': case 'n': case '0':
        return false;
    default:
        return ADefault;
    }
}

void TXmlNode::WriteString(QByteArrayView AName, const QString &AValue, const QString &ADefault)
{
    // A null and an empty QString compare equal, so with WriteOnDefault off an empty value is
    // skipped under the usual default.
    if (SkipDefault(AValue == ADefault))
        return;
    WriteText(AName, AValue.toUtf8());
}

QString TXmlNode::ReadString(QByteArrayView AName, const QString &ADefault) const
{
    const char *text = ChildText(AName);
    return text ? QString::fromUtf8(text) : ADefault;
}

QString TXmlNode::AttributeByName(QByteArrayView AName) const
{
    for (pugi::xml_attribute a = FNode.first_attribute(); a; a = a.next_attribute())
        if (QByteArrayView(a.name()) == AName)
            return QString::fromUtf8(a.value());
    // An attribute with an empty value looks the same to callers that test for emptiness;
    // HasAttribute tells the two apart.
    return QString();
}

bool TXmlNode::HasAttribute(QByteArrayView AName) const noexcept
{
    for (pugi::xml_attribute a = FNode.first_attribute(); a; a = a.next_attribute())
        if (QByteArrayView(a.name()) == AName)
            return true;
    return false;
}

void TXmlNode::AttributeAdd(QByteArrayView AName, const QString &AValue)
{
    if (!FNode)
        return;
    const QByteArray name(AName.data(), AName.size());
    pugi::xml_attribute a = FNode.attribute(name.constData());
    if (!a)
        a = FNode.append_attribute(name.constData());
    a.set_value(AValue.toUtf8().constData());
}

int XmlTreeDepth(pugi::xml_node Node, int Limit)
{
    int depth = 0, deepest = 0;
    pugi::xml_node cur = Node.first_child();
    if (!cur)
        return 0;
    depth = 1;
    while (cur) {
        deepest = std::max(deepest, depth);
        // The depth grows by one at a time, so for a Limit of 64 the result is 65 at most, however
        // deep the tree goes on.
        if (deepest > Limit)
            return deepest;
        if (cur.first_child()) {
            cur = cur.first_child();
            ++depth;
            continue;
        }
        // Climbing ends at Node itself, which keeps the walk inside its subtree even when Node has
        // siblings.
        while (cur && !cur.next_sibling() && cur != Node) {
            cur = cur.parent();
            --depth;
        }
        if (!cur || cur == Node)
            break;
        cur = cur.next_sibling();
    }
    return deepest;
}

// ---------------------------------------------------------------------------
// TNativeXml

TNativeXml::TNativeXml(QByteArrayView ARootName) { EnsureRoot(ARootName); }

TNativeXml::~TNativeXml() = default;

void TNativeXml::EnsureRoot(QByteArrayView ARootName)
{
    // The reset frees all names in the tree, so ARootName must not point into it. Callers pass a
    // copy of the old root's name.
    FDoc.reset();
    pugi::xml_node doc = FDoc;
    AppendElement(doc, ARootName);
}

TXmlNode TNativeXml::Root() noexcept { return TXmlNode(FDoc.document_element(), this); }

void TNativeXml::Clear()
{
    const QByteArray name(FDoc.document_element().name());
    EnsureRoot(name.isEmpty() ? QByteArrayView("root") : QByteArrayView(name));
}

void TNativeXml::SetFloatSignificantDigits(int AValue) noexcept
{
    FFloatSignificantDigits = std::clamp(AValue, 1, 15);
}

void TNativeXml::LoadFromBytes(const QByteArray &AData)
{
    // Copied before parsing, which discards the old tree; a failed load needs the name for its
    // empty root.
    const QByteArray rootName(FDoc.document_element().name());
    CheckLoaded(FDoc.load_buffer(AData.constData(), static_cast<size_t>(AData.size()), LoadOptions()), rootName);
}

unsigned TNativeXml::LoadOptions() noexcept
{
    // Line ends inside texts are kept as written (lists of lines use CR LF).
    return pugi::parse_default & ~pugi::parse_eol;
}

void TNativeXml::CheckLoaded(const pugi::xml_parse_result &res, const QByteArray &rootName)
{
    // A successful parse may still hold several top-level elements, so they are counted here.
    // Comments beside the root do not count.
    int roots = 0;
    if (res)
        for (pugi::xml_node n = FirstElement(FDoc); n; n = NextElement(n))
            ++roots;
    if (!res || roots != 1) {
        const QString what = !res ? QString::fromUtf8(res.description())
                                  : roots ? QStringLiteral("More than one root element") : QStringLiteral("No root element");
        const qint64 offset = res.offset;
        EnsureRoot(rootName.isEmpty() ? QByteArrayView("root") : QByteArrayView(rootName));
        throw EReadError(Format("Invalid XML document: %s at offset %d", what, offset));
    }
}

void TNativeXml::LoadFromStream(TStream &AStream)
{
    const int64_t size = AStream.Size() - AStream.Position();
    if (size <= 0) {
        // Nothing left to read is reported by the same path as any other text without a root
        // element.
        LoadFromBytes(QByteArray());
        return;
    }
    // Read straight into a buffer the document takes over: no second copy.
    void *buffer = pugi::get_memory_allocation_function()(static_cast<size_t>(size));
    if (!buffer)
        throw EReadError("Out of memory reading an XML document");
    try {
        // Until the document takes the buffer over, a failed read has to free it here. The old
        // document is still whole at this point, as nothing has replaced it yet.
        AStream.ReadBuffer(buffer, size);
    } catch (...) {
        pugi::get_memory_deallocation_function()(buffer);
        throw;
    }
    const QByteArray rootName(FDoc.document_element().name());
    // From this call on the document owns the buffer, even when parsing fails. It frees it with
    // the library's own function, which is why the memory was obtained from the matching one.
    CheckLoaded(FDoc.load_buffer_inplace_own(buffer, static_cast<size_t>(size), LoadOptions()), rootName);
}

void TNativeXml::LoadFromFile(const QString &AFileName)
{
    TFileStream stream(AFileName, fmOpenRead | fmShareDenyWrite);
    LoadFromStream(stream);
}

QByteArray TNativeXml::SaveToBytes()
{
    TByteArrayWriter w;
    // Indentation grows with the depth: a deep file would grow by its square.
    const bool readable = FXmlFormat == xfReadable && XmlTreeDepth(FDoc, MaxIndentedDepth) <= MaxIndentedDepth;
    // The declaration is put in by hand to name the encoding, and format_no_declaration below
    // stops the library from adding its own. The writer then appends the tree behind it.
    w.Data = readable ? QByteArrayLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n")
                      : QByteArrayLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>");
    const unsigned flags = pugi::format_no_declaration | (readable ? pugi::format_indent : pugi::format_raw);
    FDoc.save(w, "  ", flags, pugi::encoding_utf8);
    return w.Data;
}

void TNativeXml::SaveToStream(TStream &AStream)
{
    const QByteArray data = SaveToBytes();
    AStream.WriteBuffer(data.constData(), data.size());
}

void TNativeXml::SaveToFile(const QString &AFileName)
{
    // The text is complete before the file stream is opened, and Commit comes only after all bytes
    // are written.
    const QByteArray data = SaveToBytes();
    TSafeFileStream stream(AFileName);
    stream.WriteBuffer(data.constData(), data.size());
    stream.Commit();
}
