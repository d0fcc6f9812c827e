// The title page of a drawing set: the user's title-block fragment with its
// fields filled from the article, its lower-left corner at the origin.
#pragma once

#include "drawings/DrawingsCustomDrawing.h"

namespace drawings {

class TDrawingTitlePage : public TCustomDrawing
{
public:
    explicit TDrawingTitlePage(TDrawingObj *ADrawingObj);
    void BuildSheet() override;
};

} // namespace drawings
