// The companion libraries' own start and stop around the program's run: the
// fittings and materials library ("Tessick") and the materials database
// library ("Orlane"), reached through the settings' companion-library layer.
#pragma once

class IButtConverter;

// Starts the fittings and materials library, then the materials database
// library. One that is missing or fails tells the user so in an information
// box naming it; the program starts all the same.
void InitDX();
// Stops both in the same order; failures are dropped, as nothing can be done
// about them at exit.
void DoneDX();

// The band conversion the door pages get at start-up: the panel editor's.
IButtConverter &ProgramButtConverter();
