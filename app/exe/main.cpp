// The door wizard program.
#include "app/Talvenors.h"

int main(int argc, char **argv)
{
    return TalvenorsMain(argc, argv);
}
