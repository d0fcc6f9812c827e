// The user's catalogue of panel cut-outs (grooves, rebates, pockets ...) and of
// edge treatments that refer to such a cut, kept in "CutEdge.xml" of the
// settings folder. The settings object owns one and loads it on first use.
#pragma once

#include "core/XmlObject.h"

#include <QString>

#include <memory>

class TCutParams : public TXmlObject
{
    Q_OBJECT
public:
    // Stored by identifier.
    enum TCutType {
        ctNone, ctQuarter, ctRectangle, ctButtEnd, ctFlatFaceA, ctFlatFaceLA, ctFlatFaceLL, ctRounding,
        ctFreeForm, ctPocket, ctFreeFormDepth
    };
    Q_ENUM(TCutType)

private:
    // The declaration order is the element order in the file.
    Q_PROPERTY(TCutType CutType MEMBER FCutType)
    Q_PROPERTY(QString Name MEMBER FName)
    Q_PROPERTY(QString Sign MEMBER FSign)
    Q_PROPERTY(double Depth MEMBER FDepth)
    Q_PROPERTY(double Width MEMBER FWidth)
    Q_PROPERTY(double Offset MEMBER FOffset)
    Q_PROPERTY(double Offset2 MEMBER FOffset2)
    Q_PROPERTY(double Angle MEMBER FAngle)
    Q_PROPERTY(double Radius MEMBER FRadius)
    Q_PROPERTY(QString Fragment MEMBER FFragment)

public:
    Q_INVOKABLE TCutParams() = default;

    QString FName;
    QString FSign;       // short designation
    double FWidth = 0;
    double FDepth = 0;
    QString FFragment;   // the file of the cut's profile drawing
    TCutType FCutType = ctNone;
    double FOffset = 0;
    double FAngle = 0;   // degrees
    double FOffset2 = 0;
    double FRadius = 0;
};

using TCutType = TCutParams::TCutType;
using enum TCutParams::TCutType;

class TEdgingParams : public TXmlObject
{
    Q_OBJECT
    Q_PROPERTY(QString Name MEMBER FName)
    Q_PROPERTY(QString Fragment MEMBER FFragment)
    Q_PROPERTY(TCutParams *Cut READ Cut)
public:
    Q_INVOKABLE TEdgingParams();
    ~TEdgingParams() override;

    TCutParams *Cut() const noexcept { return FCut.get(); }

    QString FName;
    QString FFragment;

private:
    const std::unique_ptr<TCutParams> FCut;
};

class TCutDocument : public TXmlObjList
{
    Q_OBJECT
    Q_CLASSINFO("XmlItem", "Cut")
    Q_CLASSINFO("XmlRoot", "CutList")
public:
    Q_INVOKABLE TCutDocument();

    TCutParams *Items(int Index) const { return Item<TCutParams>(Index); }
    // The first cut whose Name (or Sign) equals the text exactly; null if none.
    TCutParams *Find(const QString &Name) const;
    TCutParams *FindBySign(const QString &Sign) const;
};

class TEdgingDocument : public TXmlObjList
{
    Q_OBJECT
    Q_CLASSINFO("XmlItem", "Edge")
    Q_CLASSINFO("XmlRoot", "EdgingList")
public:
    Q_INVOKABLE TEdgingDocument();

    TEdgingParams *Items(int Index) const { return Item<TEdgingParams>(Index); }
};

// "CutEdge.xml": root "CutEdge" holding "Cuts" and "Edges".
class TCutEdgeDocument : public TXmlObject
{
    Q_OBJECT
public:
    Q_INVOKABLE TCutEdgeDocument();
    ~TCutEdgeDocument() override;

    // Appends a new "Cuts" and a new "Edges" under Node.
    void SaveTo(const TXmlNode &Node) const override;
    // Each list reads its child (found or created) after emptying itself;
    // defaults are not set.
    void LoadFrom(const TXmlNode &Node) override;

    // Remembers the name; a missing file is first written with an empty root
    // "CutEdge", so it exists afterwards. Read and write errors propagate.
    void LoadFromFile(const QString &AFileName);
    // LoadFromFile with the remembered name.
    void ReOpen();
    // Remembers the name and writes the whole document (indented) through a
    // temporary file.
    void SaveToFile(const QString &AFileName);
    void SaveToFile();

    TEdgingDocument *Edges() const noexcept { return FEdges.get(); }
    TCutDocument *Cuts() const noexcept { return FCuts.get(); }
    const QString &FileName() const noexcept { return FFileName; }

private:
    const std::unique_ptr<TEdgingDocument> FEdges;
    const std::unique_ptr<TCutDocument> FCuts;
    QString FFileName;
};
