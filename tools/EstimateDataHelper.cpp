/*
 * Reads the order data and materials of an estimate from XML text and writes them back into such a
 * text, using pugixml. Loading and saving both begin with Parse, which leaves a usable root
 * element even for blank text. The helper keeps only the values, never the parsed document: saving
 * parses the text it is given anew, replaces the order values in it and prints the result, so
 * elements it does not know pass through. Numbers and texts become UTF-8 bytes before they reach
 * the document.
 */
#include "tools/EstimateDataHelper.h"

#include "platform/SysUtils.h"

#include <pugixml.hpp>

#include <charconv>
#include <cstring>


namespace {

struct TParsed
{
    // Root is only a handle into Doc, so the two are kept together and Root must not be used after
    // Doc is gone.
    pugi::xml_document Doc;
    pugi::xml_node Root;
    bool Whole = true;   // the whole text parsed (or there was none)
};

// The text as a free-standing element: what parsed of it, an empty element
// when nothing did.
void Parse(const QByteArray &AData, TParsed &P)
{
    // Blank text never reaches load_buffer, which reports a document without an element as an
    // error. Whole stays true, so saving into an empty text builds a new estimate.
    bool blank = true;
    for (char c : AData)
        if (c != ' ' && c != '\t' && c != '\r' && c != '\n') {
            blank = false;
            break;
        }
    if (!blank) {
        const pugi::xml_parse_result res =
            P.Doc.load_buffer(AData.constData(), size_t(AData.size()), pugi::parse_default, pugi::encoding_utf8);
        P.Whole = bool(res);
    }
    // After an error pugixml keeps the nodes read up to it, so Root can be a partial element here
    // while Whole is false.
    P.Root = P.Doc.document_element();
    if (!P.Root)
        P.Root = P.Doc.append_child("Estimate");
}

QString ChildText(const pugi::xml_node &Node, const char *Name)
{
    return QString::fromUtf8(Node.child(Name).child_value());
}

// The first child element Name, its text replaced (created when missing).
void SetValue(pugi::xml_node Parent, const char *Name, const QByteArray &Text)
{
    pugi::xml_node n = Parent.child(Name);
    if (!n) {
        EstimateAddValue(Parent, Name, Text);
        return;
    }
    // All children go, not just the first text node, since a value may be split into several text
    // or CDATA nodes.
    while (n.first_child())
        n.remove_child(n.first_child());
    n.append_child(pugi::node_pcdata).set_value(Text.constData());
}

struct TByteWriter : pugi::xml_writer
{
    QByteArray Out;
    void write(const void *data, size_t size) override { Out.append(static_cast<const char *>(data), qsizetype(size)); }
};

} // namespace

QByteArray EstimateFloatText(double Value)
{
    // At 8 significant digits 1234.56789 is written as 1234.5679.
    return FloatToStrF(Value, TFloatFormat::ffGeneral, 8, 0, InvariantFormatSettings()).toLatin1();
}

QByteArray EstimateIntText(int32_t Value)
{
    return QByteArray::number(Value);
}

void EstimateAddValue(pugi::xml_node Parent, const char *Name, const QByteArray &Text)
{
    pugi::xml_node n = Parent.append_child(Name);
    // An empty value gives an element without a text node, which ChildText reads back as an empty
    // string.
    if (!Text.isEmpty())
        n.append_child(pugi::node_pcdata).set_value(Text.constData());
}

// ---------------------------------------------------------------------------

void TEstimateDataMaterial::LoadFrom(const pugi::xml_node &Node)
{
    Article = ChildText(Node, "Article");
    Name = ChildText(Node, "Name");
    // A number with a point whatever the locale; anything else reads as 0.
    const char *t = Node.child("CountHand").child_value();
    while (*t == ' ' || *t == '\t' || *t == '\r' || *t == '\n')
        ++t;
    const char *end = t + std::strlen(t);
    while (end > t && (end[-1] == ' ' || end[-1] == '\t' || end[-1] == '\r' || end[-1] == '\n'))
        --end;
    double v = 0;
    // from_chars stops at the first character it cannot use, so the whole range must be consumed:
    // "2.5" gives 2.5, while "2,5" stops at the comma and "2.5 kg" at the space, and both give 0.
    const auto r = std::from_chars(t, end, v);
    CountHand = r.ec == std::errc() && r.ptr == end ? v : 0.0;
}

void TEstimateDataMaterial::SaveTo(pugi::xml_node Node) const
{
    EstimateAddValue(Node, "Article", Article.toUtf8());
    EstimateAddValue(Node, "Name", Name.toUtf8());
    EstimateAddValue(Node, "CountHand", EstimateFloatText(CountHand));
}

// ---------------------------------------------------------------------------

TEstimateDataHelper::TEstimateDataHelper(bool AHasMaterials) : FHasMaterials(AHasMaterials)
{
}

TEstimateDataHelper::~TEstimateDataHelper() = default;

void TEstimateDataHelper::LoadFromString(const QByteArray &ASrcData)
{
    TParsed p;
    Parse(ASrcData, p);
    if (pugi::xml_node order = p.Root.child("Order")) {
        FOrderName = ChildText(order, "OrderName");
        FCreatorName = ChildText(order, "CreatorName");
        // A count that is not a whole number reads as one copy: the order
        // data stay editable.
        FOrderCount = 1;
        if (pugi::xml_node c = order.child("OrderCount")) {
            bool ok = false;
            // " 3 " gives 3; "2.5" or an empty element fails and leaves the 1 set above.
            const int32_t v = QByteArray(c.child_value()).trimmed().toInt(&ok);
            if (ok)
                FOrderCount = v;
        }
    } else {
        FOrderName.clear();
        FOrderCount = 1;
    }
    if (!FHasMaterials)
        return;
    FMaterials.clear();
    if (pugi::xml_node list = p.Root.child("Materials")) {
        // Counts nodes of every type, so it is an upper bound for the reserve, not the number of
        // materials.
        size_t n = 0;
        for (pugi::xml_node m = list.first_child(); m; m = m.next_sibling())
            ++n;
        FMaterials.reserve(n);
        for (pugi::xml_node m = list.first_child(); m; m = m.next_sibling()) {
            // Text between the elements would otherwise become a material with empty fields. The
            // element's own name is not checked.
            if (m.type() != pugi::node_element)
                continue;
            auto item = std::make_unique<TEstimateDataMaterial>();
            item->LoadFrom(m);
            FMaterials.push_back(std::move(item));
        }
    }
}

QByteArray TEstimateDataHelper::SaveToString(const QByteArray &ASrcData, bool *AWritten) const
{
    TParsed p;
    Parse(ASrcData, p);
    if (AWritten)
        *AWritten = p.Whole;
    if (!p.Whole)
        return ASrcData;
    // The root is renamed whatever it was called in the source text.
    p.Root.set_name("Estimate");
    pugi::xml_node order = p.Root.child("Order");
    if (!order)
        order = p.Root.append_child("Order");
    SetValue(order, "OrderName", FOrderName.toUtf8());
    SetValue(order, "CreatorName", FCreatorName.toUtf8());
    SetValue(order, "OrderCount", EstimateIntText(FOrderCount));
    if (FHasMaterials) {
        pugi::xml_node list = p.Root.child("Materials");
        if (!list)
            list = p.Root.append_child("Materials");
        for (const auto &m : FMaterials)
            m->SaveTo(list.append_child("Material"));
    }
    TByteWriter w;
    // Printing the root node rather than the document leaves out anything that stands before it;
    // the raw format adds no indents or line breaks.
    p.Root.print(w, "", pugi::format_raw, pugi::encoding_utf8);
    return w.Out;
}

void TEstimateDataHelper::AddMaterial(std::unique_ptr<TEstimateDataMaterial> Item)
{
    // A refused item is destroyed on return, because the helper has already taken ownership of it.
    if (FHasMaterials && Item)
        FMaterials.push_back(std::move(Item));
}

void TEstimateDataHelper::ClearMaterials()
{
    FMaterials.clear();
}

// The helper keeps ownership. The pointer survives later AddMaterial calls, but not ClearMaterials
// or a load that replaces the list.
TEstimateDataMaterial *TEstimateDataHelper::FindMaterial(const QString &Article, const QString &Name) const
{
    for (const auto &m : FMaterials)
        if (m->Article == Article && m->Name == Name)
            return m.get();
    return nullptr;
}
