// Ferrow's entry: hands over to the application object.
#include "app/ui/QBFerrowApp.h"

int main(int argc, char** argv)
{
    return ferrow::runFerrow(argc, argv);
}
