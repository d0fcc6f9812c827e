// An interactive tool of a 3D view.
#pragma once

#include <QString>

class TXmlNode;
class TXBSNode;

class TBaseAction
{
public:
    virtual ~TBaseAction();

    // The name the action's remembered data is filed under; an explicit
    // string of each class, never derived from the C++ type.
    virtual QString ClassName() const;

    // Remembered values between runs of an action of this class.
    virtual void SaveData(TXmlNode *Node);
    virtual void LoadData(TXmlNode *Node);
    virtual void SaveSettings(TXBSNode *Node);
    virtual void LoadSettings(TXBSNode *Node);
};
