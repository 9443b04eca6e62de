// Ferrow's entry: hands over to the application object.
#include "app/ui/QBFerrowApp.h"
#include "engine/SearchMemory.h"

int main(int argc, char** argv)
{
    ferrow::useFewAllocatorArenas();
    return ferrow::runFerrow(argc, argv);
}
