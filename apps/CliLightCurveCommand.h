#pragma once
// "orvacam-cli lightcurve FILE --target X,Y [--comparison X,Y]... [--radius R] [--csv OUT]
// [--png OUT]": the quick-look light curve of a recording. Writes the CSV the analysis
// programs read and a picture of the plot (by default beside the recording, named after
// it), and prints the quick look's verdict.

#include <string>
#include <vector>

namespace orva {

class CliLightCurveCommand {
public:
    static constexpr const char* kUsage =
        "lightcurve FILE --target X,Y [--comparison X,Y]... [--radius R] [--csv OUT] [--png OUT]";
    // 0 done, 1 the recording or an output could not be read or written, 2 wrong options.
    static int Run(const std::vector<std::string>& args);
};

}  // namespace orva
