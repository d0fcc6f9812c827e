// The fastener, hole and groove symbols of part drawings: per fastener (by
// name) and per kind of its holes a short label and the fragments drawn for
// the hole on the front, back and end views; per groove name the fragment of
// its section. Filled from the fastener library and from the model.
#pragma once

#include <QString>

#include <memory>
#include <vector>

class TFastener;
class T3DObjectList;
class TXmlNode;

namespace drawings {

class TVtFastSymbol;

class TVtHoleSymbol
{
public:
    explicit TVtHoleSymbol(TVtFastSymbol *AParent = nullptr) : Parent(AParent) {}

    bool InModel = false;
    TVtFastSymbol *Parent;
    double Diameter = 0;
    double Depth = 0;
    bool Blind = false;
    QString FrontFragment, BackFragment, TorecFragment;
    QString ShortName;

    void Assign(const TVtHoleSymbol &Source);
    // ShortName, or the label made from the parent's name without the dot.
    QString GetShortName() const;
    // The first SizesHolesInfoCountSym characters of the name part of
    // FastName (before its first carriage return, trimmed), with "." when
    // asked and the name was cut.
    static QString GetShortNameExt(const QString &FastName, bool AddDot);
    bool IsEmpty() const;
    void LoadFrom(const TXmlNode &Node);
    void SaveTo(const TXmlNode &Node) const;
};

class TVtFastSymbol
{
public:
    QString Name;
    QString FragmentFileName;
    bool InModel = false;

    int Count() const noexcept { return int(FItems.size()); }
    TVtHoleSymbol *Items(int Index) const noexcept
    {
        return Index >= 0 && Index < Count() ? FItems[size_t(Index)].get() : nullptr;
    }
    TVtHoleSymbol *Add();
    void Clear() noexcept { FItems.clear(); }

    void Assign(const TVtFastSymbol &Source);
    // Diameter within 0.001, same blind flag, and for blind holes the depth
    // within 0.001.
    TVtHoleSymbol *FindHole(bool ABlind, double ADepth, double ADiameter) const noexcept;
    bool IsEmpty() const;
    void SetNotInModel() noexcept;
    void LoadFrom(const TXmlNode &Node);
    void SaveTo(const TXmlNode &Node) const;

private:
    std::vector<std::unique_ptr<TVtHoleSymbol>> FItems;
};

class TVtFastSymbols
{
public:
    int Count() const noexcept { return int(FItems.size()); }
    TVtFastSymbol *Items(int Index) const noexcept
    {
        return Index >= 0 && Index < Count() ? FItems[size_t(Index)].get() : nullptr;
    }
    TVtFastSymbol *Add();
    void Delete(int Index);
    void Clear() noexcept { FItems.clear(); }

    void Assign(const TVtFastSymbols &Source);
    TVtFastSymbol *FindFast(const QString &AName) const noexcept;
    TVtHoleSymbol *FindHole(const QString &FastName, bool ABlind, double ADepth, double ADiameter) const noexcept;
    // The fastener's symbol with a hole symbol for each kind of its round
    // holes, added where missing; InModel set on both when asked.
    TVtFastSymbol *AddFastener(const TFastener &Fastener, bool AInModel);
    // Every fastener of the program's fastener library (see DrawingsLinks.h).
    void ImportHolesFromFastDB();
    // Every fastener of the model; only those are InModel afterwards.
    void ImportHolesFromFasteners(const T3DObjectList &Model);
    void LoadFrom(const TXmlNode &Node);
    void SaveTo(const TXmlNode &Node) const;

private:
    std::vector<std::unique_ptr<TVtFastSymbol>> FItems;
};

class TVtCutSymbol
{
public:
    QString Name;
    QString Fragment;

    void Assign(const TVtCutSymbol &Source);
    bool IsNeedSave() const noexcept { return !Fragment.isEmpty(); }
    void LoadFrom(const TXmlNode &Node);
    void SaveTo(const TXmlNode &Node) const;
};

class TVtCutSymbols
{
public:
    int Count() const noexcept { return int(FItems.size()); }
    TVtCutSymbol *Items(int Index) const noexcept
    {
        return Index >= 0 && Index < Count() ? FItems[size_t(Index)].get() : nullptr;
    }
    TVtCutSymbol *Add(const QString &AName);
    void Clear() noexcept { FItems.clear(); }
    void Assign(const TVtCutSymbols &Source);
    TVtCutSymbol *FindSymbol(const QString &AName) const noexcept;
    // A symbol for each groove name of the model's panels not yet listed.
    void AddCuts(const T3DObjectList &Model);
    void LoadFrom(const TXmlNode &Node);
    // Only the symbols that have a fragment.
    void SaveTo(const TXmlNode &Node) const;

private:
    std::vector<std::unique_ptr<TVtCutSymbol>> FItems;
};

} // namespace drawings
