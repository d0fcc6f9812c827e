/*
 * Converts a TSmeta into an XML byte array with pugixml. The order data fills one section, and one
 * pass over each of the material, operation and extra cost lists fills the others. Small helpers
 * attach each value to its node as UTF-8, number or integer text. Counts and prices that the
 * records do not hold are computed on the way, and the source estimate is only read.
 */
#include "tools/ImportOldSmeta.h"

#include "tools/EstimateDataHelper.h"

#include "draft2d/model/gprdatCena.h"
#include "draft2d/model/gprdatSmeta.h"

#include <pugixml.hpp>

namespace {

// pugixml may deliver one document in several blocks, so write appends to Out instead of replacing
// it.
struct TByteWriter : pugi::xml_writer
{
    QByteArray Out;
    void write(const void *data, size_t size) override { Out.append(static_cast<const char *>(data), qsizetype(size)); }
};

void Text(pugi::xml_node N, const char *Name, const QString &V)
{
    EstimateAddValue(N, Name, V.toUtf8());
}

void Num(pugi::xml_node N, const char *Name, double V)
{
    EstimateAddValue(N, Name, EstimateFloatText(V));
}

void Int(pugi::xml_node N, const char *Name, int32_t V)
{
    EstimateAddValue(N, Name, EstimateIntText(V));
}

} // namespace

QByteArray OldSmetaToEstimate(const TSmeta &Smeta)
{
    pugi::xml_document doc;
    pugi::xml_node root = doc.append_child("Estimate");

    pugi::xml_node art = root.append_child("Article");
    Int(art, "OrderCount", Smeta.KolZak);
    Text(art, "OrderName", Smeta.ImjZak);
    Text(art, "ProductName", Smeta.ImjIzd);

    pugi::xml_node mats = root.append_child("Materials");
    for (int i = 0; i < Smeta.Material->Count(); ++i) {
        const TZapisMaterial &m = *Smeta.Material->Items(i);
        const double q = m.Kol + m.KolHand;
        // The coefficient is the material's own. With Kol 4, KolHand 1, Kf 1.1 and Cena 10, q is 5
        // and the price 55.
        const double price = q * m.Kf * m.Cena;
        pugi::xml_node n = mats.append_child("Material");
        Text(n, "Article", m.kod);
        Text(n, "Name", m.imj);
        Text(n, "Measure", m.EdIz);
        Num(n, "CountByCalcul", m.Kol);
        Num(n, "CountHand", m.KolHand);
        Num(n, "Price", m.Cena);
        Num(n, "Coef", m.Kf);
        Text(n, "ClassLabel", m.kodG);
        Num(n, "PriceEstimate", price);
        Int(n, "OrderCount", Smeta.KolZak);
        // No separate rounding happens here: the rounding elements repeat the count and price
        // computed above.
        Num(n, "CountByRounding", q);
        Num(n, "PriceRounding", price);
    }

    pugi::xml_node ops = root.append_child("Operations");
    for (int i = 0; i < Smeta.Operacij->Count(); ++i) {
        const TZapisOperacij &o = *Smeta.Operacij->Items(i);
        const double q = o.Kol + o.KolHand;
        // Here the coefficient is that of the whole estimate and enters the labour only. With q 4,
        // Cena 0.5 and Smeta.Kf 1.2, labour is 2.4, while the price elements get 2.
        const double labour = q * o.Cena * Smeta.Kf;
        pugi::xml_node n = ops.append_child("Operation");
        Text(n, "ParentGroupName", o.imjM);
        Text(n, "Article", o.kod);
        Text(n, "Name", o.imj);
        Text(n, "Measure", o.EdIz);
        Num(n, "CountByCalcul", o.Kol);
        Num(n, "CountHand", o.KolHand);
        Num(n, "OutputNorm", o.Cena);
        Num(n, "Coef", Smeta.Kf);
        Num(n, "LabourRatio", labour);
        Text(n, "ClassLabel", o.kodG);
        Num(n, "PriceEstimate", q * o.Cena);
        Int(n, "OrderCount", Smeta.KolZak);
        Num(n, "CountByRounding", q);
        Num(n, "LabourRatioRounding", labour);
        Num(n, "PriceRounding", q * o.Cena);
    }

    pugi::xml_node costs = root.append_child("Costs");
    for (int i = 0; i < Smeta.DopZatrat->Count(); ++i) {
        // Extra costs use the operation record type, but only its names, Cena and FF are read;
        // Cena goes unchanged into all four price elements.
        const TZapisOperacij &c = *Smeta.DopZatrat->Items(i);
        pugi::xml_node n = costs.append_child("Cost");
        Text(n, "ParentGroupName", c.imjM);
        Text(n, "Name", c.imj);
        Num(n, "PriceEstimate", c.Cena);
        Text(n, "Function", c.FF);
        Num(n, "PriceRounding", c.Cena);
        Num(n, "PriceRoundMaterial", c.Cena);
        Num(n, "PriceRoundOperation", c.Cena);
    }

    TByteWriter w;
    // Printing the root node instead of saving the document leaves out the XML declaration, and
    // format_raw adds no indentation or line breaks.
    root.print(w, "", pugi::format_raw, pugi::encoding_utf8);
    return w.Out;
}
