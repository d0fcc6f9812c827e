// Seeds of fuzz_elasticsection: the "Elastic" section of a block as the
// elastic data writes it, with every key and a scheme, a damaged copy, and a
// section with 100,000 step values. Used by make_corpus.
#pragma once

#include "core/XBSFormat.h"
#include "furniture/FurnClasses.h"
#include "furniture/FurnitureSchemes.h"
#include "geometry/Geometry3DStorage.h"
#include "tools/ElasticBlockTransformer.h"
#include "tools/ParametricScheme.h"

#include <QByteArray>

#include <utility>
#include <vector>

// Pairs a seed name with the raw bytes of a document. One transformer, filled through its setters
// and saved, gives the first two seeds, and a second one gives the large seed. The names are
// string literals, so the pointers stay valid after the return.
inline std::vector<std::pair<const char *, QByteArray>> ElasticSectionSeeds()
{
    std::vector<std::pair<const char *, QByteArray>> seeds;
    TElasticBlockTransformer t;
    t.AddPlane(0, 300);
    t.AddPlane(1, 200)->Weight = 3;
    t.AddPlane(2, 8);
    t.SetAreaMin(TVector3d(400, 0, 0));
    t.SetAreaMax(TVector3d(0, 900, 0));
    t.SetAreaStep(TVector3d(50, 0, 0));
    // Axes 0 and 2 get step lists of different lengths, while axis 1 gets none.
    t.AreaSteps(0) = {32, 64, 96};
    t.AreaSteps(2) = {1.5};
    t.SetAxisInverted(1, true);
    auto scheme = std::make_unique<TParametricScheme>();
    scheme->SetName(QStringLiteral("Полки"));
    scheme->SetPrimaryObject(std::make_unique<TFurnitureInfo>(nullptr, QStringLiteral("shelf.fr3d")));
    scheme->SetAdditionalObject(std::make_unique<TFurnitureInfo>(nullptr, QStringLiteral("filler.fr3d")));
    auto relations = std::make_unique<TFurnInstallRelations>();
    relations->AddNewRelation(0, 2);
    relations->AddNewRelation(600, 3);
    scheme->SetRelations(std::move(relations));
    scheme->SetMountDirection(bmdLeftToRight);
    scheme->SetSizeParamIndex(1);
    scheme->SetStepAround(true);
    scheme->SetSymmetrize(true);
    // The move leaves scheme null, so everything set on it has to come before this line.
    t.SetScheme(std::move(scheme));
    TXBSDoc doc;
    t.SaveTo(&doc);
    // Added after SaveTo, so "Area" joins the keys the transformer wrote to the same document.
    WriteVectorXBS(&doc, "Area", TVector3d(500, 400, 16));
    seeds.emplace_back("section", doc.RawByteStr());
    // The damage is a cut: the first 90 bytes, unchanged.
    seeds.emplace_back("section-damaged", doc.RawByteStr().left(90));

    TElasticBlockTransformer many;
    many.AddPlane(0, 300);
    std::vector<double> &steps = many.AreaSteps(0);
    // Fills the transformer's own vector through the reference, with values 0, 0.5, 1 and so on up
    // to 49999.5.
    for (int i = 0; i < 100000; ++i)
        steps.push_back(0.5 * i);
    TXBSDoc big;
    many.SaveTo(&big);
    seeds.emplace_back("steps-100000", big.RawByteStr());
    return seeds;
}
