// How door designs hold their fittings: copies taken from setters and nodes
// as the expected class, and child nodes written only for what is held.
// Private to the door design sources.
#pragma once

#include "core/XBSFormat.h"
#include "doors/DoorsClasses.h"
#include "core/SettingsValues.h"
#include "doors/ParamFurn.h"

#include <memory>

// A copy of AValue as a T; null for null, EInvalidCast for another class.
template <class T>
std::unique_ptr<T> FurnCopy(const TParamFurnCustom *AValue)
{
    return OwnedAs<T>(TParamFurnCustom::MakeCopy(AValue));
}

// The fitting of Node's child Name as a T; null without that child.
template <class T>
std::unique_ptr<T> FurnFrom(TXBSNode *Node, QByteArrayView Name)
{
    return OwnedAs<T>(TParamFurnCustom::CreateFromNode(Node ? Node->FindNode(Name) : nullptr));
}

// Obj, when there is one, into Node's child Name (found or made).
inline void SaveChild(const TXBSObject *Obj, TXBSNode *Node, QByteArrayView Name)
{
    if (Obj)
        Obj->SaveTo(Node->FindOrCreate(Name));
}

// A list of names as one comma text under Name, only when there are names.
inline void SaveParts(const QStringList &Parts, TXBSNode *Node, QByteArrayView Name)
{
    const QString text = LinesToCommaText(Parts);
    if (!text.isEmpty())
        Node->WriteString(Name, text);
}
