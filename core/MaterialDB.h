// Sheet materials and edge bands as the program and the materials database
// exchange them: shared interfaces (found with dynamic_cast in place of
// GUIDs), the program's own temporary records for use without a database, and
// the convention of material names that carry an article number (name, CR,
// article).
#pragma once

#include <QString>

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

class TXBSNode;
class TXmlNode;

// How the panel outline is cut back for a band; stored as its ordinal.
enum TButtClipMode : uint8_t { bcmNone, bcmClip, bcmNotClip };

class ICustomMaterial
{
public:
    virtual ~ICustomMaterial();
    virtual QString Name() const = 0;
};

class IFurnMaterial : public ICustomMaterial
{
public:
    virtual double Thickness() const = 0;
    virtual void SetThickness(double Value) = 0;
    virtual double Width() const = 0;
    virtual void SetWidth(double Value) = 0;
};

class IButtMaterial : public ICustomMaterial
{
public:
    virtual double Thickness() const = 0;
    virtual void SetThickness(double Value) = 0;
    // -1: no width given.
    virtual double Width() const = 0;
    virtual void SetWidth(double Value) = 0;
    virtual bool IsTape() const = 0;
    virtual void SetIsTape(bool Value) = 0;
    virtual QString Sign() const = 0;
    virtual void SetSign(const QString &Value) = 0;
    virtual double Overhung() const = 0;
    virtual void SetOverhung(double Value) = 0;
    virtual TButtClipMode ClipPanel() const = 0;
    virtual void SetClipPanel(TButtClipMode Value) = 0;
    virtual double Allowance() const = 0;
    virtual void SetAllowance(double Value) = 0;
    virtual bool SingleCut() const = 0;
    virtual void SetSingleCut(bool Value) = 0;
    virtual QString Edging() const = 0;
    virtual void SetEdging(const QString &Value) = 0;
    virtual QString CutName() const = 0;
    virtual void SetCutName(const QString &Value) = 0;

    virtual void SaveToXml(const TXmlNode &Node) const = 0;
    virtual void LoadFromXml(const TXmlNode &Node) = 0;
    virtual void SaveToXBS(TXBSNode *Node) const = 0;
    virtual void LoadFromXBS(const TXBSNode *Node) = 0;
    virtual void Assign(const IButtMaterial &Src) = 0;
};

class ICustomMaterialBase
{
public:
    virtual ~ICustomMaterialBase();
    virtual int MtCount() const = 0;
};

// The sheet materials of the materials database (its own operations).
class IFurnMaterialBase : public ICustomMaterialBase
{
};

class IButtMaterialBase : public ICustomMaterialBase
{
public:
    // EListError outside 0..MtCount-1.
    virtual std::shared_ptr<IButtMaterial> GetButtMaterial(int Index) const = 0;
    // Null when there is none.
    virtual std::shared_ptr<IButtMaterial> FindButtMaterial(const QString &Name) const = 0;
};

class TTempFurnMaterial : public IFurnMaterial
{
public:
    TTempFurnMaterial(const QString &AName, double AThickness, double AWidth)
        : FName(AName), FThickness(AThickness), FWidth(AWidth) {}

    QString Name() const override { return FName; }
    double Thickness() const override { return FThickness; }
    void SetThickness(double Value) override { FThickness = Value; }
    double Width() const override { return FWidth; }
    void SetWidth(double Value) override { FWidth = Value; }

private:
    QString FName;
    double FThickness;
    double FWidth;
};

// An edge band of the program's own, used where no database is at hand.
// Stored under the keys "Mat", "Thick", "Width", "IsTape", "Sign",
// "Overhung", "Allowance", "Clip", "SingleCut", "Edging", "CutName".
class TTempButtMaterial : public IButtMaterial
{
public:
    explicit TTempButtMaterial(const QString &AName) : FName(AName) {}

    QString Name() const override { return FName; }
    double Thickness() const override { return FThickness; }
    void SetThickness(double Value) override { FThickness = Value; }
    double Width() const override { return FWidth; }
    void SetWidth(double Value) override { FWidth = Value; }
    bool IsTape() const override { return FIsTape; }
    void SetIsTape(bool Value) override { FIsTape = Value; }
    QString Sign() const override { return FSign; }
    void SetSign(const QString &Value) override { FSign = Value; }
    double Overhung() const override { return FOverhung; }
    void SetOverhung(double Value) override { FOverhung = Value; }
    TButtClipMode ClipPanel() const override { return FClipPanel; }
    void SetClipPanel(TButtClipMode Value) override { FClipPanel = Value; }
    double Allowance() const override { return FAllowance; }
    void SetAllowance(double Value) override { FAllowance = Value; }
    bool SingleCut() const override { return FSingleCut; }
    void SetSingleCut(bool Value) override { FSingleCut = Value; }
    QString Edging() const override { return FEdging; }
    void SetEdging(const QString &Value) override { FEdging = Value; }
    QString CutName() const override { return FCutName; }
    void SetCutName(const QString &Value) override { FCutName = Value; }

    // Every key is written; a value equal to its default is left out only
    // when the document does not write defaults.
    void SaveToXml(const TXmlNode &Node) const override;
    void LoadFromXml(const TXmlNode &Node) override;
    // Empty texts, false flags, clip mode 0 and the width -1 are left out.
    void SaveToXBS(TXBSNode *Node) const override;
    void LoadFromXBS(const TXBSNode *Node) override;
    // The name and the ten values of Src.
    void Assign(const IButtMaterial &Src) override;

private:
    QString FName;
    double FThickness = 0;
    double FWidth = 0;
    bool FIsTape = false;
    QString FSign;
    double FOverhung = 0;
    TButtClipMode FClipPanel = bcmNone;
    double FAllowance = 0;
    bool FSingleCut = false;
    QString FEdging;
    QString FCutName;
};

// A list of edge bands of the program's own.
class TTempButtMaterials : public IButtMaterialBase
{
public:
    // Unless AllowDuplicates: the first entry of exactly that name whose
    // thickness is within 1e-4 of Thickness is returned, taking Thickness;
    // a Thickness <= 0 (none given) takes any entry of the name and keeps its
    // thickness. Otherwise a new entry is appended.
    std::shared_ptr<IButtMaterial> Add(const QString &Name, double Thickness);
    std::shared_ptr<IButtMaterial> GetButtMaterial(int Index) const override;
    // The last entry of exactly that name.
    std::shared_ptr<IButtMaterial> FindButtMaterial(const QString &Name) const override;
    int MtCount() const override { return int(FList.size()); }
    // By name, ignoring letter case (Cyrillic too); not stable.
    void Sort();

    bool AllowDuplicates() const noexcept { return FAllowDuplicates; }
    void SetAllowDuplicates(bool Value) noexcept { FAllowDuplicates = Value; }

private:
    std::vector<std::shared_ptr<IButtMaterial>> FList;
    bool FAllowDuplicates = false;
};

// Name + CR + Article; Name alone when Article is empty.
QString JoinMaterialName(const QString &Name, const QString &Article);
// The part before the first CR (the whole text without one), trimmed.
QString ExtractMaterialName(const QString &S);
// The part after the first CR, trimmed; empty without one.
QString ExtractMaterialArticle(const QString &S);
// "Name (Артикул 123)" with the word translated; the name alone without article.
QString MaterialToDisplayName(const QString &S);
// The reverse of MaterialToDisplayName (the word in the current language or in
// Russian); S unchanged when it holds no article.
QString DisplayToMaterialName(const QString &S);
// Copies the ten values (not the name).
void CopyButtMaterial(const IButtMaterial &Src, IButtMaterial &Dest);

// The flags given to the database's edge-band picker.
using TButtSelectOptions = std::array<bool, 5>;
// The first two flags A and B, the other three true.
void InitButtSelectOptions(TButtSelectOptions &Options, bool A, bool B);
