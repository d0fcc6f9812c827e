#include "BaseAction.h"

TBaseAction::~TBaseAction() = default;

QString TBaseAction::ClassName() const { return QStringLiteral("TBaseAction"); }

void TBaseAction::SaveData(TXmlNode *) {}
void TBaseAction::LoadData(TXmlNode *) {}
void TBaseAction::SaveSettings(TXBSNode *) {}
void TBaseAction::LoadSettings(TXBSNode *) {}
