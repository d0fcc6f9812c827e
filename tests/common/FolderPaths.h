// The document folders of each kind under one root (a temporary folder of a
// test or benchmark), made when the object is.
#pragma once

#include "core/VorParamsPaths.h"

#include <QDir>
#include <QString>

// Answers each path request by joining a fixed subfolder name to the one stored root, so the
// getters touch no disk and depend only on what the constructor set up.
class TFolderPaths : public IPathInterface
{
public:
    // The slash added here lets the getters append names directly: root "/tmp/t" gives
    // "/tmp/t/models/".
    explicit TFolderPaths(const QString &Root) : FRoot(Root + QLatin1Char('/'))
    {
        // These names must match the getters' literals. mkpath also creates a missing root and
        // accepts folders that already exist.
        for (const char *d : {"models", "drawings", "libs", "cabinets", "projects", "lists", "fragments"})
            QDir().mkpath(FRoot + QLatin1String(d));
    }
    QString GetModelsPath() override { return FRoot + QStringLiteral("models/"); }
    QString GetDrawingsPath() override { return FRoot + QStringLiteral("drawings/"); }
    QString GetDocLibrariesPath() override { return FRoot + QStringLiteral("libs/"); }
    QString GetCabinetsPath() override { return FRoot + QStringLiteral("cabinets/"); }
    QString GetProjectsPath() override { return FRoot + QStringLiteral("projects/"); }
    QString GetPanelListsPath() override { return FRoot + QStringLiteral("lists/"); }
    // The constructor does not create orders, estimates, textures or offcuts, so code writing
    // there must make the folder first.
    QString GetOrdersPath() override { return FRoot + QStringLiteral("orders/"); }
    QString GetEstimatesPath() override { return FRoot + QStringLiteral("estimates/"); }
    QString GetFragmentsPath() override { return FRoot + QStringLiteral("fragments/"); }
    QString GetTexturesPath() override { return FRoot + QStringLiteral("textures/"); }
    QString GetOffcutsPath() override { return FRoot + QStringLiteral("offcuts/"); }

private:
    QString FRoot;
};
