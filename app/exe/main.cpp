// The door wizard program.
#include "app/Talvenors.h"
#include "tools/FormFastenerSelector.h"

int main(int argc, char **argv)
{
    // The door frames pick fasteners in the model tools' selector.
    FormFastenerSelector::InstallFastenerChooser();
    return TalvenorsMain(argc, argv);
}
