// ferrow-update: the update checker that ships beside ferrow.
//
// It takes the seven arguments ferrow hands it (mode "1", interface language,
// application identifier, update folder address, "0", update file name,
// current version), checks them, and answers on its standard output with one
// line. It has no network access and never downloads or runs anything, so
// its only answer to a well-formed request is that there is no update:
//
//   QBUpdateNoUpdates<TAB>No_Version_Detected
//
// Malformed arguments give a message on standard error, exit status 2 and no
// answer; ferrow then ends the check as a finished one.
#include <cstdio>
#include <cstring>
#include <string>

namespace {

bool endsWith(const std::string& s, const std::string& tail)
{
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

const char* checkArguments(int argc, char** argv)
{
    if (argc != 8)
        return "expected seven arguments";
    if (std::strcmp(argv[1], "1") != 0)
        return "argument 1 must be \"1\"";
    for (int i = 2; i <= 4; ++i)
        if (argv[i][0] == '\0')
            return "arguments 2 to 4 must not be empty";
    if (std::strcmp(argv[5], "0") != 0)
        return "argument 5 must be \"0\"";
    if (!endsWith(argv[6], ".xml"))
        return "argument 6 must name an .xml file";
    if (argv[7][0] == '\0')
        return "argument 7 (the version) must not be empty";
    return nullptr;
}

} // namespace

int main(int argc, char** argv)
{
    if (const char* error = checkArguments(argc, argv)) {
        std::fprintf(stderr, "ferrow-update: %s\n", error);
        return 2;
    }
    std::fputs("QBUpdateNoUpdates\tNo_Version_Detected\n", stdout);
    std::fflush(stdout);
    return 0;
}
