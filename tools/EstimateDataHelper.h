// The estimate data of a 3D model: an XML text with the root "Estimate"
// holding the order data ("Order") and the cost data that older estimates
// brought in ("Article", "Materials", "Operations", "Costs").
//
// TEstimateDataHelper reads and rewrites the order part (and, when made with
// materials, a list of materials) and leaves every other element as it was.
// The text is UTF-8, the root element alone without a declaration.
#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <memory>
#include <vector>

namespace pugi {
class xml_node;
}

// How numbers go into the estimate document: at most 8 significant digits,
// a point, no trailing zeros, "E" exponents without a plus sign.
QByteArray EstimateFloatText(double Value);
QByteArray EstimateIntText(int32_t Value);
// Appends the element Name with Text (UTF-8) to Parent.
void EstimateAddValue(pugi::xml_node Parent, const char *Name, const QByteArray &Text);

class TEstimateDataMaterial
{
public:
    QString Article;
    QString Name;
    double CountHand = 0;

    // "Article", "Name" (empty when missing), "CountHand" (0 when missing
    // or not a number).
    void LoadFrom(const pugi::xml_node &Node);
    // The three values, in that order, as new child elements.
    void SaveTo(pugi::xml_node Node) const;
};

class TEstimateDataHelper
{
public:
    explicit TEstimateDataHelper(bool AHasMaterials);
    ~TEstimateDataHelper();
    TEstimateDataHelper(const TEstimateDataHelper &) = delete;
    TEstimateDataHelper &operator=(const TEstimateDataHelper &) = delete;

    // Reads the order data and, with a material list, the materials. Text
    // that does not parse whole gives what parsed before the damage.
    void LoadFromString(const QByteArray &ASrcData);
    // ASrcData with the order data (and materials) written into it. A
    // non-empty text that does not parse whole is given back unchanged and
    // *AWritten (when given) set false: writing the part that parsed would
    // lose the rest of the model's estimate data.
    QByteArray SaveToString(const QByteArray &ASrcData, bool *AWritten = nullptr) const;

    bool HasMaterials() const noexcept { return FHasMaterials; }
    int MaterialCount() const noexcept { return int(FMaterials.size()); }
    TEstimateDataMaterial *Materials(int Index) const { return FMaterials.at(size_t(Index)).get(); }
    // Does nothing without a material list.
    void AddMaterial(std::unique_ptr<TEstimateDataMaterial> Item);
    void ClearMaterials();
    // The first material whose article and name both equal exactly; null when none.
    TEstimateDataMaterial *FindMaterial(const QString &Article, const QString &Name) const;

    const QString &OrderName() const noexcept { return FOrderName; }
    void SetOrderName(const QString &AValue) { FOrderName = AValue; }
    const QString &CreatorName() const noexcept { return FCreatorName; }
    void SetCreatorName(const QString &AValue) { FCreatorName = AValue; }
    int32_t OrderCount() const noexcept { return FOrderCount; }
    void SetOrderCount(int32_t AValue) noexcept { FOrderCount = AValue; }

private:
    bool FHasMaterials;
    std::vector<std::unique_ptr<TEstimateDataMaterial>> FMaterials;
    QString FOrderName;
    QString FCreatorName;
    int32_t FOrderCount = 0;
};
