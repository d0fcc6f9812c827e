// Start-up registration of the fitting kinds built as blocks of bodies and
// holes (locks, lifts, handles, feet, hangers, saddles, clips, lights, rods).
#pragma once

void RegisterParamFurnKinds();
