// A model window or a windowless model as the source of a drawing run, for
// tests and benchmarks: what the run saves and the undo steps it records are
// kept; the estimate data exist only when HasEstimate is set.
#pragma once

#include "drawings/DrawingsMaker.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

class TFakeDrawingSource : public drawings::IDrawingSource
{
public:
    TFakeDrawingSource(TModel3D *AModel, TFurnArticle *AArticle, int AUID, bool AWindow)
        : ModelPtr(AModel), ArticlePtr(AArticle), Uid(AUID), Window(AWindow)
    {
    }
    TModel3D *Model() override { return ModelPtr; }
    TFurnArticle *Article() override { return ArticlePtr; }
    int UID() const override { return Uid; }
    bool IsWindow() const override { return Window; }
    bool SaveModel(const QString &FileName) override
    {
        Saved << FileName;
        return true;
    }
    void UndoStep(const QString &Name) override { Undo << Name; }
    QByteArray *EstimateData() override { return HasEstimate ? &Estimate : nullptr; }

    TModel3D *ModelPtr;
    TFurnArticle *ArticlePtr;
    int Uid;
    bool Window;
    QStringList Saved;   // file names given to SaveModel
    QStringList Undo;    // names of the undo steps
    bool HasEstimate = false;
    QByteArray Estimate;
};
