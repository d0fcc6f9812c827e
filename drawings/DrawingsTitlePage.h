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
    // The fragment was read and drawn by the last build: without it the
    // sheet is empty and is not made.
    bool Drawn() const noexcept { return FDrawn; }

private:
    bool FDrawn = false;
};

} // namespace drawings
