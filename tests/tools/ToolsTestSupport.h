// Small fixtures of the model tools' tests: fitting files and old scheme
// files written the way the program writes them.
#pragma once

#include "core/XBSFormat.h"
#include "kernel3d/XBS3DFile.h"
#include "platform/Classes.h"
#include "platform/ZLib.h"

#include <QByteArray>
#include <QFile>
#include <QString>

#include <utility>
#include <vector>

inline void WriteBytes(const QString &Name, const QByteArray &Data)
{
    QFile f(Name);
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        f.write(Data);
}

inline QByteArray ReadBytes(const QString &Name)
{
    QFile f(Name);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The XML form's envelope around Xml.
inline QByteArray Enveloped(const QByteArray &Xml)
{
    TMemoryStream m;
    m.WriteBuffer("QV80", 4);
    {
        TZCompressionStream z(m);
        z.WriteBuffer(Xml.constData(), Xml.size());
        z.Finish();
    }
    return m.ToByteArray();
}

// A native fitting file whose header article holds Name, the datum mode and
// the "Furniture" flag.
inline void WriteNativeFitting(const QString &FileName, const QString &Name, int DatumMode, bool Furniture)
{
    TXBS3DFile doc(nullptr);
    TXBSNode *a = doc.ArticleNode();
    a->WriteString("Name", Name);
    a->WriteInteger("DatumMode", DatumMode);
    a->NodeNew("Furniture")->SetAsBool(Furniture);
    doc.SaveToFile(FileName);
}

// An old scheme file: "FurnitureWizard" / "Schemes" with one node per scheme
// (its name the value, its group in "Group").
inline void WriteOldSchemes(const QString &FileName, const std::vector<std::pair<QString, QString>> &Schemes)
{
    TXBSDoc doc;
    TXBSNode *list = doc.NodeNew("FurnitureWizard")->NodeNew("Schemes");
    for (const auto &[name, group] : Schemes) {
        TXBSNode *s = list->NodeNew("Scheme");
        s->SetAsString(name);
        if (!group.isEmpty())
            s->WriteString("Group", group);
    }
    doc.SaveToFile(FileName);
}
