#include "platform/NativeXml.h"

#include "platform/Classes.h"
#include "platform/SysUtils.h"

#include <algorithm>
#include <cstring>

namespace {

bool SameName(const pugi::xml_node &n, QByteArrayView name) noexcept
{
    return QByteArrayView(n.name()) == name;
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

pugi::xml_node AppendElement(pugi::xml_node &parent, QByteArrayView name)
{
    pugi::xml_node n = parent.append_child(pugi::node_element);
    n.set_name(QByteArray(name.data(), name.size()).constData());
    return n;
}

bool IsText(const pugi::xml_node &n) noexcept
{
    return n.type() == pugi::node_pcdata || n.type() == pugi::node_cdata;
}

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
    FNode.remove_child(n);
}

void TXmlNode::Delete() noexcept
{
    if (FNode && FNode.parent())
        FNode.parent().remove_child(FNode);
    FNode = pugi::xml_node();
}

void TXmlNode::DeleteAllNodes() noexcept
{
    pugi::xml_node n = FirstElement(FNode);
    while (n) {
        pugi::xml_node next = NextElement(n);
        FNode.remove_child(n);
        n = next;
    }
}

void TXmlNode::Clear() noexcept
{
    if (!FNode)
        return;
    FNode.remove_children();
    FNode.remove_attributes();
}

TXmlNode::Iterator TXmlNode::begin() const noexcept { return Iterator(FirstElement(FNode), FDoc); }

QString TXmlNode::ValueAsString() const { return QString::fromUtf8(FNode.text().get()); }

void TXmlNode::SetValueAsString(const QString &AValue)
{
    if (!FNode)
        return;
    pugi::xml_node n = FNode.first_child();
    while (n) {
        pugi::xml_node next = n.next_sibling();
        if (IsText(n))
            FNode.remove_child(n);
        n = next;
    }
    if (!AValue.isEmpty())
        FNode.prepend_child(pugi::node_pcdata).set_value(AValue.toUtf8().constData());
}

bool TXmlNode::SkipDefault(bool isDefault) const noexcept
{
    return isDefault && FDoc && !FDoc->WriteOnDefault();
}

void TXmlNode::WriteText(QByteArrayView AName, const QByteArray &utf8)
{
    if (!FNode)
        return;
    TXmlNode child = NodeFindOrCreate(AName);
    pugi::xml_node n = child.FNode.first_child();
    while (n) {
        pugi::xml_node next = n.next_sibling();
        if (IsText(n))
            child.FNode.remove_child(n);
        n = next;
    }
    if (!utf8.isEmpty())
        child.FNode.prepend_child(pugi::node_pcdata).set_value(utf8.constData());
}

const char *TXmlNode::ChildText(QByteArrayView AName) const noexcept
{
    pugi::xml_node n = FindElement(FNode, AName);
    return n ? n.text().get() : nullptr;
}

void TXmlNode::WriteFloat(QByteArrayView AName, double AValue, double ADefault)
{
    if (SkipDefault(AValue == ADefault))
        return;
    const int digits = FDoc ? FDoc->FloatSignificantDigits() : 8;
    WriteText(AName, FloatToStrF(AValue, TFloatFormat::ffGeneral, digits, 0, InvariantFormatSettings()).toLatin1());
}

double TXmlNode::ReadFloat(QByteArrayView AName, double ADefault) const
{
    const char *text = ChildText(AName);
    if (!text)
        return ADefault;
    // Files written with a comma as the decimal separator read as well.
    QString s = QString::fromUtf8(text);
    s.replace(QLatin1Char(','), QLatin1Char('.'));
    double v = 0;
    return TryStrToFloat(s, v, InvariantFormatSettings()) ? v : ADefault;
}

void TXmlNode::WriteInteger(QByteArrayView AName, int32_t AValue, int32_t ADefault)
{
    if (SkipDefault(AValue == ADefault))
        return;
    WriteText(AName, QByteArray::number(AValue));
}

int32_t TXmlNode::ReadInteger(QByteArrayView AName, int32_t ADefault) const
{
    const char *text = ChildText(AName);
    if (!text)
        return ADefault;
    int32_t v = 0;
    return TryStrToInt(QString::fromUtf8(text), v) ? v : ADefault;
}

void TXmlNode::WriteBool(QByteArrayView AName, bool AValue, bool ADefault)
{
    if (SkipDefault(AValue == ADefault))
        return;
    WriteText(AName, AValue ? QByteArrayLiteral("Y") : QByteArrayLiteral("N"));
}

bool TXmlNode::ReadBool(QByteArrayView AName, bool ADefault) const
{
    const char *text = ChildText(AName);
    if (!text)
        return ADefault;
    switch (text[0]) {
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

// ---------------------------------------------------------------------------
// TNativeXml

TNativeXml::TNativeXml(QByteArrayView ARootName) { EnsureRoot(ARootName); }

TNativeXml::~TNativeXml() = default;

void TNativeXml::EnsureRoot(QByteArrayView ARootName)
{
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
    // Line ends inside texts are kept as written (lists of lines use CR LF).
    const unsigned options = pugi::parse_default & ~pugi::parse_eol;
    const QByteArray rootName(FDoc.document_element().name());
    const pugi::xml_parse_result res = FDoc.load_buffer(AData.constData(), static_cast<size_t>(AData.size()), options);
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
    QByteArray data;
    if (size > 0) {
        data.resize(static_cast<qsizetype>(size));
        AStream.ReadBuffer(data.data(), size);
    }
    LoadFromBytes(data);
}

void TNativeXml::LoadFromFile(const QString &AFileName)
{
    TFileStream stream(AFileName, fmOpenRead | fmShareDenyWrite);
    LoadFromStream(stream);
}

QByteArray TNativeXml::SaveToBytes()
{
    TByteArrayWriter w;
    const bool readable = FXmlFormat == xfReadable;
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
    const QByteArray data = SaveToBytes();
    TSafeFileStream stream(AFileName);
    stream.WriteBuffer(data.constData(), data.size());
    stream.Commit();
}
