// The door preview window shown in a real GL context with a view of a fixed
// size, so that the toolbar's fonts do not change the pictures, and a build
// of one design shown in it.
#pragma once

#include "app/FormDoorPreview.h"
#include "editing/Control3D.h"

#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>

#include "EventLoop.h"

#include <gtest/gtest.h>

// The materials of the pictures: the seed of the materials base, whatever
// base the user running the tests has.
inline TPreviewMaterials SeedMaterials()
{
    TPreviewMaterials m;
    m.Base.Seed();
    return m;
}

// Shows the window with its view AW x AH and a niche of the given sizes
// (millimetres as typed), seen from the second view.
inline void ShowPreviewWindow(TFormPreviewDoor &w, int AW, int AH, const char *AWidth, const char *AHeight,
                              const char *ADepth)
{
    w.MaterialsSource = SeedMaterials;
    w.Control()->setFixedSize(AW, AH);
    w.show();
    ASSERT_TRUE(PumpUntil([&] { return w.Control()->RCAvailable(); }, 10000));
    w.EditWidth->setText(AWidth);
    w.EditHeight->setText(AHeight);
    w.EditDepth->setText(ADepth);
    w.ButtonApply->click();
    w.BtnView2->click();
}

// Builds ADesign in the window and waits until it is shown.
inline void ShowDesign(TFormPreviewDoor &w, const TDrParamsCustom &ADesign)
{
    w.UpdateDoor(&ADesign, nullptr);
    ASSERT_TRUE(PumpUntil([&] { return w.RunningBuilds() == 0 && w.ShownGeneration() == w.Generation(); }, 60000));
}
