// Loaders of the native model document that make furniture objects: the
// fitting a fitting file defines, a fragment file as a block, and the
// adjustment of a rail block's limit box.
#pragma once

#include "furniture/Fasteners.h"

class TFurnArticle;
class TStream;

// The fitting of a fitting file (native or model XML): the first child of
// "FurnList", named after its "Name". E3DError "Furniture not found" without
// one. The result is free, owned by the caller.
T3DPtr<TFastener> LoadFastener(const QString &FileName, TDesigner3D *Designer);

// A fitting (when the file's article says it is one and it has a fitting
// description) or a block holding the file's model, owned by the caller.
// Article, when given, receives the file's article. A stream that is not a
// native document is read as a model XML fitting.
TObject3DPtr LoadFastenerOrFragement(TStream &Stream, TDesigner3D *Designer, TFurnArticle *Article = nullptr);
TObject3DPtr LoadFastenerOrFragement(const QString &FileName, TDesigner3D *Designer,
                                     TFurnArticle *Article = nullptr);

// The limits of List mounted between parallel faces are resized to List's
// box (less the "Elastic" offsets); a block mounted so without limits gets
// new ones.
void AdjustRailsLimits(T3DObjectList *List);
